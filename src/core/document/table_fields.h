#pragma once
// The field rules that every table reader shares: how a label is cut to its slot and what a
// number is.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tamix {

// Length of the first at most `limit` bytes of [s, s + n) that does not end inside a UTF-8
// sequence. Text that is not UTF-8 there (Latin-1, say) is cut at the limit itself.
std::size_t utf8PrefixLength(const char* s, std::size_t n, std::size_t limit);

// A label as stored: at most kMaxLabelLength bytes, never a split UTF-8 sequence.
std::string cutLabel(const char* begin, const char* end);
inline std::string cutLabel(std::string_view text) { return cutLabel(text.data(), text.data() + text.size()); }

// The labels a read had to cut, in the order of the file.
struct LabelCuts {
    std::vector<std::size_t> indices;  // the rows or columns whose labels were cut, from 0
    std::size_t firstLength = 0;       // the first one's length in bytes before the cut
    std::size_t firstPlace = 0;        // where it stood, as the reader measures it (line, offset)

    void add(std::size_t index, std::size_t length, std::size_t place) {
        if (indices.empty()) {
            firstLength = length;
            firstPlace = place;
        }
        indices.push_back(index);
    }
    void append(const LabelCuts& later) {
        if (later.indices.empty()) return;
        if (indices.empty()) {
            firstLength = later.firstLength;
            firstPlace = later.firstPlace;
        }
        indices.insert(indices.end(), later.indices.begin(), later.indices.end());
    }
};

// The notice of cut labels, "" when none was cut: how many, the first (its line, its length and
// what it now reads) and, with sayAlike, how many of them the cut made equal to another of
// `labels` (the labels as stored, by index):
//   "3 row labels are longer than 40 bytes and were cut; the first, on line 5 (54 bytes), now
//   reads 'Pinus sylvestris var. mongolica Litvinov'; after the cut 2 of them equal another
//   label, the first 'Pinus sylvestris var. mongolica Litvinov'"
// `one` and `many` name the labels ("row label", "row labels").
std::string labelCutNotice(const LabelCuts& cuts, int firstLine, const char* one, const char* many,
                           const std::vector<std::string>& labels, bool sayAlike);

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

// "'1e39' is beyond single precision (the largest value a table holds is 3.40282e+38)": the
// refusal of a number too large, `shown` the number as the message quotes it.
std::string beyondSinglePrecision(const std::string& shown);

// A number as a notice quotes it: its first 24 bytes, and "..." when it is longer.
std::string shownNumber(std::string_view text);

// A number whose digits are not all zeros but that lies below the smallest single-precision
// value, so that it was read as 0 (or -0): [begin, end) is the number as read, `value` what it
// became.
bool readAsZero(const char* begin, const char* end, float value);

// The values of a read that became 0 so, in the order of the file.
struct ZeroedValues {
    std::int64_t count = 0;
    std::size_t firstPlace = 0;  // where the first stood, as the reader measures it (line, offset)
    std::string firstRow;        // its row label and column name, as the messages name a cell
    std::string firstColumn;
    std::string firstText;

    void add(std::size_t place, const std::string& row, const std::string& column, std::string_view text);
    void append(const ZeroedValues& later);
};

// The notice of such values, "" when there are none:
//   "3 values are too small for single precision and were read as 0 (the smallest a table
//   holds is 1.4013e-45); the first, line 5, row 'r2', column 'A': '1e-50'"
std::string zeroedValuesNotice(const ZeroedValues& zeroed, int firstLine);

}  // namespace tamix
