// Runs the tamix-batch program on the small tables in tests/data and checks its bytes and exit
// codes. batch_3x2.tab holds
//
//        A  B
//     p  0  2
//     q  1  0
//     r  3  4
//
// so under row analysis the squared Euclidean distances are p-q 1+4 = 5, p-r 9+4 = 13 and
// q-r 4+16 = 20; single linkage merges p,q at 5 and then r at min(13, 20) = 13, complete
// linkage at max(13, 20) = 20. The share of non-zero values is 1/2 for p and q and 2/2 for r;
// after centring the columns (means 4/3 and 2) only p's B becomes 0.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "batch_process.h"
#include "core/document/selection_ops.h"
#include "core/document/table_reader.h"
#include "core/ordination/scatter_pipeline.h"
#include "core/ordination/scatter_report.h"

namespace fs = std::filesystem;

namespace {

using tamix::test::Outcome;
using tamix::test::slurp;

const std::string kData = TAMIX_TEST_DATA;
const std::string kTable = kData + "/batch_3x2.tab";

struct Scratch : tamix::test::ScratchDir {
    Scratch() : tamix::test::ScratchDir("tamix_batch_cli") {}
};

Outcome run(const std::vector<std::string>& args, const Scratch& scratch) {
    return tamix::test::runBatch(args, scratch);
}

int lineCount(const std::string& s) {
    int n = 0;
    for (const char c : s) n += c == '\n';
    return n;
}

}  // namespace

TEST(BatchCli, CommandsWriteTheirReports) {
    Scratch scratch;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string want;
    };
    const Case cases[] = {
        {"frequency", {"frequency", kTable}, "p\t50.00000\r\nq\t50.00000\r\nr\t100.00000\r\n"},
        {"frequency of centred columns",
         {"frequency", kTable, "--transform", "Cc"},
         "p\t50.00000\r\nq\t100.00000\r\nr\t100.00000\r\n"},
        {"frequency by columns", {"frequency", kTable, "--orientation", "columns"}, "A\t66.66667\r\nB\t66.66667\r\n"},
        {"resemblance squared Euclidic",
         {"resemblance", kTable, "-o", "-"},
         "3\r\n\r\n\tp\tq\t\r\nq\t5\t\r\nr\t13\t20\t\r\n"},
        {"resemblance Euclidic",
         {"resemblance", "--coefficient", "Eu", kTable},
         "3\r\n\r\n\tp\tq\t\r\nq\t2.2361\t\r\nr\t3.6056\t4.4721\t\r\n"},
        // The fixture is written exactly as the program writes tables, so it comes back byte for byte.
        {"save", {"save", kTable}, slurp(kTable)},
        {"save by columns (transposed)",
         {"save", kTable, "--orientation", "columns"},
         "2\t3\r\n\r\n\tp\tq\tr\t\r\nA\t0\t1\t3\t\r\nB\t2\t0\t4\t\r\n"},
        // Column means 4/3 and 2; the differences are stored as floats and printed with "%.7g".
        {"save centred columns",
         {"save", kTable, "--transform", "Cc"},
         "3\t2\r\n\r\n\tA\tB\t\r\np\t-1.333333\t0\t\r\nq\t-0.3333333\t-2\t\r\nr\t1.666667\t2\t\r\n"},
        {"save a semicolon table as tabs",
         {"save", kData + "/batch_3x2_semicolon.tab", "--separator", ";"},
         slurp(kTable)},
        {"cluster single", {"cluster", kTable}, "batch_3x2:rSiSq\r\np\tq\t   5.0000\r\np\tr\t  13.0000\r\n"},
        {"cluster complete",
         {"cluster", kTable, "--method", "Co"},
         "batch_3x2:rCoSq\r\np\tq\t   5.0000\r\np\tr\t  20.0000\r\n"},
        {"cluster average",
         {"cluster", kTable, "--method", "Av"},
         "batch_3x2:rAvSq\r\np\tq\t   5.0000\r\np\tr\t  16.5000\r\n"},
        // Flexible: alpha (13 + 20) + (1 - 2 alpha) 5 with alpha 0.3 as a double.
        {"cluster flexible",
         {"cluster", kTable, "--method", "Fl", "--alpha", "0.3"},
         "batch_3x2:rFlSq\r\np\tq\t   5.0000\r\np\tr\t  11.9000\r\n"},
        // By columns A = (0, 1, 3) and B = (2, 0, 4): sqrt(4 + 1 + 1).
        {"cluster by columns",
         {"cluster", kTable, "--orientation", "columns", "--coefficient", "Eu"},
         "batch_3x2:cSiEu\r\nA\tB\t   2.4495\r\n"},
        {"semicolon table",
         {"frequency", kData + "/batch_3x2_semicolon.tab", "--separator", ";"},
         "p\t50.00000\r\nq\t50.00000\r\nr\t100.00000\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run(c.args, scratch);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.want);
        EXPECT_EQ(r.err, "");
    }
}

