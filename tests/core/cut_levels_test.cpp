// How many groups to take: for every number of groups a cut gives, the cut, the group sizes,
// the between-groups share of the pooled sum of squares, its gain and the gap to the next merge.
#include "core/cluster/cut_levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/test_support.h"
#include "table_fixture.h"

namespace tamix {
namespace {

// Five objects by two descriptors, leaf order 0 2 1 3 4 (the groups' objects are not the
// table's neighbours), the merges at 2 (tied), 10 and 20:
//   A  1 5 3 7 9   mean 5, sum of squares 40
//   C  2 2 2 2 7   mean 3, sum of squares 20; SST = 60
//   5 groups  below 2, at 1 (half the lowest): SSW = 0, R2 = 1
//   4 groups  none: the two merges at 2 are passed together
//   3 groups  {R0, R2} {R1, R3} {R4} at 6: SSW = 2 + 2 (A only), R2 = 1 - 4/60; gap 10 - 2
//   2 groups  {R0 R1 R2 R3} {R4} at 15: A 1 5 3 7 about 4 gives 20, R2 = 1 - 20/60; gap 20 - 10
//   1 group   at 40 (a whole height above the last): R2 = 0, no next merge
ClusterViewData windowOver(const DataTable& table) {
    ClusterViewData view;
    view.selection = test::selectAll(table, Orientation::Rows);
    view.dendrogram.merges = {{0, 2, 2.0f}, {1, 3, 2.0f}, {0, 1, 10.0f}, {0, 4, 20.0f}};
    view.dendrogram.leafOrder = {0, 2, 1, 3, 4};
    view.selection.objectIndex = {0, 2, 1, 3, 4};
    view.selection.labels = {"R0", "R2", "R1", "R3", "R4"};
    view.title = "FIX:rWaSq";
    return view;
}

const std::vector<float> kValues = {1, 2, 5, 2, 3, 2, 7, 2, 9, 7};

const char* const kHead =
    "FIX:rWaSq\n"
    "objects\t5\n";
const char* const kExplained =
    "values\tas analysed, untransformed\n"
    "undefined\t0\n"
    "R2\tbetween-groups share of the sum of squares over all descriptors, 1 - SSW/SST\n"
    "gap\theight from the cut's last merge to the next\n";

TEST(CutLevels, ReportOfAFixtureWorkedOutByHand) {
    const DataTable table = test::makeTable(5, 2, kValues, {}, {"A", "C"});
    struct Case {
        const char* name;
        int maxGroups;
        std::string text;
    };
    // More groups than objects asked for: as many as there are objects.
    const Case kCases[] = {
        {"every count up to the objects", kDefaultMaxGroups,
         std::string(kHead) + "max groups\t5\n" + kExplained +
             "not possible\t4\n"
             "groups\tcut\tlargest\tsmallest\tR2\tgain\tgap\n"
             "1\t40\t5\t5\t0.000000\t\t\n"
             "2\t15\t4\t1\t0.666667\t0.666667\t10\n"
             "3\t6\t2\t1\t0.933333\t0.266667\t8\n"
             "5\t1\t1\t1\t1.000000\t0.066667\t\n"},
        {"up to two groups", 2,
         std::string(kHead) + "max groups\t2\n" + kExplained +
             "not possible\tnone\n"
             "groups\tcut\tlargest\tsmallest\tR2\tgain\tgap\n"
             "1\t40\t5\t5\t0.000000\t\t\n"
             "2\t15\t4\t1\t0.666667\t0.666667\t10\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto text = cutLevelsReportText(windowOver(table), OptionSettings{}, c.maxGroups);
        ASSERT_TRUE(text.has_value()) << text.error().message();
        EXPECT_EQ(*text, c.text);
    }

    // The file has the same text with CR LF line ends, under the name offered after the title.
    const test::ScratchDir scratch("cut_levels");
    const auto path = scratch.dir / "levels.txt";
    ASSERT_TRUE(writeCutLevelsReport(path.string(), windowOver(table), OptionSettings{}, 2).has_value());
    std::string crlf;
    for (const char c : kCases[1].text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(test::slurp(path), crlf);
    EXPECT_EQ(cutLevelsFileName("iris:rWaSq-Sc (Zoom)"), "iris-rWaSq-Sc-Zoom-levels.txt");

    EXPECT_FALSE(cutLevelsReportText(windowOver(table), OptionSettings{}, 0).has_value());
}

// The shares over one descriptor of five objects in leaf order 0 1 2 3 4 merged at 1, 3, 5 and
// 9 (or all at one height), the values not finite left out of every sum.
TEST(CutLevels, TiesUndefinedValuesAndNoVariation) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float undefined = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> heights;
        std::vector<float> values;
        std::vector<int> counts;  // the numbers of groups reported
        std::vector<int> impossible;
        std::vector<double> shares;
        long long leftOut;
    };
    // 1 3 8 20 about 8: SST = 218. Four groups {0 1} {2} {3} {4}: SSW = 2; three {0 1} {2 3}
    // {4}: 8 is alone in its group, SSW = 2 still; two {0 1 2 3} {4}: 1 3 8 about 4, SSW = 26.
    const Case kCases[] = {
        {"an undefined value",
         {1, 3, 5, 9},
         {1, 3, undefined, 8, 20},
         {1, 2, 3, 4, 5},
         {},
         {0.0, 1.0 - 26.0 / 218.0, 1.0 - 2.0 / 218.0, 1.0 - 2.0 / 218.0, 1.0},
         1},
        {"nothing varies", {1, 3, 5, 9}, {3, 3, 3, 3, 3}, {1, 2, 3, 4, 5}, {}, {nan, nan, nan, nan, nan}, 0},
        {"every merge at one height", {4, 4, 4, 4}, {1, 3, 6, 8, 20}, {1, 5}, {2, 3, 4}, {0.0, 1.0}, 0},
    };
    const auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Dendrogram d;
        d.leafOrder = {0, 1, 2, 3, 4};
        d.merges = {{0, 1, c.heights[0]}, {2, 3, c.heights[1]}, {0, 2, c.heights[2]}, {0, 4, c.heights[3]}};
        auto m = HugeArray::matrix(1, 5);
        ASSERT_TRUE(m.has_value());
        for (int o = 0; o < 5; ++o) m->At(0, o) = c.values[static_cast<std::size_t>(o)];
        auto levels = computeCutLevels(*m, d, false, 20);
        ASSERT_TRUE(levels.has_value()) << levels.error().message();
        EXPECT_EQ(levels->maxGroups, 5);
        EXPECT_EQ(levels->leftOut, c.leftOut);
        EXPECT_EQ(levels->impossible, c.impossible);
        ASSERT_EQ(levels->levels.size(), c.counts.size());
        double before = nan;
        for (std::size_t i = 0; i < c.counts.size(); ++i) {
            const CutLevel& l = levels->levels[i];
            EXPECT_EQ(l.groups, c.counts[i]);
            EXPECT_TRUE(same(l.share, c.shares[i])) << l.groups << ": " << l.share;
            EXPECT_TRUE(same(l.gain, c.shares[i] - before)) << l.groups << ": " << l.gain;
            before = c.shares[i];
        }
    }
}

}  // namespace
}  // namespace tamix
