/*
 * Obtains and frees the large blocks behind the array types, and builds those arrays with their
 * sizes checked. The factories of the float array all go through one builder, which picks the
 * element count and whether values are zeroed. Failed requests come back as an Error, with no
 * partly built array.
 */
#include "core/document/huge_array.h"

#include <cstdlib>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tamix {

namespace {
// Allocation and freeing both compare against this size, so they must keep using the same one.
constexpr std::size_t kLargeRequest = std::size_t{4} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}  // namespace

void* allocateLarge(std::size_t bytes) {
    if (bytes < kLargeRequest) return ::operator new(bytes);
    // aligned_alloc is given a multiple of its alignment: 5 MB becomes 6 MB.
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (!p) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only advice: without huge pages the memory works the same, only slower.
    (void)madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return p;
}

// The size must be the one that was requested, since it alone tells which allocator the block came
// from.
void freeLarge(void* p, std::size_t bytes) {
    if (bytes < kLargeRequest) ::operator delete(p);
    else std::free(p);
}

Result<HugeArray> HugeArray::make(int rows, int columns, bool triangle, bool setValues) {
    if (rows < 0 || columns < 0) return Error{ErrorCode::Invalid, "Negative matrix size", 0};
    HugeArray a;
    // Widened before multiplying, as an int product could overflow; a triangle of 4 items needs 4
    // * 3 / 2 = 6 elements.
    const std::int64_t count = !triangle  ? static_cast<std::int64_t>(rows) * columns
                               : rows < 2 ? 0
                                          : static_cast<std::int64_t>(rows) * (rows - 1) / 2;
    if (auto r = setValues ? tryResize(a.m_data, count) : tryResizeToFill(a.m_data, count); !r) return r.error();
    a.m_rows = rows;
    a.m_columns = columns;
    a.m_triangle = triangle;
    return a;
}

Result<HugeArray> HugeArray::matrix(int rows, int columns) { return make(rows, columns, false, true); }

Result<HugeArray> HugeArray::matrixToFill(int rows, int columns) { return make(rows, columns, false, false); }

Result<HugeArray> HugeArray::triangle(int n) { return make(n, 0, true, true); }

Result<HugeArray> HugeArray::triangleToFill(int n) { return make(n, 0, true, false); }

Result<HugeShortArray> HugeShortArray::matrix(int rows, int columns) {
    if (rows < 0 || columns < 0) return Error{ErrorCode::Invalid, "Negative matrix size", 0};
    HugeShortArray a;
    if (auto r = tryResize(a.m_data, static_cast<std::int64_t>(rows) * columns); !r) return r.error();
    a.m_columns = columns;
    return a;
}

}  // namespace tamix
