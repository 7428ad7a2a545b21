// The strategy comparison against brute force written here on its own: the plain agglomeration
// over a full symmetric matrix that counts, at every step, the passing pairs holding the
// winning value; the cophenetic height of every pair from replaying the merges with one
// cluster number per object; Pearson's r by the textbook two-pass formula. Small integer
// matrices force ties, and centroid and median make inversions on them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/app/option_commands.h"
#include "core/cluster/agglomerate.h"
#include "core/cluster/strategy_comparison.h"
#include "core/document/resemblance.h"
#include "core/output/number_format.h"
#include "support/lance_williams_oracle.h"
#include "cluster_fixture.h"

namespace tamix {
namespace {

using oracle::recurrence;

using Matrix = std::vector<std::vector<float>>;

// The number of steps at which more than one passing pair held the winning value, replaying
// the given merges (checked to be a closest pair) on the full matrix.
int bruteTies(int n, Matrix d, const std::vector<MergeStep>& merges, Strategy method, bool similarity, double alpha) {
    // Clusters are named by an object number: a merge keeps the number first for the union and
    // retires second. The sizes here are those before the merge being replayed, which is what the
    // recurrence needs.
    std::vector<int> size(static_cast<std::size_t>(n), 1);
    std::vector<bool> alive(static_cast<std::size_t>(n), true);
    // The limits a pair must pass to be joinable: a similarity of at least 1e-36, a distance of at
    // most 1e38. NaN fails both comparisons, so it can neither win nor tie.
    const auto passes = [&](float v) { return similarity ? v >= 1e-36f : v <= 1e38f; };
    int tied = 0;
    for (const MergeStep& m : merges) {
        const int p = m.first, q = m.second;
        // Taken before the update below, so the value belongs to the matrix as it stood when this
        // pair was chosen.
        const float value = d[p][q];
        int equal = 0;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                // The loops visit i < j only, so a pair counts once. Rows of retired clusters keep
                // stale values, and the alive flags are what keeps them out.
                if (!alive[i] || !alive[j] || !passes(d[i][j])) continue;
                // If the winning value fails the limit itself, the closest-pair check is skipped,
                // and the step is not counted as tied further down either.
                if (passes(value)) {
                    EXPECT_FALSE(similarity ? d[i][j] > value : d[i][j] < value) << "not the closest pair";
                }
                // The winning pair meets itself in this scan, so a step without a rival ends with
                // equal at 1 and a tie needs at least 2.
                if (d[i][j] == value) ++equal;
            }
        if (passes(value) && equal >= 2) ++tied;
        for (int k = 0; k < n; ++k) {
            if (!alive[k] || k == p || k == q) continue;
            // The old d[k][p] and d[k][q] are read before the result is written over d[k][p].
            // Since k is never p or q, d[p][q] stays the same for the whole loop. Both halves of
            // the matrix are written because later steps read it in either order.
            d[k][p] = d[p][k] = toFloat(
                recurrence(method, similarity, alpha, d[k][p], d[k][q], d[p][q], size[k], size[p], size[q]));
        }
        // This has to follow the loop above: growing size[p] earlier would feed the recurrence the
        // size of the union, where it expects the size of the first cluster alone.
        size[p] += size[q];
        alive[q] = false;
    }
    return tied;
}

// The cophenetic height of a pair is the height of the merge that first puts its two objects in
// one cluster. The result is r between those heights and the resemblances in d, each pair taken
// once. It is NaN when either side does not vary, as the quotient is then 0 / 0.
double bruteCophenetic(int n, const Matrix& d, const std::vector<MergeStep>& merges) {
    std::vector<int> cluster(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) cluster[i] = i;
    // NaN marks a pair not joined yet. If the merges left a pair apart, its NaN would run through
    // the means and make the whole result NaN.
    Matrix height(static_cast<std::size_t>(n), std::vector<float>(static_cast<std::size_t>(n), NAN));
    for (const MergeStep& m : merges) {
        // Ordered pairs are scanned in full, because the member of the first cluster may have the
        // higher or the lower object number. Writing both halves lets the collection below read
        // just i < j.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                if (cluster[i] == m.first && cluster[j] == m.second) height[i][j] = height[j][i] = m.height;
        // Renumbering waits until the heights are stored. Done first, no object would carry
        // m.second any more and the loop above would find no pair.
        for (int i = 0; i < n; ++i)
            if (cluster[i] == m.second) cluster[i] = m.first;
    }
    std::vector<double> x, y;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            x.push_back(d[i][j]);
            y.push_back(height[i][j]);
        }
    double mx = 0, my = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        mx += x[k];
        my += y[k];
    }
    mx /= static_cast<double>(x.size());
    my /= static_cast<double>(y.size());
    double sxy = 0, sxx = 0, syy = 0;
    // The second pass works on deviations from the finished means, so it cannot be folded into the
    // loop that sums them.
    for (std::size_t k = 0; k < x.size(); ++k) {
        sxy += (x[k] - mx) * (y[k] - my);
        sxx += (x[k] - mx) * (x[k] - mx);
        syy += (y[k] - my) * (y[k] - my);
    }
    return sxy / std::sqrt(sxx * syy);
}

