#pragma once
// The one place that decides which reader reads a table: the desktop program and tamix-batch
// both open files through it.
//
// A name ending in .csv or .tsv goes to the delimited-text reader, one ending in .tab to the
// table format's reader; any other file is known by its content: the table format begins with
// its two counts on the first line. A .tsv file is tab-separated unless a delimiter is given.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/document/data_table.h"
#include "core/document/delimited_reader.h"

namespace tamix {

enum class TableFormat { Table, Delimited };

struct TableReadOptions {
    std::optional<TableFormat> format;  // given: no choice is made
    char separator = '\t';              // the table format's data separator
    DelimitedOptions delimited;
};

struct LoadedTable {
    DataTable table;
    TableFormat format = TableFormat::Table;
    DelimitedChoices choices;          // what the delimited reader took, when it read the table
    std::vector<std::string> notices;  // columns left out, objects or descriptors dropped
};

TableFormat chooseTableFormat(const std::string& path, std::string_view text, char separator);

// The delimited options a file's name implies, the given ones kept: a tab for .tsv.
DelimitedOptions delimitedOptionsFor(const std::string& path, DelimitedOptions given);

// Errors of the readers unchanged (BadFormat with the line; the caller names the file).
Result<LoadedTable> loadTableText(std::string_view text, const std::string& path, const TableReadOptions& options);
// Sets DataTable::path; Io errors name the path.
Result<LoadedTable> loadTableFile(const std::string& path, const TableReadOptions& options);

}  // namespace tamix
