// The dendrogram drawn on a RecordingCanvas, with the hand arithmetic of every coordinate.
//
// The fixture: four leaves A B C D in leaf order, labels of one character. The default label
// font (-30) has an average width of 15: labelWidth = 15 * 1.1 * 2 = 33, textOffset 15. On the
// default page (1800 x 1000): r = 250, rowStep = (1000 - 500) / 4 = 125, bottom 250, axisY 750,
// leafStep = 750 / 5 = 150, leaves at y 150, 300, 450, 600, tick length 25.
#include "core/cluster/dendrogram_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/recording_canvas.h"

namespace tamix {
namespace {

using Op = CanvasCall::Op;
using Ints = std::vector<int>;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

struct Tree {
    Dendrogram dendrogram;
    Selection selection;
};

Tree makeTree(int n, std::vector<MergeStep> merges, std::int16_t similarity = 0, double level = 0.0) {
    Tree t;
    for (int k = 0; k < n; ++k) {
        t.dendrogram.leafOrder.push_back(static_cast<std::int16_t>(k));
        t.selection.labels.push_back(std::string(1, static_cast<char>('A' + k)));
    }
    t.dendrogram.merges = std::move(merges);
    t.selection.objectCount = n;
    t.selection.maxLabelLength = 1;
    t.selection.similarity = similarity;
    t.selection.level = level;
    return t;
}

// A and B at 1, C and D at 2, both pairs at 5 (distances), or the same tree as similarities.
Tree distanceTree(double level = 0.0) { return makeTree(4, {{0, 1, 1.0f}, {2, 3, 2.0f}, {0, 2, 5.0f}}, 0, level); }
Tree similarityTree() { return makeTree(4, {{0, 1, 5.0f}, {2, 3, 4.0f}, {0, 2, 1.0f}}, 1); }

std::vector<std::string> textsOf(const RecordingCanvas& canvas) {
    std::vector<std::string> out;
    for (const CanvasCall& c : canvas.calls(Op::Text)) out.push_back(c.text);
    return out;
}

DendrogramGeometry draw(const Tree& t, RecordingCanvas& canvas, DrawRequest request = {}, Coord cutX = 0,
                        FontSetting fontSetting = {}) {
    return drawDendrogram(t.dendrogram, t.selection, request, makeLabelFont(fontSetting), fontSetting, cutX, canvas);
}

TEST(DendrogramLayout, AxisTicksByRange) {
    struct Case {
        const char* name;
        float range;
        int exponent;
        int decimals;
        float step;
        double value;       // a tick value
        const char* label;  // and its label
    };
    const Case kCases[] = {
        // The search stops at p = 0 with 0.7 > 0.1, so p = 1; v = 7, unit 10, step 10 / 100.
        {"0.7", 0.7f, 1, 2, 0.1f, 0.5, "0.50"},
        {"7", 7.0f, 0, 1, 1.0f, 3.0, "3.0"},            // v = 7, step 10 / 10
        {"70", 70.0f, -1, 0, 10.0f, 40.0, "40"},        // v = 7, step 10 / 1, "%.0f"
        {"1.5", 1.5f, 0, 1, 0.2f, 1.2, "1.2"},          // v = 1.5, unit 2
        {"3", 3.0f, 0, 1, 0.5f, 2.5, "2.5"},            // v = 3, unit 5
        {"0.03", 0.03f, 2, 3, 0.005f, 0.015, "0.015"},  // v = 3, unit 5, step 5 / 1000
        {"1 stops at 0.1f > 0.1", 1.0f, 0, 1, 0.2f, 0.4, "0.4"},
        // Above 1e29 the search stops at its first try; the exponent is looked for further down.
        {"7e35", 7e35f, -35, 0, 1e35f, 0.0, "0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto t = chooseAxisTicks(c.range);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->exponent, c.exponent);
        EXPECT_EQ(t->decimals, c.decimals);
        EXPECT_EQ(t->step, c.step);
        EXPECT_EQ(formatTickLabel(c.value, t->decimals), c.label);
    }
    for (float bad : {0.0f, -1.0f, kNaN, kInf, -kInf}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(chooseAxisTicks(bad).has_value()) << "no range, no ticks, and no endless search";
    }
    // Every positive float range, however large, spans four to ten steps; the smallest ones,
    // whose step would not be a normal float, have no ticks.
    for (int e = -45; e <= 38; ++e) {
        for (float m : {1.0f, 1.5f, 2.0f, 3.0f, 5.0f, 7.0f, 9.99f}) {
            const float range = static_cast<float>(m * std::pow(10.0, e));
            if (!(range > 0.0f) || !std::isfinite(range)) continue;
            SCOPED_TRACE(range);
            const auto t = chooseAxisTicks(range);
            if (range >= 1e-36f) {
                ASSERT_TRUE(t.has_value());
            }
            if (!t) continue;
            const double steps = range / static_cast<double>(t->step);
            EXPECT_GE(steps, 4.0 * (1 - 1e-6));
            EXPECT_LE(steps, 10.0 * (1 + 1e-6));
        }
    }
}

TEST(DendrogramLayout, RoundHalfAway) {
    struct Case {
        double x;
        Coord r;
    };
    const Case kCases[] = {{2.5, 3},   {-2.5, -3},     {2.4, 2}, {-0.4, 0},        {0.5, 1},
                           {-0.5, -1}, {1472.5, 1473}, {0.0, 0}, {1e9, kCoordMax}, {-1e9, kCoordMin}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(roundHalfAway(c.x), c.r);
    }
    EXPECT_EQ(roundHalfAway(std::nan("")), 0);
}

TEST(DendrogramLayout, DistanceTreeInFitMode) {
    // axisMin 1, axisMax 5, margin 4 / 4 = 1, range 6, axisLeft 33, plotWidth 1767,
    // axisScale 1767 / 6 = 294.5: heightToX(h) = 33 + roundHalfAway(294.5 * h).
    // h = 1: 294.5 -> 295, x 328; h = 2: 589, x 622; h = 5: 1472.5 -> 1473, x 1506.
    const Tree t = distanceTree();
    RecordingCanvas canvas;
    const DendrogramGeometry g = draw(t, canvas);
    EXPECT_EQ(g.frame, (DrawingFrame{0, 0, 1000, 1800}));
    EXPECT_EQ(g.axisLeft, 33);
    EXPECT_EQ(g.axisRight, 1800);
    EXPECT_EQ(g.axisY, 750);
    EXPECT_EQ(g.leafTop, 150);
    EXPECT_EQ(g.treeRight, 1506);
    EXPECT_EQ(g.axisMin, 1.0f);
    EXPECT_EQ(g.axisMax, 5.0f);
    EXPECT_EQ(g.axisMargin, 1.0f);
    EXPECT_EQ(g.leafStep, 150.0f);
    EXPECT_EQ(g.axisScale, 294.5f);
    EXPECT_EQ(g.cutX, 0);
    EXPECT_EQ(heightToX(g, 1.0), g.axisLeft + roundHalfAway(g.axisScale * g.axisMargin))
        << "the first merge lies one margin right of the leaves";

    const auto lines = argsOf(canvas, Op::Polyline);
    ASSERT_EQ(lines.size(), 3u + 1u + 5u);
    // A-B at 328; C-D at 622; then (A B) from its middle y 225 and (C D) from 525 at 1506.
    EXPECT_EQ(lines[0], (Ints{33, 150, 328, 150, 328, 300, 33, 300}));
    EXPECT_EQ(lines[1], (Ints{33, 450, 622, 450, 622, 600, 33, 600}));
    EXPECT_EQ(lines[2], (Ints{328, 225, 1506, 225, 1506, 525, 622, 525}));
    EXPECT_EQ(lines[3], (Ints{1800, 750, 33, 750})) << "the axis, drawn from its right end";
    // Ticks: range 6 gives p 0, "%.1f", step 1; start ceil((1 - 1) / 1) = 0, k <= 4 / 1:
    // x = 33 + roundHalfAway(294.5 * v) = 33, 328, 622, 917 (883.5 -> 884), 1211.
    const int tickX[] = {33, 328, 622, 917, 1211};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(lines[4 + k], (Ints{tickX[k], 775, tickX[k], 750}));

    const auto texts = canvas.calls(Op::Text);
    ASSERT_EQ(texts.size(), 4u + 5u);
    // Labels right-aligned on their baselines at axisLeft - textOffset = 18.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(texts[k].args, (Ints{18, 150 + 150 * k}));
        EXPECT_EQ(texts[k].align, 26);
    }
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(texts[4 + k].args, (Ints{tickX[k], 775}));
        EXPECT_EQ(texts[4 + k].align, 6) << "centre and top";
    }
    EXPECT_EQ(textsOf(canvas), (std::vector<std::string>{"A", "B", "C", "D", "0.0", "1.0", "2.0", "3.0", "4.0"}));
    for (const CanvasCall& c : canvas.drawingCalls()) {
        EXPECT_EQ(c.background, BackgroundMode::Transparent);
        EXPECT_EQ(c.pen, Pen{}) << "tree and axis use the current pen";
    }
    EXPECT_TRUE(canvas.calls(Op::LineTo).empty()) << "no cut level, no cut line";
    EXPECT_EQ(canvas.saveDepth(), 0);
}

TEST(DendrogramLayout, SimilaritiesPutTheLargestHeightAtTheLeft) {
    // axisMax 5 (first merge), axisMin 1 (last), margin 1, scale 294.5:
    // heightToX(h) = 33 + roundHalfAway(294.5 * (6 - h)); h = 5: 328, h = 4: 622, h = 1: 1506.
    const Tree t = similarityTree();
    RecordingCanvas canvas;
    const DendrogramGeometry g = draw(t, canvas);
    EXPECT_EQ(g.axisMax, 5.0f);
    EXPECT_EQ(g.axisMin, 1.0f);
    EXPECT_EQ(g.treeRight, 1506);
    const auto lines = argsOf(canvas, Op::Polyline);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], (Ints{33, 150, 328, 150, 328, 300, 33, 300}));
    EXPECT_EQ(lines[1], (Ints{33, 450, 622, 450, 622, 600, 33, 600}));
    EXPECT_EQ(lines[2], (Ints{328, 225, 1506, 225, 1506, 525, 622, 525}));
    // The same ticks 0 .. 4, now from the right: 33 + roundHalfAway(294.5 * (6 - v)).
    const int tickX[] = {1800, 1506, 1211, 917, 622};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(lines[4 + k], (Ints{tickX[k], 775, tickX[k], 750}));
}

