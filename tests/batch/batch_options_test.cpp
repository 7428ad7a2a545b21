/*
 * Tests the two steps from command-line words to settings. parseBatchOptions checks the words
 * themselves and keeps what was typed, leaving options that were not given unset; batchSettings
 * then lays them over the built-in values or an --ini file, and refuses combinations that no
 * single option shows to be wrong. The tests pass argument lists through both and compare single
 * fields or parts of messages, with settings files written to scratch directories. The last two
 * tests read the text of fullUsage() and hold the manual page, the README and the guide to it, so
 * they also depend on how that text is laid out.
 */
#include "batch/batch_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "support/test_support.h"

using namespace tamix;
using namespace tamix::batch;
namespace fs = std::filesystem;

namespace {
// Takes the words that follow the program name, so the command or an option comes first. The
// vector parameter lets a test pass a braced list of literals.
Result<BatchOptions> parse(std::vector<std::string> args) { return parseBatchOptions(args); }
}  // namespace

TEST(BatchOptions, DefaultsAreTheBuiltInSettings) {
    const auto o = parse({"cluster", "t.tab"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->command, BatchCommand::Cluster);
    EXPECT_EQ(o->table, "t.tab");
    // An output that was not given reads "-", not an empty string; an empty name after -o is an
    // error of its own in UsageErrors.
    EXPECT_EQ(o->output, "-");
    EXPECT_FALSE(o->progress);
    const auto s = batchSettings(*o);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->orientation, Orientation::Rows);
    EXPECT_EQ(s->resemblance, Coefficient::SquaredEuclidic);
    EXPECT_EQ(s->transformation, TransformFlags{});
    EXPECT_EQ(s->clusterMethod, Strategy::Single);
    EXPECT_EQ(s->clusterCode, "Si");
    // Compared exactly with the double 0.7: the strategy here is Single, so alpha is not narrowed.
    // With Fl the same default becomes 0.7f, see DialogValuesPassThroughSinglePrecision.
    EXPECT_EQ(s->alpha, 0.7);
    EXPECT_EQ(s->logConstant, 1.0);
    EXPECT_EQ(s->powerExponent, 2.0);
    EXPECT_EQ(s->separator, "\t");
}

TEST(BatchOptions, EveryOptionReachesTheSettings) {
    // Mixes the accepted forms on purpose: options before, between and after the command and the
    // table, values after a space or after '=', and a value that itself starts with a dash
    // (-0.25). The words that are neither options nor values are taken in order, first the
    // command, then the table.
    const auto o = parse({"--orientation", "columns", "cluster", "--coefficient=eu", "t.tab", "-o", "out.txt",
                          "--method", "Fl", "--alpha", "-0.25", "--transform", "Sc,Lg,Po,Nr", "--log-constant", "1e-3",
                          "--power=0.5", "--separator", ";", "--progress"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->output, "out.txt");
    EXPECT_TRUE(o->progress);
    const auto s = batchSettings(*o);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->orientation, Orientation::Columns);
    EXPECT_EQ(s->resemblance, Coefficient::Euclidic);
    EXPECT_EQ(s->transformation, TransformFlag::StandardizeColumns | TransformFlag::Logarithm | TransformFlag::Power |
                                     TransformFlag::NormalizeRows);
    EXPECT_EQ(s->clusterMethod, Strategy::Flexible);
    EXPECT_EQ(s->clusterCode, "Fl");
    // -0.25, like the 0.5 of --power, is exact in binary, so passing through a float does not
    // change it; 1e-3 is not, which is why the log constant is compared with 0.001f.
    EXPECT_EQ(s->alpha, -0.25);
    EXPECT_EQ(s->logConstant, static_cast<double>(0.001f));  // through a float, as in the dialog
    EXPECT_EQ(s->powerExponent, 0.5);
    EXPECT_EQ(s->separator, ";");

    // Three more forms: a value joined to its short option (-oout.tab), the separator typed as the
    // two characters backslash and t, which becomes one tab, and "--", after which a word with a
    // leading dash is a table name and not an option.
    const auto tab = parse({"save", "-oout.tab", "--separator", "\\t", "--", "-odd name.tab"});
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->output, "out.tab");
    EXPECT_EQ(tab->table, "-odd name.tab");
    EXPECT_EQ(*tab->separator, '\t');
    // An empty list means no transformations and is valid, whereas an empty code inside a list, as
    // in "Sc,", is refused in UsageErrors.
    EXPECT_EQ(parse({"save", "t", "--transform", ""})->transformation, TransformFlags{});
    // Help needs neither a command nor a table, although an empty argument list is refused for
    // having no command.
    EXPECT_TRUE(parse({"--help"})->help);
    EXPECT_TRUE(parse({"save", "--bogus", "--help"}).has_value() == false);  // read left to right
}

