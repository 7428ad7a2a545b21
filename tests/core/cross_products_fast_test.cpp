// The vector and multi-threaded cross-product matrix of principal components against the plain
// loop, on both instruction sets and several thread counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/recording_progress.h"
#include "core/ordination/cross_products_fast.h"
#include "core/ordination/principal_components.h"

using namespace tamix;

namespace {

using tamix::test::RecordingProgress;

// Fills the matrix descriptor by descriptor from the caller's generator, so one seed gives the
// same data again. With special set, a second draw from 0 to 29 replaces four outcomes in thirty
// by NaN, minus infinity, negative zero or 3e38. The last is still finite as a float, but adding
// two of them exceeds the float range.
HugeArray randomWorking(int descriptors, int objects, bool special, std::mt19937& gen) {
    HugeArray x = *HugeArray::matrix(descriptors, objects);
    std::normal_distribution<float> value(0.0f, 10.0f);
    std::uniform_int_distribution<int> pick(0, 29);
    for (int d = 0; d < descriptors; ++d)
        for (int o = 0; o < objects; ++o) {
            float v = value(gen);
            if (special) {
                const int p = pick(gen);
                if (p == 0) v = std::numeric_limits<float>::quiet_NaN();
                else if (p == 1) v = -std::numeric_limits<float>::infinity();
                else if (p == 2) v = -0.0f;
                else if (p == 3) v = 3e38f;
            }
            x.At(d, o) = v;
        }
    return x;
}

// Compares bits rather than using ==, which would call 0.0f and -0.0f equal and so hide a lost
// sign of zero. Two NaNs match whatever their payload; a NaN against a number still counts as a
// difference.
bool sameValue(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return true;  // the payload is the compiler's choice
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST(CrossProductsFast, MatchesThePlainLoop) {
    struct Shape {
        int descriptors, objects;
    };
    // 150 x 300: several tiles, objects in several chunks, a last panel and a last row group
    // that are not full.
    const Shape shapes[] = {{1, 3}, {2, 2}, {9, 5}, {17, 40}, {40, 131}, {75, 9}, {150, 300}};
    // Raised before each data set, so the seven shapes with and without special values use seeds
    // 501 to 514. The trace prints the seed, which is enough to rebuild a failing matrix.
    unsigned seed = 500;
    for (const Shape& shape : shapes)
        for (bool special : {false, true}) {
            std::mt19937 gen(++seed);
            SCOPED_TRACE("seed " + std::to_string(seed));
            const HugeArray x = randomWorking(shape.descriptors, shape.objects, special, gen);
            ProgressTracker plainTracker(nullptr);
            auto plain = computeCrossProducts(x, plainTracker);
            ASSERT_TRUE(plain);
            for (SimdLevel simd : {SimdLevel::Baseline, SimdLevel::Avx2})
                for (int threads : {1, 4}) {
                    SCOPED_TRACE("threads " + std::to_string(threads));
                    ProgressTracker tracker(nullptr);
                    auto fast = computeCrossProductsFast(x, tracker, ParallelOptions{threads, simd});
                    ASSERT_TRUE(fast);
                    // Has to hold before the loop below, which indexes both arrays with the same
                    // e. Differences are then counted and reported as one number per run instead
                    // of one failure per element.
                    ASSERT_EQ(fast->offDiagonal.count(), plain->offDiagonal.count());
                    int differing = 0;
                    for (std::int64_t e = 0; e < fast->offDiagonal.count(); ++e)
                        if (!sameValue(fast->offDiagonal[e], plain->offDiagonal[e])) ++differing;
                    for (int d = 0; d < shape.descriptors; ++d)
                        if (!sameValue(fast->diagonal[d], plain->diagonal[d])) ++differing;
                    EXPECT_EQ(differing, 0);
                }
        }
}

TEST(CrossProductsFast, CaptionsPumpsAndCancelAreThoseOfThePlainLoop) {
    std::mt19937 gen(3);
    const HugeArray x = randomWorking(300, 7, false, gen);
    RecordingProgress plainProgress;
    ProgressTracker plainTracker(&plainProgress);
    ASSERT_TRUE(computeCrossProducts(x, plainTracker));
    RecordingProgress fastProgress;
    ProgressTracker fastTracker(&fastProgress);
    ASSERT_TRUE(computeCrossProductsFast(x, fastTracker, ParallelOptions{3, bestSimdLevel()}));
    EXPECT_EQ(fastProgress.captions, plainProgress.captions);
    EXPECT_EQ(fastProgress.pumps, plainProgress.pumps);

    // The recorder gets 4 as its second argument, and exactly four pumps are expected below. The
    // run must therefore end as Cancelled without pumping again, although three threads share the
    // work.
    RecordingProgress stop(0, 4);
    ProgressTracker stopTracker(&stop);
    auto r = computeCrossProductsFast(x, stopTracker, ParallelOptions{3, bestSimdLevel()});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, ErrorCode::Cancelled);
    EXPECT_EQ(stop.pumps, 4);
}
