#pragma once
// The delimited-text reader: tables as spreadsheets, R (write.csv, write.csv2, write.table) and
// pandas write them, read into the same DataTable as a table file.
//
// - Fields are parted by one delimiter: comma, semicolon, tab or vertical bar, found from the
//   first lines unless given; a single space where none of those parts the header (R's
//   write.table). Quoting is RFC 4180's: a field in double quotes may hold the
//   delimiter, doubled quotes and line ends; a line end inside a label becomes a space.
//   Unquoted fields are trimmed of spaces (and of tabs unless the tab is the delimiter).
//   LF, CR LF and CR line ends all read; blank lines are skipped, and so are lines of empty
//   unquoted fields only (the rows a spreadsheet writes below a table).
// - The decimal mark is "." or ","; "," is taken when the delimiter is not a comma and the
//   numbers of the first lines use commas, unless it is given.
// - Numbers formatted with their whole digits grouped in thousands ("1,234.5", "1.234,5",
//   "1 234,5" with a space, U+00A0 or U+202F) are read where the form is unambiguous: groups
//   of exactly three digits after a first group of one to three, a mark other than the
//   decimal mark, one mark throughout a column. A notice names the columns. "1.234" with a
//   decimal point stays 1.234.
// - The first row names the descriptors. The first column holds the object labels when its
//   header cell is empty, the header has one field fewer than the rows (write.table's row
//   names), or any of its cells is neither a number nor missing; otherwise the objects are
//   labelled 1, 2, ... by their row. The choice may also be given.
// - Every other column whose cells are all numbers or missing is a descriptor; a column with
//   any other cell is left out with a notice that names it (and its first such cell, when
//   others are numbers: R's Inf), and so is a column without a name
//   whose every cell is empty (the columns a spreadsheet writes beside a table).
// - Missing values are empty cells and NA, NaN, N/A and ? in any case. The policy refuses
//   them (naming the line, the row label and the column), or drops the objects or the
//   descriptors that have one, with a notice saying how many.
// - Object labels that repeat are kept, with a notice naming the first and its rows, and
//   saying so when labels longer than 40 bytes were cut to it.
// - UTF-16 with a byte-order mark (either order) is read; a UTF-8 mark is skipped; a text that
//   is not valid UTF-8 is read as Windows-1252. Labels come out as UTF-8. A NUL byte (UTF-16
//   without its mark) is refused.
// - Numbers follow the table file's rules (finite, within single precision); labels are cut
//   to 40 bytes, never inside a character, with a notice for the object labels and one for the
//   descriptor names that were cut (how many, the first); a table holds at most 32,767 objects and descriptors.
//
// Refusals are Errors of code BadFormat whose text and line name the line: ragged rows (both
// counts), an unclosed quote (the line where it opened), an empty text, a header without rows,
// no numeric column, a missing value under the refusing policy, too many objects or
// descriptors, a value beyond single precision.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/document/data_table.h"

namespace tamix {

enum class MissingPolicy { Refuse, DropObjects, DropDescriptors };
enum class LabelColumn { Detect, First, None };

// What the caller asks for; 0 leaves the delimiter or the decimal mark to be detected.
struct DelimitedOptions {
    char delimiter = 0;
    char decimal = 0;
    LabelColumn labelColumn = LabelColumn::Detect;
    MissingPolicy missing = MissingPolicy::Refuse;
};

// The choices a read made, detected ones filled in. Given back as options, they read the same
// text the same way.
struct DelimitedChoices {
    char delimiter = ',';
    char decimal = '.';
    bool labelColumn = true;
    MissingPolicy missing = MissingPolicy::Refuse;
    bool windows1252 = false;  // the text was not UTF-8

    DelimitedOptions asOptions() const {
        return DelimitedOptions{delimiter, decimal, labelColumn ? LabelColumn::First : LabelColumn::None, missing};
    }
};

struct DelimitedTable {
    DataTable table;
    DelimitedChoices choices;
    std::vector<std::string> notices;  // columns left out, objects or descriptors dropped
};

Result<DelimitedTable> readDelimitedText(std::string_view text, const DelimitedOptions& options);

// The first rows of a text as the reader takes them, for an import dialog.
enum class ColumnRole { Label, Descriptor, LeftOut, Dropped };

struct DelimitedPreview {
    DelimitedChoices choices;
    std::vector<std::string> names;              // every column's header cell ("" above the labels)
    std::vector<ColumnRole> roles;               // one per column
    std::vector<std::vector<std::string>> rows;  // the first rows' cells as read
    std::vector<std::vector<bool>> missing;      // which of those cells are missing values
    std::vector<bool> rowDropped;                // rows the drop-objects policy leaves out
    std::vector<std::string> notices;            // as the read would give them
    std::optional<Error> error;                  // the read's refusal, if it refuses
};

DelimitedPreview previewDelimitedText(std::string_view text, const DelimitedOptions& options, int maxRows);

// The choices as words, for a settings file: "semicolon comma first refuse" (delimiter: comma,
// semicolon, tab, bar, space; decimal mark: point, comma; labels: first, none; missing:
// refuse, drop-objects, drop-descriptors). Decoding refuses anything else.
std::string encodeChoices(const DelimitedChoices& choices);
std::optional<DelimitedChoices> decodeChoices(std::string_view text);

// "comma", "semicolon", "tab", "vertical bar", or the character in quotes.
std::string delimiterName(char delimiter);

}  // namespace tamix
