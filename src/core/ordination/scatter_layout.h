#pragma once
// The scatter plot in two layouts. Classic (drawScatter): every object drawn as its label,
// centred on the point of its axis-1 score (x) and axis-2 score (y), with the zero line of each
// axis where it falls inside the plotted range; no point symbols, ticks, axis labels or frame.
// Readable (drawReadableScatter): markers, labels placed beside them without overlaps, equal
// scales, ticks, numbers and axis titles.
//
// How the scatter view uses it:
//   paint, print, preview, copy (one call for all of them, the display mode is in the request):
//       m_geometry = drawScatter(m_data, request, m_labelFont, app.fontSetting, canvas);
//   geometry kept: m_geometry describes the latest drawing, whatever its target, until the
//       next one. The rectangle zoom reads it through plotMapping(m_geometry), which places a
//       score pair exactly where the labels were drawn (scatter_zoom.h):
//       auto picked = selectZoomedObjects(source.ordination, plotMapping(source.m_geometry), c);
//   copy: the clipboard picture's extents are m_geometry.frame.width and .height.
//
// In the page mode (y upward) the frame height, the layout unit and yScale are negative; the
// plot still runs down the page with larger axis-2 scores higher up.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ordination/scatter_pipeline.h"
#include "core/ordination/scatter_zoom.h"
#include "core/output/box_grid.h"
#include "core/output/canvas.h"
#include "core/output/drawing_frame.h"
#include "core/output/font_setting.h"
#include "core/output/group_colours.h"

