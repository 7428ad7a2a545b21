#include "core/document/delimited_reader.h"

#include <csv.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/document/table_fields.h"

namespace tamix {
namespace {

// libcsv's parser states (csv_parser::pstate): between records, and inside a field.
constexpr int kRowNotBegun = 0;
constexpr int kFieldBegun = 2;

constexpr char kCandidates[] = {'\t', ';', ',', '|'};  // in the order a tie is broken
constexpr int kSampleLines = 50;
constexpr std::size_t kSampleBytes = std::size_t{1} << 20;
constexpr float kMissing = std::numeric_limits<float>::quiet_NaN();

Error refusal(int line, const std::string& what) {
    return Error{ErrorCode::BadFormat, "line " + std::to_string(line) + ": " + what, line};
}

// "line 7, row 'r5', column 'C': ...", as the table reader names a cell.
Error refusal(int line, const std::string& row, const std::string& column, const std::string& what) {
    return Error{ErrorCode::BadFormat,
                 "line " + std::to_string(line) + ", row '" + row + "', column " + column + ": " + what, line};
}

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// --- Encoding ---------------------------------------------------------------------------

bool isValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* const end = p + s.size();
    while (p != end) {
        // Eight ASCII bytes at a time: the common case of a table of numbers.
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if (w & 0x8080808080808080ull) break;
            p += 8;
        }
        if (p == end) break;
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        std::uint32_t min = 0;
        std::uint32_t cp = 0;
        if ((b & 0xE0) == 0xC0) {
            length = 2;
            min = 0x80;
            cp = b & 0x1Fu;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3;
            min = 0x800;
            cp = b & 0x0Fu;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4;
            min = 0x10000;
            cp = b & 0x07u;
        } else return false;
        if (end - p < length) return false;
        for (int k = 1; k < length; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[k] & 0x3Fu);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        p += length;
    }
    return true;
}

// A text in another encoding to UTF-8 through the C library's iconv. What cannot be converted
// (the five bytes Windows-1252 leaves undefined, 0x81, 0x8D, 0x8F, 0x90 and 0x9D; a lone
// UTF-16 surrogate; an odd last byte) becomes U+FFFD, one unit of `unitBytes` at a time.
Result<std::string> toUtf8(std::string_view s, const char* from, const char* shownName, std::size_t unitBytes) {
    iconv_t cd = ::iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return Error{ErrorCode::Invalid, std::string("The text cannot be converted from ") + shownName + " here", 0};
    // Every unit takes at most three output bytes per input byte (a surrogate pair four for four).
    std::string out(s.size() * 3 + 16, '\0');
    char* in = const_cast<char*>(s.data());
    std::size_t inLeft = s.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (::iconv(cd, &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1)) break;
        if (errno == EILSEQ || errno == EINVAL) {
            std::memcpy(to, "\xEF\xBF\xBD", 3);
            to += 3;
            outLeft -= 3;
            const std::size_t skip = std::min(unitBytes, inLeft);
            in += skip;
            inLeft -= skip;
            continue;
        }
        ::iconv_close(cd);
        return Error{ErrorCode::Invalid, std::string("The text could not be converted from ") + shownName, 0};
    }
    ::iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// --- Records ----------------------------------------------------------------------------

int spaceOnly(unsigned char c) { return c == ' '; }
int tabOnly(unsigned char c) { return c == '\t'; }
int spaceOrTab(unsigned char c) { return c == ' ' || c == '\t'; }

// What every record consumer shares: the line the current record began on.
struct RecordSink {
    int recordLine = 0;
    int nextRecordLine = 0;
    std::size_t fieldIndex = 0;
    bool stop = false;
};

// Runs libcsv over the text one line at a time, so that each record knows the line it began
// on and an open quote the line it opened on. Returns false with *quoteLine set when the text
// ends inside a quoted field. Sink has field(data, size, quoted-or-not-empty) and endRecord().
template <typename Sink>
Result<bool> scanRecords(std::string_view text, char delimiter, Sink& sink, int* quoteLine) {
    struct Parser {
        csv_parser p{};
        bool ok = false;
        ~Parser() {
            if (ok) csv_free(&p);
        }
    } parser;
    if (csv_init(&parser.p, CSV_EMPTY_IS_NULL) != 0) return notEnoughMemory();
    parser.ok = true;
    csv_parser& p = parser.p;
    csv_set_delim(&p, static_cast<unsigned char>(delimiter));
    // What is trimmed from unquoted fields: spaces and tabs, but never the delimiter.
    csv_set_space_func(&p, delimiter == '\t' ? spaceOnly : delimiter == ' ' ? tabOnly : spaceOrTab);
    csv_set_blk_size(&p, 256);

    const auto onField = [](void* data, std::size_t size, void* self) {
        auto& s = *static_cast<Sink*>(self);
        if (s.fieldIndex == 0) s.recordLine = s.nextRecordLine;
        s.field(static_cast<const char*>(data), size, data == nullptr);
        ++s.fieldIndex;
    };
    const auto onRecord = [](int, void* self) {
        auto& s = *static_cast<Sink*>(self);
        if (s.fieldIndex == 0) return;
        s.endRecord();
        s.fieldIndex = 0;
    };

    // A text with CR line ends only has its lines parted by CR.
    const char lineEnd = text.find('\n') != std::string_view::npos ? '\n' : '\r';
    int line = 0;
    int openedOn = 0;
    std::size_t at = 0;
    while (at < text.size() && !sink.stop) {
        ++line;
        const auto nl = text.find(lineEnd, at);
        const std::size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
        if (p.pstate == kRowNotBegun) sink.nextRecordLine = line;
        const bool wasInQuote = p.pstate == kFieldBegun && p.quoted;
        if (csv_parse(&p, text.data() + at, next - at, onField, onRecord, &sink) != next - at)
            return csv_error(&p) == CSV_ENOMEM ? notEnoughMemory()
                                               : Error{ErrorCode::Invalid, csv_strerror(csv_error(&p)), line};
        if (!wasInQuote && p.pstate == kFieldBegun && p.quoted) openedOn = line;
        at = next;
    }
    if (!sink.stop && p.pstate == kFieldBegun && p.quoted) {
        *quoteLine = openedOn != 0 ? openedOn : line;
        return false;
    }
    if (!sink.stop) csv_fini(&p, onField, onRecord, &sink);
    return true;
}

// The first lines' records, for detecting the delimiter and the decimal mark.
struct SampleSink : RecordSink {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> current;
    void field(const char* data, std::size_t size, bool) { current.emplace_back(data ? data : "", data ? size : 0); }
    void endRecord() {
        records.push_back(std::move(current));
        current.clear();
    }
};

std::vector<std::vector<std::string>> sampleRecords(std::string_view text, char delimiter) {
    std::size_t cut = 0;
    int lines = 0;
    while (cut < text.size() && lines < kSampleLines && (cut < kSampleBytes || lines == 0)) {
        const auto nl = text.find('\n', cut);
        cut = nl == std::string_view::npos ? text.size() : nl + 1;
        ++lines;
    }
    SampleSink sink;
    int quoteLine = 0;
    auto scanned = scanRecords(text.substr(0, cut), delimiter, sink, &quoteLine);
    if (!scanned) return {};
    // A record cut by the end of the sample would count wrongly.
    if (cut < text.size() && sink.records.size() > 1) sink.records.pop_back();
    return std::move(sink.records);
}

