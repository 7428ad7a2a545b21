#pragma once
// Resemblance between every pair of objects of a selection with one of thirteen coefficients.
#include <cstdint>
#include <string>
#include <vector>

#include "core/app/option_settings.h"
#include "core/document/huge_array.h"
#include "core/document/selection.h"
#include "core/base/progress.h"

namespace tamix {

enum class ResemblanceFamily;

// A triangle-form HugeArray of objectCount items: AtPair(i, k), i < k.
using ResemblanceMatrix = HugeArray;

// What a resemblance computation gives: the matrix and the coefficient it was computed with,
// whose code names the analyses made from it.
struct Resemblance {
    ResemblanceMatrix matrix;
    Coefficient coefficient = Coefficient::SquaredEuclidic;
    std::string code;             // "Sn".."Ps"
    double firstParameter = 0.0;  // the weights of a presence/absence coefficient; 0 for the others
    double secondParameter = 0.0;
};

// Computes with settings.resemblance over the Transform of the selection. The transformation
// a coefficient adds (centring for Covariance, standardising for Correlation, normalising for
// Chord, along the selection's objects) acts on this computation only; the settings are only
// read. On success sets selection.similarity (1 for Covariance to Percentage Similarity,
// else 0).
// The pairs are computed on every processor with vector kernels (resemblance_fast.h), each the
// same bits as the plain loop below. Progress hears the plain loop's captions
// "TAMIX: Resemblance %d%%", one per outer object, in its order, and pump points spread over
// the work (as many as the plain loop's up to four million pairs), always from the calling
// thread; a cancel gives Error Cancelled and no matrix. An unknown coefficient id is refused
// before anything changes; a failed allocation gives "Not enough Memory".
Result<Resemblance> computeResemblance(Selection& selection, const OptionSettings& settings, Progress* progress);

// The same computation as one plain loop over the pairs, each pair summed over the
// descriptors in index order in single precision. It is the reference that every faster form
// of computeResemblance must match bit for bit; keep it plain.
Result<Resemblance> computeResemblanceReference(Selection& selection, const OptionSettings& settings,
                                                Progress* progress);

// The resemblance of any two objects of a selection, one pair at a time: each value the very
// bits computeResemblance stores for the pair, from the same prepared values (the settings'
// transformations and the one the coefficient adds), so that a computation over all pairs
// needs no triangle of them. The prepared values are kept object by object (m floats each);
// at() may be called from several threads at once.
class PairResemblance {
public:
    // Refused as computeResemblance refuses (an unknown coefficient, values that cannot be
    // transformed); a failed allocation gives "Not enough Memory".
    static Result<PairResemblance> make(const Selection& selection, const OptionSettings& settings);

    int objects() const { return m_objects; }
    Coefficient coefficient() const { return m_coefficient; }
    bool similarity() const { return m_similarity; }
    int descriptors() const { return m_descriptors; }
    // Objects i and k (i != k) in either order.
    float at(int i, int k) const;

private:
    std::vector<float> m_values;  // object o's descriptors at o * m
    int m_objects = 0;
    int m_descriptors = 0;
    Coefficient m_coefficient = Coefficient::SquaredEuclidic;
    ResemblanceFamily m_family{};
    bool m_similarity = false;
    double m_w = 0.0;
    double m_v = 0.0;
};

// The two-letter code of a coefficient ("Sq" for Squared Euclidic), empty for a value that is
// no coefficient.
std::string coefficientCode(Coefficient id);

}  // namespace tamix