TEST(BatchOptions, UsageErrors) {
    // says is only a part of the expected message, so the wording around it can change without
    // touching the table.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    };
    // Each row must fail in the parse, before any table or settings file is read. Some rows depend
    // on the order of checks: in "draw t.tab" the word after draw is taken as the kind, so t.tab
    // is reported as an unknown kind and not as a table. Counts too large for an int keep their
    // sign: 99999999999 is "more groups than a table can have", but -99999999999 gets the "from 1
    // up" of any count below 1.
    const Case cases[] = {
        {"nothing", {}, "no command"},
        {"unknown command", {"plot", "t.tab"}, "unknown command 'plot'"},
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
        {"draw without a kind", {"draw"}, "table, cluster or pca"},
        {"draw an unknown kind", {"draw", "t.tab", "-o", "f.svg"}, "'t.tab' is none of"},
        {"draw without a table", {"draw", "pca", "-o", "f.svg"}, "no table"},
        {"draw to standard output", {"draw", "pca", "t"}, "draw needs -o FILE"},
        {"width zero", {"draw", "table", "t", "-o", "f.svg", "--width", "0"}, "from 1 to 3000 mm"},
        {"height too large", {"draw", "table", "t", "-o", "f.svg", "--height", "3000.1"}, "from 1 to 3000 mm"},
        {"width elsewhere", {"save", "t", "--width", "100"}, "--width belongs to the draw command"},
        {"layout elsewhere", {"pca", "t", "--layout", "classic"}, "--layout belongs to the draw command"},
        {"unknown layout", {"draw", "pca", "t", "-o", "f.svg", "--layout", "pretty"}, "neither readable nor classic"},
        {"font without a size", {"draw", "table", "t", "-o", "f.svg", "--font", "Serif"}, "not FAMILY,SIZE"},
        {"font without a family", {"draw", "table", "t", "-o", "f.svg", "--font", ",10"}, "not FAMILY,SIZE"},
        {"font size zero", {"draw", "table", "t", "-o", "f.svg", "--font", "Serif,0"}, "not FAMILY,SIZE"},
        {"font elsewhere", {"cluster", "t", "--font", "Serif,10"}, "--font belongs to the draw command"},
        {"cut of a save",
         {"save", "t", "--cut", "2"},
         "--cut belongs to the commands draw, groups, profiles and silhouettes"},
        {"cut of a report", {"cluster", "t", "--cut", "2"}, "--cut belongs to"},
        {"descriptors of a dendrogram",
         {"draw", "cluster", "t", "-o", "f.svg", "--descriptors"},
         "--descriptors belongs to draw pca"},
        {"descriptors of a report", {"pca", "t", "--descriptors"}, "--descriptors belongs to draw pca"},
        // One rule for every command: a cut at 0 is none, as in the cluster window. (Below 0 is
        // checked once the tree is known.)
        {"cut line at zero", {"draw", "cluster", "t", "-o", "f.svg", "--cut", "0"}, "--cut: '0' is no cut"},
        {"colours cut at zero", {"draw", "pca", "t", "-o", "f.svg", "--cut", "0"}, "--cut: '0' is no cut"},
        {"groups at zero", {"groups", "t", "--cut", "0"}, "--cut: '0' is no cut"},
        {"groups without a cut", {"groups", "t"}, "either --cut HEIGHT or --groups K"},
        {"groups with both", {"groups", "t", "--cut", "1", "--groups", "2"}, "either --cut HEIGHT or --groups K"},
        {"groups zero", {"groups", "t", "--groups", "0"}, "from 1 up"},
        {"groups not a number", {"groups", "t", "--groups", "two"}, "from 1 up"},
        {"groups beyond any table",
         {"groups", "t", "--groups", "99999999999"},
         "--groups: '99999999999' is more groups than a table can have objects (at most 32,767)"},
        {"negative groups beyond the int range", {"groups", "t", "--groups", "-99999999999"}, "from 1 up"},
        {"max groups beyond any table",
         {"levels", "t", "--max-groups", "99999999999"},
         "--max-groups: '99999999999' is more groups than a table can have objects (at most 32,767)"},
        {"groups elsewhere",
         {"cluster", "t", "--groups", "2"},
         "--groups belongs to the commands draw, groups, profiles and silhouettes"},
        {"profiles without a cut", {"profiles", "t"}, "profiles needs either --cut HEIGHT or --groups K"},
        {"profiles with both", {"profiles", "t", "--groups", "2", "--cut", "1"}, "either --cut HEIGHT or --groups K"},
        {"profiles at zero", {"profiles", "t", "--cut", "0"}, "--cut: '0' is no cut"},
        {"format", {"save", "t", "--format", "xls"}, "'xls' is neither tab nor csv"},
        {"decimal", {"save", "t", "--decimal", ";"}, "';' is neither . nor ,"},
        {"decimal is the separator",
         {"save", "t", "--decimal", ",", "--separator", ","},
         "cannot also be the separator"},
        {"missing", {"save", "t", "--missing", "skip"}, "'skip' is none of refuse, drop-objects, drop-descriptors"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto o = parse(c.args);
        // Stops the whole test, not just this row: if one of these argument lists parses, the rows
        // after it and the strategy checks below do not run.
        ASSERT_FALSE(o);
        EXPECT_EQ(o.error().code, ErrorCode::Usage);
        EXPECT_NE(o.error().message().find(c.says), std::string::npos) << o.error().message();
    }

    // Centroid, median, Ward and flexible need Sn to Sq, as in the Graph menu.
    for (const char* method : {"Ce", "Me", "Wa", "Fl"}) {
        SCOPED_TRACE(method);
        // Both codes are valid on their own, so the parse accepts them. The clash shows only once
        // strategy and coefficient are seen together, and the coefficient may also come from an
        // --ini file, so batchSettings reports it, with the same Usage code.
        const auto o = parse({"cluster", "t", "--method", method, "--coefficient", "Cv"});
        ASSERT_TRUE(o);
        const auto s = batchSettings(*o);
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error().code, ErrorCode::Usage);
        EXPECT_TRUE(batchSettings(*parse({"cluster", "t", "--method", method, "--coefficient", "Sq"})));
        // Other commands do not cluster, so the method does not matter to them.
        EXPECT_TRUE(batchSettings(*parse({"pca", "t", "--method", method, "--coefficient", "Cv"})));
        // groups and draw cluster cluster as well.
        EXPECT_FALSE(
            batchSettings(*parse({"groups", "t", "--groups", "2", "--method", method, "--coefficient", "Cv"})));
        // --groups 2, and -o f.svg in the next check, are there only to get past the parse, which
        // refuses these commands without them; the refusal tested here comes from batchSettings.
        EXPECT_FALSE(
            batchSettings(*parse({"profiles", "t", "--groups", "2", "--method", method, "--coefficient", "Cv"})));
        EXPECT_FALSE(
            batchSettings(*parse({"draw", "cluster", "t", "-o", "f.svg", "--method", method, "--coefficient", "Cv"})));
    }
}

