#include "core/document/table_fields.h"

#include <cfloat>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>
#include <unordered_map>

#include "core/document/data_table.h"

namespace tamix {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Steps over a '+' or '-' at p; true for '-'.
bool readSign(const char*& p, const char* end) {
    if (p == end || (*p != '+' && *p != '-')) return false;
    return *p++ == '-';
}

// Adds the digit d to the mantissa while it holds fewer than 19 significant digits (leading
// zeros count for none); false, leaving it, once it is full.
bool keepDigit(std::uint64_t& mantissa, int& significant, int d) {
    if (significant >= 19) return false;
    if (mantissa != 0 || d != 0) {
        mantissa = mantissa * 10 + static_cast<unsigned>(d);
        ++significant;
    }
    return true;
}

// Powers of ten that a float holds exactly, for the exact fast path of value conversion.
constexpr float kPow10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

}  // namespace

std::size_t utf8PrefixLength(const char* s, std::size_t n, std::size_t limit) {
    if (n <= limit) return n;
    std::size_t lead = limit;
    for (int k = 0; k < 3 && lead > 0 && (static_cast<unsigned char>(s[lead]) & 0xC0) == 0x80; ++k) --lead;
    const auto b = static_cast<unsigned char>(s[lead]);
    std::size_t length = 1;
    if ((b & 0xE0) == 0xC0) length = 2;
    else if ((b & 0xF0) == 0xE0) length = 3;
    else if ((b & 0xF8) == 0xF0) length = 4;
    return lead + length > limit && length > 1 ? lead : limit;
}

std::string cutLabel(const char* begin, const char* end) {
    const auto n = static_cast<std::size_t>(end - begin);
    return std::string(begin, utf8PrefixLength(begin, n, kMaxLabelLength));
}

std::string labelCutNotice(const LabelCuts& cuts, int firstLine, const char* one, const char* many,
                           const std::vector<std::string>& labels, bool sayAlike) {
    if (cuts.indices.empty()) return {};
    const std::string limit = std::to_string(kMaxLabelLength);
    const std::string first = "'" + labels[cuts.indices.front()] + "'";
    const std::string line = std::to_string(firstLine);
    const std::string length = std::to_string(cuts.firstLength);
    std::string out = cuts.indices.size() == 1
                          ? std::string("the ") + one + " on line " + line + " is longer than " + limit + " bytes (" +
                                length + ") and was cut to " + first
                          : std::to_string(cuts.indices.size()) + " " + many + " are longer than " + limit +
                                " bytes and were cut; the first, on line " + line + " (" + length +
                                " bytes), now reads " + first;
    if (!sayAlike) return out;
    std::unordered_map<std::string_view, std::size_t> uses;
    uses.reserve(labels.size());
    for (const std::string& label : labels) ++uses[label];
    std::size_t alike = 0;
    const std::string* firstAlike = nullptr;
    for (const std::size_t index : cuts.indices)
        if (uses[labels[index]] > 1) {
            ++alike;
            if (!firstAlike) firstAlike = &labels[index];
        }
    if (alike == 0) return out;
    if (cuts.indices.size() == 1) return out + ", which another label also reads";
    return out + "; after the cut " + std::to_string(alike) + " of them equal another label, the first '" +
           *firstAlike + "'";
}