TEST(BatchCli, PcaWritesTheScatterReport) {
    Scratch scratch;
    const Outcome r = run({"pca", kTable, "--transform", "Sc"}, scratch);
    ASSERT_EQ(r.code, 0) << r.err;

    // The same analysis through the core, as a scatter view opened on the whole table does it.
    tamix::OptionSettings settings;
    settings.transformation = tamix::TransformFlag::StandardizeColumns;
    auto table = tamix::readTableFile(kTable, '\t');
    ASSERT_TRUE(table);
    tamix::ScatterViewData view;
    view.selection = *tamix::makeFullSelection(*table, settings);
    ASSERT_TRUE(tamix::runScatterAnalysis(view, settings, nullptr));
    std::string want;
    for (const char c : tamix::scatterReportText(view)) want += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.out.rfind("batch_3x2:rPC-Sc\r\n", 0), 0u);  // titled with the file's base name
}

TEST(BatchCli, OutputFileAndProgress) {
    Scratch scratch;
    const fs::path out = scratch.dir / "report.txt";
    std::ofstream(out) << "old contents";
    Outcome r = run({"resemblance", kTable, "-o", out.string(), "--progress"}, scratch);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(slurp(out), "3\r\n\r\n\tp\tq\t\r\nq\t5\t\r\nr\t13\t20\t\r\n");
    EXPECT_EQ(r.err.rfind("TAMIX: Resemblance ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\nTAMIX\n"), std::string::npos) << r.err;

    // A failure after the output was opened leaves the old file as it was, and no temporary.
    std::ofstream(out, std::ios::trunc) << "old contents";
    r = run({"pca", kData + "/batch_1x2.tab", "-o", out.string()}, scratch);  // one object only
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("at least two objects"), std::string::npos) << r.err;
    EXPECT_EQ(slurp(out), "old contents");
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(scratch.dir)) ++files;
    EXPECT_EQ(files, 3);  // report.txt, stdout, stderr
}

