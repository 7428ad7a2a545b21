/*
 * Checks the principal components analysis, its cross products, the sort along the first axis and
 * the axes report against results reached another way: a Jacobi decomposition written out here,
 * orders traced by hand, and the captions a progress recorder collects. Small helpers build a
 * working matrix with descriptors as rows and objects as columns; the analysis fills an Ordination
 * from it, and the tests compare that with the reference after settling each eigenvector's free
 * sign. The generated tables come from fixed seeds, so a tolerance is met or missed the same way
 * on every run.
 */
#include "core/ordination/principal_components.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "core/document/selection_ops.h"
#include "core/document/transform.h"
#include "core/ordination/axes_report.h"
#include "core/ordination/scatter_pipeline.h"
#include "core/output/number_format.h"
#include "support/recording_progress.h"

using namespace tamix;
using tamix::test::RecordingProgress;

namespace {

// A working matrix (descriptors by objects) from rows of values.
HugeArray workingMatrix(const std::vector<std::vector<float>>& rows) {
    const int n = static_cast<int>(rows.size());
    // The first row's length is taken for every row, so the rows must be equally long; an empty
    // list gives a 0 by 0 matrix without touching rows[0].
    const int p = n == 0 ? 0 : static_cast<int>(rows[0].size());
    HugeArray x = *HugeArray::matrix(n, p);
    for (int d = 0; d < n; ++d)
        for (int o = 0; o < p; ++o) x.At(d, o) = rows[d][o];
    return x;
}

// A deterministic table whose descriptors have clearly different spreads, so that the first
// two eigenvalues stand well apart from each other and from the rest.
HugeArray wellConditioned(int n, int p, bool centred) {
    // A linear congruential generator whose unsigned state wraps modulo 2^32. The upper 24 bits
    // are scaled to the range from -0.5 up to just below 0.5.
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 24) - 0.5;
    };
    std::vector<std::vector<float>> rows(n, std::vector<float>(p));
    for (int d = 0; d < n; ++d) {
        // The spreads run 6, 3.33, 2.31 and so on. Variance goes with the square, so the second
        // descriptor has about 0.31 of the variance of the first, and the third about 0.48 of that
        // of the second.
        const double spread = 6.0 / (1.0 + 0.8 * d);
        for (int o = 0; o < p; ++o) rows[d][o] = static_cast<float>(3.0 + spread * next());
    }
    // Without centring the common offset of 3 stays in every value and weighs heavily in the cross
    // products; with it they are covariances, up to the rounding of the centred values to float.
    if (centred) {
        for (auto& row : rows) {
            double mean = 0.0;
            for (float x : row) mean += x;
            mean /= p;
            for (float& x : row) x = static_cast<float>(x - mean);
        }
    }
    return workingMatrix(rows);
}

// Cyclic Jacobi rotations on a symmetric matrix: eigenvalues on the diagonal, eigenvectors in
// the columns of vectors. Independent of the power iteration under test.
void jacobi(std::vector<std::vector<double>> a, std::vector<double>& values,
            std::vector<std::vector<double>>& vectors) {
    // The matrix is passed by value and turned in place, so the caller's copy survives. The
    // vectors start as the identity and take the same rotations, which is why column i ends up
    // belonging to values[i].
    const int n = static_cast<int>(a.size());
    vectors.assign(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i) vectors[i][i] = 1.0;
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0.0;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) off += a[i][j] * a[i][j];
        // The bound is absolute, not relative to the size of the elements. Should rounding keep
        // the sum above it, the limit of 100 sweeps ends the loop.
        if (off < 1e-30) break;
        for (int pI = 0; pI < n; ++pI)
            for (int q = pI + 1; q < n; ++q) {
                // An element that is already zero needs no rotation, and theta would divide by it.
                if (a[pI][q] == 0.0) continue;
                // t is the smaller root of t^2 + 2 * theta * t - 1 = 0, which keeps the rotation
                // within 45 degrees. For diagonal elements 2 and 2 with 1 beside them, theta is 0,
                // t is 1, c and s are both 0.7071, and the diagonal becomes 1 and 3.
                const double theta = (a[q][q] - a[pI][pI]) / (2.0 * a[pI][q]);
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0);
                const double s = t * c;
                // The rotation is applied to the two columns and then to the two rows; both are
                // needed to keep the matrix symmetric and its eigenvalues unchanged. The old pair
                // is copied first because each new element needs both.
                for (int k = 0; k < n; ++k) {
                    const double akp = a[k][pI], akq = a[k][q];
                    a[k][pI] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < n; ++k) {
                    const double apk = a[pI][k], aqk = a[q][k];
                    a[pI][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                // The eigenvectors take the column rotation only, as they gather the product of
                // all rotations.
                for (int k = 0; k < n; ++k) {
                    const double vkp = vectors[k][pI], vkq = vectors[k][q];
                    vectors[k][pI] = c * vkp - s * vkq;
                    vectors[k][q] = s * vkp + c * vkq;
                }
            }
    }
    values.resize(n);
    // The eigenvalues come out in no particular order, so callers sort them or sort an index to
    // them.
    for (int i = 0; i < n; ++i) values[i] = a[i][i];
}