// The first candidate whose sampled records all have one count of two or more fields (the
// header may have one fewer); failing that, the one whose rows most often agree, so that the
// read names the ragged row.
char detectDelimiter(std::string_view text) {
    char best = ',';
    std::size_t bestAgreeing = 0;
    bool parted = false;  // a candidate parts the header
    for (const char c : kCandidates) {
        const auto records = sampleRecords(text, c);
        if (records.empty() || records[0].size() < 2) continue;
        parted = true;
        const std::size_t width = records.size() > 1 ? records[1].size() : records[0].size();
        std::size_t agreeing = 0;
        for (std::size_t r = 1; r < records.size(); ++r) agreeing += records[r].size() == width;
        const bool headerFits = records[0].size() == width || records[0].size() + 1 == width;
        if (headerFits && agreeing + 1 == records.size()) return c;
        if (agreeing > bestAgreeing) {
            bestAgreeing = agreeing;
            best = c;
        }
    }
    // R's write.table parts its fields by single spaces, quoting the names and labels. Spaces
    // are taken only where no other candidate parts the header and they part every sampled
    // record alike, since unquoted labels of other files hold spaces too.
    if (!parted) {
        const auto records = sampleRecords(text, ' ');
        if (records.size() > 1 && records[0].size() >= 2) {
            const std::size_t width = records[1].size();
            bool alike = records[0].size() == width || records[0].size() + 1 == width;
            for (std::size_t r = 1; r < records.size(); ++r) alike = alike && records[r].size() == width;
            if (alike) return ' ';
        }
    }
    return best;
}

// --- Digit grouping ---------------------------------------------------------------------

// The marks spreadsheets group the whole digits of a formatted number by, in thousands.
struct GroupMark {
    std::string_view text;
    const char* name;
};
constexpr GroupMark kGroupMarks[] = {{",", "comma"},
                                     {".", "point"},
                                     {" ", "space"},
                                     {"\xC2\xA0", "no-break space"},
                                     {"\xE2\x80\xAF", "narrow no-break space"}};
constexpr int kNoGroupMark = -1;

bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

// The index in kGroupMarks of the mark that groups `s`, or kNoGroupMark; `plain` gets the
// number without its marks and with a decimal point. Only the unambiguous form counts: a sign,
// one to three digits not led by a zero, then one or more groups of the mark and exactly three
// digits, then the decimal mark and digits or nothing. The mark is not the decimal mark and no
// exponent follows, so that "1.234" with a decimal point stays 1.234 and "1,5" with a decimal
// comma 1.5. (A field that holds the delimiter was quoted: its comma is the number's own.)
int ungroupNumber(std::string_view s, char decimal, std::string& plain) {
    plain.clear();
    std::size_t p = 0;
    if (p < s.size() && (s[p] == '-' || s[p] == '+')) plain += s[p++];
    const std::size_t lead = p;
    while (p < s.size() && isDigitChar(s[p]) && p - lead < 4) plain += s[p++];
    if (p == lead || p - lead > 3 || s[lead] == '0' || p == s.size()) return kNoGroupMark;
    int mark = kNoGroupMark;
    for (int m = 0; m < static_cast<int>(std::size(kGroupMarks)); ++m) {
        const std::string_view t = kGroupMarks[m].text;
        if (t.size() == 1 && t[0] == decimal) continue;
        if (s.substr(p).starts_with(t)) mark = m;
    }
    if (mark == kNoGroupMark) return kNoGroupMark;
    const std::string_view t = kGroupMarks[mark].text;
    while (s.substr(p).starts_with(t)) {
        p += t.size();
        if (s.size() - p < 3 || !isDigitChar(s[p]) || !isDigitChar(s[p + 1]) || !isDigitChar(s[p + 2]))
            return kNoGroupMark;
        plain.append(s.substr(p, 3));
        p += 3;
    }
    if (p < s.size()) {
        if (s[p] != decimal || p + 1 == s.size()) return kNoGroupMark;
        plain += '.';
        for (++p; p < s.size(); ++p) {
            if (!isDigitChar(s[p])) return kNoGroupMark;
            plain += s[p];
        }
    }
    return mark;
}

// A number with a comma for its decimal mark: digits, one comma, digits (and an exponent).
bool isCommaNumber(const std::string& s) {
    const auto comma = s.find(',');
    if (comma == std::string::npos || s.find(',', comma + 1) != std::string::npos) return false;
    if (s.find('.') != std::string::npos) return false;
    std::string dotted = s;
    dotted[comma] = '.';
    float v = 0.0f;
    return parseWholeNumber(dotted, v) == NumberStatus::Ok;
}

bool isDotNumber(const std::string& s) {
    float v = 0.0f;
    return s.find('.') != std::string::npos && parseWholeNumber(s, v) == NumberStatus::Ok;
}

// The decimal mark a field speaks for, or 0. A number that reads with one mark only speaks for
// it ("1,5", "1.234,5", "1 234,5" for a comma; "1.5", "1,234.5", "1,234,567" for a point); one
// that reads with both ("1,234", "1.234") speaks for the mark it has as a plain number, as a
// spreadsheet that groups digits writes a separator in every large number of the column.
std::string_view trimSpaces(std::string_view f);
std::string_view withoutPercentSign(std::string_view f);

char decimalEvidence(const std::string& cell) {
    // A percentage speaks for the mark of its number.
    const std::string f(withoutPercentSign(cell));
    std::string plain;
    const bool commaPlain = isCommaNumber(f);
    const bool dotPlain = isDotNumber(f);
    const bool withComma = commaPlain || ungroupNumber(f, ',', plain) != kNoGroupMark;
    const bool withDot = dotPlain || ungroupNumber(f, '.', plain) != kNoGroupMark;
    if (withComma != withDot) return withComma ? ',' : '.';
    if (commaPlain) return ',';
    if (dotPlain) return '.';
    return 0;
}

// *doubt gets the first number that speaks for the point only as a plain number but would as
// well be whole thousands under a decimal comma ("1.234"), when every number that speaks for a
// point is such and none speaks for a comma: a guess the notice then names.
char detectDecimal(std::string_view text, char delimiter, std::string* doubt = nullptr) {
    if (delimiter == ',') return '.';
    const auto records = sampleRecords(text, delimiter);
    int commas = 0;
    int dots = 0;
    int groupedDots = 0;
    std::string first;
    std::string plain;
    for (std::size_t r = 1; r < records.size(); ++r)
        for (const std::string& f : records[r]) {
            const char d = decimalEvidence(f);
            commas += d == ',';
            dots += d == '.';
            if (d == '.' && ungroupNumber(f, ',', plain) != kNoGroupMark) {
                ++groupedDots;
                if (first.empty()) first = f;
            }
        }
    if (doubt && commas == 0 && dots > 0 && groupedDots == dots) *doubt = first;
    return commas > dots ? ',' : '.';
}

// --- The grid ---------------------------------------------------------------------------

// The error values a spreadsheet writes for a formula it could not work out. A CSV exported
// from it holds them as text where the number would be; they are read as missing values.
constexpr const char* kSpreadsheetErrors[] = {"#N/A", "#DIV/0!", "#VALUE!", "#NUM!", "#REF!", "#NAME?", "#NULL!"};

