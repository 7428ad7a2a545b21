// The readable scatter plot on a RecordingCanvas: texts never overlap and never leave the
// frame, the scales are equal, the zoom's mapping describes where the markers were drawn, and
// the descriptors' arrows appear only where there are loadings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/ordination/scatter_layout.h"
#include "core/output/box_grid.h"
#include "scatter_fixture.h"
#include "support/recording_canvas.h"

namespace tamix {
namespace {

using Op = CanvasCall::Op;

struct Drawn {
    Box box;  // y downward from the frame's top
    std::string text;
};

ScatterViewData makeView(const std::vector<float>& axis1, const std::vector<float>& axis2,
                         const std::string& prefix = "object ") {
    return test::makeScatterView(axis1, axis2, prefix);
}

ScatterViewData randomView(int n, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> wide(0.0f, 2.0f), narrow(0.0f, 0.7f);
    std::vector<float> a(n), b(n);
    for (int k = 0; k < n; ++k) {
        a[k] = wide(random);
        b[k] = narrow(random);
    }
    return makeView(a, b);
}

// The frame's top and the direction of y: texts and boxes measured downward from the top.
struct Flip {
    int originY = 0;
    int sign = 1;
    int down(int y) const { return sign * (y - originY); }
};

std::vector<Drawn> textsOf(const RecordingCanvas& canvas, const Flip& flip) {
    std::vector<Drawn> out;
    for (const CanvasCall& c : canvas.calls(Op::Text)) {
        const TextMetrics m = RecordingCanvas::metricsFor(c.font.height);
        const TextSpan span = textSpan(c);
        EXPECT_EQ(c.align & TextAlign::kVerticalMask, TextAlign::kBaseline) << c.text;
        const int baseline = flip.down(c.args[1]);
        out.push_back(Drawn{Box{span.left, baseline - m.ascent, span.right, baseline + m.descent}, c.text});
    }
    return out;
}

std::vector<Box> markersOf(const RecordingCanvas& canvas, const Flip& flip) {
    std::vector<Box> out;
    for (const CanvasCall& c : canvas.calls(Op::Rectangle)) {
        if (c.brush.style != BrushStyle::Solid || c.brush.color == kWhite) continue;  // markers, in any colour
        const int a = flip.down(c.args[1]), b = flip.down(c.args[3]);
        out.push_back(
            Box{std::min(c.args[0], c.args[2]), std::min(a, b), std::max(c.args[0], c.args[2]), std::max(a, b)});
    }
    return out;
}

// Everything a reader needs stays readable: no text on another, none on a marker unless it is
// the note or a number outside the plot, and nothing beyond the frame.
void expectReadable(const RecordingCanvas& canvas, const ScatterGeometry& g) {
    const Flip flip{g.frame.originY, g.frame.height < 0 ? -1 : 1};
    const Box page{g.frame.originX, 0, g.frame.originX + g.frame.width, std::abs(static_cast<int>(g.frame.height))};
    const std::vector<Drawn> texts = textsOf(canvas, flip);
    const std::vector<Box> markers = markersOf(canvas, flip);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_TRUE(texts[i].box.inside(page)) << "\"" << texts[i].text << "\" leaves the frame";
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            EXPECT_FALSE(texts[i].box.overlaps(texts[j].box))
                << "\"" << texts[i].text << "\" on \"" << texts[j].text << "\"";
        for (const Box& m : markers)
            ASSERT_FALSE(texts[i].box.overlaps(m)) << "\"" << texts[i].text << "\" on a marker";
    }
    for (const Box& m : markers) EXPECT_TRUE(m.inside(page));
}

int countTexts(const RecordingCanvas& canvas, const std::string& prefix) {
    int n = 0;
    for (const CanvasCall& c : canvas.calls(Op::Text)) n += c.text.rfind(prefix, 0) == 0;
    return n;
}

bool hasText(const RecordingCanvas& canvas, const std::string& text) {
    for (const CanvasCall& c : canvas.calls(Op::Text))
        if (c.text == text) return true;
    return false;
}

TEST(ReadableScatter, TextsNeverOverlapNorLeaveTheFrame) {
    struct Case {
        const char* name;
        int objects;
        std::int16_t mode;
        LogicalWindow window;
        bool coloured = false;  // objects in three group colours, some black, with a legend
    };
    const Case kCases[] = {
        {"2 objects, fit", 2, DisplayMode::kFit, {0, 0, 1800, 1000}},
        {"10 objects, page", 10, DisplayMode::kPage, {0, 0, 1800, 1000}},
        {"150 objects, fit", 150, DisplayMode::kFit, {0, 0, 1800, 1000}},
        {"150 objects, page", 150, DisplayMode::kPage, {0, 0, 1800, 1000}},
        {"2000 objects, fit", 2000, DisplayMode::kFit, {0, 0, 1800, 1000}},
        {"2000 objects, copy", 2000, DisplayMode::kMetafile, {0, 0, 1800, 1000}},
        {"150 objects, narrow fit", 150, DisplayMode::kFit, {0, 0, 600, 1000}},
        {"150 objects in groups, page", 150, DisplayMode::kPage, {0, 0, 1800, 1000}, true},
        {"150 objects in groups, narrow fit", 150, DisplayMode::kFit, {0, 0, 600, 1000}, true},
        {"2000 objects in groups, copy", 2000, DisplayMode::kMetafile, {0, 0, 1800, 1000}, true},
    };
    const std::string legend = "Groups of random:rWaSq at 12.5";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ScatterViewData v = randomView(c.objects, 17u + c.objects);
        RecordingCanvas canvas(c.window);
        DrawRequest request;
        request.displayMode = c.mode;
        request.client = PixelSize{800, 450};
        ScatterOptions options;
        if (c.coloured) {
            // The last tenth of the objects is in no group (not in the cluster window).
            for (int k = 0; k < c.objects - c.objects / 10; ++k)
                options.colouring.colours.push_back(groupColour(1 + k % 3));
            options.colouring.legend = legend;
        }
        const ScatterGeometry g = drawReadableScatter(v, request, makeLabelFont({}), FontSetting{}, options, canvas);
        expectReadable(canvas, g);
        EXPECT_EQ(hasText(canvas, legend), c.coloured);
        if (c.coloured) {
            // Each marker and each label in its object's colour.
            for (const CanvasCall& call : canvas.calls(Op::Rectangle)) {
                if (call.brush.style != BrushStyle::Solid || call.brush.color == kWhite) continue;
                EXPECT_NE(call.brush.color, kGroupPalette[3]) << "only the three groups' colours and black";
            }
            for (const CanvasCall& call : canvas.calls(Op::Text)) {
                if (call.text.rfind("object ", 0) != 0) {
                    EXPECT_EQ(call.textColor, kBlack) << call.text;
                    continue;
                }
                const int k = std::stoi(call.text.substr(7)) - 1;
                EXPECT_EQ(call.textColor, options.colouring.of(k)) << call.text;
            }
        }
        EXPECT_EQ(g.labelCount, c.objects);
        EXPECT_EQ(countTexts(canvas, "object "), g.labelsShown);
        EXPECT_EQ(static_cast<int>(markersOf(canvas, Flip{}).size()), c.objects) << "every object keeps its marker";
        EXPECT_EQ(hasText(canvas, labelCountNote(g.labelsShown, c.objects)), g.labelsShown < c.objects);
        if (c.objects <= 10) {
            EXPECT_EQ(g.labelsShown, c.objects) << "a few objects all get their labels";
        }
        EXPECT_TRUE(hasText(canvas, "Axis 1 (62.50 %)"));
        EXPECT_TRUE(hasText(canvas, "Axis 2 (25.00 %)"));
        EXPECT_EQ(canvas.saveDepth(), 0);
    }
}

