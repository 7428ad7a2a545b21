#pragma once
// The two principal axes from the cross products with vector instructions, each value the same
// bits as computeAxes, the plain loops, gives.
#include "core/base/parallel.h"
#include "core/ordination/principal_components.h"

namespace tamix {

// The most descriptors computePrincipalComponents gives to computeAxesFast, whose full copy of S
// then takes at most 64 MB.
constexpr int kFastAxesLimit = 4096;

// As computeAxes: the same ordination fields, the same captions and pump points in the same
// order; s itself is left as it is (the deflation works on a copy). The scores are made on
// up to options' threads. Error Cancelled when the tracker cancels.
Result<void> computeAxesFast(const CrossProductMatrix& s, const HugeArray& working, Ordination& out,
                             ProgressTracker& tracker, const ParallelOptions& options = {});

// Rows and columns of a tile of the products over the triangle.
constexpr int kPackedTile = 128;

// As computeAxes, for matrices too large for a full copy: the products run over the triangle
// of s as it is stored, and the deflation changes s in place, as the plain loops do. The same
// ordination fields, captions and pump points; the pump points of a product are spread between
// its parts; tile is the rows of a tile of the products (a multiple of 4). Error Cancelled
// when the tracker cancels.
Result<void> computeAxesPacked(CrossProductMatrix& s, const HugeArray& working, Ordination& out,
                               ProgressTracker& tracker, const ParallelOptions& options = {}, int tile = kPackedTile);

// For d = 0 .. n-1: w[d] = the sum over e = 0 .. n-1, in that order, of double(S(d, e)) v[e],
// or of double(S(d, e)) alone when v is null, with S the triangle and diagonal of s; in tiles of
// tile rows (a multiple of 4), on up to options' threads.
void packedProducts(const CrossProductMatrix& s, const double* v, double* w, int tile, const ParallelOptions& options);

// The two kernels of computeAxesFast, each the same bits as its plain loop.
//
// Descriptors whose sums one pass of symmetricProducts makes side by side.
constexpr int kAxisBlock = 16;
// For d = 0 .. n-1: w[d] = the sum over e = 0 .. n-1, in that order, of double(S(d, e)) v[e],
// or of double(S(d, e)) alone when v is null. S is symmetric, given as n rows of f, stride
// floats apart; stride is a multiple of kAxisBlock, and w has room for stride values.
void symmetricProducts(const float* f, int stride, int n, const double* v, double* w, SimdLevel simd);
// For every object o: score[a][o] = the sum over d = 0 .. n-1, in that order, of
// double(X[d][o]) unit[a][d] / s (a product, then a quotient), for both axes a; on up to
// options' threads.
void axisScores(const HugeArray& working, const double* unit0, const double* unit1, double s, double* score0,
                double* score1, const ParallelOptions& options);

}  // namespace tamix
