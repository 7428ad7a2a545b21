/*
 * Turns the arguments of tamix-batch into BatchOptions, then into the OptionSettings, read options
 * and save format that the commands work with. One table of option rows drives the parser, the
 * check of which command takes which option, and the usage text, so a new row reaches all three.
 * Values are converted as the arguments are scanned; the rules between options wait until the
 * command is known. An option left out stays unset, which lets batchSettings lay the command line
 * over the settings file and the built-in defaults. parseBatchOptions has to succeed before the
 * other functions are given its result.
 */
#include "batch/batch_options.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

#include "core/app/dialog_values.h"
#include "core/app/ini_file.h"
#include "core/app/option_commands.h"
#include "core/app/settings_io.h"
#include "core/base/ascii.h"
#include "core/document/resemblance.h"
#include "core/document/selection_ops.h"
#include "core/output/number_format.h"

namespace tamix::batch {
namespace {

// Line number 0 goes with an error that concerns the command line and not a line of a file. A
// Usage code also tells the caller that the arguments were at fault, not the data.
Error usage(std::string text) { return Error{ErrorCode::Usage, std::move(text), 0}; }

// The codes come from the same functions that name the analyses in titles, so a code accepted
// here is the code the output is titled with.
std::optional<Coefficient> coefficientFromCode(std::string_view code) {
    // Letter case is ignored, so "sq" and "SQ" find the same coefficient as "Sq". No match gives
    // nullopt, and the caller words the refusal.
    for (const Coefficient c : kAllCoefficients)
        if (equalsIgnoringCase(coefficientCode(c), code)) return c;
    return std::nullopt;
}

std::optional<Strategy> methodFromCode(std::string_view code) {
    for (const Strategy s : kAllStrategies)
        if (equalsIgnoringCase(strategyCode(s), code)) return s;
    return std::nullopt;
}

// Builds the set of flags from a list such as "Cr,Lg". Repeating a code is harmless because the
// flags form a set, and an empty list gives no flags at all, which still counts as a given
// --transform and so overrides the settings file.
Result<TransformFlags> transformationFromCodes(std::string_view list) {
    TransformFlags flags;
    std::size_t start = 0;
    // The bound is <= so that an empty code after a last comma is seen and refused. With "Cr,Lg"
    // (size 5) start goes 0, 3, 6 and the loop ends; with "Cr," (size 3) start becomes 3, the code
    // there is empty and no flag matches it. The test for an empty list keeps "" from being
    // refused in the same way.
    while (start <= list.size() && !list.empty()) {
        auto comma = list.find(',', start);
        if (comma == std::string_view::npos) comma = list.size();
        const std::string_view code = list.substr(start, comma - start);
        std::optional<TransformFlag> flag;
        for (const TransformFlag f : kAllTransformFlags)
            if (equalsIgnoringCase(transformFlagCode(f), code)) flag = f;
        if (!flag)
            return usage("--transform: unknown code '" + std::string(code) +
                         "' (Cr Cc Nr Nc Sr Sc Lg Pa Po, separated by commas)");
        flags.set(*flag);
        start = comma + 1;
    }
    // Centring and normalising of one direction exclude each other in the Options menu too.
    if (flags.has(TransformFlag::CenterRows) && flags.has(TransformFlag::NormalizeRows))
        return usage("--transform: Cr and Nr cannot be combined");
    // The exclusion holds within one direction only: Cr with Nc passes, as does Cc with Nr. The
    // test needs the whole list, since the two codes may come in either order.
    if (flags.has(TransformFlag::CenterColumns) && flags.has(TransformFlag::NormalizeColumns))
        return usage("--transform: Cc and Nc cannot be combined");
    return flags;
}

// The common reader for numbers kept in double precision (heights of a cut, sizes in millimetres).
// It lets only finite values through, so the range tests of its callers need not think of NaN or
// infinity.
Result<double> number(const std::string& option, const std::string& text) {
    const auto v = parseDecimalNumber(text);
    if (!v || !std::isfinite(*v)) return usage(option + ": '" + text + "' is not a decimal number");
    return *v;
}

// --alpha, --log-constant and --power stand for values typed into the value dialog, which
// keeps a float: they are read by its rules and pass through single precision as there.
Result<double> dialogNumber(const std::string& option, const std::string& text) {
    // This first parse is made only for its kind; its value is dropped. It separates text that is
    // no number from a number the dialog's float cannot hold, so that each gets its own message.
    NumberText kind = NumberText::NotANumber;
    parseDecimalNumber(text, &kind);
    if (kind == NumberText::NotANumber) return usage(option + ": '" + text + "' is not a decimal number");
    const Result<float> value = parseDialogValue(text);
    if (!value) return usage(option + ": '" + text + "' is beyond single precision (at most 3.4e+38 in size)");
    // The value goes back to double only after the rounding to float, so 0.7 is carried on as
    // 0.699999988 and not as the nearest double to 0.7.
    return static_cast<double>(*value);
}

// The range is checked here so that batchSettings can multiply by 10 and round without overflow:
// 3000 mm becomes 30000 units of 0.1 mm. Whether the far edge still fits the page coordinates
// depends on the corner and is checked there.
Result<double> millimetres(const std::string& option, const std::string& text) {
    auto v = number(option, text);
    if (!v) return v;
    if (*v < 1.0 || *v > kMaxDrawingMm) return usage(option + ": '" + text + "' is not a size from 1 to 3000 mm");
    return v;
}

// FAMILY,SIZE: the family may hold commas itself, the size follows the last one.
Result<FontChoice> fontChoice(const std::string& text) {
    // Searching from the end keeps commas in the family name: "A,B,10" gives the family "A,B" and
    // the size 10. A comma at position 0 would leave an empty family and is refused.
    const auto comma = text.find_last_of(',');
    const auto bad = [&] { return usage("--font: '" + text + "' is not FAMILY,SIZE (for example 'DejaVu Sans,10')"); };
    if (comma == std::string::npos || comma == 0) return bad();
    const auto points = parseDecimalNumber(std::string_view(text).substr(comma + 1));
    // The range is written as a negated "inside" test, so a NaN, for which both comparisons are
    // false, is refused along with sizes below 1 and above 500 points.
    if (!points || !(*points >= 1.0 && *points <= 500.0)) return bad();
    return FontChoice{text.substr(0, comma), *points};
}

// Any whole number from 1 up is a count of groups; whether the dendrogram can be cut into that
// many is said once it is known (it has as many objects as the table).
Result<int> groupCount(const std::string& name, const std::string& text) {
    // The kind tells a count that is too large from text that is no count, as both come back
    // without a value. The search for '-' keeps a large negative number from being called "more
    // groups than a table can have objects"; it falls to the general refusal below, together with
    // 0.
    NumberText kind = NumberText::NotANumber;
    const auto k = parseDecimalCount(text, &kind);
    if (kind == NumberText::OutOfRange && text.find('-') == std::string::npos)
        return usage(name + ": '" + text + "' is more groups than a table can have objects (at most 32,767)");
    if (!k || *k < 1) return usage(name + ": '" + text + "' is not a whole number of groups from 1 up");
    return *k;
}

// Where an option may be given: a set of the commands (a draw command counted by its kind),
// with the words the refusal uses elsewhere. Options that belong to some commands only are
// refused elsewhere, so that a mistyped command line does not quietly do something else.
enum Target : unsigned {
    // Each target has a bit of its own, so a scope is an OR of bits and membership is a single
    // AND. A new command needs a bit here, a case in targetOf and a row in kCommands.
    kSave = 1u << 0,
    kResemblance = 1u << 1,
    kFrequency = 1u << 2,
    kCluster = 1u << 3,
    kPca = 1u << 4,
    kDrawTable = 1u << 5,
    kDrawCluster = 1u << 6,
    kDrawPca = 1u << 7,
    kGroups = 1u << 8,
    kCompare = 1u << 9,
    kAxes = 1u << 10,
    kProfiles = 1u << 11,
    kLevels = 1u << 12,
    kSilhouettes = 1u << 13,
};
constexpr unsigned kDrawTargets = kDrawTable | kDrawCluster | kDrawPca;

// The mask and the words must be changed together: the check reads the mask, while the user sees
// only the words.
struct Scope {
    unsigned targets;
    const char* belongsTo;
};
// All bits are set, also those no target uses yet, so a command added later takes these options
// without a change. The words are empty because an option with this scope can never fail the
// check. makeFullUsage compares with this exact mask to find the options common to all commands.
constexpr Scope kEveryCommand{~0u, ""};
constexpr Scope kDraw{kDrawTargets, "the draw command"};
// The draw bits are part of this mask, so --cut and --groups are listed in the draw synopsis as
// well. Whether one, both or neither may be given differs by command and is settled in
// checkCommandOptions.
constexpr Scope kDrawClusterAndGroups{kDrawTargets | kGroups | kProfiles | kSilhouettes,
                                      "the commands draw, groups, profiles and silhouettes"};
constexpr Scope kGroupsOnly{kGroups, "the groups command"};
constexpr Scope kDrawPcaOnly{kDrawPca, "draw pca"};
constexpr Scope kLevelsOnly{kLevels, "the levels command"};
constexpr Scope kProfilesOnly{kProfiles, "the profiles command"};

// Gives exactly one bit for the command. Both command and drawKind must have been set from the
// positional arguments first, because a draw command is told apart by its kind: --descriptors is
// accepted for draw pca and refused for draw table.
unsigned targetOf(const BatchOptions& o) {
    switch (o.command) {
    case BatchCommand::Save:
        return kSave;
    case BatchCommand::Resemblance:
        return kResemblance;
    case BatchCommand::Frequency:
        return kFrequency;
    case BatchCommand::Cluster:
        return kCluster;
    case BatchCommand::Pca:
        return kPca;
    case BatchCommand::Groups:
        return kGroups;
    case BatchCommand::Compare:
        return kCompare;
    case BatchCommand::Axes:
        return kAxes;
    case BatchCommand::Profiles:
        return kProfiles;
    case BatchCommand::Levels:
        return kLevels;
    case BatchCommand::Silhouettes:
        return kSilhouettes;
    case BatchCommand::Draw:
        break;
    }
    return o.drawKind == DrawKind::Table ? kDrawTable : o.drawKind == DrawKind::Cluster ? kDrawCluster : kDrawPca;
}

// Reads an option's value into BatchOptions; `name` is the option as given, for the messages.
using Apply = Result<void> (*)(BatchOptions& o, const std::string& name, const std::string& value);

// The field is a template argument, so each instance is a plain function that fits the Apply
// pointer of an option row; no captured state is needed. The field is written only after the value
// has been accepted.
template <auto Field>
Result<void> setDialogValue(BatchOptions& o, const std::string& name, const std::string& v) {
    auto x = dialogNumber(name, v);
    if (!x) return x.error();
    o.*Field = *x;
    return {};
}

template <auto Field>
Result<void> setMillimetres(BatchOptions& o, const std::string& name, const std::string& v) {
    auto mm = millimetres(name, v);
    if (!mm) return mm.error();
    o.*Field = *mm;
    return {};
}

// --height fills one of two fields, and each form clears the other. Thus the last one given wins:
// "--height auto --height 80" leaves 80 mm with heightAuto off, and the reverse order leaves
// heightAuto on with no height in millimetres.
Result<void> setHeight(BatchOptions& o, const std::string& name, const std::string& v) {
    if (v == "auto") {
        o.heightAuto = true;
        o.heightMm.reset();
        return {};
    }
    o.heightAuto = false;
    return setMillimetres<&BatchOptions::heightMm>(o, name, v);
}

// An empty name can arrive from "-o ''" and is refused here, before anything is computed. The name
// "-" is kept as it stands, and later code compares with it to recognise standard output.
Result<void> setOutput(BatchOptions& o, const std::string&, const std::string& v) {
    if (v.empty()) return usage("-o needs a file name, or - for standard output");
    o.output = v;
    return {};
}

Result<void> setOrientation(BatchOptions& o, const std::string&, const std::string& v) {
    if (v == "rows") o.orientation = Orientation::Rows;
    else if (v == "columns") o.orientation = Orientation::Columns;
    else return usage("--orientation: '" + v + "' is neither rows nor columns");
    return {};
}

// The lookup result is stored before it is tested. On an unknown code the field is left unset, but
// the parse stops with the error, so these options are never used.
Result<void> setCoefficient(BatchOptions& o, const std::string&, const std::string& v) {
    o.coefficient = coefficientFromCode(v);
    if (!o.coefficient)
        return usage("--coefficient: unknown code '" + v + "' (Sn Ro Pi Ja So No Eu Sq Cv Co Ch Cp Ps)");
    return {};
}

Result<void> setMethod(BatchOptions& o, const std::string&, const std::string& v) {
    o.method = methodFromCode(v);
    if (!o.method) return usage("--method: unknown code '" + v + "' (Si Co Av Aw Ce Me Wa Fl)");
    return {};
}

Result<void> setTransformation(BatchOptions& o, const std::string&, const std::string& v) {
    auto t = transformationFromCodes(v);
    if (!t) return t.error();
    o.transformation = *t;
    return {};
}

Result<void> setSeparator(BatchOptions& o, const std::string&, const std::string& v) {
    // The shell cannot easily pass a tab, so "\t" spells it.
    const std::string sep = v == "\\t" ? std::string("\t") : v;
    // This test has to come before sep[0] is read, since the value may be empty or longer than one
    // character. The text "\t" typed as two characters has already become a single tab by then.
    if (!parseSeparatorText(sep)) return usage("--separator needs exactly one ASCII character");
    o.separator = sep[0];
    return {};
}

Result<void> setFormat(BatchOptions& o, const std::string&, const std::string& v) {
    if (v == "tab") o.format = TableFormat::Table;
    else if (v == "csv") o.format = TableFormat::Delimited;
    else return usage("--format: '" + v + "' is neither tab nor csv");
    return {};
}

Result<void> setDecimalMark(BatchOptions& o, const std::string&, const std::string& v) {
    if (v != "." && v != ",") return usage("--decimal: '" + v + "' is neither . nor ,");
    o.decimal = v[0];
    return {};
}

Result<void> setMissing(BatchOptions& o, const std::string&, const std::string& v) {
    if (v == "refuse") o.missing = MissingPolicy::Refuse;
    else if (v == "drop-objects") o.missing = MissingPolicy::DropObjects;
    else if (v == "drop-descriptors") o.missing = MissingPolicy::DropDescriptors;
    else return usage("--missing: '" + v + "' is none of refuse, drop-objects, drop-descriptors");
    return {};
}

Result<void> setIni(BatchOptions& o, const std::string&, const std::string& v) {
    if (v.empty()) return usage("--ini needs a file name");
    o.ini = v;
    return {};
}

// A flag ignores its value argument, which the parser passes as an empty string. Giving a flag
// twice changes nothing.
Result<void> setProgress(BatchOptions& o, const std::string&, const std::string&) {
    o.progress = true;
    return {};
}

Result<void> setDescriptors(BatchOptions& o, const std::string&, const std::string&) {
    o.descriptors = true;
    return {};
}

// The cluster window holds a cut at a level other than 0, below 0 only in a tree with merges
// there (the flexible strategy with an alpha below 0): there its cut line
// is drawn, its Groups report written and other windows coloured by its groups. --cut follows
// that one rule for every command that takes it (checkCutLevel, once the tree is known), and
// so does the cut --groups K finds (cutLevelForGroupCount).
Result<void> setCut(BatchOptions& o, const std::string& name, const std::string& v) {
    // The value may be negative here, as the tree is not known yet. The comparison with 0.0 also
    // catches "-0", because the two zeros compare equal.
    auto h = number(name, v);
    if (!h) return h.error();
    if (*h == 0.0)
        return usage(name + ": '" + v + "' is no cut (give a height above 0, or below 0 in a tree with merges there)");
    o.cut = *h;
    return {};
}

Result<void> setFont(BatchOptions& o, const std::string&, const std::string& v) {
    auto f = fontChoice(v);
    if (!f) return f.error();
    o.font = *f;
    return {};
}

// Stored as 0 or 1 in an optional, so that an explicit "readable" can override a classic layout
// from the settings file; a plain 0 could not be told from an option not given.
Result<void> setLayout(BatchOptions& o, const std::string&, const std::string& v) {
    if (v == "readable") o.classicLayout = 0;
    else if (v == "classic") o.classicLayout = 1;
    else return usage("--layout: '" + v + "' is neither readable nor classic");
    return {};
}

Result<void> setGroups(BatchOptions& o, const std::string&, const std::string& v) {
    auto k = groupCount("--groups", v);
    if (!k) return k.error();
    o.groups = *k;
    return {};
}

Result<void> setMaxGroups(BatchOptions& o, const std::string& name, const std::string& v) {
    auto k = groupCount(name, v);
    if (!k) return k.error();
    o.maxGroups = *k;
    return {};
}

Result<void> setProfileValues(BatchOptions& o, const std::string&, const std::string& v) {
    if (v == "analysed") o.profileValues = ProfileValues::Analysed;
    else if (v == "original") o.profileValues = ProfileValues::Original;
    else return usage("--values: '" + v + "' is neither original nor analysed");
    return {};
}

// Every option, once: what the parser accepts and what the usage lists, in the usage's order.
struct OptionRow {
    // Compared with the whole option name, letter case included. It must keep its leading dashes,
    // because the usage and the messages print it as it stands.
    const char* name;
    const char* value;  // the value's name in the usage; nullptr: a flag, which takes none
    Scope scope;
    // The option's lines in the usage, '\n' between them; empty: the option shares the line of
    // the row before it.
    const char* help;
    // Called once for every time the option is given, in the order of the command line, so a
    // repeated option takes its last value. An error it returns ends the parse.
    Apply apply;
};

// The order matters beyond the look of the usage: a row with empty help is joined to the row
// before it, so --height has to stay directly after --width. The index of a row is also its place
// in the parser's record of given options.
const OptionRow kOptions[] = {
    {"-o", "OUT", kEveryCommand, "write to OUT; '-' or no -o: standard output", setOutput},
    {"--orientation", "rows|columns", kEveryCommand, "row analysis (default) or column analysis", setOrientation},
    {"--coefficient", "CODE", kEveryCommand, "Sn Ro Pi Ja So No Eu Sq Cv Co Ch Cp Ps (default Sq)", setCoefficient},
    {"--method", "CODE", kEveryCommand,
     "Si Co Av Aw Ce Me Wa Fl (default Si); Ce, Me, Wa and Fl\nneed a coefficient from Sn to Sq", setMethod},
    {"--alpha", "X", kEveryCommand,
     "parameter of the flexible strategy (default 0.7); X, the\nlog constant and the power pass through single "
     "precision\nas in the value dialog",
     setDialogValue<&BatchOptions::alpha>},
    {"--transform", "CODES", kEveryCommand,
     "comma-separated list of Cr Cc Nr Nc Sr Sc Lg Pa Po\n(Cr with Nr, or Cc with Nc, is refused); default none",
     setTransformation},
    {"--log-constant", "X", kEveryCommand, "constant added before the logarithm (default 1)",
     setDialogValue<&BatchOptions::logConstant>},
    {"--power", "X", kEveryCommand, "exponent of the power transformation (default 2)",
     setDialogValue<&BatchOptions::power>},
    {"--separator", "C", kEveryCommand,
     "data separator of TABLE, one character; \\t for a tab\n(default tab); for a CSV its delimiter (default: "
     "found\nfrom the first lines)",
     setSeparator},
    {"--format", "tab|csv", kEveryCommand,
     "read TABLE as a table file or as delimited text (CSV, TSV);\ndefault: .tab and .csv/.tsv by name, other files "
     "by\ncontent; save: --format csv or -o FILE.csv writes CSV",
     setFormat},
    {"--decimal", ".|,", kEveryCommand, "decimal mark of a CSV (default: found from its numbers)", setDecimalMark},
    {"--missing", "POLICY", kEveryCommand,
     "missing values (empty, NA, NaN, N/A, ?) in a CSV: refuse\n(default), drop-objects or drop-descriptors (those "
     "with one)",
     setMissing},
    {"--ini", "FILE", kEveryCommand,
     "defaults from the MenuSettings section of FILE instead of\nthe built-in ones (and, for draw, its Font and "
     "Display\nsections)",
     setIni},
    {"--progress", nullptr, kEveryCommand, "print the progress captions on standard error", setProgress},
    {"--width", "MM", kDraw,
     "draw: the size of the drawing in millimetres (1 to 3000);\n--height auto: as tall as every label needs at the "
     "label font",
     setMillimetres<&BatchOptions::widthMm>},
    {"--height", "MM|auto", kDraw, "", setHeight},
    {"--font", "FAMILY,SIZE", kDraw, "draw: the label font, SIZE in points, as chosen with Font...", setFont},
    {"--layout", "readable|classic", kDraw,
     "draw: the readable layout (default), where no text overlaps\nanother or leaves the page, or the classic one",
     setLayout},
    {"--cut", "HEIGHT", kDrawClusterAndGroups,
     "the cut at HEIGHT, not 0 (below 0 only in a tree with\nmerges there); draw cluster: the dotted cut line there;\n"
     "draw pca, draw table: the objects coloured by the groups\nthere (of the clustering --method gives); groups,\n"
     "profiles, silhouettes: the height to cut the dendrogram at",
     setCut},
    {"--descriptors", nullptr, kDrawPcaOnly,
     "draw pca: each descriptor as an arrow from the origin to its\nloadings, with its label (a biplot)",
     setDescriptors},
    {"--groups", "K", kDrawClusterAndGroups,
     "groups, profiles, silhouettes: cut where the dendrogram falls\ninto K groups; draw cluster: the cut line there, "
     "the groups in "
     "colour;\ndraw pca, draw table: the objects coloured by those K groups",
     setGroups},
    {"--max-groups", "K", kLevelsOnly, "levels: report from 1 up to K groups (20 unless given)", setMaxGroups},
    {"--values", "original|analysed", kProfilesOnly,
     "profiles: the table's own values, untransformed, or those\nanalysed, after the transformations (default)",
     setProfileValues},
};
// Taken from the table itself, so the record of given options and the loops over the rows grow
// with it.
constexpr std::size_t kOptionCount = std::size(kOptions);

// Returns a pointer into kOptions, not to a copy: the parser subtracts the start of the table from
// it to get the row's index. nullptr means that there is no such option.
const OptionRow* findOption(const std::string& name) {
    for (const OptionRow& row : kOptions)
        if (name == row.name) return &row;
    return nullptr;
}

// The rules between options and commands that the rows' scopes do not say.
// The commands by the names they are given on the command line.
struct CommandName {
    const char* name;
    BatchCommand command;
};
constexpr CommandName kCommands[] = {
    {"save", BatchCommand::Save},
    {"resemblance", BatchCommand::Resemblance},
    {"frequency", BatchCommand::Frequency},
    {"cluster", BatchCommand::Cluster},
    {"pca", BatchCommand::Pca},
    {"draw", BatchCommand::Draw},
    {"groups", BatchCommand::Groups},
    {"compare", BatchCommand::Compare},
    {"axes", BatchCommand::Axes},
    {"profiles", BatchCommand::Profiles},
    {"levels", BatchCommand::Levels},
    {"silhouettes", BatchCommand::Silhouettes},
};

std::string commandName(BatchCommand command) {
    for (const CommandName& c : kCommands)
        if (c.command == command) return c.name;
    return {};
}

// Runs after the whole command line has been read, because options may stand before the command. A
// bad value is therefore reported before a misplaced option.
Result<void> checkCommandOptions(const BatchOptions& o, const std::vector<bool>& given) {
    const unsigned target = targetOf(o);
    // The refusal names the first misplaced option in the order of the table, not in the order
    // typed: "pca T --groups 3 --cut 2" complains about --cut.
    for (std::size_t i = 0; i < kOptionCount; ++i)
        if (given[i] && !(kOptions[i].scope.targets & target))
            return usage(std::string(kOptions[i].name) + " belongs to " + kOptions[i].scope.belongsTo);
    const bool draw = o.command == BatchCommand::Draw;
    // Only marks given on the command line are compared. If one of them is left out there is
    // nothing to compare yet, as it may still be found from the text.
    if (o.decimal && o.separator && *o.decimal == *o.separator)
        return usage("--decimal: the decimal mark cannot also be the separator");
    // The commands that report on the groups of one cut need the cut, given one way.
    const bool cuts = o.command == BatchCommand::Groups || o.command == BatchCommand::Profiles ||
                      o.command == BatchCommand::Silhouettes;
    // Equal has_value() results mean both or neither, and either case is refused: with neither
    // there is no cut, and with both there would be two. Draw differs in the next test, where
    // neither is fine because a picture can be drawn without a cut.
    if (cuts && o.cut.has_value() == o.groups.has_value())
        return usage(commandName(o.command) + " needs either --cut HEIGHT or --groups K");
    if (draw && o.cut && o.groups) return usage("draw: give either --cut HEIGHT or --groups K, not both");
    if (draw && o.output == "-") return usage("draw needs -o FILE.svg, FILE.pdf or FILE.png");
    // A scatter plot has no rows of labels to make room for.
    if (draw && o.heightAuto && o.drawKind == DrawKind::Pca)
        return usage("--height auto belongs to the commands draw table and draw cluster");
    return {};
}

std::string usageLabel(const OptionRow& row) {
    return row.value ? std::string(row.name) + " " + row.value : std::string(row.name);
}

// "[--name VALUE]" for each row chosen, after `head`, wrapped before kSynopsisWidth with the
// continuation lines indented under the command.
std::string synopsis(std::string head, bool (*chosen)(const OptionRow&), const char* tail) {
    // The indent of 19 is the length of "usage: tamix-batch ", which puts the continuation lines
    // under COMMAND. The tail is treated as one more item, so it wraps like the options.
    constexpr std::size_t kSynopsisWidth = 92;
    const std::string indent(19, ' ');
    std::vector<std::string> items;
    for (const OptionRow& row : kOptions)
        if (chosen(row)) items.push_back("[" + usageLabel(row) + "]");
    if (tail) items.emplace_back(tail);
    std::string text;
    std::string line = std::move(head);
    for (const std::string& item : items) {
        // The 1 counts the space before the item. In the first synopsis the head has 32
        // characters; "[-o OUT]" brings the line to 41, "[--orientation rows|columns]" to 70 and
        // "[--coefficient CODE]" to 91, which still fits in 92. "[--method CODE]" would make 107
        // and starts a new line.
        if (line.size() + 1 + item.size() > kSynopsisWidth) {
            text += line + "\n";
            line = indent + item;
        } else {
            line += " " + item;
        }
    }
    return text + line + "\n";
}

// "  LABEL   first line of help" with the help's further lines under the first.
std::string optionLines() {
    // The further lines of help are indented by 29: two leading spaces, the label's 26 and one
    // space after it. The --help line that makeFullUsage writes by hand follows the same columns.
    constexpr std::size_t kLabelWidth = 26;
    const std::string indent(2 + kLabelWidth + 1, ' ');
    std::string text;
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        // A row without help has already been printed in the label of the row before it, so it is
        // passed over here. A first row without help would not be listed at all.
        if (!*kOptions[i].help) continue;
        std::string label = usageLabel(kOptions[i]);
        for (std::size_t j = i + 1; j < kOptionCount && !*kOptions[j].help; ++j)
            label += ", " + usageLabel(kOptions[j]);
        // The label is padded, never cut: max keeps a label longer than 26 whole. "--width MM,
        // --height MM|auto" has 28 characters, so its first line of help starts two columns
        // further right.
        label.resize(std::max(label.size(), kLabelWidth), ' ');
        std::string_view help = kOptions[i].help;
        std::string lead = "  " + label + " ";
        for (;;) {
            // On the last line end is npos, and substr then takes all that is left. The break has
            // to come before remove_prefix, where npos + 1 would wrap round to 0 and the loop
            // would never end.
            const auto end = help.find('\n');
            text += lead + std::string(help.substr(0, end)) + "\n";
            if (end == std::string_view::npos) break;
            help.remove_prefix(end + 1);
            lead = indent;
        }
    }
    return text;
}

std::string makeFullUsage() {
    std::string text = synopsis(
        "usage: tamix-batch COMMAND TABLE", [](const OptionRow& r) { return r.scope.targets == kEveryCommand.targets; },
        nullptr);
    // Takes the options that draw accepts but not every command does. Options for neither group,
    // such as --max-groups and --values, appear in no generated synopsis; they are written into
    // the lines below by hand and need changing there too.
    text += synopsis(
        "       tamix-batch draw table|cluster|pca TABLE -o FILE.svg|.pdf|.png",
        [](const OptionRow& r) {
            return r.scope.targets != kEveryCommand.targets && (r.scope.targets & kDrawTargets) != 0;
        },
        "[options]");
    text +=
        "       tamix-batch groups TABLE --cut HEIGHT | --groups K [-o OUT] [options]\n"
        "       tamix-batch profiles TABLE --cut HEIGHT | --groups K [--values original|analysed]\n"
        "                   [-o OUT] [options]\n"
        "       tamix-batch levels TABLE [--max-groups K] [-o OUT] [options]\n"
        "       tamix-batch silhouettes TABLE --cut HEIGHT | --groups K [-o OUT] [options]\n"
        "\n"
        "Reads the table file TABLE and writes one result, as the desktop program would for a\n"
        "window opened on the whole table.\n"
        "\n"
        "Commands:\n"
        "  save          the analysed table: objects as rows, transformed (tab separated)\n"
        "  resemblance   the resemblance matrix report\n"
        "  frequency     the share of non-zero descriptors of every object\n"
        "  cluster       the merge list of the dendrogram (the cluster Result report)\n"
        "  pca           the scores on the two principal axes (the scatter Result report)\n"
        "  draw KIND     the picture of the table, cluster or pca window as printed: the page\n"
        "                rectangle (180 x 100 mm unless set), as SVG, PDF or PNG (300 dpi) by the\n"
        "                extension of -o\n"
        "  groups        every object in leaf order with the number of its group when the\n"
        "                dendrogram is cut (groups numbered from the top)\n"
        "  compare       for every strategy the Graph menu allows with the coefficient: the\n"
        "                cophenetic correlation, the inversions and the tied merges\n"
        "  axes          the eigenvalues and shares of the two principal axes, the trace and\n"
        "                the loadings of every descriptor\n"
        "  profiles      for every group of the cut and every descriptor the mean and standard\n"
        "                deviation of the analysed values beside the whole table's, and the\n"
        "                descriptors ranked by the share of their variation between the groups\n"
        "  levels        for every number of groups a cut gives, up to --max-groups: the cut\n"
        "                height, the largest and smallest group, the share of the sum of squares\n"
        "                between the groups and its gain, and the gap to the next merge\n"
        "  silhouettes   for every object of the cut its group, the nearest other group and its\n"
        "                silhouette width, then the mean width of every group and of all objects\n"
        "\n"
        "Options:\n";
    text += optionLines();
    text +=
        "  --help                     print this text\n"
        "\n"
        "Exit status: 0 success; 1 bad input (a one-line message on standard error); 2 usage error.\n";
    return text;
}

}  // namespace

