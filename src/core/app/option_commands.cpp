#include "core/app/option_commands.h"

#include <cfloat>
#include <cstdint>
#include <cmath>
#include <limits>

namespace tamix {
namespace {

using namespace TransformBit;

bool isCoefficient(CommandId id) { return coefficientOf(id).has_value(); }
bool isOrientation(CommandId id) { return orientationOf(id).has_value(); }

// The transformation bit a flag or value command stands for, 0 when it has none.
std::uint16_t transformationBit(CommandId id) {
    switch (id) {
    case CommandId::Logaritmisize:
        return kLg;
    case CommandId::NormalizeRows:
        return kNr;
    case CommandId::NormalizeColumns:
        return kNc;
    case CommandId::CenterRows:
        return kCr;
    case CommandId::CenterColumns:
        return kCc;
    case CommandId::PowerTransformation:
        return kPo;
    case CommandId::PresenceAbsence:
        return kPa;
    case CommandId::StandardizeRows:
        return kSr;
    case CommandId::StandardizeColumns:
        return kSc;
    default:
        return 0;
    }
}

// The bit a flag command clears after flipping its own: centring and normalising of one
// direction cannot both be on.
std::uint16_t excludedBit(CommandId id) {
    switch (id) {
    case CommandId::CenterColumns:
        return kNc;
    case CommandId::CenterRows:
        return kNr;
    case CommandId::NormalizeColumns:
        return kCc;
    case CommandId::NormalizeRows:
        return kCr;
    default:
        return 0;
    }
}

bool isFlagCommand(CommandId id) {
    return transformationBit(id) != 0 && id != CommandId::Logaritmisize && id != CommandId::PowerTransformation;
}

std::uint16_t bits(const OptionSettings& s) { return static_cast<std::uint16_t>(s.transformation); }
void setBits(OptionSettings& s, std::uint16_t b) { s.transformation = static_cast<std::int16_t>(b); }

// The typed id a command's number stands for, when it is one of kind T.
template <typename T>
std::optional<T> typedId(CommandId id) {
    const auto n = static_cast<std::int32_t>(id);
    if (n < INT16_MIN || n > INT16_MAX) return std::nullopt;
    const T value = static_cast<T>(static_cast<std::int16_t>(n));
    if (!isKnown(value)) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Coefficient> coefficientOf(CommandId id) { return typedId<Coefficient>(id); }
std::optional<Orientation> orientationOf(CommandId id) { return typedId<Orientation>(id); }
std::optional<Strategy> strategyOf(CommandId id) { return typedId<Strategy>(id); }

CommandMark commandMark(CommandId id) {
    if (isCoefficient(id) || isOrientation(id)) return CommandMark::Radio;
    if (transformationBit(id) != 0 || id == CommandId::ClassicLayout || id == CommandId::ShowDescriptors)
        return CommandMark::Check;
    return CommandMark::None;
}

CommandState commandState(const OptionSettings& s, CommandId id) {
    CommandState state;
    if (const auto orientation = orientationOf(id)) {
        state.radio = s.orientation == *orientation;
    } else if (const auto coefficient = coefficientOf(id)) {
        // A presence/absence coefficient stays the chosen one (and keeps its mark) while greyed.
        state.radio = s.resemblance == *coefficient;
        if (isPresenceAbsence(*coefficient)) state.enabled = s.has(kPa);
    } else if (const std::uint16_t bit = transformationBit(id); bit != 0) {
        state.checked = s.has(bit);
    } else if (id == CommandId::ClassicLayout) {
        state.checked = s.classicLayout != 0;
    } else if (id == CommandId::ShowDescriptors) {
        state.checked = s.showDescriptors != 0;
        state.enabled = s.classicLayout == 0;
    } else if (const auto strategy = strategyOf(id)) {
        if (needsDistances(*strategy)) state.enabled = isDistance(s.resemblance);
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
    if (const auto orientation = orientationOf(id)) {
        s.orientation = *orientation;
        return true;
    }
    if (const auto coefficient = coefficientOf(id)) {
        s.resemblance = *coefficient;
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
    return id == CommandId::Logaritmisize || id == CommandId::PowerTransformation || id == CommandId::FlexibleStrategy;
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
    case CommandId::Logaritmisize:
        return toFloat(s.logConstant);
    case CommandId::PowerTransformation:
        return toFloat(s.powerExponent);
    case CommandId::FlexibleStrategy:
        return toFloat(s.alpha);
    default:
        return 0.0f;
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
    s.clusterMethod = strategy;
    s.clusterCode = strategyCode(strategy);
}

bool applyStrategyCommand(OptionSettings& s, CommandId id) {
    const auto strategy = strategyOf(id);
    if (!strategy || *strategy == Strategy::Flexible) return false;
    chooseStrategy(s, *strategy);
    return true;
}

std::string strategyCode(Strategy strategy) {
    switch (strategy) {
    case Strategy::Single:
        return "Si";
    case Strategy::Complete:
        return "Co";
    case Strategy::Average:
        return "Av";
    case Strategy::WeightedAverage:
        return "Aw";
    case Strategy::Centroid:
        return "Ce";
    case Strategy::Median:
        return "Me";
    case Strategy::Ward:
        return "Wa";
    case Strategy::Flexible:
        return "Fl";
    }
    return {};
}

}  // namespace tamix
