/*
 * Turns a pointer position into the nearest object or descriptor of a drawn scatter plot, and an
 * index back into a place or a line of text. Object points are recomputed by pointOf from the
 * scores and the geometry's scales, so the hit test and scatterObjectPlace agree on them. Readable
 * label boxes come from the placement through drawnBox, while classic label boxes are measured on
 * the canvas. View, geometry and placement have to describe the same drawing, or points and labels
 * no longer line up.
 */
#include "core/ordination/scatter_hit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/output/number_format.h"

namespace tamix {
namespace {

// A drawing that put its objects somewhere: the classic one whenever it has objects, the
// readable one once it found room for a plot.
bool hasPlot(const ScatterScreen& screen) {
    const ScatterGeometry* g = screen.geometry;
    if (!g) return false;
    return screen.layout == Layout::Classic || g->labelCount > 0;
}

// Where a score pair is drawn, as the layouts put it: the plot mapping, cut to whole units.
std::optional<std::pair<double, double>> pointOf(const ScatterViewData& view, const ScatterGeometry& g, int k) {
    // The second axis is subtracted from yAtMin where the first is added to xAtMin. With xAtMin
    // 100, xScale 50, a minimum of -2 and a score of 0.55, x is 100 + 2.55 * 50 = 227.5, cut to
    // 227.
    const Ordination& o = view.ordination;
    const double s1 = o.scores[0][k], s2 = o.scores[1][k];
    if (!std::isfinite(s1) || !std::isfinite(s2)) return std::nullopt;
    const double x = g.xAtMin + (s1 - o.scoreMin[0]) * static_cast<double>(g.xScale);
    const double y = g.yAtMin - (s2 - o.scoreMin[1]) * static_cast<double>(g.yScale);
    // Finite scores can still give a non-finite place through the minimum or the scale, so the
    // result is tested as well.
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    return std::pair{std::trunc(x), std::trunc(y)};
}

// The readable labels by object: entry k is the place of object k's label in the placement's
// list, -1 where its label was left out.
std::vector<int> labelsByObject(const ScatterLabelPlacement& placement, int count) {
    std::vector<int> of(static_cast<std::size_t>(count), -1);
    for (std::size_t i = 0; i < placement.objectTexts.size(); ++i) {
        // An index outside the view is skipped, which keeps the write in bounds; if an object is
        // listed twice, the later entry wins.
        const int k = placement.objectTexts[i].index;
        if (k >= 0 && k < count) of[k] = static_cast<int>(i);
    }
    return of;
}

// A readable label's box in the drawing's coordinates: the placement keeps it from the frame's
// top edge downward.
struct Rect {
    double x1, y1, x2, y2;
};
Rect drawnBox(const DrawingFrame& frame, const Box& b) {
    // A negative frame height means that downward is toward smaller y: with originY 0 and b.top 30
    // the edge lies at -30. y1 is then the top edge but not the smaller value.
    const double sign = frame.height < 0 ? -1.0 : 1.0;
    return Rect{static_cast<double>(frame.originX) + b.left, frame.originY + sign * b.top,
                static_cast<double>(frame.originX) + b.right, frame.originY + sign * b.bottom};
}

}  // namespace

std::optional<int> scatterObjectAt(const ScatterViewData& view, const ScatterScreen& screen, PointerAt pointer,
                                   double* distance) {
    if (!hasPlot(screen)) return std::nullopt;
    const ScatterGeometry& g = *screen.geometry;
    const int count = drawableObjectCount(view);
    // A readable layout without a placement takes the classic branch below, so labelOf is only
    // indexed when it was filled.
    const bool readable = screen.layout == Layout::Readable && screen.placement;
    const std::vector<int> labelOf = readable ? labelsByObject(*screen.placement, count) : std::vector<int>{};
    const double sign = g.frame.height < 0 ? -1.0 : 1.0;

    // The classic labels stand on their points: ascent above the baseline, descent below.
    TextMetrics metrics;
    // Declared outside the block so that it lives until the return: the textExtent calls in the
    // loop still need the label font selected here.
    std::optional<CanvasState> keep;
    if (!readable && screen.measure) {
        keep.emplace(*screen.measure);
        screen.measure->selectFont(screen.labelFont);
        metrics = screen.measure->textMetrics();
    }

    std::optional<int> best;
    double bestDistance = 2.0, bestCentre = 0.0;
    for (int k = 0; k < count; ++k) {
        const auto point = pointOf(view, g, k);
        if (!point) continue;
        const auto [x, y] = *point;
        double d = 0.0;
        if (readable) {
            const int mx = screen.placement->markerX, my = screen.placement->marker;
            d = pointer.distanceTo(x - mx, y - my, x + mx, y + my);
            if (labelOf[k] >= 0) {
                const Rect r = drawnBox(g.frame, screen.placement->objectTexts[labelOf[k]].box);
                d = std::min(d, pointer.distanceTo(r.x1, r.y1, r.x2, r.y2));
            }
        } else {
            d = pointer.distanceTo(x, y);
            const double top = y - sign * metrics.ascent, bottom = y + sign * metrics.descent;
            // Only the labels whose line the pointer is near are measured.
            if (screen.measure && pointer.distanceTo(pointer.x, top, pointer.x, bottom) <= 1.0) {
                const double half = screen.measure->textExtent(view.selection.labels[k]).width / 2.0;
                d = std::min(d, pointer.distanceTo(x - half, top, x + half, bottom));
            }
        }
        if (d > 1.0) continue;
        const double centre = pointer.distanceTo(x, y);
        // Overlapping labels can both give distance 0, and then the nearer point decides: centres
        // 3.0 and 1.5 pick the second. If both values tie, the lower k stays.
        if (!best || d < bestDistance || (d == bestDistance && centre < bestCentre)) {
            best = k;
            bestDistance = d;
            bestCentre = centre;
        }
    }
    // Without a hit the caller's distance is left untouched.
    if (best && distance) *distance = bestDistance;
    return best;
}

std::optional<int> scatterDescriptorAt(const ScatterViewData& view, const ScatterScreen& screen, PointerAt pointer,
                                       double* distance) {
    if (screen.layout != Layout::Readable || !screen.placement || !screen.geometry || !view.ordination.hasLoadings)
        return std::nullopt;
    const ScatterLabelPlacement& placement = *screen.placement;
    const DrawingFrame& frame = screen.geometry->frame;
    // The smallest of the three counts bounds d, so an accepted index is valid for the selection
    // and for the loadings of both axes.
    const int count = std::min({view.selection.descriptorCount, view.ordination.descriptorCount(),
                                static_cast<int>(view.ordination.loadings[1].size())});
    std::optional<int> best;
    double bestDistance = 2.0;
    for (std::size_t i = 0; i < placement.descriptorTexts.size(); ++i) {
        const int d = placement.descriptorTexts[i].index;
        if (d < 0 || d >= count) continue;
        const Rect r = drawnBox(frame, placement.descriptorTexts[i].box);
        double dist = pointer.distanceTo(r.x1, r.y1, r.x2, r.y2);
        // The tips run parallel to the texts but may be fewer; a descriptor without a tip is found
        // by its label alone.
        if (i < placement.descriptorTips.size())
            dist = std::min(dist, pointer.distanceTo(placement.descriptorTips[i].x, placement.descriptorTips[i].y));
        // On equal distances the earlier entry of the placement stays, with no second criterion as
        // there is for objects.
        if (dist > 1.0 || (best && dist >= bestDistance)) continue;
        best = d;
        bestDistance = dist;
    }
    if (best && distance) *distance = bestDistance;
    return best;
}

std::optional<ScatterPlace> scatterObjectPlace(const ScatterViewData& view, const ScatterScreen& screen, int k) {
    if (!hasPlot(screen) || k < 0 || k >= drawableObjectCount(view)) return std::nullopt;
    const auto point = pointOf(view, *screen.geometry, k);
    if (!point) return std::nullopt;
    // Classic labels count as shown from the start; a readable one only once the placement lists
    // it.
    ScatterPlace place{point->first, point->second, screen.layout == Layout::Classic};
    if (screen.layout == Layout::Readable && screen.placement)
        for (const ScatterLabelPlacement::Label& l : screen.placement->objectTexts)
            if (l.index == k) place.labelShown = true;
    return place;
}

std::string scatterObjectText(const ScatterViewData& view, int k, int group) {
    if (k < 0 || k >= drawableObjectCount(view)) return {};
    const Ordination& o = view.ordination;
    std::string text = view.selection.labels[k] + ": axis 1 " + formatFixed(o.scores[0][k], 4) + ", axis 2 " +
                       formatFixed(o.scores[1][k], 4);
    if (group > 0) text += ", group " + formatInt(group);
    return text;
}

std::string scatterDescriptorText(const ScatterViewData& view, int d) {
    const Selection& s = view.selection;
    const Ordination& o = view.ordination;
    if (!s.document || !o.hasLoadings || d < 0 || d >= s.descriptorCount || d >= o.descriptorCount() ||
        d >= static_cast<int>(o.loadings[1].size()) || d >= static_cast<int>(s.descriptorIndex.size()))
        return {};
    // The descriptors are the document's rows in a column analysis and its columns otherwise. d is
    // a position in the analysis, so it goes through descriptorIndex first: if descriptorIndex[1]
    // is 3, descriptor 1 is called names[3].
    const std::vector<std::string>& names = s.columnAnalysis() ? s.document->rowLabels : s.document->columnLabels;
    const int i = s.descriptorIndex[d];
    // An index without a label gives an empty name, and the loadings are still written.
    const std::string name = i >= 0 && i < static_cast<int>(names.size()) ? names[i] : std::string();
    return "descriptor " + name + ": loadings axis 1 " + formatFixed(o.loadings[0][d], 4) + ", axis 2 " +
           formatFixed(o.loadings[1][d], 4);
}

}  // namespace tamix
