#pragma once
// The command ids of the menus and the rules of the option commands: what each command does to
// the settings and how its menu item shows (enabled, check mark, radio mark). The GUI only
// routes actions here and opens the dialogs; every rule lives in these functions.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "core/app/option_settings.h"

namespace tamix {

enum class CommandId : std::int32_t {
    // Resemblance menu: a coefficient's command is its id, so the two cannot disagree.
    Sneath = static_cast<std::int32_t>(Coefficient::Sneath),
    Rogers = static_cast<std::int32_t>(Coefficient::Rogers),
    Pirktl = static_cast<std::int32_t>(Coefficient::Pirktl),
    Jaccard = static_cast<std::int32_t>(Coefficient::Jaccard),
    Sokal = static_cast<std::int32_t>(Coefficient::Sokal),
    Soerensen = static_cast<std::int32_t>(Coefficient::Soerensen),
    Euclidic = static_cast<std::int32_t>(Coefficient::Euclidic),
    SquaredEuclidic = static_cast<std::int32_t>(Coefficient::SquaredEuclidic),
    Covariance = static_cast<std::int32_t>(Coefficient::Covariance),
    Correlation = static_cast<std::int32_t>(Coefficient::Correlation),
    Chord = static_cast<std::int32_t>(Coefficient::Chord),
    Crossproduct = static_cast<std::int32_t>(Coefficient::Crossproduct),
    PercentageSimilarity = static_cast<std::int32_t>(Coefficient::PercentageSimilarity),
    // Options menu.
    RowAnalysis = static_cast<std::int32_t>(Orientation::Rows),
    ColumnAnalysis = static_cast<std::int32_t>(Orientation::Columns),
    PowerTransformation = 50,
    CenterColumns = 52,
    StandardizeRows = 53,
    StandardizeColumns = 54,
    CenterRows = 55,
    PresenceAbsence = 56,
    NormalizeRows = 57,
    NormalizeColumns = 58,
    Logaritmisize = 32768,
    DataSeparator = 98,
    PageSettings = 32772,
    ClassicLayout = 45,
    ShowDescriptors = 46,
    // Graph menu: the strategies' commands are their ids, then the two other analyses.
    SingleLinkage = static_cast<std::int32_t>(Strategy::Single),
    CompleteLinkage = static_cast<std::int32_t>(Strategy::Complete),
    AverageLinkage = static_cast<std::int32_t>(Strategy::Average),
    WeightedAverage = static_cast<std::int32_t>(Strategy::WeightedAverage),
    Centroid = static_cast<std::int32_t>(Strategy::Centroid),
    Median = static_cast<std::int32_t>(Strategy::Median),
    Ward = static_cast<std::int32_t>(Strategy::Ward),
    FlexibleStrategy = static_cast<std::int32_t>(Strategy::Flexible),
    PrincipalComponents = 69,
    TableGraphic = 72,
    // Facts menu and the views' own commands.
    ResemblanceReport = 74,
    ResultReport = 75,
    GroupsReport = 76,
    FrequencyReport = 79,
    Font = 32771,
    CompareStrategies = 77,
    Axes = 78,
    GroupProfiles = 83,
    CutLevels = 84,
    Silhouettes = 85,
    CutAtGroups = 80,
    CutAtHeight = 81,
    FindObject = 90,
    FindAgain = 91,
    // View: the whole readable picture of the active table or cluster window in its area.
    FitToWindow = 92,
    // File, Edit, Window, View and Help: the framework-level commands of the menus, toolbar and
    // accelerators.
    FileNew = 57600,
    FileOpen = 57601,
    FileClose = 57602,
    FileSave = 57603,
    FileSaveAs = 57604,
    FilePrintSetup = 57606,
    FilePrint = 57607,
    FilePrintPreview = 57608,
    FileMru1 = 57616,
    FileMru2 = 57617,
    FileMru3 = 57618,
    FileMru4 = 57619,
    EditCopy = 57634,
    EditCut = 57635,
    EditPaste = 57637,
    EditUndo = 57643,
    WindowNew = 57648,
    WindowArrange = 57649,
    WindowCascade = 57650,
    WindowTileHorz = 57651,
    WindowTileVert = 57652,
    AppAbout = 57664,
    AppExit = 57665,
    HelpIndex = 57666,
    HelpUsing = 57667,
    ContextHelp = 57668,
    Help = 57669,
    DefaultHelp = 57670,
    NextPane = 57680,
    PrevPane = 57681,
    ViewToolbar = 59392,
    ViewStatusBar = 59393,
    // The keys of the child windows' system menus, with no menu item of their own: Ctrl+F4
    // closes the active window, Alt+- opens its system menu.
    CloseChildWindow = 61536,
    ChildSystemMenu = 61696,
};

// The command-id codec: the Resemblance, Options and Graph commands of the coefficients, the
// orientations and the strategies carry their enumerators' numbers as ids.
constexpr CommandId commandOf(Coefficient c) { return static_cast<CommandId>(static_cast<std::int16_t>(c)); }
constexpr CommandId commandOf(Orientation o) { return static_cast<CommandId>(static_cast<std::int16_t>(o)); }
constexpr CommandId commandOf(Strategy s) { return static_cast<CommandId>(static_cast<std::int16_t>(s)); }
// The coefficient, orientation or strategy a command chooses; nullopt for any other command.
std::optional<Coefficient> coefficientOf(CommandId id);
std::optional<Orientation> orientationOf(CommandId id);
std::optional<Strategy> strategyOf(CommandId id);

// The File menu's recent-file commands: FileMru1 opens the most recent file, the next ones the
// files after it. recentFileCommand(i) is the command of place i (from 0) of the list;
// recentFileIndex the place of a recent-file command, and -1 for any other command.
inline constexpr int kRecentFileCommands = 4;
constexpr CommandId recentFileCommand(int i) {
    return static_cast<CommandId>(static_cast<std::int32_t>(CommandId::FileMru1) + i);
}
constexpr int recentFileIndex(CommandId id) {
    const int i = static_cast<int>(id) - static_cast<int>(CommandId::FileMru1);
    return i >= 0 && i < kRecentFileCommands ? i : -1;
}
static_assert(recentFileCommand(kRecentFileCommands - 1) == CommandId::FileMru4);

// How a menu item shows. checked is the check mark, radio the radio (bullet) mark.
struct CommandState {
    bool enabled = true;
    bool checked = false;
    bool radio = false;
    bool operator==(const CommandState&) const = default;
};

// Which kind of mark an item can carry, so the GUI makes its action checkable and exclusive.
enum class CommandMark { None, Check, Radio };
CommandMark commandMark(CommandId id);

// The state of every item of the menus from the settings alone. Items whose state depends on
// the window (Copy, Print, Save with a view active) are enabled here; the GUI greys them when
// no window is there. New, Cut and Undo have no handler and are always grey; Paste is grey here
// and the GUI enables it while the clipboard holds text.
CommandState commandState(const OptionSettings& settings, CommandId id);

// The orientation, coefficient and transformation-flag commands: orientation or resemblance
// takes the id; centring and normalising of one direction exclude each other (flip the bit,
// then clear the other one); standardising and presence/absence flip their bit only; "Classic
// Layout" switches classicLayout between 0 and 1 (it changes how every window draws, not what
// it computed), and "Show Descriptors" showDescriptors likewise (enabled in the readable layout
// only, which is the one that draws them). Returns false, changing nothing, for any other id.
bool applyOptionCommand(OptionSettings& settings, CommandId id);

// The value commands: Logaritmisize (the Logarithm flag, logConstant), Power Transformation
// (the Power flag, powerExponent) and Flexible Strategy (alpha, no flag). isValueCommand tells
// them apart.
bool isValueCommand(CommandId id);
// Step 1: when the command's flag is set, clears it and returns true; no dialog is shown then.
// Always false for Flexible Strategy, which has no flag.
bool valueCommandClears(OptionSettings& settings, CommandId id);
// The value the dialog opens with: the setting converted to a 32-bit float.
float valueDialogStart(const OptionSettings& settings, CommandId id);
// OK in the dialog: the float goes into the setting (widened to double) and sets the flag; for
// Flexible Strategy it sets alpha and chooses the flexible strategy. Cancel calls nothing.
void applyValueCommand(OptionSettings& settings, CommandId id, float value);

// clusterMethod and clusterCode of a strategy, as every strategy command stores them.
void chooseStrategy(OptionSettings& settings, Strategy strategy);
// The Graph strategy commands Single Linkage to Ward: chooseStrategy, after which the GUI opens
// the cluster view. Returns false, changing nothing, for any other id (Flexible Strategy goes
// through the value dialog).
bool applyStrategyCommand(OptionSettings& settings, CommandId id);

// "Si", "Co", "Av", "Aw", "Ce", "Me", "Wa", "Fl" for Single to Flexible, empty for a value that
// is none of them.
std::string strategyCode(Strategy strategy);

// A double as a 32-bit float; values beyond the float range become infinities instead of
// undefined behaviour. Inline, since the agglomeration calls it once per updated pair.
inline float toFloat(double value) {
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (value > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

}  // namespace tamix
