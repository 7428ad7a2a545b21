// What the groups of a cut are made of: means and deviations per group beside the whole
// window's, and the descriptors ranked by the between-groups share of their sum of squares.
#include "core/cluster/group_profiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "support/test_support.h"
#include "table_fixture.h"

namespace tamix {
namespace {

// Five objects in three groups, {R0, R2}, {R1, R3} and {R4}, by four descriptors:
//   A  1 5 3 7 9       groups' means 2, 6, 9; all 5; SSB = 2*9 + 2*1 + 16 = 36, SSW = 2 + 2 = 4,
//                      R2 = 36/40 = 0.9, F = (36/2) / (4/2) = 9; sd sqrt 2, sqrt 2, none; all sqrt 10
//   B  4 4 4 4 4       no variation: R2 and F undefined, sd 0 in the groups of two
//   C  2 2 2 2 7       within the groups nothing varies: R2 = 20/20 = 1, F infinite; all sd sqrt 5
//   D  10 50 30 70 90  A times 10: the same R2 and F as A, ranked after it (the tie keeps order)
const std::vector<float> kValues = {1, 4, 2, 10, 5, 4, 2, 50, 3, 4, 2, 30, 7, 4, 2, 70, 9, 4, 7, 90};

// The cluster window over the table: leaf order 0 2 1 3 4, so that the groups' objects are not
// the table's neighbours. Cut at 5 the merges at 2 join {0, 2} and {1, 3}; R4 stays alone.
ClusterViewData windowOver(const DataTable& table, Orientation orientation = Orientation::Rows) {
    ClusterViewData view;
    view.selection = test::selectAll(table, orientation);
    view.dendrogram.merges = {{0, 2, 2.0f}, {1, 3, 2.0f}, {0, 1, 10.0f}, {0, 4, 20.0f}};
    view.dendrogram.leafOrder = {0, 2, 1, 3, 4};
    view.selection.objectIndex = {0, 2, 1, 3, 4};
    view.selection.labels = {"R0", "R2", "R1", "R3", "R4"};
    view.title = "FIX:rWaSq";
    return view;
}

TEST(GroupProfiles, ReportOfAFixtureWorkedOutByHand) {
    const DataTable table = test::makeTable(5, 4, kValues, {}, {"A", "B", "C", "D"});
    auto text = groupProfilesReportText(windowOver(table), OptionSettings{}, 5.0);
    ASSERT_TRUE(text.has_value()) << text.error().message();
    EXPECT_EQ(*text,
              "FIX:rWaSq\n"
              "cut\t5\n"
              "groups\t3\n"
              "objects\t5\n"
              "values\tas analysed, untransformed\n"
              "undefined\t0\n"
              "sd\tsample (n - 1), empty for fewer than two values\n"
              "group\tsize\tdescriptor\tvalues\tmean\tsd\tall mean\tall sd\n"
              "1\t2\tA\t2\t2\t1.414214\t5\t3.162278\n"
              "1\t2\tB\t2\t4\t0\t4\t0\n"
              "1\t2\tC\t2\t2\t0\t3\t2.236068\n"
              "1\t2\tD\t2\t20\t14.14214\t50\t31.62278\n"
              "2\t2\tA\t2\t6\t1.414214\t5\t3.162278\n"
              "2\t2\tB\t2\t4\t0\t4\t0\n"
              "2\t2\tC\t2\t2\t0\t3\t2.236068\n"
              "2\t2\tD\t2\t60\t14.14214\t50\t31.62278\n"
              "3\t1\tA\t1\t9\t\t5\t3.162278\n"
              "3\t1\tB\t1\t4\t\t4\t0\n"
              "3\t1\tC\t1\t7\t\t3\t2.236068\n"
              "3\t1\tD\t1\t90\t\t50\t31.62278\n"
              "rank\tdescriptor\tR2\tF\n"
              "1\tC\t1.000000\tinf\n"
              "2\tA\t0.900000\t9\n"
              "3\tD\t0.900000\t9\n"
              "4\tB\t\t\n");

    // The file has the same text with CR LF line ends.
    const test::ScratchDir scratch("group_profiles");
    const auto path = scratch.dir / "profiles.txt";
    ASSERT_TRUE(writeGroupProfilesReport(path.string(), windowOver(table), OptionSettings{}, 5.0).has_value());
    std::string crlf;
    for (const char c : *text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(test::slurp(path), crlf);

    // The same table transposed, in column analysis: the objects are its columns and the
    // descriptors are named by its rows.
    std::vector<float> transposed;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 5; ++r) transposed.push_back(kValues[static_cast<std::size_t>(r * 4 + c)]);
    const DataTable columns = test::makeTable(4, 5, transposed, {"A", "B", "C", "D"});
    auto inColumns = groupProfilesReportText(windowOver(columns, Orientation::Columns), OptionSettings{}, 5.0);
    ASSERT_TRUE(inColumns.has_value()) << inColumns.error().message();
    EXPECT_EQ(*inColumns, *text);
}

// The values are those the analysis saw: transformed with the window's settings in the order
// the agglomeration started from, and a logarithm's undefined values left out and counted.
TEST(GroupProfiles, TransformedValuesAndUndefinedLogarithms) {
    // Column A of 0, 9, 99, 999, 9999: log10(x + 1) = 0 1 2 3 4, the groups' means 1, 2, 4.
    // Column B holds a -1 in R1: log10(0) is not finite, so group 2 has one value of B left.
    const DataTable table = test::makeTable(5, 2, {0, 9, 9, -1, 99, 9, 999, 99, 9999, 9}, {}, {"A", "B"});
    OptionSettings settings;
    settings.transformation.set(TransformFlag::Logarithm);
    settings.logConstant = 1.0;
    auto text = groupProfilesReportText(windowOver(table), settings, 5.0);
    ASSERT_TRUE(text.has_value()) << text.error().message();
    EXPECT_NE(text->find("values\tas analysed, after the transformations -Lg\n"), std::string::npos) << *text;
    EXPECT_NE(text->find("undefined\t1\n"), std::string::npos) << *text;
    EXPECT_NE(text->find("1\t2\tA\t2\t1\t1.414214\t2\t1.581139\n"), std::string::npos) << *text;
    // B: 1 in R0, R2, R4 and 2 in R3; group 2 is R3 alone now: no deviation.
    EXPECT_NE(text->find("2\t2\tB\t1\t2\t\t1.25\t0.5\n"), std::string::npos) << *text;

    // In the table's own units: A's groups {0, 99} and {9, 999} have means 49.5 and 504, the
    // -1 of B counts as it is, and the line says which values these are.
    auto original = groupProfilesReportText(windowOver(table), settings, 5.0, ProfileValues::Original);
    ASSERT_TRUE(original.has_value()) << original.error().message();
    EXPECT_NE(original->find("values\toriginal, before the transformations -Lg\n"), std::string::npos) << *original;
    EXPECT_NE(original->find("undefined\t0\n"), std::string::npos) << *original;
    EXPECT_NE(original->find("1\t2\tA\t2\t49.5\t"), std::string::npos) << *original;
    EXPECT_NE(original->find("2\t2\tA\t2\t504\t"), std::string::npos) << *original;
    EXPECT_NE(original->find("2\t2\tB\t2\t49\t"), std::string::npos) << *original;
    // Without transformations both are the same values, and only the line differs.
    auto plain = groupProfilesReportText(windowOver(table), OptionSettings{}, 5.0);
    auto plainOriginal = groupProfilesReportText(windowOver(table), OptionSettings{}, 5.0, ProfileValues::Original);
    ASSERT_TRUE(plain.has_value() && plainOriginal.has_value());
    std::string expected = *plain;
    const std::string line = "values\tas analysed, untransformed\n";
    expected.replace(expected.find(line), line.size(), "values\toriginal, untransformed\n");
    EXPECT_EQ(*plainOriginal, expected);
}

TEST(GroupProfiles, GroupsOfOneValueAndNoVariation) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float undefined = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> values;  // one descriptor over the objects
        std::vector<int> groups;
        std::vector<int> counts;  // per group
        std::vector<double> deviations;
        double share;
        double ratio;
    };
    const Case kCases[] = {
        {"every object a group", {1, 2, 4}, {1, 2, 3}, {1, 1, 1}, {nan, nan, nan}, 1.0, nan},
        {"one group", {1, 2, 3}, {1, 1, 1}, {3}, {1.0}, nan, nan},
        {"no variation", {3, 3, 3, 3}, {1, 1, 2, 2}, {2, 2}, {0.0, 0.0}, nan, nan},
        // SSB = 2 * 2.25 * 2 = 9, SSW = 0: perfectly apart.
        {"nothing varies within",
         {1, 1, 4, 4},
         {1, 1, 2, 2},
         {2, 2},
         {0.0, 0.0},
         1.0,
         std::numeric_limits<double>::infinity()},
        // Group 2 keeps one value: k = 2 groups with values, N = 3, F = (SSB / 1) / (SSW / 1).
        {"undefined value", {1, 3, 5, undefined}, {1, 1, 2, 2}, {2, 1}, {std::sqrt(2.0), nan}, 6.0 / 8.0, 3.0},
        {"a group with no value left", {1, 3, undefined}, {1, 1, 2}, {2, 0}, {std::sqrt(2.0), nan}, nan, nan},
    };
    const auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto m = HugeArray::matrix(1, static_cast<int>(c.values.size()));
        ASSERT_TRUE(m.has_value());
        for (std::size_t o = 0; o < c.values.size(); ++o) m->At(0, static_cast<int>(o)) = c.values[o];
        auto p = computeGroupProfiles(*m, c.groups);
        ASSERT_TRUE(p.has_value());
        const DescriptorSeparation& d = p->descriptors.at(0);
        ASSERT_EQ(d.groups.size(), c.counts.size());
        for (std::size_t g = 0; g < c.counts.size(); ++g) {
            EXPECT_EQ(d.groups[g].count, c.counts[g]) << g;
            EXPECT_TRUE(same(d.groups[g].deviation, c.deviations[g])) << g << ": " << d.groups[g].deviation;
        }
        EXPECT_TRUE(same(d.share, c.share)) << d.share;
        EXPECT_TRUE(same(d.ratio, c.ratio)) << d.ratio;
        EXPECT_EQ(p->leftOut, std::count_if(c.values.begin(), c.values.end(), [](float v) { return std::isnan(v); }));
    }

    // Group numbers that do not fit the objects are refused.
    auto m = HugeArray::matrix(1, 2);
    ASSERT_TRUE(m.has_value());
    EXPECT_FALSE(computeGroupProfiles(*m, {1}).has_value());
    EXPECT_FALSE(computeGroupProfiles(*m, {1, 0}).has_value());
}