// A step is an inversion when it is strictly closer than the step just before it, so equal heights
// do not count. Distance heights 4, 3.41 give 1; as similarities the same heights give 0. Starting
// at 1 makes an empty list or a single merge give 0.
int bruteInversions(const std::vector<MergeStep>& merges, bool similarity) {
    int count = 0;
    for (std::size_t s = 1; s < merges.size(); ++s)
        if (similarity ? merges[s].height > merges[s - 1].height : merges[s].height < merges[s - 1].height) ++count;
    return count;
}

TEST(StrategyComparison, CopheneticInversionsAndTiesMatchBruteForce) {
    constexpr int kTrials = 60;
    // These count trials, not merge steps: a trial with three tied steps adds 1 to sawTies.
    int sawTies = 0, sawInversions = 0, sawUntied = 0;
    for (const Strategy method : kAllStrategies) {
        for (std::int16_t similarity : {0, 1}) {
            for (int trial = 0; trial < kTrials; ++trial) {
                // Trials stay below 500 and the similarity adds 500, so within one strategy no two
                // trials share a seed. Strategy value 2, similarity 1, trial 7 gives 7000 + 2000 +
                // 500 + 7 = 9507. The trace prints the seed, which is enough to rebuild a failing
                // matrix.
                const unsigned seed = 7000u + 1000u * static_cast<unsigned>(method) + 500u * similarity + trial;
                SCOPED_TRACE(testing::Message() << "seed " << seed << " method " << static_cast<int>(method)
                                                << " similarity " << similarity);
                std::mt19937 random(seed);
                // The remainder is 0 to 11, so n runs from 3 to 14. With two objects there would
                // be one pair, and r would be undefined in every such trial.
                const int n = 3 + static_cast<int>(random() % 12);
                // Few values force ties; every third matrix has many distinct values, with few ties.
                const int spread = trial % 3 == 0 ? 1000 : 5;
                // Similarities start at 1 because 0 would fail the 1e-36 limit in bruteTies.
                // Distances may be 0, so with a spread of 5 they are 0 to 4 and the similarities 1
                // to 5.
                const int low = similarity ? 1 : 0;
                Matrix d(static_cast<std::size_t>(n), std::vector<float>(static_cast<std::size_t>(n), 0.0f));
                for (int j = 1; j < n; ++j)
                    for (int i = 0; i < j; ++i)
                        d[i][j] = d[j][i] = static_cast<float>(low + static_cast<int>(random() % spread));
                const double alpha = trial % 2 ? 0.7 : 0.4;
                // Builds a new triangle at each call, so whatever one function does to its matrix
                // cannot reach the next one.
                const auto triangle = [&] { return test::triangleOf(n, [&](int si, int di) { return d[si][di]; }); };

                test::ObjectsFixture f(n, similarity);
                // The brute-force functions replay the merges of this tree and do not choose their
                // own: where pairs tie, another choice would be just as valid but could lead to
                // different heights and counts.
                auto tree = agglomerate(triangle(), f.selection, method, alpha, nullptr);
                ASSERT_TRUE(tree.has_value()) << tree.error().message();
                const bool sim = similarity == 1;

                // bruteTies takes the matrix by value and updates its own copy, so d still holds
                // the original resemblances when bruteCophenetic reads it below.
                const int wantTies = bruteTies(n, d, tree->merges, method, sim, alpha);
                auto ties = countTiedMerges(triangle(), tree->merges, method, sim, alpha, nullptr);
                ASSERT_TRUE(ties.has_value()) << ties.error().message();
                EXPECT_EQ(*ties, wantTies);

                const int wantInversions = bruteInversions(tree->merges, sim);
                EXPECT_EQ(countInversions(tree->merges, sim), wantInversions);

                const double want = bruteCophenetic(n, d, tree->merges);
                const double got = copheneticCorrelation(triangle(), *tree);
                // NaN compares unequal to everything, itself included, so EXPECT_NEAR could not
                // pass for a tree whose r is undefined. Both sides must then agree that it is.
                if (std::isnan(want)) {
                    EXPECT_TRUE(std::isnan(got));
                } else {
                    EXPECT_NEAR(got, want, 1e-9);
                }

                // The comparison adds 0 or 1, so each trial raises exactly one of sawTies and
                // sawUntied.
                sawTies += wantTies > 0;
                sawUntied += wantTies == 0;
                sawInversions += wantInversions > 0;
            }
        }
    }
    // The cases above are only worth their time if they hold both kinds of step.
    EXPECT_GT(sawTies, 100);
    EXPECT_GT(sawUntied, 50);
    EXPECT_GT(sawInversions, 20);
}