// The character heights the object labels were drawn in.
std::vector<int> labelHeights(const RecordingCanvas& canvas) {
    std::vector<int> heights;
    for (const CanvasCall& c : canvas.calls(Op::Text))
        if (c.text.rfind("object ", 0) == 0) heights.push_back(std::abs(static_cast<int>(c.font.height)));
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
    return heights;
}

TEST(ReadableScatter, ACrowdedFixedPageShrinksItsLabelsNoFurtherThanNeeded) {
    struct Case {
        const char* name;
        int objects;
        std::int16_t mode;
        int fontHeight;  // the label font's character height
        int baseHeight;  // the height the labels have unshrunk (a copy's from its frame: 30 * 9000 / 1000)
        int smallest;    // the smallest label height allowed
        bool shrinks;    // labels smaller than baseHeight
    };
    const Case kCases[] = {
        {"a roomy page keeps the font", 10, DisplayMode::kPage, 30, 30, 30, false},
        {"a crowded page", 150, DisplayMode::kPage, 30, 30, 15, true},
        {"a crowded copy", 150, DisplayMode::kMetafile, 30, 270, 150, true},
        {"a font at the smallest height already", 150, DisplayMode::kPage, 15, 15, 15, false},
        {"the screen keeps the font", 150, DisplayMode::kFit, 30, 30, 30, false},
        {"beyond the objects a size search looks at", 6000, DisplayMode::kPage, 30, 30, 30, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ScatterViewData v = randomView(c.objects, 5u + c.objects);
        DrawRequest request;
        request.displayMode = c.mode;
        request.client = PixelSize{800, 450};
        FontSetting font = makeLabelFont({});
        font.height = static_cast<std::int16_t>(-c.fontHeight);
        RecordingCanvas canvas(LogicalWindow{0, 0, 1800, 1000});
        const ScatterGeometry g = drawReadableScatter(v, request, font, FontSetting{}, {}, canvas);
        expectReadable(canvas, g);
        const std::vector<int> heights = labelHeights(canvas);
        ASSERT_EQ(heights.size(), 1u) << "one label size for the whole plot";
        EXPECT_GE(heights[0], c.smallest);
        EXPECT_LE(heights[0], c.baseHeight);
        EXPECT_EQ(heights[0] < c.baseHeight, c.shrinks);
        EXPECT_EQ(countTexts(canvas, "object "), g.labelsShown);
        EXPECT_EQ(hasText(canvas, labelCountNote(g.labelsShown, c.objects)), g.labelsShown < c.objects);
        if (c.objects <= 10) {
            EXPECT_EQ(g.labelsShown, c.objects);
        }
        if (!c.shrinks) continue;
        // The note keeps the axes' font.
        for (const CanvasCall& call : canvas.calls(Op::Text)) {
            if (call.text.find("labels shown") != std::string::npos) {
                EXPECT_EQ(std::abs(call.font.height), c.baseHeight);
            }
        }
        if (c.mode != DisplayMode::kPage) continue;
        // The same plot on screen, in a frame of the page's size, keeps the font and shows fewer.
        DrawRequest screen = request;
        screen.displayMode = DisplayMode::kFit;
        RecordingCanvas plain(LogicalWindow{0, 0, 1800, 1000});
        const ScatterGeometry unshrunk = drawReadableScatter(v, screen, font, FontSetting{}, {}, plain);
        EXPECT_GT(g.labelsShown, unshrunk.labelsShown);
    }
}

TEST(ReadableScatter, ANarrowPageDrawsItsPlotInSmallerTextsRatherThanNothing) {
    // At a 3 mm font a plot 25 mm wide has no room between its numbers' margins; the page
    // tries smaller texts, keeps every text inside, and numbers both axes.
    struct Case {
        const char* name;
        int width, height;  // 0.1 mm
        bool smaller;       // the texts had to shrink
        bool legend;        // the colouring's legend is drawn, in a smaller font where it must be
    };
    const Case kCases[] = {
        {"25 mm wide", 250, 1000, true, true},
        {"15 mm wide and low: too narrow for the legend", 150, 400, true, false},
        {"a page with room", 1800, 1000, false, true},
    };
    const ScatterViewData v = randomView(150, 11u);
    ScatterOptions options;
    options.colouring.colours.assign(150, groupColour(2));
    options.colouring.legend = "Groups of iris:rWaSq at 117.122";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DrawRequest request;
        request.displayMode = DisplayMode::kPage;
        request.pageRect.right = static_cast<std::int16_t>(c.width);
        request.pageRect.bottom = static_cast<std::int16_t>(c.height);
        RecordingCanvas canvas(LogicalWindow{0, 0, static_cast<Coord>(c.width), static_cast<Coord>(-c.height)});
        const ScatterGeometry g = drawReadableScatter(v, request, makeLabelFont({}), FontSetting{}, options, canvas);
        ASSERT_GT(g.xScale, 0.0f);
        EXPECT_EQ(hasText(canvas, options.colouring.legend), c.legend);
        expectReadable(canvas, g);
        EXPECT_FALSE(markersOf(canvas, Flip{g.frame.originY, -1}).empty());
        // Numbers on both axes: texts left of the plot and texts below it.
        int below = 0, left = 0;
        int largest = 0;
        for (const CanvasCall& t : canvas.calls(Op::Text)) {
            largest = std::max(largest, std::abs(static_cast<int>(t.font.height)));
            const bool number = t.text.find_first_not_of("-0123456789.") == std::string::npos;
            if (!number) continue;
            below += (t.args[1] < g.plotBottom) && (t.align & TextAlign::kHorizontalMask) == TextAlign::kCenter;
            left += t.args[0] <= g.plotLeft;
        }
        EXPECT_GE(below, 1);
        EXPECT_GE(left, 2);
        EXPECT_EQ(largest < 30, c.smaller);
        EXPECT_TRUE(hasText(canvas, "Axis 1 (62.50 %)") || c.smaller);
    }
}

