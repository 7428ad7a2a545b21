#include "core/ordination/cross_products_fast.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/base/parallel.h"
#include "core/base/thread_pool.h"

namespace tamix {
namespace {

// Descriptors side by side in a panel: the lanes of the vector kernel.
constexpr int kPanelWidth = 8;
// Tile sizes are multiples of this: whole panels and whole register tiles.
constexpr int kTileStep = 8;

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

using PanelSquares = void (*)(const float*, int, double*);
using FillTile = void (*)(const float*, const float*, int, int, int, int, int, int, int, double, float*, double*);

// Objects per chunk: a chunk of a tile's rows and panels, widened to double, stays in the
// processor's nearest caches.
constexpr int kChunk = 128;

// Rows and descriptors of a square tile. The tiles read every value about 2n / size times in
// all, so they are large; yet a tile stays within some 2^27 products (a few milliseconds), as
// the calling thread reports and pumps only between its tiles, and a small matrix is one tile.
int tileSize(int n, int p) {
    const int bySpeed = static_cast<int>(std::sqrt(134217728.0 / std::max(p, 1)));
    const int size = std::clamp(bySpeed, 2 * kTileStep, 128);
    const int needed = (std::max(n, 1) + kTileStep - 1) / kTileStep * kTileStep;
    return std::min(size, needed) / kTileStep * kTileStep;
}

}  // namespace

Result<CrossProductMatrix> computeCrossProductsFast(const HugeArray& working, ProgressTracker& tracker,
                                                    const ParallelOptions& options) {
    const int n = working.rows();
    const int p = working.columns();
    CrossProductMatrix s;
    // Every pair is written by one tile, whose thread touches its memory first.
    auto triangle = HugeArray::triangleToFill(n);
    if (!triangle) return triangle.error();
    s.offDiagonal = std::move(*triangle);
    if (auto r = tryResize(s.diagonal, n); !r) return r.error();

    const int threads = pairTileThreads(n, p, options);

    // Each panel of descriptors with its values side by side per object, so the kernel's lanes
    // load together; the descriptors past n are zero. Made, and its memory first touched, on
    // the threads of the computation.
    const int panelCount = (n + kPanelWidth - 1) / kPanelWidth;
    std::vector<float, LargeAllocator<float>> packed;
    if (auto made = tryResizeToFill(packed, static_cast<std::int64_t>(panelCount) * p * kPanelWidth); !made)
        return made.error();
    const double divisor = static_cast<double>(p - 1);
    {
        // The diagonal from each panel as it is made, the descriptors of a panel side by side.
        const PanelSquares squares = TAMIX_PICK_KERNEL(options.simd, panelSquares);
        std::atomic<int> next{0};
        auto pack = [&](int) {
            for (int b = next.fetch_add(1); b < panelCount; b = next.fetch_add(1)) {
                float* to = packed.data() + static_cast<std::int64_t>(b) * p * kPanelWidth;
                const int lanes = std::min(kPanelWidth, n - b * kPanelWidth);
                for (int lane = 0; lane < kPanelWidth; ++lane) {
                    if (lane >= lanes) {
                        for (int o = 0; o < p; ++o) to[static_cast<std::int64_t>(o) * kPanelWidth + lane] = 0.0f;
                        continue;
                    }
                    const float* from = working.data() + static_cast<std::int64_t>(b * kPanelWidth + lane) * p;
                    for (int o = 0; o < p; ++o) to[static_cast<std::int64_t>(o) * kPanelWidth + lane] = from[o];
                }
                double sums[kPanelWidth];
                squares(to, p, sums);
                for (int lane = 0; lane < lanes; ++lane)
                    s.diagonal[b * kPanelWidth + lane] = static_cast<float>(sums[lane] / divisor);
            }
        };
        // Below a few million values starting threads costs more than it saves.
        const int packThreads = static_cast<std::int64_t>(n) * p < (1 << 22) ? 1 : std::min(threads, panelCount);
        if (packThreads <= 1) {
            pack(0);
        } else {
            ThreadPool pool(packThreads - 1);
            pool.run(pack);
        }
    }

    const FillTile fill = TAMIX_PICK_KERNEL(options.simd, fillTile);
    const int size = tileSize(n, p);
    // Row group g holds e = 1 + g size .. ; its tiles are the descriptor ranges J size .. below.
    const int groups = n > 1 ? (n - 1 + size - 1) / size : 0;
    const int tileCount = groups * (groups + 1) / 2;
    const std::size_t workSize = static_cast<std::size_t>(size) * size + 2 * static_cast<std::size_t>(size) * kChunk;
    float* out = s.offDiagonal.data();
    const float* x = working.data();
    // A tile's working memory, one for each tile that may run at once, all had here: a thread
    // of the pool has no way to report a failed allocation.
    std::vector<std::unique_ptr<double[]>> buffers;
    std::vector<double*> freeBuffers;
    for (int k = 0; k < threads; ++k) {
        buffers.push_back(std::make_unique_for_overwrite<double[]>(workSize));
        freeBuffers.push_back(buffers.back().get());
    }
    std::mutex bufferLock;
    // The largest row groups (the last rows) first, so the threads finish together.
    const auto tile = [&](int t) -> std::int64_t {
        int g = groups - 1;
        while (t > g) {
            t -= g + 1;
            --g;
        }
        const int eBegin = 1 + g * size;
        const int eEnd = std::min(n, eBegin + size);
        const int dBegin = t * size;
        const int dEnd = std::min(eEnd - 1, dBegin + size);
        double* buffer = nullptr;
        {
            const std::lock_guard<std::mutex> lock(bufferLock);
            buffer = freeBuffers.back();
            freeBuffers.pop_back();
        }
        fill(x, packed.data(), p, eBegin, eEnd, dBegin, dEnd, size, kChunk, divisor, out, buffer);
        {
            const std::lock_guard<std::mutex> lock(bufferLock);
            freeBuffers.push_back(buffer);
        }
        std::int64_t pairs = 0;
        for (int e = eBegin; e < eEnd; ++e) pairs += std::max(0, std::min(dEnd, e) - dBegin);
        return pairs;
    };
    if (!runPairTiles(n, tileCount, tile, threads, tracker, "TAMIX: Resemblance ")) return cancelled();

    return s;
}

}  // namespace tamix
