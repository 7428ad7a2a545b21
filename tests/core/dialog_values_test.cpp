/*
 * Checks the conversions between dialog text and settings: numbers, a one-character separator and
 * the four page fields. Formatting and parsing are tested apart and then chained, because
 * confirming an untouched dialog sends the shown text back through the parser. Parsers return a
 * Result, so the tests assert success or failure before they read the value or the error. The page
 * parser also reports which field failed, through a pointer supplied by the caller.
 */
#include "core/app/dialog_values.h"

#include <gtest/gtest.h>

#include <string>

using namespace tamix;

// Texts are compared exactly: six significant digits, trailing zeros dropped but the point kept,
// and an exponent of three digits. 123456 still fits in fixed notation as "123456.", while 1234567
// needs a seventh digit and turns into "1.23457e+006".
TEST(ValueDialog, ShowsSixDigitsWithThePointKept) {
    struct Case {
        float value;
        const char* want;
    };
    const Case cases[] = {
        {2.0f, "2."},      {0.7f, "0.7"},   {1.0f, "1."},           {100.0f, "100."},
        {0.001f, "0.001"}, {-0.5f, "-0.5"}, {0.0f, "0."},           {1234567.0f, "1.23457e+006"},
        {1e7f, "1.e+007"}, {0.3f, "0.3"},   {123456.0f, "123456."}, {1e-5f, "1.e-005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(formatDialogValue(c.value), c.want);
    }
}

TEST(ValueDialog, ParsesDecimalNumbersOnly) {
    // The default error covers text that is not a number; rows beyond the float range override it.
    // Overflow and underflow differ: 1e39 is refused, whereas 1e-60 is accepted and becomes 0.
    struct Case {
        std::string text;
        bool ok;
        float want;
        const char* error = kEnterNumber;
    };
    // The last two rows pin the 63-character limit from both sides. "1" and 62 spaces fill it, so
    // the x in place 64 is dropped and 1 is accepted; after 62 spaces the x is character 63, still
    // read, and the text fails.
    const Case cases[] = {
        {"0.3", true, 0.3f},
        {"1e-3", true, 0.001f},
        {"2.", true, 2.0f},
        {".5", true, 0.5f},
        {" -4 ", true, -4.0f},
        {"+1E2", true, 100.0f},
        {"\t7\t", true, 7.0f},
        {"1e-60", true, 0.0f},
        {"abc", false, 0},
        {"", false, 0},
        {" ", false, 0},
        {".", false, 0},
        {"1e", false, 0},
        {"1,5", false, 0},
        {"12abc", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"0x10", false, 0},
        {"--1", false, 0},
        {"1 2", false, 0},
        // Numbers, but beyond the float range: none the setting can hold, and said so.
        {"1e39", false, 0, kBeyondSinglePrecision},
        {"-3.5e38", false, 0, kBeyondSinglePrecision},
        {"1e400", false, 0, kBeyondSinglePrecision},
        {"3.4e38", true, 3.4e38f},
        // Only the first 63 characters are read: what comes after them is never seen.
        {"1" + std::string(62, ' ') + "x", true, 1.0f},
        {std::string(62, ' ') + "x1", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        const Result<float> r = parseDialogValue(c.text);
        ASSERT_EQ(bool(r), c.ok);
        if (c.ok) EXPECT_EQ(*r, c.want);
        else EXPECT_EQ(r.error().message(), c.error);
    }
    // The rows above compare against the constant itself, so only this line would notice a change
    // in its wording.
    EXPECT_EQ(std::string(kEnterNumber), "Please enter a number.");
    // Confirming the dialog unchanged keeps a value of six digits or fewer.
    for (const float v : {0.7f, 2.0f, 1e-5f, 0.3f, -123.456f, 1e7f})
        EXPECT_EQ(*parseDialogValue(formatDialogValue(v)), v) << v;
}

// The setting passes through its displayed text: 1234567 is shown as "1.23457e+006", which parses
// to 1234570.
TEST(ValueDialog, ConfirmedUnchangedGivesTheShownValue) {
    struct Case {
        double setting;
        float want;
    };
    const Case cases[] = {
        {0.7, 0.7f},
        {0.3, 0.3f},
        {1.0, 1.0f},
        {2.0, 2.0f},
        // Six digits show, so a setting with more (from the INI file) comes back rounded.
        {0.123456789, 0.123457f},
        {1234567.0, 1234570.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const Result<float> r = confirmedDialogValue(c.setting);
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, c.want);
    }
    // 1e39 fits a double but not a float, whose largest value is about 3.4e38, so an error is
    // expected, not infinity.
    EXPECT_EQ(confirmedDialogValue(1e39).error().message(), kBeyondSinglePrecision);
}

TEST(SeparatorDialog, OneCharacter) {
    struct Case {
        const char* text;
        const char* error;
    };
    // A null error marks a row that must be accepted with its text unchanged. Length is counted in
    // characters and checked before ASCII: the two-byte letter alone passes the count and fails as
    // non-ASCII, but with ";" behind it the count error wins.
    const Case cases[] = {
        {";", nullptr},
        {"\t", nullptr},
        {" ", nullptr},
        {",", nullptr},
        {";;", "Please enter no more than 1 characters."},
        {"ab", "Please enter no more than 1 characters."},
        {"", "Please enter a separator character."},
        {"\xC3\xA9", "Please enter an ASCII separator character."},  // one character, two bytes
        {"\xC3\xA9;", "Please enter no more than 1 characters."},
        {"\\n", "Please enter no more than 1 characters."},  // only the tab has an escape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Result<std::string> r = parseSeparatorText(c.text);
        ASSERT_EQ(bool(r), c.error == nullptr);
        if (r) EXPECT_EQ(*r, c.text);
        else EXPECT_EQ(r.error().message(), c.error);
    }
    // A tab can be typed back as the dialog shows it.
    EXPECT_EQ(formatSeparatorText("\t"), "\\t");
    // Two typed characters, backslash and t, are accepted as one tab, an exception to the
    // one-character limit.
    EXPECT_EQ(*parseSeparatorText("\\t"), "\t");
    EXPECT_EQ(formatSeparatorText(";"), ";");
    EXPECT_EQ(formatSeparatorText("\\"), "\\");
}

TEST(PageDialog, FieldsInExchangeOrder) {
    const PageFieldTexts shown = pageFieldTexts(PageRect{100, 200, 1100, 800});
    EXPECT_EQ(shown.left, "100");
    EXPECT_EQ(shown.top, "200");
    EXPECT_EQ(shown.width, "1100");
    EXPECT_EQ(shown.height, "800");

    PageField bad = PageField::Width;
    const Result<PageRect> back = parsePageFields(shown, &bad);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, (PageRect{100, 200, 1100, 800}));
    // The texts run height, left, top, width, but PageRect holds left, top, width, height, so the
    // leading -5 ends up last. Surrounding blanks and a plus sign are accepted, as is a null field
    // pointer when all four texts parse.
    EXPECT_EQ(*parsePageFields({" -5 ", "+7", "0", "32767"}, nullptr), (PageRect{7, 0, 32767, -5}));

    struct Case {
        const char* name;
        PageFieldTexts texts;
        PageField want;
        const char* error = kEnterInteger;
    };
    // The first bad field in text order decides both the field and the message, even when a later
    // one fails for another reason: "x" is reported ahead of 99999.
    const Case cases[] = {
        {"height before horizontal position", {"x", "y", "1", "1"}, PageField::Height},
        {"horizontal position before vertical", {"1", "1.5", "", "1"}, PageField::Left},
        {"vertical position", {"1", "1", "abc", "z"}, PageField::Top},
        {"width last", {"1", "1", "1", "12abc"}, PageField::Width},
        {"empty width", {"1", "1", "1", ""}, PageField::Width},
        {"beyond 16 bits", {"70000", "1", "1", "1"}, PageField::Height, kIntegerOutOfRange},
        {"below 16 bits", {"1", "-32769", "1", "1"}, PageField::Left, kIntegerOutOfRange},
        {"far beyond", {"1", "1", "1", "99999999999999999999"}, PageField::Width, kIntegerOutOfRange},
        {"not an integer before one out of range", {"1", "x", "99999", "1"}, PageField::Left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Preset to a field other than the expected one, so the check below passes only if the
        // parser really wrote it.
        bad = PageField::Width == c.want ? PageField::Height : PageField::Width;
        const Result<PageRect> r = parsePageFields(c.texts, &bad);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), c.error);
        EXPECT_EQ(bad, c.want);
    }
    // Both ends of the signed 16-bit range: -32768 is still valid, 32768 is one too many.
    EXPECT_EQ(parseDecimalInteger("-32768"), -32768);
    EXPECT_EQ(parseDecimalInteger("32768"), std::nullopt);
}