TEST(StrategyComparison, CentroidInversionAndKnownTies) {
    // Squared distances 4, 4.41, 4.41: centroid merges 0 and 1 at 4, then 2 joins at
    // 0.5 * 4.41 + 0.5 * 4.41 - 0.25 * 4 = 3.41, closer than the merge before it.
    const Matrix d = {{0, 4, 4.41f}, {4, 0, 4.41f}, {4.41f, 4.41f, 0}};
    const auto triangle = [&] { return test::triangleOf(3, [&](int si, int di) { return d[si][di]; }); };
    test::ObjectsFixture f(3);
    auto tree = agglomerate(triangle(), f.selection, Strategy::Centroid, 0.7, nullptr);
    ASSERT_TRUE(tree.has_value());
    EXPECT_EQ(countInversions(tree->merges, false), 1);
    // Heights 4 for the pair (0,1) and 3.41 for the two others: r of (4, 4.41, 4.41) and
    // (4, 3.41, 3.41) is -1.
    EXPECT_NEAR(copheneticCorrelation(triangle(), *tree), -1.0, 1e-12);
    auto ties = countTiedMerges(triangle(), tree->merges, Strategy::Centroid, false, 0.7, nullptr);
    ASSERT_TRUE(ties.has_value());
    // At the first step 4 is alone below the two 4.41s, and at the second one pair is left, which
    // can have no rival.
    EXPECT_EQ(*ties, 0);

    // All four distances equal: every single-linkage step has rivals but the last.
    test::ObjectsFixture g(4);
    const auto flat = [] { return test::triangleOf(4, [](int, int) { return 1.0f; }); };
    auto tree2 = agglomerate(flat(), g.selection, Strategy::Single, 0.7, nullptr);
    ASSERT_TRUE(tree2.has_value());
    auto ties2 = countTiedMerges(flat(), tree2->merges, Strategy::Single, false, 0.7, nullptr);
    ASSERT_TRUE(ties2.has_value());
    // The distances stay 1 under single linkage. Step one has 6 equal pairs among 4 clusters, step
    // two has 3 among 3 clusters, and step three has the last pair alone, which makes two tied
    // steps.
    EXPECT_EQ(*ties2, 2);
    EXPECT_TRUE(std::isnan(copheneticCorrelation(flat(), *tree2)));

    // Merges that do not fit the matrix are refused.
    std::vector<MergeStep> bad = tree2->merges;
    // The second merge now names a cluster that the first merge has already absorbed, so no live
    // pair answers to it.
    bad[1].second = bad[0].second;
    EXPECT_FALSE(countTiedMerges(flat(), bad, Strategy::Single, false, 0.7, nullptr).has_value());
}

