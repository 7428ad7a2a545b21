#include "cluster/agglomerate_fast.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/option_commands.h"
#include "app/option_settings.h"
#include "document/huge_array.h"
#include "document/selection_ops.h"
#include "output/number_format.h"

namespace tamix {
namespace {

// D(k, p+q) in double, exactly as lanceWilliams computes it, with the strategy fixed at compile
// time so that the update loop carries no switch.
template <Strategy S, bool Similarity>
inline double recurrence(double kp, double kq, double pq, double sk, double sp, double sq, double alpha) {
    if constexpr (S == Strategy::Single) {
        // Distances: min(D(k,p), D(k,q)); similarities: max.
        if constexpr (Similarity) return kq > kp ? kq : kp;
        else return kq < kp ? kq : kp;
    } else if constexpr (S == Strategy::Complete) {
        // Distances: max(D(k,p), D(k,q)); similarities: min.
        if constexpr (Similarity) return kq < kp ? kq : kp;
        else return kq > kp ? kq : kp;
    } else if constexpr (S == Strategy::Average) {
        // (np D(k,p) + nq D(k,q)) / (np + nq)
        return (sp * kp + sq * kq) / (sp + sq);
    } else if constexpr (S == Strategy::WeightedAverage) {
        // (D(k,p) + D(k,q)) 0.5
        return (kp + kq) * 0.5;
    } else if constexpr (S == Strategy::Centroid) {
        // (np D(k,p) + nq D(k,q)) / (np + nq) - (np nq / (np + nq)^2) D(p,q)
        return (sp * kp + sq * kq) / (sp + sq) - (sp * sq / ((sp + sq) * (sp + sq))) * pq;
    } else if constexpr (S == Strategy::Median) {
        // (D(k,p) + D(k,q)) 0.5 - 0.25 D(p,q)
        return (kp + kq) * 0.5 - 0.25 * pq;
    } else if constexpr (S == Strategy::Ward) {
        // ((nk + np) D(k,p) + (nk + nq) D(k,q) - nk D(p,q)) / (nk + np + nq)
        return ((sk + sp) * kp + (sk + sq) * kq - sk * pq) / (sk + sp + sq);
    } else {
        // alpha (D(k,p) + D(k,q)) + (1 - 2 alpha) D(p,q)
        return alpha * (kp + kq) + (1.0 - 2.0 * alpha) * pq;
    }
}

// The scan's rule for one value: it passes when it could become the best pair at all (NaN,
// distances above 1e38 and similarities below 1e-36 never do), and it replaces the best so far
// when it is at least as close, so that among equal values the one met last wins.
template <bool Similarity>
inline bool atLeastAsClose(float value, float best) {
    if constexpr (Similarity) return value >= best;
    else return value <= best;
}
template <bool Similarity>
constexpr float kStart = Similarity ? 1e-36f : 1e38f;

typedef float V8 __attribute__((vector_size(32)));
typedef int I8 __attribute__((vector_size(32)));

// The best pair of row k: the passing value that is closest, among equal values the largest si.
// Retired clusters' entries hold NaN, which never passes. Each of eight lanes keeps the last
// closest value of its own positions; the lanes then give the closest value, and among equal
// ones the largest position, which is the one a plain scan of the row ends with.
template <bool Similarity>
void rescanRow(const float* row, int k, float& bestValue, int& bestSi) {
    float best = kStart<Similarity>;
    int at = -1;
    int si = 0;
    if (k >= 16) {
        V8 laneBest;
        I8 laneAt;
        I8 index;
        for (int l = 0; l < 8; ++l) {
            laneBest[l] = kStart<Similarity>;
            laneAt[l] = -1;
            index[l] = l;
        }
        for (; si + 8 <= k; si += 8) {
            V8 v;
            __builtin_memcpy(&v, row + si, sizeof v);
            I8 closer;
            if constexpr (Similarity) closer = v >= laneBest;
            else closer = v <= laneBest;
            laneBest = closer ? v : laneBest;
            laneAt = closer ? index : laneAt;
            index += 8;
        }
        for (int l = 0; l < 8; ++l) {
            if (laneAt[l] < 0) continue;
            const float v = laneBest[l];
            if (at < 0 || (Similarity ? v > best : v < best) || (v == best && laneAt[l] > at)) {
                best = v;
                at = laneAt[l];
            }
        }
    }
    for (; si < k; ++si) {
        if (atLeastAsClose<Similarity>(row[si], best)) {
            best = row[si];
            at = si;
        }
    }
    bestValue = best;
    bestSi = at;
}

std::string agglomerationCaption(int step, int n) {
    // With two objects there is one step and no divisor; it is the last step, so 100%.
    const int percent = n > 2 ? 100 * step / (n - 2) : 100;
    return "TAMIX: Agglomeration " + formatInt(percent) + "%";
}

template <Strategy S, bool Similarity>
Result<void> merge(ResemblanceMatrix& matrix, int n, double alpha, ProgressTracker& tracker,
                   std::vector<MergeStep>& merges) {
    float* tri = matrix.data();
    const auto rowOf = [tri](int k) { return tri + static_cast<std::int64_t>(k) * (k - 1) / 2; };
    const float retired = std::numeric_limits<float>::quiet_NaN();

    std::vector<int> size;
    std::vector<int> active;  // the active positions in ascending order
    std::vector<float> bestValue;
    std::vector<int> bestSi;  // -1: no passing pair in the row
    std::vector<int> rescan;
    std::vector<char> queued;
    if (auto r = tryResize(size, n); !r) return r;
    if (auto r = tryResize(active, n); !r) return r;
    if (auto r = tryResize(bestValue, n); !r) return r;
    if (auto r = tryResize(bestSi, n); !r) return r;
    if (auto r = tryResize(queued, n); !r) return r;
    rescan.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        size[k] = 1;
        active[k] = k;
        bestSi[k] = -1;
    }
    for (int k = 1; k < n; ++k) rescanRow<Similarity>(rowOf(k), k, bestValue[k], bestSi[k]);