// Works in two passes: the loop applies options and collects the other arguments, then the
// command, the kind of drawing and the table are read from those by position. Options and
// positional arguments may be mixed freely. The first error ends the parse, and no partly filled
// options are returned.
Result<BatchOptions> parseBatchOptions(const std::vector<std::string>& args) {
    BatchOptions o;
    std::vector<std::string> positional;
    std::vector<bool> given(kOptionCount, false);
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // A lone "-" and an empty argument count as positional. After "--" everything does, which
        // is how a table file whose name begins with '-' can be given.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Help returns at once, with no command or table checked or set, so a caller must look at
        // help before it uses any other field. An error in an earlier argument is still reported
        // first.
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            return o;
        }

        // "--name value" or "--name=value"; "-o value" or "-ovalue". A flag is only ever its
        // bare name.
        std::string name = arg;
        std::optional<std::string> value;
        // Only the first '=' splits, so "--ini=a=b" names the file "a=b", and "--ini=" gives an
        // empty value, not a missing one. The short form has no '=' rule: "-o=x" writes to "=x".
        if (arg.rfind("--", 0) == 0) {
            if (const auto eq = arg.find('='); eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
            }
        } else if (arg.size() > 2 && arg.rfind("-o", 0) == 0) {
            name = "-o";
            value = arg.substr(2);
        }
        const OptionRow* row = findOption(name);
        // A flag with a value, even the empty one of "--progress=", is refused like an unknown
        // name. This is why value is an optional: empty and absent differ.
        if (!row || (!row->value && value)) return usage("unknown option '" + name + "'");
        // The next argument is taken whatever it looks like, so "--alpha -1" works and "-o -"
        // means standard output. It also means that "--ini --help" reads a file name and prints no
        // help. Advancing i keeps the value from being seen again as an argument.
        if (row->value && !value) {
            if (i + 1 >= args.size()) return usage(name + " needs a value");
            value = args[++i];
        }
        if (auto r = row->apply(o, name, value.value_or(std::string())); !r) return r.error();
        // Remembered by row because the fields alone do not tell which options were typed; the
        // scope check needs that once the command is known.
        given[static_cast<std::size_t>(row - kOptions)] = true;
    }

    if (positional.empty()) return usage("no command given");
    bool found = false;
    for (const CommandName& c : kCommands)
        if (positional[0] == c.name) {
            o.command = c.command;
            found = true;
        }
    if (!found) return usage("unknown command '" + positional[0] + "'");
    // The table's position depends on the command: 1 in "pca T", 2 in "draw pca T". Both size
    // checks below use it, so exactly one argument may follow the command and its kind.
    std::size_t tableAt = 1;
    if (o.command == BatchCommand::Draw) {
        static const struct {
            const char* name;
            DrawKind kind;
        } kKinds[] = {{"table", DrawKind::Table}, {"cluster", DrawKind::Cluster}, {"pca", DrawKind::Pca}};
        if (positional.size() < 2) return usage("draw needs the window to draw: table, cluster or pca");
        bool kindFound = false;
        for (const auto& k : kKinds)
            if (positional[1] == k.name) {
                o.drawKind = k.kind;
                kindFound = true;
            }
        if (!kindFound) return usage("draw: '" + positional[1] + "' is none of table, cluster or pca");
        tableAt = 2;
    }
    if (positional.size() <= tableAt) return usage("no table file given");
    if (positional.size() > tableAt + 1) return usage("unexpected argument '" + positional[tableAt + 1] + "'");
    o.table = positional[tableAt];
    // Must come after command and drawKind are set, since the target is worked out from them.
    if (auto r = checkCommandOptions(o, given); !r) return r.error();
    return o;
}

