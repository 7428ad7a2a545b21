#include "core/ordination/scatter_zoom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_fixture.h"

using namespace tamix;

namespace {

// Four objects (table rows 2, 0, 3, 1 in first-axis order) by three descriptors (columns).
// Column 1 is zero in rows 0 and 2, column 2 only in row 0.
class ScatterZoom : public ::testing::Test {
protected:
    ScatterZoom()
        : table(test::makeTable(4, 3,
                                {1, 0, 0,  //
                                 2, 5, 1,  //
                                 3, 0, 4,  //
                                 0, 6, 2},
                                {"R0", "R1", "R2", "R3"})) {
        table.path = "/data/SOIL.TAB";
        Selection& s = source.selection;
        s = test::selectAll(table, Orientation::Rows);
        s.objectIndex = {2, 0, 3, 1};
        s.labels = {"R2", "R0", "R3", "R1"};
        s.maxLabelLength = 2;
        s.similarity = 1;
        s.level = 0.5;
        source.caption = "SOIL:rPC";
        source.ordination = *allocateOrdination(3, 4);
        source.ordination.scores[0] = {-2, -1, 1, 2};
        source.ordination.scores[1] = {1, -1, 0.5f, 2};
        findScoreRange(source.ordination, 0);
        findScoreRange(source.ordination, 1);
        source.ordination.eigenvalue[0] = 2.5f;
        source.ordination.eigenvalue[1] = 1.0f;
        source.ordination.trace = 4.0;
        source.ordination.hasLoadings = true;
    }

    DataTable table;
    ScatterViewData source;
};

}  // namespace

// With plotLeft 300, plotBottom 950 and both scales 100 the objects lie at
// (300, 750), (400, 950), (600, 800) and (700, 650).
TEST_F(ScatterZoom, SelectsObjectsStrictlyInsideTheRectangle) {
    const PlotMapping screen{300, 950, 100.0f, 100.0f};
    // Page mapping (y grows upward): plotBottom -950 and a negative yScale put the same objects
    // at y -750, -950, -800, -650; the corners arrive with their y in the other order.
    const PlotMapping page{300, -950, 100.0f, -100.0f};
    // A scale that puts object 1 at x = 400.25, just right of a left edge at 400.
    const PlotMapping fractional{300, 950, 100.25f, 100.0f};
    struct Case {
        const char* name;
        PlotMapping mapping;
        ZoomCorners corners;
        std::vector<int> want;
    };
    const Case cases[] = {
        {"inner two", screen, {350, 700, 650, 960}, {1, 2}},
        {"dragged from lower right to upper left", screen, {650, 960, 350, 700}, {1, 2}},
        {"points on the left and right edges", screen, {300, 600, 700, 960}, {1, 2}},
        {"point on the top edge", screen, {250, 750, 800, 1000}, {1, 2}},
        {"just above the top edge", screen, {250, 749, 800, 1000}, {0, 1, 2}},
        {"all", screen, {0, 0, 1000, 1000}, {0, 1, 2, 3}},
        {"none", screen, {0, 0, 10, 10}, {}},
        {"zero width", screen, {400, 0, 400, 1000}, {}},
        {"y upward", page, {350, -700, 650, -960}, {1, 2}},
        {"reference point computed without rounding", fractional, {400, 900, 500, 1000}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(selectZoomedObjects(source.ordination, c.mapping, c.corners), c.want);
    }
}

TEST_F(ScatterZoom, BuildsTheZoomViewFromTheSourceObjects) {
    auto zoom = buildZoomView(source, {0, 1});
    ASSERT_TRUE(zoom) << zoom.error().message();
    EXPECT_EQ(zoom->caption, "SOIL:rPC(Zoom)");
    const Selection& s = zoom->selection;
    EXPECT_EQ(s.document, &table);
    EXPECT_EQ(s.orientation, Orientation::Rows);
    EXPECT_EQ(s.similarity, 1);
    EXPECT_EQ(s.level, 0.0);
    EXPECT_EQ(s.maxLabelLength, 2);
    EXPECT_EQ(s.objectCount, 2);
    EXPECT_EQ(s.objectIndex, (std::vector<std::int16_t>{2, 0}));
    EXPECT_EQ(s.labels, (std::vector<std::string>{"R2", "R0"}));
    // Rows 2 and 0 are both zero in column 1 only.
    EXPECT_EQ(s.descriptorCount, 2);
    EXPECT_EQ(s.descriptorIndex, (std::vector<std::int16_t>{0, 2}));

    const Ordination& o = zoom->ordination;
    EXPECT_EQ(o.scores[0], (std::vector<float>{-2, -1}));
    EXPECT_EQ(o.scores[1], (std::vector<float>{1, -1}));
    EXPECT_EQ(o.loadings[0].size(), 2u);
    EXPECT_FALSE(o.hasLoadings) << "a zoom's loadings are not filled";
    EXPECT_EQ(axisTitle(o, 0), "Axis 1 (62.50 %)") << "the source's axes, with their shares";
    EXPECT_EQ(axisTitle(o, 1), "Axis 2 (25.00 %)");
    EXPECT_EQ(o.scoreMin[0], -2.0f);
    EXPECT_EQ(o.scoreMax[0], -1.0f);  // all negative: the largest negative score
    EXPECT_EQ(o.scoreMin[1], -1.0f);
    EXPECT_EQ(o.scoreMax[1], 1.0f);

    // All-positive scores keep the minimum at its tiny positive start.
    auto right = buildZoomView(source, {2, 3});
    ASSERT_TRUE(right);
    EXPECT_EQ(right->ordination.scoreMin[0], 4.0729644e-19f);
    EXPECT_EQ(right->ordination.scoreMax[0], 2.0f);
}

TEST_F(ScatterZoom, ZoomCaptionCutsTheSourceCaptionFirst) {
    auto first = buildZoomView(source, {0, 1, 2});
    ASSERT_TRUE(first);
    auto second = buildZoomView(*first, {1});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->caption, "SOIL:rPC(Zoom)(Zoom)");
    EXPECT_EQ(second->selection.objectIndex, (std::vector<std::int16_t>{0}));

    source.caption = "A_RATHER_LONG_TABLE_NAME:rPC-CrLg";  // 33 characters
    auto cut = buildZoomView(source, {0});
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->caption, "A_RATHER_LONG_TABLE_NAME:rPC-C(Zoom)");
}

TEST_F(ScatterZoom, EmptyRectangleGivesNoZoom) {
    auto zoom = buildZoomView(source, {});
    ASSERT_FALSE(zoom);
    EXPECT_EQ(zoom.error().message(), "No objects in the rectangle");
}

TEST(CaptionHead, CutsAtThirtyCharactersWithoutSplittingOne) {
    EXPECT_EQ(captionHead("SOIL:rPC"), "SOIL:rPC");
    EXPECT_EQ(captionHead(std::string(31, 'x')), std::string(30, 'x'));
    // 29 ASCII characters and then two-byte characters: the 30th is kept whole.
    EXPECT_EQ(captionHead(std::string(29, 'x') + "\xC3\xA9\xC3\xA9"), std::string(29, 'x') + "\xC3\xA9");
}
