/*
 * Turns the texts of edit controls into checked settings and back. Both integer readers rest on
 * one digit loop in parseDecimalCount, whose result parseDecimalInteger narrows to 16 bits; floats
 * go through parseDecimalNumber and then a single-precision check. These readers tell through an
 * optional NumberText why a text gave no value, and the dialog-level functions turn that into the
 * message of a Usage error.
 */
#include "core/app/dialog_values.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <limits>

#include "core/base/ascii.h"
#include "core/output/number_format.h"

namespace tamix {
namespace {

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The cut comes before any trimming, so leading blanks use up part of the limit: a digit after 63
// blanks is not seen.
std::string_view editText(std::string_view s) { return s.substr(0, std::min(s.size(), kEditTextLimit)); }

// Number of UTF-8 code points (bytes that do not continue a sequence).
std::size_t codePoints(std::string_view s) {
    std::size_t n = 0;
    for (const char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

std::optional<double> parseDecimalNumber(std::string_view text, NumberText* kind) {
    const auto none = [kind](NumberText k) -> std::optional<double> {
        if (kind) *kind = k;
        return std::nullopt;
    };
    std::string_view t = trimBlanks(text);
    bool negative = false;
    // from_chars takes no leading '+', so the sign is removed here and applied to the result at
    // the end. A second sign, as in "--5", then fails for want of digits.
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    // Check the whole grammar first: from_chars alone would also take "inf" and "nan".
    std::size_t i = 0;
    // Counts digits on both sides of the point, so "5." and ".5" pass while "." alone does not.
    std::size_t mantissaDigits = 0;
    while (i < t.size() && isAsciiDigit(t[i])) ++i, ++mantissaDigits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && isAsciiDigit(t[i])) ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return none(NumberText::NotANumber);
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < t.size() && isAsciiDigit(t[i])) ++i, ++expDigits;
        if (expDigits == 0) return none(NumberText::NotANumber);
    }
    if (i != t.size()) return none(NumberText::NotANumber);

    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Underflow is a number (zero); overflow is a number too large to hold.
        const auto e = t.find_first_of("eE");
        // The grammar check left at least one character after the 'e', so t[e + 1] exists.
        // "1e-400" goes on as 0, "1e400" is OutOfRange.
        if (e == std::string_view::npos || t[e + 1] != '-') return none(NumberText::OutOfRange);
        value = 0.0;
    } else if (ec != std::errc{} || ptr != t.data() + t.size()) {
        return none(NumberText::NotANumber);
    }
    if (kind) *kind = NumberText::Number;
    return negative ? -value : value;
}

std::optional<std::int16_t> parseDecimalInteger(std::string_view text, NumberText* kind) {
    NumberText read = NumberText::NotANumber;
    const std::optional<int> value = parseDecimalCount(text, &read);
    // A number that does not fit the 16-bit member would wrap to another one silently.
    if (read == NumberText::OutOfRange || (value && (*value > 32767 || *value < -32768))) {
        // Two cases meet here: digits beyond an int, where value is empty, and an int beyond 16
        // bits such as 40000, where read still says Number.
        if (kind) *kind = NumberText::OutOfRange;
        return std::nullopt;
    }
    if (kind) *kind = read;
    if (!value) return std::nullopt;
    return static_cast<std::int16_t>(*value);
}

std::optional<int> parseDecimalCount(std::string_view text, NumberText* kind) {
    if (kind) *kind = NumberText::NotANumber;
    std::string_view t = trimBlanks(text);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return std::nullopt;
    for (const char c : t)
        if (!isAsciiDigit(c)) return std::nullopt;
    constexpr long long kLimit = std::numeric_limits<int>::max();
    long long value = 0;
    for (const char c : t) {
        value = value * 10 + (c - '0');
        // Stopping here keeps a long digit string from overflowing long long. The bound is kLimit
        // + 1 because 2147483648 is still valid after a minus sign; the test below decides by
        // sign.
        if (value > kLimit + 1) break;
    }
    if (value > kLimit + (negative ? 1 : 0)) {
        if (kind) *kind = NumberText::OutOfRange;
        return std::nullopt;
    }
    if (kind) *kind = NumberText::Number;
    // Negated as long long, since 2147483648 does not fit an int but -2147483648 does.
    return static_cast<int>(negative ? -value : value);
}

