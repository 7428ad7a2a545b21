// Drawing frames, scroll mappings, the label font and the label metrics.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/output/drawing_frame.h"
#include "support/recording_canvas.h"

namespace tamix {
namespace {

TEST(DrawingFrame, ByDisplayMode) {
    struct Case {
        const char* name;
        std::int16_t mode;
        PageRect page;
        LogicalWindow window;
        PixelSize client;
        DrawingFrame expected;
    };
    const PageRect def;
    const Case kCases[] = {
        {"fit: the window origin and extent", 0, def, {0, 0, 1800, 1000}, {}, {0, 0, 1000, 1800}},
        {"fit: an offset window", 0, def, {5, 7, 300, 200}, {}, {5, 7, 200, 300}},
        {"page: default page, y upward", 1, def, {}, {}, {0, 0, -1000, 1800}},
        {"page: 100 mm by 60 mm, 10 mm right and 20 mm down",
         1,
         {100, 200, 1100, 800},
         {},
         {},
         {100, -200, -600, 1000}},
        {"copy: wide window", 9, def, {}, {600, 300}, {0, 0, 8000, 16000}},
        {"copy: tall window", 9, def, {}, {300, 600}, {0, 0, 16000, 8000}},
        {"copy: 600 x 400", 9, def, {}, {600, 400}, {0, 0, 10666, 16000}},
        {"copy: square", 9, def, {}, {500, 500}, {0, 0, 16000, 16000}},
        {"copy: a window without height is drawn square", 9, def, {}, {600, 0}, {0, 0, 16000, 16000}},
        {"any other mode is drawn as the copy", 5, def, {}, {300, 600}, {0, 0, 16000, 8000}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(computeDrawingFrame(c.mode, c.page, c.window, c.client), c.expected);
    }
}

TEST(DrawingFrame, ScrollMappings) {
    const ScrollMapping fit = applyScrollMapping(0, PageRect{});
    EXPECT_EQ(fit, (ScrollMapping{true, 1800, 1000, 1800, 1000}));
    // The page mode scrolls over the page size and reaches the page rectangle's far edges.
    EXPECT_EQ(applyScrollMapping(1, PageRect{100, 200, 1100, 800}), (ScrollMapping{false, 1000, 600, 1100, 800}));
    EXPECT_EQ(applyScrollMapping(1, PageRect{}), (ScrollMapping{false, 1800, 1000, 1800, 1000}));
    EXPECT_FALSE(applyScrollMapping(3, PageRect{}).fit) << "every mode but 0 scrolls in 0.1 mm";
}

TEST(DrawingFrame, LabelFontIsThreeTimesTheSettingOrTheDefault) {
    FontSetting fs;
    fs.height = -13;
    fs.weight = 700;
    fs.faceName = "Serif";
    const FontSetting lf = makeLabelFont(fs);
    EXPECT_EQ(lf.height, -39);
    EXPECT_EQ(lf.weight, 700);
    EXPECT_EQ(lf.faceName, "Serif");
    EXPECT_EQ(makeLabelFont(FontSetting{}).height, kDefaultLabelFontHeight);
    EXPECT_EQ(kDefaultLabelFontHeight, -30) << "3 mm in the page mode";
}

TEST(DrawingFrame, LabelMetrics) {
    struct Case {
        const char* name;
        std::int16_t mode;
        PixelSize client;
        std::int16_t fontHeight;  // fontSetting.height
        int maxLabelLength;
        std::int16_t selectedHeight;
        int textOffset;
        double labelWidth;
    };
    const Case kCases[] = {
        // Label font -39: average width 19; 19 * 1.1 * 9.
        {"fit: the label font's metrics", 0, {}, -13, 8, -39, 19, 19 * 1.1 * 9},
        {"page: the same rule", 1, {}, -13, 8, -39, 19, 19 * 1.1 * 9},
        {"fit: labels not yet filled count as empty", 0, {}, -13, -1, -39, 19, 19 * 1.1},
        // The copy shows the label font at the share of the page it takes in the window: the
        // label font -36 of the 1000-unit page becomes trunc(-36 * 10666 / 1000) = -383 of the
        // 16000 x 10666 frame; average width 191, 191 * 1.1 * 6.
        {"copy: scaled to the copy", 9, {600, 400}, -12, 5, -383, 191, 191 * 1.1 * 6},
        {"copy: a positive height gives the same metrics", 9, {600, 400}, 12, 5, 383, 191, 191 * 1.1 * 6},
        // No font chosen: 30 units of the 1000-unit page become 240 of the 8000-unit frame.
        {"copy: no font chosen", 9, {600, 300}, 0, 2, -240, 120, 120 * 1.1 * 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingCanvas canvas;
        DrawRequest request;
        request.displayMode = c.mode;
        request.client = c.client;
        FontSetting fs;
        fs.height = c.fontHeight;
        const DrawingFrame frame = computeDrawingFrame(request, canvas);
        const LabelMetrics m = chooseLabelMetrics(canvas, request, frame, makeLabelFont(fs), fs, c.maxLabelLength);
        const auto fonts = canvas.calls(CanvasCall::Op::SelectFont);
        ASSERT_EQ(fonts.size(), 1u);
        EXPECT_EQ(fonts[0].font.height, c.selectedHeight);
        EXPECT_EQ(m.textOffset, c.textOffset);
        EXPECT_DOUBLE_EQ(m.labelWidth, c.labelWidth);
    }
}

TEST(Coordinates, TruncationAndRounding) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(roundHalfAway(2.5), 3);
    EXPECT_EQ(roundHalfAway(-2.5), -3);
    EXPECT_EQ(roundHalfAway(2.4), 2);
    EXPECT_EQ(roundHalfAway(-0.4), 0);
    EXPECT_EQ(truncToCoord(-1.7), -1);
    EXPECT_EQ(truncToCoord(1.7), 1);
    // Out of range values stay at the ends instead of wrapping; NaN places nothing at 0.
    EXPECT_EQ(truncToCoord(1e9), 32767);
    EXPECT_EQ(truncToCoord(-1e9), -32768);
    EXPECT_EQ(roundHalfAway(40000.0), 32767);
    EXPECT_EQ(truncToCoord(nan), 0);
    EXPECT_EQ(clampToCoord(70000), 32767);
}

}  // namespace
}  // namespace tamix