// Where r is not a number the comparison says why: the reason is found for a tree and a matrix,
// and the warning names the strategies of each reason.
TEST(StrategyComparison, UndefinedCopheneticCorrelationIsExplained) {
    // Builds a dendrogram by hand, so that a case can pair heights with a matrix they were not
    // computed from.
    const auto tree = [](std::vector<std::int16_t> order, std::vector<MergeStep> merges) {
        return Dendrogram{std::move(order), std::move(merges)};
    };
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        int n;
        std::function<float(int, int)> value;
        Dendrogram dendrogram;
        CopheneticGap gap;
    };
    // For three objects si + di gives 1, 2 and 3 for the pairs (0,1), (0,2) and (1,2). The
    // infinite case therefore puts infinity on the pair (1,2) alone, while the merge heights stay
    // finite. In the cases of equal heights and equal resemblances only one of the two sides is
    // constant.
    const Case cases[] = {
        {"two objects", 2, [](int, int) { return 3.0f; }, tree({0, 1}, {{0, 1, 3.0f}}), CopheneticGap::OneMerge},
        {"equal heights", 3, [](int si, int di) { return float(si + di); },
         tree({0, 1, 2}, {{0, 1, 2.0f}, {0, 2, 2.0f}}), CopheneticGap::EqualHeights},
        {"equal resemblances", 3, [](int, int) { return 1.0f; }, tree({0, 1, 2}, {{0, 1, 1.0f}, {0, 2, 2.0f}}),
         CopheneticGap::EqualResemblances},
        {"an infinite resemblance", 3, [inf](int si, int di) { return si + di == 3 ? inf : 1.0f + si; },
         tree({0, 1, 2}, {{0, 1, 1.0f}, {0, 2, 2.0f}}), CopheneticGap::NotFinite},
        {"defined", 3, [](int si, int di) { return float(si + di); }, tree({0, 1, 2}, {{0, 1, 1.0f}, {0, 2, 2.0f}}),
         CopheneticGap::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ResemblanceMatrix m = test::triangleOf(c.n, c.value);
        EXPECT_EQ(copheneticGap(m, c.dendrogram), c.gap);
        // Holds the two functions to each other: r is NaN exactly when a reason is given. A new
        // way for r to become NaN needs its own CopheneticGap, or this fails.
        EXPECT_EQ(std::isnan(copheneticCorrelation(m, c.dendrogram)), c.gap != CopheneticGap::None);
    }

    // The comparison of equal objects: every strategy's tree is flat.
    test::ObjectsFixture f(4);
    auto fits = compareStrategies(f.selection, OptionSettings{}, nullptr);
    ASSERT_TRUE(fits.has_value()) << fits.error().message();
    for (const StrategyFit& fit : *fits) EXPECT_EQ(fit.gap, CopheneticGap::EqualHeights) << strategyCode(fit.method);

    // Co and Me share a reason but stand on either side of Ce, so the message must group by reason
    // and not by neighbouring entries. Si has a defined r and must not be named.
    std::vector<StrategyFit> mixed = {{Strategy::Single, 0.5, 0, 0, CopheneticGap::None},
                                      {Strategy::Complete, NAN, 0, 0, CopheneticGap::EqualHeights},
                                      {Strategy::Centroid, NAN, 0, 0, CopheneticGap::NotFinite},
                                      {Strategy::Median, NAN, 0, 0, CopheneticGap::EqualHeights}};
    EXPECT_EQ(undefinedCopheneticMessage(mixed),
              "The cophenetic correlation is undefined (nan) for Co, Me: every merge of the tree is at the same "
              "height, so the heights do not vary; for Ce: a resemblance or a merge height is not a finite number.");
    // Leaves the Si entry alone. With nothing undefined the message must be empty.
    mixed.resize(1);
    EXPECT_EQ(undefinedCopheneticMessage(mixed), "");
}

