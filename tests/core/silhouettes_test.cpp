// Silhouette widths of the groups of a cut: s = (b - a) / max(a, b) per object, the group
// means and the overall mean, from the resemblance the clustering used.
#include "core/cluster/silhouettes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "cluster_fixture.h"
#include "core/app/option_commands.h"
#include "core/cluster/cluster_pipeline.h"
#include "core/cluster/strategy_comparison.h"
#include "support/test_support.h"
#include "table_fixture.h"

namespace tamix {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

OptionSettings withCoefficient(Coefficient c) {
    OptionSettings s;
    s.resemblance = c;
    chooseStrategy(s, Strategy::Single);
    return s;
}

// One descriptor: a 0, b 1, c 2, d 10, e 11, f 30. Single linkage on Euclidean distances
// (|x - y|) merges at 1, 1, 1, 8 and 19; cut at 4.5 the groups are {a, b, c}, {d, e}, {f}:
//   a  a = (1 + 2) / 2 = 1.5    b = (10 + 11) / 2 = 10.5   s = 9 / 10.5 = 6/7
//   b  a = (1 + 1) / 2 = 1      b = (9 + 10) / 2 = 9.5     s = 8.5 / 9.5 = 17/19
//   c  a = (2 + 1) / 2 = 1.5    b = (8 + 9) / 2 = 8.5      s = 7 / 8.5 = 14/17
//   d  a = 1                    b = (10 + 9 + 8) / 3 = 9   s = 8/9 (f: 20, farther)
//   e  a = 1                    b = (11 + 10 + 9) / 3 = 10 s = 9/10
//   f  alone: s = 0; its neighbour {d, e} at 19.5 (the others at 29)
// Group means (6/7 + 17/19 + 14/17) / 3 = 0.858470, (8/9 + 9/10) / 2 = 0.894444, 0; all six
// 0.727383.
TEST(Silhouettes, ReportOfAFixtureWorkedByHand) {
    const DataTable table = test::makeTable(6, 1, {0, 1, 2, 10, 11, 30}, {"a", "b", "c", "d", "e", "f"}, {"x"});
    const OptionSettings settings = withCoefficient(Coefficient::Euclidic);
    auto view = runClusterAnalysis(test::selectAll(table, Orientation::Rows), settings, nullptr);
    ASSERT_TRUE(view.has_value()) << view.error().message();
    view->title = "FIX:rSiEu";
    auto text = silhouettesReportText(*view, settings, 4.5);
    ASSERT_TRUE(text.has_value()) << text.error().message();
    // Groups numbered as the Groups report numbers them: {a, b, c} 1, {d, e} 2, {f} 3.
    EXPECT_EQ(*text,
              "FIX:rSiEu\n"
              "cut\t4.5\n"
              "groups\t3\n"
              "objects\t6\n"
              "resemblance\tEuclidic distance (Eu), of the values as analysed, untransformed\n"
              "dissimilarity\tthe distance\n"
              "undefined\t0\n"
              "width\t(b - a) / max(a, b), a: mean dissimilarity to the own group's other objects, b: to the "
              "nearest other group's; 0 alone in a group\n"
              "object\tgroup\tneighbour\twidth\n"
              "b\t1\t2\t0.894737\n"
              "a\t1\t2\t0.857143\n"
              "c\t1\t2\t0.823529\n"
              "e\t2\t1\t0.900000\n"
              "d\t2\t1\t0.888889\n"
              "f\t3\t2\t0.000000\n"
              "group\tsize\tmean width\n"
              "1\t3\t0.858470\n"
              "2\t2\t0.894444\n"
              "3\t1\t0.000000\n"
              "overall\t0.727383\n");

    // The file: the same text with CR LF line ends.
    const test::ScratchDir scratch("silhouettes");
    const auto path = scratch.dir / "silhouettes.txt";
    ASSERT_TRUE(writeSilhouettesReport(path.string(), *view, settings, 4.5).has_value());
    std::string crlf;
    for (const char c : *text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(test::slurp(path), crlf);
    EXPECT_EQ(silhouettesFileName("iris:rWaSq-Sc (Zoom)"), "iris-rWaSq-Sc-Zoom-silhouettes.txt");
}

// Objects -1, 1 | -10, 10 on one descriptor, grouped by a dendrogram made by hand with the
// leaves in the order R1, R0, R3, R2: R0 and R1 both have a = 2, b = (9 + 11) / 2 = 10, s = 0.8;
// R2 and R3 a = 20, b = 10, s = -0.5. Equal widths keep the window's order, not the table's.
TEST(Silhouettes, EqualWidthsKeepTheWindowsOrder) {
    const DataTable table = test::makeTable(4, 1, {-1, 1, -10, 10});
    ClusterViewData view;
    view.selection = test::selectAll(table, Orientation::Rows);
    view.dendrogram.merges = {{0, 1, 2.0f}, {2, 3, 20.0f}, {0, 2, 30.0f}};
    view.dendrogram.leafOrder = {1, 0, 3, 2};
    view.selection.objectIndex = {1, 0, 3, 2};
    view.selection.labels = {"R1", "R0", "R3", "R2"};
    view.title = "FIX:rSiEu";
    auto text = silhouettesReportText(view, withCoefficient(Coefficient::Euclidic), 25.0);
    ASSERT_TRUE(text.has_value()) << text.error().message();
    const std::string rows = text->substr(text->find("object\t"));
    EXPECT_EQ(rows,
              "object\tgroup\tneighbour\twidth\n"
              "R1\t1\t2\t0.800000\n"
              "R0\t1\t2\t0.800000\n"
              "R3\t2\t1\t-0.500000\n"
              "R2\t2\t1\t-0.500000\n"
              "group\tsize\tmean width\n"
              "1\t2\t0.800000\n"
              "2\t2\t-0.500000\n"
              "overall\t0.150000\n");
}

// The widths' values are the clustering's: the window's objects put back in the order the
// agglomeration started from give, pair by pair, the matrix the window was clustered from,
// transformations along the objects (standardised descriptors) included.
TEST(Silhouettes, TheResemblanceIsTheClusteringsOwn) {
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> value(0, 20);
    std::vector<float> values(40 * 3);
    for (float& v : values) v = static_cast<float>(value(gen));
    const DataTable table = test::makeTable(40, 3, values);
    OptionSettings settings = withCoefficient(Coefficient::Euclidic);
    settings.transformation = TransformFlag::StandardizeColumns | TransformFlag::Logarithm;
    const Selection input = test::selectAll(table, Orientation::Rows);
    Selection clustered = input;
    auto matrix = computeResemblanceReference(clustered, settings, nullptr);
    ASSERT_TRUE(matrix.has_value());
    auto view = runClusterAnalysis(input, settings, nullptr);
    ASSERT_TRUE(view.has_value());
    auto start = analysisOrder(*view);
    ASSERT_TRUE(start.has_value());
    auto pairs = PairResemblance::make(*start, settings);
    ASSERT_TRUE(pairs.has_value());
    for (int k = 1; k < 40; ++k)
        for (int i = 0; i < k; ++i) {
            const float want = matrix->matrix.AtPair(i, k);
            const float got = pairs->at(i, k);
            ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << i << ", " << k;
        }
}

// Dissimilarities given as a full symmetric matrix, row by row.
DissimilarityRow rowsOf(const std::vector<std::vector<double>>& d) {
    return [&d](int i, double* row) {
        for (std::size_t k = 0; k < d.size(); ++k)
            if (static_cast<int>(k) != i) row[k] = d[static_cast<std::size_t>(i)][k];
    };
}

TEST(Silhouettes, TiesUndefinedValuesAndOneGroup) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<std::vector<double>> d;
        std::vector<int> groups;
        std::vector<int> neighbour;
        std::vector<double> width;  // kNaN: not a number
        long long leftOut;
        double overall;
    };
    const Case kCases[] = {
        // Object 0 lies at 4 from groups 2 and 3 alike: the first is its neighbour.
        // 0: a = 2, b = 4, s = 0.5; 1: a = 2, b = min(6, 6) = 6, s = 2/3; 2, 3 alone: 0.
        {"a tie between neighbours",
         {{0, 2, 4, 4}, {2, 0, 6, 6}, {4, 6, 0, 5}, {4, 6, 5, 0}},
         {1, 1, 2, 3},
         {2, 2, 1, 1},
         {0.5, 2.0 / 3.0, 0, 0},
         0,
         (0.5 + 2.0 / 3.0) / 4},
        // The pair (0, 1) is not a number and (2, 3) infinite: both left out and counted. 0 and 1
        // have nothing in their own group to measure: no width. 2: a = nothing, no width; 3 as 2.
        // 4 alone: 0; its neighbour group 1 at (1 + 3) / 2 = 2 against group 2 at (2 + 2) / 2.
        {"dissimilarities that are not finite",
         {{0, kNaN, 1, 1, 1}, {kNaN, 0, 3, 3, 3}, {1, 3, 0, inf, 2}, {1, 3, inf, 0, 2}, {1, 3, 2, 2, 0}},
         {1, 1, 2, 2, 3},
         {2, 2, 1, 1, 1},
         {kNaN, kNaN, kNaN, kNaN, 0},
         2,
         0},
        // One group: no neighbour, no width (an object alone in the only group is still 0).
        {"one group", {{0, 1, 2}, {1, 0, 1}, {2, 1, 0}}, {1, 1, 1}, {0, 0, 0}, {kNaN, kNaN, kNaN}, 0, kNaN},
        // Identical objects against others equally far: a = b = 0 would be 0 / 0; it is 0.
        {"a equal to b", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {1, 1, 2}, {2, 2, 1}, {0, 0, 0}, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.d.size());
        auto s = computeSilhouettes(n, rowsOf(c.d), c.groups, nullptr);
        ASSERT_TRUE(s.has_value()) << s.error().message();
        EXPECT_EQ(s->neighbour, c.neighbour);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            if (std::isnan(c.width[i])) EXPECT_TRUE(std::isnan(s->width[i])) << s->width[i];
            else EXPECT_DOUBLE_EQ(s->width[i], c.width[i]);
        }
        EXPECT_EQ(s->leftOut, c.leftOut);
        if (std::isnan(c.overall)) EXPECT_TRUE(std::isnan(s->overall));
        else EXPECT_DOUBLE_EQ(s->overall, c.overall);
    }

    // Group numbers that do not fit are refused.
    EXPECT_FALSE(computeSilhouettes(2, rowsOf({{0, 1}, {1, 0}}), {1}, nullptr).has_value());
    EXPECT_FALSE(computeSilhouettes(2, rowsOf({{0, 1}, {1, 0}}), {0, 1}, nullptr).has_value());
}

