// The groups a cut makes and the cut that makes k groups.
#include "core/cluster/cluster_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "core/cluster/cluster_zoom.h"
#include "core/output/group_colours.h"
#include "support/test_support.h"

namespace tamix {
namespace {

Dendrogram dendrogramOf(int n, std::vector<MergeStep> merges) {
    Dendrogram d;
    auto order = leafOrderOf(merges, n);
    EXPECT_TRUE(order.has_value());
    if (order) d.leafOrder = *order;
    d.merges = std::move(merges);
    return d;
}

int groupCount(const Dendrogram& d, double threshold, bool similarity) {
    auto groups = clusterNumbersAt(d, threshold, similarity);
    EXPECT_TRUE(groups.has_value());
    return groups->empty() ? 0 : *std::max_element(groups->begin(), groups->end());
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Every count from 1 to n + 1 asked for: those listed are found and give exactly that many groups
// by the zoom's rule, numbered 1, 2, ... from the top; the others are refused with the list.
TEST(ClusterGroups, CutForEveryGroupCount) {
    struct Case {
        const char* name;
        int n;
        std::vector<MergeStep> merges;
        bool similarity;
        std::vector<int> possible;
    };
    const Case cases[] = {
        {"distances without ties", 4, {{0, 1, 1.0f}, {2, 3, 2.0f}, {0, 2, 5.0f}}, false, {1, 2, 3, 4}},
        // 0, 1, 2, 10, 11 on a line: three merges at 1 pass together.
        {"tied distances", 5, {{3, 4, 1.0f}, {1, 2, 1.0f}, {0, 1, 1.0f}, {0, 3, 8.0f}}, false, {1, 2, 5}},
        {"tied similarities", 5, {{0, 1, 0.9f}, {2, 3, 0.8f}, {0, 2, 0.8f}, {0, 4, -0.1f}}, true, {1, 2, 4, 5}},
        {"all heights equal", 3, {{0, 1, 2.0f}, {0, 2, 2.0f}}, false, {1, 3}},
        // A centroid inversion: the second merge is closer than the first.
        {"inversion", 4, {{0, 1, 3.0f}, {0, 2, 2.0f}, {0, 3, 6.0f}}, false, {1, 2, 3, 4}},
        {"negative distances", 3, {{0, 1, -4.0f}, {0, 2, -1.0f}}, false, {1, 2, 3}},
        // Never passed: a NaN merge and an infinite distance leave at least two groups.
        {"not a number", 4, {{0, 1, 1.0f}, {2, 3, kNaN}, {0, 2, 3.0f}}, false, {2, 3, 4}},
        {"infinite distance", 3, {{0, 1, 1.0f}, {0, 2, kInf}}, false, {2, 3}},
        {"infinite similarity", 3, {{0, 1, kInf}, {0, 2, 1.0f}}, true, {1, 2, 3}},
        {"two objects", 2, {{0, 1, 0.5f}}, false, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Dendrogram d = dendrogramOf(c.n, c.merges);
        EXPECT_EQ(possibleGroupCounts(d, c.similarity), c.possible);
        for (int k = 1; k <= c.n + 1; ++k) {
            SCOPED_TRACE(k);
            const auto cut = cutForGroupCount(d, k, c.similarity);
            const bool possible = std::find(c.possible.begin(), c.possible.end(), k) != c.possible.end();
            ASSERT_EQ(cut.has_value(), possible) << (cut ? "" : cut.error().message());
            if (!possible) {
                EXPECT_EQ(cut.error().code, ErrorCode::Invalid);
                continue;
            }
            EXPECT_EQ(groupCount(d, *cut, c.similarity), k);
            auto groups = clusterNumbersAt(d, *cut, c.similarity);
            int seen = 0;
            for (const int g : *groups) {
                EXPECT_LE(g, seen + 1);  // a new group starts below all earlier ones
                seen = std::max(seen, g);
            }
        }
    }
}

TEST(ClusterGroups, RefusalsSayWhy) {
    const Dendrogram ties = dendrogramOf(5, {{3, 4, 1.0f}, {1, 2, 1.0f}, {0, 1, 1.0f}, {0, 3, 8.0f}});
    const auto three = cutForGroupCount(ties, 3, false);
    ASSERT_FALSE(three);
    EXPECT_EQ(three.error().message(),
              "No cut gives exactly 3 groups, since merges of equal height are cut together; possible "
              "numbers of groups: 1-2, 5");
    const auto six = cutForGroupCount(ties, 6, false);
    ASSERT_FALSE(six);
    EXPECT_EQ(six.error().message(), "No cut gives 6 groups: the dendrogram has 5 objects");
    EXPECT_FALSE(cutForGroupCount(ties, 0, false));
}

// A cut below height 0 is held in a tree with merges there (the flexible strategy with an
// alpha below 0 makes them); elsewhere, correlations included (taken as absolute values), it is
// refused, saying why, and a cut at 0 is no cut anywhere. Counts of groups whose cut lies below
// 0 are found in such a tree; one group of similarities is cut at half the lowest merge.
TEST(ClusterGroups, CutsBelowZeroWhereTheHeightsLieThere) {
    const Dendrogram positive = dendrogramOf(4, {{0, 1, 0.9f}, {2, 3, 0.8f}, {0, 2, 0.6f}});
    const Dendrogram below = dendrogramOf(4, {{0, 1, -0.9f}, {2, 3, -0.8f}, {0, 2, 0.6f}});
    struct Case {
        const char* name;
        Coefficient coefficient;
        const Dendrogram* tree;
        std::int16_t similarity;
        bool below;
        int groups;  // a cut at -0.5 gives, where it is held
    };
    const Case kCases[] = {
        {"correlations", Coefficient::Correlation, &positive, 1, false, 0},
        {"squared distances", Coefficient::SquaredEuclidic, &positive, 0, false, 0},
        {"distances merged below 0", Coefficient::SquaredEuclidic, &below, 0, true, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ClusterViewData view;
        view.dendrogram = *c.tree;
        view.selection.similarity = c.similarity;
        view.coefficient = c.coefficient;
        view.title = "T";
        EXPECT_EQ(cutsBelowZero(view), c.below);
        const auto level = checkCutLevel(view, -0.5);
        if (c.below) {
            ASSERT_TRUE(level) << level.error().message();
            EXPECT_EQ(*level, -0.5);
            EXPECT_EQ(groupCount(view.dendrogram, *level, c.similarity != 0), c.groups);
        } else {
            ASSERT_FALSE(level);
            EXPECT_EQ(level.error().message(), "The heights of T are never below 0: a cut lies above height 0.");
        }
        ASSERT_TRUE(checkCutLevel(view, 0.5));
        const auto zero = checkCutLevel(view, 0.0);
        ASSERT_FALSE(zero);
        EXPECT_EQ(zero.error().message(), std::string("A cut at height 0 is no cut: give a height ") +
                                              (c.below ? "above or below 0." : "above 0."));
    }
    // As many groups as objects in the tree with merges below 0: below them all.
    ClusterViewData flexible;
    flexible.dendrogram = below;
    const auto four = cutLevelForGroupCount(flexible, 4);
    ASSERT_TRUE(four) << four.error().message();
    EXPECT_LT(*four, -0.9);
    EXPECT_EQ(groupCount(below, *four, false), 4);
    EXPECT_FALSE(cutLevelForGroupCount(below, 4, false)) << "without the merges below 0 it is refused";
    // One group of similarities: half the lowest merge, 0.3.
    const auto one = cutLevelForGroupCount(positive, 1, true);
    ASSERT_TRUE(one) << one.error().message();
    EXPECT_EQ(*one, 0.6f / 2.0);
    EXPECT_EQ(groupCount(positive, *one, true), 1);
}

// Tie-heavy random dendrograms: whatever count is asked for, the answer is a cut with exactly
// that many groups or a refusal, and the counts refused are those no merge height allows.
TEST(ClusterGroups, RandomTiedHeights) {
    const unsigned seed = test::testSeed();
    SCOPED_TRACE(test::seedTrace(seed));
    std::mt19937 rng(seed);
    for (int round = 0; round < 200; ++round) {
        const int n = 2 + static_cast<int>(rng() % 12);
        const bool similarity = rng() % 2 == 1;
        // A random binary tree: clusters named by their smallest position.
        std::vector<int> alive(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) alive[static_cast<std::size_t>(i)] = i;
        std::vector<MergeStep> merges;
        std::vector<float> heights;
        while (alive.size() > 1) {
            std::shuffle(alive.begin(), alive.end(), rng);
            const int a = std::min(alive[0], alive[1]);
            const int b = std::max(alive[0], alive[1]);
            merges.push_back(
                {static_cast<std::int16_t>(a), static_cast<std::int16_t>(b), static_cast<float>(rng() % 4)});
            heights.push_back(merges.back().height);
            alive.erase(alive.begin(), alive.begin() + 2);
            alive.push_back(a);
        }
        const Dendrogram d = dendrogramOf(n, merges);
        std::sort(heights.begin(), heights.end());
        if (similarity) std::reverse(heights.begin(), heights.end());
        for (int k = 1; k <= n; ++k) {
            const std::size_t passed = static_cast<std::size_t>(n - k);
            const bool possible = passed == 0 || passed == heights.size() || heights[passed - 1] != heights[passed];
            const auto cut = cutForGroupCount(d, k, similarity);
            ASSERT_EQ(cut.has_value(), possible) << "n " << n << " k " << k;
            if (cut) {
                ASSERT_EQ(groupCount(d, *cut, similarity), k) << "n " << n << " k " << k;
            }
        }
    }
}

TEST(ClusterGroups, ReportLinesInLeafOrder) {
    ClusterViewData view;
    view.dendrogram = dendrogramOf(4, {{0, 3, 1.0f}, {1, 2, 2.0f}, {0, 1, 5.0f}});
    ASSERT_EQ(view.dendrogram.leafOrder, (std::vector<std::int16_t>{0, 3, 1, 2}));
    view.selection.labels = {"w", "z", "x", "y"};  // label k names leaf k
    struct Case {
        double cut;
        const char* want;
    };
    const Case cases[] = {
        {1.0, "w\t1\nz\t2\nx\t3\ny\t4\n"},  // a merge at the cut is not below it
        {1.5, "w\t1\nz\t1\nx\t2\ny\t3\n"},
        {2.5, "w\t1\nz\t1\nx\t2\ny\t2\n"},
        {9.0, "w\t1\nz\t1\nx\t1\ny\t1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut);
        auto text = groupsReportText(view, c.cut);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, c.want);
    }
    view.selection.labels.pop_back();
    EXPECT_FALSE(groupsReportText(view, 1.0));
}

}  // namespace
// Lines and labels in a group's colour stand on white paper: no colour may be fainter there
// than the palette's orange and sky blue (contrast about 2.3 : 1 by the relative luminance of
// sRGB), where its original yellow had 1.3 : 1. Darkening must not make two colours alike.
TEST(ClusterGroups, EveryGroupColourReadsOnWhite) {
    const auto luminance = [](Rgb c) {
        const auto channel = [](std::uint8_t v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
    };
    for (int g = 1; g <= kGroupPaletteSize; ++g) {
        SCOPED_TRACE(g);
        const Rgb c = groupColour(g);
        EXPECT_GE((1.0 + 0.05) / (luminance(c) + 0.05), 2.2);
        for (int h = 1; h < g; ++h) {
            const Rgb d = groupColour(h);
            EXPECT_GT(std::abs(c.r - d.r) + std::abs(c.g - d.g) + std::abs(c.b - d.b), 60) << h;
        }
    }
    EXPECT_EQ(groupColour(kGroupPaletteSize + 1), groupColour(1));
    EXPECT_EQ(groupColour(0), kBlack);
}

}  // namespace tamix
