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

// Per-pair kernels. a and b point at the two objects' first prepared values, the next
// descriptor `stride` floats further on (the prepared matrix runs along the objects, an
// object-major copy along the descriptors); a is always the object of the smaller position, so
// every form of the computation gives the same bits. Every operation is in single precision
// unless stated, summed over j = 0 .. m-1 in that order.

// S = sum of (x_i - x_k)^2, each difference rounded to float before it is squared.
float squaredEuclideanPair(const float* a, const float* b, std::ptrdiff_t stride, int m) {
    float s = 0.0f;
    for (int j = 0; j < m; ++j) {
        const float d = a[j * stride] - b[j * stride];
        s = s + d * d;
    }
    return s;
}

// The square root of S is taken in double.
float euclideanPair(const float* a, const float* b, std::ptrdiff_t stride, int m) {
    return static_cast<float>(std::sqrt(static_cast<double>(squaredEuclideanPair(a, b, stride, m))));
}

// 200 M / T with M the sum of the minima where both are non-zero and T the sum of all values.
float percentageSimilarityPair(const float* a, const float* b, std::ptrdiff_t stride, int m) {
    float mins = 0.0f;
    float total = 0.0f;
    for (int j = 0; j < m; ++j) {
        const float p = a[j * stride];
        const float q = b[j * stride];
        if (p != 0.0f && q != 0.0f) mins = mins + std::min(p, q);
        total = total + (p + q);
    }
    return (200.0f * mins) / total;
}

// |P / (m - 1)| with P the sum of products: a strong negative relation counts as much as a
// strong positive one.
float crossProductPair(const float* a, const float* b, std::ptrdiff_t stride, int m) {
    float p = 0.0f;
    for (int j = 0; j < m; ++j) p = p + a[j * stride] * b[j * stride];
    return std::fabs(p / static_cast<float>(m - 1));
}

// w (b+c) / (a + w (b+c) + v d) in double: a joint presences (equal, non-zero), b+c
// mismatches (any difference), d joint absences.
float presenceAbsencePair(const float* a, const float* b, std::ptrdiff_t stride, int m, double w, double v) {
    int joint = 0;
    int bc = 0;
    int d = 0;
    for (int j = 0; j < m; ++j) {
        const float p = a[j * stride];
        const float q = b[j * stride];
        if (p != q) ++bc;
        else if (p != 0.0f) ++joint;
        else ++d;
    }
    return static_cast<float>(w * bc / (joint + w * bc + v * d));
}

// The value of the pair (i, k), i < k, with the family's kernel.
float pairValue(Family family, const float* a, const float* b, std::ptrdiff_t stride, int m, double w, double v) {
    switch (family) {
    case Family::SquaredEuclidean:
        return squaredEuclideanPair(a, b, stride, m);
    case Family::Euclidean:
        return euclideanPair(a, b, stride, m);
    case Family::PercentageSimilarity:
        return percentageSimilarityPair(a, b, stride, m);
    case Family::CrossProduct:
        return crossProductPair(a, b, stride, m);
    case Family::PresenceAbsence:
        return presenceAbsencePair(a, b, stride, m, w, v);
    }
    return 0.0f;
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

// How the triangle is made: cleared, to be filled by a caller that writes every pair (its
// values need not be set first), or not at all when only the prepared values are wanted.
enum class Triangle { Cleared, ToFill, None };

Result<Prepared> prepare(const Selection& selection, const OptionSettings& settings, Triangle triangle) {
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
    if (triangle != Triangle::None) {
        auto made = triangle == Triangle::ToFill ? ResemblanceMatrix::triangleToFill(selection.objectCount)
                                                 : ResemblanceMatrix::triangle(selection.objectCount);
        if (!made) return made.error();
        p.result.matrix = std::move(*made);
    }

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
        auto prepared = prepare(selection, settings, Triangle::Cleared);
        if (!prepared) return prepared.error();
        const CoefficientInfo* c = prepared->coefficient;
        ResemblanceMatrix& r = prepared->result.matrix;
        const HugeArray& x = prepared->working;
        const int n = selection.objectCount;
        const int m = selection.descriptorCount;

        ProgressTracker tracker(progress);
        const float* base = x.data();
        const double w = prepared->result.firstParameter;
        const double v = prepared->result.secondParameter;
        const Family family = c->family;
        const bool done = fillPairs(r, n, tracker,
                                    [&](int i, int k) { return pairValue(family, base + i, base + k, n, m, w, v); });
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
        auto prepared = prepare(selection, settings, Triangle::ToFill);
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

Result<PairResemblance> PairResemblance::make(const Selection& selection, const OptionSettings& settings) {
    try {
        auto prepared = prepare(selection, settings, Triangle::None);
        if (!prepared) return prepared.error();
        const CoefficientInfo* c = prepared->coefficient;
        PairResemblance p;
        p.m_objects = selection.objectCount;
        p.m_descriptors = selection.descriptorCount;
        p.m_coefficient = c->id;
        p.m_family = c->family;
        p.m_similarity = c->similarity;
        p.m_w = prepared->result.firstParameter;
        p.m_v = prepared->result.secondParameter;
        const HugeArray& x = prepared->working;
        const int n = p.m_objects;
        const int m = p.m_descriptors;
        if (auto made = tryResize(p.m_values, static_cast<std::int64_t>(n) * m); !made) return made.error();
        for (int j = 0; j < m; ++j)
            for (int o = 0; o < n; ++o) p.m_values[static_cast<std::size_t>(o) * m + j] = x.At(j, o);
        return p;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

float PairResemblance::at(int i, int k) const {
    if (k < i) std::swap(i, k);
    const float* a = m_values.data() + static_cast<std::size_t>(i) * m_descriptors;
    const float* b = m_values.data() + static_cast<std::size_t>(k) * m_descriptors;
    return pairValue(m_family, a, b, 1, m_descriptors, m_w, m_v);
}

}  // namespace tamix
