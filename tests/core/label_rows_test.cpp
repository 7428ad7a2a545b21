// Label rows of the readable layouts on a RecordingCanvas, whose font of height h has a line of
// h (ascent 3/4 of it) and characters h / 2 wide; lineHeightOf adds one unit for rounding.
#include "core/output/label_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/cluster/cluster_zoom.h"
#include "core/cluster/dendrogram_hit.h"
#include "core/cluster/dendrogram_layout.h"
#include "core/cluster/dendrogram_readable.h"
#include "core/tableview/table_layout.h"
#include "support/recording_canvas.h"

namespace tamix {
namespace {

using Op = CanvasCall::Op;

FontSetting font(int height) {
    FontSetting f;
    f.height = static_cast<std::int16_t>(height);
    return f;
}

TEST(LabelRows, KeepShrinkThenThin) {
    struct Case {
        const char* name;
        int rows;
        double room;
        int height;  // the character height chosen
        int every;
    };
    // Base -30: a line of 31. Minimum 15: a line of 16.
    const Case kCases[] = {
        {"room to spare", 10, 1000, 30, 1},     {"one row each exactly", 32, 992, 30, 1},
        {"shrunk to fit", 40, 1000, 24, 1},     {"shrunk to the minimum", 62, 992, 15, 1},
        {"one label in two", 100, 1000, 15, 2}, {"one label in sixteen", 1000, 1000, 15, 16},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingCanvas canvas;
        const LabelRows r = fitLabelRows(canvas, font(-30), c.rows, c.room, 15);
        EXPECT_EQ(-r.font.height, c.height);
        EXPECT_EQ(r.every, c.every);
        // Every drawn label has a line of its own.
        EXPECT_LE((-r.font.height + 1), r.every * c.room / c.rows + 1e-9);
    }
    LabelRows three;
    three.every = 3;
    std::vector<int> shown;
    for (int k = 0; k < 10; ++k)
        if (three.shows(k)) shown.push_back(k);
    EXPECT_EQ(shown, (std::vector<int>{1, 4, 7}));
    EXPECT_EQ(labelsShownNote(3), "1 label in 3 shown");
}

TEST(LabelRows, NearestLabelledRowIsOneThatShowsItsLabel) {
    struct Case {
        const char* name;
        double row;
        int every;
        int n;
        int expected;
    };
    const Case kCases[] = {
        {"every label drawn", 4.4, 1, 10, 4},
        {"every label, beyond the last", 12.0, 1, 10, 9},
        {"one in 4: rows 2, 6, 10, ...", 3.9, 4, 20, 2},
        {"one in 4, nearer the next", 4.1, 4, 20, 6},
        {"one in 4, before the first", -3.0, 4, 20, 2},
        {"one in 4, past the last shown", 19.0, 4, 20, 18},
        {"one in 5: rows 2, 7, ...", 9.6, 5, 12, 7},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 3, 9, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const int r = nearestLabelledRow(c.row, c.every, c.n);
        EXPECT_EQ(r, c.expected);
        LabelRows rows;
        rows.every = c.every;
        if (std::isfinite(c.row)) {
            EXPECT_TRUE(rows.shows(r));
        }
    }
}

TEST(LabelRows, WidestTextCoversEveryText) {
    RecordingCanvas canvas;
    canvas.selectFont(font(-30));  // 15 units a character
    const std::vector<std::string> texts{"a", "abcd", "ab", "\xc3\xa9t\xc3\xa9 long label"};
    const int w3 = widestText(canvas, texts, 3);
    EXPECT_GE(w3, 61);
    EXPECT_LE(w3, 60 * 105 / 100 + 2);
    // A text that is not ASCII is measured as it is (here by its 16 bytes).
    EXPECT_GE(widestText(canvas, texts, 4), 16 * 15 + 1);
    EXPECT_EQ(widestText(canvas, texts, 0), 0);
}

struct Tree {
    Dendrogram dendrogram;
    Selection selection;
};

// n leaves in their order, joined pairwise level by level.
Tree balanced(int n) {
    Tree t;
    for (int k = 0; k < n; ++k) {
        t.dendrogram.leafOrder.push_back(static_cast<std::int16_t>(k));
        t.selection.labels.push_back("L" + std::to_string(k));
    }
    int level = 1;
    for (int step = 1; step < n; step *= 2, ++level)
        for (int p = 0; p + step < n; p += 2 * step)
            t.dendrogram.merges.push_back(MergeStep{static_cast<std::int16_t>(p), static_cast<std::int16_t>(p + step),
                                                    static_cast<float>(level)});
    t.selection.objectCount = n;
    t.selection.maxLabelLength = static_cast<int>(t.selection.labels.back().size());
    return t;
}

// Four objects in two pairs merged at `first`, the pairs merged at `last`: distances, or
// similarities when `similarity`.
Tree twoPairs(float first, float last, bool similarity) {
    Tree t = balanced(4);
    t.dendrogram.merges[0].height = t.dendrogram.merges[1].height = first;
    t.dendrogram.merges[2].height = last;
    t.selection.similarity = similarity ? 1 : 0;
    return t;
}

DrawRequest readable(std::int16_t mode, double scrollY = 0.0) {
    DrawRequest r{mode, PageRect{}, PixelSize{1000, 700}};
    r.layout = Layout::Readable;
    r.scrollY = scrollY;
    return r;
}

// The boxes of the texts drawn, from the recorded reference points and the canvas's metrics.
struct Box {
    std::string text;
    int left, top, right, bottom;
};

std::vector<Box> textBoxes(const RecordingCanvas& canvas) {
    std::vector<Box> boxes;
    for (const CanvasCall& c : canvas.calls(Op::Text)) {
        const TextMetrics m = RecordingCanvas::metricsFor(c.font.height);
        const TextSpan span = textSpan(c);
        // Downward: the page mode's y is negated.
        const bool page = c.args[1] < 0;
        const int y = page ? -c.args[1] : c.args[1];
        const int top = (c.align & TextAlign::kVerticalMask) == TextAlign::kTop ? y : y - m.ascent;
        boxes.push_back(Box{c.text, span.left, top, span.right, top + m.ascent + m.descent});
    }
    return boxes;
}

void expectReadable(const std::vector<Box>& boxes, int width, int height) {
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box& a = boxes[i];
        EXPECT_GE(a.left, 0) << a.text;
        EXPECT_LE(a.right, width) << a.text;
        EXPECT_GE(a.top, 0) << a.text;
        EXPECT_LE(a.bottom, height) << a.text;
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& b = boxes[j];
            const bool apart = a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
            EXPECT_TRUE(apart) << a.text << " and " << b.text;
        }
    }
}