TEST(BatchCli, BadInputExitsWithOneLine) {
    Scratch scratch;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {"missing table", {"frequency", kData + "/no-such.tab"}, "no-such.tab"},
        {"malformed table", {"frequency", kData + "/batch_bad_value.tab"}, "batch_bad_value.tab: line 5"},
        {"wrong separator", {"frequency", kData + "/batch_3x2_semicolon.tab"}, "batch_3x2_semicolon.tab"},
        {"output is a folder", {"frequency", kTable, "-o", scratch.dir.string()}, scratch.dir.string()},
        {"one object to cluster", {"cluster", kData + "/batch_1x2.tab"}, "at least two objects"},
        {"missing ini", {"frequency", kTable, "--ini", kData + "/no-such.ini"}, "no-such.ini"},
        {"ini is a folder", {"frequency", kTable, "--ini", kData}, kData},
        {"more groups than objects", {"groups", kTable, "--groups", "999"}, "no cut gives 999 groups"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run(c.args, scratch);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(lineCount(r.err), 1) << r.err;
        EXPECT_EQ(r.err.rfind("tamix-batch: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // After the prefix the message goes on from a small letter, whatever the core wrote.
        const std::string rest = r.err.substr(std::string("tamix-batch: ").size());
        EXPECT_FALSE(rest.size() > 1 && std::isupper(static_cast<unsigned char>(rest[0])) &&
                     std::islower(static_cast<unsigned char>(rest[1])))
            << r.err;
    }
}

TEST(BatchCli, UsageErrorsAndHelp) {
    Scratch scratch;
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{},
                                               {"frequency"},
                                               {"draw", kTable},
                                               {"save", kTable, "--alpha", "x"},
                                               {"cluster", kTable, "--method", "Wa", "--coefficient", "Co"}}) {
        const Outcome r = run(args, scratch);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage: tamix-batch COMMAND TABLE"), std::string::npos) << r.err;
    }
    const Outcome help = run({"--help"}, scratch);
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.err, "");
    for (const char* option : {"-o OUT", "--orientation", "--coefficient", "--method", "--alpha", "--transform",
                               "--log-constant", "--power", "--separator", "--ini", "--progress",
                               "--width MM, --height MM", "--font FAMILY,SIZE", "--cut HEIGHT", "--groups K"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

TEST(BatchCli, NeverReadsTheDesktopSettings) {
    Scratch scratch;
    const fs::path ini = scratch.dir / "desktop.ini";
    std::ofstream(ini) << "[MenuSettings]\nPlot=44\nResemblance=36\n";
    ::setenv("TAMIX_INI", ini.c_str(), 1);  // what the desktop program would read
    const Outcome plain = run({"resemblance", kTable}, scratch);
    ::unsetenv("TAMIX_INI");
    EXPECT_EQ(plain.out, "3\r\n\r\n\tp\tq\t\r\nq\t5\t\r\nr\t13\t20\t\r\n");

    // Only --ini takes a file's settings; options given still win.
    const Outcome fromIni = run({"resemblance", kTable, "--ini", ini.string()}, scratch);
    EXPECT_EQ(fromIni.code, 0) << fromIni.err;
    EXPECT_EQ(fromIni.out, "2\r\n\r\n\tA\t\r\nB\t2.4495\t\r\n");  // sqrt(1 + 1 + 4) by columns
    const Outcome overridden = run({"resemblance", kTable, "--ini", ini.string(), "--orientation", "rows"}, scratch);
    EXPECT_EQ(overridden.out, "3\r\n\r\n\tp\tq\t\r\nq\t2.2361\t\r\nr\t3.6056\t4.4721\t\r\n");
    EXPECT_EQ(slurp(ini), "[MenuSettings]\nPlot=44\nResemblance=36\n");  // and never written
}

TEST(BatchCli, UnusableIniValuesAreNamedAndReplacedByDefaults) {
    Scratch scratch;
    const fs::path ini = scratch.dir / "odd.ini";
    std::ofstream(ini) << "[MenuSettings]\nPlot=7\nResemblance=abc\n";
    const Outcome r = run({"resemblance", kTable, "--ini", ini.string()}, scratch);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "3\r\n\r\n\tp\tq\t\r\nq\t5\t\r\nr\t13\t20\t\r\n");  // rows, squared Euclidic
    EXPECT_NE(r.err.find("warning"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Plot=7"), std::string::npos) << r.err;
}

// log10(x + 0) has no value for p's A and q's B, which are 0: the analyses go on with them blank
// and say how many on standard error, as a window says in the status bar; with the constant 1
// every value has its logarithm and nothing is said. Save refuses the table instead.
TEST(BatchCli, UndefinedLogarithmsAreCounted) {
    Scratch scratch;
    const std::string warning =
        "tamix-batch: warning: the logarithm leaves 2 values undefined: a value plus the constant must be above 0\n";
    // The principal axes of such values are not numbers either, and said to be undefined.
    const std::string axes =
        "tamix-batch: warning: the principal axes are undefined: the cross products of the "
        "values analysed are not finite numbers\n";
    // So are the resemblances of the comparison, and with them the cophenetic correlations.
    const std::string cophenetic =
        "tamix-batch: warning: the cophenetic correlation is undefined (nan) for Si, Co, Av, Aw, Ce, Me, Wa, Fl: a "
        "resemblance or a merge height is not a finite number\n";
    for (const char* command : {"resemblance", "frequency", "cluster", "pca", "axes", "compare"}) {
        SCOPED_TRACE(command);
        const Outcome undefined = run({command, kTable, "--transform", "Lg", "--log-constant", "0"}, scratch);
        EXPECT_EQ(undefined.code, 0) << undefined.err;
        EXPECT_NE(undefined.out, "");
        const bool ordination = std::string(command) == "pca" || std::string(command) == "axes";
        const bool comparison = std::string(command) == "compare";
        EXPECT_EQ(undefined.err, ordination ? warning + axes : comparison ? warning + cophenetic : warning);
        const Outcome defined = run({command, kTable, "--transform", "Lg"}, scratch);
        EXPECT_EQ(defined.code, 0) << defined.err;
        EXPECT_EQ(defined.err, "");
    }
    const Outcome save = run({"save", kTable, "--transform", "Lg", "--log-constant", "0"}, scratch);
    EXPECT_EQ(save.code, 1);
    EXPECT_EQ(save.err.find("warning"), std::string::npos) << save.err;
    EXPECT_NE(save.err.find("row 'p', column 'A'"), std::string::npos) << save.err;
}
