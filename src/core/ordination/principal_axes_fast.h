#pragma once
// The two principal axes from the cross products with vector instructions on the pool's threads,
// each value the same bits as computeAxes, the plain loops, gives.
#include "core/base/parallel.h"
#include "core/ordination/principal_components.h"

namespace tamix {

// Rows and columns of a tile of the products over the triangle.
constexpr int kPackedTile = 256;

// As computeAxes: the products run over the triangle of s as it is stored, without a copy of
// the matrix, and the deflation changes s in place, as the plain loops do. The same
// ordination fields, captions and pump points; the pump points of a product are spread between
// its parts; tile is the rows of a tile of the products (a multiple of 4). Error Cancelled
// when the tracker cancels.
Result<void> computeAxesFast(CrossProductMatrix& s, const HugeArray& working, Ordination& out, ProgressTracker& tracker,
                             const ParallelOptions& options = {}, int tile = kPackedTile);

// For d = 0 .. n-1: w[d] = the sum over e = 0 .. n-1, in that order, of double(S(d, e)) v[e],
// or of double(S(d, e)) alone when v is null, with S the triangle and diagonal of s; in tiles of
// tile rows (a multiple of 4), on up to options' threads.
void packedProducts(const CrossProductMatrix& s, const double* v, double* w, int tile, const ParallelOptions& options);

// The scores of computeAxesFast, the same bits as their plain loop.
// For every object o: score[a][o] = the sum over d = 0 .. n-1, in that order, of
// double(X[d][o]) unit[a][d] / s (a product, then a quotient), for both axes a; on up to
// options' threads.
void axisScores(const HugeArray& working, const double* unit0, const double* unit1, double s, double* score0,
                double* score1, const ParallelOptions& options);

}  // namespace tamix
