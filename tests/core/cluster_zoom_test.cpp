// The cluster zoom: the cut, the clicked leaf, the chosen cluster and the view built from it.
#include "core/cluster/cluster_zoom.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/cluster/agglomerate.h"
#include "cluster_fixture.h"

namespace tamix {
namespace {

using test::makeTable;
using test::selectAll;

// Eight objects on a line, their positions scrambled: A = {0, 2, 5} at 0, 1, 2.6; B = {1, 4, 6, 7}
// at 10, 11.2, 12.6, 14.1; C = {3} at 30. Single linkage merges (0,2) 1, (1,4) 1.2, (1,6) 1.4,
// (1,7) 1.5, (0,5) 1.6, (0,1) 7.4, (0,3) 15.9; leaf order 0 2 5 1 4 6 7 3.
const float kX[8] = {0, 10, 1, 30, 11.2f, 2.6f, 12.6f, 14.1f};
// Found by leaf, not by object: leaf 3 is object 1 and leaf 7 is object 3. The leaf numbers in the
// cases below count along this list, so a change to kX that moves a leaf changes their meaning
// too.
const std::vector<std::int16_t> kLeafOrder = {0, 2, 5, 1, 4, 6, 7, 3};

// The tests click at a height and a leaf. source() and geometry() must be given the same
// similarity flag, while xAt() takes a distance for both kinds, so one table of cases serves
// distances and similarities.
class ClusterZoom : public testing::Test {
protected:
    // Column 1 is zero for A's rows, column 2 zero for every row but C's.
    ClusterZoom()
        : m_table(makeTable(8, 3, {1, 0, 0, 1, 5, 0, 1, 0, 0, 1, 5, 7, 1, 5, 0, 1, 0, 0, 1, 5, 0, 1, 5, 0})) {}

    // With similarities each distance d becomes 20 - d, which reverses the order of closeness and
    // so yields the same merges: (0,2) joins at 19 instead of 1. The leaf order is checked here
    // because the rows clicked in the tests depend on it.
    ClusterViewData source(std::int16_t similarity) {
        ClusterViewData view;
        view.selection = selectAll(m_table, Orientation::Rows);
        view.selection.similarity = similarity;
        auto d = agglomerate(test::triangleOf(8,
                                              [&](int si, int di) {
                                                  const float distance = std::fabs(kX[si] - kX[di]);
                                                  return similarity ? 20.0f - distance : distance;
                                              }),
                             view.selection, Strategy::Single, 0.7, nullptr);
        EXPECT_TRUE(d.has_value());
        view.dendrogram = std::move(*d);
        EXPECT_EQ(view.dendrogram.leafOrder, kLeafOrder);
        view.title = similarity ? "SRC:rSiCo" : "SRC:rSiEu";
        return view;
    }

    // Leaf k lies at y = 50 + 10 k. Distances: the smallest height (1) at the left, h at
    // x = 100 + 10 (h - 1); similarities: the largest (19) at the left, h at x = 100 + 10 (19 - h),
    // which puts the similarity 20 - d at the x of the distance d.
    static DendrogramGeometry geometry(std::int16_t similarity) {
        DendrogramGeometry g;
        g.axisLeft = 100;
        g.axisScale = 10.0f;
        g.axisMargin = 0.0f;
        g.axisMin = similarity ? 4.1f : 1.0f;  // the last merge's similarity, the first's distance
        g.axisMax = similarity ? 19.0f : 15.9f;
        g.leafTop = 50;
        g.leafStep = 10.0f;
        g.similarity = similarity;
        return g;
    }
    // The x of a height given as a distance, in either kind of source.
    static int xAt(double distance) { return static_cast<int>(std::lround(100 + 10 * (distance - 1))); }
    // Three units past the leaf's own line, so the row must be found by rounding down: leaf 1
    // gives y = 63, and 13 / 10 is row 1.
    static int yAtLeaf(int k) { return 50 + 10 * k + 3; }

