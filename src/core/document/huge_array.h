#pragma once
// Element storage of the table values, working matrices and resemblance matrices.
//
// Matrix form: element (r, c) is number r * columns + c.
// Triangle form (n items): one value per pair j < i < n in the order (1,0), (2,0), (2,1), (3,0),
// ...; the pair (j, i) is element i * (i - 1) / 2 + j; there is no diagonal.
// Storage is contiguous with 64-bit index arithmetic; blockCount() still reports the count of
// 64000-byte blocks the classic layout would use, so the element numbering can be checked
// against it. Allocation failure is reported as "Not enough Memory", never thrown on.
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/base/result.h"

namespace tamix {

// Memory for the large arrays. Requests of several megabytes are placed on 2 MB boundaries and
// marked for huge pages where the system offers them: the agglomeration reaches the
// resemblance triangle at places far apart, and with small pages it would spend most of its
// time translating addresses. Smaller requests are plain allocations.
void* allocateLarge(std::size_t bytes);
void freeLarge(void* p, std::size_t bytes);

template <typename T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(allocateLarge(n * sizeof(T)));
    }
    // Elements made without a value are left as they come (see HugeArray::triangleToFill);
    // assign and every other way of giving a value work as usual.
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    void deallocate(T* p, std::size_t n) { freeLarge(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const LargeAllocator<U>&) const {
        return true;
    }
};

class HugeArray {
public:
    static constexpr std::int64_t kBlockElements = 16000;

    HugeArray() = default;
    static Result<HugeArray> matrix(int rows, int columns);
    static Result<HugeArray> triangle(int n);
    // A triangle whose values are not set: for a caller that writes every element before any
    // is read. Its memory is first touched by that caller, on however many threads it uses.
    static Result<HugeArray> triangleToFill(int n);
    // A matrix whose values are not set, likewise.
    static Result<HugeArray> matrixToFill(int rows, int columns);

    static std::int64_t pairIndex(int j, int i) { return static_cast<std::int64_t>(i) * (i - 1) / 2 + j; }

    float& At(int r, int c) { return m_data[static_cast<std::int64_t>(r) * m_columns + c]; }
    float At(int r, int c) const { return m_data[static_cast<std::int64_t>(r) * m_columns + c]; }
    // The pair j < i.
    float& AtPair(int j, int i) { return m_data[pairIndex(j, i)]; }
    float AtPair(int j, int i) const { return m_data[pairIndex(j, i)]; }

    std::int64_t count() const { return static_cast<std::int64_t>(m_data.size()); }
    std::int64_t blockCount() const { return count() * 4 / 64000 + 1; }
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    bool isTriangle() const { return m_triangle; }
    float* data() { return m_data.data(); }
    const float* data() const { return m_data.data(); }
    float& operator[](std::int64_t k) { return m_data[k]; }
    float operator[](std::int64_t k) const { return m_data[k]; }
    // Gives the memory back at once (the working matrix is released before agglomeration).
    void release() {
        std::vector<float, LargeAllocator<float>>().swap(m_data);
        m_rows = m_columns = 0;
    }

private:
    // A rows x columns matrix, or a triangle of `rows` items (columns 0); its values are zero
    // when `setValues`, else as they come.
    static Result<HugeArray> make(int rows, int columns, bool triangle, bool setValues);

    std::vector<float, LargeAllocator<float>> m_data;
    int m_rows = 0;     // matrix rows, or the item count n of a triangle
    int m_columns = 0;  // matrix row length; 0 for a triangle
    bool m_triangle = false;
};

class HugeShortArray {
public:
    HugeShortArray() = default;
    static Result<HugeShortArray> matrix(int rows, int columns);

    std::int16_t& At(int r, int c) { return m_data[static_cast<std::int64_t>(r) * m_columns + c]; }
    std::int16_t At(int r, int c) const { return m_data[static_cast<std::int64_t>(r) * m_columns + c]; }
    std::int64_t count() const { return static_cast<std::int64_t>(m_data.size()); }
    std::int64_t blockCount() const { return count() * 2 / 64000 + 1; }

private:
    std::vector<std::int16_t> m_data;
    int m_columns = 0;
};

// The one rule for allocation in the core: a failed request becomes "Not enough Memory".
template <typename Vec>
Result<void> tryResize(Vec& v, std::int64_t n) {
    try {
        v.assign(static_cast<std::size_t>(n), typename Vec::value_type{});
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    } catch (const std::length_error&) {
        return notEnoughMemory();
    }
    return {};
}

// The same rule for storage whose caller sets every element before any is read: resized
// without values, which LargeAllocator leaves as they come, so the memory is first touched by
// the caller, on however many threads it uses.
template <typename Vec>
Result<void> tryResizeToFill(Vec& v, std::int64_t n) {
    try {
        v.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    } catch (const std::length_error&) {
        return notEnoughMemory();
    }
    return {};
}

}  // namespace tamix
