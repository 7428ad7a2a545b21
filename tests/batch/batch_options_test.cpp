#include "batch_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace tamix;
using namespace tamix::batch;
namespace fs = std::filesystem;

namespace {
Result<BatchOptions> parse(std::vector<std::string> args) { return parseBatchOptions(args); }
}  // namespace

TEST(BatchOptions, DefaultsAreTheBuiltInSettings) {
    const auto o = parse({"cluster", "t.tab"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->command, BatchCommand::Cluster);
    EXPECT_EQ(o->table, "t.tab");
    EXPECT_EQ(o->output, "-");
    EXPECT_FALSE(o->progress);
    const auto s = batchSettings(*o);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->orientation, 43);
    EXPECT_EQ(s->resemblance, 37);
    EXPECT_EQ(s->transformation, 0);
    EXPECT_EQ(s->clusterMethod, 60);
    EXPECT_EQ(s->clusterCode, "Si");
    EXPECT_EQ(s->alpha, 0.7);
    EXPECT_EQ(s->logConstant, 1.0);
    EXPECT_EQ(s->powerExponent, 2.0);
    EXPECT_EQ(s->separator, "\t");
}

TEST(BatchOptions, EveryOptionReachesTheSettings) {
    const auto o = parse({"--orientation", "columns", "cluster", "--coefficient=eu", "t.tab", "-o", "out.txt",
                          "--method", "Fl", "--alpha", "-0.25", "--transform", "Sc,Lg,Po,Nr", "--log-constant",
                          "1e-3", "--power=0.5", "--separator", ";", "--progress"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->output, "out.txt");
    EXPECT_TRUE(o->progress);
    const auto s = batchSettings(*o);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->orientation, 44);
    EXPECT_EQ(s->resemblance, 36);
    EXPECT_EQ(s->transformation, 0x0200 | 0x0001 | 0x0020 | 0x0002);
    EXPECT_EQ(s->clusterMethod, 67);
    EXPECT_EQ(s->clusterCode, "Fl");
    EXPECT_EQ(s->alpha, -0.25);  // a double, not through a float as in the dialog
    EXPECT_EQ(s->logConstant, 0.001);
    EXPECT_EQ(s->powerExponent, 0.5);
    EXPECT_EQ(s->separator, ";");

    const auto tab = parse({"save", "-oout.tab", "--separator", "\\t", "--", "-odd name.tab"});
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->output, "out.tab");
    EXPECT_EQ(tab->table, "-odd name.tab");
    EXPECT_EQ(*tab->separator, '\t');
    EXPECT_EQ(parse({"save", "t", "--transform", ""})->transformation, 0);
    EXPECT_TRUE(parse({"--help"})->help);
    EXPECT_TRUE(parse({"save", "--bogus", "--help"}).has_value() == false);  // read left to right
}

TEST(BatchOptions, UsageErrors) {
    struct Case { const char* name; std::vector<std::string> args; const char* says; };
    const Case cases[] = {
        {"nothing", {}, "no command"},
        {"unknown command", {"draw", "t.tab"}, "unknown command 'draw'"},
        {"no table", {"save"}, "no table"},
        {"two tables", {"save", "a", "b"}, "unexpected argument 'b'"},
        {"unknown option", {"save", "t", "--colour"}, "unknown option '--colour'"},
        {"missing value", {"save", "t", "--alpha"}, "--alpha needs a value"},
        {"empty -o", {"save", "t", "-o", ""}, "-o needs"},
        {"alpha word", {"cluster", "t", "--alpha", "abc"}, "not a decimal number"},
        {"alpha comma", {"cluster", "t", "--alpha", "0,5"}, "not a decimal number"},
        {"alpha inf", {"cluster", "t", "--alpha", "inf"}, "not a decimal number"},
        {"power suffix", {"save", "t", "--power", "2x"}, "not a decimal number"},
        {"log constant empty", {"save", "t", "--log-constant="}, "not a decimal number"},
        {"orientation", {"save", "t", "--orientation", "diagonal"}, "neither rows nor columns"},
        {"coefficient", {"save", "t", "--coefficient", "Xx"}, "unknown code 'Xx'"},
        {"method", {"cluster", "t", "--method", "Sq"}, "unknown code 'Sq'"},
        {"transform code", {"save", "t", "--transform", "Sc,Zz"}, "unknown code 'Zz'"},
        {"transform trailing comma", {"save", "t", "--transform", "Sc,"}, "unknown code ''"},
        {"centre and normalise rows", {"save", "t", "--transform", "Cr,Nr"}, "Cr and Nr"},
        {"centre and normalise columns", {"save", "t", "--transform", "Nc,Sr,Cc"}, "Cc and Nc"},
        {"long separator", {"save", "t", "--separator", ";;"}, "exactly one"},
        {"empty separator", {"save", "t", "--separator", ""}, "exactly one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto o = parse(c.args);
        ASSERT_FALSE(o);
        EXPECT_EQ(o.error().code, ErrorCode::Usage);
        EXPECT_NE(o.error().message().find(c.says), std::string::npos) << o.error().message();
    }

    // Centroid, median, Ward and flexible need Sn to Sq, as in the Graph menu.
    for (const char* method : {"Ce", "Me", "Wa", "Fl"}) {
        SCOPED_TRACE(method);
        const auto o = parse({"cluster", "t", "--method", method, "--coefficient", "Cv"});
        ASSERT_TRUE(o);
        const auto s = batchSettings(*o);
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error().code, ErrorCode::Usage);
        EXPECT_TRUE(batchSettings(*parse({"cluster", "t", "--method", method, "--coefficient", "Sq"})));
        // Other commands do not cluster, so the method does not matter to them.
        EXPECT_TRUE(batchSettings(*parse({"pca", "t", "--method", method, "--coefficient", "Cv"})));
    }
}

TEST(BatchOptions, IniFileGivesTheDefaults) {
    const fs::path dir = fs::temp_directory_path() / ("tamix_batch_ini_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path ini = dir / "tamix.ini";
    std::ofstream(ini) << "[Font]\nHeight=-13\n[MenuSettings]\nPlot=44\nResemblance=36\nTransformation=512\n"
                          "alpha=0.25\nlog_trans=10\n";

    const auto s = batchSettings(*parse({"save", "t", "--ini", ini.string(), "--coefficient", "Ch"}));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->orientation, 44);
    EXPECT_EQ(s->resemblance, 40);  // given on the command line
    EXPECT_EQ(s->transformation, 0x0200);
    EXPECT_EQ(s->alpha, 0.25);
    EXPECT_EQ(s->logConstant, 10.0);
    EXPECT_EQ(s->separator, "\t");

    const auto missing = batchSettings(*parse({"save", "t", "--ini", (dir / "none.ini").string()}));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ErrorCode::Io);
    const auto folder = batchSettings(*parse({"save", "t", "--ini", dir.string()}));
    ASSERT_FALSE(folder);
    EXPECT_NE(folder.error().message().find(dir.string()), std::string::npos);
    fs::remove_all(dir);
}