// Similarities are read as top - s. Correlation: (1, 2, 3) and (2, 4, 6) correlate 1, (3, 2, 1)
// -1, which counts as 1; (1, 3, 2) correlates 0.5 with each. Groups {0, 1, 2} and {3}: the first
// three are at 1 - 1 = 0 from each other (up to rounding) and at 0.5 from the fourth, s = 1.
// Crossproduct has no bound: top is the largest similarity of two objects.
TEST(Silhouettes, SimilaritiesBecomeDissimilarities) {
    const DataTable table = test::makeTable(4, 3, {1, 2, 3, 2, 4, 6, 3, 2, 1, 1, 3, 2});
    ClusterViewData view;
    view.selection = test::selectAll(table, Orientation::Rows);
    view.selection.similarity = 1;
    view.dendrogram.merges = {{0, 1, 0.9f}, {0, 2, 0.8f}, {0, 3, 0.1f}};
    view.dendrogram.leafOrder = {0, 1, 2, 3};
    view.title = "FIX";
    struct Case {
        const char* name;
        Coefficient coefficient;
        const char* resemblance;
        const char* dissimilarity;
    };
    const Case kCases[] = {
        {"correlation", Coefficient::Correlation, "Correlation similarity (Co)",
         "1 - similarity (1: the largest value of the coefficient)"},
        // |P / (m - 1)|: (1, 2, 3) . (2, 4, 6) / 2 = 14 is the largest.
        {"crossproduct", Coefficient::Crossproduct, "Crossproduct similarity (Cp)",
         "14 - similarity (14: the largest similarity of two objects)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto text = silhouettesReportText(view, withCoefficient(c.coefficient), 0.5);
        ASSERT_TRUE(text.has_value()) << text.error().message();
        EXPECT_NE(text->find(std::string("resemblance\t") + c.resemblance + ", of the values"), std::string::npos)
            << *text;
        EXPECT_NE(text->find(std::string("\ndissimilarity\t") + c.dissimilarity + "\n"), std::string::npos) << *text;
    }
    auto text = silhouettesReportText(view, withCoefficient(Coefficient::Correlation), 0.5);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("\ngroup\tsize\tmean width\n1\t3\t1.000000\n2\t1\t0.000000\n"), std::string::npos) << *text;
}

