#pragma once
// The descriptors' cross-product matrix on every core with vector instructions, each value the
// same bits as computeCrossProducts, the plain loop, gives.
#include "core/document/pair_schedule.h"
#include "core/ordination/principal_components.h"

namespace tamix {

// As computeCrossProducts: the same matrix, the same captions in the same order; pump points as
// runPairTiles spreads them. Error Cancelled when the tracker cancels.
Result<CrossProductMatrix> computeCrossProductsFast(const HugeArray& working, ProgressTracker& tracker,
                                                    const ParallelOptions& options = {});

}  // namespace tamix