TEST(ReadableDendrogram, FixedPageShrinksThenThinsAndSaysSo) {
    // 200 leaves on the page: rows of about 0.4 mm, too thin for labels but not for lines.
    for (const int n : {4, 40, 200}) {
        SCOPED_TRACE(n);
        const Tree t = balanced(n);
        RecordingCanvas canvas(LogicalWindow{0, 0, 1800, -1000});
        const DendrogramGeometry g = drawDendrogram(t.dendrogram, t.selection, readable(DisplayMode::kPage),
                                                    makeLabelFont(FontSetting{}), FontSetting{}, 0, canvas,
                                                    "Squared Euclidic distance");
        const std::vector<Box> boxes = textBoxes(canvas);
        expectReadable(boxes, 1800, 1000);
        const auto labels = std::count_if(boxes.begin(), boxes.end(), [](const Box& b) { return b.text[0] == 'L'; });
        EXPECT_EQ(labels, (n + g.labelsEvery - 1 - g.labelsEvery / 2) / g.labelsEvery);
        const bool noted = std::any_of(boxes.begin(), boxes.end(),
                                       [&](const Box& b) { return b.text == labelsShownNote(g.labelsEvery); });
        EXPECT_EQ(noted, g.labelsEvery > 1);
        EXPECT_EQ(g.labelsEvery > 1, n == 200);
        EXPECT_EQ(g.leafBlocks, 0);
        EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(),
                                [](const Box& b) { return b.text == "Squared Euclidic distance"; }));
        // Every bracket is drawn, also those of leaves whose label is left out: the polylines are
        // the axis, one per tick (one per number drawn) and n - 1 brackets.
        const std::size_t numbers = boxes.size() - static_cast<std::size_t>(labels) - 1 - (noted ? 1 : 0);
        EXPECT_EQ(canvas.calls(Op::Polyline).size(), 1 + numbers + static_cast<std::size_t>(n - 1));
    }
}

// Leaves closer than lines can be told apart: the lower tree is drawn as blocks that tile the
// rows once each, the exact tree above them reaches out from their middles no closer together
// than a line's spacing, and the note says so. With a cut below where the blocks would reach,
// the blocks stop at the cut: one block per group, in its group's colour lightened, the tree
// above the cut exact.
TEST(ReadableDendrogram, CrowdedLeavesBecomeBlocksBelowTheExactTree) {
    const int n = 2000;
    Tree t = balanced(n);
    struct Case {
        const char* name;
        double level;  // the cut, 0 for none
    };
    const Case kCases[] = {{"no cut", 0.0}, {"cut into groups of 8", 3.5}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        t.selection.level = c.level;
        RecordingCanvas canvas(LogicalWindow{0, 0, 1800, -1000});
        const DendrogramGeometry g = drawDendrogram(t.dendrogram, t.selection, readable(DisplayMode::kPage),
                                                    makeLabelFont(FontSetting{}), FontSetting{}, 0, canvas,
                                                    "Squared Euclidic distance");
        ASSERT_GT(g.leafBlocks, 0);
        const std::vector<Box> boxes = textBoxes(canvas);
        expectReadable(boxes, 1800, 1000);
        const std::string note = leafBlocksNote(g.leafBlocks) + "; " + labelsShownNote(g.labelsEvery);
        EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b.text == note; }));

        // The blocks, top down, tile the rows: from the first row's top to the last one's bottom.
        std::vector<CanvasCall> blocks = canvas.calls(Op::Rectangle);
        ASSERT_EQ(static_cast<int>(blocks.size()), g.leafBlocks);
        std::sort(blocks.begin(), blocks.end(),
                  [](const CanvasCall& x, const CanvasCall& y) { return x.args[1] > y.args[1]; });
        const double step = -g.leafStep;
        EXPECT_NEAR(blocks.front().args[1], g.leafOrigin + step / 2, 1.0);
        EXPECT_NEAR(blocks.back().args[3], g.leafOrigin - (n - 0.5) * step, 1.0);
        for (std::size_t i = 1; i < blocks.size(); ++i) EXPECT_EQ(blocks[i].args[1], blocks[i - 1].args[3]);
        for (const CanvasCall& b : blocks) EXPECT_EQ(b.args[0], g.axisLeft);

        // The exact tree's ends: the lines that start at a block's right edge, one per block,
        // none closer to the next than the spacing of lines.
        std::vector<int> ends;
        for (const CanvasCall& line : canvas.calls(Op::Polyline)) {
            // A bracket's first and last points are the ends of the clusters it joins.
            for (const std::size_t at : {std::size_t{0}, line.args.size() - 2}) {
                const int x = line.args[at];
                const int y = line.args[at + 1];
                for (const CanvasCall& b : blocks)
                    if (x == b.args[2] && y <= b.args[1] && y >= b.args[3]) ends.push_back(y);
            }
        }
        std::sort(ends.begin(), ends.end());
        EXPECT_EQ(static_cast<int>(ends.size()), g.leafBlocks);
        for (std::size_t i = 1; i < ends.size(); ++i) EXPECT_GE(ends[i] - ends[i - 1], 4 - 1);

        if (c.level == 0.0) {
            for (const CanvasCall& b : blocks) EXPECT_EQ(b.brush.color, lightened(kGrey));
            // As many clusters as the rows' room has lines of 0.4 mm, or fewer.
            EXPECT_LE(g.leafBlocks, static_cast<int>(n * step / 4));
            continue;
        }
        const auto groups = clusterNumbersAt(t.dendrogram, c.level, false);
        ASSERT_TRUE(groups.has_value());
        EXPECT_EQ(g.leafBlocks, n / 8);
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            // Block k holds leaves 8k to 8k + 7, group k + 1.
            EXPECT_EQ(blocks[k].brush.color, lightened(groupColour((*groups)[8 * k])));
            EXPECT_EQ((*groups)[8 * k], static_cast<int>(k) + 1);
        }
        // The merges above the cut are black, and nothing else is.
        int black = 0;
        for (const CanvasCall& line : canvas.calls(Op::Polyline)) black += line.pen.color == kBlack;
        EXPECT_GE(black, n / 8 - 1);
    }
}