// The order of precedence is the command line, then the file, then the built-in values. The file
// sets a coefficient that --coefficient overrides, and has no separator, so the built-in tab
// remains.
TEST(BatchOptions, IniFileGivesTheDefaults) {
    const test::ScratchDir scratch("tamix_batch_ini");
    const fs::path& dir = scratch.dir;
    const fs::path ini = dir / "tamix.ini";
    // The stream is a temporary, destroyed at the end of the statement, so the text is flushed and
    // the file closed before batchSettings opens it. The other tests that write settings files
    // rely on this too.
    std::ofstream(ini) << "[Font]\nHeight=-13\n[MenuSettings]\nPlot=44\nResemblance=36\nTransformation=512\n"
                          "alpha=0.25\nlog_trans=10\n";

    const auto s = batchSettings(*parse({"save", "t", "--ini", ini.string(), "--coefficient", "Ch"}));
    ASSERT_TRUE(s);
    // The built-in orientation is Rows and no --orientation is given, so Columns can only have
    // come from the file.
    EXPECT_EQ(s->orientation, Orientation::Columns);
    EXPECT_EQ(s->resemblance, Coefficient::Chord);                    // given on the command line
    EXPECT_EQ(s->transformation, TransformFlag::StandardizeColumns);  // 512
    EXPECT_EQ(s->alpha, 0.25);
    EXPECT_EQ(s->logConstant, 10.0);
    EXPECT_EQ(s->separator, "\t");

    // The parse only notes the path; the file is opened in batchSettings. A file named with --ini
    // but not there is an Io error, not a silent return to the built-in values.
    const auto missing = batchSettings(*parse({"save", "t", "--ini", (dir / "none.ini").string()}));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ErrorCode::Io);
    // On POSIX systems a directory can be opened for reading and fails only when read, so it is
    // tried separately from a missing file. Only the path in the message is checked here, not the
    // error code.
    const auto folder = batchSettings(*parse({"save", "t", "--ini", dir.string()}));
    ASSERT_FALSE(folder);
    EXPECT_NE(folder.error().message().find(dir.string()), std::string::npos);
}

