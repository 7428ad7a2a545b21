/*
 * Turns a rectangle on the plot into a smaller scatter view in two steps: first the positions of
 * the objects inside it, then a new view copied from the source at those positions. Scores are
 * copied, not recomputed, so objects keep their places on the source's axes.
 */
#include "core/ordination/scatter_zoom.h"

#include <algorithm>
#include <new>

#include "core/document/selection_ops.h"

namespace tamix {

std::vector<int> selectZoomedObjects(const Ordination& source, const PlotMapping& mapping, const ZoomCorners& corners) {
    // The corners may come in any order; y grows downwards, so the smaller y is the top.
    const double left = std::min(corners.x1, corners.x2);
    const double right = std::max(corners.x1, corners.x2);
    const double top = std::min(corners.y1, corners.y2);
    const double bottom = std::max(corners.y1, corners.y2);
    std::vector<int> positions;
    const int count = std::min(source.objectCount(), static_cast<int>(source.scores[1].size()));
    for (int k = 0; k < count; ++k) {
        // With plotLeft 100, scoreMin -2 and xScale 50, a score of 1 lands at 100 + 3 * 50 = 250.
        const double x = mapping.plotLeft + (static_cast<double>(source.scores[0][k]) - source.scoreMin[0]) *
                                                static_cast<double>(mapping.xScale);
        const double y = mapping.plotBottom - (static_cast<double>(source.scores[1][k]) - source.scoreMin[1]) *
                                                  static_cast<double>(mapping.yScale);
        // Strict comparisons leave out objects exactly on an edge, so a rectangle without width or
        // height selects nothing.
        if (x > left && x < right && y < bottom && y > top) positions.push_back(k);
    }
    return positions;
}

Result<ScatterViewData> buildZoomView(const ScatterViewData& source, const std::vector<int>& positions) {
    if (positions.empty()) return Error{ErrorCode::Invalid, kNoObjectsInRectangle, 0};
    const Selection& from = source.selection;
    // Labels are not part of this limit because a missing label becomes an empty string below.
    const int available = std::min(
        {from.objectCount, static_cast<int>(from.objectIndex.size()), source.ordination.objectCount()});
    for (int k : positions)
        if (k < 0 || k >= available) return Error{ErrorCode::Invalid, "Zoom position outside the view", 0};
    try {
        ScatterViewData zoom;
        zoom.caption = captionHead(source.caption) + "(Zoom)";

        Selection& to = zoom.selection;
        to = zoomSelectionHeader(from);
        to.descriptorCount = from.descriptorCount;
        to.objectCount = static_cast<int>(positions.size());
        to.objectIndex.reserve(positions.size());
        to.labels.reserve(positions.size());
        for (int k : positions) {
            to.objectIndex.push_back(from.objectIndex[k]);
            to.labels.push_back(k < static_cast<int>(from.labels.size()) ? from.labels[k] : std::string());
        }
        // Comes before the allocation, which reads descriptorCount as this call leaves it.
        DropZeroDescriptors(to, from);

        auto ordination = allocateOrdination(to.descriptorCount, to.objectCount);
        if (!ordination) return ordination.error();
        zoom.ordination = std::move(*ordination);
        // The zoom shows the source's axes, so their shares stay those of the source's analysis.
        zoom.ordination.eigenvalue[0] = source.ordination.eigenvalue[0];
        zoom.ordination.eigenvalue[1] = source.ordination.eigenvalue[1];
        zoom.ordination.trace = source.ordination.trace;
        for (int axis = 0; axis < 2; ++axis) {
            // With positions {2, 5}, source score 5 goes to zoom index 1, matching the order of
            // objectIndex and labels.
            for (std::size_t i = 0; i < positions.size(); ++i)
                zoom.ordination.scores[axis][i] = source.ordination.scores[axis][positions[i]];
            findScoreRange(zoom.ordination, axis);
        }
        return zoom;
    } catch (const std::bad_alloc&) {
        // Only running out of memory becomes an error result here; other exceptions pass through
        // to the caller.
        return notEnoughMemory();
    }
}

}  // namespace tamix
