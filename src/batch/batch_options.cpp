#include "batch_options.h"

#include <sys/stat.h>

#include "app/dialog_values.h"
#include "app/ini_file.h"
#include "app/option_commands.h"
#include "app/settings_io.h"
#include "document/resemblance.h"
#include "document/selection_ops.h"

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
    if (!v) return usage(option + ": '" + text + "' is not a decimal number");
    return *v;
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
                                              "--transform", "--log-constant", "--power", "--separator", "--ini"};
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
        }
    }

    if (positional.empty()) return usage("no command given");
    static const struct { const char* name; BatchCommand command; } kCommands[] = {
        {"save", BatchCommand::Save}, {"resemblance", BatchCommand::Resemblance},
        {"frequency", BatchCommand::Frequency}, {"cluster", BatchCommand::Cluster}, {"pca", BatchCommand::Pca},
    };
    bool found = false;
    for (const auto& c : kCommands)
        if (positional[0] == c.name) { o.command = c.command; found = true; }
    if (!found) return usage("unknown command '" + positional[0] + "'");
    if (positional.size() < 2) return usage("no table file given");
    if (positional.size() > 2) return usage("unexpected argument '" + positional[2] + "'");
    o.table = positional[1];
    return o;
}

Result<OptionSettings> batchSettings(const BatchOptions& o) {
    OptionSettings s;
    if (o.ini) {
        // Named on the command line, so a missing file is an error, not an empty one.
        struct stat st {};
        if (::stat(o.ini->c_str(), &st) != 0)
            return Error{ErrorCode::Io, "Cannot read the settings file '" + *o.ini + "': no such file", 0};
        std::string warning;
        const IniFile ini = IniFile::load(*o.ini, &warning);
        if (!warning.empty()) return Error{ErrorCode::Io, warning, 0};
        readMenuSettings(ini, s);
    }
    if (o.orientation) s.orientation = *o.orientation;
    if (o.coefficient) s.resemblance = *o.coefficient;
    if (o.transformation) s.transformation = *o.transformation;
    if (o.alpha) s.alpha = *o.alpha;
    if (o.logConstant) s.logConstant = *o.logConstant;
    if (o.power) s.powerExponent = *o.power;
    if (o.separator) s.separator.assign(1, *o.separator);
    chooseStrategy(s, static_cast<Strategy>(o.method.value_or(static_cast<std::int16_t>(Strategy::Single))));

    if (o.command == BatchCommand::Cluster &&
        !commandState(s, static_cast<CommandId>(s.clusterMethod)).enabled)
        return usage("--method " + s.clusterCode + " needs a coefficient from Sn to Sq");
    return s;
}

const char* shortUsage() {
    return "usage: tamix-batch COMMAND TABLE [-o OUT] [options]\n"
           "Try 'tamix-batch --help' for more information.\n";
}

const char* fullUsage() {
    return "usage: tamix-batch COMMAND TABLE [-o OUT] [--orientation rows|columns] [--coefficient CODE]\n"
           "                   [--method CODE] [--alpha X] [--transform CODES] [--log-constant X]\n"
           "                   [--power X] [--separator C] [--ini FILE] [--progress]\n"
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
           "                             the built-in ones\n"
           "  --progress                 print the progress captions on standard error\n"
           "  --help                     print this text\n"
           "\n"
           "Exit status: 0 success; 1 bad input (a one-line message on standard error); 2 usage error.\n";
}

}  // namespace tamix::batch
