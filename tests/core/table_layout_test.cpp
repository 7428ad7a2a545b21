// The table graphic drawn on a RecordingCanvas. Its metrics: a label font of height -30 (the
// default when no font is chosen) has an average character width of 15, so with labels of at
// most 3 characters labelWidth = 15 * 1.1 * 4 = 66 and textOffset = 15.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "support/recording_canvas.h"
#include "table_fixture.h"
#include "core/tableview/table_layout.h"

namespace tamix {
namespace {

using Op = CanvasCall::Op;
using Ints = std::vector<int>;

// values[o][d]: object o, descriptor d.
TableGraphic makeGraphic(const std::vector<std::vector<float>>& values, int descriptors) {
    TableGraphic g;
    const int objects = static_cast<int>(values.size());
    g.selection.objectCount = objects;
    g.selection.descriptorCount = descriptors;
    for (int o = 0; o < objects; ++o) g.selection.labels.push_back("O" + std::to_string(o));
    // Set by hand and not taken from the labels, which have two characters here. It fixes
    // labelWidth at 15 * 1.1 * (3 + 1) = 66, on which the expected x positions rest.
    g.selection.maxLabelLength = 3;
    // The graphic stores the descriptor as first index and the object as second, the reverse of
    // values[o][d].
    g.transformed = std::move(*HugeArray::matrix(descriptors, objects));
    for (int o = 0; o < objects; ++o)
        for (int d = 0; d < descriptors; ++d) g.transformed.At(d, o) = values[o][d];
    // Has to run after the fill, as the bars are scaled by the range found here.
    findValueRange(g.transformed, descriptors, objects, g.valueMin, g.valueMax);
    return g;
}

// The same font setting goes to makeLabelFont and to the drawing, so the two cannot disagree. With
// the defaults the picture covers a page of 1800 x 1000.
DrawingFrame draw(const TableGraphic& g, RecordingCanvas& canvas, DrawRequest request = {},
                  FontSetting fontSetting = {}) {
    return drawTableGraphic(g, request, makeLabelFont(fontSetting), fontSetting, canvas);
}

TEST(TableLayout, FitModeBarsLabelsAndState) {
    // Two objects over the default page (1800 x 1000): rowHeight 500, columnWidth
    // (1800 - 66) / 4 = 433.5, barScale (500 - 62.5) / 2 = 218.75.
    const TableGraphic g = makeGraphic({{0, 1, 2}, {2, 0, 1}}, 3);
    RecordingCanvas canvas;
    const DrawingFrame frame = draw(g, canvas);
    // The frame gives the height before the width: 1000, then 1800.
    EXPECT_EQ(frame, (DrawingFrame{0, 0, 1000, 1800}));

    // The labels are right-aligned at 66 - 15 = 51, and their baselines lie on the bottom edges of
    // the two lines, at 500 and 1000.
    EXPECT_EQ(argsOf(canvas, Op::Text), (std::vector<Ints>{{51, 500}, {51, 1000}}));
    // The minimum draws no bar; the maximum a bar of 7/8 of 500 = 437.5, truncated.
    EXPECT_EQ(argsOf(canvas, Op::Rectangle), (std::vector<Ints>{
                                                 {498, 281, 934, 501},
                                                 {932, 62, 1367, 501},
                                                 {65, 562, 500, 1001},
                                                 {932, 781, 1367, 1001},
                                             }));
    for (const CanvasCall& c : canvas.calls(Op::Rectangle)) {
        EXPECT_EQ(c.brush, kBlackBrush);
        EXPECT_EQ(c.pen.style, PenStyle::Solid);
    }
    for (const CanvasCall& c : canvas.calls(Op::Text)) {
        EXPECT_EQ(c.align, TextAlign::kBaseline | TextAlign::kRight);
        // Pins the number as well as the names: the check above would still pass if the constants
        // changed their values.
        EXPECT_EQ(c.align, 26);
        EXPECT_EQ(c.background, BackgroundMode::Transparent);
        EXPECT_EQ(c.font.height, kDefaultLabelFontHeight);
    }
    EXPECT_TRUE(canvas.calls(Op::Polyline).empty()) << "three descriptors have no separator";
    // Every saved canvas state must have been restored, and the restore must be the last call, so
    // the caller gets its canvas back as it was.
    EXPECT_EQ(canvas.saveDepth(), 0);
    EXPECT_EQ(canvas.log().back().op, Op::Restore);
    EXPECT_EQ(canvas.log().back().brush, kWhiteBrush) << "the previous brush is selected back";
}

TEST(TableLayout, SeparatorsAfterEveryFifthDescriptor) {
    struct Case {
        const char* name;
        int descriptors;
        std::vector<int> xs;
    };
    // columnWidth = 1734 / (descriptors + 1); x = trunc(k * columnWidth + 66).
    const Case kCases[] = {
        {"four: none", 4, {}},
        {"five: at the right edge of the fifth column", 5, {1511}},  // 5 * 289 + 66
        {"twelve: after the fifth and the tenth", 12, {732, 1399}},  // 133.3846 * 5, * 10
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const TableGraphic g = makeGraphic({std::vector<float>(c.descriptors, 1.0f),
                                            std::vector<float>(c.descriptors, 2.0f),
                                            std::vector<float>(c.descriptors, 3.0f)},
                                           c.descriptors);
        RecordingCanvas canvas;
        draw(g, canvas);
        const auto lines = canvas.calls(Op::Polyline);
        // One separator for each full group of five: 4 / 5 = 0, 5 / 5 = 1, 12 / 5 = 2.
        ASSERT_EQ(lines.size(), c.xs.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // A separator is one vertical line through the full height of 1000, not a piece for
            // each of the three objects.
            EXPECT_EQ(lines[i].args, (Ints{c.xs[i], 0, c.xs[i], 1000}));
            EXPECT_EQ(lines[i].pen, (Pen{PenStyle::Dot, kBlack}));
        }
    }
}

TEST(TableLayout, PageModeRunsDownThePageWithBarsRisingFromTheBase) {
    // pageRect (100, 200, 1100, 800): frame (100, -200, -600, 1000), rowHeight -300,
    // labelRight trunc(66 + 100) = 166, columnWidth (1000 + 100 - 166) / 4 = 233.5,
    // barScale (-300 + 37.5) / 2 = -131.25.
    const TableGraphic g = makeGraphic({{0, 1, 2}, {2, 0, 1}}, 3);
    RecordingCanvas canvas;
    DrawRequest request;
    request.displayMode = DisplayMode::kPage;
    request.pageRect = PageRect{100, 200, 1100, 800};
    const DrawingFrame frame = draw(g, canvas, request);
    // On the page y grows upward, so positions down the sheet are negative: the top is -200, the
    // height 800 - 200 = 600 appears as -600, and the width is 1100 - 100 = 1000.
    EXPECT_EQ(frame, (DrawingFrame{100, -200, -600, 1000}));

    // x is 166 - 15 = 151. The baselines are one and two line heights below the top: -200 - 300 =
    // -500 and -200 - 600 = -800.
    EXPECT_EQ(argsOf(canvas, Op::Text), (std::vector<Ints>{{151, -500}, {151, -800}}));
    const auto bars = argsOf(canvas, Op::Rectangle);
    ASSERT_EQ(bars.size(), 4u);
    // Object 0, descriptor 1, value 1. The sides are 166 + 233.5 - 1 = 398.5 and 166 + 467 + 1 =
    // 634, the top is -500 + 131.25 = -368.75 and the base -500 + 1 = -499, each cut toward zero.
    // The extra unit at the sides makes neighbouring bars overlap: the next one starts at 632.
    EXPECT_EQ(bars[0], (Ints{398, -368, 634, -499}));
    EXPECT_EQ(bars[1], (Ints{632, -237, 867, -499}));
    for (const Ints& b : bars) EXPECT_GT(b[1], b[3]) << "top lies above the base, y being upward";
}

TEST(TableLayout, PageModeSeparatorsSpanTheLinesDownward) {
    const TableGraphic g = makeGraphic({std::vector<float>(5, 1.0f), std::vector<float>(5, 2.0f)}, 5);
    RecordingCanvas canvas;
    DrawRequest request;
    request.displayMode = DisplayMode::kPage;  // default page (0, 0, 1800, 1000)
    draw(g, canvas, request);
    // columnWidth (1800 - 66) / 6 = 289.
    EXPECT_EQ(argsOf(canvas, Op::Polyline), (std::vector<Ints>{{1511, 0, 1511, -1000}}));
}

TEST(TableLayout, MetafileModeScalesTheLabelFontToTheCopy) {
    // A 600 x 300 window copies as 16000 x 8000; the label font -39 of the 1000-unit page
    // becomes -312 of the frame; textOffset 156, labelWidth 156 * 1.1 * 4 = 686.4.
    const TableGraphic g = makeGraphic({{0, 1}, {1, 0}}, 2);
    RecordingCanvas canvas;
    DrawRequest request;
    request.displayMode = DisplayMode::kMetafile;
    request.client = {600, 300};
    FontSetting fs;
    // From -13 to the -39 named above is a factor of 3. The copy is 8000 units high against the
    // page's 1000, a further factor of 8, which gives the -312 expected below.
    fs.height = -13;
    const DrawingFrame frame = draw(g, canvas, request, fs);
    EXPECT_EQ(frame, (DrawingFrame{0, 0, 8000, 16000}));
    const auto texts = canvas.calls(Op::Text);
    ASSERT_EQ(texts.size(), 2u);
    // x is 686.4 - 156 = 530.4, truncated, and the baseline is the bottom of the first of two
    // lines, 8000 / 2.
    EXPECT_EQ(texts[0].args, (Ints{530, 4000}));
    EXPECT_EQ(texts[0].font.height, -312);
}

TEST(TableLayout, DegenerateData) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    {
        SCOPED_TRACE("all values equal: labels and separators, no bars");
        // With equal values valueMax - valueMin is 0, so there is no range to divide by for a bar
        // scale. The five descriptors still bring their one separator.
        const TableGraphic g = makeGraphic({std::vector<float>(5, 4.0f), std::vector<float>(5, 4.0f)}, 5);
        RecordingCanvas canvas;
        draw(g, canvas);
        EXPECT_EQ(canvas.calls(Op::Text).size(), 2u);
        EXPECT_EQ(canvas.calls(Op::Polyline).size(), 1u);
        EXPECT_TRUE(canvas.calls(Op::Rectangle).empty());
    }
    {
        SCOPED_TRACE("no objects: nothing drawn");
        // Built without makeGraphic, so there are no labels and no matrix. A line height would
        // mean dividing by zero objects, yet the frame must still be returned.
        TableGraphic g;
        g.selection.descriptorCount = 7;
        RecordingCanvas canvas;
        const DrawingFrame frame = draw(g, canvas);
        EXPECT_EQ(frame, (DrawingFrame{0, 0, 1000, 1800}));
        EXPECT_TRUE(canvas.drawingCalls().empty()) << canvas.transcript();
        // Leaving without drawing must not leave a saved state behind either.
        EXPECT_EQ(canvas.saveDepth(), 0);
    }
    {
        SCOPED_TRACE("NaN and infinities draw no bar and leave the range to the finite values");
        // The finite values are 0, 1 and 2, so the range is 0 to 2. An infinity taken into it
        // would flatten the bars of the finite values.
        const TableGraphic g = makeGraphic({{nan, 1, inf}, {0, 2, -inf}}, 3);
        EXPECT_EQ(g.valueMin, 0.0f);
        EXPECT_EQ(g.valueMax, 2.0f);
        RecordingCanvas canvas;
        draw(g, canvas);
        // Of six values three are not finite and the 0 is the minimum, which has no height. The 1
        // and the 2 remain, both in the second column, hence the same x edges.
        const auto bars = argsOf(canvas, Op::Rectangle);
        // Object 0 descriptor 1 (h 218.75) and object 1 descriptor 1 (h 437.5).
        EXPECT_EQ(bars, (std::vector<Ints>{{498, 281, 934, 501}, {498, 562, 934, 1001}}));
    }
    {
        SCOPED_TRACE("only non-finite values: labels, no bars");
        // No finite value exists to set a range, and the single object must still get its label.
        const TableGraphic g = makeGraphic({{nan, inf}}, 2);
        RecordingCanvas canvas;
        draw(g, canvas);
        EXPECT_EQ(canvas.calls(Op::Text).size(), 1u);
        EXPECT_TRUE(canvas.calls(Op::Rectangle).empty());
    }
}

TEST(TableGraphicData, ColumnAnalysisCaptionAndRange) {
    // 3 rows x 7 columns under Column Analysis: 7 lines (the columns) of 3 bars each.
    std::vector<float> values(21);
    // Runs from -5 at row 0, column 0 to 15 at the last element, so the range has a negative
    // minimum and no value occurs twice.
    for (int i = 0; i < 21; ++i) values[i] = static_cast<float>(i - 5);
    DataTable table = test::makeTable(3, 7, values);
    table.path = "/data/SOIL.TAB";
    OptionSettings settings;
    settings.orientation = Orientation::Columns;
    // A null source view means the selection is built from the table and the settings, here with
    // the seven columns as objects.
    auto g = buildTableGraphic(table, nullptr, settings);
    ASSERT_TRUE(g.has_value()) << g.error().message();
    // The caption is the base name without directory or extension, then c for columns, where Row
    // Analysis gives r.
    EXPECT_EQ(g->caption, "SOIL:cTb");
    EXPECT_EQ(g->selection.objectCount, 7);
    EXPECT_EQ(g->selection.descriptorCount, 3);
    EXPECT_EQ(g->selection.labels[6], "C6");
    EXPECT_EQ(g->valueMin, -5.0f);
    EXPECT_EQ(g->valueMax, 15.0f);
    // The first index is the descriptor, which is a row under Column Analysis, so without a
    // transformation both matrices match index for index. The value here is 2 * 7 + 1 - 5 = 10.
    EXPECT_EQ(g->transformed.At(2, 1), table.values.At(2, 1));

    RecordingCanvas canvas;
    drawTableGraphic(*g, DrawRequest{}, makeLabelFont(FontSetting{}), FontSetting{}, canvas);
    EXPECT_EQ(canvas.calls(Op::Text).size(), 7u);
    // Every element but the minimum (row 0, column 0) has a bar.
    EXPECT_EQ(canvas.calls(Op::Rectangle).size(), 20u);

    // Two flags at once: their codes must follow a single hyphen, as in "-CrLg". With no
    // transformation the hyphen is left out too, as the second caption shows.
    settings.transformation = TransformFlag::CenterRows | TransformFlag::Logarithm;
    settings.orientation = Orientation::Rows;
    EXPECT_EQ(tableCaption("DATA.TAB", settings), "DATA:rTb-CrLg");
    EXPECT_EQ(tableCaption("dir/LONGBASENAME.TAB", OptionSettings{}), "LONGBASENAME:rTb");
}

TEST(TableGraphicData, KeepsTheSourceViewsOrder) {
    DataTable table = test::makeTable(3, 2, {1, 2, 3, 4, 5, 6});
    OptionSettings settings;  // Row Analysis
    Selection source = test::selectAll(table, Orientation::Rows);
    // Position 0 now shows table row 2, whose values are 5 and 6. The labels and the matrix must
    // both follow this order, which is why At(0, 0) is 5 below.
    source.objectIndex = {2, 0, 1};  // as a dendrogram's leaf order leaves it
    auto g = buildTableGraphic(table, &source, settings);
    ASSERT_TRUE(g.has_value()) << g.error().message();
    EXPECT_EQ(g->selection.labels, (std::vector<std::string>{"R2", "R0", "R1"}));
    EXPECT_EQ(g->transformed.At(0, 0), 5.0f);
    // The graphic points at the caller's table and does not own a copy, so the table has to
    // outlive it.
    EXPECT_EQ(g->selection.document, &table);
}

}  // namespace
}  // namespace tamix