// Lays three layers over each other: built-in defaults, then the settings file, then the options
// given. The strategy, the alpha and the page sizes come after that because they depend on the
// merged values. Errors differ by cause: Io for the file, Invalid for an alpha from the file that
// cannot be used, Usage for the command line.
Result<OptionSettings> batchSettings(const BatchOptions& o, std::string* unusable) {
    OptionSettings s;
    if (o.ini) {
        // Named on the command line, so a missing file is an error, not an empty one.
        struct stat st {};
        if (::stat(o.ini->c_str(), &st) != 0)
            return Error{ErrorCode::Io, "Cannot read the settings file '" + *o.ini + "': no such file", 0};
        std::string warning;
        const IniFile ini = IniFile::load(*o.ini, &warning);
        if (!warning.empty()) return Error{ErrorCode::Io, warning, 0};
        const std::string named = readMenuSettings(ini, s);
        readDisplaySettings(ini, s);
        // The string is written only when there is something to report, so the caller should pass
        // an empty one and test whether it stayed empty. A value that cannot be used is no error;
        // the run goes on with the default.
        if (unusable && !named.empty())
            *unusable = "the settings file '" + *o.ini + "' holds values no menu can set (" + named +
                        "); their defaults are used";
    }
    if (o.orientation) s.orientation = *o.orientation;
    if (o.coefficient) s.resemblance = *o.coefficient;
    if (o.transformation) s.transformation = *o.transformation;
    if (o.alpha) s.alpha = *o.alpha;
    if (o.logConstant) s.logConstant = *o.logConstant;
    if (o.power) s.powerExponent = *o.power;
    if (o.separator) s.separator.assign(1, *o.separator);
    if (o.classicLayout) s.classicLayout = *o.classicLayout;
    // The strategy is always set here, to Single without --method, so it never comes from the
    // settings file. It has to precede the tests below, which read s.clusterMethod and
    // s.clusterCode.
    chooseStrategy(s, o.method.value_or(Strategy::Single));
    // The flexible strategy is reached only through its value dialog, so its alpha is always a
    // float: the one typed (--alpha), or the one the dialog gives when confirmed as it opens on
    // the default or the --ini value (0.7 becomes 0.699999988...).
    if (s.clusterMethod == Strategy::Flexible && !o.alpha) {
        // An alpha from --alpha has already been through the float in dialogNumber and skips this
        // step. One from the settings file may be too large for a float, and the error then names
        // the file's value.
        const Result<float> confirmed = confirmedDialogValue(s.alpha);
        if (!confirmed)
            return Error{ErrorCode::Invalid,
                         "alpha " + formatG(s.alpha, 6) + " of the settings file: " + confirmed.error().message(), 0};
        s.alpha = *confirmed;
    }

    // Draw pca and draw table count as clustering too when a cut or a number of groups is given,
    // because their colours come from a clustering. Other commands never run the chosen strategy,
    // so a method that does not suit the coefficient is not held against them.
    const bool clusters = o.command == BatchCommand::Cluster || o.command == BatchCommand::Groups ||
                          o.command == BatchCommand::Profiles || o.command == BatchCommand::Levels ||
                          o.command == BatchCommand::Silhouettes ||
                          (o.command == BatchCommand::Draw && (o.drawKind == DrawKind::Cluster || o.cut || o.groups));
    // Asks the same rule that enables the menu command, so the batch tool and the window allow the
    // same pairs. The coefficient and the strategy must both be final by now.
    if (clusters && !commandState(s, commandOf(s.clusterMethod)).enabled)
        return usage("--method " + s.clusterCode + " needs a coefficient from Sn to Sq");

    // Sizes in 0.1 mm from the corner the settings give; the page rectangle stays in 16 bits.
    const auto extend = [](std::int16_t from, double mm) -> std::optional<std::int16_t> {
        // The sum is made in long and tested before it is narrowed to 16 bits. With the left edge
        // at 100, 180 mm gives 100 + 1800 = 1900; with it at 3000, 3000 mm gives 33000, which is
        // beyond 32767 and refused.
        const long to = from + std::lround(mm * 10.0);
        if (to > 32767) return std::nullopt;
        return static_cast<std::int16_t>(to);
    };
    if (o.widthMm) {
        const auto right = extend(s.pageRect.left, *o.widthMm);
        if (!right) return usage("--width: the drawing would end beyond the page's coordinates");
        s.pageRect.right = *right;
    }
    // With --height auto there is no heightMm, so the bottom edge of the settings stays for now;
    // runDraw replaces it once it has measured the labels.
    if (o.heightMm) {
        const auto bottom = extend(s.pageRect.top, *o.heightMm);
        if (!bottom) return usage("--height: the drawing would end beyond the page's coordinates");
        s.pageRect.bottom = *bottom;
    }
    return s;
}

