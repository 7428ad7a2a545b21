#include "core/ordination/principal_axes_fast.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/base/thread_pool.h"
#include "core/output/number_format.h"

namespace tamix {
namespace {

namespace baseline {
#define TAMIX_LANES 2
#define TAMIX_TARGET
#include "core/ordination/axis_kernels.inc"
#undef TAMIX_LANES
#undef TAMIX_TARGET
}  // namespace baseline

#ifdef TAMIX_HAVE_AVX2
namespace avx2 {
#define TAMIX_LANES 4
#define TAMIX_TARGET TAMIX_AVX2_TARGET
#include "core/ordination/axis_kernels.inc"
#undef TAMIX_LANES
#undef TAMIX_TARGET
}  // namespace avx2
#endif

using ScoreObjects = void (*)(const float*, int, int, const double*, const double*, double, int, int, double*, double*);

// Objects per share of the scores.
constexpr int kScoreChunk = 512;

// As in the plain loops: single-precision running maxima from -1e38 that move only on a
// strictly greater value.
struct RunningMax {
    float value = -1e38f;
    void offer(double x) {
        if (x > value) value = static_cast<float>(x);
    }
};

template <typename T>
using Buffer = std::vector<T, LargeAllocator<T>>;

using PackedOffTile = void (*)(const float*, int, int, int, int, const double*, double*);
using PackedDiagonalTile = void (*)(const float*, const float*, int, int, const double*, double*);

static_assert(kPackedTile % 4 == 0, "a tile holds whole lane groups of either instruction set");

// The products over the triangle of one matrix, again and again. The tiles (R, C), C <= R, run
// in waves of equal R + C: the tiles of one wave share no lane, and every tile a tile follows
// is in an earlier wave, so the threads that join a wave may take its tiles in any order.
class PackedProducts {
public:
    PackedProducts(const CrossProductMatrix& s, int tile, const ParallelOptions& options)
        : m_triangle(s.offDiagonal.data()), m_diagonal(s.diagonal.data()), m_n(s.size()), m_tile(tile),
          m_blocks((m_n + tile - 1) / tile) {
        m_off[0] = TAMIX_PICK_KERNEL(options.simd, packedOffTile<false>);
        m_off[1] = TAMIX_PICK_KERNEL(options.simd, packedOffTile<true>);
        m_diagonalTile[0] = TAMIX_PICK_KERNEL(options.simd, packedDiagonalTile<false>);
        m_diagonalTile[1] = TAMIX_PICK_KERNEL(options.simd, packedDiagonalTile<true>);
        const int threads = static_cast<std::int64_t>(m_n) * m_n < (1 << 16) ? 1
                                                                             : std::min(threadCount(options), m_blocks);
        if (threads > 1) m_pool = std::make_unique<ThreadPool>(threads - 1);
    }

    ThreadPool* pool() { return m_pool.get(); }

    // w = S v, or the row sums when v is null. With a tracker, its n pump points (one for each
    // row of the plain loop) are spread between the waves; false when one of them cancels.
    bool operator()(const double* v, double* w, ProgressTracker* tracker) {
        std::fill(w, w + m_n, 0.0);
        const int weighted = v != nullptr ? 1 : 0;
        const int waves = 2 * m_blocks - 1;
        std::int64_t pumped = 0;
        for (int k = 0; k < waves; ++k) {
            if (tracker) {
                const std::int64_t due = static_cast<std::int64_t>(m_n) * (k + 1) / waves;
                for (; pumped < due; ++pumped)
                    if (!tracker->pump()) return false;
            }
            const int first = std::max(0, k - (m_blocks - 1));
            const int count = k / 2 - first + 1;
            std::atomic<int> next{0};
            auto work = [&](int) {
                for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
                    const int column = first + i;
                    const int row = k - column;
                    const int r0 = row * m_tile;
                    const int r1 = std::min(m_n, r0 + m_tile);
                    if (row == column) m_diagonalTile[weighted](m_triangle, m_diagonal, r0, r1, v, w);
                    else m_off[weighted](m_triangle, r0, r1, column * m_tile, (column + 1) * m_tile, v, w);
                }
            };
            if (m_pool && count > 1) m_pool->run(work);
            else work(0);
        }
        return true;
    }

private:
    const float* m_triangle;
    const float* m_diagonal;
    int m_n;
    int m_tile;
    int m_blocks;
    PackedOffTile m_off[2];
    PackedDiagonalTile m_diagonalTile[2];
    std::unique_ptr<ThreadPool> m_pool;
};

// S(d, e) -= L[d] L[e] in double, stored as a float, for every element of the triangle and the
// diagonal; each element by itself, so the rows may be shared out in any way.
void deflatePacked(CrossProductMatrix& s, const std::vector<float>& loading, ThreadPool* pool) {
    const int n = s.size();
    float* triangle = s.offDiagonal.data();
    constexpr int kRows = 64;
    const int chunks = (n + kRows - 1) / kRows;
    std::atomic<int> next{0};
    auto work = [&](int) {
        for (int c = next.fetch_add(1); c < chunks; c = next.fetch_add(1)) {
            // The longest rows first, so the threads finish together.
            const int e1 = n - c * kRows;
            const int e0 = std::max(0, e1 - kRows);
            for (int e = e0; e < e1; ++e) {
                float* row = triangle + HugeArray::pairIndex(0, e);
                const double le = static_cast<double>(loading[e]);
                for (int d = 0; d < e; ++d)
                    row[d] = static_cast<float>(static_cast<double>(row[d]) - static_cast<double>(loading[d]) * le);
            }
        }
    };
    if (pool) pool->run(work);
    else work(0);
    for (int d = 0; d < n; ++d) {
        float& x = s.diagonal[d];
        x = static_cast<float>(static_cast<double>(x) -
                               static_cast<double>(loading[d]) * static_cast<double>(loading[d]));
    }
}

}  // namespace