// What the window does with the blocks of a page's lower tree: the geometry keeps each drawn
// block with its rows and right edge; the pointer in a block's shading names the block (first
// and last leaf, its size), and a right click there zooms exactly its leaves with every merge
// among them. Outside the blocks the hit test still finds the exact tree above them.
TEST(ReadableDendrogram, BlocksAreKeptForPointingAndZooming) {
    const int n = 2000;
    Tree t = balanced(n);
    for (const double level : {0.0, 3.5}) {
        SCOPED_TRACE(level);
        t.selection.level = level;
        RecordingCanvas canvas(LogicalWindow{0, 0, 1800, -1000});
        const DendrogramGeometry g = drawDendrogram(t.dendrogram, t.selection, readable(DisplayMode::kPage),
                                                    makeLabelFont(FontSetting{}), FontSetting{}, 0, canvas,
                                                    "Squared Euclidic distance");
        const std::vector<CanvasCall> drawn = canvas.calls(Op::Rectangle);
        ASSERT_EQ(g.blocks.size(), drawn.size());
        ASSERT_EQ(g.blockMerges.size(), t.dendrogram.merges.size());
        EXPECT_EQ(std::count(g.blockMerges.begin(), g.blockMerges.end(), 1),
                  static_cast<long>(n - static_cast<int>(g.blocks.size())));
        ClusterViewData view;
        view.selection = t.selection;
        for (int k = 0; k < n; ++k) view.selection.objectIndex.push_back(static_cast<std::int16_t>(k));
        view.dendrogram = t.dendrogram;
        for (std::size_t i = 0; i < g.blocks.size(); ++i) {
            const LeafBlock& b = g.blocks[i];
            EXPECT_EQ(drawn[i].args[2], b.right);
            const double x = (g.axisLeft + b.right) / 2.0;
            const double y = g.leafOrigin + (b.firstRow + b.lastRow) / 2.0 * g.leafStep;
            EXPECT_EQ(leafBlockAt(g, x, y), &b);
            const DendrogramHit hit = dendrogramHitAt(t.dendrogram, g, n, PointerAt{x, y, 4, 4});
            ASSERT_EQ(hit.kind, DendrogramHit::Kind::Block);
            EXPECT_EQ(hit.leaf, b.firstRow);
            EXPECT_EQ(hit.lastLeaf, b.lastRow);
            EXPECT_EQ(hit.members, b.count());
            if (i % 25 != 0) continue;
            // A block is zoomed whole: its objects, and every merge among them.
            const auto zoom = buildZoom(view, g, static_cast<int>(x), static_cast<int>(std::lround(y)));
            ASSERT_TRUE(zoom && *zoom);
            const ClusterViewData& z = **zoom;
            ASSERT_EQ(z.selection.objectCount, b.count());
            EXPECT_EQ(z.selection.objectIndex.front(), b.firstRow);
            EXPECT_EQ(z.selection.objectIndex.back(), b.lastRow);
            EXPECT_EQ(z.dendrogram.merges.size(), static_cast<std::size_t>(b.count() - 1));
        }
        EXPECT_EQ(blockText("L0", "L7", 8), "Block of 8 objects: L0 to L7");
        // The root's bracket, at its height between the middles of its two halves.
        const MergeStep& root = t.dendrogram.merges.back();
        const double half = g.leafOrigin + (n / 2.0 - 0.5) * g.leafStep;
        const DendrogramHit top = dendrogramHitAt(t.dendrogram, g, n,
                                                  PointerAt{double(heightToX(g, root.height)), half, 4, 4});
        ASSERT_EQ(top.kind, DendrogramHit::Kind::Merge);
        EXPECT_EQ(top.members, n);
        // Beside every block, nothing is one.
        EXPECT_EQ(leafBlockAt(g, g.axisLeft - 1, g.leafOrigin), nullptr);
    }
}

