/*
 * Turns the working matrix of a selection into text, line by line, either as the tab-separated
 * table or as CSV. Both writers first run checkWorking, then build each line in one reused string
 * and hand it to the TextWriter. They differ on NaN and infinity: writeTable scans the whole
 * matrix beforehand and refuses, while writeCsv writes NA and goes on. saveSelection joins the
 * steps, running the transformation and the chosen writer inside the callback that fills the file.
 */
#include "core/document/table_writer.h"

#include <cmath>
#include <new>

#include "core/base/ascii.h"
#include "core/document/transform.h"
#include "core/output/number_format.h"

namespace tamix {
namespace {

// Spaces and line-end characters only, or nothing: a label a reader could not tell apart.
bool isAllWhiteSpace(const std::string& s) {
    // The range '\t' to '\r' also takes in line feed, vertical tab and form feed. A UTF-8 byte
    // above 127 falls outside it whether char is signed or not, so accented labels count as text.
    for (const char c : s)
        if (c != ' ' && (c < '\t' || c > '\r')) return false;
    return true;
}

// The label followed by its tab.
void appendLabel(std::string& line, const std::string& label) {
    // Must come before the replacement below: a label "\t" would otherwise become a single space
    // instead of "_". An empty label takes this path too.
    if (isAllWhiteSpace(label)) {
        line += "_\t";
        return;
    }
    for (const char c : label) line += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
    line += '\t';
}

std::string labelOf(const std::string& label) { return isAllWhiteSpace(label) ? std::string("_") : label; }

// Quoted where a reader would otherwise split, unquote or trim it.
void appendCsvField(std::string& line, const std::string& text) {
    // The empty test guards front() and back(), which are undefined on an empty string. An empty
    // text is put out as nothing, without quotes.
    bool quote = !text.empty() &&
                 (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' || text.back() == '\t');
    for (const char c : text) quote = quote || c == ',' || c == '"';
    if (!quote) {
        for (const char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
        return;
    }
    line += '"';
    // For example, a"b,c comes out as "a""b,c".
    for (const char c : text) {
        if (c == '"') line += '"';
        line += (c == '\n' || c == '\r') ? ' ' : c;
    }
    line += '"';
}

Result<void> checkWorking(const Selection& selection, const HugeArray& working) {
    if (auto ok = checkSelection(selection); !ok) return ok;
    const int objects = selection.objectCount;
    const int descriptors = selection.descriptorCount;
    // Descriptors are the rows and objects the columns, which is why values are read as At(k, j).
    // Labels may outnumber the objects, but fewer would let the row loops index past their end.
    if (working.rows() != descriptors || working.columns() != objects ||
        selection.labels.size() < static_cast<std::size_t>(objects))
        return Error{ErrorCode::Invalid, "The working matrix does not fit the selection", 0};
    if (objects == 0 || descriptors == 0)
        return Error{ErrorCode::Invalid,
                     objects == 0 ? "There are no objects to save" : "There are no descriptors to save", 0};
    return {};
}

}  // namespace

std::optional<UndefinedCell> firstUndefinedCell(const Selection& selection, const HugeArray& working) {
    // Objects form the outer loop to follow the written order: with NaN at object 0, descriptor 3
    // and at object 1, descriptor 0, the former is returned.
    for (int j = 0; j < selection.objectCount; ++j)
        for (int k = 0; k < selection.descriptorCount; ++k)
            if (!std::isfinite(working.At(k, j))) return UndefinedCell{j, k, working.At(k, j)};
    return std::nullopt;
}

SaveFormat saveFormatFor(const std::string& path) {
    // Without this test, size() - 4 would wrap around for a shorter name and substr would throw.
    if (path.size() < 4) return SaveFormat::Table;
    return lowerAscii(std::string_view(path).substr(path.size() - 4)) == ".csv" ? SaveFormat::Csv : SaveFormat::Table;
}

Result<void> writeCsv(TextWriter& out, const Selection& selection, const HugeArray& working) {
    if (auto ok = checkWorking(selection, working); !ok) return ok;
    try {
        const DataTable& table = *selection.document;
        std::string line;
        for (int k = 0; k < selection.descriptorCount; ++k) {
            const auto d = static_cast<std::size_t>(selection.descriptorIndex[k]);
            // The comma goes before each label, so labels A and B give ",A,B" with the first cell
            // empty.
            line += ',';
            appendCsvField(line, selection.columnAnalysis() ? table.rowLabels[d] : table.columnLabels[d]);
        }
        line += '\n';
        out.put(line);
        for (int j = 0; j < selection.objectCount; ++j) {
            line.clear();
            appendCsvField(line, selection.labels[static_cast<std::size_t>(j)]);
            for (int k = 0; k < selection.descriptorCount; ++k) {
                line += ',';
                // The matrix is indexed by position k within the selection; only the labels go
                // through descriptorIndex to the document's own numbering.
                const float v = working.At(k, j);
                if (std::isfinite(v)) line += formatG(static_cast<double>(v), 7);
                else line += "NA";
            }
            line += '\n';
            out.put(line);
        }
    } catch (const std::bad_alloc&) {
        // Earlier lines may already have been passed to out, so an error here means the output is
        // incomplete.
        return notEnoughMemory();
    }
    return {};
}

Result<void> writeTable(TextWriter& out, const Selection& selection, const HugeArray& working) {
    if (auto ok = checkWorking(selection, working); !ok) return ok;
    const int objects = selection.objectCount;
    const int descriptors = selection.descriptorCount;
    const DataTable& table = *selection.document;
    const auto descriptorLabel = [&](int k) -> const std::string& {
        const auto d = static_cast<std::size_t>(selection.descriptorIndex[k]);
        // In a column analysis the descriptors are the document's rows, so their names come from
        // rowLabels.
        return selection.columnAnalysis() ? table.rowLabels[d] : table.columnLabels[d];
    };
    // Checked before a byte is put out: the table file holds numbers only, and a file that
    // could not be read back, or half a table on standard output, would be worse than none.
    if (const auto cell = firstUndefinedCell(selection, working)) {
        return Error{ErrorCode::Invalid,
                     "Nothing was written: row '" + labelOf(selection.labels[static_cast<std::size_t>(cell->object)]) +
                         "', column '" + labelOf(descriptorLabel(cell->descriptor)) + "' is '" +
                         formatG(static_cast<double>(cell->value), 7) +
                         "' after the transformations, and a table file holds numbers only",
                     0};
    }
    try {
        // Three objects and descriptors A and B give "3\t2\n\n\tA\tB\t\n": the tab after the empty
        // line is the separator the reader expects before the first label.
        std::string line = formatInt(objects) + "\t" + formatInt(descriptors) + "\n\n\t";
        for (int k = 0; k < descriptors; ++k) appendLabel(line, descriptorLabel(k));
        line += '\n';
        out.put(line);
        for (int j = 0; j < objects; ++j) {
            line.clear();
            appendLabel(line, selection.labels[static_cast<std::size_t>(j)]);
            for (int k = 0; k < descriptors; ++k) {
                line += formatG(static_cast<double>(working.At(k, j)), 7);
                // Each value ends with a tab, the last included, as each label does.
                line += '\t';
            }
            line += '\n';
            out.put(line);
        }
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
    return {};
}

Result<void> saveSelection(const std::string& path, const Selection& selection, const OptionSettings& settings,
                           SaveFormat format) {
    // The file first, so that a path that cannot be written is known before the transformation.
    return writeTextFileWith(path, [&](TextWriter& out) -> Result<void> {
        auto working = Transform(selection, settings);
        if (!working) return working.error();
        // The format is taken as given and not compared with the path's ending; a caller wanting
        // that match can use saveFormatFor.
        return format == SaveFormat::Csv ? writeCsv(out, selection, *working) : writeTable(out, selection, *working);
    });
}

}  // namespace tamix