void packedProducts(const CrossProductMatrix& s, const double* v, double* w, int tile, const ParallelOptions& options) {
    PackedProducts products(s, tile, options);
    products(v, w, nullptr);
}

void axisScores(const HugeArray& working, const double* unit0, const double* unit1, double s, double* score0,
                double* score1, const ParallelOptions& options) {
    const int n = working.rows();
    const int p = working.columns();
    const ScoreObjects kernel = TAMIX_PICK_KERNEL(options.simd, scoreObjects);
    const int chunks = (p + kScoreChunk - 1) / kScoreChunk;
    std::atomic<int> next{0};
    auto share = [&](int) {
        for (int c = next.fetch_add(1); c < chunks; c = next.fetch_add(1)) {
            const int o0 = c * kScoreChunk;
            kernel(working.data(), p, n, unit0, unit1, s, o0, std::min(kScoreChunk, p - o0), score0 + o0, score1 + o0);
        }
    };
    // Threads pay off from about a million terms on.
    const double work = static_cast<double>(n) * p;
    const int threads = std::clamp(static_cast<int>(work / 1e6), 1,
                                   std::max(1, std::min(threadCount(options), chunks)));
    if (threads <= 1) {
        share(0);
    } else {
        ThreadPool pool(threads - 1);
        pool.run(share);
    }
}

Result<void> computeAxesFast(CrossProductMatrix& s, const HugeArray& working, Ordination& out, ProgressTracker& tracker,
                             const ParallelOptions& options, int tile) {
    const int n = working.rows();
    const int p = working.columns();
    PackedProducts products(s, tile, options);
    Buffer<double> v(static_cast<std::size_t>(n)), w(static_cast<std::size_t>(n));
    Buffer<double> unit[2] = {Buffer<double>(static_cast<std::size_t>(n)), Buffer<double>(static_cast<std::size_t>(n))};

    double trace = 0.0;
    for (int d = 0; d < n; ++d) trace += static_cast<double>(s.diagonal[d]);
    out.trace = trace;

    const float s1 = static_cast<float>(std::sqrt(static_cast<double>(p - 1)));

    for (int axis = 0; axis < 2; ++axis) {
        // Start from the row sums, diagonal included.
        products(nullptr, v.data(), nullptr);
        RunningMax m;
        for (int d = 0; d < n; ++d) m.offer(v[d]);
        for (int d = 0; d < n; ++d) v[d] /= m.value;

        bool changed = true;
        int count = 0;
        while (changed && count < kMaxPowerIterations) {
            ++count;
            if (!tracker.caption("TAMIX: Iteration " + formatInt(count) + "/" + formatInt(axis))) return cancelled();
            if (!products(v.data(), w.data(), &tracker)) return cancelled();
            RunningMax next;
            for (int d = 0; d < n; ++d) next.offer(w[d]);
            changed = false;
            for (int d = 0; d < n; ++d) {
                w[d] /= next.value;
                if (std::fabs(w[d] - v[d]) > kPowerIterationTolerance) changed = true;
            }
            std::swap(v, w);
        }

        // Eigenvalue estimate and q = |v|^2.
        products(v.data(), w.data(), nullptr);
        RunningMax lambda;
        double q = 0.0;
        for (int d = 0; d < n; ++d) {
            lambda.offer(w[d]);
            q += v[d] * v[d];
        }
        out.eigenvalue[axis] = lambda.value;

        std::vector<float>& loading = out.loadings[axis];
        for (int d = 0; d < n; ++d)
            loading[d] = static_cast<float>(v[d] / std::sqrt(q / static_cast<double>(lambda.value)));

        if (axis == 0) deflatePacked(s, loading, products.pool());

        const double norm = std::sqrt(q);
        for (int d = 0; d < n; ++d) unit[axis][d] = v[d] / norm;
    }

    Buffer<double> scores[2] = {Buffer<double>(static_cast<std::size_t>(p)),
                                Buffer<double>(static_cast<std::size_t>(p))};
    axisScores(working, unit[0].data(), unit[1].data(), static_cast<double>(s1), scores[0].data(), scores[1].data(),
               options);
    for (int axis = 0; axis < 2; ++axis) {
        std::vector<float>& score = out.scores[axis];
        for (int o = 0; o < p; ++o) score[o] = static_cast<float>(scores[axis][o]);
        findScoreRange(out, axis);
    }
    out.hasLoadings = true;
    return {};
}

}  // namespace tamix