    float total = 0.0f;
    int pumpCount = 0;
    for (int s = 0; s <= n - 2; ++s) {
        if (!tracker.caption(agglomerationCaption(s, n))) return cancelled();
        // The plain scan pumps once per position and step; forwarded once in 4096 calls.
        pumpCount += n - 1;
        if (pumpCount >= 4096) {
            pumpCount %= 4096;
            if (!tracker.pumpNow()) return cancelled();
        }

        // The best row; equal values go to the largest di, the row met last.
        float best = kStart<Similarity>;
        int q = -1;
        for (std::size_t a = 1; a < active.size(); ++a) {
            const int di = active[a];
            if (bestSi[di] >= 0 && atLeastAsClose<Similarity>(bestValue[di], best)) {
                best = bestValue[di];
                q = di;
            }
        }
        // No passing pair: the first active pair, at its own value.
        const int p = q >= 0 ? bestSi[q] : 0;
        if (q < 0) q = active[1];
        const float dpq = rowOf(q)[p];
        float height = dpq;
        if constexpr (S == Strategy::Ward && !Similarity) {
            // The running total is the error sum of squares when the values are Squared
            // Euclidic distances.
            total = toFloat(static_cast<double>(total) + 0.5 * static_cast<double>(dpq));
            height = total;
        }
        merges[static_cast<std::size_t>(s)] =
            MergeStep{static_cast<std::int16_t>(p), static_cast<std::int16_t>(q), height};

        // D(k, p+q) for every other active k, stored in p's place with the sizes from before
        // the merge; q's entries become NaN so that no later row scan can pick them.
        const double sp = size[p];
        const double sq = size[q];
        const double pq = dpq;
        float* rowP = rowOf(p);
        float* rowQ = rowOf(q);
        rescan.clear();
        for (std::size_t a = 0; a < active.size(); ++a) {
            const int k = active[a];
            if (k == p || k == q) continue;
            if (k < p) {
                rowP[k] = toFloat(recurrence<S, Similarity>(rowP[k], rowQ[k], pq, size[k], sp, sq, alpha));
                continue;
            }
            float* rowK = rowOf(k);
            float dkq;
            if (k < q) {
                dkq = rowQ[k];
            } else {
                dkq = rowK[q];
                rowK[q] = retired;
            }
            const float v = toFloat(recurrence<S, Similarity>(rowK[p], dkq, pq, size[k], sp, sq, alpha));
            rowK[p] = v;
            // Row k's best pair after the change of its entry at p (and the loss of q).
            const int b = bestSi[k];
            const bool passes = atLeastAsClose<Similarity>(v, kStart<Similarity>);
            if (b == q) {
                rescan.push_back(k);
            } else if (b == p) {
                if (passes && atLeastAsClose<Similarity>(v, bestValue[k]))
                    bestValue[k] = v;
                else
                    rescan.push_back(k);
            } else if (passes && (b < 0 || (Similarity ? v > bestValue[k] : v < bestValue[k]) ||
                                  (v == bestValue[k] && p > b))) {
                bestValue[k] = v;
                bestSi[k] = p;
            }
        }
        size[p] += size[q];
        active.erase(std::lower_bound(active.begin(), active.end(), q));
        if (p > 0) rescanRow<Similarity>(rowP, p, bestValue[p], bestSi[p]);
        for (int k : rescan) rescanRow<Similarity>(rowOf(k), k, bestValue[k], bestSi[k]);
    }
    return {};
}

template <Strategy S>
Result<void> mergeBoth(ResemblanceMatrix& matrix, int n, bool similarity, double alpha, ProgressTracker& tracker,
                       std::vector<MergeStep>& merges) {
    return similarity ? merge<S, true>(matrix, n, alpha, tracker, merges)
                      : merge<S, false>(matrix, n, alpha, tracker, merges);
}

}  // namespace

