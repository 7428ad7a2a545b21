#pragma once
// The resemblance matrix computed on every core with vector instructions, each value the same
// bits as the plain per-pair loop (computeResemblanceReference) gives.
#include "core/document/huge_array.h"
#include "core/document/pair_schedule.h"
#include "core/document/resemblance.h"
#include "core/base/progress.h"

namespace tamix {

// The five ways a coefficient combines two objects' descriptors.
enum class ResemblanceFamily { PresenceAbsence, Euclidean, SquaredEuclidean, CrossProduct, PercentageSimilarity };

// Fills every pair of the triangle r (n items) from the prepared matrix x (m descriptor rows by
// n object columns) with the family's formula; w and v are the presence/absence weights.
// Captions and pumps as runPairTiles gives them. Error Cancelled when the tracker cancelled.
Result<void> fillResemblance(const HugeArray& x, ResemblanceFamily family, double w, double v, ResemblanceMatrix& r,
                             ProgressTracker& tracker, const ParallelOptions& options);

// computeResemblance with a chosen thread count and instruction set (tests compare each with
// the plain loop).
Result<Resemblance> computeResemblance(Selection& selection, const OptionSettings& settings, Progress* progress,
                                       const ParallelOptions& options);

}  // namespace tamix