// Every object's row on one thread: the widths do not depend on how many threads share them.
TEST(Silhouettes, TheSameBitsOnAnyNumberOfThreads) {
    const int n = 1200;
    std::mt19937 gen(77);
    std::uniform_int_distribution<int> value(0, 9);
    std::vector<float> x(static_cast<std::size_t>(n) * 3);
    for (float& v : x) v = static_cast<float>(value(gen));
    std::vector<int> groups(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) groups[static_cast<std::size_t>(i)] = 1 + (i * 7) % 5;
    const DissimilarityRow row = [&x, n](int i, double* out) {
        for (int k = 0; k < n; ++k) {
            double s = 0.0;
            for (int j = 0; j < 3; ++j) s += std::fabs(x[i * 3 + j] - x[k * 3 + j]) / 3.0;
            out[k] = s;
        }
    };
    auto one = computeSilhouettes(n, row, groups, nullptr, ParallelOptions{1, SimdLevel::Baseline});
    auto many = computeSilhouettes(n, row, groups, nullptr, ParallelOptions{6, SimdLevel::Baseline});
    ASSERT_TRUE(one.has_value() && many.has_value());
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(std::memcmp(&one->width[i], &many->width[i], sizeof(double)), 0) << i;
        ASSERT_EQ(one->neighbour[i], many->neighbour[i]);
    }
    EXPECT_EQ(std::memcmp(&one->overall, &many->overall, sizeof(double)), 0);
}

TEST(Silhouettes, CaptionsAndCancel) {
    const std::vector<std::vector<double>> d = {{0, 1, 5}, {1, 0, 5}, {5, 5, 0}};
    test::RecordingProgress progress;
    ASSERT_TRUE(computeSilhouettes(3, rowsOf(d), {1, 1, 2}, &progress).has_value());
    ASSERT_FALSE(progress.captions.empty());
    EXPECT_EQ(progress.captions.front(), "TAMIX: Silhouettes 0%");
    EXPECT_EQ(progress.captions.back(), "TAMIX: Silhouettes 100%");
    test::RecordingProgress cancelling(1);
    auto cancelled = computeSilhouettes(3, rowsOf(d), {1, 1, 2}, &cancelling);
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_EQ(cancelled.error().code, ErrorCode::Cancelled);
}

}  // namespace
}  // namespace tamix
