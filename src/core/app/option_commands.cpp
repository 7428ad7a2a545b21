#include "core/app/option_commands.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace tamix {
namespace {

using namespace TransformBit;

std::int32_t raw(CommandId id) { return static_cast<std::int32_t>(id); }

bool isCoefficient(CommandId id) { return raw(id) >= 30 && raw(id) <= 42; }
bool isPresenceAbsenceCoefficient(CommandId id) { return raw(id) >= 30 && raw(id) <= 35; }
bool isOrientation(CommandId id) { return id == CommandId::RowAnalysis || id == CommandId::ColumnAnalysis; }

// The transformation bit a flag or value command stands for, 0 when it has none.
std::uint16_t transformationBit(CommandId id) {
    switch (id) {
    case CommandId::Logaritmisize: return kLg;
    case CommandId::NormalizeRows: return kNr;
    case CommandId::NormalizeColumns: return kNc;
    case CommandId::CenterRows: return kCr;
    case CommandId::CenterColumns: return kCc;
    case CommandId::PowerTransformation: return kPo;
    case CommandId::PresenceAbsence: return kPa;
    case CommandId::StandardizeRows: return kSr;
    case CommandId::StandardizeColumns: return kSc;
    default: return 0;
    }
}

// The bit a flag command clears after flipping its own: centring and normalising of one
// direction cannot both be on.
std::uint16_t excludedBit(CommandId id) {
    switch (id) {
    case CommandId::CenterColumns: return kNc;
    case CommandId::CenterRows: return kNr;
    case CommandId::NormalizeColumns: return kCc;
    case CommandId::NormalizeRows: return kCr;
    default: return 0;
    }
}

bool isFlagCommand(CommandId id) {
    return transformationBit(id) != 0 && id != CommandId::Logaritmisize && id != CommandId::PowerTransformation;
}

bool isStrategy(CommandId id) { return raw(id) >= 60 && raw(id) <= 67; }

std::uint16_t bits(const OptionSettings& s) { return static_cast<std::uint16_t>(s.transformation); }
void setBits(OptionSettings& s, std::uint16_t b) { s.transformation = static_cast<std::int16_t>(b); }

}  // namespace

CommandMark commandMark(CommandId id) {
    if (isCoefficient(id) || isOrientation(id)) return CommandMark::Radio;
    if (transformationBit(id) != 0 || id == CommandId::ClassicLayout || id == CommandId::ShowDescriptors)
        return CommandMark::Check;
    return CommandMark::None;
}

CommandState commandState(const OptionSettings& s, CommandId id) {
    CommandState state;
    if (isOrientation(id)) {
        state.radio = s.orientation == raw(id);
    } else if (isCoefficient(id)) {
        // A presence/absence coefficient stays the chosen one (and keeps its mark) while greyed.
        state.radio = s.resemblance == raw(id);
        if (isPresenceAbsenceCoefficient(id)) state.enabled = s.has(kPa);
    } else if (const std::uint16_t bit = transformationBit(id); bit != 0) {
        state.checked = s.has(bit);
    } else if (id == CommandId::ClassicLayout) {
        state.checked = s.classicLayout != 0;
    } else if (id == CommandId::ShowDescriptors) {
        state.checked = s.showDescriptors != 0;
        state.enabled = s.classicLayout == 0;
    } else if (isStrategy(id)) {
        // Centroid, median, Ward and flexible need distances: only Sneath to Squared Euclidic.
        if (raw(id) >= 64) state.enabled = s.resemblance <= 37;
    } else {
        switch (id) {
        case CommandId::FileNew:
        case CommandId::EditCut:
        case CommandId::EditPaste:
        case CommandId::EditUndo:
            state.enabled = false;
            break;
        default:
            break;
        }
    }
    return state;
}

bool applyOptionCommand(OptionSettings& s, CommandId id) {
    if (isOrientation(id)) {
        s.orientation = static_cast<std::int16_t>(raw(id));
        return true;
    }
    if (isCoefficient(id)) {
        s.resemblance = static_cast<std::int16_t>(raw(id));
        return true;
    }
    if (id == CommandId::ClassicLayout) {
        s.classicLayout = s.classicLayout != 0 ? 0 : 1;
        return true;
    }
    if (id == CommandId::ShowDescriptors) {
        s.showDescriptors = s.showDescriptors != 0 ? 0 : 1;
        return true;
    }
    if (isFlagCommand(id)) {
        std::uint16_t b = bits(s) ^ transformationBit(id);
        b &= static_cast<std::uint16_t>(~excludedBit(id));
        setBits(s, b);
        return true;
    }
    return false;
}

bool isValueCommand(CommandId id) {
    return id == CommandId::Logaritmisize || id == CommandId::PowerTransformation ||
           id == CommandId::FlexibleStrategy;
}

bool valueCommandClears(OptionSettings& s, CommandId id) {
    if (id == CommandId::FlexibleStrategy || !isValueCommand(id)) return false;
    const std::uint16_t bit = transformationBit(id);
    if (!s.has(bit)) return false;
    setBits(s, bits(s) & static_cast<std::uint16_t>(~bit));
    return true;
}

float valueDialogStart(const OptionSettings& s, CommandId id) {
    switch (id) {
    case CommandId::Logaritmisize: return toFloat(s.logConstant);
    case CommandId::PowerTransformation: return toFloat(s.powerExponent);
    case CommandId::FlexibleStrategy: return toFloat(s.alpha);
    default: return 0.0f;
    }
}

void applyValueCommand(OptionSettings& s, CommandId id, float value) {
    switch (id) {
    case CommandId::Logaritmisize:
        s.logConstant = value;
        setBits(s, bits(s) | kLg);
        break;
    case CommandId::PowerTransformation:
        s.powerExponent = value;
        setBits(s, bits(s) | kPo);
        break;
    case CommandId::FlexibleStrategy:
        s.alpha = value;
        chooseStrategy(s, Strategy::Flexible);
        break;
    default:
        break;
    }
}

void chooseStrategy(OptionSettings& s, Strategy strategy) {
    s.clusterMethod = static_cast<std::int16_t>(strategy);
    s.clusterCode = strategyCode(s.clusterMethod);
}

bool applyStrategyCommand(OptionSettings& s, CommandId id) {
    if (raw(id) < 60 || raw(id) > 66) return false;
    chooseStrategy(s, static_cast<Strategy>(raw(id)));
    return true;
}

std::string strategyCode(std::int16_t id) {
    static constexpr const char* kCodes[] = {"Si", "Co", "Av", "Aw", "Ce", "Me", "Wa", "Fl"};
    if (id < 60 || id > 67) return {};
    return kCodes[id - 60];
}

}  // namespace tamix