bool isSpreadsheetError(const char* s, std::size_t n) {
    if (n < 4 || n > 7 || s[0] != '#') return false;
    for (const char* word : kSpreadsheetErrors) {
        if (std::strlen(word) != n) continue;
        bool same = true;
        for (std::size_t k = 0; k < n && same; ++k) {
            char c = s[k];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            same = c == word[k];
        }
        if (same) return true;
    }
    return false;
}

bool isMissingText(const char* s, std::size_t n) {
    if (n > 0 && s[0] == '#') return isSpreadsheetError(s, n);
    const auto is = [&](const char* word) {
        if (std::strlen(word) != n) return false;
        for (std::size_t k = 0; k < n; ++k) {
            char c = s[k];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (c != word[k]) return false;
        }
        return true;
    };
    return n == 0 || (n <= 3 && (is("NA") || is("NAN") || is("N/A") || is("?")));
}

bool isNumberText(std::string_view f, char decimal, std::string& scratch) {
    float v = 0.0f;
    if (decimal == ',') {
        if (f.find('.') != std::string_view::npos) return ungroupNumber(f, decimal, scratch) != kNoGroupMark;
        scratch.assign(f);
        for (char& ch : scratch)
            if (ch == ',') ch = '.';
        if (parseWholeNumber(scratch, v) == NumberStatus::Ok) return true;
    } else if (parseWholeNumber(f, v) == NumberStatus::Ok) {
        return true;
    }
    return ungroupNumber(f, decimal, scratch) != kNoGroupMark;
}

std::string_view trimSpaces(std::string_view f) {
    constexpr std::string_view kSpaces[] = {" ", "\xC2\xA0", "\xE2\x80\xAF"};
    for (bool again = true; again;) {
        again = false;
        for (const std::string_view sp : kSpaces) {
            if (f.starts_with(sp)) f.remove_prefix(sp.size()), again = true;
            if (f.ends_with(sp)) f.remove_suffix(sp.size()), again = true;
        }
    }
    return f;
}

// The cell without a percent sign at its end ("12%", "12.5 %"), or the cell itself.
std::string_view withoutPercentSign(std::string_view f) {
    if (f.size() < 2 || f.back() != '%') return f;
    return trimSpaces(f.substr(0, f.size() - 1));
}

// Why a cell that is no number is an amount of money, or "" when it is not one: "$1,234.50",
// "1.234,50 EUR", "€ 12". The amount is not guessed at (its column may mix currencies, and
// the sign may stand for a unit the analysis should know of): the column is left out like any
// other that is not numeric, and the notice says to remove the currency. The number beside
// the sign may be written with either decimal mark, since a currency cell says nothing of the
// file's.
std::string currencyWhy(std::string_view f, char decimal, std::string& scratch) {
    // $ € £ ¥ ₹, and the codes spreadsheets write beside amounts.
    constexpr std::string_view kSigns[] = {"$", "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5", "\xE2\x82\xB9"};
    constexpr std::string_view kCodes[] = {"EUR", "USD", "GBP", "CHF", "JPY", "CNY", "CAD", "AUD", "SEK", "NOK", "DKK"};
    std::string_view rest = f;
    std::string sign;
    if (rest.starts_with("-") || rest.starts_with("+")) {
        sign = rest.substr(0, 1);
        rest.remove_prefix(1);
    }
    std::string_view found;
    const auto strip = [&](std::string_view c) {
        if (rest.starts_with(c)) rest.remove_prefix(c.size());
        else if (rest.ends_with(c)) rest.remove_suffix(c.size());
        else return false;
        found = c;
        return true;
    };
    for (const std::string_view c : kSigns)
        if (strip(c)) break;
    if (found.empty())
        for (const std::string_view c : kCodes)
            if (strip(c)) break;
    if (found.empty()) return {};
    rest = trimSpaces(rest);
    if (rest.starts_with("-") && sign.empty()) {
        sign = "-";
        rest.remove_prefix(1);
    }
    if (rest.empty()) return {};
    const std::string number = sign + std::string(rest);
    if (!isNumberText(number, decimal, scratch) && !isNumberText(number, decimal == ',' ? '.' : ',', scratch))
        return {};
    return "is an amount with the currency '" + std::string(found) +
           "': remove the currency from the column (format its cells as plain numbers) before saving the CSV";
}

// "inf", "-Inf", "Infinity" in any case: R and pandas write an infinite value so. No table
// value can be infinite, so the cell is named as such rather than as a stray word.
bool isInfinityText(std::string_view f) {
    if (f.starts_with("-") || f.starts_with("+")) f.remove_prefix(1);
    const auto lower = [](std::string_view t) {
        std::string out(t);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    };
    const std::string word = lower(f);
    return word == "inf" || word == "infinity";
}

// A label or name as stored: line ends inside a quoted field become a space, then the cut.
// *length gets its length before the cut.
std::string labelText(const char* s, std::size_t n, std::size_t* length = nullptr) {
    std::string out;
    out.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        if (s[k] == '\r' || s[k] == '\n') {
            if (s[k] == '\r' && k + 1 < n && s[k + 1] == '\n') ++k;
            out += ' ';
        } else {
            out += s[k];
        }
    }
    if (length) *length = out.size();
    return cutLabel(out);
}

struct ColumnCells {
    bool text = false;            // a cell that is neither a number nor missing
    std::size_t missing = 0;      // cells that are missing
    std::size_t empty = 0;        // of them, those with nothing in them
    std::size_t tooLargeRow = 0;  // first row + 1 with a value beyond single precision
    std::string tooLargeText;
    std::size_t textRow = 0;  // first row + 1 with a cell that is not a number
    std::size_t texts = 0;    // cells that are not numbers
    std::string textText;
    std::string textWhy;      // why that cell is not one, when not for being no number at all
    std::size_t numbers = 0;  // cells that are numbers
    // Cells that are numbers with a percent sign after them ("12%"), read as the number, and
    // the first of them.
    std::size_t percents = 0;
    std::size_t percentRow = 0;  // row + 1
    std::string percentText;
    std::size_t plainRow = 0;  // first row + 1 with a number without the sign
    // Cells whose digits are not all zeros but that read as 0, too small for single precision.
    std::vector<std::pair<std::size_t, std::string>> zeroed;  // row, text
    std::size_t errorRow = 0;  // first row + 1 with a spreadsheet's error value ("#DIV/0!")
    std::string errorText;
    int groupMark = kNoGroupMark;  // the mark that groups the column's digits
    int groupLine = 0;             // the line of its first grouped number
};

// Every cell of the text: the header's fields, each row's values (NaN where missing or not a
// number), the first column's labels and what each column holds.
struct GridSink : RecordSink {
    char decimal = '.';
    std::size_t keepCells = 0;  // rows whose cells are kept as text, for the preview

    bool haveHeader = false;
    int headerLine = 0;
    std::vector<std::string> header;
    std::vector<std::size_t> headerLength;  // each header field's length before the cut
    // The rows whose first cell was cut, with its length before the cut.
    std::vector<std::pair<std::size_t, std::size_t>> cutFirstCells;
    std::size_t width = 0;  // fields per row, known from the first row
    std::vector<float> values;
    std::vector<std::string> firstCells;
    std::vector<int> lines;
    std::vector<ColumnCells> columns;
    std::vector<std::vector<std::string>> cells;
    std::vector<std::vector<bool>> cellMissing;
    std::optional<Error> error;
    std::string scratch;
    bool recordEmpty = true;  // every field of the record so far empty and unquoted

