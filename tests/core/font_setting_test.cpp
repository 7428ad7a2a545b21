// The INI section "Font": what is read, and that only changed keys are written.
#include <gtest/gtest.h>

#include "core/app/ini_file.h"
#include "core/app/settings_io.h"
#include "core/output/font_setting.h"

namespace tamix {
namespace {

// Each field is read from its own key in the [Font] section. Width and CharSet have no key in this
// text, so both stay at the zero of a default FontSetting.
TEST(FontProfile, ReadsTheStoredFields) {
    const IniFile ini = IniFile::parse(
        "[Font]\nHeight=-16\nWeight=700\nItalic=1\nUnderline=0\nPitchAndFamily=34\nFaceName=DejaVu Sans\n");
    const FontSetting f = readFontProfile(ini);
    EXPECT_EQ(f.height, -16);
    EXPECT_EQ(f.weight, 700);
    EXPECT_EQ(f.italic, 1);
    EXPECT_EQ(f.underline, 0);
    EXPECT_EQ(f.pitchAndFamily, 34);
    EXPECT_EQ(f.faceName, "DejaVu Sans");
    EXPECT_EQ(f.width, 0);
    EXPECT_EQ(f.charSet, 0);
}

TEST(FontProfile, MissingOrPartialSections) {
    {
        SCOPED_TRACE("no section: all zero");
        // Another section alone does not count as a stored font, so the result equals a
        // default-constructed FontSetting.
        EXPECT_EQ(readFontProfile(IniFile::parse("[MenuSettings]\nPlot=43\n")), FontSetting{});
    }
    {
        SCOPED_TRACE("height 0: the other keys are not read");
        // The height decides whether a font is stored at all. With 0 the Weight and FaceName that
        // are present are ignored, so leftovers of an earlier font cannot leak into the result.
        const FontSetting f = readFontProfile(IniFile::parse("[Font]\nHeight=0\nWeight=700\nFaceName=X\n"));
        EXPECT_EQ(f, FontSetting{});
    }
    {
        SCOPED_TRACE("only a height: defaults, face System");
        const FontSetting f = readFontProfile(IniFile::parse("[Font]\nHeight=12\n"));
        EXPECT_EQ(f.height, 12);
        EXPECT_EQ(f.weight, 0);
        EXPECT_EQ(f.faceName, "System");
    }
    {
        SCOPED_TRACE("byte fields keep their low byte");
        // In the low byte -1 is 0xFF, so Underline comes back as 255 and not as a negative number,
        // while Italic=255 already fits and passes unchanged.
        const FontSetting f = readFontProfile(IniFile::parse("[Font]\nHeight=12\nItalic=255\nUnderline=-1\n"));
        EXPECT_EQ(f.italic, 255);
        EXPECT_EQ(f.underline, 255);
    }
}

TEST(FontProfile, FaceNamesAreCutTo31Bytes) {
    const std::string longName(40, 'a');
    const FontSetting f = readFontProfile(IniFile::parse("[Font]\nHeight=12\nFaceName=" + longName + "\n"));
    EXPECT_EQ(f.faceName, std::string(31, 'a'));
    // A cut through a two-byte character drops the half character.
    const std::string accented = std::string(30, 'b') + "\xC3\xA9" + "x";
    // The two-byte character takes bytes 31 and 32, so a plain cut at 31 would leave its lead byte
    // alone, which is invalid UTF-8. The result is therefore 30 bytes, one below the limit.
    EXPECT_EQ(clampFaceName(accented), std::string(30, 'b'));
    // Here 29 + 2 bytes fill the limit of 31 exactly, so the character stays whole and only the x
    // goes.
    EXPECT_EQ(clampFaceName(std::string(29, 'b') + "\xC3\xA9" + "x"), std::string(29, 'b') + "\xC3\xA9");
}

// The writer compares the current font with the stored one, so each case first reads the stored
// font from the same IniFile that it then writes to.
TEST(FontProfile, WritesOnlyChangedKeys) {
    const std::string original = "[Font]\nHeight=-16\nWeight=400\nFaceName=Serif\n";
    {
        SCOPED_TRACE("nothing changed: the file is untouched");
        IniFile ini = IniFile::parse(original);
        FontSetting stored = readFontProfile(ini);
        const FontSetting current = stored;
        writeFontProfile(ini, current, stored);
        // The expected text also goes through parse and text, so a difference can only come from
        // writeFontProfile.
        EXPECT_EQ(ini.text(), IniFile::parse(original).text());
    }
    {
        SCOPED_TRACE("a new weight and face: those two keys only");
        IniFile ini = IniFile::parse(original);
        FontSetting stored = readFontProfile(ini);
        FontSetting current = stored;
        current.weight = 700;
        current.faceName = "Mono";
        current.width = 9;  // never stored
        writeFontProfile(ini, current, stored);
        EXPECT_EQ(ini.get("Font", "Weight"), "700");
        EXPECT_EQ(ini.get("Font", "FaceName"), "Mono");
        EXPECT_EQ(ini.get("Font", "Height"), "-16");
        // The original has no such keys, and these fields are equal in both fonts because current
        // began as a copy of stored. An equal field must not create its key.
        EXPECT_FALSE(ini.get("Font", "Italic").has_value());
        EXPECT_FALSE(ini.get("Font", "Underline").has_value());
        EXPECT_FALSE(ini.get("Font", "PitchAndFamily").has_value());
        // The write also brings stored up to date, so that a later call compares against what was
        // last written.
        EXPECT_EQ(stored, current);
    }
    {
        SCOPED_TRACE("no section and no font chosen: nothing is written");
        IniFile ini = IniFile::parse("[MenuSettings]\nPlot=43\n");
        FontSetting stored = readFontProfile(ini);
        // Both heights are 0 here, so there is no difference to write and no [Font] section
        // appears.
        writeFontProfile(ini, FontSetting{}, stored);
        EXPECT_FALSE(ini.get("Font", "Height").has_value());
        EXPECT_EQ(ini.text(), IniFile::parse("[MenuSettings]\nPlot=43\n").text());
    }
    {
        SCOPED_TRACE("a first font: the height and every differing key");
        IniFile ini;
        // An empty IniFile gives a default FontSetting as the baseline, so a field is written here
        // when it differs from that default.
        FontSetting stored = readFontProfile(ini);
        FontSetting current;
        current.height = -13;
        current.weight = 400;
        current.italic = 1;
        current.pitchAndFamily = 34;
        current.faceName = "Sans";
        writeFontProfile(ini, current, stored);
        EXPECT_EQ(ini.get("Font", "Height"), "-13");
        EXPECT_EQ(ini.get("Font", "Weight"), "400");
        EXPECT_EQ(ini.get("Font", "Italic"), "1");
        EXPECT_FALSE(ini.get("Font", "Underline").has_value()) << "0 equals the stored 0";
        EXPECT_EQ(ini.get("Font", "PitchAndFamily"), "34");
        EXPECT_EQ(ini.get("Font", "FaceName"), "Sans");
        // And it reads back as written.
        FontSetting back = readFontProfile(ini);
        EXPECT_EQ(back, current);
    }
    {
        SCOPED_TRACE("a font set back to none writes the height only");
        IniFile ini = IniFile::parse(original);
        FontSetting stored = readFontProfile(ini);
        // The weight differs too, 400 stored against 0 now, yet its key keeps 400. That does no
        // harm, since a height of 0 makes readFontProfile ignore the other keys.
        writeFontProfile(ini, FontSetting{}, stored);
        EXPECT_EQ(ini.get("Font", "Height"), "0");
        EXPECT_EQ(ini.get("Font", "Weight"), "400");
    }
}

}  // namespace
}  // namespace tamix
