#include "core/document/huge_array.h"

#include <cstdlib>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tamix {

namespace {
constexpr std::size_t kLargeRequest = std::size_t{4} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}  // namespace

void* allocateLarge(std::size_t bytes) {
    if (bytes < kLargeRequest) return ::operator new(bytes);
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (!p) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only advice: without huge pages the memory works the same, only slower.
    (void)madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return p;
}

void freeLarge(void* p, std::size_t bytes) {
    if (bytes < kLargeRequest) ::operator delete(p);
    else std::free(p);
}

Result<HugeArray> HugeArray::matrix(int rows, int columns) {
    if (rows < 0 || columns < 0) return Error{ErrorCode::Invalid, "Negative matrix size", 0};
    HugeArray a;
    if (auto r = tryResize(a.m_data, static_cast<std::int64_t>(rows) * columns); !r) return r.error();
    a.m_rows = rows;
    a.m_columns = columns;
    return a;
}

Result<HugeArray> HugeArray::matrixToFill(int rows, int columns) {
    if (rows < 0 || columns < 0) return Error{ErrorCode::Invalid, "Negative matrix size", 0};
    HugeArray a;
    try {
        a.m_data.resize(static_cast<std::size_t>(static_cast<std::int64_t>(rows) * columns));
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    } catch (const std::length_error&) {
        return notEnoughMemory();
    }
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

Result<HugeArray> HugeArray::triangleToFill(int n) {
    if (n < 0) return Error{ErrorCode::Invalid, "Negative matrix size", 0};
    HugeArray a;
    const std::int64_t count = n < 2 ? 0 : static_cast<std::int64_t>(n) * (n - 1) / 2;
    try {
        a.m_data.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    } catch (const std::length_error&) {
        return notEnoughMemory();
    }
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
