#pragma once
// Resemblance between every pair of objects of a selection with one of thirteen coefficients.
#include <cstdint>
#include <string>

#include "core/app/option_settings.h"
#include "core/document/huge_array.h"
#include "core/document/selection.h"
#include "core/base/progress.h"

namespace tamix {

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

// The two-letter code of a coefficient ("Sq" for Squared Euclidic), empty for a value that is
// no coefficient.
std::string coefficientCode(Coefficient id);

}  // namespace tamix