// A whole caption has to match; a caption that merely holds the text does not count.
bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

TEST(PrincipalComponents, MatchesAnIndependentEigenDecomposition) {
    const int n = 6, p = 40;
    const HugeArray x = wellConditioned(n, p, false);

    // The full matrix is filled, not just one triangle, because the rotations read and write both
    // halves.
    std::vector<std::vector<double>> c(n, std::vector<double>(n, 0.0));
    for (int d = 0; d < n; ++d)
        for (int e = 0; e < n; ++e) {
            double sum = 0.0;
            for (int o = 0; o < p; ++o) sum += double(x.At(d, o)) * double(x.At(e, o));
            c[d][e] = sum / (p - 1);
        }
    std::vector<double> values;
    std::vector<std::vector<double>> vectors;
    jacobi(c, values, vectors);
    // Sorting column numbers instead of the values keeps each eigenvalue tied to its eigenvector:
    // order[0] is the column of the first axis, order[1] that of the second.
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return values[a] > values[b]; });
    // Power iteration shrinks the unwanted part by about the ratio of neighbouring eigenvalues at
    // each step. These guards make sure the table suits the test: even at 0.8, fifty steps leave
    // about 1.4e-5 of it, while a ratio near 1 would fail the tolerances below for no fault of the
    // analysis.
    ASSERT_LT(values[order[1]] / values[order[0]], 0.5);
    ASSERT_LT(values[order[2]] / values[order[1]], 0.8);

    Ordination ord;
    ASSERT_TRUE(computePrincipalComponents(x, ord, nullptr));
    ASSERT_EQ(ord.descriptorCount(), n);
    ASSERT_EQ(ord.objectCount(), p);

    for (int axis = 0; axis < 2; ++axis) {
        SCOPED_TRACE(axis);
        const int k = order[axis];
        const double lambda = values[k];
        std::vector<double> ref(p);
        double largest = 0.0;
        for (int o = 0; o < p; ++o) {
            double sum = 0.0;
            for (int d = 0; d < n; ++d) sum += double(x.At(d, o)) * vectors[d][k];
            // The root of p - 1 matches the divisor of the cross products, so the squared scores
            // of an axis add up to its eigenvalue; the sum of squares below relies on this.
            ref[o] = sum / std::sqrt(double(p - 1));
            // The tolerance is taken from the largest score, since one relative to each score
            // would be far too tight for objects near the origin.
            largest = std::max(largest, std::fabs(ref[o]));
        }
        // The eigenvector's sign is free; the iterate settles to within 0.0005 per component.
        const double sign = (ref[0] * ord.scores[axis][0] < 0) ? -1.0 : 1.0;
        double squares = 0.0;
        for (int o = 0; o < p; ++o) {
            EXPECT_NEAR(sign * ord.scores[axis][o], ref[o], 2e-3 * largest) << "object " << o;
            squares += double(ord.scores[axis][o]) * ord.scores[axis][o];
        }
        EXPECT_NEAR(squares, lambda, 2e-3 * lambda);
        // The sign found from the first object's score has to serve the loadings too, so scores
        // and loadings that point opposite ways fail here. An eigenvector of length 1 times the
        // root of its eigenvalue gives the loadings.
        for (int d = 0; d < n; ++d)
            EXPECT_NEAR(sign * ord.loadings[axis][d], vectors[d][k] * std::sqrt(lambda), 2e-3 * std::sqrt(lambda))
                << "descriptor " << d;
        // The reported maximum is simply that of the scores, but the minimum is searched for from
        // kScoreMinStart and so cannot lie above it.
        const auto [lo, hi] = std::minmax_element(ord.scores[axis].begin(), ord.scores[axis].end());
        EXPECT_EQ(ord.scoreMax[axis], *hi);
        EXPECT_EQ(ord.scoreMin[axis], std::min(*lo, kScoreMinStart));
    }
}