TEST(ReadableScatter, BothAxesKeepOneScaleOnTheDevice) {
    for (double aspect : {1.0, 2.0, 0.5}) {
        SCOPED_TRACE(aspect);
        const ScatterViewData v = makeView({-2, -1, 0, 1, 2}, {-0.2f, 0.4f, 0.1f, -0.3f, 0.2f});
        RecordingCanvas canvas;
        canvas.setUnitAspect(aspect);
        const ScatterGeometry g = drawReadableScatter(v, DrawRequest{}, makeLabelFont({}), FontSetting{}, {}, canvas);
        // One score unit is as long on the device along x as along y.
        EXPECT_NEAR(g.yScale / g.xScale, aspect, 1e-6);
        expectReadable(canvas, g);
    }
}

// What a drawing puts on the page: each inking call with the font, pen, brush and text colour
// in force.
std::string inkOf(const RecordingCanvas& canvas) {
    std::string out;
    const auto rgb = [](Rgb c) {
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + " ";
    };
    for (const CanvasCall& c : canvas.drawingCalls())
        out += describe(c) + " | font " + std::to_string(c.font.height) + " pen " +
               std::to_string(static_cast<int>(c.pen.style)) + " " + rgb(c.pen.color) + "brush " +
               std::to_string(static_cast<int>(c.brush.style)) + " " + rgb(c.brush.color) + "text " + rgb(c.textColor) +
               "\n";
    return out;
}

