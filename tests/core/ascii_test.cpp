#include "core/base/ascii.h"

#include <gtest/gtest.h>

using namespace tamix;

// Only the 26 ASCII letters change case: the bytes of a UTF-8 letter ("Ä" is C3 84, "ä" C3 A4)
// and the characters beside the letters' ranges ('@' before 'A', '[' after 'Z') stay as they are.
TEST(Ascii, CaseRulesTouchOnlyAsciiLetters) {
    struct Case {
        const char* name;
        std::string_view a;
        std::string_view b;
        bool equal;
        bool aStartsWithB;
    };
    const Case kCases[] = {
        {"section names", "MenuSettings", "menusettings", true, true},
        {"a key", "PLOT", "Plot", true, true},
        {"a prefix typed into Find Object", "Setosa 12", "SET", false, true},
        {"longer than the text", "se", "set", false, false},
        {"UTF-8 letters differ by byte", "\xC3\x84rger", "\xC3\xA4rger", false, false},
        {"beside the letters", "@[", "`{", false, false},
        {"empty", "", "", true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.equal);
        EXPECT_EQ(startsWithIgnoringCase(c.a, c.b), c.aStartsWithB);
    }
    EXPECT_EQ(lowerAscii(std::string_view("Data.CSV \xC3\x84@[Z")), "data.csv \xC3\x84@[z");
}