TEST(PrincipalComponents, AxisSharesAreEigenvaluesOverTheTrace) {
    const int n = 5, p = 30;
    const HugeArray x = wellConditioned(n, p, true);
    std::vector<std::vector<double>> c(n, std::vector<double>(n, 0.0));
    double trace = 0.0;
    for (int d = 0; d < n; ++d) {
        for (int e = 0; e < n; ++e) {
            double sum = 0.0;
            for (int o = 0; o < p; ++o) sum += double(x.At(d, o)) * double(x.At(e, o));
            c[d][e] = sum / (p - 1);
        }
        trace += c[d][d];
    }
    std::vector<double> values;
    std::vector<std::vector<double>> vectors;
    jacobi(c, values, vectors);
    // Sorting the values alone breaks their link to the eigenvectors, which this test does not
    // use.
    std::sort(values.rbegin(), values.rend());
    // A check of the reference itself: rotations leave the trace unchanged, so the eigenvalues
    // must still add up to it.
    EXPECT_NEAR(std::accumulate(values.begin(), values.end(), 0.0), trace, 1e-9 * trace);

    Ordination ord;
    ASSERT_TRUE(computePrincipalComponents(x, ord, nullptr));
    EXPECT_TRUE(ord.hasLoadings);
    EXPECT_NEAR(ord.trace, trace, 1e-6 * trace);
    // The eigenvalue may be off by 1 % of itself, while the share is held to 0.1 percentage
    // points. The title must carry the share with two decimals and count axes from 1.
    for (int axis = 0; axis < 2; ++axis) {
        SCOPED_TRACE(axis);
        EXPECT_NEAR(ord.eigenvalue[axis], values[axis], 0.01 * values[axis]);
        EXPECT_NEAR(axisSharePercent(ord, axis), values[axis] / trace * 100.0, 0.1);
        EXPECT_EQ(axisTitle(ord, axis),
                  "Axis " + std::to_string(axis + 1) + " (" + formatFixed(axisSharePercent(ord, axis), 2) + " %)");
    }
    // Without an analysis there is no share to show.
    const Ordination none;
    // The share is NaN and the title leaves out the brackets, so no meaningless percentage is
    // shown.
    EXPECT_TRUE(std::isnan(axisSharePercent(none, 0)));
    EXPECT_EQ(axisTitle(none, 1), "Axis 2");
    Ordination half;
    // 1.5 / 4 * 100 is 37.5, which also shows that the second decimal is written out when it is
    // zero.
    half.eigenvalue[0] = 1.5f;
    half.trace = 4.0;
    EXPECT_EQ(axisTitle(half, 0), "Axis 1 (37.50 %)");
}

TEST(PrincipalComponents, CentredDescriptorsGiveScoresSummingToZero) {
    const HugeArray x = wellConditioned(5, 30, true);
    Ordination ord;
    ASSERT_TRUE(computePrincipalComponents(x, ord, nullptr));
    for (int axis = 0; axis < 2; ++axis) {
        SCOPED_TRACE(axis);
        // A score is a weighted sum over descriptors, so adding the scores of all objects gives
        // the weighted sum of the row sums, which centring made zero. What is left is rounding,
        // hence a bound relative to the summed magnitudes.
        double sum = 0.0, magnitude = 0.0;
        for (float s : ord.scores[axis]) {
            sum += s;
            magnitude += std::fabs(s);
        }
        EXPECT_LT(std::fabs(sum), 1e-5 * magnitude);
        // Scores that cancel without all being zero must lie on both sides of the origin.
        EXPECT_LT(ord.scoreMin[axis], 0.0f);
        EXPECT_GT(ord.scoreMax[axis], 0.0f);
    }
}