TEST(ReadableScatter, ARepaintOfTheSameDrawingReusesItsPlacesAndAnyChangePlacesThemAnew) {
    const ScatterViewData base = randomView(300, 41u);
    const auto drawn = [](const ScatterViewData& v, LogicalWindow window, int fontHeight, ScatterLabelCache* cache,
                          ScatterGeometry* geometry = nullptr) {
        RecordingCanvas canvas(window);
        FontSetting font = makeLabelFont({});
        font.height = static_cast<std::int16_t>(-fontHeight);
        DrawRequest request;
        request.displayMode = DisplayMode::kFit;
        const ScatterGeometry g = drawReadableScatter(v, request, font, FontSetting{}, {}, canvas, cache);
        if (geometry) *geometry = g;
        return inkOf(canvas);
    };
    const LogicalWindow window{0, 0, 1800, 1000};
    ScatterLabelCache cache;
    const std::string plain = drawn(base, window, 30, nullptr);
    EXPECT_EQ(drawn(base, window, 30, &cache), plain);
    ASSERT_TRUE(cache.valid);
    ScatterGeometry first, again;
    drawn(base, window, 30, &cache, &first);
    EXPECT_EQ(drawn(base, window, 30, &cache, &again), plain) << "the places reused draw the same picture";
    EXPECT_EQ(first.xAtMin, again.xAtMin);
    EXPECT_EQ(first.yAtMin, again.yAtMin);
    EXPECT_EQ(first.xScale, again.xScale);
    EXPECT_EQ(first.yScale, again.yScale);
    EXPECT_EQ(first.labelsShown, again.labelsShown);
    // Every call, the fonts selected included, is the one the placing repaint made: a window
    // that compares its repaints' calls shows its kept picture for the next one.
    const auto transcript = [&](ScatterLabelCache* c) {
        RecordingCanvas canvas(window);
        FontSetting font = makeLabelFont({});
        font.height = -30;
        DrawRequest request;
        request.displayMode = DisplayMode::kFit;
        drawReadableScatter(base, request, font, FontSetting{}, {}, canvas, c);
        return canvas.transcript();
    };
    ScatterLabelCache fresh;
    const std::string placing = transcript(&fresh);
    EXPECT_EQ(transcript(&fresh), placing);
    EXPECT_EQ(transcript(nullptr), placing);

    // A cache that was not placed anew shows what it holds: emptied, the repaint draws no label.
    ScatterLabelCache emptied = cache;
    emptied.placement.objectTexts.clear();
    ScatterGeometry reused;
    drawn(base, window, 30, &emptied, &reused);
    EXPECT_EQ(reused.labelsShown, 0);

    // Each change of what the places depend on places them anew: the picture is the one drawn
    // without a cache.
    ScatterViewData moved = base;
    moved.ordination.scores[0][7] += 0.3f;
    ScatterViewData renamed = base;
    renamed.selection.labels[7] = "a much longer label for object 8";
    struct Case {
        const char* name;
        const ScatterViewData* view;
        LogicalWindow window;
        int fontHeight;
    };
    const Case kCases[] = {
        {"a narrower window", &base, {0, 0, 1500, 1000}, 30},
        {"another font", &base, window, 24},
        {"a moved object", &moved, window, 30},
        {"a renamed object", &renamed, window, 30},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ScatterLabelCache changed = cache;
        changed.placement.objectTexts.clear();
        EXPECT_EQ(drawn(*c.view, c.window, c.fontHeight, &changed), drawn(*c.view, c.window, c.fontHeight, nullptr));
        EXPECT_FALSE(changed.placement.objectTexts.empty());
    }
}

