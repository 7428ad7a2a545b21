#pragma once
// One table as read from a table file: labels for every row and column (at most
// kMaxLabelLength bytes each) and rows x columns single-precision values.
#include <string>
#include <vector>

#include "core/document/huge_array.h"

namespace tamix {

constexpr int kMaxLabelLength = 40;
constexpr int kMaxTableCount = 32767;  // rows and columns are 16-bit counts

struct DataTable {
    int rows = 0;
    int columns = 0;
    std::vector<std::string> rowLabels;
    std::vector<std::string> columnLabels;
    HugeArray values;  // matrix form, rows x columns
    std::string path;  // the file the table was read from

    // Sizes the labels and the values for rows x columns; "Not enough Memory" on failure.
    Result<void> allocate(int rowCount, int columnCount) {
        try {
            rowLabels.assign(static_cast<std::size_t>(rowCount), std::string());
            columnLabels.assign(static_cast<std::size_t>(columnCount), std::string());
        } catch (const std::bad_alloc&) {
            return notEnoughMemory();
        }
        auto v = HugeArray::matrix(rowCount, columnCount);
        if (!v) return v.error();
        values = std::move(*v);
        rows = rowCount;
        columns = columnCount;
        return {};
    }
};

}  // namespace tamix
