#pragma once
// Writing the analysed selection as a table file, tab-separated, for the table reader:
//
//   objectCount TAB descriptorCount           then an empty line
//   TAB label TAB label TAB ...               the descriptors' labels
//   label TAB value TAB value TAB ...         one line per object, W(k, j) as "%.7g"
//
// with CR LF line ends. The rows are the analysed objects and the columns the descriptors, so a
// column analysis is written transposed. A value that is not a finite number (a transformation
// left it undefined, "nan", or infinite) could not be read back: such a table is refused, naming
// its first such cell, before anything is written.
//
// So that the file reads back label for label, a tab or line end inside a label is written as
// a space, and a label of white space only (possible in a file read with another separator) as
// "_"; the reader would otherwise take the next field for it.
#include <optional>
#include <string>

#include "core/app/option_settings.h"
#include "core/document/huge_array.h"
#include "core/document/selection.h"
#include "core/base/result.h"
#include "core/output/text_writer.h"

namespace tamix {

// The first value, in the order the file is written, that is NaN or infinite.
struct UndefinedCell {
    int object;      // the row of the saved file
    int descriptor;  // its column
    float value;
};
std::optional<UndefinedCell> firstUndefinedCell(const Selection& selection, const HugeArray& working);

// The same data as CSV, for spreadsheets, R and pandas: a header row whose first cell (above
// the labels) is empty and then the descriptors' labels, one row per object with its label and
// its values as "%.7g", commas between fields, '.' as the decimal mark, UTF-8 and CR LF. A field
// holding a comma, a quote or white space at its ends is quoted with its quotes doubled; line
// ends in labels become spaces. A value that is not finite is written as NA, which the
// delimited reader takes as missing. It reads back into the same table.
Result<void> writeCsv(TextWriter& out, const Selection& selection, const HugeArray& working);

enum class SaveFormat { Table, Csv };
// Csv for a name ending in .csv (in any case), else Table.
SaveFormat saveFormatFor(const std::string& path);

// `working` is the selection's working matrix: descriptorCount rows by objectCount columns.
// Refuses a selection without objects or descriptors, whose table would not read back.
Result<void> writeTable(TextWriter& out, const Selection& selection, const HugeArray& working);

// Transforms the selection with the settings, writes it and commits the file, so that an
// existing file is replaced only by a whole table. Failures name the path and the reason.
Result<void> saveSelection(const std::string& path, const Selection& selection, const OptionSettings& settings,
                           SaveFormat format = SaveFormat::Table);

}  // namespace tamix