TEST(StrategyComparison, ReportOfATableListsTheMenusStrategies) {
    // Five objects at 0, 1, 2, 10 and 11 on the first descriptor, 1 on the second. Squared
    // Euclidic distances a-b, b-c and d-e are all 1: single linkage merges d-e and b-c with a
    // rival at 1 each, and then a with b-c alone at 1: two tied merges.
    DataTable table = test::makeTable(5, 2, {0, 1, 1, 1, 2, 1, 10, 1, 11, 1}, {"a", "b", "c", "d", "e"});
    // The report title takes the base name only: directory and extension are dropped, which gives
    // the "line" in front of ":r" below.
    table.path = "/some/where/line.tab";
    struct Case {
        const char* name;
        Coefficient coefficient;
        std::vector<std::string> codes;
    };
    // The codes are in the order expected of the report. For a similarity the list ends after the
    // first four: Ce, Me, Wa and Fl must not be run.
    const Case kCases[] = {
        {"distance", Coefficient::SquaredEuclidic, {"Si", "Co", "Av", "Aw", "Ce", "Me", "Wa", "Fl"}},
        {"similarity", Coefficient::PercentageSimilarity, {"Si", "Co", "Av", "Aw"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OptionSettings settings;
        settings.resemblance = c.coefficient;
        Selection selection = test::selectAll(table, Orientation::Rows);
        test::RecordingProgress progress;
        auto fits = compareStrategies(selection, settings, &progress);
        ASSERT_TRUE(fits.has_value()) << fits.error().message();
        ASSERT_EQ(fits->size(), c.codes.size());
        const std::string text = comparisonReportText(comparisonTitle(selection, settings), *fits);
        std::vector<std::string> lines;
        // Text after the last newline is not collected, so the line count below also requires the
        // final line to end with a newline.
        for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(text.substr(at, end - at));
        // The two extra lines are the title and the column heads, which is why strategy i is
        // looked up at lines[i + 2].
        ASSERT_EQ(lines.size(), c.codes.size() + 2);
        EXPECT_EQ(lines[0], std::string("line:rCmp") + (c.coefficient == Coefficient::SquaredEuclidic ? "Sq" : "Ps"));
        EXPECT_EQ(lines[1], "strategy\tcophenetic\tinversions\ttied");

        // Each line against its own agglomeration of the same matrix.
        Selection measured = selection;
        OptionSettings again = settings;
        // The flag measured.similarity is read after this call to set the direction of the counts,
        // so the selection passed here has to be the one used below.
        auto computed = computeResemblance(measured, again, nullptr);
        ASSERT_TRUE(computed.has_value());
        const ResemblanceMatrix* matrix = &computed->matrix;
        for (std::size_t i = 0; i < c.codes.size(); ++i) {
            SCOPED_TRACE(c.codes[i]);
            const Strategy method = (*fits)[i].method;
            EXPECT_EQ(strategyCode(method), c.codes[i]);
            // Selection and matrix are copied for each strategy, so that none starts from what the
            // agglomeration before it left behind.
            Selection s = measured;
            auto tree = agglomerate(ResemblanceMatrix(*matrix), s, method, settings.alpha, nullptr);
            ASSERT_TRUE(tree.has_value());
            const double r = copheneticCorrelation(*matrix, *tree);
            auto ties = countTiedMerges(*matrix, tree->merges, method, measured.similarity == 1, settings.alpha,
                                        nullptr);
            ASSERT_TRUE(ties.has_value());
            char expected[80];
            // The comparison is on text, so r has to agree after rounding to six decimals, and the
            // field order and tabs are checked with it.
            std::snprintf(expected, sizeof expected, "%s\t%.6f\t%d\t%d", c.codes[i].c_str(), r,
                          countInversions(tree->merges, measured.similarity == 1), *ties);
            EXPECT_EQ(lines[i + 2], expected);
        }
        if (c.coefficient == Coefficient::SquaredEuclidic) {
            // Zero inversions and two ties are the values worked out by hand above, so this line
            // does not rest on countTiedMerges agreeing with itself.
            EXPECT_EQ(lines[2], "Si\t" + formatFixed((*fits)[0].cophenetic, 6) + "\t0\t2");
        }
        // Captions name each strategy's agglomeration.
        bool named = false;
        // Only the last strategy's closing caption is looked for. In the distance case that is
        // "TAMIX: Agglomeration 100% (Fl, 8 of 8)".
        for (const std::string& caption : progress.captions)
            named = named || caption == "TAMIX: Agglomeration 100% (" + c.codes.back() + ", " +
                                            std::to_string(c.codes.size()) + " of " + std::to_string(c.codes.size()) +
                                            ")";
        EXPECT_TRUE(named);
    }
}

TEST(StrategyComparison, CancelStopsTheComparison) {
    DataTable table = test::makeTable(6, 1, {0, 1, 3, 7, 8, 20});
    Selection selection = test::selectAll(table, Orientation::Rows);
    OptionSettings settings;
    test::RecordingProgress progress(4);
    auto fits = compareStrategies(selection, settings, &progress);
    // A cancelled run must return the error and not the fits of the strategies finished by then.
    ASSERT_FALSE(fits.has_value());
    EXPECT_EQ(fits.error().code, ErrorCode::Cancelled);
}

TEST(StrategyComparison, AnalysisOrderUndoesTheLeafOrder) {
    DataTable table = test::makeTable(4, 1, {0, 10, 1, 11}, {"a", "b", "c", "d"});
    OptionSettings settings;
    settings.clusterMethod = Strategy::Single;
    settings.clusterCode = "Si";
    auto view = runClusterAnalysis(test::selectAll(table, Orientation::Rows), settings, nullptr);
    ASSERT_TRUE(view.has_value());
    // A precondition of the test: if the clustering had left the rows in table order, the checks
    // below would pass without anything having been undone. The values 0 and 1 belong to a and c,
    // 10 and 11 to b and d, so the leaves do not follow the table.
    ASSERT_NE(view->selection.objectIndex, (std::vector<std::int16_t>{0, 1, 2, 3}));
    auto start = analysisOrder(*view);
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->objectIndex, (std::vector<std::int16_t>{0, 1, 2, 3}));
    // The labels must move back together with the indices, or objects would carry each other's
    // names.
    EXPECT_EQ(start->labels, (std::vector<std::string>{"a", "b", "c", "d"}));
}

}  // namespace
}  // namespace tamix