// Positive values give a positive first eigenvector and so all-positive first-axis scores: the
// minimum stays at its tiny positive start. Negative values give all-negative scores.
TEST(PrincipalComponents, ScoreRangeOfOneSignedAxis) {
    const std::vector<std::vector<float>> positive = {{1, 2, 3, 4}, {2, 1, 4, 3}, {1, 1, 2, 5}};
    // Changing the sign of every value leaves the cross products as they were, so the first
    // eigenvector is the same and only the scores turn negative.
    std::vector<std::vector<float>> negative = positive;
    for (auto& row : negative)
        for (float& v : row) v = -v;

    Ordination pos, neg;
    ASSERT_TRUE(computePrincipalComponents(workingMatrix(positive), pos, nullptr));
    ASSERT_TRUE(computePrincipalComponents(workingMatrix(negative), neg, nullptr));
    // The number is written out here to pin the start value itself; a comparison through
    // kScoreMinStart would follow any change to it.
    EXPECT_EQ(pos.scoreMin[0], 4.0729644e-19f);
    EXPECT_EQ(pos.scoreMax[0], *std::max_element(pos.scores[0].begin(), pos.scores[0].end()));
    EXPECT_LT(*std::max_element(neg.scores[0].begin(), neg.scores[0].end()), 0.0f);
    // All scores are below zero, so a maximum search begun at zero would wrongly report zero.
    EXPECT_EQ(neg.scoreMax[0], *std::max_element(neg.scores[0].begin(), neg.scores[0].end()));
    EXPECT_EQ(neg.scoreMin[0], *std::min_element(neg.scores[0].begin(), neg.scores[0].end()));
}

// Axis direction (1, 1, -1.5): the start vector (the row sums) points along +direction, and
// dividing by the largest signed component keeps it there. Dividing by the component of largest
// magnitude would turn the axis round to (-2/3, -2/3, 1).
TEST(PrincipalComponents, AxisSignFollowsTheLargestSignedComponent) {
    const std::vector<float> t = {-2, -1, 0.5f, 1, 1.5f};
    std::vector<std::vector<float>> rows = {t, t, t};
    // The cross products are now nearly a multiple of the outer product of (1, 1, -1.5) with
    // itself. Its components add up to 0.5, so the row sums are positive multiples of (1, 1, -1.5)
    // and the iteration starts almost on the axis.
    for (float& x : rows[2]) x *= -1.5f;
    rows[1][0] += 0.01f;  // not exactly rank one
    Ordination ord;
    ASSERT_TRUE(computePrincipalComponents(workingMatrix(rows), ord, nullptr));
    EXPECT_GT(ord.loadings[0][0], 0.0f);
    EXPECT_LT(ord.loadings[0][2], 0.0f);
    EXPECT_NEAR(ord.loadings[0][2] / ord.loadings[0][0], -1.5, 0.01);
    EXPECT_LT(ord.scores[0][0], 0.0f);  // t[0] < 0 projects onto the negative side
}

TEST(PrincipalComponents, CaptionsCountPairsAndIterationsPerAxis) {
    RecordingProgress progress;
    Ordination ord;
    ASSERT_TRUE(computePrincipalComponents(wellConditioned(4, 10, true), ord, &progress));
    // Four descriptors give d * 100 / 4 for d = 0, 1 and 2; the last has no later partner, so 75%
    // is absent. The number after the slash in the iteration captions is the axis, counted from 0.
    const std::vector<std::string> head(progress.captions.begin(), progress.captions.begin() + 4);
    EXPECT_EQ(head, (std::vector<std::string>{"TAMIX: Resemblance 0%", "TAMIX: Resemblance 25%",
                                              "TAMIX: Resemblance 50%", "TAMIX: Iteration 1/0"}));
    EXPECT_TRUE(contains(progress.captions, "TAMIX: Iteration 1/1"));

    // 500 descriptors: d * 100 does not overflow and the count reaches 99 %.
    RecordingProgress wide;
    // The last descriptor with a partner is d = 498, and 49800 / 500 is 99 in whole numbers. The
    // product 49800 is already beyond a 16-bit integer.
    std::vector<std::vector<float>> rows(500, std::vector<float>{1.0f, 2.0f});
    ASSERT_TRUE(computePrincipalComponents(workingMatrix(rows), ord, &wide));
    EXPECT_TRUE(contains(wide.captions, "TAMIX: Resemblance 99%"));
    EXPECT_FALSE(contains(wide.captions, "TAMIX: Resemblance 100%"));
}

