#pragma once
// The agglomeration at about O(n^2) cost with exactly the merges, heights and leaf order of the
// plain scan (agglomerateReference).
#include <cstdint>

#include "cluster/agglomerate.h"
#include "document/pair_schedule.h"

namespace tamix {

// As agglomerate: the same checks, errors, captions and result. Each row di of the triangle
// keeps its best passing pair (si, di) under the scan's tie rule (the largest si among equal
// values); a step takes the best row (the largest di among equal values); a merge brings the
// new cluster's values up to date at once and rescans only the rows whose best pair it may
// have taken away. Pump points come once per step at most, as often as the plain scan's for
// fewer than 4097 objects; larger matrices also pump while their rows are first scanned.
struct AgglomerationOptions {
    ParallelOptions parallel;        // threads (at most six are used) and the row scan's instruction set
    std::size_t sharedRows = 4096;   // a step's updates are shared out from this many rows on
};

Result<Dendrogram> agglomerateFast(ResemblanceMatrix&& matrix, Selection& selection, std::int16_t method,
                                   double alpha, Progress* progress, const AgglomerationOptions& options = {});

}  // namespace tamix
