// The scatter plot drawn on a RecordingCanvas, with the hand arithmetic of every coordinate.
#include "core/ordination/scatter_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/ordination/scatter_hit.h"
#include "support/recording_canvas.h"

namespace tamix {
namespace {

using Op = CanvasCall::Op;
using Ints = std::vector<int>;

ScatterViewData makeView(const std::vector<float>& axis1, const std::vector<float>& axis2) {
    ScatterViewData v;
    const int n = static_cast<int>(axis1.size());
    v.selection.objectCount = n;
    for (int k = 0; k < n; ++k) v.selection.labels.push_back("P" + std::to_string(k));
    v.selection.maxLabelLength = 2;
    v.ordination = *allocateOrdination(1, n);
    v.ordination.scores[0] = axis1;
    v.ordination.scores[1] = axis2;
    findScoreRange(v.ordination, 0);
    findScoreRange(v.ordination, 1);
    return v;
}

ScatterGeometry draw(const ScatterViewData& v, RecordingCanvas& canvas, DrawRequest request = {},
                     FontSetting fontSetting = {}) {
    return drawScatter(v, request, makeLabelFont(fontSetting), fontSetting, canvas);
}

// Ten objects with both signs on both axes: scoreMin/Max are (-2, 2) and (-1, 1).
const std::vector<float> kTen1{-2, -1.5f, -1, -0.5f, 0, 0.25f, 0.5f, 1, 1.5f, 2};
const std::vector<float> kTen2{1, -1, 0.5f, -0.5f, 0, 0.75f, -0.25f, 0.25f, -0.75f, 0.125f};

// Fit mode, default page (1800 x 1000): u = 100, plot (300..1500) x (50..950),
// xScale = 1200 / 4 = 300, yScale = 900 / 2 = 450;
// x = 300 + (s1 + 2) * 300, y = trunc(950 - (s2 + 1) * 450).
const std::vector<Ints> kTenFitTexts{
    {300, 50},   {450, 950}, {600, 275}, {750, 725}, {900, 500}, {975, 162},  // 950 - 787.5
    {1050, 612},                                                              // 950 - 337.5
    {1200, 387},                                                              // 950 - 562.5
    {1350, 837},                                                              // 950 - 112.5
    {1500, 443},                                                              // 950 - 506.25
};

TEST(ScatterLayout, FitModeTenObjectsWithBothZeroLines) {
    const ScatterViewData v = makeView(kTen1, kTen2);
    RecordingCanvas canvas;
    const ScatterGeometry g = draw(v, canvas);
    EXPECT_EQ(g.frame, (DrawingFrame{0, 0, 1000, 1800}));
    EXPECT_EQ(g.unit, 100);
    EXPECT_EQ(g.plotLeft, 300);
    EXPECT_EQ(g.plotRight, 1500);
    EXPECT_EQ(g.plotTop, 50);
    EXPECT_EQ(g.plotBottom, 950);
    EXPECT_EQ(g.xScale, 300.0f);
    EXPECT_EQ(g.yScale, 450.0f);
    EXPECT_EQ(g.xAtMin, 300);
    EXPECT_EQ(g.yAtMin, 950);

    EXPECT_EQ(argsOf(canvas, Op::Text), kTenFitTexts);
    // x0 = 300 - (-2) * 300 = 900, y0 = 950 + (-1) * 450 = 500: they cross where (0, 0) is drawn.
    EXPECT_EQ(argsOf(canvas, Op::Polyline), (std::vector<Ints>{{900, 50, 900, 950}, {1500, 500, 300, 500}}));
    const auto texts = canvas.calls(Op::Text);
    for (std::size_t k = 0; k < texts.size(); ++k) {
        EXPECT_EQ(texts[k].text, "P" + std::to_string(k));
        EXPECT_EQ(texts[k].align, TextAlign::kCenter | TextAlign::kBaseline);
        EXPECT_EQ(texts[k].background, BackgroundMode::Transparent);
        EXPECT_EQ(texts[k].font.height, kDefaultLabelFontHeight);
    }
    for (const CanvasCall& c : canvas.calls(Op::Polyline)) EXPECT_EQ(c.pen, Pen{}) << "the current pen";
    EXPECT_TRUE(canvas.calls(Op::Pen).empty());
    EXPECT_EQ(canvas.saveDepth(), 0);
    EXPECT_EQ(canvas.log().back().op, Op::Restore) << "the previous font is selected back";
}

TEST(ScatterLayout, PageModeRunsDownThePageWithNegativeUnit) {
    // Frame (0, 0, -1000, 1800): u = -100, plotTop = trunc(-50), plotBottom = trunc(-1000 + 50),
    // yScale = (-950 + 50) / 2 = -450, so y = trunc(-950 + (s2 + 1) * 450): the fit mode's y
    // negated (truncation is toward zero on both sides).
    const ScatterViewData v = makeView(kTen1, kTen2);
    RecordingCanvas canvas;
    DrawRequest request;
    request.displayMode = DisplayMode::kPage;
    const ScatterGeometry g = draw(v, canvas, request);
    EXPECT_EQ(g.unit, -100);
    EXPECT_EQ(g.plotTop, -50);
    EXPECT_EQ(g.plotBottom, -950);
    EXPECT_EQ(g.plotLeft, 300);
    EXPECT_EQ(g.plotRight, 1500);
    EXPECT_EQ(g.yScale, -450.0f);
    EXPECT_GT(g.plotTop, g.plotBottom) << "the top edge lies above the bottom, y being upward";

    std::vector<Ints> expected = kTenFitTexts;
    for (Ints& p : expected) p[1] = -p[1];
    EXPECT_EQ(argsOf(canvas, Op::Text), expected);
    EXPECT_EQ(argsOf(canvas, Op::Polyline), (std::vector<Ints>{{900, -50, 900, -950}, {1500, -500, 300, -500}}));
}

TEST(ScatterLayout, ThreeObjectsRunAxisOneRightToLeft) {
    struct Case {
        const char* name;
        LogicalWindow window;
        Coord plotLeft, plotRight;
        std::vector<Ints> texts;
        Ints zeroLine;
    };
    // Axis 1 (-1, 0.5, 1): range 2. Axis 2 (-3, -2, -1), all negative: no zero line, range 2.
    // u = 1000 div 3 = 333, plotTop = trunc(166.5) = 166, plotBottom = trunc(833.5) = 833,
    // yScale = 667 / 2 = 333.5: y = 833, trunc(499.5) = 499, 166.
    const Case kCases[] = {
        // plotLeft 999 > plotRight 801: xScale = -198 / 2 = -99, x = 999, trunc(850.5), 801;
        // x0 = 999 - (-1) * (-99) = 900.
        {"default page", {0, 0, 1800, 1000}, 999, 801, {{999, 833}, {850, 499}, {801, 166}}, {900, 166, 900, 833}},
        // 6 |u| = 1998 = width: both edges at 999, xScale 0, one x for every label.
        {"width of six units",
         {0, 0, 1998, 1000},
         999,
         999,
         {{999, 833}, {999, 499}, {999, 166}},
         {999, 166, 999, 833}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ScatterViewData v = makeView({-1, 0.5f, 1}, {-3, -2, -1});
        RecordingCanvas canvas(c.window);
        const ScatterGeometry g = draw(v, canvas);
        EXPECT_EQ(g.unit, 333);
        EXPECT_EQ(g.plotLeft, c.plotLeft);
        EXPECT_EQ(g.plotRight, c.plotRight);
        EXPECT_EQ(g.plotTop, 166);
        EXPECT_EQ(g.plotBottom, 833);
        EXPECT_EQ(argsOf(canvas, Op::Text), c.texts);
        EXPECT_EQ(argsOf(canvas, Op::Polyline), std::vector<Ints>{c.zeroLine}) << "axis 2 has no zero line";
    }
}

TEST(ScatterLayout, ClipboardFrameAndItsFont) {
    // A 600 x 400 window copies as 16000 x 10666; the font is the setting's height times
    // (10666 div 400) / 1.6 = 16.25: trunc(16.25 * -16) = -260, without labelFont's factor 3.
    // u = 1066, plotTop = 533, plotBottom = trunc(10666 - 533) = 10133, plotLeft = 3198,
    // plotRight = 16000 - 3198 = 12802; xScale = 9604 / 4 = 2401, yScale = 9600 / 2 = 4800.
    const ScatterViewData v = makeView(kTen1, kTen2);
    RecordingCanvas canvas;
    DrawRequest request;
    request.displayMode = DisplayMode::kMetafile;
    request.client = {600, 400};
    FontSetting fs;
    fs.height = -16;
    fs.faceName = "Serif";
    const ScatterGeometry g = draw(v, canvas, request, fs);
    EXPECT_EQ(g.frame, (DrawingFrame{0, 0, 10666, 16000}));
    EXPECT_EQ(g.unit, 1066);
    EXPECT_EQ(g.plotTop, 533);
    EXPECT_EQ(g.plotBottom, 10133);
    EXPECT_EQ(g.plotLeft, 3198);
    EXPECT_EQ(g.plotRight, 12802);
    const auto fonts = canvas.calls(Op::SelectFont);
    ASSERT_EQ(fonts.size(), 1u);
    // The label font -48 of the 1000-unit page at the same share of the 10666-unit frame.
    EXPECT_EQ(fonts[0].args, Ints{-511});
    EXPECT_EQ(fonts[0].text, "Serif");
    const auto texts = canvas.calls(Op::Text);
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts[0].args, (Ints{3198, 533}));
    EXPECT_EQ(texts[4].args, (Ints{3198 + 2 * 2401, 10133 - 4800}));
    EXPECT_EQ(texts[0].font.height, -511) << "the temporary font stays selected for the labels";
    EXPECT_EQ(canvas.saveDepth(), 0);
}

TEST(ScatterLayout, EqualScoresGoToTheMiddleOfTheirAxis) {
    struct Case {
        const char* name;
        std::vector<float> axis1, axis2;
        std::vector<Ints> texts;
        std::vector<Ints> lines;
    };
    // Default page, ten objects (or one): the middle of axis 1 is (300 + 1500) / 2 = 900, of
    // axis 2 (50 + 950) / 2 = 500. One object: u = 1000, plotLeft 3000, plotRight -1200,
    // plotTop = plotBottom = 500; the middles are still 900 and 500.
    const std::vector<float> ten(10, 0.0f);
    const Case kCases[] = {
        // Axis 1 all zero: its zero line passes through the labels at the middle.
        {"axis 1 all zero",
         ten,
         kTen2,
         {{900, 50},
          {900, 950},
          {900, 275},
          {900, 725},
          {900, 500},
          {900, 162},
          {900, 612},
          {900, 387},
          {900, 837},
          {900, 443}},
         {{900, 50, 900, 950}, {1500, 500, 300, 500}}},
        // Axis 2 all -1: no zero line (scoreMax -1), every label at y 500.
        {"axis 2 all negative and equal",
         kTen1,
         std::vector<float>(10, -1.0f),
         {{300, 500},
          {450, 500},
          {600, 500},
          {750, 500},
          {900, 500},
          {975, 500},
          {1050, 500},
          {1200, 500},
          {1350, 500},
          {1500, 500}},
         {{900, 50, 900, 950}}},
        // Positive equal scores have a range from the tiny starting minimum, but no spread.
        {"one object", {2.5f}, {-1.0f}, {{900, 500}}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ScatterViewData v = makeView(c.axis1, c.axis2);
        RecordingCanvas canvas;
        const ScatterGeometry g = draw(v, canvas);
        EXPECT_EQ(argsOf(canvas, Op::Text), c.texts);
        EXPECT_EQ(argsOf(canvas, Op::Polyline), c.lines);
        // The zoom picks the objects where they were drawn.
        const auto picked = selectZoomedObjects(v.ordination, plotMapping(g), ZoomCorners{850, 480, 950, 520});
        std::vector<int> atCentre;
        for (std::size_t k = 0; k < c.texts.size(); ++k)
            if (c.texts[k] == Ints{900, 500}) atCentre.push_back(static_cast<int>(k));
        EXPECT_EQ(picked, atCentre);
    }
}

TEST(ScatterLayout, WhatCannotBePlacedIsNotDrawn) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    {
        SCOPED_TRACE("a NaN score leaves its label out; the ranges ignore it");
        // The ranges stay (-1, 1) on both axes. Window 4800 x 900: u = 300, plot (900..3900) x
        // (150..750), xScale 3000 / 2 = 1500, yScale 600 / 2 = 300.
        const ScatterViewData v = makeView({-1, nan, 1}, {-1, 0, 1});
        RecordingCanvas wide(LogicalWindow{0, 0, 4800, 900});
        draw(v, wide);
        const auto texts = wide.calls(Op::Text);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].args, (Ints{900, 750}));
        EXPECT_EQ(texts[0].text, "P0");
        EXPECT_EQ(texts[1].args, (Ints{3900, 150}));
        EXPECT_EQ(texts[1].text, "P2");
        // x0 = 900 + 1 * 1500, y0 = 750 - 1 * 300.
        EXPECT_EQ(argsOf(wide, Op::Polyline), (std::vector<Ints>{{2400, 150, 2400, 750}, {3900, 450, 900, 450}}));
    }
    {
        SCOPED_TRACE("NaN on every score: no labels, no zero lines");
        const ScatterViewData v = makeView({nan, nan}, {nan, nan});
        RecordingCanvas canvas;
        draw(v, canvas);
        EXPECT_TRUE(canvas.drawingCalls().empty()) << canvas.transcript();
        EXPECT_EQ(canvas.saveDepth(), 0);
    }
    for (std::int16_t mode : {DisplayMode::kFit, DisplayMode::kPage, DisplayMode::kMetafile}) {
        SCOPED_TRACE("no objects, mode " + std::to_string(mode));
        const ScatterViewData v = makeView({}, {});
        RecordingCanvas canvas;
        DrawRequest request;
        request.displayMode = mode;
        request.client = {600, 400};
        const ScatterGeometry g = draw(v, canvas, request);
        EXPECT_TRUE(canvas.log().empty()) << canvas.transcript();
        EXPECT_EQ(g.unit, 0);
        EXPECT_EQ(g.frame, computeDrawingFrame(request, canvas));
        EXPECT_TRUE(selectZoomedObjects(v.ordination, plotMapping(g), ZoomCorners{0, 0, 100, 100}).empty());
    }
}