    std::size_t rowCount() const { return lines.size(); }

    // A number as a cell may hold it with the decimal mark, its digits grouped or not.
    NumberStatus parsePlain(std::string_view f, float& v) {
        NumberStatus status = NumberStatus::NotANumber;
        if (decimal != ',') {
            status = parseWholeNumber(f, v);
        } else if (f.find('.') == std::string_view::npos) {
            scratch.assign(f);
            for (char& ch : scratch)
                if (ch == ',') ch = '.';
            status = parseWholeNumber(scratch, v);
        }
        if (status == NumberStatus::NotANumber && ungroupNumber(f, decimal, scratch) != kNoGroupMark)
            status = parseWholeNumber(scratch, v);
        return status;
    }

    void field(const char* s, std::size_t n, bool null) {
        if (!s) n = 0;
        if (!haveHeader) {
            std::size_t length = 0;
            header.push_back(labelText(s ? s : "", n, &length));
            headerLength.push_back(length);
            return;
        }
        const std::size_t c = fieldIndex;
        const std::size_t row = lines.size();
        if (c == 0) recordEmpty = true;
        recordEmpty = recordEmpty && null;
        if (c >= columns.size()) columns.resize(c + 1);
        if (c == 0) {
            std::size_t length = 0;
            firstCells.push_back(labelText(s ? s : "", n, &length));
            if (firstCells.back().size() < length) cutFirstCells.emplace_back(row, length);
        }
        bool missing = null || isMissingText(s, n);
        float v = kMissing;
        if (!missing) {
            std::string_view number(s, n);
            bool ok = true;
            if (decimal == ',') {
                if (number.find('.') != std::string_view::npos) {
                    ok = false;
                } else {
                    scratch.assign(s, n);
                    for (char& ch : scratch)
                        if (ch == ',') ch = '.';
                    number = scratch;
                }
            }
            NumberStatus status = ok ? parseWholeNumber(number, v) : NumberStatus::NotANumber;
            std::string why;
            bool percent = false;
            if (status == NumberStatus::NotANumber) {
                ColumnCells& col = columns[c];
                std::string_view cell(s, n);
                // A percentage is read as its number: 12 for "12%", the scale the cell shows.
                // Whether the column is read so is decided once it is whole: every value must
                // carry the sign.
                if (const std::string_view inner = withoutPercentSign(cell); inner.size() < cell.size()) {
                    status = parsePlain(inner, v);
                    percent = status != NumberStatus::NotANumber;
                    if (percent) cell = inner;
                }
                // A formatted number, digits grouped by a mark; one column groups them by one mark.
                const int mark = percent ? kNoGroupMark : ungroupNumber(cell, decimal, scratch);
                if (mark != kNoGroupMark && (col.groupMark == kNoGroupMark || col.groupMark == mark)) {
                    status = parseWholeNumber(scratch, v);
                    if (col.groupMark == kNoGroupMark) {
                        col.groupMark = mark;
                        col.groupLine = recordLine;
                    }
                } else if (mark != kNoGroupMark) {
                    why = std::string("groups its digits by ") + kGroupMarks[mark].name + " where line " +
                          std::to_string(col.groupLine) + " groups them by " + kGroupMarks[col.groupMark].name;
                }
                if (status == NumberStatus::NotANumber && why.empty() && col.textRow == 0)
                    why = currencyWhy(std::string_view(s, n), decimal, scratch);
                if (status == NumberStatus::NotANumber && why.empty() && col.textRow == 0 &&
                    isInfinityText(std::string_view(s, n)))
                    why = "is an infinite value, which a table cannot hold";
            }
            if (status == NumberStatus::Ok) {
                ColumnCells& col = columns[c];
                if (!percent) {
                    ++col.numbers;
                    if (col.plainRow == 0) col.plainRow = row + 1;
                } else if (col.percents++ == 0) {
                    col.percentRow = row + 1;
                    col.percentText = cutLabel(std::string_view(s, n));
                }
                if (readAsZero(s, s + n, v)) col.zeroed.emplace_back(row, shownNumber(std::string_view(s, n)));
            }
            if (status == NumberStatus::TooLarge && columns[c].tooLargeRow == 0) {
                columns[c].tooLargeRow = row + 1;
                columns[c].tooLargeText = cutLabel(std::string_view(s, n));
            }
            if (status == NumberStatus::NotANumber && columns[c].textRow == 0) {
                columns[c].textRow = row + 1;
                columns[c].textText = cutLabel(std::string_view(s, n));
                columns[c].textWhy = std::move(why);
            }
            if (status != NumberStatus::Ok) {
                columns[c].text |= status == NumberStatus::NotANumber;
                columns[c].texts += status == NumberStatus::NotANumber;
                v = kMissing;
            }
        } else {
            ++columns[c].missing;
            columns[c].empty += null;
            if (!null && columns[c].errorRow == 0 && n > 0 && s[0] == '#') {
                columns[c].errorRow = row + 1;
                columns[c].errorText.assign(s, n);
            }
        }
        values.push_back(v);
        if (row < keepCells) {
            if (c == 0) {
                cells.emplace_back();
                cellMissing.emplace_back();
            }
            cells.back().push_back(labelText(s ? s : "", n));
            cellMissing.back().push_back(missing);
        }
    }

    void endRecord() {
        if (!haveHeader) {
            haveHeader = true;
            headerLine = recordLine;
            return;
        }
        const std::size_t n = fieldIndex;
        // A line of empty unquoted fields is a blank line: white space only, or only the
        // delimiters a spreadsheet writes for the rows below a table that were once touched.
        const bool quotedBlank = n == 1 && std::isnan(values.back()) && firstCells.back().empty();
        if (recordEmpty || quotedBlank) {
            for (std::size_t c = 0; c < n; ++c) {
                --columns[c].missing;
                if (recordEmpty) --columns[c].empty;
            }
            values.resize(values.size() - n);
            firstCells.pop_back();
            if (lines.size() < keepCells) {
                cells.pop_back();
                cellMissing.pop_back();
            }
            return;
        }
        if (width == 0) {
            // write.table leaves out the header cell above the row names.
            if (n != header.size() && n != header.size() + 1) {
                // A header of one field above rows of several is most often a title line.
                const std::string title = header.size() == 1 && n > 1 ? "; if line " + std::to_string(headerLine) +
                                                                            " is a title above the header, remove it"
                                                                      : std::string();
                error = refusal(recordLine, plural(n, "field", "fields") + " where the header (line " +
                                                std::to_string(headerLine) + ") has " + std::to_string(header.size()) +
                                                title);
                stop = true;
                return;
            }
            width = n;
        } else if (n != width) {
            // Rows one field longer than the header are taken for row names under a header
            // without their cell; when that came of a stray delimiter in the first row (an
            // unquoted "1,234"), the row that fits the header is the one refused, so the
            // message says the rows above are the longer ones.
            const bool longerThanHeader = width == header.size() + 1 && n == header.size();
            error = refusal(recordLine,
                            plural(n, "field", "fields") + " where the rows above have " + std::to_string(width) +
                                (longerThanHeader
                                     ? ", one more than the header (line " + std::to_string(headerLine) + ")"
                                     : std::string()));
            stop = true;
            return;
        }
        lines.push_back(recordLine);
    }
};

