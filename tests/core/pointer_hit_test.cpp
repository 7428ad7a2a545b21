// Pointing at what a window shows and finding objects by label: the hit tests of the scatter
// plot, the dendrogram and the table graphic, each checked against what its layout drew on a
// RecordingCanvas (a pointer on a drawn label, marker, bracket or bar names its object, leaf,
// merge or cell), and the label search of Find Object.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/cluster/dendrogram_hit.h"
#include "core/document/find_objects.h"
#include "core/ordination/scatter_hit.h"
#include "core/tableview/table_hit.h"
#include "support/recording_canvas.h"
#include "scatter_fixture.h"
#include "table_fixture.h"

namespace tamix {
namespace {

using Op = CanvasCall::Op;

// The direction of "up the text" in a drawing: y shrinks upward except in the page mode.
int upward(const DrawingFrame& frame) { return frame.height < 0 ? 1 : -1; }

// A pointer with a reach of 4 logical units.
PointerAt at(double x, double y, double reach = 4.0) { return PointerAt{x, y, reach, reach}; }

// Every view is pointed at in both layouts, fitted to the window and on a page.
struct ViewCase {
    const char* name;
    Layout layout;
    std::int16_t mode;
};
// The frame's height is negative on a page, so running both layouts in both modes tries the hit
// tests with y growing in either direction.
const ViewCase kViewCases[] = {
    {"classic, fit", Layout::Classic, DisplayMode::kFit},
    {"classic, page", Layout::Classic, DisplayMode::kPage},
    {"readable, fit", Layout::Readable, DisplayMode::kFit},
    {"readable, page", Layout::Readable, DisplayMode::kPage},
};

ScatterViewData scatterView() {
    // Six objects well apart, the fifth without scores (it has no place in the plot).
    const std::vector<float> a = {-2.0f, -1.0f, 0.0f, 1.0f, 0.5f, 2.0f};
    // One missing score is enough: object 4 has 0.5 on the first axis but NaN on the second, so it
    // has no point to draw. The scatter test therefore expects five labels from six objects.
    const std::vector<float> b = {1.0f, -1.0f, 0.5f, -0.5f, std::numeric_limits<float>::quiet_NaN(), 0.0f};
    return test::makeScatterView(a, b);
}

// Draws first, then points at the coordinates the canvas recorded, so the expected places come
// from the drawing itself and not from numbers written here. A change that moves labels or markers
// in the drawing but not in the hit test makes it fail.
TEST(PointerHit, ScatterNamesTheObjectOfEveryDrawnLabelAndMarker) {
    const ScatterViewData v = scatterView();
    const FontSetting font = makeLabelFont({});
    for (const ViewCase& c : kViewCases) {
        SCOPED_TRACE(c.name);
        RecordingCanvas canvas;
        // A second canvas for measuring text during the hit tests keeps their calls out of the
        // recorded drawing that the loops below walk.
        RecordingCanvas measure;
        DrawRequest request;
        request.displayMode = c.mode;
        request.layout = c.layout;
        request.client = PixelSize{900, 500};
        ScatterLabelCache cache;
        // Drawing has to come before the hit tests: it returns the geometry they need and, in the
        // readable layout, provides the label placement through the cache.
        const ScatterGeometry g = drawScatter(v, request, font, FontSetting{}, canvas, {}, &cache);
        // The screen holds pointers to g, the cache and measure, so these must outlive it. The
        // classic layout gets a null placement.
        const ScatterScreen screen{&g, c.layout, c.layout == Layout::Readable ? &cache.placement : nullptr, &measure,
                                   font};
        int labels = 0;
        for (const CanvasCall& t : canvas.calls(Op::Text)) {
            // Searching backwards from position 0 can match at the front alone, which makes this a
            // prefix test.
            if (t.text.rfind("object ", 0) != 0) continue;  // the axes' titles and numbers
            ++labels;
            const TextSpan span = textSpan(t);
            const int ascent = RecordingCanvas::metricsFor(t.font.height).ascent;
            // The recorded y is treated as the baseline. Half an ascent towards the top of the
            // text lands in the middle of the letters, and upward() supplies the sign, since y
            // runs the other way on a page.
            const PointerAt p = at((span.left + span.right) / 2.0, t.args[1] + upward(g.frame) * ascent / 2.0);
            const std::optional<int> k = scatterObjectAt(v, screen, p);
            ASSERT_TRUE(k) << t.text;
            EXPECT_EQ(v.selection.labels[*k], t.text);
        }
        EXPECT_EQ(labels, 5) << "every object with scores is labelled";
        if (c.layout == Layout::Readable) {
            // The markers in the order of the objects that have scores.
            const std::vector<int> marked = {0, 1, 2, 3, 5};
            // Counts markers, not objects. The two differ once the object without scores is
            // passed: the marker with i = 4 belongs to object 5.
            std::size_t i = 0;
            for (const CanvasCall& r : canvas.calls(Op::Rectangle)) {
                // Solid rectangles that are not white are taken as the markers; the rest of the
                // recorded rectangles are skipped.
                if (r.brush.style != BrushStyle::Solid || r.brush.color == kWhite) continue;
                // Stops the test before marked[i] is read past its end, should more rectangles
                // pass the filter than expected.
                ASSERT_LT(i, marked.size());
                const double x = (r.args[0] + r.args[2]) / 2.0, y = (r.args[1] + r.args[3]) / 2.0;
                EXPECT_EQ(scatterObjectAt(v, screen, at(x, y)), marked[i]);
                // Beside the marker: within the reach, and beyond it.
                const double edge = std::max(r.args[0], r.args[2]);
                // Three units past the edge lie inside the default reach of 4 but outside a reach
                // of 2, so the same point names the object here and nothing on the next line.
                EXPECT_EQ(scatterObjectAt(v, screen, at(edge + 3, y)), marked[i]);
                EXPECT_EQ(scatterObjectAt(v, screen, at(edge + 3, y, 2.0)), std::nullopt);
                ++i;
            }
            EXPECT_EQ(i, marked.size());
        }
        // The reverse lookup: the place reported for an object must lead back to that object when
        // it is pointed at.
        for (int k : {0, 3, 5}) {
            const std::optional<ScatterPlace> place = scatterObjectPlace(v, screen, k);
            ASSERT_TRUE(place);
            EXPECT_TRUE(place->labelShown);
            EXPECT_EQ(scatterObjectAt(v, screen, at(place->x, place->y)), k);
        }
        EXPECT_EQ(scatterObjectPlace(v, screen, 4), std::nullopt) << "no scores, no place";
        // Just inside the left edge at half height, where this data puts neither label nor marker.
        // Adding half the height works for both signs of it.
        EXPECT_EQ(scatterObjectAt(v, screen, at(g.frame.originX + 1, g.frame.originY + g.frame.height / 2)),
                  std::nullopt);
    }
    // The index counts from 0 while the labels count from 1. A group of 0 is left out of the text;
    // group 3 in the next line is appended.
    EXPECT_EQ(scatterObjectText(v, 1, 0), "object 2: axis 1 -1.0000, axis 2 -1.0000");
    EXPECT_EQ(scatterObjectText(v, 5, 3), "object 6: axis 1 2.0000, axis 2 0.0000, group 3");
}

// A biplot's arrows are named by their tips and labels, with the loadings as the Axes report
// writes them; the classic layout, which draws no arrows, names none.
TEST(PointerHit, ScatterNamesTheDescriptorOfEveryArrowTipAndLabel) {
    DataTable table;
    ASSERT_TRUE(table.allocate(5, 3));
    table.columnLabels = {"Length", "Width", "Depth"};
    ScatterViewData v = test::makeScatterView({-2, -1, 0.5f, 1, 2}, {-1, 1, 0.5f, -0.5f, 0.2f});
    v.selection.document = &table;
    v.selection.orientation = Orientation::Rows;
    v.selection.descriptorCount = 3;
    // Maps a place in the view to a table column: place 0 is column 2, Depth, followed by Length
    // and Width. Hits and loadings count in this view order, not in the table's.
    v.selection.descriptorIndex = {2, 0, 1};
    // The scores are copied out first because the next statement replaces the whole ordination
    // with one sized for three descriptors and five objects.
    const std::vector<std::vector<float>> scores = {v.ordination.scores[0], v.ordination.scores[1]};
    v.ordination = *allocateOrdination(3, 5);
    v.ordination.scores[0] = scores[0];
    v.ordination.scores[1] = scores[1];
    // The ordination is new, so the score ranges of both axes are worked out again once the scores
    // are back in place and before anything is drawn.
    findScoreRange(v.ordination, 0);
    findScoreRange(v.ordination, 1);
    // Indexed by axis, then by place in the view: Length, at place 1, has 0.9 here and 0.1 on the
    // second axis, the numbers its text must show at the end of the test.
    v.ordination.loadings[0] = {-0.5f, 0.9f, 0.7f};
    v.ordination.loadings[1] = {0.8f, 0.1f, -0.6f};
    v.ordination.hasLoadings = true;
    const std::vector<std::string> names = {"Depth", "Length", "Width"};  // in the view's order

    const FontSetting font = makeLabelFont({});
    for (const ViewCase& c : kViewCases) {
        SCOPED_TRACE(c.name);
        RecordingCanvas canvas;
        RecordingCanvas measure;
        DrawRequest request;
        request.displayMode = c.mode;
        request.layout = c.layout;
        request.client = PixelSize{900, 500};
        ScatterLabelCache cache;
        ScatterOptions options;
        options.showDescriptors = true;
        const ScatterGeometry g = drawScatter(v, request, font, FontSetting{}, canvas, options, &cache);
        const ScatterScreen screen{&g, c.layout, c.layout == Layout::Readable ? &cache.placement : nullptr, &measure,
                                   font};
        // Descriptors are switched on in the options for this layout too, yet pointing at the
        // start of a drawn text must name none. The arrow checks after this block are for the
        // readable layout.
        if (c.layout == Layout::Classic) {
            for (const CanvasCall& t : canvas.calls(Op::Text))
                EXPECT_EQ(scatterDescriptorAt(v, screen, at(t.args[0], t.args[1])), std::nullopt);
            continue;
        }
        int labels = 0;
        for (const CanvasCall& t : canvas.calls(Op::Text)) {
            // The position found in names is also the descriptor's place in the view, which is
            // what the hit is compared with.
            const auto name = std::find(names.begin(), names.end(), t.text);
            if (name == names.end()) continue;
            ++labels;
            const TextSpan span = textSpan(t);
            const int ascent = RecordingCanvas::metricsFor(t.font.height).ascent;
            // Starts at 1.0 so that the later check for 0.0 proves the call wrote it: a pointer on
            // the label itself is at distance zero.
            double distance = 1.0;
            const auto d = scatterDescriptorAt(v, screen,
                                               at((span.left + span.right) / 2.0,
                                                  t.args[1] + upward(g.frame) * ascent / 2.0),
                                               &distance);
            ASSERT_TRUE(d) << t.text;
            EXPECT_EQ(*d, name - names.begin());
            EXPECT_EQ(distance, 0.0);
        }
        EXPECT_EQ(labels, 3);
        // The tips: where each arrow's shaft, the first of its three strokes, ends.
        int strokes = 0;
        for (const CanvasCall& l : canvas.calls(Op::Polyline)) {
            // Black, mid-grey and non-solid lines are skipped. What is left should be the arrows'
            // strokes, which the total of 9 below confirms.
            if (l.pen.color == kBlack || l.pen.color == Rgb{128, 128, 128} || l.pen.style != PenStyle::Solid) continue;
            // The counter is raised within this check, so at the three shafts it reads 1, 4 and 7
            // afterwards, and strokes / 3 gives descriptors 0, 1 and 2.
            if (strokes++ % 3 != 0) continue;
            // Arguments 2 and 3 are the shaft's second point, its tip.
            const auto d = scatterDescriptorAt(v, screen, at(l.args[2], l.args[3]));
            ASSERT_TRUE(d);
            EXPECT_EQ(*d, strokes / 3) << "arrows are drawn in the descriptors' order";
        }
        EXPECT_EQ(strokes, 9);
        EXPECT_EQ(scatterDescriptorAt(v, screen, at(g.frame.originX + 1, g.frame.originY + g.frame.height / 2)),
                  std::nullopt);
        // A zoom window's plot has no loadings, and so no arrows to name.
        ScatterViewData zoomed = v;
        // The loadings stay in the copy; clearing the flag alone must stop the search from naming
        // an arrow.
        zoomed.ordination.hasLoadings = false;
        EXPECT_EQ(scatterDescriptorAt(zoomed, screen, at(g.frame.originX, g.frame.originY)), std::nullopt);
    }
    EXPECT_EQ(scatterDescriptorText(v, 1), "descriptor Length: loadings axis 1 0.9000, axis 2 0.1000");
    EXPECT_EQ(scatterDescriptorText(v, 2), "descriptor Width: loadings axis 1 0.7000, axis 2 -0.6000");
    // Place 3 is one past the last of the three descriptors and gives an empty text.
    EXPECT_EQ(scatterDescriptorText(v, 3), "");
}

struct Tree {
    Dendrogram dendrogram;
    Selection selection;
};

// Six leaves: A B at 1, C D at 2, (A B) E at 3, (C D) F at 4, all at 6.
Tree sixLeaves() {
    Tree t;
    for (int k = 0; k < 6; ++k) {
        t.dendrogram.leafOrder.push_back(static_cast<std::int16_t>(k));
        t.selection.labels.push_back(std::string(1, static_cast<char>('A' + k)));
    }
    // Lists the objects from the first leaf to the last, so E, which is object 4, stands at leaf
    // 2.
    t.dendrogram.leafOrder = {0, 1, 4, 2, 3, 5};
    // Labels are held in leaf order, so the leaf of a hit indexes them directly without going
    // through leafOrder.
    t.selection.labels = {"A", "B", "E", "C", "D", "F"};
    // Merges name objects, not leaf places, and a cluster goes by its first object: {0, 4, 3.0f}
    // joins A B with E, and {0, 2, 6.0f} joins the clusters that begin with A and C.
    t.dendrogram.merges = {{0, 1, 1.0f}, {2, 3, 2.0f}, {0, 4, 3.0f}, {2, 5, 4.0f}, {0, 2, 6.0f}};
    t.selection.objectCount = 6;
    t.selection.maxLabelLength = 1;
    return t;
}

TEST(PointerHit, DendrogramNamesTheLeafOfEveryLabelAndTheMergeOfEveryBracket) {
    const Tree t = sixLeaves();
    // Leaves under each merge, in merge order: the pairs A B and C D, the same pairs with E and F
    // added, then the whole tree.
    const std::vector<int> members = {2, 2, 3, 3, 6};
    for (const ViewCase& c : kViewCases) {
        SCOPED_TRACE(c.name);
        RecordingCanvas canvas;
        DrawRequest request;
        request.displayMode = c.mode;
        request.layout = c.layout;
        request.client = PixelSize{900, 500};
        const DendrogramGeometry g = drawDendrogram(t.dendrogram, t.selection, request, makeLabelFont({}),
                                                    FontSetting{}, 0, canvas);
        int labels = 0;
        for (const CanvasCall& text : canvas.calls(Op::Text)) {
            const TextSpan span = textSpan(text);
            // Leaf labels end left of the axis, so a text that reaches past axisLeft is not one of
            // them.
            if (span.right > g.axisLeft) continue;  // the axis's numbers and title
            ++labels;
            const int ascent = RecordingCanvas::metricsFor(text.font.height).ascent;
            const DendrogramHit hit = dendrogramHitAt(t.dendrogram, g, 6,
                                                      at(span.right - 1,
                                                         text.args[1] + upward(g.frame) * ascent / 2.0));
            // The kind is asserted first because hit.leaf is used as an index on the next line.
            ASSERT_EQ(hit.kind, DendrogramHit::Kind::Leaf) << text.text;
            EXPECT_EQ(t.selection.labels[hit.leaf], text.text);
            const std::optional<double> y = leafLineY(g, 6, hit.leaf);
            ASSERT_TRUE(y);
        }
        EXPECT_EQ(labels, 6);
        // The brackets, one four-point line per merge in the order of the merges.
        std::size_t merge = 0;
        for (const CanvasCall& line : canvas.calls(Op::Polyline)) {
            // Eight numbers are four x, y pairs, the shape of a bracket; polylines of another
            // length are skipped.
            if (line.args.size() != 8) continue;
            ASSERT_LT(merge, t.dendrogram.merges.size());
            // The two middle points are the ends of the bracket's upright stroke: they give its x
            // and both its y values.
            const int x = line.args[2], ya = line.args[3], yb = line.args[5];
            EXPECT_EQ(x, heightToX(g, t.dendrogram.merges[merge].height));
            // Three pointers for a bracket: on the upright a quarter of the way along, 3 units to
            // the right of it but within the reach of 4, and halfway along the arm at ya.
            for (const PointerAt p :
                 {at(x, ya + (yb - ya) / 4.0), at(x + 3, ya + (yb - ya) / 4.0), at((line.args[0] + x) / 2.0, ya)}) {
                const DendrogramHit hit = dendrogramHitAt(t.dendrogram, g, 6, p);
                EXPECT_EQ(hit.kind, DendrogramHit::Kind::Merge);
                EXPECT_EQ(hit.merge, static_cast<int>(merge));
                EXPECT_EQ(hit.members, members[merge]);
            }
            ++merge;
        }
        EXPECT_EQ(merge, t.dendrogram.merges.size());
        // Away from every line, inside the last bracket only: the whole tree.
        const Coord rootX = heightToX(g, 6.0f), fourX = heightToX(g, 4.0f);
        // Leaves 2 and 3 are E and C, the last leaf of one half of the tree and the first of the
        // other. Between them, at a height from 4 to 6, the final bracket alone encloses the
        // point.
        const double between = (*leafLineY(g, 6, 2) + *leafLineY(g, 6, 3)) / 2.0;
        // A reach of 1 keeps nearby lines from deciding the answer, so the hit has to come from
        // the area inside the bracket.
        const DendrogramHit inside = dendrogramHitAt(t.dendrogram, g, 6, at((rootX + fourX) / 2.0, between, 1.0));
        EXPECT_EQ(inside.kind, DendrogramHit::Kind::Merge);
        EXPECT_EQ(inside.merge, 4);
        // Right of the tree, and on the axis's numbers: nothing.
        EXPECT_EQ(dendrogramHitAt(t.dendrogram, g, 6, at(rootX + 20, between)).kind, DendrogramHit::Kind::None);
        // Subtracting the upward step moves the pointer below the axis line, whichever way y runs.
        EXPECT_EQ(dendrogramHitAt(t.dendrogram, g, 6, at(rootX, g.axisY - upward(g.frame) * 30)).kind,
                  DendrogramHit::Kind::None);
    }
    // A default geometry, as before the first drawing, must give no hit even though the tree has
    // leaves and merges.
    EXPECT_EQ(dendrogramHitAt(t.dendrogram, DendrogramGeometry{}, 6, at(10, 10)).kind, DendrogramHit::Kind::None);
    // Leaf index 4 is written as leaf 5. The group appears when one is passed, as in the next
    // line.
    EXPECT_EQ(leafText("Iris-setosa 12", 4, 150), "Iris-setosa 12: leaf 5 of 150");
    EXPECT_EQ(leafText("B", 1, 6, 2), "B: leaf 2 of 6, group 2");
    // The height is written with four decimals, so 0.41234 becomes 0.4123.
    EXPECT_EQ(mergeText(MergeStep{0, 2, 0.41234f}, 12), "Merge at 0.4123: 12 objects");
}

TEST(PointerHit, TableNamesTheObjectOfEveryLabelAndTheCellOfEveryBar) {
    // Three objects, four descriptors; only the first value is the smallest, so every other
    // value has a bar, drawn line by line.
    const DataTable table = test::makeTable(3, 4, {0, 2, 3, 4, 5, 6, 7, 8, 9, 1.5f, 2.5f, 3.5f}, {"O0", "O1", "O2"},
                                            {"a", "b", "c", "d"});
    TableGraphic graphic;
    graphic.selection = test::selectAll(table, Orientation::Rows);
    graphic.selection.maxLabelLength = 2;
    // Descriptors by objects, the transpose of the 3 by 4 table, which is why the loop below swaps
    // the two indices.
    graphic.transformed = std::move(*HugeArray::matrix(4, 3));
    for (int o = 0; o < 3; ++o)
        for (int d = 0; d < 4; ++d) graphic.transformed.At(d, o) = table.values.At(o, d);
    // Needs the filled matrix. The range here is 0 to 9, and the single 0, at object 0 and
    // descriptor 0, is the value without a bar.
    findValueRange(graphic.transformed, 4, 3, graphic.valueMin, graphic.valueMax);
    for (const ViewCase& c : kViewCases) {
        SCOPED_TRACE(c.name);
        RecordingCanvas canvas;
        DrawRequest request;
        request.displayMode = c.mode;
        request.layout = c.layout;
        request.client = PixelSize{900, 500};
        TableLayoutInfo info;
        const DrawingFrame frame = drawTableGraphic(graphic, request, makeLabelFont({}), FontSetting{}, canvas, &info);
        int labels = 0;
        for (const CanvasCall& text : canvas.calls(Op::Text)) {
            const TextSpan span = textSpan(text);
            const int ascent = RecordingCanvas::metricsFor(text.font.height).ascent;
            const auto hit = tableCellAt(info, frame, 3, 4,
                                         at(span.left + 1, text.args[1] + upward(frame) * ascent / 2.0));
            ASSERT_TRUE(hit) << text.text;
            EXPECT_EQ(graphic.selection.labels[hit->object], text.text);
            // A descriptor of -1 means the pointer is on the object's label and not on a cell.
            EXPECT_EQ(hit->descriptor, -1);
            ++labels;
        }
        EXPECT_EQ(labels, 3);
        int bar = 1;  // the first value draws none
        for (const CanvasCall& r : canvas.calls(Op::Rectangle)) {
            const auto hit = tableCellAt(info, frame, 3, 4,
                                         at((r.args[0] + r.args[2]) / 2.0, (r.args[1] + r.args[3]) / 2.0));
            ASSERT_TRUE(hit);
            // Bars follow object by object with four descriptors each, so division recovers the
            // cell: bar 5 is object 1, descriptor 1, whose value is 6.
            EXPECT_EQ(hit->object, bar / 4);
            EXPECT_EQ(hit->descriptor, bar % 4);
            // The band reported for the object's line must contain the middle of the bar, so the
            // two lookups have to agree on the line.
            const std::optional<LineBand> band = tableLineBand(info, 3, hit->object);
            ASSERT_TRUE(band);
            EXPECT_LE(band->top, (r.args[1] + r.args[3]) / 2.0);
            EXPECT_GE(band->bottom, (r.args[1] + r.args[3]) / 2.0);
            ++bar;
        }
        // The count started at 1, so eleven bars bring it to 12, the number of cells.
        EXPECT_EQ(bar, 12);
        // Level with the first line but 5 units left of the frame, one more than the reach of 4.
        EXPECT_EQ(tableCellAt(info, frame, 3, 4, at(frame.originX - 5, info.firstLineTop + info.lineStep / 2)),
                  std::nullopt);
        // Three and a half steps down lies below the third and last line.
        EXPECT_EQ(tableCellAt(info, frame, 3, 4, at(frame.originX + 5, info.firstLineTop + info.lineStep * 3.5)),
                  std::nullopt);
    }
    // The value comes from the cell of object 1 and descriptor 2, which is 7 in the table above.
    // With descriptor -1, as in the next line, no value is written.
    EXPECT_EQ(tableCellText(graphic, TableHit{1, 2}), "O1: c 7");
    EXPECT_EQ(tableCellText(graphic, TableHit{2, -1}, 2), "O2: group 2");
    EXPECT_EQ(tableCellText(graphic, TableHit{0, 3}, 1), "O0: d 4, group 1");
}

TEST(FindObjects, LabelsStartingWithTheTextInAnyCase) {
    // The last label is one two-byte UTF-8 letter followed by B. Its literal is split because B is
    // a hex digit and would otherwise be read as part of the escape.
    const std::vector<std::string> labels = {"Iris-setosa 1", "iris-SETOSA 2", "Iris-versicolor 3", "Set",
                                             "\xC3\x84"
                                             "B"};
    struct Case {
        const char* name;
        const char* text;
        // How many labels from the front belong to the view: with 2, the text iris finds labels 0
        // and 1 but not label 2, Iris-versicolor.
        int count;
        std::vector<int> found;
        const char* message;
    };
    // A match has to start the label, so setosa finds nothing although two labels contain it.
    // Empty text also finds nothing, although it is a prefix of any string. Case is ignored for
    // ASCII letters alone: the bytes C3 84 and C3 A4 stay different.
    const Case kCases[] = {
        {"two in mixed case", "iris-s", 5, {0, 1}, "2 objects match \"iris-s\""},
        {"upper case", "SET", 5, {3}, "1 object matches \"SET\""},
        {"the start only", "setosa", 5, {}, "No object matches \"setosa\""},
        {"longer than a label", "Set up", 5, {}, "No object matches \"Set up\""},
        {"empty", "", 5, {}, "No object matches \"\""},
        {"a letter beyond ASCII as it is", "\xC3\x84", 5, {4}, "1 object matches \"\xC3\x84\""},
        {"another case of it is another letter", "\xC3\xA4", 5, {}, "No object matches \"\xC3\xA4\""},
        {"only the view's objects", "iris", 2, {0, 1}, "2 objects match \"iris\""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> found = findObjects(labels, c.count, c.text);
        EXPECT_EQ(found, c.found);
        // The message depends on the count, with separate wordings for none, one and several, and
        // quotes the text as it was typed.
        EXPECT_EQ(findMessage(found.size(), c.text), c.message);
    }
}

}  // namespace
}  // namespace tamix
