#include "core/document/table_reader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/base/parallel.h"
#include "core/base/thread_pool.h"
#include "core/document/table_fields.h"

namespace tamix {
namespace {

// The C locale's white space, which is what a white-space directive of a scan format skips.
bool isSpace(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u == ' ' || (u >= '\t' && u <= '\r');
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

class TableScanner {
public:
    TableScanner(std::string_view text, char separator, int threads = 1)
        : m_begin(text.data()), m_p(text.data()), m_end(text.data() + text.size()), m_sep(separator),
          m_loose(isSpace(separator)), m_threads(threads) {}

    Result<DataTable> scan();
    // After scan(): what follows the rows the header states, as a notice, or "" when nothing
    // but white space (or an old editor's end-of-file mark) does.
    std::string trailingTextNotice() const;
    // After scan(): the notices of labels longer than a label slot, rows' and columns'.
    std::vector<std::string> labelCutNotices(const DataTable& table) const;
    // After scan(): the notice of values too small for single precision that read as 0, or "".
    std::string zeroedValuesNotice(const DataTable& table) const;

private:
    void skipSpace() {
        while (m_p != m_end && isSpace(*m_p)) ++m_p;
    }
    bool endsToken(const char* p) const { return p == m_end || isSpace(*p) || *p == m_sep; }

    NumberStatus parseNumber(const char* p, const char*& stop, float& value) const;
    bool isNumber(const char* begin, const char* end) const;
    bool readCount(const char* what, int& value, std::string& token);
    bool matchSeparator(const std::string& where);

    // The phases of scan(), in file order; each returns false with m_error set.
    bool readHeader();
    bool prepareStorage(DataTable& table);
    bool readColumnLabels();
    bool readRowLabel(int i);
    bool readValues();
    bool readRowsInParts();

    bool fail(const char* at, const std::string& what);
    int lineAt(const char* at) const;
    std::string describe(const char* at) const;
    std::string separatorName() const;

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    const char m_sep;
    const bool m_loose;   // the separator is white space itself
    const int m_threads;  // for the rows of a large text

    // What the messages name: the row label once read, the column once its label is read.
    std::string m_rowLabel;
    bool m_rowKnown = false;
    int m_column = -1;
    std::vector<std::string> m_rowLabels;
    std::vector<std::string> m_columnLabels;
    // Labels cut to their slot, placed by their offset in the text.
    LabelCuts m_rowCuts;
    LabelCuts m_columnCuts;
    // Values read as 0 for being too small, the first placed by its offset and its column.
    ZeroedValues m_zeroed;
    int m_zeroedColumn = -1;
    Error m_error;

    // The header's counts as given, and where it begins.
    int m_rows = 0;
    int m_columns = 0;
    std::string m_rowsToken;
    std::string m_columnsToken;
    const char* m_header = nullptr;
    const char* m_fieldEnd = nullptr;  // end of the last label or value read
    float* m_out = nullptr;            // next value slot; null while values are not stored
};

std::string TableScanner::separatorName() const {
    if (m_sep == '\t') return "tab";
    if (m_sep == ' ') return "space";
    return std::string("'") + m_sep + "'";
}

int TableScanner::lineAt(const char* at) const {
    // The end of the file belongs to the last line that has anything on it.
    if (at == m_end)
        while (at > m_begin && isSpace(at[-1])) --at;
    int line = 1;
    for (const char* p = m_begin; p != at; ++p) line += *p == '\n';
    return line;
}

std::string TableScanner::describe(const char* at) const {
    if (at == m_end) return "the end of the file";
    if (*at == '\n' || (*at == '\r' && at + 1 != m_end && at[1] == '\n')) return "the line end";
    if (*at == '\t') return "a tab";
    if (*at == ' ') return "a space";
    if (isSpace(*at)) return "a white-space character";
    if (*at == m_sep) return std::string("'") + m_sep + "'";
    const char* q = at;
    while (!endsToken(q)) ++q;
    const auto n = static_cast<std::size_t>(q - at);
    constexpr std::size_t kShown = 24;
    const std::size_t shown = utf8PrefixLength(at, n, kShown);
    return "'" + std::string(at, shown) + (shown < n ? "...'" : "'");
}

bool TableScanner::fail(const char* at, const std::string& what) {
    const int line = lineAt(at);
    std::string text = "line " + std::to_string(line);
    if (m_rowKnown) text += ", row '" + m_rowLabel + "'";
    if (m_column >= 0 && m_column < static_cast<int>(m_columnLabels.size()))
        text += ", column '" + m_columnLabels[static_cast<std::size_t>(m_column)] + "'";
    text += ": " + what;
    if (std::memchr(m_begin, m_sep, static_cast<std::size_t>(m_end - m_begin)) == nullptr)
        text += " (the file contains no " + separatorName() + ")";
    m_error = Error{ErrorCode::BadFormat, std::move(text), line};
    return false;
}

// A value as parseNumberPrefix reads it, which must end at white space, the separator or the
// end of the file.
NumberStatus TableScanner::parseNumber(const char* p, const char*& stop, float& value) const {
    float v = 0.0f;
    const NumberStatus status = parseNumberPrefix(p, m_end, stop, v);
    if (!endsToken(stop)) return NumberStatus::NotANumber;
    if (status == NumberStatus::Ok) value = v;
    return status;
}

bool TableScanner::isNumber(const char* begin, const char* end) const {
    TableScanner sub(std::string_view(begin, static_cast<std::size_t>(end - begin)), m_sep);
    const char* stop = nullptr;
    float v = 0.0f;
    return sub.parseNumber(sub.m_p, stop, v) == NumberStatus::Ok && stop == sub.m_end;
}

// "%d": skips white space, then an optional sign and digits that end the token.
bool TableScanner::readCount(const char* what, int& value, std::string& token) {
    skipSpace();
    const char* const start = m_p;
    const char* p = m_p;
    bool negative = false;
    if (p != m_end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char* const digits = p;
    long long v = 0;
    for (; p != m_end && isDigit(*p); ++p)
        if (v <= kMaxTableCount) v = v * 10 + (*p - '0');
    if (p == digits || !endsToken(p))
        return fail(start, std::string("expected ") + what + ", found " + describe(start));
    value = static_cast<int>(negative ? -v : v);
    token.assign(start, p);
    m_p = p;
    return true;
}

// A separator in a format: white space skips any run of white space, anything else must stand
// next in the file.
bool TableScanner::matchSeparator(const std::string& where) {
    if (m_loose) {
        skipSpace();
        return true;
    }
    if (m_p != m_end && *m_p == m_sep) {
        ++m_p;
        return true;
    }
    return fail(m_p, "expected " + separatorName() + " " + where + ", found " + describe(m_p));
}

// Header "%d" S "%d\n\n" S.
bool TableScanner::readHeader() {
    skipSpace();
    m_header = m_p;
    if (!readCount("the number of rows", m_rows, m_rowsToken)) return false;
    if (!matchSeparator("after the number of rows")) return false;
    if (!readCount("the number of columns", m_columns, m_columnsToken)) return false;
    if (m_rows < 1 || m_rows > kMaxTableCount || m_columns < 1 || m_columns > kMaxTableCount)
        return fail(m_header, "the header asks for " + m_rowsToken + " rows and " + m_columnsToken +
                                  " columns; a table has 1 to " + std::to_string(kMaxTableCount) + " rows and 1 to " +
                                  std::to_string(kMaxTableCount) + " columns");
    skipSpace();
    return matchSeparator("before the first column label");
}

// Every label and value takes at least one byte and is parted from the next by at least one,
// so a file shorter than that cannot hold the table. Such a file is then scanned without
// storing values, which finds and names the place where it falls short, and a header that
// asks for gigabytes never allocates them.
bool TableScanner::prepareStorage(DataTable& table) {
    const std::int64_t fields = std::int64_t{m_columns} + m_rows + std::int64_t{m_rows} * m_columns;
    if (m_end - m_p < 2 * fields - 1) return true;
    // Not cleared first: every value is written before the table is handed out, and a table
    // whose reading fails is never handed out.
    auto values = HugeArray::matrixToFill(m_rows, m_columns);
    if (!values) {
        m_error = values.error();
        return false;
    }
    table.values = std::move(*values);
    m_rowLabels.reserve(static_cast<std::size_t>(m_rows));
    m_columnLabels.reserve(static_cast<std::size_t>(m_columns));
    m_out = table.values.data();
    return true;
}

// Column labels "%[^" S "\n]" S, then "\n".
bool TableScanner::readColumnLabels() {
    m_fieldEnd = m_p;
    for (int j = 0; j < m_columns; ++j) {
        m_column = -1;
        const char* const start = m_p;
        const char* q = start;
        while (q != m_end && *q != m_sep && *q != '\n') ++q;
        const char* stop = q;
        if (q != m_end && *q == '\n' && stop != start && stop[-1] == '\r') --stop;
        if (stop == start)
            return fail(start, "expected the label of column " + std::to_string(j + 1) + ", found " + describe(start));
        m_columnLabels.push_back(cutLabel(start, stop));
        if (m_columnLabels.back().size() < static_cast<std::size_t>(stop - start))
            m_columnCuts.add(static_cast<std::size_t>(j), static_cast<std::size_t>(stop - start),
                             static_cast<std::size_t>(start - m_begin));
        m_column = j;
        m_p = q;
        m_fieldEnd = stop;
        if (!matchSeparator("after the column label")) return false;
    }
    m_column = -1;
    skipSpace();
    return true;
}

// Row label "%[^" S "]". A label that runs over a line end means the row before it ended
// early or late, or the file has another separator; the message says which.
bool TableScanner::readRowLabel(int i) {
    m_column = -1;
    const char* const start = m_p;
    const auto* found = static_cast<const char*>(std::memchr(start, m_sep, static_cast<std::size_t>(m_end - start)));
    const char* const q = found ? found : m_end;
    if (q == start) {
        if (i > 0 && start != m_end && *start == m_sep)
            return fail(start, "expected the end of the row after " + std::to_string(m_columns) + " values, found " +
                                   describe(start));
        m_rowKnown = false;
        return fail(start, "expected the label of row " + std::to_string(i + 1) + ", found " + describe(start));
    }
    if (const auto* nl = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(q - start)))) {
        const char* headEnd = nl;
        if (headEnd != start && headEnd[-1] == '\r') --headEnd;
        const std::string head = cutLabel(start, headEnd);
        const char* tail = nl;
        while (tail != q && isSpace(*tail)) ++tail;
        if (tail == m_end) {
            m_rowLabel = head;
            m_rowKnown = true;
            m_column = 0;
            return fail(m_end, "expected a number, found the end of the file");
        }
        const bool sameLine = std::memchr(m_fieldEnd, '\n', static_cast<std::size_t>(start - m_fieldEnd)) == nullptr;
        if (i == 0 && sameLine)
            return fail(start, "more column labels than the " + std::to_string(m_columns) + " columns of the header");
        if (i > 0 && (sameLine || isNumber(start, headEnd)))
            return fail(start, "more values than the " + std::to_string(m_columns) + " columns of the header");
        m_rowKnown = false;
        return fail(start, "the label of row " + std::to_string(i + 1) + " ('" + head +
                               "') runs over the line end: the file is not " +
                               (m_sep == '\t'  ? std::string("tab-separated")
                                : m_sep == ' ' ? std::string("space-separated")
                                               : "separated by " + separatorName()));
    }
    m_rowLabel = cutLabel(start, q);
    if (m_rowLabel.size() < static_cast<std::size_t>(q - start))
        m_rowCuts.add(static_cast<std::size_t>(i), static_cast<std::size_t>(q - start),
                      static_cast<std::size_t>(start - m_begin));
    m_rowKnown = true;
    m_rowLabels.push_back(m_rowLabel);
    m_p = q;
    return true;
}

// Values S "%f", then "\n".
bool TableScanner::readValues() {
    for (int j = 0; j < m_columns; ++j) {
        m_column = j;
        if (!m_loose) {
            if (m_p == m_end || *m_p != m_sep)
                return fail(m_p, "expected " + separatorName() + " before the value, found " + describe(m_p));
            ++m_p;
        }
        skipSpace();
        const char* stop = nullptr;
        float v = 0.0f;
        switch (parseNumber(m_p, stop, v)) {
        case NumberStatus::Ok:
            break;
        case NumberStatus::NotANumber:
            if (endsToken(m_p)) return fail(m_p, "expected a number, found " + describe(m_p));
            return fail(m_p, describe(m_p) + " is not a number");
        case NumberStatus::TooLarge:
            return fail(m_p, beyondSinglePrecision(describe(m_p)));
        }
        if (readAsZero(m_p, stop, v)) {
            if (m_zeroed.count == 0) m_zeroedColumn = j;
            m_zeroed.add(static_cast<std::size_t>(m_p - m_begin), m_rowLabel, std::string(),
                         std::string_view(m_p, static_cast<std::size_t>(stop - m_p)));
        }
        if (m_out) *m_out++ = v;
        m_p = stop;
    }
    m_fieldEnd = m_p;
    skipSpace();
    return true;
}

// The rows of a large file on several threads. The text is cut into parts, each beginning
// where a line does, and the rows of a part are taken to be as many as its lines, as in a file
// this program writes: part k begins with row g(k), the count of line ends before it, and writes
// rows g(k) .. g(k+1)-1 only. The parts are read with the same steps as the whole file would be,
// and the result stands only if they join up: each part ends exactly where the next begins,
// having read exactly its rows, and the last row is read. Then it is what reading the rows one
// after the other gives. Otherwise (rows sharing a line or spread over several, blank lines,
// any fault) this returns false having changed nothing the caller keeps, and the rows are read
// one after the other, which also names any fault.
bool TableScanner::readRowsInParts() {
    constexpr std::ptrdiff_t kPartsFrom = std::ptrdiff_t{4} << 20;  // bytes of rows
    constexpr std::ptrdiff_t kPartBytes = std::ptrdiff_t{1} << 20;
    const std::ptrdiff_t bytes = m_end - m_p;
    const int threads = m_threads;
    if (!m_out || bytes < kPartsFrom || threads < 2) return false;
    const int parts = static_cast<int>(std::min<std::ptrdiff_t>(4 * threads, bytes / kPartBytes));

    // Part k begins at begin[k]: after the first line end from its share of the text on, where
    // the row label that would follow it begins.
    std::vector<const char*> begin(static_cast<std::size_t>(parts) + 1);
    begin[0] = m_p;
    begin[static_cast<std::size_t>(parts)] = m_end;
    for (int k = 1; k < parts; ++k) {
        const char* q = m_p + bytes / parts * k;
        q = std::max(q, begin[static_cast<std::size_t>(k) - 1]);
        const auto* nl = static_cast<const char*>(std::memchr(q, '\n', static_cast<std::size_t>(m_end - q)));
        q = nl ? nl + 1 : m_end;
        while (q != m_end && isSpace(*q)) ++q;
        begin[static_cast<std::size_t>(k)] = q;
    }

    struct Part {
        std::int64_t lineEnds = 0;  // in the part's text
        int firstRow = 0;
        int rowsRead = 0;
        const char* end = nullptr;
        bool ok = false;
        std::vector<std::string> labels;
        LabelCuts cuts;
        ZeroedValues zeroed;
        int zeroedColumn = -1;
    };
    std::vector<Part> part(static_cast<std::size_t>(parts));
    std::atomic<int> next{0};
    auto countLines = [&](int) {
        for (int k = next.fetch_add(1); k < parts; k = next.fetch_add(1)) {
            std::int64_t count = 0;
            const char* const stop = begin[static_cast<std::size_t>(k) + 1];
            for (const char* q = begin[static_cast<std::size_t>(k)]; q < stop; ++q) {
                q = static_cast<const char*>(std::memchr(q, '\n', static_cast<std::size_t>(stop - q)));
                if (!q) break;
                ++count;
            }
            part[static_cast<std::size_t>(k)].lineEnds = count;
        }
    };
    ThreadPool pool(std::min(threads, parts) - 1);
    pool.run(countLines);
    std::int64_t row = 0;
    for (Part& p : part) {
        p.firstRow = static_cast<int>(std::min<std::int64_t>(row, m_rows));
        row += p.lineEnds;
    }

    float* const values = m_out;
    next = 0;
    auto readPart = [&](int) {
        for (int k = next.fetch_add(1); k < parts; k = next.fetch_add(1)) {
            Part& p = part[static_cast<std::size_t>(k)];
            const char* const stop = begin[static_cast<std::size_t>(k) + 1];
            const int limit = k + 1 < parts ? part[static_cast<std::size_t>(k) + 1].firstRow : m_rows;
            TableScanner scanner(std::string_view(m_begin, static_cast<std::size_t>(m_end - m_begin)), m_sep);
            scanner.m_p = scanner.m_fieldEnd = begin[static_cast<std::size_t>(k)];
            scanner.m_rows = m_rows;
            scanner.m_columns = m_columns;
            scanner.m_out = values + static_cast<std::int64_t>(p.firstRow) * m_columns;
            int i = p.firstRow;
            p.ok = true;
            // A thread of the pool cannot report a failed allocation: the part then fails and
            // the rows are read in order, which reports it.
            try {
                for (; i < limit && scanner.m_p < stop; ++i)
                    if (!scanner.readRowLabel(i) || !scanner.readValues()) {
                        p.ok = false;
                        break;
                    }
            } catch (const std::exception&) {
                p.ok = false;
            }
            // Rows left in the part's text once its rows are read belong to no part.
            if (p.ok && i == limit && limit < m_rows && scanner.m_p < stop) p.ok = false;
            p.rowsRead = i - p.firstRow;
            p.end = scanner.m_p;
            p.labels = std::move(scanner.m_rowLabels);
            p.cuts = std::move(scanner.m_rowCuts);
            p.zeroed = std::move(scanner.m_zeroed);
            p.zeroedColumn = scanner.m_zeroedColumn;
        }
    };
    pool.run(readPart);

    // Do the parts join up?
    const char* at = m_p;
    int done = 0;
    int joined = 0;
    for (; joined < parts && done < m_rows; ++joined) {
        const Part& p = part[static_cast<std::size_t>(joined)];
        if (!p.ok || p.firstRow != done || begin[static_cast<std::size_t>(joined)] != at) return false;
        done += p.rowsRead;
        at = p.end;
    }
    if (done != m_rows) return false;
    for (int k = 0; k < joined; ++k) {
        for (std::string& label : part[static_cast<std::size_t>(k)].labels) m_rowLabels.push_back(std::move(label));
        m_rowCuts.append(part[static_cast<std::size_t>(k)].cuts);
        const Part& p = part[static_cast<std::size_t>(k)];
        if (m_zeroed.count == 0 && p.zeroed.count > 0) m_zeroedColumn = p.zeroedColumn;
        m_zeroed.append(p.zeroed);
    }
    m_p = at;
    m_fieldEnd = at;
    m_out = values + static_cast<std::int64_t>(m_rows) * m_columns;
    return true;
}

Result<DataTable> TableScanner::scan() {
    DataTable table;
    if (!readHeader() || !prepareStorage(table) || !readColumnLabels()) return m_error;
    if (!readRowsInParts())
        for (int i = 0; i < m_rows; ++i)
            if (!readRowLabel(i) || !readValues()) return m_error;
    if (!m_out) {
        // Unreachable while the size bound above holds; kept so that a short file never opens.
        m_rowKnown = false;
        m_column = -1;
        fail(m_header, "the header asks for " + m_rowsToken + " rows and " + m_columnsToken +
                           " columns, more than the file holds");
        return m_error;
    }
    table.rows = m_rows;
    table.columns = m_columns;
    table.rowLabels = std::move(m_rowLabels);
    table.columnLabels = std::move(m_columnLabels);
    return table;
}

std::string TableScanner::trailingTextNotice() const {
    // An editor of the old systems may end the text with Ctrl+Z; NUL bytes pad some copies.
    const auto blank = [](char c) { return isSpace(c) || c == '\x1A' || c == '\0'; };
    const char* p = m_p;
    while (p != m_end && blank(*p)) ++p;
    if (p == m_end) return {};
    // The lines with anything on them; the text is read as before, the user is told.
    const int first = lineAt(p);
    int lines = 0;
    bool inLine = false;
    for (; p != m_end; ++p) {
        if (*p == '\n') inLine = false;
        else if (!blank(*p) && !inLine) {
            inLine = true;
            ++lines;
        }
    }
    const std::string stated = "the first line states " + std::to_string(m_rows) + (m_rows == 1 ? " row" : " rows");
    if (lines == 1) return stated + "; 1 more line after them (line " + std::to_string(first) + ") was not read";
    return stated + "; " + std::to_string(lines) + " more lines after them (from line " + std::to_string(first) +
           ") were not read";
}

std::vector<std::string> TableScanner::labelCutNotices(const DataTable& table) const {
    std::vector<std::string> out;
    const auto note = [&](const LabelCuts& cuts, const char* one, const char* many,
                          const std::vector<std::string>& labels) {
        if (cuts.indices.empty()) return;
        out.push_back(labelCutNotice(cuts, lineAt(m_begin + cuts.firstPlace), one, many, labels, true));
    };
    note(m_columnCuts, "column label", "column labels", table.columnLabels);
    note(m_rowCuts, "row label", "row labels", table.rowLabels);
    return out;
}

std::string TableScanner::zeroedValuesNotice(const DataTable& table) const {
    if (m_zeroed.count == 0) return {};
    ZeroedValues zeroed = m_zeroed;
    if (m_zeroedColumn >= 0 && m_zeroedColumn < static_cast<int>(table.columnLabels.size()))
        zeroed.firstColumn = "'" + table.columnLabels[static_cast<std::size_t>(m_zeroedColumn)] + "'";
    return tamix::zeroedValuesNotice(zeroed, lineAt(m_begin + zeroed.firstPlace));
}

constexpr std::size_t kMaxStreamBytes = std::size_t{1} << 30;

using FileBuffer = std::vector<char, LargeAllocator<char>>;

// Regular files from this size on are read in pieces of kReadPiece bytes on several threads:
// the copying out of the system's cache and the first touch of the fresh memory are most of
// the time of reading, and they spread well.
constexpr std::size_t kReadInPartsFrom = std::size_t{16} << 20;
constexpr std::size_t kReadPiece = std::size_t{8} << 20;

// Bytes 0 .. count-1 of a regular file, without moving its position. False when any piece
// comes short or fails (the file changed, or a read error): the caller then reads it plainly,
// which meets the same end and reports it.
bool readInParts(int fd, char* to, std::size_t count) {
    const std::size_t pieces = (count + kReadPiece - 1) / kReadPiece;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> whole{true};
    auto work = [&](int) {
        for (std::size_t k = next.fetch_add(1); k < pieces && whole.load(); k = next.fetch_add(1)) {
            std::size_t at = k * kReadPiece;
            const std::size_t end = std::min(count, at + kReadPiece);
            while (at < end) {
                const ssize_t n = ::pread(fd, to + at, end - at, static_cast<off_t>(at));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    whole = false;
                    break;
                }
                at += static_cast<std::size_t>(n);
            }
        }
    };
    const int threads = static_cast<int>(std::min<std::size_t>(pieces, static_cast<std::size_t>(threadCount({}))));
    ThreadPool pool(std::max(threads, 1) - 1);
    pool.run(work);
    return whole;
}

// The bytes of fd into text[0 .. size-1]; text may be longer.
Result<void> readAll(int fd, FileBuffer& text, std::size_t& size, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        return Error{ErrorCode::Io, "Cannot open '" + path + "': " + std::strerror(EISDIR), 0};
    size = 0;
    std::size_t chunk = std::size_t{1} << 16;
    if (S_ISREG(st.st_mode) && st.st_size > 0) chunk = static_cast<std::size_t>(st.st_size) + 1;
    if (S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) >= kReadInPartsFrom) {
        const auto expected = static_cast<std::size_t>(st.st_size);
        text.resize(expected + 1);
        if (readInParts(fd, text.data(), expected) && ::lseek(fd, static_cast<off_t>(expected), SEEK_SET) >= 0) {
            size = expected;
            chunk = 1;  // room for the read that finds the end (or that the file grew)
        }
    }
    for (;;) {
        if (text.size() - size < chunk) text.resize(size + chunk);
        const ssize_t n = ::read(fd, text.data() + size, text.size() - size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Error{ErrorCode::Io, "Cannot read '" + path + "': " + std::strerror(errno), 0};
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
        chunk = std::size_t{1} << 16;
        // A pipe or device may never end (/dev/zero); stop long before memory runs out.
        if (!S_ISREG(st.st_mode) && size > kMaxStreamBytes)
            return Error{ErrorCode::Io, "Cannot read '" + path + "': it does not end within 1 GiB", 0};
    }
    return {};
}

}  // namespace

