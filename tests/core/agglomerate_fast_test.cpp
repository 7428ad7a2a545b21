// The O(n^2) agglomeration against the plain scan: every strategy, distances and similarities,
// tie-heavy integer matrices, values without a number, beyond 1e38 and below 1e-36, signed
// zeros and infinities, from two objects to a few hundred. The seed of a failing case is in its
// trace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/cluster/agglomerate.h"
#include "core/cluster/agglomerate_fast.h"
#include "cluster_fixture.h"

namespace tamix {
namespace {

// Ties64 and Ties4096: whole numbers from 1, so that single linkage on them takes its
// spanning tree, with equal tree values often (64) or now and then (4096). NearLargest: values
// at the top of the single range, whose merged values in double fall just beyond it or round
// to its largest value.
enum class Values { FewIntegers, Reals, Undefined, Extremes, AllEqual, Ties64, Ties4096, NearLargest };

float draw(Values kind, bool similarity, std::mt19937& random) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const int r = static_cast<int>(random() % 100);
    switch (kind) {
    case Values::FewIntegers:
        return static_cast<float>((similarity ? -1 : 0) + static_cast<int>(random() % 4));
    case Values::Reals:
        return std::uniform_real_distribution<float>(similarity ? -0.2f : 0.0f, 10.0f)(random);
    case Values::Undefined:
        if (r < 8) return nan;
        if (r < 12) return r % 2 ? -0.0f : 0.0f;
        return static_cast<float>(random() % 6);
    case Values::Extremes:
        if (r < 10) return similarity ? 5e-37f : 2e38f;  // never passes
        if (r < 14) return similarity ? 1e-36f : 1e38f;  // just passes
        if (r < 17) return r % 2 ? inf : -inf;
        if (r < 20) return 3e38f;
        if (r < 25) return r % 2 ? -0.0f : 0.0f;
        return static_cast<float>(random() % 5) * 1e37f;
    case Values::AllEqual:
        return 2.0f;
    case Values::Ties64:
        return static_cast<float>(1 + random() % 64);
    case Values::Ties4096:
        return static_cast<float>(1 + random() % 4096);
    case Values::NearLargest: {
        const float largest = std::numeric_limits<float>::max();
        const float sign = r % 2 ? -1.0f : 1.0f;
        if (r < 40) return sign * largest;
        if (r < 60) return sign * std::nextafter(largest, 0.0f);
        if (r < 70) return sign * inf;
        return sign * largest * (0.5f + 0.1f * static_cast<float>(r % 5));
    }
    }
    return 0.0f;
}

bool sameHeight(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Runs both on the same matrix and compares merges, heights (bits), leaf order and labels.
void expectSame(int n, Strategy method, std::int16_t similarity, double alpha, Values kind, unsigned seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " n " << n << " method " << static_cast<int>(method)
                                    << " similarity " << similarity << " values " << static_cast<int>(kind));
    std::mt19937 random(seed);
    std::vector<float> values;
    for (std::int64_t e = 0; e < HugeArray::pairIndex(0, n); ++e) values.push_back(draw(kind, similarity == 1, random));
    const auto valueOf = [&](int si, int di) { return values[static_cast<std::size_t>(HugeArray::pairIndex(si, di))]; };

    test::ObjectsFixture plainFixture(n, similarity);
    auto plain = agglomerateReference(test::triangleOf(n, valueOf), plainFixture.selection, method, alpha, nullptr);
    ASSERT_TRUE(plain.has_value()) << plain.error().message();
    // Both row scans, alone and with the updates shared among threads from a few rows on.
    const AgglomerationOptions variants[] = {
        {ParallelOptions{1, SimdLevel::Baseline}, 4096},
        {ParallelOptions{1, SimdLevel::Avx2}, 4096},
        {ParallelOptions{3, SimdLevel::Baseline}, 8},
        {ParallelOptions{4, SimdLevel::Avx2}, 5},
    };
    for (const AgglomerationOptions& options : variants) {
        SCOPED_TRACE(testing::Message() << "threads " << options.parallel.threads << " shared from "
                                        << options.sharedRows << " avx2 "
                                        << (options.parallel.simd == SimdLevel::Avx2));
        test::ObjectsFixture fastFixture(n, similarity);
        auto fast = agglomerateFast(test::triangleOf(n, valueOf), fastFixture.selection, method, alpha, nullptr,
                                    options);
        ASSERT_TRUE(fast.has_value()) << fast.error().message();
        ASSERT_EQ(fast->merges.size(), plain->merges.size());
        for (std::size_t s = 0; s < plain->merges.size(); ++s) {
            const MergeStep& a = fast->merges[s];
            const MergeStep& b = plain->merges[s];
            ASSERT_TRUE(a.first == b.first && a.second == b.second && sameHeight(a.height, b.height))
                << "step " << s << ": (" << a.first << ", " << a.second << ", " << a.height << ") against (" << b.first
                << ", " << b.second << ", " << b.height << ")";
        }
        ASSERT_EQ(fast->leafOrder, plain->leafOrder);
        ASSERT_EQ(fastFixture.selection.objectIndex, plainFixture.selection.objectIndex);
        ASSERT_EQ(fastFixture.selection.labels, plainFixture.selection.labels);
    }
}

constexpr Values kKinds[] = {Values::FewIntegers, Values::Reals, Values::Undefined, Values::Extremes, Values::AllEqual};

TEST(AgglomerateFast, SmallMatricesOfEveryKind) {
    // 8 strategies x 2 kinds x 160 seeds, n from 2 to 41.
    for (const Strategy method : kAllStrategies)
        for (std::int16_t similarity : {0, 1})
            for (unsigned trial = 0; trial < 160; ++trial) {
                const unsigned seed = 100000u * static_cast<unsigned>(method) + 10000u * similarity + trial;
                const int n = 2 + static_cast<int>(trial * 7919u % 40u);
                const double alpha = trial % 3 == 0 ? 0.7 : 0.1 + 0.1 * (trial % 9);
                expectSame(n, method, similarity, alpha, kKinds[trial % 5], seed);
                if (HasFatalFailure()) return;
            }
}

TEST(AgglomerateFast, LargerMatrices) {
    for (const Strategy method : kAllStrategies)
        for (std::int16_t similarity : {0, 1})
            for (int n : {97, 180, 300}) {
                for (Values kind : {Values::FewIntegers, Values::Reals}) {
                    const unsigned seed = 7u * static_cast<unsigned>(method) + 3u * similarity +
                                          static_cast<unsigned>(n);
                    expectSame(n, method, similarity, 0.7, kind, seed);
                    if (HasFatalFailure()) return;
                }
            }
}

TEST(AgglomerateFast, SingleLinkageFromTheSpanningTreeKeepsTheScansOrderOfTies) {
    for (std::int16_t similarity : {0, 1})
        for (int n : {12, 40, 150, 400})
            for (Values kind : {Values::Ties64, Values::Ties4096}) {
                for (unsigned trial = 0; trial < (n < 100 ? 40u : 3u); ++trial) {
                    const unsigned seed = 1000u * static_cast<unsigned>(n) + 10u * trial + similarity;
                    expectSame(n, Strategy::Single, similarity, 0.7, kind, seed);
                    if (HasFatalFailure()) return;
                }
            }
}

TEST(AgglomerateFast, MergedValuesAtTheTopOfTheSingleRangeRoundAsThePlainScans) {
    // Similarities pass there, so whether a merged value becomes an infinity or the largest
    // single value decides later merges; opposite infinities make values without a number.
    for (const Strategy method : kAllStrategies)
        for (std::int16_t similarity : {0, 1})
            for (int n : {24, 90}) {
                for (unsigned trial = 0; trial < 6; ++trial) {
                    const unsigned seed = 500u * static_cast<unsigned>(method) + 50u * similarity + trial +
                                          static_cast<unsigned>(n);
                    expectSame(n, method, similarity, trial % 2 ? 0.7 : 0.4, Values::NearLargest, seed);
                    if (HasFatalFailure()) return;
                }
            }
}

TEST(AgglomerateFast, CaptionsAndPumpsAreThoseOfThePlainScan) {
    for (int n : {2, 5, 120}) {
        SCOPED_TRACE(n);
        const auto value = [](int si, int di) { return static_cast<float>((si * 7 + di * 3) % 11); };
        test::ObjectsFixture a(n);
        test::ObjectsFixture b(n);
        test::RecordingProgress plain;
        test::RecordingProgress fast;
        ASSERT_TRUE(
            agglomerateReference(test::triangleOf(n, value), a.selection, Strategy::Average, 0.7, &plain).has_value());
        ASSERT_TRUE(
            agglomerateFast(test::triangleOf(n, value), b.selection, Strategy::Average, 0.7, &fast).has_value());
        EXPECT_EQ(fast.captions, plain.captions);
        EXPECT_EQ(fast.pumps, plain.pumps);
    }
}

}  // namespace
}  // namespace tamix