TEST(ReadableScatter, TheZoomMappingFindsEachMarkerWhereItWasDrawn) {
    for (std::int16_t mode : {DisplayMode::kFit, DisplayMode::kPage}) {
        SCOPED_TRACE(mode);
        // All-positive first axis: the ordination's scoreMin is the tiny start value, not a score.
        const ScatterViewData v = makeView({0.5f, 1.0f, 2.0f, 3.5f}, {-1.0f, 0.5f, 1.5f, -0.25f});
        RecordingCanvas canvas;
        DrawRequest request;
        request.displayMode = mode;
        const ScatterGeometry g = drawReadableScatter(v, request, makeLabelFont({}), FontSetting{}, {}, canvas);
        const auto markers = canvas.calls(Op::Rectangle);
        int k = 0;
        for (const CanvasCall& m : markers) {
            if (m.brush != kBlackBrush) continue;
            const int cx = (m.args[0] + m.args[2]) / 2, cy = (m.args[1] + m.args[3]) / 2;
            const auto picked = selectZoomedObjects(v.ordination, plotMapping(g),
                                                    ZoomCorners{cx - 2, cy - 2, cx + 2, cy + 2});
            EXPECT_EQ(picked, std::vector<int>{k}) << "marker " << k;
            ++k;
        }
        EXPECT_EQ(k, 4);
        // The frame holds every marker: its corners pick all objects.
        EXPECT_EQ(selectZoomedObjects(v.ordination, plotMapping(g),
                                      ZoomCorners{g.plotLeft, g.plotTop, g.plotRight, g.plotBottom})
                      .size(),
                  4u);
    }
}

TEST(ReadableScatter, ZeroLinesAreGreyAndDashedAndTicksCarryNumbers) {
    const ScatterViewData v = makeView({-2, -1, 0.5f, 2}, {-1, 1, 0.5f, -0.5f});
    RecordingCanvas canvas;
    const ScatterGeometry g = drawReadableScatter(v, DrawRequest{}, makeLabelFont({}), FontSetting{}, {}, canvas);
    int dashed = 0;
    for (const CanvasCall& c : canvas.calls(Op::Polyline))
        if (c.pen.style == PenStyle::Dash) {
            ++dashed;
            EXPECT_EQ(c.pen.color, (Rgb{128, 128, 128}));
        }
    EXPECT_EQ(dashed, 2);
    // Numbers on both axes, zero among them on each and never written with a minus sign.
    int numbers = 0, zeros = 0;
    for (const CanvasCall& c : canvas.calls(Op::Text)) {
        if (c.text.find_first_not_of("-0123456789.") != std::string::npos) continue;
        ++numbers;
        if (std::stod(c.text) == 0.0) {
            ++zeros;
            EXPECT_NE(c.text[0], '-');
        }
    }
    EXPECT_GE(numbers, 6);
    EXPECT_EQ(zeros, 2);
    expectReadable(canvas, g);
}