namespace tamix {
namespace {

// Above a million pairs the cophenetic pass is shared out in blocks of rows; against the sums
// taken merge by merge over the members of the two clusters joined.
TEST(StrategyComparison, CopheneticOfALargeTreeMatchesTheMergeByMergeSums) {
    // 1600 * 1599 / 2 = 1,279,200 pairs, which is above the million where the work is shared out.
    const int n = 1600;
    std::mt19937 random(99);
    std::uniform_real_distribution<float> value(0.0f, 50.0f);
    ResemblanceMatrix m = test::triangleOf(n, [&](int, int) { return value(random); });
    test::ObjectsFixture f(n);
    // A copy goes to the agglomeration, because m is read again for the sums and for the
    // correlation under test.
    auto tree = agglomerate(ResemblanceMatrix(m), f.selection, Strategy::Average, 0.7, nullptr);
    ASSERT_TRUE(tree.has_value());

    // Holds the objects of each live cluster under its cluster number. Two objects meet in the
    // loops below at one merge only, the one that joins them, so each pair is summed once and no
    // matrix of heights is needed.
    std::vector<std::vector<int>> members(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) members[i] = {i};
    const double pairs = n * (n - 1) / 2.0;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (const MergeStep& s : tree->merges) {
        const double h = s.height;
        for (int a : members[s.first])
            for (int b : members[s.second]) {
                // The members of a cluster are in order of joining, not of number, so the pair is
                // sorted before the lookup.
                const double x = m.AtPair(std::min(a, b), std::max(a, b));
                sx += x;
                sy += h;
                sxx += x * x;
                syy += h * h;
                sxy += x * h;
            }
        // Later merges refer to the union by first, so its list must take over the members of
        // second. This comes after the sums, which need the two lists apart.
        members[s.first].insert(members[s.first].end(), members[s.second].begin(), members[s.second].end());
        members[s.second].clear();
    }
    // Pearson's r from raw sums in one pass, for example sxy - sx * sy / pairs for the covariance
    // part. It needs no means beforehand, unlike the formula in bruteCophenetic.
    const double want = (sxy - sx * sy / pairs) / std::sqrt((sxx - sx * sx / pairs) * (syy - sy * sy / pairs));
    EXPECT_NEAR(copheneticCorrelation(m, *tree), want, 1e-9);
}

}  // namespace
}  // namespace tamix