// The values the desktop program takes through its value dialog pass through single precision
// here too; values of a settings file are taken as the program's start reads them, as doubles,
// except alpha for the flexible strategy, which only its dialog reaches.
TEST(BatchOptions, DialogValuesPassThroughSinglePrecision) {
    const test::ScratchDir scratch("tamix_batch_float");
    const fs::path ini = scratch.dir / "tamix.ini";
    // Values whose double and float forms differ, so that the result shows which way each one
    // took. 0.123456789 also changes when it is written with six digits, to 0.123457.
    std::ofstream(ini) << "[MenuSettings]\nTransformation=1\nalpha=0.123456789\nlog_trans=0.1\n";
    const std::string iniArg = ini.string();

    // The expected values are doubles, and a float literal is widened unchanged: 0.7f is stored as
    // about 0.699999988 and 0.1f as about 0.1000000015. The suffix f in a row therefore marks a
    // value that must have gone through single precision.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        double alpha, logConstant, power;
    };
    const Case cases[] = {
        {"flexible at the default alpha", {"cluster", "t", "--method", "Fl"}, 0.7f, 1.0, 2.0},
        {"flexible at a typed alpha", {"cluster", "t", "--method", "Fl", "--alpha", "0.3"}, 0.3f, 1.0, 2.0},
        {"another strategy keeps the default", {"cluster", "t", "--method", "Wa"}, 0.7, 1.0, 2.0},
        {"typed log constant and power", {"save", "t", "--log-constant", "0.1", "--power", "0.3"}, 0.7, 0.1f, 0.3f},
        // The dialog opens on the file's alpha with six digits and gives that back on OK.
        {"flexible at the file's alpha", {"cluster", "t", "--method", "Fl", "--ini", iniArg}, 0.123457f, 0.1, 2.0},
        {"the file's values otherwise", {"save", "t", "--ini", iniArg}, 0.123456789, 0.1, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto o = parse(c.args);
        ASSERT_TRUE(o);
        const auto s = batchSettings(*o);
        ASSERT_TRUE(s);
        // Exact comparison is the point of this test: 0.7 and 0.7f are only about 1.2e-8 apart,
        // and a tolerance would accept either.
        EXPECT_EQ(s->alpha, c.alpha);
        EXPECT_EQ(s->logConstant, c.logConstant);
        EXPECT_EQ(s->powerExponent, c.power);
    }
    // 1e39 fits a double but lies above the largest float, about 3.4e38. A typed value is refused
    // in the parse, even for a command and strategy that would not use it.
    for (const char* option : {"--alpha", "--log-constant", "--power"}) {
        SCOPED_TRACE(option);
        const auto o = parse({"cluster", "t", option, "1e39"});
        ASSERT_FALSE(o);
        EXPECT_EQ(o.error().code, ErrorCode::Usage);
        EXPECT_NE(o.error().message().find("beyond single precision"), std::string::npos);
    }
    // Opening the stream empties the file first, so this alpha replaces the earlier contents. The
    // parse does not see it, and it is valid as a double; the error arises in batchSettings, when
    // the flexible strategy needs it in single precision.
    std::ofstream(ini) << "[MenuSettings]\nalpha=1e39\n";
    const auto huge = batchSettings(*parse({"cluster", "t", "--method", "Fl", "--ini", iniArg}));
    ASSERT_FALSE(huge);
    EXPECT_NE(huge.error().message().find("beyond single precision"), std::string::npos);
}

