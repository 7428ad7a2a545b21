/*
 * Pins down an INI store that keeps its text line by line, so that whatever is not an entry
 * survives an edit. The editing tests parse a literal, change it with set or remove and compare
 * the whole text, which also fixes where new lines land. Lines end in LF in memory and in CR LF on
 * disk. The last two tests cover lookups with a default value and the choice of the file's path
 * from the process environment, which is changed for the test and put back.
 */
#include "core/app/ini_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace tamix;
namespace fs = std::filesystem;

namespace {

using tamix::test::ScratchDir;
using tamix::test::slurp;

// Everything a hand-edited file may hold, including lines that are not INI at all.
const char* kMixed =
    "; settings of the desktop program\n"
    "[Recent File List]\n"
    "File1=/home/ann/soil.tab\n"
    "\n"
    "[menusettings]\n"
    "  Plot = 44  \n"
    "# a comment with = in it\n"
    "this line is not an entry\n"
    "=no key\n"
    "[broken header\n"
    "Resemblance=39\n"
    "\n"
    "[Font]\n"
    "FaceName=Times New Roman\n";

}  // namespace

TEST(IniFile, ParseKeepsEveryLineAndFindsKeysWithoutCase) {
    const IniFile ini = IniFile::parse(kMixed);
    EXPECT_EQ(ini.text(), kMixed);
    EXPECT_EQ(ini.get("MenuSettings", "plot"), "44");
    EXPECT_EQ(ini.get("MENUSETTINGS", "Resemblance"), "39");  // the broken header opens nothing
    EXPECT_EQ(ini.get("recent file list", "FILE1"), "/home/ann/soil.tab");
    EXPECT_EQ(ini.get("Font", "FaceName"), "Times New Roman");
    // Splitting every line at its '=' would turn this comment into an entry, and "=no key" into
    // one that answers to an empty key.
    EXPECT_FALSE(ini.get("MenuSettings", "# a comment with "));
    EXPECT_FALSE(ini.get("MenuSettings", "this line is not an entry"));
    EXPECT_FALSE(ini.get("MenuSettings", ""));
    // Plot stands under [menusettings] only; a lookup does not fall through to other sections.
    EXPECT_FALSE(ini.get("Font", "Plot"));

    // CR LF files read the same; the line ends are not part of the values.
    std::string crlf;
    for (const char c : std::string(kMixed)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const IniFile fromCrLf = IniFile::parse(crlf);
    EXPECT_EQ(fromCrLf.text(), kMixed);
    EXPECT_EQ(fromCrLf.get("Font", "FaceName"), "Times New Roman");
}

TEST(IniFile, SetReplacesInPlaceOrAppends) {
    IniFile ini = IniFile::parse(kMixed);
    // Only the value changes: the indent and the blanks around '=' stay, while the blanks after
    // the old value go.
    ini.set("MenuSettings", "PLOT", "43");            // in place, the file's spelling kept
    // The new line goes above the blank line that separates the section from [Font], and below
    // "[broken header", which does not end the section.
    ini.set("MenuSettings", "Transformation", "65");  // after the section's last line
    ini.set("Font", "Height", "-13");                 // at the end of the last section
    ini.set("New Section", "Key", "v");               // a new section, after a blank line
    EXPECT_EQ(ini.text(),
              "; settings of the desktop program\n"
              "[Recent File List]\n"
              "File1=/home/ann/soil.tab\n"
              "\n"
              "[menusettings]\n"
              "  Plot = 43\n"
              "# a comment with = in it\n"
              "this line is not an entry\n"
              "=no key\n"
              "[broken header\n"
              "Resemblance=39\n"
              "Transformation=65\n"
              "\n"
              "[Font]\n"
              "FaceName=Times New Roman\n"
              "Height=-13\n"
              "\n"
              "[New Section]\n"
              "Key=v\n");
    EXPECT_EQ(ini.get("menusettings", "plot"), "43");

    ini.remove("menuSETTINGS", "transformation");
    EXPECT_FALSE(ini.get("MenuSettings", "Transformation"));

    IniFile empty;
    // With no text before it, the first section gets no blank line above it.
    empty.set("MenuSettings", "Plot", "44");
    EXPECT_EQ(empty.text(), "[MenuSettings]\nPlot=44\n");
}

TEST(IniFile, DuplicateKeysAndSectionsUseTheFirst) {
    IniFile ini = IniFile::parse("[A]\nk=1\nk=2\n[B]\n[a]\nk=3\nj=4\n");
    EXPECT_EQ(ini.get("A", "k"), "1");
    EXPECT_EQ(ini.get("A", "j"), "4");
    ini.set("A", "k", "9");
    // A new key joins the first [A], after k=2, although a later [a] matches the name too.
    ini.set("A", "n", "5");
    EXPECT_EQ(ini.text(), "[A]\nk=9\nk=2\nn=5\n[B]\n[a]\nk=3\nj=4\n");
    // Removal takes k=9, k=2 and the k=3 under [a]; if it stopped at the first, the next lookup
    // would bring a duplicate back to life.
    ini.remove("A", "k");
    EXPECT_EQ(ini.text(), "[A]\nn=5\n[B]\n[a]\nj=4\n");
}

TEST(IniFile, SaveWritesCrLfAndMakesTheFolder) {
    ScratchDir scratch("tamix_ini_save");
    const fs::path file = scratch.dir / "config" / "tamix" / "tamix.ini";
    IniFile ini = IniFile::parse(kMixed);
    ini.set("MenuSettings", "Plot", "43");
    // The config/tamix folders are not made by the test, so save has to create both levels.
    ASSERT_TRUE(ini.save(file.string()));
    const std::string bytes = slurp(file);
    EXPECT_NE(bytes.find("[Recent File List]\r\nFile1=/home/ann/soil.tab\r\n\r\n"), std::string::npos);
    // A blank line on disk is CR LF CR LF; two LFs in a row would mean a line was written without
    // its CR.
    EXPECT_EQ(bytes.find("\n\n"), std::string::npos);

    std::string warning;
    const IniFile back = IniFile::load(file.string(), &warning);
    EXPECT_EQ(warning, "");
    EXPECT_EQ(back.text(), ini.text());

    // A folder in the way of the path is an error, not a crash, and nothing is written.
    const fs::path blocked = scratch.dir / "plain-file" / "tamix.ini";
    // The temporary stream closes at the end of this statement, leaving a regular file where the
    // path needs a folder.
    std::ofstream(scratch.dir / "plain-file") << "x";
    const auto r = ini.save(blocked.string());
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message().find("plain-file"), std::string::npos);
}