TEST(DendrogramLayout, HeightsFromPositionsAndBack) {
    struct Case {
        const char* name;
        Tree tree;
        int x;
        double height;  // xToHeight(x): the exact inverse without rounding
    };
    const Case kCases[] = {
        {"distances: the C-D merge", distanceTree(), 622, 2.0},        // 1 + (589 / 294.5 - 1)
        {"distances: the leaves", distanceTree(), 33, 0.0},            // 1 + (0 - 1)
        {"similarities: the C-D merge", similarityTree(), 622, 4.0},   // 5 - (589 / 294.5 - 1)
        {"similarities: the right end", similarityTree(), 1800, 0.0},  // 5 - (6 - 1)
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingCanvas canvas;
        const DendrogramGeometry g = draw(c.tree, canvas);
        EXPECT_DOUBLE_EQ(xToHeight(g, c.x), c.height);
        // A height comes back from its x up to the rounding of x: half a unit of x.
        for (double h : {1.3, 2.71, 4.5}) EXPECT_NEAR(xToHeight(g, heightToX(g, h)), h, 0.5 / g.axisScale);
    }
}

TEST(DendrogramLayout, CutLineAtTheLevel) {
    // level 2: cutX = heightToX(2) = 622, a dotted red inverting line from leafTop to the axis.
    {
        RecordingCanvas canvas;
        const DendrogramGeometry g = draw(distanceTree(2.0), canvas, {}, 0);
        EXPECT_EQ(g.cutX, 622);
        const auto moves = canvas.calls(Op::MoveTo);
        const auto lines = canvas.calls(Op::LineTo);
        ASSERT_EQ(moves.size(), 1u);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(moves[0].args, (Ints{622, 150}));
        EXPECT_EQ(lines[0].args, (Ints{622, 750}));
        EXPECT_EQ(lines[0].pen, (Pen{PenStyle::Dot, kRed}));
        EXPECT_EQ(lines[0].rasterOp, RasterOp::Invert);
        EXPECT_EQ(canvas.log().back().op, Op::Restore);
        EXPECT_EQ(canvas.log().back().pen, Pen{}) << "the previous pen is selected back";
        EXPECT_EQ(canvas.log().back().rasterOp, RasterOp::CopyPen);
    }
    for (double level : {0.0, std::nan("")}) {
        SCOPED_TRACE(level);
        RecordingCanvas canvas;
        const DendrogramGeometry g = draw(distanceTree(level), canvas, {}, 500);
        EXPECT_EQ(g.cutX, 500) << "without a level the view's cutX is kept";
        EXPECT_TRUE(canvas.calls(Op::LineTo).empty());
    }
    // A tree with merges below 0 (the flexible strategy with an alpha below 0): a cut there is
    // drawn where its height lies, in both layouts (the window sets such a level only in such a
    // tree).
    for (const Layout layout : {Layout::Classic, Layout::Readable}) {
        SCOPED_TRACE(layout == Layout::Classic ? "classic" : "readable");
        Tree t = makeTree(4, {{0, 1, -0.9f}, {2, 3, -0.8f}, {0, 2, 0.6f}}, 0, -0.5);
        DrawRequest request;
        request.layout = layout;
        RecordingCanvas canvas;
        const DendrogramGeometry g = draw(t, canvas, request, 0);
        EXPECT_EQ(g.cutX, heightToX(g, -0.5));
        EXPECT_GT(g.cutX, heightToX(g, -0.8));
        EXPECT_LT(g.cutX, heightToX(g, 0.6));
        bool dotted = false;
        for (const CanvasCall& l : canvas.calls(Op::LineTo)) dotted = dotted || l.args[0] == g.cutX;
        for (const CanvasCall& l : canvas.calls(Op::Polyline))
            dotted = dotted || (l.pen.style == PenStyle::Dot && l.args[0] == g.cutX);
        EXPECT_TRUE(dotted) << "the cut line is drawn at cutX";
    }
}