// Outliers taken in one at a time by a tree drawn exactly stay lines of their own where the
// leaves are crowded, but lighter: every line that starts at the leaves' end is drawn in the
// lightened pen, the brackets joining them in the pen itself.
TEST(ReadableDendrogram, CrowdedOutliersAreDrawnLighter) {
    const int n = 2000;
    const int core = 1900;
    Tree t = balanced(core);
    for (int k = core; k < n; ++k) {
        t.dendrogram.leafOrder.push_back(static_cast<std::int16_t>(k));
        t.selection.labels.push_back("L" + std::to_string(k));
        t.dendrogram.merges.push_back(MergeStep{0, static_cast<std::int16_t>(k), static_cast<float>(100 + k)});
    }
    t.selection.objectCount = n;
    RecordingCanvas canvas(LogicalWindow{0, 0, 1800, -1000});
    const DendrogramGeometry g = drawDendrogram(t.dendrogram, t.selection, readable(DisplayMode::kPage),
                                                makeLabelFont(FontSetting{}), FontSetting{}, 0, canvas, "");
    ASSERT_GT(g.leafBlocks, 0);
    int leafLines = 0;
    for (const CanvasCall& line : canvas.calls(Op::Polyline)) {
        const bool horizontal = line.args.size() == 4 && line.args[1] == line.args[3] && line.args[1] != g.axisY;
        if (horizontal && (line.args[0] == g.axisLeft || line.args[2] == g.axisLeft)) {
            ++leafLines;
            EXPECT_EQ(line.pen.color, lightened(kBlack)) << describe(line);
        } else if (line.args[1] != line.args[3]) {
            EXPECT_EQ(line.pen.color, kBlack) << describe(line);
        }
    }
    EXPECT_EQ(leafLines, n - core);
}

// The copy's frame has 100 units to the millimetre: its labels shrink to 1.5 mm, 150 units.
TEST(ReadableDendrogram, CopyKeepsTheSameRulesInItsOwnUnits) {
    const Tree t = balanced(150);
    RecordingCanvas canvas;
    DrawRequest request = readable(DisplayMode::kMetafile);
    request.client = PixelSize{600, 300};  // a frame of 16000 x 8000
    const DendrogramGeometry g = drawDendrogram(t.dendrogram, t.selection, request, makeLabelFont(FontSetting{}),
                                                FontSetting{}, 0, canvas, "Squared Euclidic distance");
    EXPECT_EQ(g.frame, (DrawingFrame{0, 0, 8000, 16000}));
    const std::vector<Box> boxes = textBoxes(canvas);
    expectReadable(boxes, 16000, 8000);
    EXPECT_GT(g.labelsEvery, 1);
    for (const CanvasCall& c : canvas.calls(Op::Text)) {
        if (c.text[0] == 'L') {
            EXPECT_EQ(c.font.height, -150);
        }
    }
}

TEST(ReadableDendrogram, ScreenScrollsAndPaintsTheRowsInView) {
    const int n = 1000;
    const Tree t = balanced(n);
    const auto drawAt = [&](double scroll, RecordingCanvas& canvas) {
        return drawDendrogram(t.dendrogram, t.selection, readable(DisplayMode::kFit, scroll),
                              makeLabelFont(FontSetting{}), FontSetting{}, 0, canvas, "Squared Euclidic distance");
    };
    RecordingCanvas top;
    const DendrogramGeometry g = drawAt(0.0, top);
    // Rows one line high (a 3 mm font on a 96 dpi screen, in the 1000 units over 700 pixels):
    // far taller than the window, every label in a row of its own.
    EXPECT_GT(g.contentHeight, 10000.0);
    EXPECT_EQ(g.labelsEvery, 1);
    const std::vector<Box> first = textBoxes(top);
    expectReadable(first, 1800, 1000);
    const auto labelsOf = [](const std::vector<Box>& boxes) {
        std::vector<std::string> v;
        for (const Box& b : boxes)
            if (b.text[0] == 'L') v.push_back(b.text);
        return v;
    };
    const std::vector<std::string> shown = labelsOf(first);
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(shown.size(), 100u);
    EXPECT_EQ(shown.front(), "L0");

    RecordingCanvas middle;
    const DendrogramGeometry h = drawAt(g.contentHeight / 2, middle);
    const std::vector<Box> later = textBoxes(middle);
    expectReadable(later, 1800, 1000);
    const std::vector<std::string> scrolled = labelsOf(later);
    ASSERT_FALSE(scrolled.empty());
    EXPECT_NE(scrolled.front(), "L0");
    // The nearest leaf of a point on a label's row is that label's leaf.
    const int k = std::stoi(scrolled.front().substr(1));
    const int rowY = static_cast<int>(h.leafOrigin + k * static_cast<double>(h.leafStep));
    EXPECT_EQ(leafRowAt(h, rowY, n), k);
    EXPECT_EQ(leafRowAt(h, rowY + static_cast<int>(h.leafStep * 0.4), n), k);
}