// What a read keeps of the grid.
struct Plan {
    DelimitedChoices choices;
    std::vector<std::string> names;
    std::vector<ColumnRole> roles;
    std::vector<std::size_t> descriptors;  // columns kept
    std::vector<bool> rowDropped;
    std::size_t rowsKept = 0;
    std::vector<std::string> notices;
    std::optional<Error> error;
};

std::string objectLabel(const GridSink& g, const Plan& plan, std::size_t row) {
    return plan.choices.labelColumn ? g.firstCells[row] : std::to_string(row + 1);
}

std::string columnName(const Plan& plan, std::size_t c) {
    return plan.names[c].empty() ? std::to_string(c + 1) : "'" + plan.names[c] + "'";
}

// "line 3, row 'y', column 'b': 'Inf' is not a number": the first cell that keeps column c out.
std::string firstTextCell(const GridSink& g, const Plan& plan, std::size_t c) {
    const ColumnCells& col = g.columns[c];
    const std::size_t row = col.textRow - 1;
    return "line " + std::to_string(g.lines[row]) + ", row '" + objectLabel(g, plan, row) + "', column " +
           columnName(plan, c) + ": '" + col.textText + "' " + (col.textWhy.empty() ? "is not a number" : col.textWhy);
}

// A column of numbers some of which carry a percent sign and some not: which scale the values
// are on is not known, so it is left out like a column with text.
bool mixesPercentages(const ColumnCells& col) { return col.percents > 0 && col.numbers > 0; }

// "line 3, row 'y', column 'b': '12%' has a percent sign where line 2's value has none".
std::string firstMixedPercentCell(const GridSink& g, const Plan& plan, std::size_t c) {
    const ColumnCells& col = g.columns[c];
    const std::size_t row = col.percentRow - 1;
    return "line " + std::to_string(g.lines[row]) + ", row '" + objectLabel(g, plan, row) + "', column " +
           columnName(plan, c) + ": '" + col.percentText + "' has a percent sign where line " +
           std::to_string(g.lines[col.plainRow - 1]) +
           "'s value has none: give every value of the column the sign, or none";
}

// "percentages were read as the numbers before their % sign in column 'a' ('12%' as 12)".
void notePercentages(const GridSink& g, Plan& plan) {
    std::vector<std::size_t> columns;
    for (const std::size_t c : plan.descriptors)
        if (g.columns[c].percents > 0) columns.push_back(c);
    if (columns.empty()) return;
    constexpr std::size_t kNamed = 5;
    std::string list;
    for (std::size_t k = 0; k < std::min(columns.size(), kNamed); ++k)
        list += (k == 0 ? "" : ", ") + columnName(plan, columns[k]);
    if (columns.size() > kNamed) list += ", ...";
    const ColumnCells& first = g.columns[columns.front()];
    plan.notices.push_back("percentages were read as the numbers before their % sign in " +
                           (columns.size() == 1 ? "column " : std::to_string(columns.size()) + " columns: ") + list +
                           " ('" + first.percentText + "' as " + std::string(withoutPercentSign(first.percentText)) +
                           ")");
}

// Values too small for single precision that read as 0, in the descriptors and objects kept.
void noteZeroedValues(const GridSink& g, Plan& plan) {
    ZeroedValues zeroed;
    std::size_t firstRow = 0;
    std::size_t firstColumn = 0;
    const std::string* firstText = nullptr;
    for (const std::size_t c : plan.descriptors)
        for (const auto& [row, text] : g.columns[c].zeroed) {
            if (plan.rowDropped[row]) continue;
            ++zeroed.count;
            if (firstText && row >= firstRow) continue;
            firstRow = row;
            firstColumn = c;
            firstText = &text;
        }
    if (zeroed.count == 0) return;
    zeroed.firstRow = objectLabel(g, plan, firstRow);
    zeroed.firstColumn = columnName(plan, firstColumn);
    zeroed.firstText = *firstText;
    plan.notices.push_back(zeroedValuesNotice(zeroed, g.lines[firstRow]));
}

// "thousands separators (comma) were read in column 'a'", one notice for each mark.
void noteGrouping(const GridSink& g, Plan& plan) {
    for (int m = 0; m < static_cast<int>(std::size(kGroupMarks)); ++m) {
        std::vector<std::string> names;
        for (const std::size_t c : plan.descriptors)
            if (g.columns[c].groupMark == m) names.push_back(columnName(plan, c));
        if (names.empty()) continue;
        constexpr std::size_t kNamed = 5;
        std::string list;
        for (std::size_t k = 0; k < std::min(names.size(), kNamed); ++k) list += (k == 0 ? "" : ", ") + names[k];
        if (names.size() > kNamed) list += ", ...";
        plan.notices.push_back(std::string("thousands separators (") + kGroupMarks[m].name + ") were read in " +
                               (names.size() == 1 ? "column " : std::to_string(names.size()) + " columns: ") + list);
    }
}

// Reports list the objects by label, so labels that repeat cannot be told apart there. They are
// kept (a table may have them), with a notice naming the first label that repeats, the rows of
// the table it labels and their lines in the text.
void noteRepeatedLabels(const GridSink& g, Plan& plan) {
    if (!plan.choices.labelColumn) return;
    std::unordered_map<std::string_view, std::size_t> firstRow;  // label -> its first row in the text
    firstRow.reserve(plan.rowsKept);
    std::unordered_set<std::string_view> repeated;
    std::optional<std::string_view> first;
    std::unordered_set<std::size_t> cutRows;
    for (const auto& [row, length] : g.cutFirstCells) cutRows.insert(row);
    for (std::size_t row = 0; row < g.rowCount(); ++row) {
        if (plan.rowDropped[row]) continue;
        const std::string_view label = g.firstCells[row];
        if (firstRow.emplace(label, row).second) continue;
        repeated.insert(label);
        if (!first) first = label;
    }
    if (!first) return;
    std::vector<std::size_t> rows;  // the table's rows, from 1
    std::vector<int> lines;
    for (std::size_t row = 0, kept = 0; row < g.rowCount(); ++row) {
        if (plan.rowDropped[row]) continue;
        ++kept;
        if (g.firstCells[row] != *first) continue;
        rows.push_back(kept);
        lines.push_back(g.lines[row]);
    }
    const auto join = [](const auto& numbers) {
        constexpr std::size_t kNamed = 5;
        std::string out;
        const std::size_t n = std::min(numbers.size(), kNamed);
        for (std::size_t k = 0; k < n; ++k) {
            if (k > 0) out += k + 1 == n && numbers.size() <= kNamed ? " and " : ", ";
            out += std::to_string(numbers[k]);
        }
        if (numbers.size() > kNamed) out += ", ...";
        return out;
    };
    const std::string label = "'" + std::string(*first) + "'";
    const std::string where = "rows " + join(rows) + " (lines " + join(lines) + ")";
    std::string notice = repeated.size() == 1 ? "the label " + label + " appears more than once: " + where
                                              : std::to_string(repeated.size()) +
                                                    " labels appear more than once; the first, " + label + ": " + where;
    // Labels that differ only after the label slot's length are made equal by the cut: say so,
    // since the file itself shows no repeat.
    if (!cutRows.empty()) {
        std::unordered_set<std::string_view> madeByCut;
        for (const std::size_t row : cutRows)
            if (!plan.rowDropped[row] && repeated.contains(g.firstCells[row])) madeByCut.insert(g.firstCells[row]);
        const std::string limit = std::to_string(kMaxLabelLength);
        if (repeated.size() == 1 && !madeByCut.empty())
            notice += "; labels longer than " + limit + " bytes were cut to it";
        else if (!madeByCut.empty())
            notice += "; labels longer than " + limit + " bytes were cut to " +
                      (madeByCut.contains(*first) && madeByCut.size() == 1
                           ? std::string("the first")
                           : std::to_string(madeByCut.size()) + " of them");
    }
    plan.notices.push_back(std::move(notice));
}

