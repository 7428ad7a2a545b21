#include "core/cluster/agglomerate.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/app/option_commands.h"
#include "core/cluster/agglomerate_fast.h"
#include "core/app/option_settings.h"
#include "core/document/huge_array.h"
#include "core/document/selection_ops.h"
#include "core/output/number_format.h"

namespace tamix {

namespace {

std::string agglomerationCaption(int step, int n) {
    // With two objects there is one step and no divisor; it is the last step, so 100%.
    const int percent = n > 2 ? 100 * step / (n - 2) : 100;
    return "TAMIX: Agglomeration " + formatInt(percent) + "%";
}

}  // namespace

Result<void> checkAgglomerationInput(const ResemblanceMatrix& matrix, const Selection& selection, Strategy method) {
    const int n = selection.objectCount;
    if (n < 2) return Error{ErrorCode::TooFewObjects, kTooFewObjects, 0};
    if (n > std::numeric_limits<std::int16_t>::max() || selection.objectIndex.size() < static_cast<std::size_t>(n) ||
        !matrix.isTriangle() || matrix.rows() != n || matrix.count() != HugeArray::pairIndex(0, n))
        return Error{ErrorCode::Invalid, "The resemblance matrix does not fit the selection", 0};
    if (!isKnown(method))
        return Error{ErrorCode::Invalid, "Unknown clustering strategy " + formatInt(static_cast<std::int16_t>(method)),
                     0};
    return {};
}

float lanceWilliams(Strategy method, bool similarity, double alpha, float dkp, float dkq, float dpq, int nk, int np,
                    int nq) {
    const double kp = dkp;
    const double kq = dkq;
    const double pq = dpq;
    const double sk = nk;
    const double sp = np;
    const double sq = nq;
    double d = std::numeric_limits<double>::quiet_NaN();
    switch (method) {
    case Strategy::Single:
        // Distances: min(D(k,p), D(k,q)); similarities: max.
        d = similarity ? (kq > kp ? kq : kp) : (kq < kp ? kq : kp);
        break;
    case Strategy::Complete:
        // Distances: max(D(k,p), D(k,q)); similarities: min.
        d = similarity ? (kq < kp ? kq : kp) : (kq > kp ? kq : kp);
        break;
    case Strategy::Average:
        // (np D(k,p) + nq D(k,q)) / (np + nq)
        d = (sp * kp + sq * kq) / (sp + sq);
        break;
    case Strategy::WeightedAverage:
        // (D(k,p) + D(k,q)) 0.5
        d = (kp + kq) * 0.5;
        break;
    case Strategy::Centroid:
        // (np D(k,p) + nq D(k,q)) / (np + nq) - (np nq / (np + nq)^2) D(p,q); np nq is the full
        // product, which 16-bit sizes would overflow.
        d = (sp * kp + sq * kq) / (sp + sq) - (sp * sq / ((sp + sq) * (sp + sq))) * pq;
        break;
    case Strategy::Median:
        // (D(k,p) + D(k,q)) 0.5 - 0.25 D(p,q)
        d = (kp + kq) * 0.5 - 0.25 * pq;
        break;
    case Strategy::Ward:
        // ((nk + np) D(k,p) + (nk + nq) D(k,q) - nk D(p,q)) / (nk + np + nq)
        d = ((sk + sp) * kp + (sk + sq) * kq - sk * pq) / (sk + sp + sq);
        break;
    case Strategy::Flexible:
        // alpha (D(k,p) + D(k,q)) + (1 - 2 alpha) D(p,q); alpha 0.7 weighs D(p,q) with -0.4.
        d = alpha * (kp + kq) + (1.0 - 2.0 * alpha) * pq;
        break;
    }
    return toFloat(d);
}

Result<Dendrogram> agglomerateReference(ResemblanceMatrix&& input, Selection& selection, Strategy method, double alpha,
                                        Progress* progress) {
    // Owned here, so the matrix is released on every way out.
    ResemblanceMatrix matrix = std::move(input);
    try {
        if (auto fits = checkAgglomerationInput(matrix, selection, method); !fits) return fits.error();
        const int n = selection.objectCount;

        const bool similarity = selection.similarity == 1;
        const bool ward = method == Strategy::Ward;

        std::vector<std::int16_t> size;
        std::vector<char> active;
        Dendrogram dendrogram;
        if (auto r = tryResize(size, n); !r) return r.error();
        if (auto r = tryResize(active, n); !r) return r.error();
        if (auto r = tryResize(dendrogram.merges, n - 1); !r) return r.error();
        std::fill(size.begin(), size.end(), std::int16_t{1});
        std::fill(active.begin(), active.end(), char{1});

        ProgressTracker tracker(progress);
        int p = -1;  // the cluster formed by the previous merge; -1 before the first
        int q = -1;  // the cluster it absorbed, retired, whose values stay as they were
        float total = 0.0f;
        for (int s = 0; s <= n - 2; ++s) {
            if (!tracker.caption(agglomerationCaption(s, n))) return cancelled();
            float best = similarity ? 1e-36f : 1e38f;
            int bestSi = -1;
            int bestDi = -1;
            int firstSi = -1;
            int firstDi = -1;
            for (int di = 1; di < n; ++di) {
                if (!tracker.pump()) return cancelled();
                if (!active[di]) continue;
                for (int si = 0; si < di; ++si) {
                    if (!active[si]) continue;
                    float& value = matrix.AtPair(si, di);
                    if (si == p || di == p) {
                        // The sizes are still those from before the previous merge: they grow
                        // only once this scan has updated every pair of that merge.
                        const int k = si == p ? di : si;
                        const float dkq = k < q ? matrix.AtPair(k, q) : matrix.AtPair(q, k);
                        value = lanceWilliams(method, similarity, alpha, value, dkq, matrix.AtPair(p, q), size[k],
                                              size[p], size[q]);
                    }
                    if (firstDi < 0) {
                        firstSi = si;
                        firstDi = di;
                    }
                    // Not strict, so a tie goes to the pair scanned last.
                    if (similarity ? value >= best : value <= best) {
                        best = value;
                        bestSi = si;
                        bestDi = di;
                    }
                }
            }
            // Nothing passed (NaN, or beyond the start value): without this the previous best
            // pair, one of whose clusters is retired by now, would be merged again.
            if (bestDi < 0) {
                bestSi = firstSi;
                bestDi = firstDi;
                best = matrix.AtPair(bestSi, bestDi);
            }
            if (p >= 0) size[p] = static_cast<std::int16_t>(size[p] + size[q]);
            float height = best;
            if (ward && !similarity) {
                // The running total is the error sum of squares when the values are Squared
                // Euclidic distances.
                total = toFloat(static_cast<double>(total) + 0.5 * static_cast<double>(best));
                height = total;
            }
            dendrogram.merges[s] = MergeStep{static_cast<std::int16_t>(bestSi), static_cast<std::int16_t>(bestDi),
                                             height};
            q = bestDi;
            p = bestSi;
            active[q] = 0;
        }
        matrix.release();

        if (auto ordered = orderLeaves(dendrogram, n, selection); !ordered) return ordered.error();
        return dendrogram;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

Result<Dendrogram> agglomerate(ResemblanceMatrix&& matrix, Selection& selection, Strategy method, double alpha,
                               Progress* progress) {
    return agglomerateFast(std::move(matrix), selection, method, alpha, progress);
}

}  // namespace tamix