// The leaf lines start where the leaves stand: at height 0 of a distance tree whose first merge
// lies near it (the axis then begins at its tick "0"), and a margin before the first merge
// otherwise; a similarity tree keeps its margin beyond its closest merge.
TEST(ReadableDendrogram, LeafLinesStartAtTheLeavesHeight) {
    struct Case {
        const char* name;
        float first, last;  // heights of the first two merges and of the root
        bool similarity;
        double leaves;  // the height the leaf lines start at
    };
    const Case kCases[] = {
        {"distance from 0", 0.0f, 10.0f, false, 0.0},
        {"distance from near 0", 0.1f, 10.0f, false, 0.0},
        {"distance far from 0", 5.0f, 10.0f, false, 5.0 - 0.03 * 5.0},
        {"similarity", 0.9f, 0.1f, true, 0.9 + 0.03 * 0.8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Tree t = twoPairs(c.first, c.last, c.similarity);
        RecordingCanvas canvas(LogicalWindow{0, 0, 1800, -1000});
        const DendrogramGeometry g = drawDendrogram(t.dendrogram, t.selection, readable(DisplayMode::kPage),
                                                    makeLabelFont(FontSetting{}), FontSetting{}, 0, canvas, "");
        EXPECT_NEAR(xToHeight(g, g.axisLeft), c.leaves, 1e-5);
        // The brackets of the first two merges begin at the axis's left end, and nothing is
        // drawn left of it but the labels.
        const auto lines = canvas.calls(Op::Polyline);
        ASSERT_GE(lines.size(), 3u);
        for (std::size_t k = 0; k < lines.size(); ++k)
            for (std::size_t i = 0; i + 1 < lines[k].args.size(); i += 2) EXPECT_GE(lines[k].args[i], g.axisLeft);
        EXPECT_EQ(lines[0].args[0], g.axisLeft);
        EXPECT_EQ(lines[1].args[0], g.axisLeft);
        if (c.leaves == 0.0) {
            const auto texts = canvas.calls(Op::Text);
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const CanvasCall& text) {
                return text.args[0] == g.axisLeft && text.text.find_first_not_of("0.") == std::string::npos;
            }));
        }
    }
}

// The axis's blank margins stop at the values the coefficient can take: a similarity bounded by 1
// never reaches above 1, a proportion of mismatches never beyond 1, a percentage never beyond
// 100, and none below 0. Unbounded coefficients keep their margins.
TEST(ReadableDendrogram, AxisStaysWithinTheCoefficientsBounds) {
    struct Case {
        const char* name;
        Coefficient coefficient;
        float first, last;  // heights of the first two merges and of the root
        bool similarity;
        double left, right;  // the heights at the axis's ends
    };
    const Case kCases[] = {
        {"correlation near 1", Coefficient::Correlation, 0.99f, 0.2f, true, 1.0, 0.2 - 0.03 * 0.79},
        {"chord near 0", Coefficient::Chord, 0.5f, 0.01f, true, 0.5 + 0.03 * 0.49, 0.0},
        {"percentage similarity near 100", Coefficient::PercentageSimilarity, 99.5f, 40.0f, true, 100.0,
         40.0 - 0.03 * 59.5},
        {"Jaccard distance near 1", Coefficient::Jaccard, 0.2f, 0.995f, false, 0.2 - 0.03 * 0.795, 1.0},
        {"covariance has no bound", Coefficient::Covariance, 0.99f, 0.2f, true, 0.99 + 0.03 * 0.79, 0.2 - 0.03 * 0.79},
        {"Euclidic has none above", Coefficient::Euclidic, 0.5f, 0.995f, false, 0.5 - 0.03 * 0.495,
         0.995 + 0.03 * 0.495},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Tree t = twoPairs(c.first, c.last, c.similarity);
        RecordingCanvas canvas(LogicalWindow{0, 0, 1800, -1000});
        const MeasureBounds bounds = measureBounds(c.coefficient);
        const DendrogramGeometry g = drawDendrogram(t.dendrogram, t.selection, readable(DisplayMode::kPage),
                                                    makeLabelFont(FontSetting{}), FontSetting{}, 0, canvas,
                                                    measureTitle(c.coefficient, c.similarity), bounds);
        EXPECT_NEAR(xToHeight(g, g.axisLeft), c.left, 1e-5);
        EXPECT_NEAR(xToHeight(g, g.axisRight), c.right, 1e-5);
        // No tick is labelled beyond the bounds.
        for (const CanvasCall& text : canvas.calls(Op::Text)) {
            if (text.text.find_first_not_of("-0123456789.") != std::string::npos) continue;
            const double v = std::stod(text.text);
            EXPECT_GE(v, bounds.low) << text.text;
            EXPECT_LE(v, bounds.high) << text.text;
        }
    }
}

TEST(ReadableTableGraphic, RowsByTheSameRules) {
    for (const int n : {3, 60, 400}) {
        SCOPED_TRACE(n);
        TableGraphic g;
        g.selection.objectCount = n;
        g.selection.descriptorCount = 2;
        for (int i = 0; i < n; ++i) g.selection.labels.push_back("L" + std::to_string(i));
        g.transformed = *HugeArray::matrix(2, n);
        for (int o = 0; o < n; ++o) {
            g.transformed.At(0, o) = static_cast<float>(o % 4);
            g.transformed.At(1, o) = 1.0f;
        }
        findValueRange(g.transformed, 2, n, g.valueMin, g.valueMax);
        RecordingCanvas canvas(LogicalWindow{0, 0, 1800, -1000});
        TableLayoutInfo info;
        drawTableGraphic(g, readable(DisplayMode::kPage), makeLabelFont(FontSetting{}), FontSetting{}, canvas, &info);
        const std::vector<Box> boxes = textBoxes(canvas);
        expectReadable(boxes, 1800, 1000);
        EXPECT_EQ(info.labelsEvery > 1, n == 400);
        // The bars stay inside their lines: below the page's top and above its bottom.
        for (const CanvasCall& r : canvas.calls(Op::Rectangle)) {
            EXPECT_LE(std::max(r.args[1], r.args[3]), 0);
            EXPECT_GE(std::min(r.args[1], r.args[3]), -1000);
        }
    }
}