// The descriptor names and object labels longer than a label slot, each with a notice; whether
// object labels became equal by the cut the repeated-label notice says.
void noteCutLabels(const GridSink& g, Plan& plan) {
    const bool headerShort = g.header.size() + 1 == g.width;
    LabelCuts names;
    std::vector<std::string> descriptorNames;
    for (const std::size_t c : plan.descriptors) {
        // A header one field short has no cell above the first column (read as a descriptor
        // when the table is read without a label column): nothing of its name was cut.
        const bool hasHeaderCell = !(headerShort && c == 0);
        const std::size_t h = headerShort ? c - 1 : c;
        if (hasHeaderCell && h < g.headerLength.size() && g.headerLength[h] > plan.names[c].size())
            names.add(descriptorNames.size(), g.headerLength[h], static_cast<std::size_t>(g.headerLine));
        descriptorNames.push_back(plan.names[c]);
    }
    if (!names.indices.empty())
        plan.notices.push_back(
            labelCutNotice(names, g.headerLine, "descriptor name", "descriptor names", descriptorNames, true));
    if (!plan.choices.labelColumn || g.cutFirstCells.empty()) return;
    // The objects kept, numbered as the table's; the notice shows the first cut label only.
    LabelCuts labels;
    std::vector<std::string> shown(1);
    for (const auto& [row, length] : g.cutFirstCells) {
        if (plan.rowDropped[row]) continue;
        if (labels.indices.empty()) shown[0] = g.firstCells[row];
        labels.add(labels.indices.size(), length, static_cast<std::size_t>(g.lines[row]));
    }
    if (labels.indices.empty()) return;
    plan.notices.push_back(
        labelCutNotice(labels, static_cast<int>(labels.firstPlace), "object label", "object labels", shown, false));
}

// The first line below the header holds no number where the lines below it do, and it alone
// keeps some column out: a title above the header (the header then holds at most its first
// name) or a units row below it. What to do about it, or "" when the text is not so.
std::string extraLineHint(const GridSink& g, const Plan& plan) {
    if (g.rowCount() < 2) return {};
    bool keepsOut = false;
    for (std::size_t c = 0; c < g.width; ++c) {
        if (plan.roles[c] == ColumnRole::Label) continue;
        const ColumnCells& col = g.columns[c];
        if (!std::isnan(g.values[c])) return {};  // the line has a number
        keepsOut = keepsOut || (col.textRow == 1 && col.texts == 1 && col.numbers + col.percents > 0);
    }
    if (!keepsOut) return {};
    bool title = true;
    for (std::size_t c = 1; c < plan.names.size(); ++c) title = title && plan.names[c].empty();
    const std::string header = std::to_string(g.headerLine);
    const std::string line = std::to_string(g.lines[0]);
    if (title) return "line " + header + " looks like a title above the header (line " + line + "): remove it";
    return "line " + line +
           " holds no numbers where the lines below it do: if it is a units row or a second header "
           "row, remove it";
}

// A spreadsheet's table often ends with a row of its columns' sums or means, which reads as one
// more object. It is kept, as the file may mean it, and a notice says what it holds: the sums
// or the means of the rows above in every descriptor that has a value there (two at least).
void noteTotalsRow(const GridSink& g, Plan& plan) {
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < g.rowCount(); ++row)
        if (!plan.rowDropped[row]) rows.push_back(row);
    if (rows.size() < 3) return;
    const std::size_t last = rows.back();
    const double above = static_cast<double>(rows.size() - 1);
    bool sums = true;
    bool means = true;
    int checked = 0;
    for (const std::size_t c : plan.descriptors) {
        const double total = g.values[last * g.width + c];
        double sum = 0.0;
        double magnitude = 0.0;
        bool defined = !std::isnan(total);
        for (std::size_t k = 0; k + 1 < rows.size() && defined; ++k) {
            const double v = g.values[rows[k] * g.width + c];
            defined = !std::isnan(v);
            sum += v;
            magnitude += std::fabs(v);
        }
        if (!defined || magnitude == 0.0) continue;
        ++checked;
        // Single precision keeps about seven digits of each; the sum of n of them as many.
        sums = sums && std::fabs(total - sum) <= 1e-6 * (magnitude + std::fabs(total));
        means = means && std::fabs(total - sum / above) <= 1e-6 * (magnitude / above + std::fabs(total));
    }
    if (checked < 2 || !(sums || means)) return;
    plan.notices.push_back("the last row, '" + objectLabel(g, plan, last) + "' (line " + std::to_string(g.lines[last]) +
                           "), holds the " + (sums ? "sums" : "means") +
                           " of the rows above: it was read as an object; remove it if it is a totals row");
}