TEST(BatchOptions, DrawAndGroupsOptions) {
    // For draw, the kind stands between the command and the table, so three plain words are
    // expected here. The family contains a comma itself, to show which comma separates the size.
    const auto draw = parse({"draw", "cluster", "t.tab", "-o", "f.png", "--cut", "2.5", "--font",
                             "DejaVu Serif, Book,9.5", "--width", "120.04", "--height=60"});
    ASSERT_TRUE(draw);
    EXPECT_EQ(draw->command, BatchCommand::Draw);
    EXPECT_EQ(draw->drawKind, DrawKind::Cluster);
    EXPECT_EQ(draw->table, "t.tab");
    EXPECT_EQ(*draw->cut, 2.5);
    EXPECT_EQ(draw->font->family, "DejaVu Serif, Book");  // split at the last comma
    EXPECT_EQ(draw->font->points, 9.5);
    const auto s = batchSettings(*draw);
    ASSERT_TRUE(s);
    // The page is held as left, top, right and bottom in tenths of a millimetre: 120.04 mm is
    // 1200.4 units, rounded to 1200, and 60 mm is 600, both counted from the built-in corner 0, 0.
    EXPECT_EQ(s->pageRect, (PageRect{0, 0, 1200, 600}));  // 0.1 mm, rounded

    // The size is measured from the corner the settings give.
    const test::ScratchDir scratch("tamix_batch_page");
    const fs::path ini = scratch.dir / "page.ini";
    std::ofstream(ini) << "[MenuSettings]\nPageX=100\nPageY=200\nPageRight=1100\nPageBottom=800\n";
    const auto fromIni = batchSettings(*parse({"draw", "table", "t", "-o", "f.svg", "--ini", ini.string()}));
    ASSERT_TRUE(fromIni);
    EXPECT_EQ(fromIni->pageRect, (PageRect{100, 200, 1100, 800}));
    const auto wider = batchSettings(
        *parse({"draw", "table", "t", "-o", "f.svg", "--ini", ini.string(), "--width", "50"}));
    ASSERT_TRUE(wider);
    // --width moves the right edge only: 50 mm is 500 units, and 100 + 500 = 600. The bottom stays
    // at the file's 800, since no --height was given.
    EXPECT_EQ(wider->pageRect, (PageRect{100, 200, 600, 800}));
    // The layout: readable by default, the Display section of --ini, then --layout.
    EXPECT_EQ(s->classicLayout, 0);
    // That file had no Display section, so the built-in layout holds.
    EXPECT_EQ(fromIni->classicLayout, 0);
    std::ofstream(ini, std::ios::trunc) << "[Display]\nClassicLayout=1\n";
    EXPECT_EQ(batchSettings(*parse({"draw", "table", "t", "-o", "f.svg", "--ini", ini.string()}))->classicLayout, 1);
    EXPECT_EQ(batchSettings(
                  *parse({"draw", "table", "t", "-o", "f.svg", "--ini", ini.string(), "--layout", "readable"}))
                  ->classicLayout,
              0);
    EXPECT_EQ(batchSettings(*parse({"draw", "table", "t", "-o", "f.svg", "--layout=classic"}))->classicLayout, 1);
    // 300 mm is a valid width by itself, so the parse accepts it. Added to the file's corner it
    // puts the right edge at 30000 + 3000 = 33000, which is too far; only batchSettings knows both
    // numbers.
    std::ofstream(ini, std::ios::trunc) << "[MenuSettings]\nPageX=30000\n";
    const auto beyond = batchSettings(
        *parse({"draw", "table", "t", "-o", "f.svg", "--ini", ini.string(), "--width", "300"}));
    ASSERT_FALSE(beyond);
    EXPECT_EQ(beyond.error().code, ErrorCode::Usage);

    const auto byCount = parse({"groups", "t.tab", "--groups", "3", "--method", "Wa"});
    ASSERT_TRUE(byCount);
    EXPECT_EQ(byCount->command, BatchCommand::Groups);
    EXPECT_EQ(*byCount->groups, 3);
    // The cut stays unset when a count is given. The two exclude each other, and whoever uses the
    // options can tell by this which one was typed.
    EXPECT_FALSE(byCount->cut);
    // Whole numbers beyond 16 bits are counts like any other.
    EXPECT_EQ(*parse({"groups", "t.tab", "--groups", "99999"})->groups, 99999);
    EXPECT_EQ(parse({"levels", "t.tab", "--max-groups", "2147483647"})->maxGroups, 2147483647);
    const auto byCut = parse({"groups", "t.tab", "--cut", "0.25"});
    ASSERT_TRUE(byCut);
    EXPECT_EQ(*byCut->cut, 0.25);
}