    DataTable m_table;
};

// A cut at distance 5 passes the merges up to 1.6 but not the one at 7.4, which leaves A, B and C.
// Any leaf of a cluster picks the whole of it: leaf 1 is object 2 and gives A, leaf 6 is object 7
// and gives B.
TEST_F(ClusterZoom, ZoomsTheBranchUnderThePointer) {
    struct Case {
        const char* name;
        std::int16_t similarity;
        int leaf;
        std::vector<std::int16_t> objects;  // table rows of the zoomed objects
        std::vector<std::int16_t> pairs;    // first, second of each merge
        std::vector<float> distances;       // heights as distances
        int descriptors;
    };
    const Case kCases[] = {
        {"A by its middle leaf", 0, 1, {0, 2, 5}, {0, 1, 0, 2}, {1.0f, 1.6f}, 1},
        {"B by its last leaf", 0, 6, {1, 4, 6, 7}, {0, 1, 0, 2, 0, 3}, {1.2f, 1.4f, 1.5f}, 2},
        {"A with similarities", 1, 2, {0, 2, 5}, {0, 1, 0, 2}, {1.0f, 1.6f}, 1},
        {"B with similarities", 1, 3, {1, 4, 6, 7}, {0, 1, 0, 2, 0, 3}, {1.2f, 1.4f, 1.5f}, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ClusterViewData s = source(c.similarity);
        // Distance 5 lies at x = 100 + 10 * 4 = 140. With similarities the same x stands for 19 -
        // 4 = 15, which is 20 - 5.
        auto zoom = buildZoom(s, geometry(c.similarity), xAt(5.0), yAtLeaf(c.leaf));
        ASSERT_TRUE(zoom.has_value()) << zoom.error().message();
        ASSERT_TRUE(zoom->has_value());
        const ClusterViewData& z = **zoom;
        const int a = static_cast<int>(c.objects.size());
        EXPECT_EQ(z.title, c.similarity ? "SRC:rSiCo(Zoom)" : "SRC:rSiEu(Zoom)");
        EXPECT_EQ(z.selection.objectCount, a);
        EXPECT_EQ(z.selection.objectIndex, c.objects);
        for (int i = 0; i < a; ++i) EXPECT_EQ(z.selection.labels[i], "R" + std::to_string(c.objects[i]));
        EXPECT_EQ(z.selection.similarity, c.similarity);
        EXPECT_EQ(z.selection.level, 0.0);
        // Columns that are zero for all zoomed objects are not counted: A keeps only column 0, B
        // keeps columns 0 and 1.
        EXPECT_EQ(z.selection.descriptorCount, c.descriptors);
        ASSERT_EQ(z.dendrogram.leafOrder.size(), static_cast<std::size_t>(a));
        // The zoom numbers its objects anew from 0 in leaf order, and its merges use the new
        // numbers. B's objects 1, 4, 6, 7 become 0, 1, 2, 3, so the source's merge (1,6) is (0,2)
        // here.
        for (int i = 0; i < a; ++i) EXPECT_EQ(z.dendrogram.leafOrder[i], i);
        ASSERT_EQ(z.dendrogram.merges.size(), static_cast<std::size_t>(a - 1));
        for (int m = 0; m < a - 1; ++m) {
            EXPECT_EQ(z.dendrogram.merges[m].first, c.pairs[2 * m]);
            EXPECT_EQ(z.dendrogram.merges[m].second, c.pairs[2 * m + 1]);
            // The source's heights, copied.
            const double distance = c.similarity ? 20.0 - z.dendrogram.merges[m].height : z.dendrogram.merges[m].height;
            EXPECT_NEAR(distance, c.distances[m], 1e-5);
        }
    }
}

// A cut at 1.3 passes only the merges at 1 and 1.2, leaving the pairs {0, 2} and {1, 4} and four
// single objects. Fewer than three objects, or all eight, make no zoom; that is a success with an
// empty value, not an error.
TEST_F(ClusterZoom, NoZoomForClustersOfOneTwoOrAll) {
    struct Case {
        const char* name;
        double height;
        int leaf;
    };
    const Case kCases[] = {
        {"a pair of A below 1.3", 1.3, 0},
        {"a pair of B below 1.3", 1.3, 4},
        {"a single leaf of A below 1.3", 1.3, 2},
        {"C on its own", 5.0, 7},
        {"every object beyond the last merge", 17.0, 3},
        {"below the first merge", 0.5, 1},
    };
    for (std::int16_t similarity : {0, 1}) {
        const ClusterViewData s = source(similarity);
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.name << " similarity " << similarity);
            // Two heights lie off the axis. 17 is x = 260, past the last merge at 249; were it
            // held at 15.9, that merge would not be passed and seven objects would be zoomed. 0.5
            // is x = 95, left of the axis.
            auto zoom = buildZoom(s, geometry(similarity), xAt(c.height), yAtLeaf(c.leaf));
            ASSERT_TRUE(zoom.has_value());
            EXPECT_FALSE(zoom->has_value());
        }
    }
}

// The old title is cut to thirty characters before "(Zoom)" is added. The long title is cut just
// after its colon, so a second zoom cuts the first "(Zoom)" away and ends with the same title; the
// short one keeps it and gains another.
TEST_F(ClusterZoom, ZoomOfAZoomKeepsThirtyCharactersOfTheTitle) {
    ClusterViewData s = source(0);
    s.title = "A_VERY_LONG_TABLE_NAME_INDEED:rSiEu";
    // A cut at 10 passes the merge of A and B at 7.4 but not that of C at 15.9, so seven objects
    // remain.
    auto first = buildZoom(s, geometry(0), xAt(10.0), yAtLeaf(0));
    ASSERT_TRUE(first.has_value() && first->has_value());
    EXPECT_EQ((*first)->title, "A_VERY_LONG_TABLE_NAME_INDEED:(Zoom)");
    EXPECT_EQ((*first)->selection.objectCount, 7);
    // Within the zoom of A and B, leaf 0 is object 0 of A.
    auto second = buildZoom(**first, geometry(0), xAt(5.0), yAtLeaf(0));
    ASSERT_TRUE(second.has_value() && second->has_value());
    EXPECT_EQ((*second)->title, "A_VERY_LONG_TABLE_NAME_INDEED:(Zoom)");
    (*first)->title = "SRC:rSiEu(Zoom)";
    second = buildZoom(**first, geometry(0), xAt(5.0), yAtLeaf(0));
    ASSERT_TRUE(second.has_value() && second->has_value());
    EXPECT_EQ((*second)->title, "SRC:rSiEu(Zoom)(Zoom)");
    // These are rows of the table, not positions 0, 1, 2 in the first zoom: a zoom of a zoom must
    // carry the first one's indices on.
    EXPECT_EQ((*second)->selection.objectIndex, (std::vector<std::int16_t>{0, 2, 5}));
}

TEST(ClusterZoomInversion, StopsTheCopyAndKeepsEachLabelWithItsObject) {
    // An inversion: (0,2) at 4 comes before (0,3) at 2. Cut at 2.5 the cluster of 0 is
    // {0, 1, 3}, whose leaves 0, 1, 3 lie apart; the copy stops at (0,2).
    DataTable t = makeTable(5, 1, {1, 1, 1, 1, 1}, {"a", "b", "c", "d", "e"});
    ClusterViewData s;
    s.selection = selectAll(t, Orientation::Rows);
    // Reversed, so that a position is never taken for a table row unnoticed, except at the middle
    // one, 2.
    s.selection.objectIndex = {4, 3, 2, 1, 0};  // leaf k is table row 4 - k
    s.dendrogram.leafOrder = {0, 1, 2, 3, 4};
    s.dendrogram.merges = {{0, 1, 1.0f}, {0, 2, 4.0f}, {0, 3, 2.0f}, {0, 4, 5.0f}};
    s.title = "INV:rCeSq";
    // The cut looks at each merge by itself: (0,3) at 2 passes although (0,2) before it, at 4,
    // does not. Clusters are asked for by their smallest position.
    auto clusters = cutDendrogram(s.dendrogram, 2.5, false);
    ASSERT_TRUE(clusters.has_value());
    EXPECT_EQ(clusters->members(0), (std::vector<std::int16_t>{0, 1, 3}));
    EXPECT_EQ(clusters->members(2), (std::vector<std::int16_t>{2}));
    EXPECT_EQ(clusters->members(4), (std::vector<std::int16_t>{4}));

    // Position 3 belongs to the cluster of 0. With three of the five objects it is neither too
    // small nor the whole tree, so it may be zoomed.
    auto members = chooseZoomCluster(*clusters, 3);
    ASSERT_TRUE(members.has_value());
    auto zoom = buildZoomView(s, *members, 2.5);
    ASSERT_TRUE(zoom.has_value());
    EXPECT_EQ(zoom->selection.objectIndex, (std::vector<std::int16_t>{4, 3, 1}));
    // Members 0, 1, 3 are table rows 4, 3, 1, whose labels are e, d, b. Labels taken by position
    // would be a, b, d.
    EXPECT_EQ(zoom->selection.labels, (std::vector<std::string>{"e", "d", "b"}));
    // Copying ends at the first merge of the cluster's line that the cut does not pass, so (0,3)
    // is left out although its height is below 2.5. The zoom then has three objects but a single
    // merge, and code that reads it cannot count on one merge fewer than objects.
    EXPECT_EQ(zoom->dendrogram.merges, (std::vector<MergeStep>{{0, 1, 1.0f}}));
}

// The row is (y - leafTop) / leafStep rounded down and held between 0 and the last leaf. For y =
// 79 that is 29 / 10, row 2; for y = 40 it is -1, held at 0. On a page both differences are
// negative: -23 / -10 gives row 2 again. A step of zero or NaN has no row.
TEST(ClusterZoomLeafRow, HeldWithinTheLeaves) {
    struct Case {
        const char* name;
        int leafTop;
        float leafStep;
        int y;
        std::optional<int> row;
    };
    const Case kCases[] = {
        {"first leaf", 50, 10.0f, 50, 0},
        {"just before leaf 3", 50, 10.0f, 79, 2},
        {"between the last leaf and the axis", 50, 10.0f, 99, 4},
        {"above the first leaf", 50, 10.0f, 40, 0},
        {"page mode, y upward", -50, -10.0f, -73, 2},
        {"no leaf step", 50, 0.0f, 60, std::nullopt},
        {"not a number", 50, std::nanf(""), 60, std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DendrogramGeometry g;
        g.leafTop = static_cast<Coord>(c.leafTop);
        g.leafStep = c.leafStep;
        EXPECT_EQ(leafRowAt(g, c.y, 5), c.row);
    }
}

// Group numbers are listed by leaf from the top, not by object. At 1.3 the leaves 0 2, 5, 1 4, 6,
// 7, 3 give 1 1, 2, 3 3, 4, 5, 6. No height compares as below or above NaN, so that cut passes no
// merge and every leaf is a group.
TEST_F(ClusterZoom, GroupsOfTheLeavesAtACut) {
    struct Case {
        double height;
        std::vector<int> groups;
    };
    const Case kCases[] = {
        {5.0, {1, 1, 1, 2, 2, 2, 2, 3}},   {1.3, {1, 1, 2, 3, 3, 4, 5, 6}},          {0.5, {1, 2, 3, 4, 5, 6, 7, 8}},
        {100.0, {1, 1, 1, 1, 1, 1, 1, 1}}, {std::nan(""), {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (std::int16_t similarity : {0, 1}) {
        const ClusterViewData s = source(similarity);
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << "height " << c.height << " similarity " << similarity);
            // The same cut as a similarity: 1.3 becomes 18.7, and the merges at 19 and 18.8 lie
            // above it and pass.
            auto groups = clusterNumbersAt(s.dendrogram, similarity ? 20.0 - c.height : c.height, similarity == 1);
            ASSERT_TRUE(groups.has_value());
            EXPECT_EQ(*groups, c.groups);
        }
    }
}

// A cluster goes by its smallest position, so after (0,1) the number 1 is spent and a later merge
// must say 0.
TEST(ClusterZoomInput, RefusesMergesThatDoNotFit) {
    Dendrogram d;
    d.leafOrder = {0, 1, 2};
    const std::vector<std::vector<MergeStep>> kBad = {
        {{0, 3, 1.0f}},                // outside the positions
        {{1, 0, 1.0f}},                // first not the smaller
        {{0, 1, 1.0f}, {1, 2, 2.0f}},  // an absorbed cluster met again
    };
    for (const auto& merges : kBad) {
        d.merges = merges;
        // The cut at 5 is above all the heights, so no bad merge escapes by lying beyond it. Both
        // functions must refuse the same input.
        EXPECT_FALSE(cutDendrogram(d, 5.0, false).has_value());
        EXPECT_FALSE(clusterNumbersAt(d, 5.0, false).has_value());
    }
}

}  // namespace
}  // namespace tamix
