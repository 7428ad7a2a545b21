#pragma once
// The table file reader. With separator S a table file is
//
//   R S C                      the number of rows and of columns, each 1 to 32767
//   (an empty line)
//   S label S label S ... S    one label per column, each followed by S
//   label S value S value ...  one line per row: its label, then C values, each preceded by S
//
// and is read as if scanned with the formats "%d" S "%d\n\n" S, then "%[^" S "\n]" S per column
// label, "\n", then per row "%[^" S "]", S "%f" per value and "\n". So white space in a format
// matches any run of white space (none included); numbers skip leading white space; a label is
// at least one character and does not skip it; every other character must match exactly.
// A tab or space separator is therefore white space itself and gives a loose layout (missing
// empty line, values split over lines, trailing tabs all read); any other separator must stand
// exactly where it belongs. CR LF and LF line ends read alike. Text after the last row is not
// read (a stored file may hold notes there); a notice says how many lines that leaves out.
//
// Labels keep their bytes; one longer than 40 bytes is cut to 40 bytes, or fewer so as not to
// split a UTF-8 sequence, and a notice says how many row and column labels were cut, which was
// the first and whether the cut made any equal to another label. A value is an optional sign, digits with an optional ".", and an
// optional exponent ("nan", "inf" and hexadecimal numbers are not numbers); it is stored as the
// nearest 32-bit float. A value too large for single precision (1e39) is refused, the message
// naming the largest a table holds; one too small (1e-50) reads as the nearest float, zero or
// subnormal, keeping its sign, and a notice says how many read as 0 and where the first stood.
//
// A file that does not follow the format is refused with an Error of code BadFormat whose line
// is set and whose text names the line, the row and column where known and what was expected:
// "line 7, row 'r5', column 'C': 'NA' is not a number". The caller names the file.
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/parallel.h"
#include "core/document/data_table.h"
#include "core/base/result.h"

namespace tamix {

Result<DataTable> readTable(std::istream& in, char separator);
// The whole file already in memory. The rows of a large text are read on up to options'
// threads, with the same result, bit for bit, and the same errors. *notices gets the
// notices of cut labels, then that of values read as 0 for being too small, then "the first
// line states 5 rows; 2 more lines after them (from line 9) were not read" when lines with
// anything but white space follow the stated rows.
Result<DataTable> readTableText(std::string_view text, char separator, const ParallelOptions& options = {},
                                std::vector<std::string>* notices = nullptr);
// Sets DataTable::path. A file that cannot be opened or read gives an Io error naming the path
// and the reason; so does a pipe or device that has not ended after 1 GiB (/dev/zero).
Result<DataTable> readTableFile(const std::string& path, char separator);

// The bytes of a whole file, read as they are.
class FileText {
public:
    FileText() = default;
    FileText(std::vector<char, LargeAllocator<char>> bytes, std::size_t size)
        : m_bytes(std::move(bytes)), m_size(size) {}

    std::string_view view() const { return {m_bytes.data(), m_size}; }
    operator std::string_view() const { return view(); }
    std::size_t size() const { return m_size; }

private:
    std::vector<char, LargeAllocator<char>> m_bytes;
    std::size_t m_size = 0;
};

// The whole file as it is, with the same Io errors; what every reader of files starts from.
// A large regular file is read in parts on several threads.
Result<FileText> readFileText(const std::string& path);

}  // namespace tamix
