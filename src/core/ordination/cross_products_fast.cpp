#include "core/ordination/cross_products_fast.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/base/parallel.h"

namespace tamix {
namespace {

// Descriptors per packed block: lanes of the vector kernel.
constexpr int kPackBlock = 8;

namespace baseline {
#define TAMIX_LANES 2
#define TAMIX_ROWS 2
#define TAMIX_TARGET
#include "core/ordination/cross_product_kernels.inc"
#undef TAMIX_LANES
#undef TAMIX_ROWS
#undef TAMIX_TARGET
}  // namespace baseline

#ifdef TAMIX_HAVE_AVX2
namespace avx2 {
#define TAMIX_LANES 4
#define TAMIX_ROWS 4
#define TAMIX_TARGET TAMIX_AVX2_TARGET
#include "core/ordination/cross_product_kernels.inc"
#undef TAMIX_LANES
#undef TAMIX_ROWS
#undef TAMIX_TARGET
}  // namespace avx2
#endif

using FillRows = void (*)(const float*, const float*, int, int, int, double, float*);

constexpr int kTileRows = 16;

}  // namespace

Result<CrossProductMatrix> computeCrossProductsFast(const HugeArray& working, ProgressTracker& tracker,
                                                    const ParallelOptions& options) {
    const int n = working.rows();
    const int p = working.columns();
    CrossProductMatrix s;
    auto triangle = HugeArray::triangle(n);
    if (!triangle) return triangle.error();
    s.offDiagonal = std::move(*triangle);
    if (auto r = tryResize(s.diagonal, n); !r) return r.error();

    // Each block of descriptors with its values side by side per object, so the kernel's lanes
    // load together.
    const int blocks = (n + kPackBlock - 1) / kPackBlock;
    std::vector<float> packed;
    if (auto r = tryResize(packed, static_cast<std::int64_t>(blocks) * p * kPackBlock); !r) return r.error();
    for (int d = 0; d < n; ++d) {
        const float* src = working.data() + static_cast<std::int64_t>(d) * p;
        float* dst = packed.data() + static_cast<std::int64_t>(d / kPackBlock) * p * kPackBlock + d % kPackBlock;
        for (int o = 0; o < p; ++o) dst[static_cast<std::int64_t>(o) * kPackBlock] = src[o];
    }

    const double divisor = static_cast<double>(p - 1);
    const FillRows fill = TAMIX_PICK_KERNEL(options.simd, fillRows);
    const int groups = n > 1 ? (n - 1 + kTileRows - 1) / kTileRows : 0;
    float* out = s.offDiagonal.data();
    const float* pack = packed.data();
    const float* x = working.data();
    const auto tile = [&](int t) -> std::int64_t {
        const int g = groups - 1 - t;
        const int eBegin = 1 + g * kTileRows;
        const int eEnd = std::min(n, eBegin + kTileRows);
        fill(pack, x, p, eBegin, eEnd, divisor, out);
        return (static_cast<std::int64_t>(eBegin) + eEnd - 1) * (eEnd - eBegin) / 2;
    };
    const double work = static_cast<double>(n) * (n - 1) / 2 * std::max(p, 1);
    const int threads = std::clamp(static_cast<int>(work / 2e5), 1, threadCount(options));
    if (!runPairTiles(n, groups, tile, threads, tracker, "TAMIX: Resemblance ")) return cancelled();

    for (int d = 0; d < n; ++d) {
        const float* xd = working.data() + static_cast<std::int64_t>(d) * p;
        double sum = 0.0;
        for (int o = 0; o < p; ++o) sum += static_cast<double>(xd[o]) * static_cast<double>(xd[o]);
        s.diagonal[d] = static_cast<float>(sum / divisor);
    }
    return s;
}

}  // namespace tamix
