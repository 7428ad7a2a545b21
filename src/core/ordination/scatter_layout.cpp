/*
 * Turns a drawing frame and the score ranges of an ordination into plot edges and one linear scale
 * per axis, then draws the classic plot from them. The classic path computes the frame, lays it
 * out, and draws the zero lines before the labels. Its positions use the formula that plotMapping
 * passes on to readers of the geometry, so the two must change together.
 */
#include "core/ordination/scatter_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tamix {
namespace {

// An axis without a spread of scores has no scale: all its finite scores are the same value
// (one object, or a zoom of identical points), or its range is empty or not a number.
bool hasSpread(const Ordination& o, int axis, int count) {
    const float range = o.scoreMax[axis] - o.scoreMin[axis];
    // Written as a negated comparison so that a NaN range fails as well; an infinite range would
    // give a scale of 0.
    if (!(range > 0.0f) || !std::isfinite(range)) return false;
    const float* first = nullptr;
    // The range can be positive while the first count scores are all equal, so the scores
    // themselves are compared: 2, NaN, 2 has no spread, 2, NaN, 3 has.
    for (int k = 0; k < count; ++k) {
        const float& s = o.scores[axis][k];
        if (!std::isfinite(s)) continue;
        if (!first) first = &s;
        else if (s != *first) return true;
    }
    return false;
}

}  // namespace

int drawableObjectCount(const ScatterViewData& view) {
    return std::max(0, std::min({view.selection.objectCount, view.ordination.objectCount(),
                                 static_cast<int>(view.ordination.scores[1].size()),
                                 static_cast<int>(view.selection.labels.size())}));
}

ScatterGeometry layoutScatter(const DrawingFrame& frame, const Ordination& ordination, int objectCount) {
    ScatterGeometry g;
    g.frame = frame;
    // Integer division: height 600 with 40 objects gives unit 15, so at origin 0 the margin is 45,
    // plotTop 7 and plotBottom 592. More objects than the height has units give unit 0 and no
    // margins. A negative height gives a negative unit, hence the abs for the side margins.
    g.unit = objectCount > 0 ? frame.height / objectCount : 0;
    const int u = g.unit;
    const int margin = 3 * std::abs(u);
    // Half a unit from the top and bottom, three from the left and right, inward in every mode.
    g.plotBottom = truncToCoord(static_cast<int>(frame.originY) + frame.height - u * 0.5);
    g.plotTop = truncToCoord(frame.originY + u * 0.5);
    g.plotLeft = clampToCoord(static_cast<long long>(frame.originX) + margin);
    g.plotRight = clampToCoord(static_cast<long long>(frame.originX) + frame.width - margin);

    // Keeps hasSpread within both score arrays when objectCount is larger than either.
    const int count = std::max(0, std::min({objectCount, ordination.objectCount(),
                                            static_cast<int>(ordination.scores[1].size())}));
    if (hasSpread(ordination, 0, count)) {
        g.xScale = static_cast<float>(g.plotRight - g.plotLeft) / (ordination.scoreMax[0] - ordination.scoreMin[0]);
        g.xAtMin = g.plotLeft;
    } else {
        // xScale stays 0 here, so any finite score maps to this middle and no division by an empty
        // range takes place.
        g.xAtMin = clampToCoord((static_cast<int>(g.plotLeft) + g.plotRight) / 2);
    }
    if (hasSpread(ordination, 1, count)) {
        g.yScale = static_cast<float>(g.plotBottom - g.plotTop) / (ordination.scoreMax[1] - ordination.scoreMin[1]);
        g.yAtMin = g.plotBottom;
    } else {
        g.yAtMin = clampToCoord((static_cast<int>(g.plotTop) + g.plotBottom) / 2);
    }
    return g;
}

PlotMapping plotMapping(const ScatterGeometry& geometry) {
    return PlotMapping{geometry.xAtMin, geometry.yAtMin, geometry.xScale, geometry.yScale};
}

ScatterGeometry drawScatter(const ScatterViewData& view, const DrawRequest& request, const FontSetting& labelFont,
                            const FontSetting& fontSetting, Canvas& canvas, const ScatterOptions& options,
                            ScatterLabelCache* cache) {
    if (request.layout == Layout::Readable)
        return drawReadableScatter(view, request, labelFont, fontSetting, options, canvas, cache);
    return drawClassicScatter(view, request, labelFont, fontSetting, canvas);
}

ScatterGeometry drawClassicScatter(const ScatterViewData& view, const DrawRequest& request,
                                   const FontSetting& labelFont, const FontSetting& fontSetting, Canvas& canvas) {
    const DrawingFrame frame = computeDrawingFrame(request, canvas);
    const Ordination& o = view.ordination;
    const int count = drawableObjectCount(view);
    // The unit follows the selection's full count, not the drawable one, so missing labels or
    // scores don't move the plot edges.
    const ScatterGeometry g = layoutScatter(frame, o, view.selection.objectCount);
    if (count == 0) return g;

    CanvasState keep(canvas);
    if (request.displayMode == DisplayMode::kFit || request.displayMode == DisplayMode::kPage)
        canvas.selectFont(labelFont);
    else canvas.selectFont(metafileLabelFont(request, frame, fontSetting));
    canvas.setBackgroundMode(BackgroundMode::Transparent);

    const PlotMapping m = plotMapping(g);
    // Computed in double and truncated only when drawn, so rounding errors don't build up. An
    // infinite score on an axis with scale 0 gives NaN, which the finite checks below catch.
    const auto xOf = [&](double s1) { return m.plotLeft + (s1 - o.scoreMin[0]) * static_cast<double>(m.xScale); };
    const auto yOf = [&](double s2) { return m.plotBottom - (s2 - o.scoreMin[1]) * static_cast<double>(m.yScale); };

    // Both zero lines with the current pen: the view selects none of its own.
    if (o.scoreMin[0] <= 0.0f && o.scoreMax[0] >= 0.0f) {
        const double x0 = xOf(0.0);
        if (std::isfinite(x0)) canvas.polyline({{truncToCoord(x0), g.plotTop}, {truncToCoord(x0), g.plotBottom}});
    }
    if (o.scoreMin[1] <= 0.0f && o.scoreMax[1] >= 0.0f) {
        const double y0 = yOf(0.0);
        if (std::isfinite(y0)) canvas.polyline({{g.plotRight, truncToCoord(y0)}, {g.plotLeft, truncToCoord(y0)}});
    }

    canvas.setTextAlign(TextAlign::kCenter | TextAlign::kBaseline);
    for (int k = 0; k < count; ++k) {
        const double x = xOf(o.scores[0][k]);
        const double y = yOf(o.scores[1][k]);
        // Skips only this object; the index k still pairs later scores with their own labels.
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        canvas.drawText(truncToCoord(x), truncToCoord(y), view.selection.labels[k]);
    }
    return g;
}

}  // namespace tamix
