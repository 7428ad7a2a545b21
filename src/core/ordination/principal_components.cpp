#include "core/ordination/principal_components.h"

#include <cmath>
#include <new>
#include <string>
#include <utility>

#include "core/document/transform.h"
#include "core/ordination/cross_products_fast.h"
#include "core/ordination/principal_axes_fast.h"
#include "core/output/number_format.h"

namespace tamix {
namespace {

Error tooFewObjects() {
    return Error{ErrorCode::TooFewObjects, "At least two objects are needed for principal components.", 0};
}

// The iteration's normaliser and the eigenvalue estimate are single-precision running maxima
// that start at -1e38 and move only on a strictly greater value (a NaN never moves them).
struct RunningMax {
    float value = -1e38f;
    void offer(double x) {
        if (x > value) value = static_cast<float>(x);
    }
};

// Power iteration for one axis on the (possibly deflated) matrix s. Leaves the final iterate in
// v, normalised by its largest signed component.
Result<void> iterateAxis(const CrossProductMatrix& s, int axis, std::vector<double>& v, std::vector<double>& w,
                         ProgressTracker& tracker) {
    const int n = s.size();
    // Start from the row sums, diagonal included.
    RunningMax m;
    for (int d = 0; d < n; ++d) {
        double sum = 0.0;
        for (int e = 0; e < n; ++e) sum += static_cast<double>(s.at(d, e));
        v[d] = sum;
        m.offer(sum);
    }
    for (int d = 0; d < n; ++d) v[d] /= m.value;

    bool changed = true;
    int count = 0;
    while (changed && count < kMaxPowerIterations) {
        ++count;
        // The axis shows as 0 and 1, not 1 and 2: that is the caption users know.
        if (!tracker.caption("TAMIX: Iteration " + formatInt(count) + "/" + formatInt(axis))) return cancelled();
        RunningMax next;
        for (int d = 0; d < n; ++d) {
            if (!tracker.pump()) return cancelled();
            double sum = 0.0;
            for (int e = 0; e < n; ++e) sum += static_cast<double>(s.at(d, e)) * v[e];
            w[d] = sum;
            next.offer(sum);
        }
        // Divided by the largest signed component, not the largest magnitude; a NaN difference
        // counts as settled, so a broken matrix ends the loop instead of running to the cap.
        changed = false;
        for (int d = 0; d < n; ++d) {
            w[d] /= next.value;
            if (std::fabs(w[d] - v[d]) > kPowerIterationTolerance) changed = true;
        }
        std::swap(v, w);
    }
    return {};
}

}  // namespace

Result<CrossProductMatrix> computeCrossProducts(const HugeArray& working, ProgressTracker& tracker) {
    const int n = working.rows();
    const int p = working.columns();
    CrossProductMatrix s;
    auto triangle = HugeArray::triangle(n);
    if (!triangle) return triangle.error();
    s.offDiagonal = std::move(*triangle);
    if (auto r = tryResize(s.diagonal, n); !r) return r.error();

    const double divisor = static_cast<double>(p - 1);
    for (int d = 0; d + 1 < n; ++d) {
        const long long percent = static_cast<long long>(d) * 100 / n;
        if (!tracker.caption("TAMIX: Resemblance " + formatInt(percent) + "%")) return cancelled();
        const float* xd = working.data() + static_cast<std::int64_t>(d) * p;
        for (int e = d + 1; e < n; ++e) {
            if (!tracker.pump()) return cancelled();
            const float* xe = working.data() + static_cast<std::int64_t>(e) * p;
            double sum = 0.0;
            for (int o = 0; o < p; ++o) sum += static_cast<double>(xd[o]) * static_cast<double>(xe[o]);
            s.offDiagonal.AtPair(d, e) = static_cast<float>(sum / divisor);
        }
    }
    for (int d = 0; d < n; ++d) {
        const float* xd = working.data() + static_cast<std::int64_t>(d) * p;
        double sum = 0.0;
        for (int o = 0; o < p; ++o) sum += static_cast<double>(xd[o]) * static_cast<double>(xd[o]);
        s.diagonal[d] = static_cast<float>(sum / divisor);
    }
    return s;
}

Result<void> computeAxes(CrossProductMatrix& s, const HugeArray& working, Ordination& out, ProgressTracker& tracker) {
    const int n = working.rows();
    const int p = working.columns();
    std::vector<double> v, w, unit;
    if (auto r = tryResize(v, n); !r) return r.error();
    if (auto r = tryResize(w, n); !r) return r.error();
    if (auto r = tryResize(unit, n); !r) return r.error();

    // The total that each axis's eigenvalue is a share of, taken before the deflation.
    double trace = 0.0;
    for (int d = 0; d < n; ++d) trace += static_cast<double>(s.diagonal[d]);
    out.trace = trace;

    // sqrt(p - 1) is held in single precision.
    const float s1 = static_cast<float>(std::sqrt(static_cast<double>(p - 1)));

    for (int axis = 0; axis < 2; ++axis) {
        if (auto r = iterateAxis(s, axis, v, w, tracker); !r) return r.error();

        // Eigenvalue estimate: the largest component of S v, with q = |v|^2 beside it.
        RunningMax lambda;
        double q = 0.0;
        for (int d = 0; d < n; ++d) {
            double sum = 0.0;
            for (int e = 0; e < n; ++e) sum += static_cast<double>(s.at(d, e)) * v[e];
            lambda.offer(sum);
            q += v[d] * v[d];
        }

        out.eigenvalue[axis] = lambda.value;

        // Loadings: the unit eigenvector v / sqrt(q) scaled to length sqrt(lambda).
        std::vector<float>& loading = out.loadings[axis];
        for (int d = 0; d < n; ++d)
            loading[d] = static_cast<float>(v[d] / std::sqrt(q / static_cast<double>(lambda.value)));

        if (axis == 0) {
            // Deflation, diagonal included: S(d, e) -= L1[d] * L1[e].
            for (int e = 1; e < n; ++e)
                for (int d = 0; d < e; ++d) {
                    float& x = s.offDiagonal.AtPair(d, e);
                    x = static_cast<float>(static_cast<double>(x) -
                                           static_cast<double>(loading[d]) * static_cast<double>(loading[e]));
                }
            for (int d = 0; d < n; ++d) {
                float& x = s.diagonal[d];
                x = static_cast<float>(static_cast<double>(x) -
                                       static_cast<double>(loading[d]) * static_cast<double>(loading[d]));
            }
        }

        // Scores: projections on the unit eigenvector divided by sqrt(p - 1), so that the
        // squared scores of a converged axis sum to its eigenvalue.
        const double norm = std::sqrt(q);
        for (int d = 0; d < n; ++d) unit[d] = v[d] / norm;
        std::vector<float>& score = out.scores[axis];
        for (int o = 0; o < p; ++o) {
            double sum = 0.0;
            for (int d = 0; d < n; ++d)
                sum += static_cast<double>(working.At(d, o)) * unit[d] / static_cast<double>(s1);
            score[o] = static_cast<float>(sum);
        }
        findScoreRange(out, axis);
    }
    out.hasLoadings = true;
    return {};
}

namespace {

// The analysis with the given cross products and axes; ordination is replaced only on success.
template <typename Cross, typename Axes>
Result<void> analyse(const HugeArray& working, Ordination& ordination, Progress* progress, Cross cross, Axes axes) {
    try {
        const int n = working.rows();
        const int p = working.columns();
        if (p < 2) return tooFewObjects();
        ProgressTracker tracker(progress);

        auto result = allocateOrdination(n, p);
        if (!result) return result.error();
        Ordination& out = *result;

        auto s = cross(working, tracker);
        if (!s) return s.error();
        if (auto r = axes(*s, working, out, tracker); !r) return r.error();
        ordination = std::move(out);
        return {};
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

}  // namespace

Result<void> computePrincipalComponents(const HugeArray& working, Ordination& ordination, Progress* progress) {
    return analyse(
        working, ordination, progress,
        [](const HugeArray& x, ProgressTracker& tracker) { return computeCrossProductsFast(x, tracker); },
        [](CrossProductMatrix& s, const HugeArray& x, Ordination& out, ProgressTracker& tracker) {
            return computeAxesFast(s, x, out, tracker);
        });
}

Result<void> computePrincipalComponentsPlain(const HugeArray& working, Ordination& ordination, Progress* progress) {
    return analyse(working, ordination, progress, computeCrossProducts, computeAxes);
}

Result<void> computePrincipalComponents(const Selection& selection, const OptionSettings& settings,
                                        Ordination& ordination, Progress* progress) {
    try {
        if (selection.objectCount < 2) return tooFewObjects();
        auto working = Transform(selection, settings);
        if (!working) return working.error();
        return computePrincipalComponents(*working, ordination, progress);
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

void sortByFirstAxis(int first, int last, std::span<float> key, std::span<float> companion,
                     std::span<std::int16_t> index) {
    while (first < last) {
        int i = first;
        int j = last;
        const float pivot = key[(first + last) / 2];
        do {
            while (key[i] < pivot) ++i;
            while (pivot < key[j]) --j;
            if (i <= j) {
                std::swap(index[i], index[j]);
                std::swap(key[i], key[j]);
                std::swap(companion[i], companion[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // The two parts are disjoint, so sorting them in either order gives the same result.
        // Recursing into the smaller one and looping on the larger keeps the stack depth
        // logarithmic even for the inputs that make a middle pivot quadratic.
        if (j - first < last - i) {
            if (first < j) sortByFirstAxis(first, j, key, companion, index);
            first = i;
        } else {
            if (i < last) sortByFirstAxis(i, last, key, companion, index);
            last = j;
        }
    }
}

}  // namespace tamix