// A colouring's legend has a line of its own below the rows; one wider than the frame is left
// out with its line, so that the rows keep the room they have without a legend.
TEST(ReadableTableGraphic, LegendTooWideIsLeftOutWithItsLine) {
    TableGraphic g;
    const int n = 6;
    g.selection.objectCount = n;
    g.selection.descriptorCount = 2;
    for (int i = 0; i < n; ++i) g.selection.labels.push_back("L" + std::to_string(i));
    g.transformed = *HugeArray::matrix(2, n);
    for (int o = 0; o < n; ++o) {
        g.transformed.At(0, o) = static_cast<float>(o);
        g.transformed.At(1, o) = 1.0f;
    }
    findValueRange(g.transformed, 2, n, g.valueMin, g.valueMax);
    // The page runs from 0 down to -1000: the lowest bar's bottom is the rows' band's end.
    const auto lowestBar = [](const RecordingCanvas& canvas) {
        int lowest = 0;
        for (const CanvasCall& r : canvas.calls(Op::Rectangle)) lowest = std::min({lowest, r.args[1], r.args[3]});
        return lowest;
    };
    const auto drawsText = [](const RecordingCanvas& canvas, const std::string& text) {
        const auto texts = canvas.calls(Op::Text);
        return std::any_of(texts.begin(), texts.end(), [&](const CanvasCall& t) { return t.text == text; });
    };
    struct Case {
        const char* name;
        std::string legend;
        bool drawn;
    };
    const Case kCases[] = {
        {"no legend", "", false},
        {"a legend that fits", "Groups of t:rWaSq at 2", true},
        {"a legend wider than the frame", std::string(400, 'x'), false},
    };
    int withoutLegend = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ObjectColouring colouring;
        colouring.colours.assign(n, groupColour(1));
        colouring.legend = c.legend;
        RecordingCanvas canvas(LogicalWindow{0, 0, 1800, -1000});
        drawTableGraphic(g, readable(DisplayMode::kPage), makeLabelFont(FontSetting{}), FontSetting{}, canvas, nullptr,
                         &colouring);
        EXPECT_EQ(!c.legend.empty() && drawsText(canvas, c.legend), c.drawn);
        if (c.legend.empty()) withoutLegend = lowestBar(canvas);
        if (c.drawn) EXPECT_GT(lowestBar(canvas), withoutLegend);
        else EXPECT_EQ(lowestBar(canvas), withoutLegend);
    }
}

// The shaded form's rules: how many objects a row stands for, the class of a row's mean, the
// mean itself (non-finite values left out) and the key's text.
TEST(ShadedTableGraphic, Rules) {
    struct RowCase {
        const char* name;
        double rowStep, minRow;
        int objects;
    };
    const RowCase kRows[] = {
        {"a line high enough keeps its bars", 4.0, 4.0, 1},
        {"just too thin: two lines a row", 3.9, 4.0, 2},
        {"2,000 objects on 93 mm", 0.465, 4.0, 9},
        {"exact multiple", 0.5, 4.0, 8},
        {"32,767 objects on 93 mm", 930.0 / 32767, 4.0, 141},
    };
    for (const RowCase& c : kRows) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(densityRowObjects(c.rowStep, c.minRow), c.objects);
    }
    struct ShadeCase {
        const char* name;
        double mean;
        int shade;
    };
    // The range -2 to 6 in eight classes of 1.
    const ShadeCase kShades[] = {
        {"the smallest value", -2.0, 0}, {"just below the first step", -1.0001, 0},
        {"on a step", -1.0, 1},          {"the middle", 2.0, 4},
        {"the largest value", 6.0, 7},   {"just below it", 5.9, 7},
    };
    for (const ShadeCase& c : kShades) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(densityShadeClass(c.mean, -2.0f, 6.0f), c.shade);
    }
    // Lighter to darker, the lightest still grey, the darkest black.
    for (int c = 1; c < kDensityShades; ++c) EXPECT_LT(densityShade(c).r, densityShade(c - 1).r);
    EXPECT_LT(densityShade(0).r, 255);
    EXPECT_EQ(densityShade(kDensityShades - 1), kBlack);

    HugeArray values = *HugeArray::matrix(1, 4);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float kValues[] = {1.0f, nan, 4.0f, std::numeric_limits<float>::infinity()};
    for (int o = 0; o < 4; ++o) values.At(0, o) = kValues[o];
    double mean = 0.0;
    EXPECT_TRUE(densityRowMean(values, 0, 0, 4, mean));
    EXPECT_DOUBLE_EQ(mean, 2.5);
    EXPECT_FALSE(densityRowMean(values, 0, 1, 2, mean));

    EXPECT_EQ(densityKeyNote(10, 2000), "mean of 10 objects a row");
    EXPECT_EQ(densityKeyNote(9, 2000), "mean of 9 objects a row, the last of 2");
}

// A table of n objects and two descriptors on a page: the first rises with the object's place,
// the second is 1 but for object 0, whose value is not a number.
TableGraphic risingTable(int n) {
    TableGraphic g;
    g.selection.objectCount = n;
    g.selection.descriptorCount = 2;
    for (int i = 0; i < n; ++i) g.selection.labels.push_back("L" + std::to_string(i));
    g.selection.maxLabelLength = static_cast<int>(g.selection.labels.back().size());
    g.transformed = *HugeArray::matrix(2, n);
    for (int o = 0; o < n; ++o) {
        g.transformed.At(0, o) = static_cast<float>(o);
        g.transformed.At(1, o) = o == 0 ? std::numeric_limits<float>::quiet_NaN() : 1.0f;
    }
    findValueRange(g.transformed, 2, n, g.valueMin, g.valueMax);
    return g;
}

