/*
 * Picks a reader for a table, by the file's extension first and otherwise by its first line, and
 * returns either reader's result as one LoadedTable. Loading a file reads its bytes and hands them
 * to the text loader, which settles the format, runs one reader and takes over its table and
 * notices. A reader's error is returned at once, without a table.
 */
#include "core/document/table_loader.h"

#include "core/base/ascii.h"
#include "core/document/table_reader.h"

namespace tamix {
namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The extension keeps its dot, in lower case: "A.CSV" gives ".csv". A dot before the last slash
// belongs to a directory, so "v1.2/data" has none.
std::string lowerExtension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return lowerAscii(std::string_view(path).substr(dot));
}

// The first line holds two whole numbers parted by the separator or white space, and nothing
// after them but white space or separators.
bool startsWithCounts(std::string_view text, char separator) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    std::size_t p = 0;
    const auto skipBlank = [&] {
        while (p < text.size() && isSpace(text[p])) ++p;
    };
    const auto count = [&] {
        if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
        const std::size_t digits = p;
        while (p < text.size() && isAsciiDigit(text[p])) ++p;
        return p > digits;
    };
    // White space here includes line ends, so blank lines before the counts are passed over.
    skipBlank();
    if (!count()) return false;
    const std::size_t afterFirst = p;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    if (p < text.size() && text[p] == separator) ++p;
    // Something must part the counts: "12+5" is refused, though the sign could begin a second
    // count.
    if (p == afterFirst) return false;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    if (!count()) return false;
    // With ',' as separator, "10,4,," passes, while "10,4,7" fails at the 7.
    for (; p < text.size() && text[p] != '\n'; ++p)
        if (!isSpace(text[p]) && text[p] != separator) return false;
    return true;
}

}  // namespace

TableFormat chooseTableFormat(const std::string& path, std::string_view text, char separator) {
    const std::string ext = lowerExtension(path);
    if (ext == ".csv" || ext == ".tsv") return TableFormat::Delimited;
    if (ext == ".tab") return TableFormat::Table;
    return startsWithCounts(text, separator) ? TableFormat::Table : TableFormat::Delimited;
}

DelimitedOptions delimitedOptionsFor(const std::string& path, DelimitedOptions given) {
    // A delimiter of 0 means none was given; a given one wins over the extension.
    if (given.delimiter == 0 && lowerExtension(path) == ".tsv") given.delimiter = '\t';
    return given;
}

Result<LoadedTable> loadTableText(std::string_view text, const std::string& path, const TableReadOptions& options) {
    LoadedTable out;
    out.format = options.format.value_or(chooseTableFormat(path, text, options.separator));
    if (out.format == TableFormat::Table) {
        auto table = readTableText(text, options.separator, {}, &out.notices);
        if (!table) return table.error();
        out.table = std::move(*table);
    } else {
        auto read = readDelimitedText(text, delimitedOptionsFor(path, options.delimited));
        if (!read) return read.error();
        out.table = std::move(read->table);
        out.choices = read->choices;
        out.notices = std::move(read->notices);
    }
    // Set after the branches, since moving the reader's table in replaces the whole DataTable.
    out.table.path = path;
    return out;
}

Result<LoadedTable> loadTableFile(const std::string& path, const TableReadOptions& options) {
    auto text = readFileText(path);
    if (!text) return text.error();
    return loadTableText(*text, path, options);
}

}  // namespace tamix
