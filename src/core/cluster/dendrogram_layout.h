#pragma once
// The dendrogram drawing of the cluster view: the labels in a column at the left, one leaf line
// per object, a bracket per merge reaching to the right in proportion to its height, a height
// axis with ticks and numbered labels below the tree, and the dotted cut line at the chosen
// level.
//
// How the cluster view uses it:
//   paint, print, preview, copy (one call for all of them, the display mode is in the request):
//       m_geometry = drawDendrogram(m_dendrogram, m_selection, request, m_labelFont,
//                                   app.fontSetting, m_geometry.cutX, canvas);
//   geometry kept: m_geometry describes the latest drawing, whatever its target, until the next
//       one; the mouse handlers and the zoom builder read it (inTreeArea, xToHeight, leafTop,
//       leafStep). Its cutX is in that drawing's coordinates: a view that prints or copies
//       keeps the cutX of its screen paint for the next drag.
//   dragging the cut line: trackCut(canvas, m_geometry, logicalPoint) on press and move, with
//       the canvas of the view's screen mapping; on release inside the tree area
//       m_selection.level = xToHeight(m_geometry, x), outside it m_selection.level = 0.
//   erasing or drawing one line by hand: drawCutLine(canvas, m_geometry, x) twice at the same
//       x leaves the picture as it was (the line inverts what is under it).
//
// In the page mode (y upward) the frame height, leafStep and every vertical distance are
// negative; the tree still runs down the page.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cluster/dendrogram.h"
#include "core/document/selection.h"
#include "core/output/canvas.h"
#include "core/output/drawing_frame.h"
#include "core/output/font_setting.h"