Plan makePlan(const GridSink& g, const DelimitedChoices& chosen, LabelColumn labelColumn) {
    Plan plan;
    plan.choices = chosen;
    const std::size_t width = g.width;
    const bool headerShort = g.header.size() + 1 == width;
    for (std::size_t c = 0; c < width; ++c)
        plan.names.push_back(headerShort ? (c == 0 ? std::string() : g.header[c - 1]) : g.header[c]);
    bool labels = false;
    switch (labelColumn) {
    case LabelColumn::First:
        labels = true;
        break;
    case LabelColumn::None:
        labels = false;
        break;
    case LabelColumn::Detect:
        labels = headerShort || plan.names[0].empty() || g.columns[0].text;
        break;
    }
    plan.choices.labelColumn = labels;

    for (std::size_t c = 0; c < width; ++c) {
        if (c == 0 && labels) {
            plan.roles.push_back(ColumnRole::Label);
        } else if (plan.names[c].empty() && g.columns[c].empty == g.rowCount()) {
            // Nothing in it, not even a name: a spreadsheet's column beside the table that was
            // once touched.
            plan.roles.push_back(ColumnRole::LeftOut);
            plan.notices.push_back("column " + columnName(plan, c) + " is empty and was left out");
        } else if (g.columns[c].text) {
            plan.roles.push_back(ColumnRole::LeftOut);
            std::string notice = "column " + columnName(plan, c) + " is not numeric and was left out";
            // A column of numbers but for some cells (R's Inf, a stray word) names the first of
            // them, so that it can be found and mended.
            if (g.columns[c].numbers + g.columns[c].percents > 0 || !g.columns[c].textWhy.empty())
                notice += "; " + firstTextCell(g, plan, c);
            plan.notices.push_back(std::move(notice));
        } else if (mixesPercentages(g.columns[c])) {
            plan.roles.push_back(ColumnRole::LeftOut);
            plan.notices.push_back("column " + columnName(plan, c) + " is not numeric and was left out; " +
                                   firstMixedPercentCell(g, plan, c));
        } else {
            plan.roles.push_back(ColumnRole::Descriptor);
            plan.descriptors.push_back(c);
        }
    }
    plan.rowDropped.assign(g.rowCount(), false);
    plan.rowsKept = g.rowCount();
    const auto fail = [&](Error e) {
        if (!plan.error) plan.error = std::move(e);
        return plan;
    };
    if (plan.descriptors.empty()) {
        // The first cell that kept a column out is named, so that a stray word or an infinite
        // value ("Inf", as R writes one) can be found.
        std::string first;
        std::size_t firstRow = 0;
        for (std::size_t c = 0; c < width; ++c) {
            const ColumnCells& col = g.columns[c];
            const bool mixed = col.textRow == 0 && mixesPercentages(col);
            const std::size_t row = mixed ? col.percentRow : col.textRow;
            if (plan.roles[c] != ColumnRole::LeftOut || row == 0) continue;
            if (firstRow != 0 && row >= firstRow) continue;
            firstRow = row;
            first = "; " + (mixed ? firstMixedPercentCell(g, plan, c) : firstTextCell(g, plan, c));
        }
        const std::string hint = extraLineHint(g, plan);
        return fail(refusal(g.headerLine, "no column holds only numbers and missing values" + first +
                                              (hint.empty() ? "" : "; " + hint)));
    }

    // A value beyond single precision in a descriptor: the first in the file is named.
    std::size_t tooLarge = 0;
    for (const std::size_t c : plan.descriptors)
        if (g.columns[c].tooLargeRow != 0 &&
            (tooLarge == 0 || g.columns[c].tooLargeRow < g.columns[tooLarge - 1].tooLargeRow))
            tooLarge = c + 1;
    if (tooLarge != 0) {
        const ColumnCells& col = g.columns[tooLarge - 1];
        const std::size_t row = col.tooLargeRow - 1;
        return fail(refusal(g.lines[row], objectLabel(g, plan, row), columnName(plan, tooLarge - 1),
                            beyondSinglePrecision("'" + col.tooLargeText + "'")));
    }

    const auto cell = [&](std::size_t row, std::size_t c) { return g.values[row * width + c]; };
    switch (chosen.missing) {
    case MissingPolicy::Refuse:
        for (std::size_t row = 0; row < g.rowCount(); ++row)
            for (const std::size_t c : plan.descriptors)
                if (std::isnan(cell(row, c))) {
                    // The first missing cell in this order is its column's first: an error value
                    // there is named, so that the formula behind it can be found.
                    const ColumnCells& col = g.columns[c];
                    std::string what = "the value is missing";
                    if (col.errorRow == row + 1) what += " ('" + col.errorText + "', a spreadsheet's error value)";
                    Error e = refusal(g.lines[row], objectLabel(g, plan, row), columnName(plan, c), what);
                    e.code = ErrorCode::MissingValue;
                    return fail(std::move(e));
                }
        break;
    case MissingPolicy::DropObjects: {
        std::size_t dropped = 0;
        for (std::size_t row = 0; row < g.rowCount(); ++row) {
            for (const std::size_t c : plan.descriptors)
                if (std::isnan(cell(row, c))) {
                    plan.rowDropped[row] = true;
                    ++dropped;
                    break;
                }
        }
        plan.rowsKept = g.rowCount() - dropped;
        if (dropped > 0)
            plan.notices.push_back(plural(dropped, "object", "objects") + " with missing values " +
                                   (dropped == 1 ? "was" : "were") + " dropped");
        if (plan.rowsKept == 0) return fail(refusal(g.headerLine, "every object has a missing value"));
        break;
    }
    case MissingPolicy::DropDescriptors: {
        std::vector<std::size_t> kept;
        for (const std::size_t c : plan.descriptors) {
            if (g.columns[c].missing) plan.roles[c] = ColumnRole::Dropped;
            else kept.push_back(c);
        }
        const std::size_t dropped = plan.descriptors.size() - kept.size();
        plan.descriptors = std::move(kept);
        if (dropped > 0)
            plan.notices.push_back(plural(dropped, "descriptor", "descriptors") + " with missing values " +
                                   (dropped == 1 ? "was" : "were") + " dropped");
        if (plan.descriptors.empty()) return fail(refusal(g.headerLine, "every descriptor has a missing value"));
        break;
    }
    }
    if (plan.descriptors.size() > static_cast<std::size_t>(kMaxTableCount))
        return fail(refusal(g.headerLine, "the table has " + std::to_string(plan.descriptors.size()) +
                                              " descriptors; a table holds at most 32,767"));
    if (plan.rowsKept > static_cast<std::size_t>(kMaxTableCount)) {
        std::size_t row = 0;
        for (std::size_t kept = 0; row < g.rowCount(); ++row)
            if (!plan.rowDropped[row] && ++kept > static_cast<std::size_t>(kMaxTableCount)) break;
        return fail(refusal(g.lines[row], "the table has " + std::to_string(plan.rowsKept) +
                                              " objects; a table holds at most 32,767"));
    }
    if (std::string hint = extraLineHint(g, plan); !hint.empty()) plan.notices.push_back(std::move(hint));
    noteZeroedValues(g, plan);
    noteTotalsRow(g, plan);
    noteGrouping(g, plan);
    notePercentages(g, plan);
    noteCutLabels(g, plan);
    noteRepeatedLabels(g, plan);
    return plan;
}

struct Scanned {
    GridSink grid;
    DelimitedChoices choices;
    std::optional<Error> error;
    std::vector<std::string> textNotices;  // about the text as such, before those of its columns
};