// Two orthogonal descriptors with variances 1 and 0.99: the iterate creeps by about 1 % per
// step and is stopped by the cap, silently, with a usable result.
TEST(PrincipalComponents, IterationStopsAfterFiftySteps) {
    // The variances follow from 2 * 1.5 / 3 = 1 and 2 * 1.485 / 3 = 0.99, the divisor being four
    // objects less one.
    const float b = std::sqrt(0.99f * 1.5f);
    const float a = std::sqrt(1.5f);
    // No object has a value in both descriptors, so their cross product is exactly zero. The
    // second component then shrinks by 0.99 a step and still moves by about 0.006 at step 50, well
    // above the 0.0005 at which the iterate counts as settled.
    const HugeArray x = workingMatrix({{a, -a, 0, 0}, {0, 0, b, -b}});
    RecordingProgress progress;
    Ordination ord;
    ASSERT_TRUE(computePrincipalComponents(x, ord, &progress));
    EXPECT_TRUE(contains(progress.captions, "TAMIX: Iteration 50/0"));
    EXPECT_FALSE(contains(progress.captions, "TAMIX: Iteration 51/0"));
    for (float s : ord.scores[0]) EXPECT_TRUE(std::isfinite(s));
}

TEST(PrincipalComponents, FewerThanTwoObjectsIsAnError) {
    // The cross products divide by p - 1, which would be -1 and 0 for these two counts.
    for (int p : {0, 1}) {
        SCOPED_TRACE(p);
        // The ordination gets a size of its own beforehand, so that the last check can tell an
        // untouched result from one that was cleared or resized.
        Ordination ord = *allocateOrdination(1, 7);
        auto r = computePrincipalComponents(*HugeArray::matrix(3, p), ord, nullptr);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().code, ErrorCode::TooFewObjects);
        EXPECT_EQ(r.error().message(), "At least two objects are needed for principal components.");
        EXPECT_EQ(ord.objectCount(), 7);  // untouched
    }
}

// Degenerate input gives IEEE results, no crash and no endless loop.
TEST(PrincipalComponents, DegenerateInputEnds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<std::vector<float>> rows;
        int objects;
    };
    const Case cases[] = {
        {"NaN value", {{1, nan, 3}, {2, 2, 1}}, 3},
        {"all zero (zero normaliser)", {{0, 0, 0}, {0, 0, 0}}, 3},
        {"opposite descriptors (row sums zero)", {{1, -1, 2}, {-1, 1, -2}}, 3},
        {"one descriptor (deflated matrix zero)", {{1, 2, 4}}, 3},
        {"infinite value", {{1, std::numeric_limits<float>::infinity()}, {1, 2}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ordination ord;
        RecordingProgress progress;
        ASSERT_TRUE(computePrincipalComponents(workingMatrix(c.rows), ord, &progress));
        EXPECT_EQ(ord.objectCount(), c.objects);
        EXPECT_EQ(ord.descriptorCount(), static_cast<int>(c.rows.size()));
        // Comparisons with NaN are false, so a test for settling could not be relied on to end the
        // loop; the absent caption shows that the first axis keeps to its cap.
        EXPECT_FALSE(contains(progress.captions, "TAMIX: Iteration 51/0"));
    }
    // Having no descriptors is not an error, unlike having too few objects: the ordination still
    // gets its three objects.
    Ordination none;
    ASSERT_TRUE(computePrincipalComponents(*HugeArray::matrix(0, 3), none, nullptr));
    EXPECT_EQ(none.objectCount(), 3);
}

TEST(PrincipalComponents, CancellationLeavesTheOrdinationAlone) {
    // One stop in each stage: during the cross products, in the first axis and in the second, by
    // which time the first axis is already finished.
    for (const char* at : {"TAMIX: Resemblance 25%", "TAMIX: Iteration 1/0", "TAMIX: Iteration 1/1"}) {
        SCOPED_TRACE(at);
        RecordingProgress progress(at);
        Ordination ord = *allocateOrdination(2, 2);
        // Recognisable scores that must survive, even when the call is stopped after one axis has
        // been worked out.
        ord.scores[0] = {7.0f, 8.0f};
        auto r = computePrincipalComponents(wellConditioned(4, 10, true), ord, &progress);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().code, ErrorCode::Cancelled);
        // The cancelling caption must be the last one, so no further progress is reported after
        // the stop.
        EXPECT_EQ(progress.captions.back(), at);
        EXPECT_EQ(ord.scores[0], (std::vector<float>{7.0f, 8.0f}));
    }
}

