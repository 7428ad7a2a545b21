#pragma once
// The agglomeration at about O(n^2) cost with exactly the merges, heights and leaf order of the
// plain scan (agglomerateReference).
#include <cstddef>
#include <cstdint>

#include "core/cluster/agglomerate.h"
#include "core/base/parallel.h"

namespace tamix {

// How agglomerateFast shares its work; the defaults suit the machine it runs on, tests choose.
struct AgglomerationOptions {
    ParallelOptions parallel;       // threads (0: one per processor, at most six), the row scan's instructions
    std::size_t sharedRows = 2048;  // a step's updates are shared out from this many rows on:
                                    // below, handing them out costs more than the helpers save
};

// As agglomerate: the same checks, errors, captions and result. The triangle is agglomerated
// where it is, in the plain form. Each row keeps its best passing pair under the scan's tie rule
// (among equal values the pair the scan meets last); a step takes the best row from a tournament
// over the rows. A merge brings the new cluster's values up to date at once, in the earlier of
// its two rows, or with centroid and median linkage in the later one (the clusters are then
// named apart from their rows, and ties compare the names); a row whose best pair got worse
// keeps that value as a bound and is rescanned only when the bound would win a step. Large
// steps and rescans are shared among a few threads. Pump points come once per step at most, as
// often as the plain scan's for fewer than 4097 objects; larger matrices also pump while their
// rows are first scanned.
Result<Dendrogram> agglomerateFast(ResemblanceMatrix&& matrix, Selection& selection, Strategy method, double alpha,
                                   Progress* progress, const AgglomerationOptions& options = {});

}  // namespace tamix