TEST(IniFile, MissingAndUnreadableFilesGiveEmpty) {
    ScratchDir scratch("tamix_ini_load");
    std::string warning = "unchanged";
    EXPECT_EQ(IniFile::load((scratch.dir / "none.ini").string(), &warning).text(), "");
    // A file that does not exist is no cause for a warning, so the caller's string keeps what it
    // held.
    EXPECT_EQ(warning, "unchanged");
    EXPECT_EQ(IniFile::load((scratch.dir / "no-folder" / "none.ini").string(), nullptr).text(), "");

    warning.clear();
    // A path that exists but cannot be read as a file also gives empty settings, but this time the
    // warning names it.
    EXPECT_EQ(IniFile::load(scratch.dir.string(), &warning).text(), "");
    EXPECT_NE(warning.find(scratch.dir.string()), std::string::npos);
    EXPECT_NE(warning.find("directory"), std::string::npos);

    if (::geteuid() != 0) {  // root reads every file whatever its permissions
        const fs::path locked = scratch.dir / "locked.ini";
        std::ofstream(locked) << "[MenuSettings]\nPlot=44\n";
        fs::permissions(locked, fs::perms::none);
        warning.clear();
        EXPECT_EQ(IniFile::load(locked.string(), &warning).text(), "");
        EXPECT_NE(warning.find("locked.ini"), std::string::npos);
    }
}

TEST(IniFile, ProfileIntRule) {
    const IniFile ini = IniFile::parse(
        "[S]\nplain=65\nhex=0x0041\nsigned= -12 \ntrailing=12abc\nword=abc\nwide=70000\n"
        "negwide=-32769\nplus=+7\nempty=\n");
    struct Case {
        const char* key;
        int want;
    };
    // Digits are read up to the first other character, so 0x0041 gives 0 and 12abc gives 12. The
    // result wraps to a signed 16-bit number: 70000 becomes 4464 and -32769 becomes 32767. The
    // default of 99 stands in for a missing or empty value only, not for a word, which reads as 0.
    const Case cases[] = {
        {"plain", 65},           {"hex", 0},         {"signed", -12}, {"trailing", 12}, {"word", 0},
        {"wide", 70000 - 65536}, {"negwide", 32767}, {"plus", 7},     {"empty", 99},    {"missing", 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(profileInt(ini, "S", c.key, 99), c.want);
    }
    EXPECT_EQ(profileString(ini, "S", "missing", "0.7"), "0.7");
    // Unlike the integer lookup, a key that is present but empty gives its empty value, not the
    // default.
    EXPECT_EQ(profileString(ini, "s", "EMPTY", "0.7"), "");
    EXPECT_EQ(profileString(ini, "S", "signed", ""), "-12");
}

TEST(IniFile, IniPathFromTheEnvironment) {
    // The value is copied because later setenv calls may invalidate the pointer from getenv;
    // nullopt keeps an unset variable apart from an empty one.
    const auto keep = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto ini = keep("TAMIX_INI"), xdg = keep("XDG_CONFIG_HOME"), home = keep("HOME");

    ::setenv("TAMIX_INI", "/tmp/custom.ini", 1);
    ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
    ::setenv("HOME", "/home/ann", 1);
    // TAMIX_INI names the file itself, whereas the other two variables name folders that the rest
    // of the path is added to. These checks are EXPECT because a failing ASSERT would return
    // before the variables are restored.
    EXPECT_EQ(iniPath(), "/tmp/custom.ini");
    ::unsetenv("TAMIX_INI");
    EXPECT_EQ(iniPath(), "/xdg/tamix/tamix.ini");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);  // ignored, as XDG asks
    EXPECT_EQ(iniPath(), "/home/ann/.config/tamix/tamix.ini");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(iniPath(), "/home/ann/.config/tamix/tamix.ini");

    const auto restore = [](const char* name, const std::optional<std::string>& v) {
        // A variable that was unset is removed again, since an empty string would leave it set for
        // later tests in this process.
        if (v) ::setenv(name, v->c_str(), 1);
        else ::unsetenv(name);
    };
    restore("TAMIX_INI", ini);
    restore("XDG_CONFIG_HOME", xdg);
    restore("HOME", home);
}