// The pump points between the cross products also let the caller stop the computation.
TEST(PrincipalComponents, CancellationAtAPumpPoint) {
    // Here no caption cancels; the first pump point does, and the count of 1 below shows that the
    // computation did not go on to another.
    RecordingProgress progress(0, 1);
    std::vector<std::vector<float>> rows(500, std::vector<float>{1.0f, 2.0f});
    Ordination ord;
    auto r = computePrincipalComponents(workingMatrix(rows), ord, &progress);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, ErrorCode::Cancelled);
    EXPECT_EQ(progress.pumps, 1);
    EXPECT_EQ(ord.objectCount(), 0);
}

TEST(PrincipalComponents, CrossProductsAreDoubleSumsStoredAsFloat) {
    // 0.1f squared and summed: the float sum would differ from the double sum in its last bits.
    const HugeArray x = workingMatrix({{0.1f, 0.2f, 0.3f}, {1e8f, 1.0f, -1e8f}});
    ProgressTracker tracker(nullptr);
    auto s = computeCrossProducts(x, tracker);
    ASSERT_TRUE(s);
    // The comparison is exact, so the expected values add the objects in order, divide by 3 - 1 =
    // 2 in double and round to float once, at the very end.
    const double d00 = (double(0.1f) * 0.1f + double(0.2f) * 0.2f + double(0.3f) * 0.3f) / 2.0;
    const double d01 = (double(0.1f) * 1e8f + double(0.2f) * 1.0f + double(0.3f) * -1e8f) / 2.0;
    EXPECT_EQ(s->at(0, 0), static_cast<float>(d00));
    EXPECT_EQ(s->at(0, 1), static_cast<float>(d01));
    // The elements off the diagonal are stored as one triangle, so both orders of the indices must
    // reach the same element.
    EXPECT_EQ(s->at(1, 0), s->at(0, 1));
    // Doubles near 1e16 lie 2 apart, so the 1.0 in the middle vanishes in the sum.
    EXPECT_EQ(s->at(1, 1), static_cast<float>((1e16 + 1.0 + 1e16) / 2.0));
}