namespace tamix {

// The layout of one drawing. The readable layout fills the same record: its plot edges are the
// frame around the points and xAtMin, yAtMin, xScale and yScale map a score pair exactly where
// its marker was drawn, so the rectangle zoom reads either layout alike.
struct ScatterGeometry {
    DrawingFrame frame;
    int unit = 0;          // frame height div objectCount; 0 for a view without objects
    Coord plotRight = 0;   // originX + width - 3|unit|
    Coord plotLeft = 0;    // originX + 3|unit|
    Coord plotBottom = 0;  // trunc(originY + height - unit * 0.5)
    Coord plotTop = 0;     // trunc(originY + unit * 0.5)
    float yScale = 0.0f;   // logical units per score unit on axis 2
    float xScale = 0.0f;   // and on axis 1
    // Where each axis's scoreMin is drawn: plotLeft and plotBottom, except on an axis whose
    // scores are all equal, which has scale 0 and puts every label at its middle.
    Coord xAtMin = 0;
    Coord yAtMin = 0;
    // Readable layout: how many objects have a marker, and how many of them got their label.
    int labelCount = 0;
    int labelsShown = 0;
    // Readable biplot: how many descriptors have loadings to draw, and how many of them got
    // their label and with it their arrow.
    int descriptorCount = 0;
    int descriptorsShown = 0;
};

// What the readable layout draws besides the objects.
struct ScatterOptions {
    // Each descriptor as an arrow from the origin to its loadings, scaled to the plot, with its
    // label; only where the ordination has loadings (not in a zoom view).
    bool showDescriptors = false;
    // Each object's marker and label in its colour (entry k for object k of the view; objects
    // past the end black), with the legend on a line of its own under the top line. Empty:
    // everything black and no legend line.
    ObjectColouring colouring;
};

// Where the readable layout put its labels: the font they were given, the markers' half sizes
// and each label's box (y downward from the frame's top) with the object's or descriptor's
// position, the objects' in the view's order.
struct ScatterLabelPlacement {
    struct Label {
        Box box;
        int index = 0;
    };
    struct Leader {
        Point from, to;  // in the frame's own coordinates
    };
    FontSetting font;
    int ascent = 0;
    int marker = 0, markerX = 0;  // half the height and width of a marker
    std::vector<Label> descriptorTexts, objectTexts;
    // Where the arrow of each of descriptorTexts ends, in the frame's own coordinates.
    std::vector<Point> descriptorTips;
    std::vector<Leader> leaders;
};

// The labels' places of a window's latest readable drawing on screen. A repaint of the same
// drawing (the same frame, fonts, text metrics, marker positions, labels and descriptors, all
// summed up in `key`) draws them where they were instead of placing them anew, so a partial
// repaint (the rubber band of a zoom) costs little. The plot's layout and the geometry the
// mouse reads are still worked out on every drawing. Hand it only to drawings of one device:
//   m_geometry = drawScatter(m_data, request, m_labelFont, app.fontSetting, canvas, options,
//                            paintingScreen ? &m_labelCache : nullptr);
struct ScatterLabelCache {
    bool valid = false;
    std::uint64_t key = 0;
    ScatterLabelPlacement placement;
    // The fonts placing them selected on the canvas, which a repaint that reuses them selects
    // again: both make the same calls to the canvas.
    std::vector<FontSetting> fontsSelected;
};

// Draws the ordination of view for request.displayMode in request.layout and returns its
// layout; the classic layout ignores options and cache. Classic: a label whose position is not a finite
// number (a NaN score) is not drawn; a view without objects draws nothing.
ScatterGeometry drawScatter(const ScatterViewData& view, const DrawRequest& request, const FontSetting& labelFont,
                            const FontSetting& fontSetting, Canvas& canvas, const ScatterOptions& options = {},
                            ScatterLabelCache* cache = nullptr);

// The classic layout alone.
ScatterGeometry drawClassicScatter(const ScatterViewData& view, const DrawRequest& request,
                                   const FontSetting& labelFont, const FontSetting& fontSetting, Canvas& canvas);

// The readable scatter plot. Every object is a small square marker at its scores, both axes on
// the same scale (true to the device's proportions, see Canvas::unitAspect), inside a frame
// with ticks and numbers on the left and bottom edges and the axis titles with their shares
// ("Axis 1 (72.96 %)"). Each label goes beside its marker at the first of twelve places around
// it that overlaps no other label, no marker and no edge of the frame; in a plot of at most
// 1,000 objects a label without such a place may stand up to eight lines away, joined to its
// marker by a thin grey leader that crosses no label and no other marker. A label that finds
// no place is left out (its marker stays) and the top right corner says "97 of 150 labels
// shown". The margins come from the font's metrics, so nothing is drawn outside the drawing
// frame. Zero lines are grey and dashed. Objects with crowded surroundings are placed last, so
// as many labels as possible find room. On a fixed page (print, preview, copy) a plot of at most
// 5,000 objects that cannot show every label tries smaller labels and markers, a tenth of the
// font's height at a time down to 1.5 mm (minimumLabelHeight), and keeps the largest size that
// shows every label, else the largest that shows at least 95 % of the most any size shows; the
// axis texts and the note keep the font. On screen the labels keep the font. The descriptors' arrows are blue, their labels placed
// before the objects', the longest arrows' first (over markers where nothing else is free, never
// over a text); a descriptor whose label finds no place is left out, arrow and all, and the
// corner note counts them ("40 of 20,000 descriptors shown"). With a
// colouring, each object's marker and label take its colour and the legend ("Groups of
// iris:rWaSq at 12.5") has a line of its own below the top line, where nothing else is drawn
// (left out where that line would leave no room for the plot, or the legend is wider than the
// frame).
// With a cache, places the labels only where the cache does not describe this drawing, and
// leaves it describing it.
ScatterGeometry drawReadableScatter(const ScatterViewData& view, const DrawRequest& request,
                                    const FontSetting& labelFont, const FontSetting& fontSetting,
                                    const ScatterOptions& options, Canvas& canvas, ScatterLabelCache* cache = nullptr);

// The text of the corner note: "97 of 150 labels shown" (rows of labels thinned to every n-th
// say "1 label in 46 shown", labelsShownNote in core/output/label_rows.h).
std::string labelCountNote(int shown, int total);
// The corner note of a plot that may leave out labels, descriptors or both: "97 of 150 labels
// shown", "40 of 20,000 descriptors shown", "97 of 150 labels, 40 of 20,000 descriptors shown";
// empty when nothing is left out.
std::string shownNote(int labelsShown, int labels, int descriptorsShown, int descriptors);

// The objects a scatter plot draws and points at: the first ones of the view's selection, as
// many as the selection, both axes' scores and the labels all hold.
int drawableObjectCount(const ScatterViewData& view);

// The plot edges and scales of a frame for the ordination's score ranges, without drawing.
ScatterGeometry layoutScatter(const DrawingFrame& frame, const Ordination& ordination, int objectCount);

// Where a score pair lies, without rounding: x = xAtMin + (s1 - scoreMin[0]) * xScale,
// y = yAtMin - (s2 - scoreMin[1]) * yScale.
PlotMapping plotMapping(const ScatterGeometry& geometry);

}  // namespace tamix
