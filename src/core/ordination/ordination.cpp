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

namespace {

bool allFinite(const std::vector<float>& values) {
    for (const float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

bool axisDefined(const Ordination& o, int axis) {
    const float lambda = o.eigenvalue[axis];
    return std::isfinite(lambda) && lambda > 0.0f && allFinite(o.loadings[axis]) && allFinite(o.scores[axis]);
}

}  // namespace

std::string undefinedAxesMessage(const Ordination& o) {
    if (!o.hasLoadings) return {};
    const bool first = axisDefined(o, 0);
    // One descriptor has one axis: what the deflation leaves of it for a second is rounding
    // error, a tiny eigenvalue with the first axis's scores again, or not a number at all.
    const bool second = axisDefined(o, 1) && o.descriptorCount() > 1;
    if (first && second) return {};
    if (!first && !second) {
        if (o.trace == 0.0)
            return "The principal axes are undefined: every value analysed is 0 (after the transformations), so "
                   "there is no variation to find axes in.";
        if (!std::isfinite(o.trace))
            return "The principal axes are undefined: the cross products of the values analysed are not finite "
                   "numbers.";
        return "The principal axes are undefined: the iteration gave no finite axis.";
    }
    if (first) {
        if (o.descriptorCount() == 1)
            return "The second principal axis is undefined: a single descriptor gives only one axis.";
        // Nothing may be left beside the first axis (descriptors in proportion), or the
        // iteration's start, the row sums of what is left, may hold none of what is.
        return "The second principal axis is undefined: the iteration found no variation beside the first axis "
               "(eigenvalue " +
               formatG(o.eigenvalue[1], 6) + ").";
    }
    return "The first principal axis is undefined: the iteration gave no finite axis.";
}

}  // namespace tamix
