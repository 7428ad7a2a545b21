#pragma once
// The scatter view's zoom: the objects whose labels were drawn inside a dragged rectangle, and
// the zoom view made of them, which copies its source's scores and computes nothing.
#include <vector>

#include "core/ordination/ordination.h"
#include "core/ordination/scatter_pipeline.h"
#include "core/base/result.h"

namespace tamix {

inline const char* kNoObjectsInRectangle = "No objects in the rectangle";

// Where the source view's latest drawing put its plot: a score pair (s1, s2) lies at
// x = plotLeft + (s1 - scoreMin[0]) * xScale, y = plotBottom - (s2 - scoreMin[1]) * yScale.
struct PlotMapping {
    int plotLeft = 0;
    int plotBottom = 0;
    float xScale = 0.0f;
    float yScale = 0.0f;
};

// Two opposite corners of the dragged rectangle, already in the source view's logical
// coordinates, in any order.
struct ZoomCorners {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
};

// The positions (ascending) of the source's objects whose reference point, computed without
// rounding, lies strictly inside the rectangle: a point on an edge is not selected. The corners
// are put in order after their conversion to logical coordinates, so the test also holds for a
// mapping whose y grows upward.
std::vector<int> selectZoomedObjects(const Ordination& source, const PlotMapping& mapping, const ZoomCorners& corners);

// The zoom view of the source's objects at the given positions: caption cut to 30 characters
// plus "(Zoom)"; the selection with those objects in the source's order and only the descriptors
// that are not zero for all of them; their scores copied with the ranges found again. Error
// kNoObjectsInRectangle when positions is empty.
Result<ScatterViewData> buildZoomView(const ScatterViewData& source, const std::vector<int>& positions);

}  // namespace tamix
