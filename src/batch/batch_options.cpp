#include "batch/batch_options.h"

#include <sys/stat.h>

#include <cmath>

#include "core/app/dialog_values.h"
#include "core/app/ini_file.h"
#include "core/app/option_commands.h"
#include "core/app/settings_io.h"
#include "core/document/resemblance.h"
#include "core/document/selection_ops.h"

namespace tamix::batch {
namespace {

Error usage(std::string text) { return Error{ErrorCode::Usage, std::move(text), 0}; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool sameCode(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The codes come from the same functions that name the analyses in titles, so a code accepted
// here is the code the output is titled with.
std::optional<std::int16_t> coefficientFromCode(std::string_view code) {
    for (std::int16_t id = 30; id <= 42; ++id)
        if (sameCode(coefficientCode(id), code)) return id;
    return std::nullopt;
}

std::optional<std::int16_t> methodFromCode(std::string_view code) {
    for (std::int16_t id = 60; id <= 67; ++id)
        if (sameCode(strategyCode(id), code)) return id;
    return std::nullopt;
}

Result<std::int16_t> transformationFromCodes(std::string_view list) {
    using namespace TransformBit;
    static constexpr std::uint16_t kBits[] = {kCr, kCc, kNr, kNc, kSr, kSc, kLg, kPa, kPo};
    std::uint16_t bits = 0;
    std::size_t start = 0;
    while (start <= list.size() && !list.empty()) {
        auto comma = list.find(',', start);
        if (comma == std::string_view::npos) comma = list.size();
        const std::string_view code = list.substr(start, comma - start);
        std::uint16_t bit = 0;
        for (const std::uint16_t b : kBits)
            if (sameCode(TransformationCode(static_cast<std::int16_t>(b)).substr(1), code)) bit = b;
        if (bit == 0)
            return usage("--transform: unknown code '" + std::string(code) +
                         "' (Cr Cc Nr Nc Sr Sc Lg Pa Po, separated by commas)");
        bits |= bit;
        start = comma + 1;
    }
    // Centring and normalising of one direction exclude each other in the Options menu too.
    if ((bits & kCr) && (bits & kNr)) return usage("--transform: Cr and Nr cannot be combined");
    if ((bits & kCc) && (bits & kNc)) return usage("--transform: Cc and Nc cannot be combined");
    return static_cast<std::int16_t>(bits);
}

Result<double> number(const std::string& option, const std::string& text) {
    const auto v = parseDecimalNumber(text);
    if (!v || !std::isfinite(*v)) return usage(option + ": '" + text + "' is not a decimal number");
    return *v;
}

Result<double> millimetres(const std::string& option, const std::string& text) {
    auto v = number(option, text);
    if (!v) return v;
    if (*v < 1.0 || *v > kMaxDrawingMm)
        return usage(option + ": '" + text + "' is not a size from 1 to 3000 mm");
    return v;
}

// FAMILY,SIZE: the family may hold commas itself, the size follows the last one.
Result<FontChoice> fontChoice(const std::string& text) {
    const auto comma = text.find_last_of(',');
    const auto bad = [&] { return usage("--font: '" + text + "' is not FAMILY,SIZE (for example 'DejaVu Sans,10')"); };
    if (comma == std::string::npos || comma == 0) return bad();
    const auto points = parseDecimalNumber(std::string_view(text).substr(comma + 1));
    if (!points || !(*points >= 1.0 && *points <= 500.0)) return bad();
    return FontChoice{text.substr(0, comma), *points};
}

Result<int> groupCount(const std::string& text) {
    const auto k = parseDecimalInteger(text);
    if (!k || *k < 1) return usage("--groups: '" + text + "' is not a whole number of groups from 1 up");
    return static_cast<int>(*k);
}

// The options that belong to some commands only are refused elsewhere, so that a mistyped
// command line does not quietly do something else.
Result<void> checkCommandOptions(const BatchOptions& o) {
    const bool draw = o.command == BatchCommand::Draw;
    const bool groups = o.command == BatchCommand::Groups;
    if (!draw && (o.widthMm || o.heightMm || o.font))
        return usage(std::string(o.font ? "--font" : o.widthMm ? "--width" : "--height") + " belongs to the draw command");
    if (o.groups && !groups) return usage("--groups belongs to the groups command");
    if (o.cut && !groups && !(draw && o.drawKind == DrawKind::Cluster))
        return usage("--cut belongs to the commands draw cluster and groups");
    if (groups && o.cut.has_value() == o.groups.has_value())
        return usage("groups needs either --cut HEIGHT or --groups K");
    // The cluster view shows its cut line only at a level above 0.
    if (draw && o.cut && *o.cut <= 0.0) return usage("--cut: the cut line is drawn only at a height above 0");
    if (draw && o.output == "-") return usage("draw needs -o FILE.svg, FILE.pdf or FILE.png");
    return {};
}

}  // namespace

Result<BatchOptions> parseBatchOptions(const std::vector<std::string>& args) {
    BatchOptions o;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") { optionsEnded = true; continue; }
        if (arg == "--help" || arg == "-h") { o.help = true; return o; }
        if (arg == "--progress") { o.progress = true; continue; }

        // "--name value" or "--name=value"; "-o value" or "-ovalue".
        std::string name = arg;
        std::optional<std::string> value;
        if (arg.rfind("--", 0) == 0) {
            if (const auto eq = arg.find('='); eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
            }
        } else if (arg.size() > 2 && arg.rfind("-o", 0) == 0) {
            name = "-o";
            value = arg.substr(2);
        }
        static const char* const kValued[] = {"-o", "--orientation", "--coefficient", "--method", "--alpha",
                                              "--transform", "--log-constant", "--power", "--separator", "--ini",
                                              "--width", "--height", "--cut", "--font", "--groups"};
        bool known = false;
        for (const char* k : kValued) known = known || name == k;
        if (!known) return usage("unknown option '" + name + "'");
        if (!value) {
            if (i + 1 >= args.size()) return usage(name + " needs a value");
            value = args[++i];
        }
        const std::string& v = *value;

        if (name == "-o") {
            if (v.empty()) return usage("-o needs a file name, or - for standard output");
            o.output = v;
        } else if (name == "--orientation") {
            if (v == "rows") o.orientation = static_cast<std::int16_t>(Orientation::Rows);
            else if (v == "columns") o.orientation = static_cast<std::int16_t>(Orientation::Columns);
            else return usage("--orientation: '" + v + "' is neither rows nor columns");
        } else if (name == "--coefficient") {
            o.coefficient = coefficientFromCode(v);
            if (!o.coefficient)
                return usage("--coefficient: unknown code '" + v + "' (Sn Ro Pi Ja So No Eu Sq Cv Co Ch Cp Ps)");
        } else if (name == "--method") {
            o.method = methodFromCode(v);
            if (!o.method) return usage("--method: unknown code '" + v + "' (Si Co Av Aw Ce Me Wa Fl)");
        } else if (name == "--transform") {
            auto t = transformationFromCodes(v);
            if (!t) return t.error();
            o.transformation = *t;
        } else if (name == "--alpha" || name == "--log-constant" || name == "--power") {
            auto x = number(name, v);
            if (!x) return x.error();
            (name == "--alpha" ? o.alpha : name == "--power" ? o.power : o.logConstant) = *x;
        } else if (name == "--separator") {
            // The shell cannot easily pass a tab, so "\t" spells it.
            const std::string sep = v == "\\t" ? std::string("\t") : v;
            if (!parseSeparatorText(sep)) return usage("--separator needs exactly one ASCII character");
            o.separator = sep[0];
        } else if (name == "--ini") {
            if (v.empty()) return usage("--ini needs a file name");
            o.ini = v;
        } else if (name == "--width" || name == "--height") {
            auto mm = millimetres(name, v);
            if (!mm) return mm.error();
            (name == "--width" ? o.widthMm : o.heightMm) = *mm;
        } else if (name == "--cut") {
            auto h = number(name, v);
            if (!h) return h.error();
            o.cut = *h;
        } else if (name == "--font") {
            auto f = fontChoice(v);
            if (!f) return f.error();
            o.font = *f;
        } else if (name == "--groups") {
            auto k = groupCount(v);
            if (!k) return k.error();
            o.groups = *k;
        }
    }

    if (positional.empty()) return usage("no command given");
    static const struct { const char* name; BatchCommand command; } kCommands[] = {
        {"save", BatchCommand::Save}, {"resemblance", BatchCommand::Resemblance},
        {"frequency", BatchCommand::Frequency}, {"cluster", BatchCommand::Cluster}, {"pca", BatchCommand::Pca},
        {"draw", BatchCommand::Draw}, {"groups", BatchCommand::Groups},
    };
    bool found = false;
    for (const auto& c : kCommands)
        if (positional[0] == c.name) { o.command = c.command; found = true; }
    if (!found) return usage("unknown command '" + positional[0] + "'");
    std::size_t tableAt = 1;
    if (o.command == BatchCommand::Draw) {
        static const struct { const char* name; DrawKind kind; } kKinds[] = {
            {"table", DrawKind::Table}, {"cluster", DrawKind::Cluster}, {"pca", DrawKind::Pca}};
        if (positional.size() < 2) return usage("draw needs the window to draw: table, cluster or pca");
        bool kindFound = false;
        for (const auto& k : kKinds)
            if (positional[1] == k.name) { o.drawKind = k.kind; kindFound = true; }
        if (!kindFound) return usage("draw: '" + positional[1] + "' is none of table, cluster or pca");
        tableAt = 2;
    }
    if (positional.size() <= tableAt) return usage("no table file given");
    if (positional.size() > tableAt + 1) return usage("unexpected argument '" + positional[tableAt + 1] + "'");
    o.table = positional[tableAt];
    if (auto r = checkCommandOptions(o); !r) return r.error();
    return o;
}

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
    chooseStrategy(s, static_cast<Strategy>(o.method.value_or(static_cast<std::int16_t>(Strategy::Single))));

