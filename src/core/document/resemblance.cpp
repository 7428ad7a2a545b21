#include "core/document/resemblance.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/document/resemblance_fast.h"
#include "core/document/transform.h"
#include "core/output/number_format.h"

namespace tamix {
namespace {

using Family = ResemblanceFamily;

struct CoefficientInfo {
    Coefficient id;
    const char* code;
    Family family;
    bool similarity;
    double w;                   // weight of mismatches (presence/absence only)
    double v;                   // weight of joint absences (presence/absence only)
    TransformFlags rowFlag;     // the transformation added in row analysis, if any
    TransformFlags columnFlag;  // the transformation added in column analysis
};

constexpr CoefficientInfo kCoefficients[] = {
    {Coefficient::Sneath, "Sn", Family::PresenceAbsence, false, 1.0, 1.0, {}, {}},
    {Coefficient::Rogers, "Ro", Family::PresenceAbsence, false, 2.0, 1.0, {}, {}},
    {Coefficient::Pirktl, "Pi", Family::PresenceAbsence, false, 0.5, 1.0, {}, {}},
    {Coefficient::Jaccard, "Ja", Family::PresenceAbsence, false, 1.0, 0.0, {}, {}},
    {Coefficient::Sokal, "So", Family::PresenceAbsence, false, 2.0, 0.0, {}, {}},
    {Coefficient::Soerensen, "No", Family::PresenceAbsence, false, 0.5, 0.0, {}, {}},
    {Coefficient::Euclidic, "Eu", Family::Euclidean, false, 0, 0, {}, {}},
    {Coefficient::SquaredEuclidic, "Sq", Family::SquaredEuclidean, false, 0, 0, {}, {}},
    {Coefficient::Covariance, "Cv", Family::CrossProduct, true, 0, 0, TransformFlag::CenterRows,
     TransformFlag::CenterColumns},
    {Coefficient::Correlation, "Co", Family::CrossProduct, true, 0, 0, TransformFlag::StandardizeRows,
     TransformFlag::StandardizeColumns},
    {Coefficient::Chord, "Ch", Family::CrossProduct, true, 0, 0, TransformFlag::NormalizeRows,
     TransformFlag::NormalizeColumns},
    {Coefficient::Crossproduct, "Cp", Family::CrossProduct, true, 0, 0, {}, {}},
    {Coefficient::PercentageSimilarity, "Ps", Family::PercentageSimilarity, true, 0, 0, {}, {}},
};

const CoefficientInfo* findCoefficient(Coefficient id) {
    for (const CoefficientInfo& c : kCoefficients)
        if (c.id == id) return &c;
    return nullptr;
}

// Per-pair kernels. x is the prepared matrix (m descriptor rows by n object columns); i and k
// are the two objects. Every operation is in single precision unless stated, summed over
// j = 0 .. m-1 in that order.

// S = sum of (x_i - x_k)^2, each difference rounded to float before it is squared.
float squaredEuclideanPair(const HugeArray& x, int i, int k, int m) {
    float s = 0.0f;
    for (int j = 0; j < m; ++j) {
        const float d = x.At(j, i) - x.At(j, k);
        s = s + d * d;
    }
    return s;
}

// The square root of S is taken in double.
float euclideanPair(const HugeArray& x, int i, int k, int m) {
    return static_cast<float>(std::sqrt(static_cast<double>(squaredEuclideanPair(x, i, k, m))));
}

// 200 M / T with M the sum of the minima where both are non-zero and T the sum of all values.
float percentageSimilarityPair(const HugeArray& x, int i, int k, int m) {
    float mins = 0.0f;
    float total = 0.0f;
    for (int j = 0; j < m; ++j) {
        const float a = x.At(j, i);
        const float b = x.At(j, k);
        if (a != 0.0f && b != 0.0f) mins = mins + std::min(a, b);
        total = total + (a + b);
    }
    return (200.0f * mins) / total;
}

// |P / (m - 1)| with P the sum of products: a strong negative relation counts as much as a
// strong positive one.
float crossProductPair(const HugeArray& x, int i, int k, int m) {
    float p = 0.0f;
    for (int j = 0; j < m; ++j) p = p + x.At(j, i) * x.At(j, k);
    return std::fabs(p / static_cast<float>(m - 1));
}

// w (b+c) / (a + w (b+c) + v d) in double: a joint presences (equal, non-zero), b+c
// mismatches (any difference), d joint absences.
float presenceAbsencePair(const HugeArray& x, int i, int k, int m, double w, double v) {
    int a = 0;
    int bc = 0;
    int d = 0;
    for (int j = 0; j < m; ++j) {
        const float p = x.At(j, i);
        const float q = x.At(j, k);
        if (p != q) ++bc;
        else if (p != 0.0f) ++a;
        else ++d;
    }
    return static_cast<float>(w * bc / (a + w * bc + v * d));
}

// Fills every pair (i, k), i < k, with kernel(i, k): captions at each outer i, a pump before
// each pair. False when the progress cancelled.
template <typename Kernel>
bool fillPairs(ResemblanceMatrix& r, int n, ProgressTracker& tracker, Kernel kernel) {
    for (int i = 0; i + 1 < n; ++i) {
        const long long percent = 100LL * i / n;
        if (!tracker.caption("TAMIX: Resemblance " + formatInt(percent) + "%")) return false;
        for (int k = i + 1; k < n; ++k) {
            if (!tracker.pump()) return false;
            r.AtPair(i, k) = kernel(i, k);
        }
    }
    return true;
}

}  // namespace

std::string coefficientCode(Coefficient id) {
    const CoefficientInfo* c = findCoefficient(id);
    return c ? c->code : "";
}

namespace {

// What every form of the computation shares: the result with the coefficient's code and
// weights and the empty triangle, and the prepared matrix with the coefficient's added
// transformation applied to a copy of the settings.
struct Prepared {
    const CoefficientInfo* coefficient = nullptr;
    Resemblance result;
    HugeArray working;
};

// filled: the caller writes every pair, so the triangle's values need not be set first.
Result<Prepared> prepare(const Selection& selection, const OptionSettings& settings, bool filled) {
    const CoefficientInfo* c = findCoefficient(settings.resemblance);
    if (!c)
        return Error{ErrorCode::Invalid,
                     "Unknown resemblance coefficient " + formatInt(static_cast<std::int16_t>(settings.resemblance)),
                     0};
    Prepared p;
    p.coefficient = c;
    p.result.coefficient = c->id;
    p.result.code = c->code;
    if (c->family == Family::PresenceAbsence) {
        p.result.firstParameter = c->w;
        p.result.secondParameter = c->v;
    }
    auto made = filled ? ResemblanceMatrix::triangleToFill(selection.objectCount)
                       : ResemblanceMatrix::triangle(selection.objectCount);
    if (!made) return made.error();
    p.result.matrix = std::move(*made);

    OptionSettings prepared = settings;
    prepared.transformation |= selection.columnAnalysis() ? c->columnFlag : c->rowFlag;
    auto transformed = Transform(selection, prepared);
    if (!transformed) return transformed.error();
    p.working = std::move(*transformed);
    return p;
}

}  // namespace

Result<Resemblance> computeResemblanceReference(Selection& selection, const OptionSettings& settings,
                                                Progress* progress) {
    try {
        auto prepared = prepare(selection, settings, false);
        if (!prepared) return prepared.error();
        const CoefficientInfo* c = prepared->coefficient;
        ResemblanceMatrix& r = prepared->result.matrix;
        const HugeArray& x = prepared->working;
        const int n = selection.objectCount;
        const int m = selection.descriptorCount;

        ProgressTracker tracker(progress);
        bool done = false;
        switch (c->family) {
        case Family::SquaredEuclidean:
            done = fillPairs(r, n, tracker, [&](int i, int k) { return squaredEuclideanPair(x, i, k, m); });
            break;
        case Family::Euclidean:
            done = fillPairs(r, n, tracker, [&](int i, int k) { return euclideanPair(x, i, k, m); });
            break;
        case Family::PercentageSimilarity:
            done = fillPairs(r, n, tracker, [&](int i, int k) { return percentageSimilarityPair(x, i, k, m); });
            break;
        case Family::CrossProduct:
            done = fillPairs(r, n, tracker, [&](int i, int k) { return crossProductPair(x, i, k, m); });
            break;
        case Family::PresenceAbsence: {
            const double w = prepared->result.firstParameter;
            const double v = prepared->result.secondParameter;
            done = fillPairs(r, n, tracker, [&](int i, int k) { return presenceAbsencePair(x, i, k, m, w, v); });
            break;
        }
        }
        if (!done) return cancelled();
        selection.similarity = c->similarity ? 1 : 0;
        return std::move(prepared->result);
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

Result<Resemblance> computeResemblance(Selection& selection, const OptionSettings& settings, Progress* progress,
                                       const ParallelOptions& options) {
    try {
        // Every pair is written by the vector kernels, so the triangle's memory is first
        // touched there, on all threads, instead of being cleared beforehand.
        auto prepared = prepare(selection, settings, true);
        if (!prepared) return prepared.error();
        const CoefficientInfo* c = prepared->coefficient;
        ProgressTracker tracker(progress);
        Resemblance& result = prepared->result;
        auto filled = fillResemblance(prepared->working, c->family, result.firstParameter, result.secondParameter,
                                      result.matrix, tracker, options);
        if (!filled) return filled.error();
        selection.similarity = c->similarity ? 1 : 0;
        return std::move(result);
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

Result<Resemblance> computeResemblance(Selection& selection, const OptionSettings& settings, Progress* progress) {
    return computeResemblance(selection, settings, progress, ParallelOptions{});
}

}  // namespace tamix