// Lines too thin for bars: every cell is shaded by the mean of the objects its rows stand for,
// the cells of a column cover its rows once each, the labels are thinned with the note, and the
// key says what a row is; with a colouring the strip shows each row's groups in their shares.
TEST(ShadedTableGraphic, RowsStandForSeveralObjects) {
    const int n = 2000;
    const TableGraphic g = risingTable(n);
    ObjectColouring colouring;
    // Two groups whose border (object 1003) falls inside a row.
    for (int o = 0; o < n; ++o) colouring.colours.push_back(groupColour(o < 1003 ? 1 : 2));
    colouring.legend = "Groups of t:rWaSq at 2";
    for (const bool coloured : {false, true}) {
        SCOPED_TRACE(coloured ? "coloured" : "black");
        RecordingCanvas canvas(LogicalWindow{0, 0, 1800, -1000});
        TableLayoutInfo info;
        drawTableGraphic(g, readable(DisplayMode::kPage), makeLabelFont(FontSetting{}), FontSetting{}, canvas, &info,
                         coloured ? &colouring : nullptr);
        const int per = info.objectsPerRow;
        ASSERT_GT(per, 1);
        EXPECT_GT(info.labelsEvery, per);
        const std::vector<Box> boxes = textBoxes(canvas);
        expectReadable(boxes, 1800, 1000);
        const auto drawn = [&](const std::string& text) {
            return std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b.text == text; });
        };
        EXPECT_TRUE(drawn(labelsShownNote(info.labelsEvery)));
        EXPECT_TRUE(drawn(densityKeyNote(per, n)));
        EXPECT_TRUE(drawn("0") && drawn("1999"));  // the key's ends: the range of the values
        EXPECT_EQ(drawn(colouring.legend), coloured);
        const auto labels = std::count_if(boxes.begin(), boxes.end(), [](const Box& b) { return b.text[0] == 'L'; });
        EXPECT_EQ(labels, (n + info.labelsEvery - 1 - info.labelsEvery / 2) / info.labelsEvery);

        // The cells: grey rectangles above the note (the key's swatches are below it).
        const auto note = std::find_if(boxes.begin(), boxes.end(),
                                       [&](const Box& b) { return b.text == labelsShownNote(info.labelsEvery); });
        ASSERT_NE(note, boxes.end());
        std::vector<CanvasCall> cells, strip;
        for (const CanvasCall& r : canvas.calls(Op::Rectangle)) {
            const Rgb c = r.brush.color;
            const bool grey = c.r == c.g && c.g == c.b;
            if (grey && -std::min(r.args[1], r.args[3]) <= note->top) cells.push_back(r);
            else if (!grey) strip.push_back(r);
        }
        // Columns by their left edge.
        std::vector<int> lefts;
        for (const CanvasCall& r : cells)
            if (std::find(lefts.begin(), lefts.end(), r.args[0]) == lefts.end()) lefts.push_back(r.args[0]);
        std::sort(lefts.begin(), lefts.end());
        ASSERT_EQ(lefts.size(), 2u);
        const int bands = (n + per - 1) / per;
        for (int d = 0; d < 2; ++d) {
            SCOPED_TRACE(d);
            // Top down, the cells of a column tile it without gaps or overlaps (object 0's NaN
            // shares its row with others, so that row is shaded too).
            std::vector<CanvasCall> column;
            for (const CanvasCall& r : cells)
                if (r.args[0] == lefts[d]) column.push_back(r);
            std::sort(column.begin(), column.end(),
                      [](const CanvasCall& x, const CanvasCall& y) { return x.args[1] > y.args[1]; });
            for (std::size_t i = 1; i < column.size(); ++i) EXPECT_EQ(column[i].args[1], column[i - 1].args[3]);
            // Each row's middle lies in a cell of its mean's class.
            const double top = -column.front().args[1];
            const double step = (-column.back().args[3] - top) / n;
            for (int b = 0; b < bands; ++b) {
                const int first = b * per;
                const int end = std::min(n, first + per);
                const double mid = -(top + (first + end) / 2.0 * step);
                const auto cell = std::find_if(column.begin(), column.end(), [&](const CanvasCall& r) {
                    return r.args[1] >= mid && mid > r.args[3];
                });
                ASSERT_NE(cell, column.end()) << "row " << b;
                double mean = 0.0;
                ASSERT_TRUE(densityRowMean(g.transformed, d, first, end, mean));
                EXPECT_EQ(cell->brush.color, densityShade(densityShadeClass(mean, g.valueMin, g.valueMax)))
                    << "row " << b;
            }
        }
        // The strip: one rectangle a row in one group, two in the row that holds object 1003,
        // their widths in the shares of its objects.
        if (!coloured) {
            EXPECT_TRUE(strip.empty());
            continue;
        }
        EXPECT_EQ(static_cast<int>(strip.size()), bands + 1);
        const int border = 1003 / per;
        const int before = 1003 - border * per;
        std::vector<CanvasCall> split;
        for (const CanvasCall& r : strip)
            if (r.args[0] != strip.front().args[0] || r.args[2] != strip.front().args[2]) split.push_back(r);
        ASSERT_EQ(split.size(), 2u);
        const int whole = std::max(split[0].args[2], split[1].args[2]) - std::min(split[0].args[0], split[1].args[0]);
        EXPECT_EQ(split[0].brush.color, groupColour(1));
        EXPECT_EQ(split[1].brush.color, groupColour(2));
        EXPECT_NEAR(split[0].args[2] - split[0].args[0], static_cast<double>(whole) * before / per, 1.0);
    }
}

