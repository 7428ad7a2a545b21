#pragma once
// Tiny in-memory tables for the document tests.
#include <numeric>
#include <string>
#include <vector>

#include "core/document/data_table.h"
#include "core/document/selection.h"

namespace tamix::test {

// A rows x columns table filled row by row from values, labelled R0.. and C0.. unless given.
inline DataTable makeTable(int rows, int columns, const std::vector<float>& values,
                           std::vector<std::string> rowLabels = {}, std::vector<std::string> columnLabels = {}) {
    DataTable t;
    if (!t.allocate(rows, columns)) return t;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) t.values.At(r, c) = values[static_cast<std::size_t>(r * columns + c)];
    for (int r = 0; r < rows; ++r)
        t.rowLabels[r] = r < static_cast<int>(rowLabels.size()) ? rowLabels[r] : "R" + std::to_string(r);
    for (int c = 0; c < columns; ++c)
        t.columnLabels[c] = c < static_cast<int>(columnLabels.size()) ? columnLabels[c] : "C" + std::to_string(c);
    return t;
}

// Every row and column in table order, made by hand (independent of makeFullSelection).
inline const char* orientationName(Orientation o) { return o == Orientation::Columns ? "columns" : "rows"; }

inline Selection selectAll(const DataTable& t, Orientation orientation) {
    Selection s;
    s.document = &t;
    s.orientation = orientation;
    const bool columns = orientation == Orientation::Columns;
    s.objectCount = columns ? t.columns : t.rows;
    s.descriptorCount = columns ? t.rows : t.columns;
    s.objectIndex.resize(static_cast<std::size_t>(s.objectCount));
    s.descriptorIndex.resize(static_cast<std::size_t>(s.descriptorCount));
    std::iota(s.objectIndex.begin(), s.objectIndex.end(), std::int16_t{0});
    std::iota(s.descriptorIndex.begin(), s.descriptorIndex.end(), std::int16_t{0});
    for (int o = 0; o < s.objectCount; ++o) s.labels.push_back(columns ? t.columnLabels[o] : t.rowLabels[o]);
    return s;
}

}  // namespace tamix::test
