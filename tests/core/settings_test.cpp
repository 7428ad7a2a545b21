/*
 * Checks how settings travel between an INI file and OptionSettings, in both directions. Reading
 * has to overwrite the fields tested here, with a default where no key exists; writing touches
 * seven keys of one section and leaves the other text alone. Alpha, the log constant and the
 * scrolling value are read but not written, so a change to them during a run does not reach the
 * file.
 */
#include "core/app/settings_io.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/test_support.h"

using namespace tamix;
namespace fs = std::filesystem;
using tamix::test::slurp;

namespace {

// Settings as a run that already changed everything would hold them, so that a read that
// forgets a field shows.
OptionSettings dirtySettings() {
    // Each value differs from the default that expectDefaults asks for, so a field left untouched
    // by the read fails there.
    OptionSettings s;
    s.scrolling = 7;
    s.pageRect = {1, 2, 3, 4};
    s.resemblance = Coefficient::Sneath;
    s.transformation = TransformFlag::StandardizeRows | TransformFlag::StandardizeColumns;
    s.orientation = Orientation::Columns;
    s.logConstant = 5.0;
    s.powerExponent = 0.5;
    s.alpha = -0.25;
    s.separator = ";";
    return s;
}

void expectDefaults(const OptionSettings& s) {
    EXPECT_EQ(s.orientation, Orientation::Rows);
    EXPECT_EQ(s.resemblance, Coefficient::SquaredEuclidic);
    EXPECT_EQ(s.transformation, TransformFlags{});
    EXPECT_EQ(s.scrolling, 0);
    EXPECT_EQ(s.pageRect, (PageRect{0, 0, 1800, 1000}));
    EXPECT_EQ(s.alpha, 0.7);
    EXPECT_EQ(s.logConstant, 1.0);
    EXPECT_EQ(s.powerExponent, 2.0);
    EXPECT_EQ(s.separator, "\t");
}

}  // namespace

TEST(MenuSettings, NoIniGivesEveryDefault) {
    OptionSettings s = dirtySettings();
    readMenuSettings(IniFile{}, s);
    expectDefaults(s);
}

TEST(MenuSettings, UnreadableIniGivesDefaultsAndAWarning) {
    const test::ScratchDir scratch("tamix_settings_dir");
    const fs::path& dir = scratch.dir;
    std::string warning;
    OptionSettings s = dirtySettings();
    // A directory's path serves as a file that cannot be read: load still returns an IniFile, the
    // failure is reported through the warning, and the read then goes on as with an empty one.
    readMenuSettings(IniFile::load(dir.string(), &warning), s);
    expectDefaults(s);
    EXPECT_FALSE(warning.empty());
}

TEST(MenuSettings, ReadsEveryKey) {
    const IniFile ini = IniFile::parse(
        "[MenuSettings]\nalpha=0.25\nlog_trans=10\nScrolling=1\nPageX=100\nPageY=200\n"
        "PageBottom=800\nPageRight=1100\nTransformation=65\nPlot=44\nResemblance=33\n");
    // Starting from changed settings shows that the exponent and the separator, for which the text
    // has no key, are also set back.
    OptionSettings s = dirtySettings();
    readMenuSettings(ini, s);
    EXPECT_EQ(s.alpha, 0.25);
    EXPECT_EQ(s.logConstant, 10.0);
    EXPECT_EQ(s.powerExponent, 2.0);  // never stored
    EXPECT_EQ(s.separator, "\t");
    EXPECT_EQ(s.scrolling, 1);
    // The rectangle is ordered left, top, right, bottom, while the file lists PageBottom before
    // PageRight; 1100 therefore comes before 800.
    EXPECT_EQ(s.pageRect, (PageRect{100, 200, 1100, 800}));
    // 65 is 64 + 1: the Logarithm bit and 0x0040, which no flag uses, are both kept.
    EXPECT_EQ(s.transformation.bits(), 0x0041);
    EXPECT_EQ(s.orientation, Orientation::Columns);
    EXPECT_EQ(s.resemblance, Coefficient::Jaccard);
}

TEST(MenuSettings, EachTransformationKeepsItsBit) {
    struct Case {
        const char* value;
        TransformFlag flag;
    };
    // These numbers are the file format: renumbering a flag would give existing files another
    // meaning. 64 is left out because no flag has that bit.
    const Case cases[] = {
        {"1", TransformFlag::Logarithm},
        {"2", TransformFlag::NormalizeRows},
        {"4", TransformFlag::NormalizeColumns},
        {"8", TransformFlag::CenterRows},
        {"16", TransformFlag::CenterColumns},
        {"32", TransformFlag::Power},
        {"128", TransformFlag::PresenceAbsence},
        {"256", TransformFlag::StandardizeRows},
        {"512", TransformFlag::StandardizeColumns},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        OptionSettings s;
        readMenuSettings(IniFile::parse(std::string("[MenuSettings]\nTransformation=") + c.value + "\n"), s);
        EXPECT_EQ(s.transformation, TransformFlags(c.flag));
        IniFile written;
        writeMenuSettings(written, s);
        EXPECT_EQ(written.get(kMenuSettings, "Transformation"), std::optional<std::string>(c.value));
    }
}