Result<Dendrogram> agglomerateFast(ResemblanceMatrix&& input, Selection& selection, std::int16_t method,
                                   double alpha, Progress* progress) {
    // Owned here, so the matrix is released on every way out.
    ResemblanceMatrix matrix = std::move(input);
    try {
        const int n = selection.objectCount;
        if (n < 2) return Error{ErrorCode::TooFewObjects, kTooFewObjects, 0};
        if (n > std::numeric_limits<std::int16_t>::max() ||
            selection.objectIndex.size() < static_cast<std::size_t>(n) || !matrix.isTriangle() ||
            matrix.rows() != n || matrix.count() != HugeArray::pairIndex(0, n))
            return Error{ErrorCode::Invalid, "The resemblance matrix does not fit the selection", 0};
        if (method < static_cast<std::int16_t>(Strategy::Single) ||
            method > static_cast<std::int16_t>(Strategy::Flexible))
            return Error{ErrorCode::Invalid, "Unknown clustering strategy " + formatInt(method), 0};

        const bool similarity = selection.similarity == 1;
        Dendrogram dendrogram;
        if (auto r = tryResize(dendrogram.merges, n - 1); !r) return r.error();
        ProgressTracker tracker(progress);
        Result<void> merged;
        switch (static_cast<Strategy>(method)) {
            case Strategy::Single: merged = mergeBoth<Strategy::Single>(matrix, n, similarity, alpha, tracker, dendrogram.merges); break;
            case Strategy::Complete: merged = mergeBoth<Strategy::Complete>(matrix, n, similarity, alpha, tracker, dendrogram.merges); break;
            case Strategy::Average: merged = mergeBoth<Strategy::Average>(matrix, n, similarity, alpha, tracker, dendrogram.merges); break;
            case Strategy::WeightedAverage: merged = mergeBoth<Strategy::WeightedAverage>(matrix, n, similarity, alpha, tracker, dendrogram.merges); break;
            case Strategy::Centroid: merged = mergeBoth<Strategy::Centroid>(matrix, n, similarity, alpha, tracker, dendrogram.merges); break;
            case Strategy::Median: merged = mergeBoth<Strategy::Median>(matrix, n, similarity, alpha, tracker, dendrogram.merges); break;
            case Strategy::Ward: merged = mergeBoth<Strategy::Ward>(matrix, n, similarity, alpha, tracker, dendrogram.merges); break;
            case Strategy::Flexible: merged = mergeBoth<Strategy::Flexible>(matrix, n, similarity, alpha, tracker, dendrogram.merges); break;
        }
        if (!merged) return merged.error();
        matrix.release();

        auto order = leafOrderOf(dendrogram.merges, n);
        if (!order) return order.error();
        // Reordered in a copy, so that a failure here leaves the caller's selection whole.
        Selection ordered = selection;
        for (int k = 0; k < n; ++k) ordered.objectIndex[k] = selection.objectIndex[(*order)[k]];
        FillLabels(ordered);
        selection = std::move(ordered);
        dendrogram.leafOrder = std::move(*order);
        return dendrogram;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

}  // namespace tamix