TEST(DendrogramLayout, TreeAreaAndDraggingTheCutLine) {
    RecordingCanvas screen;
    DendrogramGeometry g = draw(distanceTree(), screen);
    // Strictly inside leafTop 150 < y < axisY 750 and axisLeft 33 < x < treeRight 1506.
    struct Case {
        Point p;
        bool inside;
    };
    const Case kCases[] = {{{34, 151}, true},    {{1505, 749}, true}, {{33, 400}, false},
                           {{1506, 400}, false}, {{100, 150}, false}, {{100, 750}, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(inTreeArea(g, c.p), c.inside);
    }

    struct Stroke {
        const char* name;
        Point p;
        std::vector<int> linesAt;  // x of every line drawn (each inverts, so a repeat removes one)
        Coord cutX;
    };
    const Stroke kStrokes[] = {
        {"press over the tree draws one line", {500, 400}, {500}, 500},
        {"a move removes it and draws the next", {600, 300}, {500, 600}, 600},
        {"leaving the tree removes it", {10, 300}, {600}, 0},
        {"outside again draws nothing", {1700, 300}, {}, 0},
        {"coming back shows it again", {700, 200}, {700}, 700},
    };
    for (const Stroke& s : kStrokes) {
        SCOPED_TRACE(s.name);
        RecordingCanvas canvas;
        trackCut(canvas, g, s.p);
        std::vector<int> xs;
        for (const CanvasCall& c : canvas.calls(Op::LineTo)) {
            xs.push_back(c.args[0]);
            EXPECT_EQ(c.args[1], 750);
            EXPECT_EQ(c.rasterOp, RasterOp::Invert);
            EXPECT_EQ(c.pen, (Pen{PenStyle::Dot, kRed}));
        }
        for (const CanvasCall& c : canvas.calls(Op::MoveTo)) EXPECT_EQ(c.args[1], 150);
        EXPECT_EQ(xs, s.linesAt);
        EXPECT_EQ(g.cutX, s.cutX);
        EXPECT_EQ(canvas.saveDepth(), 0);
    }
}

TEST(DendrogramLayout, PageModeRunsDownThePage) {
    // Frame (0, 0, -1000, 1800): r -250, rowStep (-1000 + 500) / 4 = -125, bottom -250,
    // axisY -750, leafStep -150, leaves at -150 .. -600, ticks 25 units below the axis.
    RecordingCanvas canvas;
    DrawRequest request;
    request.displayMode = DisplayMode::kPage;
    const DendrogramGeometry g = draw(distanceTree(), canvas, request);
    EXPECT_EQ(g.axisY, -750);
    EXPECT_EQ(g.leafTop, -150);
    EXPECT_EQ(g.leafStep, -150.0f);
    EXPECT_EQ(g.treeRight, 1506);
    const auto lines = argsOf(canvas, Op::Polyline);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[2], (Ints{328, -225, 1506, -225, 1506, -525, 622, -525}));
    EXPECT_EQ(lines[4], (Ints{33, -775, 33, -750}));
    // The tree area works with y growing upward.
    EXPECT_TRUE(inTreeArea(g, Point{500, -400}));
    EXPECT_FALSE(inTreeArea(g, Point{500, -100}));
    EXPECT_FALSE(inTreeArea(g, Point{500, 400}));
}