// The manual page has an entry for every command and every option --help lists, so that one
// added to the tool cannot be missing from it: a tagged paragraph (.TP) whose tag begins with
// the name.
TEST(BatchOptions, ManualPageDescribesEveryCommandAndOption) {
    // TAMIX_TEST_DATA is the test data directory; the manual page, and below the README and the
    // guide, are found relative to it, two levels up.
    std::string man = test::slurp(std::string(TAMIX_TEST_DATA) + "/../../packaging/tamix-batch.1");
    ASSERT_FALSE(man.empty());
    // The page writes a hyphen as a backslash and a dash, so --cut would not be found as typed.
    // Each replacement shortens the text by one character, so the loop ends.
    for (std::size_t at; (at = man.find("\\-")) != std::string::npos;) man.replace(at, 2, "-");
    // The words of the tags, the lines after each .TP, without their quotes.
    std::set<std::string> tagged;
    std::istringstream lines(man);
    // True only while the line just read was .TP, which makes the next line the tag.
    bool tag = false;
    for (std::string line; std::getline(lines, line);) {
        if (tag) {
            // Quotes would stick to the first or last word of a quoted part and keep it from
            // matching a name.
            std::erase(line, '"');
            std::istringstream words(line);
            // All words of the line go in, any macro names and placeholders too. That does no
            // harm, as the set is only asked whether it contains a name, but it means a name is
            // found anywhere in its tag line.
            for (std::string w; words >> w;) tagged.insert(w);
        }
        // Set after the line has been handled, so that .TP itself is not taken for a tag. The
        // comparison is with the whole line: a .TP followed by an indent would not count, and its
        // entry would be reported as missing.
        tag = line == ".TP";
    }
    // The commands and options of --help: the first words of its Commands lines, and every
    // option named on its Options lines.
    const std::string help = fullUsage();
    // The line breaks in the patterns make sure that a heading is found and not the same word
    // within a sentence. Commands must stand before Options, since the difference of the two
    // positions is used below as the length of the commands part.
    const std::size_t commands = help.find("\nCommands:\n"), options = help.find("\nOptions:\n");
    ASSERT_NE(commands, std::string::npos);
    ASSERT_NE(options, std::string::npos);
    std::vector<std::string> names;
    std::istringstream commandLines(help.substr(commands, options - commands));
    // A command line is indented by two spaces, so its third character is the first of the name,
    // which runs to the next space: "  save  ..." gives "save". The heading and lines indented
    // further are passed over.
    for (std::string line; std::getline(commandLines, line);)
        if (line.size() > 2 && line[0] == ' ' && line[2] != ' ') names.push_back(line.substr(2, line.find(' ', 2) - 2));
    std::istringstream optionLines(help.substr(options));
    for (std::string line; std::getline(optionLines, line);) {
        // An option line has its first dash in the third column; the heading and the continued
        // descriptions do not and are skipped.
        if (line.size() < 3 || line[2] != '-') continue;
        // Only the first 28 columns are searched, because the description to the right may mention
        // other options. A name that begins beyond that column would not be checked.
        std::istringstream words(line.substr(0, 28));
        for (std::string w; words >> w;)
            if (w.front() == '-') names.push_back(w.back() == ',' ? w.substr(0, w.size() - 1) : w);
    }
    // At least the eleven commands and 23 options (--help among them) there were when this was
    // written: the parse found them.
    EXPECT_GE(names.size(), std::size_t{34});
    // EXPECT, not ASSERT, so that one run lists all the names the page lacks.
    for (const std::string& name : names) EXPECT_TRUE(tagged.contains(name)) << name;
}