namespace tamix {

// One block of the lower tree as a readable page draws it: a branch whose leaves lie too close
// for lines of their own, shaded across its rows from the axis's left end to its farthest merge.
struct LeafBlock {
    int firstRow = 0;  // its leaves are the rows firstRow .. lastRow, side by side
    int lastRow = 0;
    int position = 0;     // the cluster's position in the merge list (its smallest member's)
    Coord right = 0;      // x of its farthest merge: the block's right edge
    float height = 0.0f;  // its farthest merge's height (the largest distance, smallest similarity)
    int count() const { return lastRow - firstRow + 1; }
};

// The geometry a drawing leaves for the mouse interaction and the zoom builder.
struct DendrogramGeometry {
    DrawingFrame frame;
    Coord treeRight = 0;          // x of the last merge: the right edge of the tree
    Coord axisLeft = 0;           // x of every leaf and of the left end of the height axis
    Coord axisRight = 0;          // x of the right end of the height axis
    Coord axisY = 0;              // y of the height axis
    Coord leafTop = 0;            // y of the first (topmost) leaf
    Coord cutX = 0;               // x of the cut line as last drawn; 0 when none is shown
    float axisMax = 0.0f;         // largest height shown on the axis
    float axisMin = 0.0f;         // smallest height shown on the axis
    float axisMargin = 0.0f;      // blank height added at the leaves' end of the axis (and at
                                  // the other end too, but for the readable layout's, whose
                                  // margin stops at a distance of 0)
    float leafStep = 0.0f;        // vertical distance between neighbouring leaves
    float axisScale = 0.0f;       // logical units per unit of height
    std::int16_t similarity = 0;  // 1: larger heights are closer and lie at the left
    // The readable layout's additions; the classic layout leaves them as they are here.
    Layout layout = Layout::Classic;
    double leafOrigin = 0.0;        // y of the first leaf, which scrolling may put beyond 16 bits
    double contentHeight = 0.0;     // on screen: the height all rows and the axis need (scroll range)
    int labelsEvery = 1;            // one label in labelsEvery is drawn
    int leafBlocks = 0;             // on a fixed page too short for a line per leaf: the lower tree's
                                    // blocks (0: every leaf line and bracket drawn)
    std::vector<LeafBlock> blocks;  // those blocks, in the order the tree above them takes them up
    std::vector<char> blockMerges;  // by merge: 1 where the merge lies inside a block (not drawn);
                                    // empty without blocks
};

// The block whose shaded rectangle holds the point (x, y) of the drawing; nothing outside every
// block, and for a drawing without blocks.
const LeafBlock* leafBlockAt(const DendrogramGeometry& geometry, double x, double y);

// Draws the dendrogram for request.displayMode and returns its geometry. cutX is the view's
// current cut line position, kept when the selection holds no cut (level 0). Label k names leaf k.
//
// When all merge heights are equal (two objects, or ties) the axis has no range: the merges
// are drawn at the middle of the axis, which carries a single tick labelled with that height.
// A merge height that is not a number is drawn at the right end of the axis, an infinite one at
// the end it points to; when the first or last merge is such a height, the axis spans the
// finite heights instead. A strategy with inversions whose last merge is closer than its first
// draws the axis reversed. Merges that name a position outside the leaves are skipped.
//
// The readable layout (request.layout) measures everything from the font: the label column is
// as wide as the widest label, the leaves get rows the labels fit in (fitLabelRows: shrinking,
// then one label in k, on a fixed page; on screen rows one line high that scroll by
// request.scrollY, painting only the rows in view, with the axis kept at the window's bottom),
// the axis has ticks whose numbers never overlap and stay inside the frame, and axisTitle
// under it ("Squared Euclidic distance"). On a fixed page whose leaves lie closer than
// minimumLineSpacing the lower tree would be a solid mass of lines: there the first merges
// (in the order they were made, never one at or beyond the cut) join the leaves into blocks,
// as many merges as it takes to leave no more clusters than the rows' room has lines, each
// block shaded from the leaves' end of the axis to its last merge's height across its leaves'
// rows, in its group's colour lightened; the tree above them is drawn exactly, from the middle
// of each block, and the note says so (leafBlocksNote).
// The values a coefficient can take (a proportion from 0 to 1, a percentage to 100). The
// readable axis keeps its blank margins inside them, so that a similarity bounded by 1 is
// never drawn reaching above 1. Heights outside them (damaged input) are drawn as they are.
struct MeasureBounds {
    float low = -std::numeric_limits<float>::infinity();
    float high = std::numeric_limits<float>::infinity();
};
MeasureBounds measureBounds(Coefficient coefficient);

DendrogramGeometry drawDendrogram(const Dendrogram& dendrogram, const Selection& selection, const DrawRequest& request,
                                  const FontSetting& labelFont, const FontSetting& fontSetting, Coord cutX,
                                  Canvas& canvas, std::string_view axisTitle = {}, MeasureBounds bounds = {});

// The readable axis title: the coefficient's name and whether it measures distance or
// similarity, "Squared Euclidic distance", "Jaccard similarity"; empty for a value that is no
// coefficient (a view that computed none).
std::string measureTitle(Coefficient coefficient, bool similarity);

// The page height, in logical units of the page mode, that the readable dendrogram of n leaves
// needs to give every label a row at labelFont on this canvas (tamix-batch draw --height auto).
int readableDendrogramHeight(Canvas& canvas, const FontSetting& labelFont, int n);

// heightToX(h) = axisLeft + roundHalfAway(axisScale * (t + axisMargin)), t = axisMax - h for
// similarities and h - axisMin for distances. NaN goes to axisRight; a height beyond the
// coordinate range is held at its end.
Coord heightToX(const DendrogramGeometry& geometry, double height);

// The inverse of heightToX without its rounding: with d = x - axisLeft,
// axisMax - (d / axisScale - axisMargin) for similarities, axisMin + (d / axisScale - axisMargin)
// for distances.
double xToHeight(const DendrogramGeometry& geometry, int x);

// The tree area: leafTop < y < axisY (taken in the order they lie, so the y-upward page mode
// works too) and axisLeft < x < treeRight, all strict.
bool inTreeArea(const DendrogramGeometry& geometry, Point p);

// One dotted red line from (x, leafTop) to (x, axisY) that inverts the pixels under it; drawing
// it again at the same x removes it. The canvas state is restored afterwards.
void drawCutLine(Canvas& canvas, const DendrogramGeometry& geometry, Coord x);

// A drag stroke to p: inside the tree area the line at geometry.cutX (if any) is removed and
// one is drawn at p.x; outside it the line is removed. geometry.cutX follows.
void trackCut(Canvas& canvas, DendrogramGeometry& geometry, Point p);

// The height axis of a range (the merge heights' range plus both margins): the decimal exponent
// p with range * 10^p in (1, 10], the decimals of the tick labels (p + 1 when p >= 0, else 0)
// and the tick step (2, 5 or 10 over 10^(p + 1)), so that a range spans four to ten steps.
// Nothing for a range that is not a positive finite number, or too small for a float step.
struct AxisTicks {
    int exponent = 0;
    int decimals = 0;
    float step = 0.0f;
};
std::optional<AxisTicks> chooseAxisTicks(float range);

// A tick label: the value with the axis's decimals ("%.2f" for two).
std::string formatTickLabel(double value, int decimals);

}  // namespace tamix
