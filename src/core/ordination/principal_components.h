#pragma once
// R-mode principal components on two axes: the descriptors are the variables, their
// cross-product matrix over the objects is decomposed by power iteration, and the objects get
// their scores on the first two axes.
#include <cstdint>
#include <span>
#include <vector>

#include "core/app/option_settings.h"
#include "core/document/huge_array.h"
#include "core/document/selection.h"
#include "core/ordination/ordination.h"
#include "core/base/progress.h"
#include "core/base/result.h"

namespace tamix {

constexpr int kMaxPowerIterations = 50;
constexpr double kPowerIterationTolerance = 0.0005;

// S(d, e) = (sum over o of X[d][o] * X[e][o]) / (p - 1) for the n descriptors of a working
// matrix X (n rows, p columns), kept as a single-precision triangle plus diagonal.
struct CrossProductMatrix {
    HugeArray offDiagonal;  // triangle of n items: AtPair(d, e), d < e
    std::vector<float> diagonal;

    int size() const { return static_cast<int>(diagonal.size()); }
    float at(int d, int e) const {
        if (d == e) return diagonal[d];
        return d < e ? offDiagonal.AtPair(d, e) : offDiagonal.AtPair(e, d);
    }
};

// The plain cross-product loop, the reference any faster version must match bit for bit:
// for each pair d < e the products are summed in double in the order of o and the quotient
// stored as a float; the diagonal likewise. Captions "TAMIX: Resemblance %d%%" once per d,
// a pump point before each pair. Error Cancelled when the tracker cancels.
Result<CrossProductMatrix> computeCrossProducts(const HugeArray& working, ProgressTracker& tracker);

// The plain axes from the cross products s of working, the reference any faster version must
// match bit for bit: for each of the two axes the power iteration (captions
// "TAMIX: Iteration %d/%d", a pump point before each row of every matrix-vector product), the
// eigenvalue estimate, the loadings, the deflation of s after the first axis, and the scores
// with their range; also the trace of s before the deflation. Error Cancelled when the
// tracker cancels.
Result<void> computeAxes(CrossProductMatrix& s, const HugeArray& working, Ordination& out, ProgressTracker& tracker);

// The analysis of a working matrix (descriptors by objects, as Transform makes it) into
// ordination, which is replaced only on success. Needs at least two objects. Runs the fast
// cross products and axes on every processor.
Result<void> computePrincipalComponents(const HugeArray& working, Ordination& ordination, Progress* progress);
// The same with the plain loops alone: the same result, bit for bit, and the same captions.
Result<void> computePrincipalComponentsPlain(const HugeArray& working, Ordination& ordination, Progress* progress);

// The analysis of a selection: Transform with the settings, then the above.
Result<void> computePrincipalComponents(const Selection& selection, const OptionSettings& settings,
                                        Ordination& ordination, Progress* progress);

// Sorts positions first..last (inclusive) of key ascending with a middle-pivot quicksort and
// applies every exchange to companion and index as well. Equal keys stop both scans and are
// exchanged, so the order of ties follows this exact procedure (the sort is not stable).
void sortByFirstAxis(int first, int last, std::span<float> key, std::span<float> companion,
                     std::span<std::int16_t> index);

}  // namespace tamix
