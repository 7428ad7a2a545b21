#include "document/huge_array.h"

namespace tamix {

Result<HugeArray> HugeArray::matrix(int rows, int columns) {
    if (rows < 0 || columns < 0) return Error{ErrorCode::Invalid, "Negative matrix size", 0};
    HugeArray a;
    if (auto r = tryResize(a.m_data, static_cast<std::int64_t>(rows) * columns); !r) return r.error();
    a.m_rows = rows;
    a.m_columns = columns;
    return a;
}

Result<HugeArray> HugeArray::triangle(int n) {
    if (n < 0) return Error{ErrorCode::Invalid, "Negative matrix size", 0};
    HugeArray a;
    const std::int64_t count = n < 2 ? 0 : static_cast<std::int64_t>(n) * (n - 1) / 2;
    if (auto r = tryResize(a.m_data, count); !r) return r.error();
    a.m_rows = n;
    a.m_triangle = true;
    return a;
}

Result<HugeShortArray> HugeShortArray::matrix(int rows, int columns) {
    if (rows < 0 || columns < 0) return Error{ErrorCode::Invalid, "Negative matrix size", 0};
    HugeShortArray a;
    if (auto r = tryResize(a.m_data, static_cast<std::int64_t>(rows) * columns); !r) return r.error();
    a.m_columns = columns;
    return a;
}

}  // namespace tamix