// Decodes, detects and scans; the error is the first refusal of the text as such.
std::unique_ptr<Scanned> scanText(std::string_view text, const DelimitedOptions& options, std::size_t keepCells) {
    auto s = std::make_unique<Scanned>();
    // A spreadsheet's "Unicode text" is UTF-16 with a byte-order mark, little-endian as a rule;
    // UTF-8 may begin with its mark too. Without a mark, text that is not UTF-8 is taken for
    // Windows-1252, as older spreadsheets save it.
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
    constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
    std::string converted;
    const auto convert = [&](std::string_view from, const char* code, const char* name, std::size_t unit) {
        auto c = toUtf8(from, code, name, unit);
        if (!c) {
            s->error = c.error();
            return false;
        }
        converted = std::move(*c);
        text = converted;
        return true;
    };
    if (text.starts_with(kUtf16LeMark)) {
        if (!convert(text.substr(2), "UTF-16LE", "UTF-16", 2)) return s;
    } else if (text.starts_with(kUtf16BeMark)) {
        if (!convert(text.substr(2), "UTF-16BE", "UTF-16", 2)) return s;
    } else {
        if (text.starts_with(kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());
        if (!isValidUtf8(text)) {
            if (!convert(text, "WINDOWS-1252", "Windows-1252", 1)) return s;
            s->choices.windows1252 = true;
        }
    }
    // A NUL byte is in no table's text: it is UTF-16 that lost its byte-order mark, or a file
    // that is not text. Read on, it would make labels of garbage.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul),
                                                         text.find('\n') != std::string_view::npos ? '\n' : '\r'));
        s->error = refusal(line,
                           "the text holds a NUL byte: it is not text, or UTF-16 without its byte-order mark "
                           "(save it as UTF-8 or as Unicode text)");
        return s;
    }
    // Excel may write its delimiter on a first line of its own, "sep=;", before the header. The
    // line is no data; it stays in the text as a blank line, so that lines keep their numbers.
    char announced = 0;
    if (text.starts_with("sep=") && text.size() >= 5) {
        const std::string_view rest = text.substr(5);
        const char c = text[4];
        const bool known = std::find(std::begin(kCandidates), std::end(kCandidates), c) != std::end(kCandidates);
        if (known && (rest.empty() || rest[0] == '\n' || rest[0] == '\r')) {
            announced = c;
            text.remove_prefix(5);
        }
    }
    s->choices.delimiter = options.delimiter != 0 ? options.delimiter
                           : announced != 0       ? announced
                                                  : detectDelimiter(text);
    std::string decimalDoubt;
    s->choices.decimal = options.decimal != 0 ? options.decimal
                                              : detectDecimal(text, s->choices.delimiter, &decimalDoubt);
    if (s->choices.windows1252) s->textNotices.push_back("the text is not UTF-8 and was read as Windows-1252");
    if (!decimalDoubt.empty())
        s->textNotices.push_back("the decimal mark was taken to be a point, but in numbers such as '" + decimalDoubt +
                                 "' a point may as well stand between thousands: if it does, choose the decimal comma");
    s->choices.missing = options.missing;
    if (s->choices.decimal == s->choices.delimiter) {
        s->error = Error{ErrorCode::Usage, "The decimal mark cannot also be the delimiter", 0};
        return s;
    }

    GridSink& g = s->grid;
    g.decimal = s->choices.decimal;
    g.keepCells = keepCells;
    // Room for the values at the density of fields in the first megabyte, so that the grid is
    // not copied as it grows.
    const std::string_view head = text.substr(0, kSampleBytes);
    std::size_t separators = 1;
    for (const char c : head) separators += c == s->choices.delimiter || c == '\n';
    if (!head.empty())
        g.values.reserve(static_cast<std::size_t>(static_cast<double>(separators) * static_cast<double>(text.size()) /
                                                  static_cast<double>(head.size())));
    int quoteLine = 0;
    auto scanned = scanRecords(text, s->choices.delimiter, g, &quoteLine);
    if (!scanned) s->error = scanned.error();
    else if (!*scanned) s->error = refusal(quoteLine, "the quote opened on this line is not closed");
    else if (g.error) s->error = g.error;
    else if (!g.haveHeader) s->error = refusal(1, "the file is empty");
    else if (g.rowCount() == 0) s->error = refusal(g.headerLine, "the header is not followed by any rows");
    return s;
}

}  // namespace

std::string delimiterName(char delimiter) {
    switch (delimiter) {
    case ',':
        return "comma";
    case ';':
        return "semicolon";
    case '\t':
        return "tab";
    case '|':
        return "vertical bar";
    case ' ':
        return "space";
    default:
        return std::string("'") + delimiter + "'";
    }
}

namespace {

constexpr std::pair<char, const char*> kDelimiterWords[] = {{',', "comma"},
                                                            {';', "semicolon"},
                                                            {'\t', "tab"},
                                                            {'|', "bar"},
                                                            {' ', "space"}};
constexpr std::pair<MissingPolicy, const char*> kMissingWords[] = {{MissingPolicy::Refuse, "refuse"},
                                                                   {MissingPolicy::DropObjects, "drop-objects"},
                                                                   {MissingPolicy::DropDescriptors,
                                                                    "drop-descriptors"}};

}  // namespace

std::string encodeChoices(const DelimitedChoices& c) {
    std::string out;
    for (const auto& [d, word] : kDelimiterWords)
        if (d == c.delimiter) out = word;
    if (out.empty()) return {};
    out += c.decimal == ',' ? " comma" : " point";
    out += c.labelColumn ? " first" : " none";
    for (const auto& [m, word] : kMissingWords)
        if (m == c.missing) out += std::string(" ") + word;
    return out;
}

std::optional<DelimitedChoices> decodeChoices(std::string_view text) {
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const auto space = text.find(' ');
        if (space != 0) words.push_back(text.substr(0, space));
        if (space == std::string_view::npos) break;
        text.remove_prefix(space + 1);
    }
    if (words.size() != 4) return std::nullopt;
    DelimitedChoices c;
    bool delimiter = false;
    bool missing = false;
    for (const auto& [d, word] : kDelimiterWords)
        if (words[0] == word) {
            c.delimiter = d;
            delimiter = true;
        }
    for (const auto& [m, word] : kMissingWords)
        if (words[3] == word) {
            c.missing = m;
            missing = true;
        }
    if (!delimiter || !missing || (words[1] != "point" && words[1] != "comma") ||
        (words[2] != "first" && words[2] != "none"))
        return std::nullopt;
    c.decimal = words[1] == "comma" ? ',' : '.';
    c.labelColumn = words[2] == "first";
    if (c.decimal == c.delimiter) return std::nullopt;
    return c;
}

Result<DelimitedTable> readDelimitedText(std::string_view text, const DelimitedOptions& options) {
    try {
        const auto scanned = scanText(text, options, 0);
        if (scanned->error) return *scanned->error;
        const GridSink& g = scanned->grid;
        const Plan plan = makePlan(g, scanned->choices, options.labelColumn);
        if (plan.error) return *plan.error;

        DelimitedTable out;
        out.choices = plan.choices;
        out.notices = plan.notices;
        out.notices.insert(out.notices.begin(), scanned->textNotices.begin(), scanned->textNotices.end());
        DataTable& t = out.table;
        const int rows = static_cast<int>(plan.rowsKept);
        const int columns = static_cast<int>(plan.descriptors.size());
        if (auto a = t.allocate(rows, columns); !a) return a.error();
        for (int k = 0; k < columns; ++k)
            t.columnLabels[static_cast<std::size_t>(k)] = plan.names[plan.descriptors[static_cast<std::size_t>(k)]];
        float* to = t.values.data();
        int i = 0;
        for (std::size_t row = 0; row < g.rowCount(); ++row) {
            if (plan.rowDropped[row]) continue;
            t.rowLabels[static_cast<std::size_t>(i++)] = objectLabel(g, plan, row);
            const float* from = g.values.data() + row * g.width;
            for (const std::size_t c : plan.descriptors) *to++ = from[c];
        }
        return out;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    } catch (const std::length_error&) {
        return notEnoughMemory();
    }
}

DelimitedPreview previewDelimitedText(std::string_view text, const DelimitedOptions& options, int maxRows) {
    DelimitedPreview out;
    try {
        const auto scanned = scanText(text, options, static_cast<std::size_t>(std::max(maxRows, 0)));
        out.choices = scanned->choices;
        const GridSink& g = scanned->grid;
        out.rows = g.cells;
        out.missing = g.cellMissing;
        if (scanned->error) {
            out.error = scanned->error;
            out.names = g.header;
            return out;
        }
        const Plan plan = makePlan(g, scanned->choices, options.labelColumn);
        out.choices = plan.choices;
        out.names = plan.names;
        out.roles = plan.roles;
        out.notices = plan.notices;
        out.notices.insert(out.notices.begin(), scanned->textNotices.begin(), scanned->textNotices.end());
        out.rowDropped.assign(plan.rowDropped.begin(),
                              plan.rowDropped.begin() +
                                  static_cast<std::ptrdiff_t>(std::min(plan.rowDropped.size(), out.rows.size())));
        out.error = plan.error;
    } catch (const std::bad_alloc&) {
        out.error = notEnoughMemory();
    }
    return out;
}

}  // namespace tamix
