#include "core/document/transform.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "core/base/parallel.h"
#include "core/base/thread_pool.h"

namespace tamix {
namespace {

// The flags that act along one direction of the working matrix.
struct DirectionFlags {
    TransformFlag centre;
    TransformFlag standardise;
    TransformFlag normalise;
};

constexpr DirectionFlags kRowFlags{TransformFlag::CenterRows, TransformFlag::StandardizeRows,
                                   TransformFlag::NormalizeRows};
constexpr DirectionFlags kColumnFlags{TransformFlag::CenterColumns, TransformFlag::StandardizeColumns,
                                      TransformFlag::NormalizeColumns};

// One vector of the working matrix: the values of one object (a matrix column) or of one
// descriptor (a matrix row), addressed in index order through the matrix accessor.
class Vector {
public:
    Vector(HugeArray& w, int fixed, bool alongObject) : m_w(w), m_fixed(fixed), m_alongObject(alongObject) {}
    int size() const { return m_alongObject ? m_w.rows() : m_w.columns(); }
    float& operator[](int t) { return m_alongObject ? m_w.At(t, m_fixed) : m_w.At(m_fixed, t); }

private:
    HugeArray& m_w;
    int m_fixed;
    bool m_alongObject;
};

// Centring or standardising of one vector. Both rewrites start from the values as they were,
// so with both bits set the values end standardised. Q == 0 (all values equal, or a single
// value) gives zeros rather than 0/0.
void centreOrStandardise(Vector v, bool standardise) {
    const int n = v.size();
    double sum = 0.0;
    for (int t = 0; t < n; ++t) sum += v[t];
    const double mean = sum / n;
    if (!standardise) {
        for (int t = 0; t < n; ++t) v[t] = static_cast<float>(v[t] - mean);
        return;
    }
    double q = 0.0;
    for (int t = 0; t < n; ++t) {
        const double dev = v[t] - mean;
        q += dev * dev;
    }
    if (q == 0.0) {
        for (int t = 0; t < n; ++t) v[t] = 0.0f;
        return;
    }
    const double sd = std::sqrt(q / (n - 1));
    for (int t = 0; t < n; ++t) v[t] = static_cast<float>((v[t] - mean) / sd);
}

// Scales one vector to unit length; an all-zero vector divides by zero and gives NaN.
void normalise(Vector v) {
    const int n = v.size();
    double sumSquares = 0.0;
    for (int t = 0; t < n; ++t) {
        const double x = v[t];
        sumSquares += x * x;
    }
    const double length = std::sqrt(sumSquares);
    for (int t = 0; t < n; ++t) v[t] = static_cast<float>(v[t] / length);
}

void centreOrStandardiseAll(HugeArray& w, TransformFlags f, const DirectionFlags& flags, bool alongObject) {
    const bool standardise = f.has(flags.standardise);
    if (!f.has(flags.centre) && !standardise) return;
    const int count = alongObject ? w.columns() : w.rows();
    for (int i = 0; i < count; ++i) centreOrStandardise(Vector(w, i, alongObject), standardise);
}

void normaliseAll(HugeArray& w, TransformFlags f, const DirectionFlags& flags, bool alongObject) {
    if (!f.has(flags.normalise)) return;
    const int count = alongObject ? w.columns() : w.rows();
    for (int i = 0; i < count; ++i) normalise(Vector(w, i, alongObject));
}

}  // namespace

Result<HugeArray> Transform(const Selection& selection, const OptionSettings& settings) {
    const TransformFlags f = settings.transformation;
    const double logConstant = settings.logConstant;
    const double powerExponent = settings.powerExponent;

    if (auto ok = checkSelection(selection); !ok) return ok.error();
    const int nd = selection.descriptorCount;
    const int no = selection.objectCount;
    auto made = HugeArray::matrixToFill(nd, no);
    if (!made) return made.error();
    HugeArray& w = *made;
    const HugeArray& v = selection.document->values;
    const bool columnAnalysis = selection.columnAnalysis();

    const bool lg = f.has(TransformFlag::Logarithm);
    const bool pa = f.has(TransformFlag::PresenceAbsence);
    const bool po = f.has(TransformFlag::Power);
    // Each element step stores a float before the next one reads it.
    const auto step = [&](float x) {
        if (lg) x = static_cast<float>(std::log10(x + logConstant));
        if (pa) x = x != 0.0f ? 1.0f : 0.0f;
        if (po) x = static_cast<float>(std::pow(static_cast<double>(x), powerExponent));
        return x;
    };
    // Element (d, o) comes from the table through both index lists. In column analysis a
    // descriptor is a table row and is gathered along it; in row analysis a table row holds one
    // object's descriptors side by side, so a block of descriptors is gathered object by object.
    // The blocks of rows of w are shared out among threads; every element is its own.
    constexpr int kGatherBlock = 16;
    const int blocks = (nd + kGatherBlock - 1) / kGatherBlock;
    std::atomic<int> next{0};
    auto gather = [&](int) {
        for (int b = next.fetch_add(1); b < blocks; b = next.fetch_add(1)) {
            const int d0 = b * kGatherBlock;
            const int d1 = std::min(nd, d0 + kGatherBlock);
            if (columnAnalysis) {
                for (int d = d0; d < d1; ++d) {
                    const int td = selection.descriptorIndex[d];
                    for (int o = 0; o < no; ++o) w.At(d, o) = step(v.At(td, selection.objectIndex[o]));
                }
            } else {
                // The table rows come from memory one after the other far apart, which the
                // processor does not foresee: ask for the rows some objects ahead.
                constexpr int kAhead = 12;
                const int first = selection.descriptorIndex[d0];
                const int last = selection.descriptorIndex[d1 - 1];
                for (int o = 0; o < no; ++o) {
                    if (o + kAhead < no) {
                        const int ahead = selection.objectIndex[o + kAhead];
                        const float* row = v.data() + static_cast<std::int64_t>(ahead) * v.columns();
                        __builtin_prefetch(row + first);
                        __builtin_prefetch(row + last);
                    }
                    const int to = selection.objectIndex[o];
                    for (int d = d0; d < d1; ++d) w.At(d, o) = step(v.At(to, selection.descriptorIndex[d]));
                }
            }
        }
    };
    // Threads pay off from about a million elements on.
    const int threads = std::clamp(static_cast<int>(static_cast<double>(nd) * no / 1e6), 1,
                                   std::max(1, std::min(blocks, threadCount(ParallelOptions{}))));
    if (threads <= 1) {
        gather(0);
    } else {
        ThreadPool pool(threads - 1);
        pool.run(gather);
    }

    // The objects' direction goes first: row bits in row analysis, column bits in column analysis.
    const DirectionFlags& objectFlags = columnAnalysis ? kColumnFlags : kRowFlags;
    const DirectionFlags& descriptorFlags = columnAnalysis ? kRowFlags : kColumnFlags;
    centreOrStandardiseAll(w, f, objectFlags, true);
    centreOrStandardiseAll(w, f, descriptorFlags, false);
    normaliseAll(w, f, objectFlags, true);
    normaliseAll(w, f, descriptorFlags, false);
    return made;
}

std::int64_t countUndefinedLogarithms(const Selection& selection, const OptionSettings& settings) {
    if (!settings.has(TransformFlag::Logarithm) || !checkSelection(selection)) return 0;
    const HugeArray& v = selection.document->values;
    const bool columnAnalysis = selection.columnAnalysis();
    std::int64_t undefined = 0;
    for (int d = 0; d < selection.descriptorCount; ++d) {
        const int td = selection.descriptorIndex[d];
        for (int o = 0; o < selection.objectCount; ++o) {
            const int to = selection.objectIndex[o];
            const float x = columnAnalysis ? v.At(td, to) : v.At(to, td);
            if (!std::isfinite(static_cast<float>(std::log10(x + settings.logConstant)))) ++undefined;
        }
    }
    return undefined;
}

std::string undefinedLogarithmsMessage(std::int64_t count) {
    return "The logarithm leaves " + std::to_string(count) + (count == 1 ? " value" : " values") +
           " undefined: a value plus the constant must be above 0.";
}

}  // namespace tamix
