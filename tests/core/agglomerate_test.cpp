// Agglomeration worked examples, captions, cancellation and values without a number.
#include "core/cluster/agglomerate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "cluster_fixture.h"

namespace tamix {
namespace {

using test::ObjectsFixture;
using test::RecordingProgress;
using test::triangleOf;

// NaN fails both pass tests, at most 1e38 for distances and at least 1e-36 for similarities,
// because a comparison with it is false. Positive infinity fails as a distance but passes as a
// similarity.
const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Takes the matrix by value and hands it on, so a matrix is good for one run, while the selection
// is reordered in place. A failed run is recorded with EXPECT, since ASSERT can't be used in a
// function that returns a value. The caller then gets an empty tree, so check the number of merges
// before indexing where a failure is possible.
Dendrogram run(ResemblanceMatrix m, Selection& s, Strategy method, Progress* progress = nullptr, double alpha = 0.7) {
    auto r = agglomerate(std::move(m), s, method, alpha, progress);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message());
    return r ? std::move(*r) : Dendrogram{};
}

TEST(Agglomerate, FourObjectsSingleLinkage) {
    // D(0,3) = 1, D(1,2) = 2, every other pair 5.
    ObjectsFixture f(4);
    // The tests for 0,3 and 1,2 count on the smaller position coming first; a call with 3,0 would
    // fall through to 5.
    auto m = triangleOf(4, [](int si, int di) {
        if (si == 0 && di == 3) return 1.0f;
        if (si == 1 && di == 2) return 2.0f;
        return 5.0f;
    });
    const Dendrogram d = run(std::move(m), f.selection, Strategy::Single);
    // A merged cluster goes on under its first position. After (0,3) at 1, single linkage leaves
    // D(0,1) = min(5, 5) = 5, so (1,2) at 2 is next, and the last step joins {0,3} and {1,2} as
    // (0,1) at 5.
    const std::vector<MergeStep> expected = {{0, 3, 1.0f}, {1, 2, 2.0f}, {0, 1, 5.0f}};
    EXPECT_EQ(d.merges, expected);
    // Each merge appends the second cluster's objects to the first's: {0,3} followed by {1,2},
    // which is not the numeric order.
    EXPECT_EQ(d.leafOrder, (std::vector<std::int16_t>{0, 3, 1, 2}));
    // The selection now lists the objects, and their labels, in leaf order.
    EXPECT_EQ(f.selection.objectIndex, (std::vector<std::int16_t>{0, 3, 1, 2}));
    EXPECT_EQ(f.selection.labels, (std::vector<std::string>{"R0", "R3", "R1", "R2"}));
    EXPECT_EQ(f.selection.maxLabelLength, 2);
}

TEST(Agglomerate, ThreePointsWardAccumulatesTheErrorSumOfSquares) {
    // Points 0, 1 and 3 on a line, Squared Euclidic: D(0,1) = 1, D(0,2) = 9, D(1,2) = 4.
    ObjectsFixture f(3);
    const float v[3][3] = {{0, 1, 9}, {1, 0, 4}, {9, 4, 0}};
    const Dendrogram d = run(triangleOf(3, [&](int si, int di) { return v[si][di]; }), f.selection, Strategy::Ward);
    ASSERT_EQ(d.merges.size(), 2u);
    // The height is half the merged distance added to the total so far: 0 + 0.5 * 1.
    EXPECT_EQ(d.merges[0], (MergeStep{0, 1, 0.5f}));
    // D(2, {0,1}) = (2*9 + 2*4 - 1) / 3 = 25/3; height 0.5 + 0.5 * 25/3, the total of the three points.
    const float update = static_cast<float>(25.0 / 3.0);
    EXPECT_EQ(d.merges[1].first, 0);
    EXPECT_EQ(d.merges[1].second, 2);
    // Exact equality holds only if the rounding steps match: 25/3 is first rounded to single, then
    // halved and added in double, and the sum is rounded to single again.
    EXPECT_EQ(d.merges[1].height, static_cast<float>(0.5 + 0.5 * static_cast<double>(update)));
    EXPECT_NEAR(d.merges[1].height, 4.6667, 5e-5);
}

TEST(Agglomerate, WardOnSimilaritiesDoesNotAccumulate) {
    ObjectsFixture f(3, 1);
    const float v[3][3] = {{0, 9, 1}, {9, 0, 4}, {1, 4, 0}};
    const Dendrogram d = run(triangleOf(3, [&](int si, int di) { return v[si][di]; }), f.selection, Strategy::Ward);
    // A similarity is reported as it stands. Halving and summing as for distances would give 4.5
    // here instead of 9.
    EXPECT_EQ(d.merges[0], (MergeStep{0, 1, 9.0f}));
    // (2*1 + 2*4 - 9) / 3
    EXPECT_EQ(d.merges[1], (MergeStep{0, 2, static_cast<float>(1.0 / 3.0)}));
}

// Four objects in which sizes 2 and 1 meet in the last update, so that the size weights of every
// strategy show: 0 and 1 merge, then {0,1} with 2, then with 3. Heights worked by hand.
TEST(Agglomerate, EveryStrategyOnFourObjects) {
    // The heights are listed in merge order, one for each of the three steps that four objects
    // need.
    struct Case {
        const char* name;
        Strategy method;
        float heights[3];
    };
    // The first update feeds the second, so a wrong weight shows up in the last height. For
    // average linkage D(3,{0,1}) = (10 + 20) / 2 = 15 with equal sizes, and then 15 counts twice
    // against 30 because {0,1} holds two objects. Weighted average gives both halves the same
    // weight and ends at 22.5 instead of 20.
    const Case kCases[] = {
        {"single", Strategy::Single, {1, 2, 10}},
        {"complete", Strategy::Complete, {1, 3, 30}},
        {"average", Strategy::Average, {1, 2.5f, 20}},              // (2*15 + 30) / 3
        {"weighted", Strategy::WeightedAverage, {1, 2.5f, 22.5f}},  // (15 + 30) / 2
        {"centroid", Strategy::Centroid, {1, 2.25f, 19.333333f}},   // (2*14.75 + 30)/3 - 2/9 * 2.25
        {"median", Strategy::Median, {1, 2.25f, 21.8125f}},         // (14.75 + 30)/2 - 0.25 * 2.25
        {"ward", Strategy::Ward, {0.5f, 2.0f, 16.5f}},              // raw 1, 3, (3*59/3 + 2*30 - 3)/4 = 29
        {"flexible", Strategy::Flexible, {1, 3.1f, 34.18f}},        // 0.7*(20.6 + 30) - 0.4*3.1
    };
    // Object 3 is far from the others, so the merge order is the same for the eight strategies:
    // D(2,{0,1}) stays between 2 and 3.1, while D(3,{0,1}) is at least 10. Only the heights tell
    // the strategies apart.
    const float v[4][4] = {{0, 1, 2, 10}, {1, 0, 3, 20}, {2, 3, 0, 30}, {10, 20, 30, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ObjectsFixture f(4);
        const Dendrogram d = run(triangleOf(4, [&](int si, int di) { return v[si][di]; }), f.selection, c.method);
        ASSERT_EQ(d.merges.size(), 3u);
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(d.merges[s].first, 0);
            EXPECT_EQ(d.merges[s].second, s + 1);
            // The expected heights are decimals rounded by hand, such as 19.333333, so they are
            // compared within a tolerance and not bit by bit.
            EXPECT_NEAR(d.merges[s].height, c.heights[s], 2e-5);
        }
        EXPECT_EQ(d.leafOrder, (std::vector<std::int16_t>{0, 1, 2, 3}));
    }
}

TEST(Agglomerate, FlexibleUsesAlpha) {
    // alpha 0.25: D(2, {0,1}) = 0.25 * (4 + 6) + 0.5 * 1 = 3.
    ObjectsFixture f(3);
    const float v[3][3] = {{0, 1, 4}, {1, 0, 6}, {4, 6, 0}};
    const Dendrogram d = run(triangleOf(3, [&](int si, int di) { return v[si][di]; }), f.selection, Strategy::Flexible,
                             nullptr, 0.25);
    // The result shows that the argument is used: the default 0.7 would give 0.7 * 10 - 0.4 * 1 =
    // 6.6. The numbers for 0.25 are exact in binary, so equality is fair.
    EXPECT_EQ(d.merges[1], (MergeStep{0, 2, 3.0f}));
}

TEST(Agglomerate, TiesGoToThePairScannedLast) {
    for (std::int16_t similarity : {0, 1}) {
        for (Strategy method : kAllStrategies) {
            SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(method) << " similarity " << similarity);
            ObjectsFixture f(5, similarity);
            const Dendrogram d = run(triangleOf(5, [](int, int) { return 2.0f; }), f.selection, method);
            test::expectWellFormed(d, 5);
            // Among ten equal pairs the winner has the largest second position, then the largest
            // first. Only this first step is common to the strategies, since later values depend
            // on the update: centroid, for instance, turns 2 and 2 into 2 - 0.25 * 2 = 1.5.
            EXPECT_EQ(d.merges[0].first, 3);
            EXPECT_EQ(d.merges[0].second, 4);
        }
    }
    // With single linkage every value stays equal, so each step takes the last active pair.
    ObjectsFixture f(5);
    const Dendrogram d = run(triangleOf(5, [](int, int) { return 2.0f; }), f.selection, Strategy::Single);
    // After (3,4) the active positions are 0 to 3, so the last pair is (2,3), and so on down to
    // (0,1).
    const std::vector<MergeStep> expected = {{3, 4, 2}, {2, 3, 2}, {1, 2, 2}, {0, 1, 2}};
    EXPECT_EQ(d.merges, expected);
    EXPECT_EQ(d.leafOrder, (std::vector<std::int16_t>{0, 1, 2, 3, 4}));
}