Result<DataTable> readTableText(std::string_view text, char separator, const ParallelOptions& options,
                                std::vector<std::string>* notices) {
    // Editors on other systems often begin a UTF-8 text with a byte-order mark; it is not part
    // of the header.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    try {
        TableScanner scanner(text, separator, threadCount(options));
        Result<DataTable> table = scanner.scan();
        if (table && notices) {
            for (std::string& notice : scanner.labelCutNotices(*table)) notices->push_back(std::move(notice));
            if (std::string notice = scanner.zeroedValuesNotice(*table); !notice.empty())
                notices->push_back(std::move(notice));
            if (std::string notice = scanner.trailingTextNotice(); !notice.empty())
                notices->push_back(std::move(notice));
        }
        return table;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    } catch (const std::length_error&) {
        return notEnoughMemory();
    }
}

Result<DataTable> readTable(std::istream& in, char separator) {
    std::string text;
    try {
        const auto here = in.tellg();
        if (here != std::streampos(-1) && in.seekg(0, std::ios::end)) {
            const auto there = in.tellg();
            in.seekg(here);
            if (there > here) {
                text.resize(static_cast<std::size_t>(there - here));
                in.read(text.data(), static_cast<std::streamsize>(text.size()));
                text.resize(static_cast<std::size_t>(in.gcount()));
            }
        }
        in.clear(in.rdstate() & std::ios::badbit);
        std::vector<char> chunk(std::size_t{1} << 16);
        while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
            text.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    } catch (const std::length_error&) {
        return notEnoughMemory();
    }
    if (in.bad()) return Error{ErrorCode::Io, "Cannot read the table: the stream failed", 0};
    return readTableText(text, separator);
}

Result<FileText> readFileText(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Error{ErrorCode::Io, "Cannot open '" + path + "': " + std::strerror(errno), 0};
    FileBuffer text;
    std::size_t size = 0;
    Result<void> read;
    try {
        read = readAll(fd, text, size, path);
    } catch (const std::bad_alloc&) {
        read = notEnoughMemory();
    } catch (const std::length_error&) {
        read = notEnoughMemory();
    }
    ::close(fd);
    if (!read) return read.error();
    return FileText(std::move(text), size);
}

Result<DataTable> readTableFile(const std::string& path, char separator) {
    auto text = readFileText(path);
    if (!text) return text.error();
    auto table = readTableText(*text, separator);
    if (!table) return table.error();
    table->path = path;
    return table;
}

}  // namespace tamix
