#pragma once
// Hierarchical agglomerative clustering of a selection's objects from their resemblance matrix,
// with the eight Lance-Williams strategies.
#include <cstdint>

#include "core/app/option_settings.h"
#include "core/cluster/dendrogram.h"
#include "core/document/resemblance.h"
#include "core/document/selection.h"
#include "core/base/progress.h"
#include "core/base/result.h"

namespace tamix {

inline const char* kTooFewObjects = "At least two objects are needed for a cluster analysis.";

// D(k, p+q) of a strategy after p and q merged, in double precision and stored as a
// float; np and nq are the sizes from before the merge. Only single and complete linkage look
// at similarity. A value that is none of the strategies gives NaN (agglomerate refuses such
// values first).
float lanceWilliams(Strategy method, bool similarity, double alpha, float dkp, float dkq, float dpq, int nk, int np,
                    int nq);

// Merges the selection's n objects n - 1 times, closest pair first, with the strategy method
// (alpha for the flexible one) and returns the merges and the leaf order. The selection's
// similarity flag says whether larger values are closer. On success the selection is put in
// leaf order (object k is the object of leaf k) and its labels are filled again; on any error it
// is left as it was. The matrix is consumed and released before this returns.
//
// Each step scans every active pair (di ascending from 1, si ascending below it); a tie goes to
// the pair scanned last. The pairs of the cluster formed by the previous merge are brought up to
// date during that scan. Distances above 1e38, similarities below 1e-36 and NaN never win; a step
// in which nothing wins merges the first active pair, (0, smallest active di), at its own value.
// Captions "TAMIX: Agglomeration %d%%" go to progress at each step (100% when n is 2), which is
// pumped once per di; a cancel gives Error Cancelled. Fewer than two objects give Error
// TooFewObjects; an unknown strategy or a matrix that does not fit the selection Error Invalid.
//
// The checks both agglomerations make before they start: at least two objects, a known
// strategy, and a triangle of the selection's size.
Result<void> checkAgglomerationInput(const ResemblanceMatrix& matrix, const Selection& selection, Strategy method);

// agglomerateReference is the plain O(n^3) scan; it is the yardstick any faster agglomerate is
// proven against, so keep it plain. agglomerate is agglomerateFast (agglomerate_fast.h): the
// same result at about O(n^2), pumped once per step at most.
Result<Dendrogram> agglomerateReference(ResemblanceMatrix&& matrix, Selection& selection, Strategy method, double alpha,
                                        Progress* progress);
Result<Dendrogram> agglomerate(ResemblanceMatrix&& matrix, Selection& selection, Strategy method, double alpha,
                               Progress* progress);

}  // namespace tamix