    const bool clusters = o.command == BatchCommand::Cluster || o.command == BatchCommand::Groups ||
                          (o.command == BatchCommand::Draw && o.drawKind == DrawKind::Cluster);
    if (clusters && !commandState(s, static_cast<CommandId>(s.clusterMethod)).enabled)
        return usage("--method " + s.clusterCode + " needs a coefficient from Sn to Sq");

    // Sizes in 0.1 mm from the corner the settings give; the page rectangle stays in 16 bits.
    const auto extend = [](std::int16_t from, double mm) -> std::optional<std::int16_t> {
        const long to = from + std::lround(mm * 10.0);
        if (to > 32767) return std::nullopt;
        return static_cast<std::int16_t>(to);
    };
    if (o.widthMm) {
        const auto right = extend(s.pageRect.left, *o.widthMm);
        if (!right) return usage("--width: the drawing would end beyond the page's coordinates");
        s.pageRect.right = *right;
    }
    if (o.heightMm) {
        const auto bottom = extend(s.pageRect.top, *o.heightMm);
        if (!bottom) return usage("--height: the drawing would end beyond the page's coordinates");
        s.pageRect.bottom = *bottom;
    }
    return s;
}

const char* shortUsage() {
    return "usage: tamix-batch COMMAND TABLE [-o OUT] [options]\n"
           "       tamix-batch draw table|cluster|pca TABLE -o FILE.svg|.pdf|.png [options]\n"
           "Try 'tamix-batch --help' for more information.\n";
}

const char* fullUsage() {
    return "usage: tamix-batch COMMAND TABLE [-o OUT] [--orientation rows|columns] [--coefficient CODE]\n"
           "                   [--method CODE] [--alpha X] [--transform CODES] [--log-constant X]\n"
           "                   [--power X] [--separator C] [--ini FILE] [--progress]\n"
           "       tamix-batch draw table|cluster|pca TABLE -o FILE.svg|.pdf|.png [--width MM]\n"
           "                   [--height MM] [--cut HEIGHT] [--font FAMILY,SIZE] [options]\n"
           "       tamix-batch groups TABLE --cut HEIGHT | --groups K [-o OUT] [options]\n"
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
           "\n"
           "Options:\n"
           "  -o OUT                     write to OUT; '-' or no -o: standard output\n"
           "  --orientation rows|columns row analysis (default) or column analysis\n"
           "  --coefficient CODE         Sn Ro Pi Ja So No Eu Sq Cv Co Ch Cp Ps (default Sq)\n"
           "  --method CODE              Si Co Av Aw Ce Me Wa Fl (default Si); Ce, Me, Wa and Fl\n"
           "                             need a coefficient from Sn to Sq\n"
           "  --alpha X                  parameter of the flexible strategy (default 0.7)\n"
           "  --transform CODES          comma-separated list of Cr Cc Nr Nc Sr Sc Lg Pa Po\n"
           "                             (Cr with Nr, or Cc with Nc, is refused); default none\n"
           "  --log-constant X           constant added before the logarithm (default 1)\n"
           "  --power X                  exponent of the power transformation (default 2)\n"
           "  --separator C              data separator of TABLE, one character; \\t for a tab\n"
           "                             (default tab)\n"
           "  --ini FILE                 defaults from the MenuSettings section of FILE instead of\n"
           "                             the built-in ones (and, for draw, its Font section)\n"
           "  --progress                 print the progress captions on standard error\n"
           "  --width MM, --height MM    draw: the size of the drawing in millimetres (1 to 3000)\n"
           "  --font FAMILY,SIZE         draw: the label font, SIZE in points, as chosen with Font...\n"
           "  --cut HEIGHT               draw cluster: the dotted cut line at HEIGHT (above 0);\n"
           "                             groups: the height to cut the dendrogram at\n"
           "  --groups K                 groups: cut where the dendrogram falls into K groups\n"
           "  --help                     print this text\n"
           "\n"
           "Exit status: 0 success; 1 bad input (a one-line message on standard error); 2 usage error.\n";
}

}  // namespace tamix::batch