// Tables whose lines are high enough keep their bars (the iris table on the default page) and
// so does the screen, whose lines are a label high and scroll.
TEST(ShadedTableGraphic, LinesHighEnoughKeepTheirBars) {
    struct Case {
        const char* name;
        int n;
        std::int16_t mode;
        int perRow;
    };
    const Case kCases[] = {
        {"150 objects on a page", 150, DisplayMode::kPage, 1},
        {"232 objects: lines of 4 units", 232, DisplayMode::kPage, 1},
        {"400 objects on a page", 400, DisplayMode::kPage, 2},
        {"2,000 objects on the screen", 2000, DisplayMode::kFit, 1},
        {"2,000 objects in a copy", 2000, DisplayMode::kMetafile, 8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const TableGraphic g = risingTable(c.n);
        RecordingCanvas canvas(c.mode == DisplayMode::kPage ? LogicalWindow{0, 0, 1800, -1000} : LogicalWindow{});
        TableLayoutInfo info;
        drawTableGraphic(g, readable(c.mode), makeLabelFont(FontSetting{}), FontSetting{}, canvas, &info);
        EXPECT_EQ(info.objectsPerRow, c.perRow);
        const auto rects = canvas.calls(Op::Rectangle);
        const bool black = std::all_of(rects.begin(), rects.end(),
                                       [](const CanvasCall& r) { return r.brush.color == kBlack; });
        EXPECT_EQ(black, c.perRow == 1);
        const auto texts = canvas.calls(Op::Text);
        EXPECT_EQ(std::any_of(texts.begin(), texts.end(),
                              [&](const CanvasCall& t) { return t.text == densityKeyNote(c.perRow, c.n); }),
                  c.perRow > 1);
    }
}

}  // namespace
TEST(LabelRows, TextsTooWideAreShortenedWhereTheyKeepTheirSense) {
    RecordingCanvas canvas;
    canvas.selectFont(font(-20));           // 10 units a character, a byte each
    const std::string ellipsis = "\u2026";  // three bytes: 30 units
    struct Case {
        const char* name;
        std::string text;
        int width;
        Shorten where;
        std::string expected;
    };
    const Case kCases[] = {
        {"fits", "versicolor 13", 130, Shorten::Middle, "versicolor 13"},
        {"the start and the distinguishing end", "versicolor 13", 100, Shorten::Middle, "ver" + ellipsis + "r 13"},
        {"a sentence keeps its start", "1 label in 4 shown", 100, Shorten::End, "1 label" + ellipsis},
        {"only the ellipsis", "versicolor 13", 35, Shorten::Middle, ellipsis},
        {"not even that", "versicolor 13", 20, Shorten::End, ""},
        {"a Latin-1 text keeps whole bytes and a plain ellipsis", "caf\xe9 cr\xe8me", 80, Shorten::Middle,
         "ca...\xe8me"},
        {"UTF-8 characters stay whole", "\xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9", 70, Shorten::End,
         "\xc3\xa9t" + ellipsis},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string& expected = c.expected;
        const std::string got = shortenToWidth(canvas, c.text, c.width, c.where);
        EXPECT_EQ(got, expected);
        EXPECT_LE(static_cast<int>(got.size()) * 10, c.width);
    }
}

// A narrow page: the dendrogram's and the table graphic's label columns keep to half the
// width, the labels shrink and then are shortened, and the axis title and the note stay inside.
TEST(ReadableLayouts, NarrowPagesKeepTheLabelsAndNotesInside) {
    struct Case {
        const char* name;
        int width;  // 0.1 mm
        bool shortened;
    };
    const Case kCases[] = {
        {"25 mm", 250, false},
        {"15 mm", 150, true},
        {"8 mm", 80, true},
    };
    const int n = 150;
    Tree t = balanced(n);
    for (int k = 0; k < n; ++k) t.selection.labels[k] = "versicolor " + std::to_string(k);
    TableGraphic table;
    table.selection = t.selection;
    table.selection.descriptorCount = 4;
    table.transformed = *HugeArray::matrix(4, n);
    for (int o = 0; o < n; ++o)
        for (int d = 0; d < 4; ++d) table.transformed.At(d, o) = static_cast<float>((o + d) % 5);
    findValueRange(table.transformed, 4, n, table.valueMin, table.valueMax);
    for (const Case& c : kCases) {
        for (const bool tree : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (tree ? " dendrogram" : " table graphic"));
            RecordingCanvas canvas(LogicalWindow{0, 0, static_cast<Coord>(c.width), -1000});
            DrawRequest request = readable(DisplayMode::kPage);
            request.pageRect.right = static_cast<std::int16_t>(c.width);
            if (tree) {
                drawDendrogram(t.dendrogram, t.selection, request, makeLabelFont(FontSetting{}), FontSetting{}, 0,
                               canvas, "Squared Euclidic distance");
            } else drawTableGraphic(table, request, makeLabelFont(FontSetting{}), FontSetting{}, canvas);
            const std::vector<Box> boxes = textBoxes(canvas);
            expectReadable(boxes, c.width, 1000);
            int labels = 0, shortened = 0;
            bool noted = false;
            for (const Box& b : boxes) {
                noted = noted || b.text.rfind("1 label", 0) == 0;
                if (b.text[0] != 'v' && b.text.rfind("\u2026", 0) != 0) continue;
                ++labels;
                EXPECT_LE(b.right, c.width / 2) << b.text;
                if (b.text.find("\u2026") == std::string::npos) continue;
                ++shortened;
            }
            EXPECT_GT(labels, 0);
            EXPECT_TRUE(noted);
            EXPECT_EQ(shortened > 0, c.shortened);
        }
    }
}

}  // namespace tamix
