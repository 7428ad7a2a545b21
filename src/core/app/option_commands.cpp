/*
 * Turns a menu command id into a change of an OptionSettings and, in the other direction, the
 * settings into the look of a menu item. Each function first classifies the id, either through
 * typedId for ids that are enumerator numbers or through the transformationOf switch, and then
 * reads or writes the settings its caller passes in; no state is kept here. Plain commands need
 * one call to applyOptionCommand or applyStrategyCommand. Value commands take steps:
 * valueCommandClears first, and only when it returns false valueDialogStart and then
 * applyValueCommand. Both routes to a strategy end in chooseStrategy.
 */
#include "core/app/option_commands.h"

#include <cfloat>
#include <cstdint>
#include <cmath>
#include <limits>

namespace tamix {
namespace {

bool isCoefficient(CommandId id) { return coefficientOf(id).has_value(); }
bool isOrientation(CommandId id) { return orientationOf(id).has_value(); }

// The transformation a flag or value command stands for, nullopt when it has none.
std::optional<TransformFlag> transformationOf(CommandId id) {
    // Unlike the coefficients, these commands do not carry their flag's number, so a table is
    // needed: CenterColumns is command 52 but bit 0x0010.
    switch (id) {
    case CommandId::Logaritmisize:
        return TransformFlag::Logarithm;
    case CommandId::NormalizeRows:
        return TransformFlag::NormalizeRows;
    case CommandId::NormalizeColumns:
        return TransformFlag::NormalizeColumns;
    case CommandId::CenterRows:
        return TransformFlag::CenterRows;
    case CommandId::CenterColumns:
        return TransformFlag::CenterColumns;
    case CommandId::PowerTransformation:
        return TransformFlag::Power;
    case CommandId::PresenceAbsence:
        return TransformFlag::PresenceAbsence;
    case CommandId::StandardizeRows:
        return TransformFlag::StandardizeRows;
    case CommandId::StandardizeColumns:
        return TransformFlag::StandardizeColumns;
    default:
        return std::nullopt;
    }
}

// The flag a flag command clears after flipping its own: centring and normalising of one
// direction cannot both be on.
std::optional<TransformFlag> excludedFlag(CommandId id) {
    // The pairs must stay symmetric, or the result would depend on which of the two commands came
    // last.
    switch (id) {
    case CommandId::CenterColumns:
        return TransformFlag::NormalizeColumns;
    case CommandId::CenterRows:
        return TransformFlag::NormalizeRows;
    case CommandId::NormalizeColumns:
        return TransformFlag::CenterColumns;
    case CommandId::NormalizeRows:
        return TransformFlag::CenterRows;
    default:
        return std::nullopt;
    }
}

bool isFlagCommand(CommandId id) {
    // The two commands left out need a number from a dialog before their flag may go on. For every
    // id accepted here transformationOf holds a value, which applyOptionCommand relies on when it
    // dereferences it.
    return transformationOf(id) && id != CommandId::Logaritmisize && id != CommandId::PowerTransformation;
}

// The typed id a command's number stands for, when it is one of kind T.
template <typename T>
std::optional<T> typedId(CommandId id) {
    const auto n = static_cast<std::int32_t>(id);
    // The range test must come before the narrowing: 65566 would otherwise wrap to 30 and pass as
    // Sneath.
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
    // Strategy commands fall through to None, so the menu does not mark the current strategy.
    if (isCoefficient(id) || isOrientation(id)) return CommandMark::Radio;
    if (transformationOf(id) || id == CommandId::ClassicLayout || id == CommandId::ShowDescriptors ||
        id == CommandId::FitToWindow)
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
        if (isPresenceAbsence(*coefficient)) state.enabled = s.has(TransformFlag::PresenceAbsence);
    } else if (const auto flag = transformationOf(id)) {
        state.checked = s.has(*flag);
    } else if (id == CommandId::ClassicLayout) {
        state.checked = s.classicLayout != 0;
    } else if (id == CommandId::ShowDescriptors) {
        state.checked = s.showDescriptors != 0;
        // Only enabled depends on the layout; the check mark keeps showing the stored choice while
        // the item is grey.
        state.enabled = s.classicLayout == 0;
    } else if (const auto strategy = strategyOf(id)) {
        // With Correlation chosen, Ward is grey while Single Linkage stays enabled.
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

// The enabled state from commandState is not consulted here, so callers have to hold back greyed
// commands themselves.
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
        // With only NormalizeColumns on (0x0004), CenterColumns flips to 0x0014 and the clear
        // leaves 0x0010. If a loaded mask holds both bits, the same command flips to 0x0004 and
        // then clears that too, leaving both off.
        s.transformation.flip(*transformationOf(id));
        if (const auto excluded = excludedFlag(id)) s.transformation.clear(*excluded);
        return true;
    }
    return false;
}

bool isValueCommand(CommandId id) {
    return id == CommandId::Logaritmisize || id == CommandId::PowerTransformation || id == CommandId::FlexibleStrategy;
}

bool valueCommandClears(OptionSettings& s, CommandId id) {
    if (id == CommandId::FlexibleStrategy || !isValueCommand(id)) return false;
    // Past the guard the id is Logaritmisize or PowerTransformation, and transformationOf knows
    // both, so the dereference always finds a flag.
    const TransformFlag flag = *transformationOf(id);
    if (!s.has(flag)) return false;
    s.transformation.clear(flag);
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
        // The double takes the float's exact value: 0.7 passed through a float is stored as about
        // 0.69999999.
        s.logConstant = value;
        s.transformation.set(TransformFlag::Logarithm);
        break;
    case CommandId::PowerTransformation:
        s.powerExponent = value;
        s.transformation.set(TransformFlag::Power);
        break;
    case CommandId::FlexibleStrategy:
        s.alpha = value;
        chooseStrategy(s, Strategy::Flexible);
        break;
    default:
        break;
    }
}

// Method and code describe the same choice, so change them together through this function.
void chooseStrategy(OptionSettings& s, Strategy strategy) {
    s.clusterMethod = strategy;
    s.clusterCode = strategyCode(strategy);
}

bool applyStrategyCommand(OptionSettings& s, CommandId id) {
    const auto strategy = strategyOf(id);
    // Flexible is refused because it needs an alpha first; applyValueCommand stores that and
    // chooses the strategy.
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
    // Reached by a value that is no enumerator, such as the zero clusterMethod of fresh settings.
    // Leaving out a default case lets compilers warn when a new strategy has no code.
    return {};
}

}  // namespace tamix