TEST(SortByFirstAxis, TiesFollowTheMiddlePivotQuicksort) {
    struct Case {
        const char* name;
        std::vector<float> keys;
        std::vector<std::int16_t> want;
    };
    // The expected arrays give the original position of each sorted element, so the order of ties
    // is part of the result. With three equal keys the scans stop at the two ends and exchange
    // them, then meet in the middle, which gives 2, 1, 0.
    const Case cases[] = {
        // Equal keys stop both scans and are exchanged.
        {"two equal", {5, 5}, {1, 0}},
        {"three equal", {5, 5, 5}, {2, 1, 0}},
        // Traced by hand: pivot 2 swaps positions 0/4 and 2/3, then 0..2 and 3..4 are sorted.
        {"mixed ties", {2, 1, 2, 1, 2}, {3, 1, 4, 0, 2}},
        {"plain", {3, -1, 2, 0}, {1, 3, 2, 0}},
        {"one", {4}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> key = c.keys;
        std::vector<std::int16_t> index(key.size());
        std::iota(index.begin(), index.end(), std::int16_t{0});
        std::vector<float> companion(key.size());
        // Each companion value encodes its starting position, so the checks below can tell whether
        // it moved along with its key and index.
        for (std::size_t k = 0; k < key.size(); ++k) companion[k] = 10.0f * k;
        // Both bounds are inclusive, hence the size less one.
        sortByFirstAxis(0, static_cast<int>(key.size()) - 1, key, companion, index);
        EXPECT_EQ(index, c.want);
        for (std::size_t k = 0; k < key.size(); ++k) {
            EXPECT_EQ(key[k], c.keys[index[k]]);
            EXPECT_EQ(companion[k], 10.0f * index[k]);
        }
    }
}

TEST(SortByFirstAxis, SortsLargeRangesAndSubranges) {
    // The count has to stay within 32767, as the indices are 16-bit.
    const int count = 30000;
    std::vector<float> key(count), companion(count);
    std::vector<std::int16_t> index(count);
    std::uint32_t state = 7;
    for (int k = 0; k < count; ++k) {
        state = state * 1103515245u + 12345u;
        key[k] = static_cast<float>((state >> 16) % 100);  // many ties
        // The companion is the negated key, so any pair separated by the sort shows without going
        // through the index.
        companion[k] = -key[k];
        index[k] = static_cast<std::int16_t>(k);
    }
    // The sort starts at position 1, so the element at 0 must stay where it is, whatever its
    // value.
    const float outside = key[0];
    sortByFirstAxis(1, count - 1, key, companion, index);
    EXPECT_EQ(key[0], outside);
    EXPECT_TRUE(std::is_sorted(key.begin() + 1, key.end()));
    for (int k = 0; k < count; ++k) EXPECT_EQ(companion[k], -key[k]);
    std::vector<std::int16_t> seen(index.begin(), index.end());
    // Sorted again, the indices must be 0 to 29999 once each; an index lost or doubled by a faulty
    // exchange would show here.
    std::sort(seen.begin(), seen.end());
    for (int k = 0; k < count; ++k) ASSERT_EQ(seen[k], k);

    // Already sorted and all-equal ranges: deep recursion would show up here as a crash.
    std::vector<float> ascending(count), same(count, 1.0f);
    std::iota(ascending.begin(), ascending.end(), 0.0f);
    std::vector<float> comp(count);
    // The companion and the indices only travel along in these two calls; their contents are not
    // checked.
    sortByFirstAxis(0, count - 1, ascending, comp, index);
    sortByFirstAxis(0, count - 1, same, comp, index);
    EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
}

// The Axes report of a whole scatter analysis against the Jacobi decomposition of the cross
// products of the analysed (standardised) table: eigenvalues within 1 %, shares of the trace
// within 0.1 points, loadings the eigenvectors times the square root of their eigenvalues up to
// sign, each descriptor found by its label whatever order the view put it in.
TEST(PrincipalComponents, AxesReportMatchesTheEigenDecomposition) {
    const int objects = 40, descriptors = 5;
    std::uint32_t state = 777;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 24) - 0.5;
    };
    DataTable table;
    ASSERT_TRUE(table.allocate(objects, descriptors));
    for (int o = 0; o < objects; ++o) {
        const double a = next(), b = next();
        // Two underlying directions and noise, so that two axes carry most of the trace.
        for (int d = 0; d < descriptors; ++d)
            table.values.At(o, d) = static_cast<float>((d + 1) * a + (d % 2 ? b : -b) * 0.6 + 0.15 * next());
        table.rowLabels[o] = "O" + std::to_string(o);
    }
    for (int d = 0; d < descriptors; ++d) table.columnLabels[d] = "D" + std::to_string(d);
    // The report's first line takes its name from this path, without the folder and the ending.
    table.path = "/tmp/axes.tab";
    OptionSettings settings;
    settings.transformation = TransformFlag::StandardizeColumns;
    ScatterViewData view;
    view.selection = *makeFullSelection(table, settings);
    // Copied before the analysis, which may reorder the view's descriptors. The reference is
    // computed from this copy, so its row d is table column d, labelled D and that number.
    const Selection unsorted = view.selection;
    ASSERT_TRUE(runScatterAnalysis(view, settings, nullptr));
    auto text = axesReportText(view);
    ASSERT_TRUE(text.has_value()) << text.error().message();

    // The transformed matrix has descriptors as rows, whereas the table holds objects as rows.
    const HugeArray x = *Transform(unsorted, settings);
    std::vector<std::vector<double>> c(descriptors, std::vector<double>(descriptors, 0.0));
    double trace = 0.0;
    for (int d = 0; d < descriptors; ++d) {
        for (int e = 0; e < descriptors; ++e) {
            double sum = 0.0;
            for (int o = 0; o < objects; ++o) sum += double(x.At(d, o)) * double(x.At(e, o));
            c[d][e] = sum / (objects - 1);
        }
        trace += c[d][d];
    }
    std::vector<double> values;
    std::vector<std::vector<double>> vectors;
    jacobi(c, values, vectors);
    std::vector<int> order(descriptors);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return values[a] > values[b]; });

    std::vector<std::vector<std::string>> lines;
    // Each line must end in a line break; text after the last one is not collected, and the count
    // of lines below would come out short.
    for (std::size_t at = 0, end; (end = text->find('\n', at)) != std::string::npos; at = end + 1) {
        std::vector<std::string> fields;
        const std::string line = text->substr(at, end - at);
        // Empty fields are kept, so a missing value shows as a wrong field instead of shifting the
        // ones after it.
        for (std::size_t f = 0, tab;; f = tab + 1) {
            tab = line.find('\t', f);
            fields.push_back(line.substr(f, tab == std::string::npos ? std::string::npos : tab - f));
            if (tab == std::string::npos) break;
        }
        lines.push_back(fields);
    }
    // The six fixed lines are the title, the axis header, two axes, the trace and the descriptor
    // header; five descriptors bring the total to 11.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(6 + descriptors));
    EXPECT_EQ(lines[0], std::vector<std::string>{"axes:rPC-Sc"});
    EXPECT_EQ(lines[1], (std::vector<std::string>{"axis", "eigenvalue", "percent", "cumulative"}));
    EXPECT_EQ(lines[4][0], "trace");
    EXPECT_NEAR(std::stod(lines[4][1]), trace, 1e-6 * trace);
    EXPECT_EQ(lines[5], (std::vector<std::string>{"descriptor", "axis 1", "axis 2"}));
    double cumulative = 0.0;
    // Zero stands for a sign not yet found. If no line carries the wanted label, the loadings are
    // compared as zero and the larger ones fail.
    double sign[2] = {0.0, 0.0};
    for (int axis = 0; axis < 2; ++axis) {
        SCOPED_TRACE(axis);
        const std::vector<std::string>& row = lines[2 + axis];
        ASSERT_EQ(row.size(), 4u);
        EXPECT_EQ(row[0], std::to_string(axis + 1));
        const double lambda = values[order[axis]];
        EXPECT_NEAR(std::stod(row[1]), lambda, 0.01 * lambda);
        // Besides being near the reference, the text must be exactly the stored eigenvalue as
        // formatG writes it with 7 digits.
        EXPECT_EQ(row[1], formatG(view.ordination.eigenvalue[axis], 7));
        cumulative += lambda / trace * 100.0;
        EXPECT_NEAR(std::stod(row[2]), lambda / trace * 100.0, 0.1);
        EXPECT_NEAR(std::stod(row[3]), cumulative, 0.1);
        // The largest component fixes the eigenvector's free sign.
        int big = 0;
        // A component near zero could change sign through the small error of the iteration, so the
        // largest one decides.
        for (int d = 1; d < descriptors; ++d)
            if (std::fabs(vectors[d][order[axis]]) > std::fabs(vectors[big][order[axis]])) big = d;
        for (int l = 6; l < 6 + descriptors; ++l)
            if (lines[l][0] == "D" + std::to_string(big))
                sign[axis] = (std::stod(lines[l][1 + axis]) < 0) == (vectors[big][order[axis]] < 0) ? 1.0 : -1.0;
    }
    EXPECT_GT(cumulative, 80.0);  // the table is built so that the two axes matter
    for (int l = 6; l < 6 + descriptors; ++l) {
        SCOPED_TRACE(lines[l][0]);
        ASSERT_EQ(lines[l].size(), 3u);
        // The number in the label leads back to the reference row, so D3 is compared with row 3
        // wherever its line stands.
        const int d = std::stoi(lines[l][0].substr(1));
        // Line l shows the view's descriptor l - 6, and descriptorIndex gives the table column it
        // came from.
        EXPECT_EQ(lines[l][0], table.columnLabels[view.selection.descriptorIndex[l - 6]]);
        for (int axis = 0; axis < 2; ++axis) {
            const double lambda = values[order[axis]];
            // The fixed 5e-5 in the tolerance keeps the bound from shrinking away with a small
            // eigenvalue.
            EXPECT_NEAR(sign[axis] * std::stod(lines[l][1 + axis]), vectors[d][order[axis]] * std::sqrt(lambda),
                        2e-3 * std::sqrt(lambda) + 5e-5);
        }
    }

    // A zoom window's ordination holds no loadings: no report.
    ScatterViewData zoom = view;
    zoom.ordination.hasLoadings = false;
    EXPECT_FALSE(axesReportText(zoom).has_value());
}