// The synopsis in the README and the user guide is the one --help prints from the option table,
// so that an option added there cannot be missing from them.
TEST(BatchOptions, DocumentedSynopsisIsTheHelpsOwn) {
    // Compares texts as sequences of words, so that indentation and line breaks may differ between
    // the help and the documents. "usage:" is left out because the documents need not repeat it.
    const auto words = [](const std::string& text) {
        std::vector<std::string> w;
        std::istringstream in(text);
        for (std::string s; in >> s;)
            if (s != "usage:") w.push_back(s);
        return w;
    };
    const std::string help = fullUsage();
    // The synopsis is the first paragraph of the help, up to the first blank line.
    const std::vector<std::string> synopsis = words(help.substr(0, help.find("\n\n")));
    ASSERT_FALSE(synopsis.empty());
    for (const char* doc : {"/../../README.md", "/../../docs/guide.md"}) {
        SCOPED_TRACE(doc);
        const std::string text = test::slurp(std::string(TAMIX_TEST_DATA) + doc);
        // Finds the synopsis as a block indented by four spaces. The match starts at the line
        // break before the block, so the search for the closing blank line, which begins there,
        // does not stop at a blank line above it.
        const std::size_t at = text.find("\n    tamix-batch COMMAND TABLE");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(words(text.substr(at, text.find("\n\n", at) - at)), synopsis);
    }
}