TEST(DendrogramLayout, MetafileCopyScalesTheLabelColumn) {
    // A 600 x 300 window copies as 16000 x 8000; the label font -39 of the 1000-unit page
    // takes the same share of the frame, -312; average width 156, so textOffset 156 and
    // labelWidth 156 * 1.1 * 2 = 343.2: axisLeft 343, the one-letter labels end at x 187.
    RecordingCanvas canvas;
    DrawRequest request;
    request.displayMode = DisplayMode::kMetafile;
    request.client = {600, 300};
    FontSetting fs;
    fs.height = -13;
    const DendrogramGeometry g = draw(distanceTree(), canvas, request, 0, fs);
    EXPECT_EQ(g.frame, (DrawingFrame{0, 0, 8000, 16000}));
    EXPECT_EQ(g.axisLeft, 343);
    const auto texts = canvas.calls(Op::Text);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].args[0], 187);
    EXPECT_EQ(texts[0].font.height, -312);
    EXPECT_EQ(canvas.saveDepth(), 0);
}

TEST(DendrogramLayout, EqualHeightsAtTheMiddleWithOneTick) {
    struct Case {
        const char* name;
        Tree tree;
        Ints bracket0;  // the first bracket
        Ints tickLine;
        const char* tickLabel;
    };
    // No range: margin 0.5 over an axis one unit wide, axisScale = 1767, so every merge lies at
    // 33 + roundHalfAway(1767 * 0.5) = 33 + 884 = 917, the middle of the axis.
    // Two objects: r 500, rowStep 0, axisY 1000, leafStep 1000 / 3: leaves at 333 and 666, and
    // a tick of length 0.
    const Case kCases[] = {
        {"two objects",
         makeTree(2, {{0, 1, 0.75f}}),
         {33, 333, 917, 333, 917, 666, 33, 666},
         {917, 1000, 917, 1000},
         "0.75"},
        {"ties among four",
         makeTree(4, {{0, 1, 2.0f}, {2, 3, 2.0f}, {0, 2, 2.0f}}),
         {33, 150, 917, 150, 917, 300, 33, 300},
         {917, 775, 917, 750},
         "2.0"},
        {"ties as similarities",
         makeTree(4, {{0, 1, 0.3f}, {2, 3, 0.3f}, {0, 2, 0.3f}}, 1),
         {33, 150, 917, 150, 917, 300, 33, 300},
         {917, 775, 917, 750},
         "0.30"},
        {"all at zero",
         makeTree(3, {{0, 1, 0.0f}, {0, 2, 0.0f}}),
         {33, 194, 917, 194, 917, 389, 33, 389},
         {917, 800, 917, 778},
         "0.0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingCanvas canvas;
        const DendrogramGeometry g = draw(c.tree, canvas);
        EXPECT_EQ(g.treeRight, 917);
        const auto lines = argsOf(canvas, Op::Polyline);
        const std::size_t merges = c.tree.dendrogram.merges.size();
        ASSERT_EQ(lines.size(), merges + 2) << "brackets, the axis and one tick";
        EXPECT_EQ(lines[0], c.bracket0);
        for (std::size_t s = 0; s < merges; ++s) EXPECT_EQ(lines[s][2], 917);
        EXPECT_EQ(lines.back(), c.tickLine);
        EXPECT_EQ(textsOf(canvas).back(), c.tickLabel);
        // The cut line can still be dragged and read back.
        EXPECT_TRUE(inTreeArea(g, Point{500, static_cast<Coord>((g.leafTop + g.axisY) / 2)}));
        EXPECT_TRUE(std::isfinite(xToHeight(g, 500)));
    }
}

TEST(DendrogramLayout, HeightsThatAreNotNumbersNeverFail) {
    struct Case {
        const char* name;
        Tree tree;
        Ints bracketX;  // x of each bracket
        std::vector<std::string> tickLabels;
    };
    // When the last merge has no finite height, the axis spans the finite ones: axisMin 1,
    // axisMax 2, margin 0.25, range 1.5, scale 1178: heights 1 and 2 at 33 + 295 = 328 and
    // 33 + 1473 = 1506; the other merge at the axis's right end 1800. Range 1.5: step 0.2,
    // start ceil(0.75 / 0.2) * 0.2 = 0.8, six ticks (1 / 0.2f rounds to 5 in float).
    const std::vector<std::string> sixTicks{"0.8", "1.0", "1.2", "1.4", "1.6", "1.8"};
    const Case kCases[] = {
        {"last merge NaN", makeTree(4, {{0, 1, 1.0f}, {2, 3, 2.0f}, {0, 2, kNaN}}), {328, 1506, 1800}, sixTicks},
        {"last merge infinite", makeTree(4, {{0, 1, 1.0f}, {2, 3, 2.0f}, {0, 2, kInf}}), {328, 1506, 1800}, sixTicks},
        {"a NaN in the middle",
         makeTree(4, {{0, 1, 1.0f}, {2, 3, kNaN}, {0, 2, 5.0f}}),
         {328, 1800, 1506},
         {"0.0", "1.0", "2.0", "3.0", "4.0"}},
        {"every height NaN", makeTree(3, {{0, 1, kNaN}, {0, 2, kNaN}}), {1800, 1800}, {}},
        {"first merge -inf", makeTree(3, {{0, 1, -kInf}, {0, 2, 0.5f}}), {33, 917}, {"0.50"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (double level : {0.0, 1.5, static_cast<double>(kInf)}) {
            SCOPED_TRACE(level);
            Tree t = c.tree;
            t.selection.level = level;
            RecordingCanvas canvas;
            const DendrogramGeometry g = draw(t, canvas);
            const auto lines = argsOf(canvas, Op::Polyline);
            ASSERT_EQ(lines.size(), c.bracketX.size() + 1 + c.tickLabels.size());
            for (std::size_t s = 0; s < c.bracketX.size(); ++s) EXPECT_EQ(lines[s][2], c.bracketX[s]);
            std::vector<std::string> labels = textsOf(canvas);
            labels.erase(labels.begin(), labels.begin() + t.selection.objectCount);
            EXPECT_EQ(labels, c.tickLabels);
            // Tree, axis and ticks stay on the page (a cut level may lie beyond the axis).
            for (const Ints& line : lines)
                for (std::size_t i = 0; i < line.size(); i += 2) {
                    EXPECT_GE(line[i], 0);
                    EXPECT_LE(line[i], 1800);
                }
            EXPECT_EQ(canvas.saveDepth(), 0);
            if (level > 0) {
                EXPECT_EQ(g.cutX, heightToX(g, level));
            }
        }
    }
}

TEST(DendrogramLayout, InversionDrawsTheAxisReversed) {
    // Centroid-like: the last merge (1) is closer than the first (2). Three leaves: r 333,
    // rowStep 111, axisY 778, leafStep 194.5. axisMin 2, axisMax 1, margin -1/3, range -5/3,
    // axisScale 1767 / -1.6666667 = -1060.2: heightToX(2) = 33 + roundHalfAway(353.4) = 386,
    // heightToX(1) = 33 + roundHalfAway(1413.6) = 1447.
    RecordingCanvas canvas;
    const DendrogramGeometry g = draw(makeTree(3, {{0, 1, 2.0f}, {0, 2, 1.0f}}), canvas);
    EXPECT_EQ(g.treeRight, 1447);
    const auto lines = argsOf(canvas, Op::Polyline);
    ASSERT_EQ(lines.size(), 2u + 1u + 6u);
    EXPECT_EQ(lines[0][2], 386);
    EXPECT_EQ(lines[1][2], 1447);
    // Ticks over |range| 5/3: step 0.2 from ceil((1 - 1/3) / 0.2) * 0.2 = 0.8, six of them, the
    // heights falling to the right: 0.8 at 33 + roundHalfAway(1625.6) = 1659, 1.8 at 598.
    EXPECT_EQ(lines[3][0], 1659);
    EXPECT_EQ(lines[8][0], 598);
    for (std::size_t k = 4; k < lines.size(); ++k) EXPECT_LT(lines[k][0], lines[k - 1][0]);
    std::vector<std::string> labels = textsOf(canvas);
    EXPECT_EQ(labels.front(), "A");
    EXPECT_EQ(labels[3], "0.8");
    EXPECT_EQ(labels.back(), "1.8");
}

TEST(DendrogramLayout, DamagedInputDrawsWhatItCan) {
    {
        SCOPED_TRACE("no objects");
        RecordingCanvas canvas;
        Tree t = makeTree(0, {});
        const DendrogramGeometry g = draw(t, canvas, {}, 7);
        EXPECT_TRUE(canvas.log().empty());
        EXPECT_EQ(g.cutX, 7);
        EXPECT_FALSE(inTreeArea(g, Point{10, 10}));
    }
    {
        SCOPED_TRACE("one object (never analysed) draws its label and the axis without failing");
        RecordingCanvas canvas;
        draw(makeTree(1, {}), canvas);
        EXPECT_EQ(textsOf(canvas), std::vector<std::string>{"A"});
        EXPECT_EQ(canvas.calls(Op::Polyline).size(), 1u);
    }
    {
        SCOPED_TRACE("a merge naming a position outside the leaves is skipped");
        RecordingCanvas canvas;
        draw(makeTree(3, {{0, 1, 1.0f}, {0, 9, 2.0f}, {-1, 2, 3.0f}}), canvas);
        EXPECT_EQ(argsOf(canvas, Op::Polyline).front()[0], 33);
        EXPECT_EQ(canvas.saveDepth(), 0);
    }
    {
        SCOPED_TRACE("fewer leaves than objects");
        RecordingCanvas canvas;
        Tree t = distanceTree();
        t.dendrogram.leafOrder.pop_back();
        draw(t, canvas);
        EXPECT_TRUE(canvas.log().empty());
    }
}

}  // namespace
// The readable axis names the coefficient with the kind of value it gives; the percentage
// similarity's name says its kind already, and a view that computed none gets no title.
TEST(DendrogramLayout, MeasureTitleNamesEveryCoefficient) {
    struct Case {
        Coefficient coefficient;
        bool similarity;
        const char* want;
    };
    const Case kCases[] = {
        {Coefficient::Sneath, false, "Sneath distance"},
        {Coefficient::Rogers, false, "Rogers distance"},
        {Coefficient::Pirktl, false, "Pirktl distance"},
        {Coefficient::Jaccard, false, "Jaccard distance"},
        {Coefficient::Sokal, false, "Sokal distance"},
        {Coefficient::Soerensen, false, "Soerensen distance"},
        {Coefficient::Euclidic, false, "Euclidic distance"},
        {Coefficient::SquaredEuclidic, false, "Squared Euclidic distance"},
        {Coefficient::Covariance, true, "Covariance similarity"},
        {Coefficient::Correlation, true, "Correlation similarity"},
        {Coefficient::Chord, true, "Chord similarity"},
        {Coefficient::Crossproduct, true, "Crossproduct similarity"},
        {Coefficient::PercentageSimilarity, true, "Percentage Similarity"},
        {Coefficient{}, false, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(measureTitle(c.coefficient, c.similarity), c.want);
    }
}

}  // namespace tamix
