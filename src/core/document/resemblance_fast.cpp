#include "core/document/resemblance_fast.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "core/base/parallel.h"

namespace tamix {
namespace {

// Objects per packed block: one cache line of floats per descriptor.
constexpr int kPackBlock = 16;

namespace baseline {
#define TAMIX_LANES 4
#define TAMIX_ROWS 2
#define TAMIX_TARGET
#include "core/document/resemblance_kernels.inc"
#undef TAMIX_LANES
#undef TAMIX_ROWS
#undef TAMIX_TARGET
}  // namespace baseline

#ifdef TAMIX_HAVE_AVX2
namespace avx2 {
#define TAMIX_LANES 8
#define TAMIX_ROWS 4
#define TAMIX_TARGET TAMIX_AVX2_TARGET
#include "core/document/resemblance_kernels.inc"
#undef TAMIX_LANES
#undef TAMIX_ROWS
#undef TAMIX_TARGET
}  // namespace avx2
#endif

using FillRows = void (*)(const float*, int, int, int, ResemblanceFamily, double, double, float*);

// Rows of the triangle per tile: enough work to spread, few enough tiles to balance.
// The calling thread reports and pumps only between its tiles, so for large matrices a tile
// also keeps to about 2^18 pairs: a few milliseconds, first touch of its fresh memory included.
int tileRows(int n) { return std::clamp((262144 / std::max(n, 1)) / 4 * 4, 4, 32); }

}  // namespace

Result<void> fillResemblance(const HugeArray& x, ResemblanceFamily family, double w, double v, ResemblanceMatrix& r,
                             ProgressTracker& tracker, const ParallelOptions& options) {
    const int m = x.rows();
    const int n = r.rows();
    // The working matrix runs along the objects for each descriptor; the packed copy holds
    // each block of objects' descriptors together, so a kernel reads it front to back.
    const int blocks = (n + kPackBlock - 1) / kPackBlock;
    std::vector<float> packed;
    if (auto made = tryResize(packed, static_cast<std::int64_t>(blocks) * m * kPackBlock); !made) return made;
    for (int j = 0; j < m; ++j) {
        const float* src = x.data() + static_cast<std::int64_t>(j) * n;
        for (int o = 0; o < n; ++o)
            packed[(static_cast<std::int64_t>(o / kPackBlock) * m + j) * kPackBlock + o % kPackBlock] = src[o];
    }

    const FillRows fill = TAMIX_PICK_KERNEL(options.simd, fillRows);
    const int rowsPerTile = tileRows(n);
    const int groups = n > 1 ? (n - 1 + rowsPerTile - 1) / rowsPerTile : 0;
    float* triangle = r.data();
    const float* pack = packed.data();
    // The largest groups (the last rows) first, so the threads finish together.
    const auto tile = [&](int t) -> std::int64_t {
        const int g = groups - 1 - t;
        const int kBegin = 1 + g * rowsPerTile;
        const int kEnd = std::min(n, kBegin + rowsPerTile);
        fill(pack, m, kBegin, kEnd, family, w, v, triangle);
        return (static_cast<std::int64_t>(kBegin) + kEnd - 1) * (kEnd - kBegin) / 2;
    };
    if (!runPairTiles(n, groups, tile, pairTileThreads(n, m, options), tracker, "TAMIX: Resemblance "))
        return cancelled();
    return {};
}

}  // namespace tamix