// Largest share first; equal shares in the descriptors' order; undefined shares last, in theirs.
TEST(GroupProfiles, RankingOrderAndTies) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<double> shares;
        std::vector<int> ranking;
    };
    const Case kCases[] = {
        {"distinct", {0.2, 0.9, 0.5}, {1, 2, 0}},
        {"ties keep order", {0.5, 0.9, 0.5, 0.9}, {1, 3, 0, 2}},
        {"undefined last", {nan, 0.1, nan, 0.0}, {1, 3, 0, 2}},
        {"all undefined", {nan, nan}, {0, 1}},
        {"none", {}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GroupProfiles p;
        for (const double s : c.shares) {
            DescriptorSeparation d;
            d.share = s;
            p.descriptors.push_back(d);
        }
        EXPECT_EQ(separationRanking(p), c.ranking);
    }
}

// The name the desktop offers: the title made safe for a file name.
TEST(GroupProfiles, OfferedFileName) {
    struct Case {
        const char* title;
        const char* name;
    };
    const Case kCases[] = {
        {"iris:rWaSq-Sc", "iris-rWaSq-Sc-profiles.txt"},
        {"iris:rWaSq-Sc (Zoom)", "iris-rWaSq-Sc-Zoom-profiles.txt"},
        {"my data:cAvJa-Pa", "my-data-cAvJa-Pa-profiles.txt"},
        {"B\xc3\xb6"
         "den:rSiSq",
         "B\xc3\xb6"
         "den-rSiSq-profiles.txt"},
        {"../x/y", "x-y-profiles.txt"},
        {"", "groups-profiles.txt"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(groupProfilesFileName(c.title), c.name);
    }
}

}  // namespace
}  // namespace tamix