TEST(Agglomerate, SimilaritiesWithCompleteLinkage) {
    // The largest value merges first and the update keeps the smaller of the two values.
    ObjectsFixture f(3, 1);
    const float v[3][3] = {{0, 0.9f, 0.2f}, {0.9f, 0, 0.5f}, {0.2f, 0.5f, 0}};
    const Dendrogram d = run(triangleOf(3, [&](int si, int di) { return v[si][di]; }), f.selection, Strategy::Complete);
    // Object 2 has 0.2 to object 0 and 0.5 to object 1, so its value to {0,1} becomes 0.2. Single
    // linkage would end at 0.5.
    const std::vector<MergeStep> expected = {{0, 1, 0.9f}, {0, 2, 0.2f}};
    EXPECT_EQ(d.merges, expected);
}

// With no passing pair the values are not compared at all. In the case above 1e38, (0,1) merges at
// 3e38 although (0,2) holds the smaller 2e38.
TEST(Agglomerate, AStepWithoutAPassingPairMergesTheFirstActivePair) {
    struct Case {
        const char* name;
        std::int16_t similarity;
        float values[3];  // D(0,1), D(0,2), D(1,2)
        std::vector<MergeStep> merges;
    };
    const Case kCases[] = {
        // 0 is below 1e-36: after (0,2) merge at 0.5 nothing passes, so (0,1) at its own value.
        {"similarities of zero", 1, {0.0f, 0.5f, 0.0f}, {{0, 2, 0.5f}, {0, 1, 0.0f}}},
        {"distances above 1e38", 0, {3e38f, 2e38f, 3e38f}, {{0, 1, 3e38f}, {0, 2, 2e38f}}},
        // 1e38 itself passes, so the tie rule picks (1,2) and single linkage keeps 1e38.
        {"distances at 1e38", 0, {3e38f, 1e38f, 1e38f}, {{1, 2, 1e38f}, {0, 1, 1e38f}}},
        {"all NaN", 0, {kNan, kNan, kNan}, {{0, 1, kNan}, {0, 2, kNan}}},
        {"similarities all NaN", 1, {kNan, kNan, kNan}, {{0, 1, kNan}, {0, 2, kNan}}},
        {"distances all infinite", 0, {kInf, kInf, kInf}, {{0, 1, kInf}, {0, 2, kInf}}},
        // Infinity passes as a similarity, so ties rule.
        {"similarities all infinite", 1, {kInf, kInf, kInf}, {{1, 2, kInf}, {0, 1, kInf}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ObjectsFixture f(3, c.similarity);
        // The sum of the positions less one numbers the three pairs: (0,1) gives 0, (0,2) gives 1
        // and (1,2) gives 2. This works for three objects only; with four, (0,3) and (1,2) would
        // share an index.
        const Dendrogram d = run(triangleOf(3, [&](int si, int di) { return c.values[si + di - 1]; }), f.selection,
                                 Strategy::Single);
        test::expectWellFormed(d, 3);
        ASSERT_EQ(d.merges.size(), c.merges.size());
        for (std::size_t s = 0; s < c.merges.size(); ++s) {
            EXPECT_EQ(d.merges[s].first, c.merges[s].first);
            EXPECT_EQ(d.merges[s].second, c.merges[s].second);
            // NaN is unequal even to itself, so the merges can't be compared as whole vectors here
            // and a NaN height is tested separately.
            if (std::isnan(c.merges[s].height)) {
                EXPECT_TRUE(std::isnan(d.merges[s].height));
            } else {
                EXPECT_EQ(d.merges[s].height, c.merges[s].height);
            }
        }
    }
}

TEST(Agglomerate, ValuesWithoutANumberNeverBreakTheTree) {
    // One generator runs through all the loops, so the matrices of a case depend on the cases
    // before it. Changing the loop order or the number of trials changes them.
    std::mt19937 random(7);
    // These lie on both sides of the limits: 1e-40 passes as a distance but not as a similarity,
    // 3e38 the other way round, and NaN as neither. Opposite infinities can also turn into NaN
    // when an update adds or subtracts them.
    const float kOdd[] = {kNan, kInf, -kInf, 3e38f, -3e38f, 1e-40f, 0.0f};
    for (std::int16_t similarity : {0, 1}) {
        for (Strategy method : kAllStrategies) {
            for (int trial = 0; trial < 10; ++trial) {
                SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(method) << " similarity " << similarity
                                                << " trial " << trial);
                const int n = 2 + trial;
                ObjectsFixture f(n, similarity);
                auto m = triangleOf(n, [&](int, int) {
                    const unsigned r = random() % 10;
                    // Draws 0 to 6 pick an odd value and 7 to 9 stand for themselves, so about
                    // three values in ten are ordinary. The bound must match the length of the
                    // array.
                    return r < 7 ? kOdd[r] : static_cast<float>(r);
                });
                test::expectWellFormed(run(std::move(m), f.selection, method), n);
            }
        }
    }
}

TEST(Agglomerate, CaptionsCountTheSteps) {
    struct Case {
        int n;
        std::vector<std::string> captions;
    };
    // The captions fit step * 100 / (n - 2), cut to a whole number, with steps counted from 0:
    // five objects give 0, 33, 66 and 100. Two objects have a single step, for which that divisor
    // would be zero, and the caption is 100%.
    const Case kCases[] = {
        {2, {"TAMIX: Agglomeration 100%"}},
        {4, {"TAMIX: Agglomeration 0%", "TAMIX: Agglomeration 50%", "TAMIX: Agglomeration 100%"}},
        {5,
         {"TAMIX: Agglomeration 0%", "TAMIX: Agglomeration 33%", "TAMIX: Agglomeration 66%",
          "TAMIX: Agglomeration 100%"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.n);
        ObjectsFixture f(c.n);
        RecordingProgress progress;
        const Dendrogram d = run(triangleOf(c.n, [](int si, int di) { return float(si + di); }), f.selection,
                                 Strategy::Average, &progress);
        EXPECT_EQ(d.merges.size(), static_cast<std::size_t>(c.n - 1));
        EXPECT_EQ(progress.captions, c.captions);
    }
}

TEST(Agglomerate, TwoObjects) {
    ObjectsFixture f(2);
    const Dendrogram d = run(triangleOf(2, [](int, int) { return 3.5f; }), f.selection, Strategy::Ward);
    // Even a single merge follows the Ward rule for distances: 0.5 * 3.5 = 1.75.
    EXPECT_EQ(d.merges, (std::vector<MergeStep>{{0, 1, 1.75f}}));
    EXPECT_EQ(d.leafOrder, (std::vector<std::int16_t>{0, 1}));
}

TEST(Agglomerate, RefusesWhatItCannotCluster) {
    for (int n : {0, 1}) {
        SCOPED_TRACE(n);
        ObjectsFixture f(n);
        // Fewer than two objects have no pairs, so the empty triangle is made directly and the
        // refusal has to come from the object count.
        auto m = HugeArray::triangle(n);
        ASSERT_TRUE(m.has_value());
        auto r = agglomerate(std::move(*m), f.selection, Strategy::Single, 0.7, nullptr);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().code, ErrorCode::TooFewObjects);
        EXPECT_EQ(r.error().message(), "At least two objects are needed for a cluster analysis.");
    }
    ObjectsFixture f(3);
    // A strategy read from a number that names none of them, or none chosen yet.
    for (const auto& [strategy, message] : {std::pair{static_cast<Strategy>(59), "Unknown clustering strategy 59"},
                                            std::pair{Strategy{}, "Unknown clustering strategy 0"}}) {
        SCOPED_TRACE(message);
        auto unknown = agglomerate(triangleOf(3, [](int, int) { return 1.0f; }), f.selection, strategy, 0.7, nullptr);
        ASSERT_FALSE(unknown.has_value());
        EXPECT_EQ(unknown.error().code, ErrorCode::Invalid);
        EXPECT_EQ(unknown.error().message(), message);
    }
    // The matrix covers two objects while the selection lists three, and such a mismatch is
    // refused as invalid.
    auto tooSmall = agglomerate(triangleOf(2, [](int, int) { return 1.0f; }), f.selection, Strategy::Single, 0.7,
                                nullptr);
    ASSERT_FALSE(tooSmall.has_value());
    EXPECT_EQ(tooSmall.error().code, ErrorCode::Invalid);
}

TEST(Agglomerate, CancelStopsWithoutAHalfResult) {
    struct Case {
        const char* name;
        int cancelAtCaption;
        int cancelAtPump;
    };
    // 120 objects pump 119 times a step; the computation forwards one pump call in thousands.
    // Counted from 1; 0: never.
    const Case kCases[] = {{"first caption", 1, 0}, {"a later caption", 6, 0}, {"first pump", 0, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ObjectsFixture f(120);
        // A successful run reorders the selection in place, so a copy taken beforehand is needed
        // to show that a cancelled one left the order and the labels alone.
        const Selection before = f.selection;
        RecordingProgress progress(c.cancelAtCaption, c.cancelAtPump);
        auto r = agglomerate(triangleOf(120, [](int si, int di) { return float((si * 7 + di * 3) % 11); }), f.selection,
                             Strategy::Average, 0.7, &progress);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().code, ErrorCode::Cancelled);
        EXPECT_EQ(f.selection.objectIndex, before.objectIndex);
        EXPECT_EQ(f.selection.labels, before.labels);
        // Nothing is asked of the progress once it has said stop.
        if (c.cancelAtCaption > 0) {
            // The last caption recorded is the one that was answered with stop, so the count
            // equals its number, 1 or 6.
            EXPECT_EQ(progress.captions.size(), static_cast<std::size_t>(c.cancelAtCaption));
        } else {
            EXPECT_EQ(progress.pumps, c.cancelAtPump);
            // How many captions come before the first pump call is not fixed here; the count only
            // has to stay below the 119 merges of a full run.
            EXPECT_LT(progress.captions.size(), 119u);
        }
    }
}

}  // namespace
}  // namespace tamix