std::string formatDialogValue(float value) {
    std::string s = formatG(value, 6);
    if (!std::isfinite(value)) return s;
    const auto e = s.find_first_of("eE");
    // The point belongs before the exponent: "1e+10" becomes "1.e+10", which parseDecimalNumber
    // reads back.
    std::string mantissa = s.substr(0, e == std::string::npos ? s.size() : e);
    const std::string exponent = e == std::string::npos ? std::string() : s.substr(e);
    if (mantissa.find('.') == std::string::npos) mantissa += '.';
    return mantissa + exponent;
}

Result<float> parseDialogValue(std::string_view text) {
    NumberText kind = NumberText::NotANumber;
    const auto d = parseDecimalNumber(editText(text), &kind);
    // Checked before the cast: 1e39 fits a double, but converting it to float would be undefined.
    if (kind == NumberText::OutOfRange || (d && std::fabs(*d) > FLT_MAX))
        return Error{ErrorCode::Usage, kBeyondSinglePrecision, 0};
    if (!d) return Error{ErrorCode::Usage, kEnterNumber, 0};
    return static_cast<float>(*d);
}

Result<float> confirmedDialogValue(double setting) {
    // NaN needs its own test because it compares false with FLT_MAX; infinity is caught by the
    // next line.
    if (std::isnan(setting)) return Error{ErrorCode::Usage, kEnterNumber, 0};
    if (std::fabs(setting) > FLT_MAX) return Error{ErrorCode::Usage, kBeyondSinglePrecision, 0};
    // The detour through text rounds the setting: 0.12345678 comes back as 0.123457.
    return parseDialogValue(formatDialogValue(static_cast<float>(setting)));
}

Result<std::string> parseSeparatorText(std::string_view text) {
    // Must precede the count, which would refuse the two characters of the escape.
    if (text == kTabEscape) return std::string("\t");
    const std::size_t n = codePoints(text);
    if (n > 1) return Error{ErrorCode::Usage, "Please enter no more than 1 characters.", 0};
    if (n == 0) return Error{ErrorCode::Usage, kEnterSeparator, 0};
    // One character can still be several bytes: "é" counts as 1 but takes two in UTF-8.
    if (text.size() != 1) return Error{ErrorCode::Usage, kEnterAsciiSeparator, 0};
    return std::string(text);
}

std::string formatSeparatorText(const std::string& separator) {
    return separator == "\t" ? std::string(kTabEscape) : separator;
}

PageFieldTexts pageFieldTexts(const PageRect& r) {
    // Filled by position, so the order must follow the members of PageFieldTexts; as all four are
    // strings, a swap would still compile.
    return PageFieldTexts{formatInt(r.bottom), formatInt(r.left), formatInt(r.top), formatInt(r.right)};
}

Result<PageRect> parsePageFields(const PageFieldTexts& texts, PageField* badField) {
    struct Field {
        PageField id;
        const std::string* text;
        std::int16_t PageRect::*member;
    };
    // The order decides which error is seen: with both height and left unreadable, height is
    // reported.
    const Field order[] = {
        {PageField::Height, &texts.height, &PageRect::bottom},
        {PageField::Left, &texts.left, &PageRect::left},
        {PageField::Top, &texts.top, &PageRect::top},
        {PageField::Width, &texts.width, &PageRect::right},
    };
    PageRect rect;
    for (const Field& f : order) {
        NumberText kind = NumberText::NotANumber;
        const auto v = parseDecimalInteger(editText(*f.text), &kind);
        if (!v) {
            // Written on failure only; after a success the caller's variable keeps its old value.
            if (badField) *badField = f.id;
            return Error{ErrorCode::Usage, kind == NumberText::OutOfRange ? kIntegerOutOfRange : kEnterInteger, 0};
        }
        rect.*f.member = *v;
    }
    return rect;
}

}  // namespace tamix