TEST(MenuSettings, AtofSemantics) {
    struct Case {
        const char* text;
        double want;
    };
    const Case cases[] = {
        {"0.7", 0.7}, {"abc", 0.0},    {"", 0.0},   {"  1e-3xyz", 0.001}, {"-2", -2.0},          {"+.5", 0.5},
        {"3,5", 3.0}, {"12abc", 12.0}, {"1e", 1.0}, {"1e999", HUGE_VAL},  {"-1e999", -HUGE_VAL}, {"1e-999", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Reading stops at the first character that cannot continue a number: 3,5 gives 3 and 1e
        // gives 1. Overflow gives HUGE_VAL with the number's sign, underflow 0.
        EXPECT_EQ(atofText(c.text), c.want);
    }
    // Through the INI file: text that is no number gives 0.0, not the default.
    OptionSettings s;
    readMenuSettings(IniFile::parse("[MenuSettings]\nalpha=abc\nlog_trans=x1\n"), s);
    EXPECT_EQ(s.alpha, 0.0);
    EXPECT_EQ(s.logConstant, 0.0);
}

TEST(MenuSettings, ExitWriteKeepsEverythingElse) {
    const std::string before =
        "; kept\r\n"
        "[Recent File List]\r\n"
        "File1=/data/soil.tab\r\n"
        "\r\n"
        "[MenuSettings]\r\n"
        "alpha=0.3\r\n"
        "log_trans=2\r\n"
        "Transformation=65\r\n"
        "Plot=43\r\n"
        "\r\n"
        "[Settings]\r\n"
        "PreviewPages=1\r\n"
        "[Font]\r\n"
        "Height=-13\r\n"
        "FaceName=Courier\r\n";
    const test::ScratchDir scratch("tamix_settings");
    const fs::path file = scratch.dir / "tamix.ini";
    std::ofstream(file, std::ios::binary) << before;

    std::string warning;
    IniFile ini = IniFile::load(file.string(), &warning);
    OptionSettings s;
    readMenuSettings(ini, s);
    EXPECT_EQ(s.transformation.bits(), 0x0041);  // the meaningless bit 0x0040 survives
    s.orientation = Orientation::Columns;
    s.logConstant = 5.0;  // typed in a dialog: lasts for this run only
    s.alpha = 0.9;
    // The alpha of 0.9 and the log constant of 5.0 stay behind in memory; of the three changes
    // above only the orientation reaches the file, as Plot 44 instead of 43.
    writeMenuSettings(ini, s);
    ASSERT_TRUE(ini.save(file.string()));

    // Existing keys keep their place. The five that were absent are added at the end of their
    // section, before the blank line, with the file's CR LF ends.
    EXPECT_EQ(slurp(file),
              "; kept\r\n"
              "[Recent File List]\r\n"
              "File1=/data/soil.tab\r\n"
              "\r\n"
              "[MenuSettings]\r\n"
              "alpha=0.3\r\n"
              "log_trans=2\r\n"
              "Transformation=65\r\n"
              "Plot=44\r\n"
              "Resemblance=37\r\n"
              "PageX=0\r\n"
              "PageY=0\r\n"
              "PageBottom=1000\r\n"
              "PageRight=1800\r\n"
              "\r\n"
              "[Settings]\r\n"
              "PreviewPages=1\r\n"
              "[Font]\r\n"
              "Height=-13\r\n"
              "FaceName=Courier\r\n");

    OptionSettings next;
    readMenuSettings(IniFile::load(file.string(), &warning), next);
    EXPECT_EQ(next.orientation, Orientation::Columns);
    EXPECT_EQ(next.logConstant, 2.0);
    EXPECT_EQ(next.alpha, 0.3);
    EXPECT_EQ(warning, "");
}

TEST(MenuSettings, WritesOnlyTheSevenKeysInOrder) {
    IniFile ini;
    OptionSettings s;
    // 0x8041 is 32833 unsigned; written as a signed 16-bit number it becomes 32833 - 65536 =
    // -32703, which the read turns back into the same bits.
    s.transformation = TransformFlags::fromBits(0x8041);  // every bit survives, also the sign bit
    s.pageRect = {-5, 10, 2000, 1500};
    s.scrolling = 3;
    // An empty IniFile gets the section header as well, with plain line feeds; the scrolling value
    // 3 does not appear.
    writeMenuSettings(ini, s);
    EXPECT_EQ(ini.text(),
              "[MenuSettings]\nTransformation=-32703\nPlot=43\nResemblance=37\nPageX=-5\nPageY=10\n"
              "PageBottom=1500\nPageRight=2000\n");
    OptionSettings back;
    readMenuSettings(ini, back);
    EXPECT_EQ(back.transformation, s.transformation);
    EXPECT_EQ(back.pageRect, s.pageRect);
}