// Expects the settings made by batchSettings from the same options, so that the separator already
// includes the settings file and --separator.
TableReadOptions tableReadOptions(const BatchOptions& o, const OptionSettings& settings) {
    TableReadOptions r;
    r.format = o.format;
    // The fallback to a tab covers a settings value with no separator, where index 0 would not be
    // a character of it.
    r.separator = settings.separator.empty() ? '\t' : settings.separator[0];
    // A delimiter is set only from --separator, not from the settings, so a separator in the
    // settings file does not switch off the search for a CSV's delimiter. The decimal mark and the
    // missing-value policy likewise keep their defaults unless given.
    if (o.separator) r.delimited.delimiter = *o.separator;
    if (o.decimal) r.delimited.decimal = *o.decimal;
    if (o.missing) r.delimited.missing = *o.missing;
    return r;
}

// The output's name decides before --format does. With --format csv, "out.txt" and standard output
// are written as CSV but "out.tab" as a table; "out.csv" is CSV whatever the format option says.
SaveFormat batchSaveFormat(const BatchOptions& o) {
    if (o.output != "-" && saveFormatFor(o.output) == SaveFormat::Csv) return SaveFormat::Csv;
    // The length is tested first because size() - 4 is unsigned and would wrap round for a shorter
    // name such as "-".
    const bool tabNamed = o.output.size() >= 4 && o.output.compare(o.output.size() - 4, 4, ".tab") == 0;
    return o.format == TableFormat::Delimited && !tabNamed ? SaveFormat::Csv : SaveFormat::Table;
}

const char* shortUsage() {
    return "usage: tamix-batch COMMAND TABLE [-o OUT] [options]\n"
           "       tamix-batch draw table|cluster|pca TABLE -o FILE.svg|.pdf|.png [options]\n"
           "Try 'tamix-batch --help' for more information.\n";
}

// The text is built on the first call and kept in a static string, so the pointer stays valid
// after the return and later calls give the same one. The caller must not free it.
const char* fullUsage() {
    static const std::string text = makeFullUsage();
    return text.c_str();
}

}  // namespace tamix::batch
