// The vector axes of principal components (the products over the stored triangle, power
// iteration, eigenvalues, loadings, deflation and scores) against the plain loops, on both
// instruction sets and several thread counts, and the whole analysis against its plain form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/ordination/principal_axes_fast.h"
#include "core/ordination/principal_components.h"
#include "support/recording_progress.h"

using namespace tamix;

namespace {

using tamix::test::RecordingProgress;

enum class Kind { Spread, Cancelling, Extreme, NonFinite, Flat, Sparse };

// Descriptors of decreasing spread (Spread: the iteration settles after some steps); the same
// with every fifth value +-1e8, so that the sums cancel and any change of their order shows in
// the stored floats (Cancelling); with -0, subnormal and huge values among them (Extreme) or
// with NaN and infinities (NonFinite); or nearly equal spreads that leave the iteration at its
// cap (Flat); or mostly zeros, with every seventh descriptor zero throughout (Sparse).
HugeArray randomWorking(int descriptors, int objects, Kind kind, std::mt19937& gen) {
    HugeArray x = *HugeArray::matrix(descriptors, objects);
    std::normal_distribution<float> value(0.0f, 1.0f);
    std::uniform_int_distribution<int> pick(0, 29);
    for (int d = 0; d < descriptors; ++d)
        for (int o = 0; o < objects; ++o) {
            const float spread = kind == Kind::Flat ? 1.0f + 0.001f * static_cast<float>(d) : 10.0f / (1.0f + d);
            float v = spread * value(gen);
            const int p = pick(gen);
            if (kind == Kind::Cancelling) {
                if (p % 5 == 0) v = p % 2 == 0 ? 1e8f : -1e8f;
            } else if (kind == Kind::Extreme) {
                if (p == 0) v = -0.0f;
                else if (p == 1) v = 1e-40f;
                else if (p == 2) v = 2e15f;
                else if (p == 3) v = -1e-30f;
            } else if (kind == Kind::Sparse) {
                if (d % 7 == 3 || p < 20) v = 0.0f;
            } else if (kind == Kind::NonFinite) {
                if (p == 0) v = std::numeric_limits<float>::quiet_NaN();
                else if (p == 1) v = -std::numeric_limits<float>::infinity();
            }
            x.At(d, o) = v;
        }
    return x;
}

int finiteScores(const Ordination& o) {
    int finite = 0;
    for (const auto& axis : o.scores)
        for (float s : axis) finite += std::isfinite(s);
    return finite;
}

bool sameValue(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return true;  // the payload is the compiler's choice
    return std::memcmp(&a, &b, sizeof a) == 0;
}

int differences(const Ordination& a, const Ordination& b) {
    int differing = 0;
    for (int axis = 0; axis < 2; ++axis) {
        if (a.loadings[axis].size() != b.loadings[axis].size() || a.scores[axis].size() != b.scores[axis].size())
            return -1;
        for (std::size_t d = 0; d < a.loadings[axis].size(); ++d)
            differing += !sameValue(a.loadings[axis][d], b.loadings[axis][d]);
        for (std::size_t o = 0; o < a.scores[axis].size(); ++o)
            differing += !sameValue(a.scores[axis][o], b.scores[axis][o]);
        differing += !sameValue(a.scoreMax[axis], b.scoreMax[axis]) + !sameValue(a.scoreMin[axis], b.scoreMin[axis]) +
                     !sameValue(a.eigenvalue[axis], b.eigenvalue[axis]);
    }
    const bool traceSame = (std::isnan(a.trace) && std::isnan(b.trace)) || a.trace == b.trace;
    return differing + !traceSame + (a.hasLoadings != b.hasLoadings);
}

}  // namespace