TEST(ReadableScatter, DegenerateViewsDrawWithoutFailing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> a, b;
        int markers;
    };
    const Case kCases[] = {
        {"one object", {1.0f}, {2.0f}, 1},
        {"all at one point", {1, 1, 1}, {2, 2, 2}, 3},
        {"one axis without spread", {1, 2, 3}, {0, 0, 0}, 3},
        {"a score that is not a number", {1, nan, 3}, {1, 2, 3}, 2},
        {"no objects", {}, {}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ScatterViewData v = makeView(c.a, c.b);
        RecordingCanvas canvas;
        const ScatterGeometry g = drawReadableScatter(v, DrawRequest{}, makeLabelFont({}), FontSetting{}, {}, canvas);
        EXPECT_EQ(static_cast<int>(markersOf(canvas, Flip{}).size()), c.markers);
        EXPECT_EQ(g.labelsShown, c.markers);
        expectReadable(canvas, g);
    }
}

TEST(ReadableScatter, DescriptorsAreArrowsOnlyWhereThereAreLoadings) {
    DataTable table;
    ASSERT_TRUE(table.allocate(5, 3));
    table.columnLabels = {"Length", "Width", "Depth"};
    ScatterViewData v = makeView({-2, -1, 0.5f, 1, 2}, {-1, 1, 0.5f, -0.5f, 0.2f});
    v.selection.document = &table;
    v.selection.orientation = Orientation::Rows;
    v.selection.descriptorCount = 3;
    v.selection.descriptorIndex = {2, 0, 1};
    v.ordination = *allocateOrdination(3, 5);
    v.ordination.scores[0] = {-2, -1, 0.5f, 1, 2};
    v.ordination.scores[1] = {-1, 1, 0.5f, -0.5f, 0.2f};
    findScoreRange(v.ordination, 0);
    findScoreRange(v.ordination, 1);
    v.ordination.loadings[0] = {-0.5f, 0.9f, 0.7f};
    v.ordination.loadings[1] = {0.8f, 0.1f, -0.6f};
    v.ordination.hasLoadings = true;

    const auto arrowLines = [](const RecordingCanvas& canvas) {
        int n = 0;
        for (const CanvasCall& c : canvas.calls(Op::Polyline))
            n += c.pen.style == PenStyle::Solid && c.pen.color != kBlack && c.pen.color != Rgb{128, 128, 128};
        return n;
    };
    struct Case {
        const char* name;
        bool show;
        bool loadings;
        int lines;
    };
    const Case kCases[] = {
        {"biplot", true, true, 9},  // a shaft and two strokes of the head for each
        {"not asked for", false, true, 0},
        {"a zoom view has no loadings", true, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        v.ordination.hasLoadings = c.loadings;
        RecordingCanvas canvas;
        const ScatterGeometry g = drawReadableScatter(v, DrawRequest{}, makeLabelFont({}), FontSetting{},
                                                      ScatterOptions{c.show, {}}, canvas);
        EXPECT_EQ(arrowLines(canvas), c.lines);
        for (const char* name : {"Length", "Width", "Depth"}) EXPECT_EQ(hasText(canvas, name), c.lines > 0) << name;
        expectReadable(canvas, g);
        if (c.lines == 0) continue;
        // Each arrow starts at the origin's place and points the way its loadings do.
        const PlotMapping m = plotMapping(g);
        const double ox = m.plotLeft + (0.0 - v.ordination.scoreMin[0]) * m.xScale;
        const double oy = m.plotBottom - (0.0 - v.ordination.scoreMin[1]) * m.yScale;
        int d = 0;
        for (const CanvasCall& l : canvas.calls(Op::Polyline)) {
            if (l.pen.color == kBlack || l.pen.color == Rgb{128, 128, 128} || l.pen.style != PenStyle::Solid) continue;
            if (d % 3 == 0) {
                const int i = d / 3;
                EXPECT_NEAR(l.args[0], ox, 1.0);
                EXPECT_NEAR(l.args[1], oy, 1.0);
                EXPECT_GT((l.args[2] - l.args[0]) * v.ordination.loadings[0][i], 0.0f) << i;
                EXPECT_LT((l.args[3] - l.args[1]) * v.ordination.loadings[1][i], 0.0f) << i;  // y runs down
            }
            ++d;
        }
    }
}

// Whether the segment from (x0, y0) to (x1, y1) passes through the inside of box.
bool segmentCrosses(const Box& box, double x0, double y0, double x1, double y1) {
    double lo = 0.0, hi = 1.0;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - (box.left + 0.5), (box.right - 0.5) - x0, y0 - (box.top + 0.5), (box.bottom - 0.5) - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) lo = std::max(lo, t);
        else hi = std::min(hi, t);
        if (lo > hi) return false;
    }
    return true;
}

