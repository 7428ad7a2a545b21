#pragma once
// The field rules that every table reader shares: how a label is cut to its slot and what a
// number is.
#include <cstddef>
#include <string>
#include <string_view>

namespace tamix {

// Length of the first at most `limit` bytes of [s, s + n) that does not end inside a UTF-8
// sequence. Text that is not UTF-8 there (Latin-1, say) is cut at the limit itself.
std::size_t utf8PrefixLength(const char* s, std::size_t n, std::size_t limit);

// A label as stored: at most kMaxLabelLength bytes, never a split UTF-8 sequence.
std::string cutLabel(const char* begin, const char* end);
inline std::string cutLabel(std::string_view text) { return cutLabel(text.data(), text.data() + text.size()); }

enum class NumberStatus { Ok, NotANumber, TooLarge };

// The longest number at p in the notation of the %f conversion without its C99 additions:
// optional sign, digits with an optional ".", at least one digit, optional exponent with at
// least one digit ("nan", "inf" and hexadecimal numbers are not numbers). `stop` is set to the
// first byte after it. The value is the nearest 32-bit float; TooLarge when that is beyond
// single precision (1e39); one too small (1e-50) is the nearest float, zero or subnormal,
// keeping its sign. The caller decides whether the number ends its field at `stop`.
NumberStatus parseNumberPrefix(const char* p, const char* end, const char*& stop, float& value);

// The whole of `text` is one number.
NumberStatus parseWholeNumber(std::string_view text, float& value);

}  // namespace tamix