NumberStatus parseNumberPrefix(const char* p, const char* end, const char*& stop, float& value) {
    // The common form first, in one tight pass: at most 19 digits with an optional point and no
    // exponent, of at most 2^24 with at most 10 decimals. For these the general reading below
    // finds the same digits, the same scale and so the same single rounding; anything else is
    // left to it.
    {
        const char* q = p;
        const bool negative = readSign(q, end);
        std::uint64_t digits = 0;
        int count = 0;
        int decimals = 0;
        for (; q != end && isDigit(*q) && count < 19; ++q, ++count)
            digits = digits * 10 + static_cast<unsigned>(*q - '0');
        if (q != end && *q == '.') {
            ++q;
            for (; q != end && isDigit(*q) && count < 19; ++q, ++count, ++decimals)
                digits = digits * 10 + static_cast<unsigned>(*q - '0');
        }
        const bool ends = q == end || (!isDigit(*q) && *q != 'e' && *q != 'E');
        if (count > 0 && ends && digits <= (1u << 24) && decimals <= 10) {
            float v = static_cast<float>(digits);
            if (decimals > 0) v /= kPow10[decimals];
            value = negative ? -v : v;
            stop = q;
            return NumberStatus::Ok;
        }
    }

    const char* const start = p;
    const bool negative = readSign(p, end);
    // The digits as mantissa * 10^scale, keeping at most 19 significant digits.
    std::uint64_t mantissa = 0;
    int significant = 0;
    std::int64_t scale = 0;
    bool inexact = false;
    bool anyDigit = false;
    for (; p != end && isDigit(*p); ++p) {
        anyDigit = true;
        const int d = *p - '0';
        if (!keepDigit(mantissa, significant, d)) {
            ++scale;
            inexact |= d != 0;
        }
    }
    if (p != end && *p == '.') {
        for (++p; p != end && isDigit(*p); ++p) {
            anyDigit = true;
            const int d = *p - '0';
            if (keepDigit(mantissa, significant, d)) --scale;
            else inexact |= d != 0;
        }
    }
    stop = p;
    if (!anyDigit) return NumberStatus::NotANumber;
    std::int64_t exponent = 0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        const bool exponentNegative = readSign(q, end);
        // "1e" is no number with an exponent: the exponent needs a digit.
        if (q != end && isDigit(*q)) {
            for (; q != end && isDigit(*q); ++q)
                if (exponent < 1000000) exponent = exponent * 10 + (*q - '0');
            if (exponentNegative) exponent = -exponent;
            p = q;
        }
    }
    stop = p;

    // Exact fast path: mantissa and power of ten are both exact floats, so one rounding of
    // their product or quotient is the correctly rounded value.
    const std::int64_t power = scale + exponent;
    if (!inexact && mantissa <= (1u << 24) && power >= -10 && power <= 10) {
        float v = static_cast<float>(mantissa);
        if (power > 0) v *= kPow10[power];
        else if (power < 0) v /= kPow10[-power];
        value = negative ? -v : v;
        return NumberStatus::Ok;
    }
    // from_chars takes no '+', and reports both overflow and underflow to zero as out of range.
    const char* from = start + (start != end && *start == '+');
    float v = 0.0f;
    const auto r = std::from_chars(from, p, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        const std::int64_t magnitude = significant - 1 + scale + exponent;  // decimal exponent
        if (magnitude >= 0) return NumberStatus::TooLarge;
        value = negative ? -0.0f : 0.0f;
        return NumberStatus::Ok;
    }
    if (r.ec != std::errc() || r.ptr != p) return NumberStatus::NotANumber;
    value = v;
    return NumberStatus::Ok;
}

NumberStatus parseWholeNumber(std::string_view text, float& value) {
    const char* const end = text.data() + text.size();
    const char* stop = nullptr;
    float v = 0.0f;
    const NumberStatus status = parseNumberPrefix(text.data(), end, stop, v);
    if (stop != end) return NumberStatus::NotANumber;
    if (status == NumberStatus::Ok) value = v;
    return status;
}

namespace {

// A limit as a message gives it, six significant digits with the exponent's usual two digits
// (the reports' three-digit exponents are for reports).
std::string limitText(float v) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 6);
    return std::string(buffer, r.ptr);
}

}  // namespace

std::string beyondSinglePrecision(const std::string& shown) {
    return shown + " is beyond single precision (the largest value a table holds is " + limitText(FLT_MAX) + ")";
}

std::string shownNumber(std::string_view text) {
    constexpr std::size_t kShown = 24;
    const std::size_t shown = utf8PrefixLength(text.data(), text.size(), kShown);
    return std::string(text.substr(0, shown)) + (shown < text.size() ? "..." : "");
}

bool readAsZero(const char* begin, const char* end, float value) {
    if (value != 0.0f) return false;
    for (const char* p = begin; p != end && *p != 'e' && *p != 'E'; ++p)
        if (*p >= '1' && *p <= '9') return true;
    return false;
}

void ZeroedValues::add(std::size_t place, const std::string& row, const std::string& column, std::string_view text) {
    if (count++ > 0) return;
    firstPlace = place;
    firstRow = row;
    firstColumn = column;
    firstText = shownNumber(text);
}

void ZeroedValues::append(const ZeroedValues& later) {
    if (later.count == 0) return;
    if (count == 0) {
        firstPlace = later.firstPlace;
        firstRow = later.firstRow;
        firstColumn = later.firstColumn;
        firstText = later.firstText;
    }
    count += later.count;
}

std::string zeroedValuesNotice(const ZeroedValues& zeroed, int firstLine) {
    if (zeroed.count == 0) return {};
    const std::string smallest = " (the smallest a table holds is " +
                                 limitText(std::numeric_limits<float>::denorm_min()) + ")";
    const std::string place = "line " + std::to_string(firstLine) + ", row '" + zeroed.firstRow + "', column " +
                              zeroed.firstColumn;
    if (zeroed.count == 1)
        return "the value '" + zeroed.firstText + "' (" + place +
               ") is too small for single precision and was read as 0" + smallest;
    return std::to_string(zeroed.count) + " values are too small for single precision and were read as 0" + smallest +
           "; the first, " + place + ": '" + zeroed.firstText + "'";
}

}  // namespace tamix