TEST(ReadableScatter, AWideBiplotKeepsTheArrowsItCanNameAndCountsTheRest) {
    // 400 descriptors fanned out from the origin, a few long and most short: every arrow drawn
    // carries its label, no arrow runs across another descriptor's label, the longest arrows
    // are the ones kept, and the corner note counts what was left out.
    constexpr int kDescriptors = 400;
    DataTable table;
    ASSERT_TRUE(table.allocate(5, kDescriptors));
    table.columnLabels.assign(kDescriptors, std::string());
    for (int d = 0; d < kDescriptors; ++d) table.columnLabels[d] = "D" + std::to_string(d + 1);
    const std::vector<float> s1{-2, -1, 0.5f, 1, 2}, s2{-1, 1, 0.5f, -0.5f, 0.2f};
    ScatterViewData v = makeView(s1, s2);
    v.selection.document = &table;
    v.selection.orientation = Orientation::Rows;
    v.selection.descriptorCount = kDescriptors;
    v.ordination = *allocateOrdination(kDescriptors, 5);
    v.ordination.scores[0] = s1;
    v.ordination.scores[1] = s2;
    findScoreRange(v.ordination, 0);
    findScoreRange(v.ordination, 1);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-1.2f, 1.2f), length(0.05f, 1.0f);
    for (int d = 0; d < kDescriptors; ++d) {
        v.selection.descriptorIndex.push_back(d);
        const float a = angle(random), l = length(random);
        v.ordination.loadings[0][d] = l * std::cos(a);
        v.ordination.loadings[1][d] = l * std::sin(a);
    }
    v.ordination.hasLoadings = true;

    RecordingCanvas canvas;
    const ScatterGeometry g = drawReadableScatter(v, DrawRequest{}, makeLabelFont({}), FontSetting{},
                                                  ScatterOptions{true, {}}, canvas);
    expectReadable(canvas, g);
    EXPECT_EQ(g.descriptorCount, kDescriptors);
    ASSERT_GT(g.descriptorsShown, 3);
    ASSERT_LT(g.descriptorsShown, kDescriptors);
    EXPECT_TRUE(hasText(canvas, shownNote(g.labelsShown, g.labelCount, g.descriptorsShown, kDescriptors)));

    const Flip flip{g.frame.originY, g.frame.height < 0 ? -1 : 1};
    std::vector<Drawn> names;
    for (const Drawn& t : textsOf(canvas, flip))
        if (t.text.size() > 1 && t.text[0] == 'D' && std::isdigit(static_cast<unsigned char>(t.text[1])))
            names.push_back(t);
    ASSERT_EQ(static_cast<int>(names.size()), g.descriptorsShown);
    // The shafts: the first of each arrow's three strokes, in the descriptors' order.
    std::vector<CanvasCall> strokes;
    for (const CanvasCall& c : canvas.calls(Op::Polyline))
        if (c.pen.style == PenStyle::Solid && c.pen.color != kBlack && c.pen.color != Rgb{128, 128, 128})
            strokes.push_back(c);
    ASSERT_EQ(static_cast<int>(strokes.size()), 3 * g.descriptorsShown);
    double shortestShown = 1e300;
    std::vector<std::string> shownNames;
    for (const Drawn& t : names) shownNames.push_back(t.text);
    for (int i = 0; i < g.descriptorsShown; ++i) {
        const CanvasCall& shaft = strokes[3 * i];
        const double x0 = shaft.args[0], y0 = flip.down(shaft.args[1]), x1 = shaft.args[2],
                     y1 = flip.down(shaft.args[3]);
        shortestShown = std::min(shortestShown, std::hypot(x1 - x0, y1 - y0));
        for (const Drawn& t : names) {
            // Its own label stands beyond the tip; any other one the shaft must miss.
            if (std::hypot((t.box.left + t.box.right) / 2.0 - x1, (t.box.top + t.box.bottom) / 2.0 - y1) <
                t.box.width() / 2.0 + t.box.height())
                continue;
            EXPECT_FALSE(segmentCrosses(t.box, x0, y0, x1, y1)) << "an arrow across \"" << t.text << "\"";
        }
    }
    // Descriptors left out are among the shorter ones: the longest arrow of all is kept.
    int longest = 0;
    for (int d = 1; d < kDescriptors; ++d)
        if (std::hypot(v.ordination.loadings[0][d], v.ordination.loadings[1][d]) >
            std::hypot(v.ordination.loadings[0][longest], v.ordination.loadings[1][longest]))
            longest = d;
    EXPECT_NE(std::find(shownNames.begin(), shownNames.end(), "D" + std::to_string(longest + 1)), shownNames.end());
    EXPECT_GT(shortestShown, 0.0);
}