bool sameDouble(double a, double b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The scores' double sums themselves, before any rounding to float could hide a change of their
// order: against the plain loop written out here.
TEST(PrincipalAxesFast, ScoreSumsAreThePlainSums) {
    std::mt19937 gen(41);
    std::normal_distribution<double> normal(0.0, 1.0);
    // 21 descriptors of 1100 objects (shares of 512 and a part), with large values.
    const HugeArray x = randomWorking(21, 1100, Kind::Cancelling, gen);
    std::vector<double> unit0(21), unit1(21);
    for (int d = 0; d < 21; ++d) {
        unit0[d] = normal(gen);
        unit1[d] = normal(gen);
    }
    const double s = std::sqrt(1099.0);
    std::vector<double> plain0(1100), plain1(1100);
    for (int o = 0; o < 1100; ++o) {
        double a = 0.0, b = 0.0;
        for (int d = 0; d < 21; ++d) {
            a += static_cast<double>(x.At(d, o)) * unit0[d] / s;
            b += static_cast<double>(x.At(d, o)) * unit1[d] / s;
        }
        plain0[o] = a;
        plain1[o] = b;
    }
    for (SimdLevel simd : {SimdLevel::Baseline, SimdLevel::Avx2})
        for (int threads : {1, 3}) {
            SCOPED_TRACE(threads);
            std::vector<double> score0(1100), score1(1100);
            axisScores(x, unit0.data(), unit1.data(), s, score0.data(), score1.data(), ParallelOptions{threads, simd});
            int differing = 0;
            for (int o = 0; o < 1100; ++o)
                differing += !sameDouble(score0[o], plain0[o]) + !sameDouble(score1[o], plain1[o]);
            EXPECT_EQ(differing, 0);
        }
}

namespace {

// The whole analysis of x in both forms: the same bits and the same captions. The plain form's
// result.
Ordination expectSameAsPlain(const HugeArray& x) {
    Ordination plain, fast;
    RecordingProgress plainProgress, fastProgress;
    EXPECT_TRUE(computePrincipalComponentsPlain(x, plain, &plainProgress));
    EXPECT_TRUE(computePrincipalComponents(x, fast, &fastProgress));
    EXPECT_EQ(differences(fast, plain), 0);
    EXPECT_EQ(fastProgress.captions, plainProgress.captions);
    return plain;
}

}  // namespace

TEST(PrincipalAxesFast, WholeAnalysisMatchesThePlainForm) {
    std::mt19937 gen(11);
    const HugeArray x = randomWorking(130, 700, Kind::Spread, gen);
    expectSameAsPlain(x);
}

namespace {

// A cross-product matrix filled directly: normal values, with rows of large values of both
// signs whose sums cancel, and with -0, subnormal, huge, NaN and infinite elements when asked.
CrossProductMatrix randomCrossProducts(int n, bool special, std::mt19937& gen) {
    CrossProductMatrix s;
    s.offDiagonal = *HugeArray::triangle(n);
    s.diagonal.assign(n, 0.0f);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::uniform_int_distribution<int> pick(0, 39);
    auto value = [&] {
        const int k = pick(gen);
        if (special) {
            if (k == 0) return std::numeric_limits<float>::quiet_NaN();
            if (k == 1) return std::numeric_limits<float>::infinity();
            if (k == 2) return -0.0f;
            if (k == 3) return 1e-40f;
            if (k == 4) return 3e38f;
        }
        return static_cast<float>(normal(gen) * (k < 8 ? 1e9 : 1.0));
    };
    for (int e = 1; e < n; ++e)
        for (int d = 0; d < e; ++d) s.offDiagonal.AtPair(d, e) = value();
    for (int d = 0; d < n; ++d) s.diagonal[d] = value();
    return s;
}

int differingElements(const CrossProductMatrix& a, const CrossProductMatrix& b) {
    int differing = 0;
    for (std::int64_t k = 0; k < a.offDiagonal.count(); ++k)
        differing += !sameValue(a.offDiagonal[k], b.offDiagonal[k]);
    for (std::size_t d = 0; d < a.diagonal.size(); ++d) differing += !sameValue(a.diagonal[d], b.diagonal[d]);
    return differing;
}

}  // namespace

// The products over the triangle against the plain loop through at(), as doubles, on shapes
// that cross the tiles' edges: one tile, a last tile of rows that are not a whole lane group,
// tiny tiles, and waves shared among threads.
TEST(PrincipalAxesFast, ProductsAreThePlainSums) {
    struct Case {
        int n, tile, threads;
        bool special;
    };
    const Case cases[] = {{1, 4, 1, false},   {2, 4, 1, true},    {4, 4, 1, false},    {5, 4, 1, false},
                          {7, 4, 1, true},    {37, 8, 1, false},  {37, 128, 1, true},  {64, 12, 1, false},
                          {301, 8, 3, false}, {301, 12, 3, true}, {258, 16, 4, false}, {530, 128, 3, true}};
    unsigned seed = 70;
    for (const Case& c : cases) {
        std::mt19937 gen(++seed);
        SCOPED_TRACE("n " + std::to_string(c.n) + " tile " + std::to_string(c.tile) + " seed " + std::to_string(seed));
        const CrossProductMatrix s = randomCrossProducts(c.n, c.special, gen);
        std::normal_distribution<double> normal(0.0, 1.0);
        std::vector<double> v(c.n);
        for (double& x : v) x = normal(gen);
        std::vector<double> plainProducts(c.n), plainSums(c.n);
        for (int d = 0; d < c.n; ++d) {
            double product = 0.0, sum = 0.0;
            for (int e = 0; e < c.n; ++e) {
                product += static_cast<double>(s.at(d, e)) * v[e];
                sum += static_cast<double>(s.at(d, e));
            }
            plainProducts[d] = product;
            plainSums[d] = sum;
        }
        for (SimdLevel simd : {SimdLevel::Baseline, SimdLevel::Avx2}) {
            std::vector<double> products(c.n, 7.0), sums(c.n, 7.0);
            packedProducts(s, v.data(), products.data(), c.tile, ParallelOptions{c.threads, simd});
            packedProducts(s, nullptr, sums.data(), c.tile, ParallelOptions{c.threads, simd});
            int differing = 0;
            for (int d = 0; d < c.n; ++d)
                differing += !sameDouble(products[d], plainProducts[d]) + !sameDouble(sums[d], plainSums[d]);
            EXPECT_EQ(differing, 0);
        }
    }
}

// The vector axes against the plain loops: the ordination, the captions, the pump points and the
// deflated matrix each leaves behind; tiles of the products from a lane group to the default,
// 37 descriptors in whole tiles and a part, 1300 objects with the scores in three shares, and
// from 256 descriptors on the waves of tiles shared out among threads.
TEST(PrincipalAxesFast, MatchThePlainLoops) {
    struct Shape {
        int descriptors, objects;
        Kind kind;
        int tile;
    };
    const Shape shapes[] = {{16, 40, Kind::Spread, kPackedTile},
                            {37, 1300, Kind::Spread, kPackedTile},
                            {37, 1300, Kind::Cancelling, 8},
                            {45, 30, Kind::Sparse, 8},
                            {290, 25, Kind::Sparse, kPackedTile},
                            {3, 4, Kind::NonFinite, kPackedTile},
                            {300, 50, Kind::Spread, kPackedTile},
                            {1, 3, Kind::Spread, 4},
                            {2, 2, Kind::Spread, 4},
                            {5, 9, Kind::NonFinite, 4},
                            {37, 1300, Kind::Extreme, 8},
                            {23, 60, Kind::Flat, 8},
                            {70, 15, Kind::Extreme, 128},
                            {50, 40, Kind::Cancelling, 12},
                            {301, 50, Kind::Spread, 16},
                            {301, 20, Kind::Flat, 128},
                            {263, 30, Kind::Cancelling, 8},
                            {260, 12, Kind::NonFinite, 20}};
    unsigned seed = 1200;
    for (const Shape& shape : shapes) {
        std::mt19937 gen(++seed);
        SCOPED_TRACE("seed " + std::to_string(seed));
        const HugeArray x = randomWorking(shape.descriptors, shape.objects, shape.kind, gen);
        ProgressTracker crossTracker(nullptr);
        const auto s = computeCrossProducts(x, crossTracker);
        ASSERT_TRUE(s);

        CrossProductMatrix plainS = *s;
        Ordination plain = *allocateOrdination(shape.descriptors, shape.objects);
        RecordingProgress plainProgress;
        ProgressTracker plainTracker(&plainProgress, 1);
        ASSERT_TRUE(computeAxes(plainS, x, plain, plainTracker));
        if (shape.kind != Kind::NonFinite) {
            EXPECT_GT(finiteScores(plain), shape.objects);
        }

        for (SimdLevel simd : {SimdLevel::Baseline, SimdLevel::Avx2})
            for (int threads : {1, 3}) {
                SCOPED_TRACE("threads " + std::to_string(threads));
                CrossProductMatrix packedS = *s;
                Ordination packed = *allocateOrdination(shape.descriptors, shape.objects);
                RecordingProgress packedProgress;
                ProgressTracker packedTracker(&packedProgress, 1);
                ASSERT_TRUE(
                    computeAxesFast(packedS, x, packed, packedTracker, ParallelOptions{threads, simd}, shape.tile));
                EXPECT_EQ(differences(packed, plain), 0);
                EXPECT_EQ(differingElements(packedS, plainS), 0);
                EXPECT_EQ(packedProgress.captions, plainProgress.captions);
                EXPECT_EQ(packedProgress.pumps, plainProgress.pumps);
            }
    }
}

// A pump point that cancels stops the fast iteration where it stops the plain one: in the first
// product, in a later one and in the second axis.
TEST(PrincipalAxesFast, CancelAtThePlainLoopsPumpPoint) {
    std::mt19937 gen(8);
    const HugeArray x = randomWorking(40, 30, Kind::Flat, gen);
    ProgressTracker crossTracker(nullptr);
    const auto s = computeCrossProducts(x, crossTracker);
    ASSERT_TRUE(s);
    for (int at : {1, 39, 41, 1000, 2030}) {
        SCOPED_TRACE(at);
        RecordingProgress plainStop(0, at), packedStop(0, at);
        ProgressTracker plainTracker(&plainStop, 1), packedTracker(&packedStop, 1);
        CrossProductMatrix plainS = *s, packedS = *s;
        Ordination plain = *allocateOrdination(40, 30), packed = *allocateOrdination(40, 30);
        const auto plainResult = computeAxes(plainS, x, plain, plainTracker);
        const auto packedResult = computeAxesFast(packedS, x, packed, packedTracker, {}, 8);
        ASSERT_FALSE(plainResult);
        ASSERT_FALSE(packedResult);
        EXPECT_EQ(packedResult.error().code, ErrorCode::Cancelled);
        EXPECT_EQ(packedStop.pumps, plainStop.pumps);
        EXPECT_EQ(packedStop.captions, plainStop.captions);
    }
}

// The whole analysis of many descriptors of a few objects: rows of tiles of the default size
// and a last row of tiles 7 rows high.
TEST(PrincipalAxesFast, WholeAnalysisOfManyDescriptors) {
    const int n = 16 * kPackedTile + 7;
    std::mt19937 gen(static_cast<unsigned>(n));
    const HugeArray x = randomWorking(n, 6, Kind::Spread, gen);
    EXPECT_GT(finiteScores(expectSameAsPlain(x)), 6);
}
