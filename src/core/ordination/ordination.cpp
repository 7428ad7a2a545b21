#include "core/ordination/ordination.h"

#include <cmath>

#include "core/document/huge_array.h"
#include "core/output/number_format.h"

namespace tamix {

Result<Ordination> allocateOrdination(int descriptorCount, int objectCount) {
    if (descriptorCount < 0 || objectCount < 0) return Error{ErrorCode::Invalid, "Negative count for an ordination", 0};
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

double axisSharePercent(const Ordination& ordination, int axis) {
    if (axis < 0 || axis > 1 || !(ordination.trace > 0.0) || !std::isfinite(ordination.trace)) return std::nan("");
    return static_cast<double>(ordination.eigenvalue[axis]) / ordination.trace * 100.0;
}

std::string formatSharePercent(double percent) { return formatFixed(percent, 2); }

std::string axisTitle(const Ordination& ordination, int axis) {
    std::string title = "Axis " + formatInt(axis + 1);
    const double share = axisSharePercent(ordination, axis);
    if (std::isfinite(share)) title += " (" + formatSharePercent(share) + " %)";
    return title;
}

}  // namespace tamix