TEST(ReadableScatter, TheCornerNoteSaysWhatIsLeftOut) {
    struct Case {
        int labelsShown, labels, descriptorsShown, descriptors;
        const char* note;
    };
    const Case kCases[] = {
        {150, 150, 4, 4, ""},
        {97, 150, 0, 0, "97 of 150 labels shown"},
        {150, 150, 40, 20000, "40 of 20000 descriptors shown"},
        {97, 150, 40, 20000, "97 of 150 labels, 40 of 20000 descriptors shown"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(shownNote(c.labelsShown, c.labels, c.descriptorsShown, c.descriptors), c.note);
    }
}

TEST(BoxGrid, FindsOverlapsAcrossCellsAndKeepsBoxesInsideTheArea) {
    BoxGrid grid(Box{0, 0, 1000, 500}, 20);
    grid.add(Box{100, 100, 300, 130});  // spans many cells
    EXPECT_FALSE(grid.isFree(Box{290, 125, 320, 150}));
    EXPECT_TRUE(grid.isFree(Box{300, 100, 320, 130})) << "touching is not overlapping";
    EXPECT_FALSE(grid.isFree(Box{990, 10, 1010, 20})) << "outside the area";
    EXPECT_EQ(grid.countOverlapping(Box{0, 0, 1000, 500}), 1) << "counted once, whatever its cells";
    grid.add(Box{-50, -50, 5, 5});  // beyond the area: still an obstacle
    EXPECT_FALSE(grid.isFree(Box{0, 0, 4, 4}));
    // A huge area with a tiny cell still builds a bounded grid.
    BoxGrid coarse(Box{0, 0, 30000, 30000}, 1);
    coarse.add(Box{10, 10, 20, 20});
    EXPECT_FALSE(coarse.isFree(Box{15, 15, 16, 16}));
}

// isFree against asking every box: crowded and sparse, boxes reaching out of the area, boxes
// without width or height, queries of every size, in areas that keep a
// bitmap of the squares taken (at an odd origin, rows of several words) and one too large for it.
TEST(BoxGrid, TellsFreeBoxesAsAskingEveryBoxDoes) {
    struct Case {
        const char* name;
        Box area;
        int cell;
        int boxes;
        int largest;
    };
    const Case kCases[] = {
        {"crowded", Box{-37, 11, 300, 150}, 20, 3000, 12},
        {"sparse, wide boxes", Box{5, -5, 900, 400}, 30, 300, 200},
        {"too large for a bitmap", Box{0, 0, 5000, 5000}, 40, 400, 300},
    };
    std::mt19937 random(5);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto coordinate = [&](int lo, int hi) { return lo + static_cast<int>(random() % (hi - lo + 1)); };
        const auto anyBox = [&] {
            const int x = coordinate(c.area.left - 20, c.area.right + 10);
            const int y = coordinate(c.area.top - 20, c.area.bottom + 10);
            Box b{x, y, x + coordinate(0, c.largest), y + coordinate(0, c.largest)};
            if (random() % 10 == 0) b.right = b.left;
            if (random() % 10 == 0) b.bottom = b.top;
            return b;
        };
        BoxGrid grid(c.area, c.cell);
        std::vector<Box> taken;
        int free = 0, asked = 0;
        for (int k = 0; k < c.boxes; ++k) {
            const Box b = anyBox();
            if (random() % 2 == 0 || grid.isFree(b)) {
                grid.add(b);
                taken.push_back(b);
            }
            for (int q = 0; q < 4; ++q) {
                const Box query = anyBox();
                bool expected = query.inside(c.area);
                for (const Box& t : taken) expected = expected && !t.overlaps(query);
                ASSERT_EQ(grid.isFree(query), expected) << query.left << " " << query.top << " " << query.right << " "
                                                        << query.bottom << " after " << taken.size();
                free += expected;
                ++asked;
            }
        }
        EXPECT_GT(free, 0);
        EXPECT_LT(free, asked);
    }
}

}  // namespace
}  // namespace tamix
