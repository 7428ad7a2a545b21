#include "core/ordination/ordination.h"

#include "core/document/huge_array.h"

namespace tamix {

Result<Ordination> allocateOrdination(int descriptorCount, int objectCount) {
    if (descriptorCount < 0 || objectCount < 0)
        return Error{ErrorCode::Invalid, "Negative count for an ordination", 0};
    Ordination o;
    for (int axis = 0; axis < 2; ++axis) {
        if (auto r = tryResize(o.loadings[axis], descriptorCount); !r) return r.error();
        if (auto r = tryResize(o.scores[axis], objectCount); !r) return r.error();
    }
    return o;
}

void findScoreRange(Ordination& ordination, int axis) {
    float high = kScoreMaxStart;
    float low = kScoreMinStart;
    for (float s : ordination.scores[axis]) {
        if (s > high) high = s;
        if (s < low) low = s;
    }
    ordination.scoreMax[axis] = high;
    ordination.scoreMin[axis] = low;
}

}  // namespace tamix