// A view whose parts hold fewer objects than its selection says (a label or a second-axis score
// short) draws, places and names only the objects every part holds, in both layouts.
TEST(ScatterLayout, OnlyTheObjectsEveryPartHoldsAreDrawnAndNamed) {
    struct Case {
        const char* name;
        int labelsDropped;
        int secondScoresDropped;
        int selectionDropped;
        int drawable;
    };
    const Case kCases[] = {
        {"whole", 0, 0, 0, 10},
        {"a label short", 1, 0, 0, 9},
        {"second axis two short", 0, 2, 0, 8},
        {"selection three short", 0, 0, 3, 7},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ScatterViewData v = makeView(kTen1, kTen2);
        v.selection.labels.resize(v.selection.labels.size() - c.labelsDropped);
        v.ordination.scores[1].resize(v.ordination.scores[1].size() - c.secondScoresDropped);
        v.selection.objectCount -= c.selectionDropped;
        EXPECT_EQ(drawableObjectCount(v), c.drawable);
        for (const Layout layout : {Layout::Classic, Layout::Readable}) {
            SCOPED_TRACE(layout == Layout::Classic ? "classic" : "readable");
            RecordingCanvas canvas;
            DrawRequest request;
            request.layout = layout;
            const ScatterGeometry g = draw(v, canvas, request);
            if (layout == Layout::Classic) {
                EXPECT_EQ(canvas.calls(Op::Text).size(), static_cast<std::size_t>(c.drawable));
            } else {
                EXPECT_EQ(g.labelCount, c.drawable);
            }
            ScatterScreen screen;
            screen.geometry = &g;
            screen.layout = layout;
            EXPECT_TRUE(scatterObjectPlace(v, screen, c.drawable - 1).has_value());
            EXPECT_FALSE(scatterObjectPlace(v, screen, c.drawable).has_value());
        }
    }
}

}  // namespace
}  // namespace tamix
