// The vector and multi-threaded resemblance against the plain per-pair loop: every coefficient,
// both orientations, both instruction sets, several thread counts, on data with zeros, ties,
// negative values, signed zeros and values without a number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/recording_progress.h"
#include "core/document/resemblance.h"
#include "core/document/resemblance_fast.h"
#include "table_fixture.h"

using namespace tamix;
using tamix::test::makeTable;
using tamix::test::selectAll;

namespace {

using tamix::test::RecordingProgress;

// SmallIntegers gives many zeros and ties, Signed adds negative values, Wide gives fractions that
// hardly ever tie, and Special mixes in the values that ordinary arithmetic does not survive.
enum class Data { SmallIntegers, Signed, Wide, Special };

// The generator is taken by reference and moves on with each call, so two calls in a row give
// different values. The standard leaves the distributions' algorithms open, so a seed repeats a
// table only with the same standard library.
std::vector<float> randomValues(Data kind, int count, std::mt19937& gen) {
    std::uniform_int_distribution<int> small(0, 3);
    std::uniform_int_distribution<int> signedSmall(-2, 2);
    std::normal_distribution<float> wide(0.0f, 100.0f);
    // Twenty equal chances: 0 to 3 give one special value each, 5% apiece, 4 to 7 give a plain
    // zero, 20%, and the other twelve give halves from -1 to 1. The 3e38 is finite, but doubling
    // it passes the float limit of about 3.4e38, so a sum kept in float overflows.
    std::uniform_int_distribution<int> pick(0, 19);
    std::vector<float> v;
    for (int i = 0; i < count; ++i) {
        switch (kind) {
        case Data::SmallIntegers:
            v.push_back(static_cast<float>(small(gen)));
            break;
        case Data::Signed:
            v.push_back(static_cast<float>(signedSmall(gen)));
            break;
        case Data::Wide:
            v.push_back(wide(gen));
            break;
        case Data::Special: {
            const int p = pick(gen);
            if (p == 0) v.push_back(-0.0f);
            else if (p == 1) v.push_back(std::numeric_limits<float>::quiet_NaN());
            else if (p == 2) v.push_back(std::numeric_limits<float>::infinity());
            else if (p == 3) v.push_back(3e38f);
            else if (p < 8) v.push_back(0.0f);
            else v.push_back(static_cast<float>(signedSmall(gen)) * 0.5f);
            break;
        }
        }
    }
    return v;
}

// Same bits, or NaN on both sides: which of two NaN operands an instruction passes on is the
// compiler's choice of operand order even in the plain loop, so the payload is not compared.
bool sameValue(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    // Comparing bits leaves no tolerance and also tells 0.0 from -0.0, which the == operator
    // treats as equal.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

// The plain loop runs once for each table, orientation and coefficient, and its result is the
// yardstick for all four variants of instruction set and thread count.
TEST(ResemblanceFast, EveryCoefficientMatchesThePlainLoop) {
    struct Shape {
        int objects, descriptors;
    };
    // One object gives no pairs, and zero descriptors give sums over nothing. Column orientation
    // swaps the roles, so {5, 0} also becomes no objects with five descriptors. 16 is a multiple
    // of the eight floats in an AVX2 register and 17 is one over, which leaves a remainder to
    // handle.
    const Shape shapes[] = {{1, 3}, {5, 0}, {2, 1}, {3, 2}, {16, 7}, {17, 3}, {34, 50}, {70, 13}, {133, 9}};
    std::vector<ParallelOptions> variants;
    for (SimdLevel simd : {SimdLevel::Baseline, SimdLevel::Avx2})
        for (int threads : {1, 3}) variants.push_back(ParallelOptions{threads, simd});
    unsigned seed = 1000;
    for (const Shape& shape : shapes) {
        for (Data kind : {Data::SmallIntegers, Data::Signed, Data::Wide, Data::Special}) {
            // Each table has its own seed, so the seed in a failure trace identifies shape and
            // kind: 1001 to 1004 are the four kinds of the first shape, and 1006 is {5, 0} with
            // Signed.
            std::mt19937 gen(++seed);
            const DataTable t = makeTable(shape.objects, shape.descriptors,
                                          randomValues(kind, shape.objects * shape.descriptors, gen));
            for (const Orientation orientation : {Orientation::Rows, Orientation::Columns}) {
                for (const Coefficient id : kAllCoefficients) {
                    SCOPED_TRACE("seed " + std::to_string(seed) + " coefficient " + coefficientCode(id) +
                                 " orientation " + test::orientationName(orientation));
                    OptionSettings plainSettings;
                    plainSettings.resemblance = id;
                    plainSettings.orientation = orientation;
                    Selection plainSelection = selectAll(t, orientation);
                    auto plain = computeResemblanceReference(plainSelection, plainSettings, nullptr);
                    ASSERT_TRUE(plain);
                    for (const ParallelOptions& options : variants) {
                        SCOPED_TRACE("threads " + std::to_string(options.threads) + " avx2 " +
                                     std::to_string(options.simd == SimdLevel::Avx2));
                        // Settings and selection are made afresh for each variant, because the
                        // computation can write to both and one run must not influence the next.
                        OptionSettings s;
                        s.resemblance = id;
                        s.orientation = orientation;
                        Selection sel = selectAll(t, orientation);
                        auto fast = computeResemblance(sel, s, nullptr, options);
                        ASSERT_TRUE(fast);
                        const ResemblanceMatrix& fastMatrix = fast->matrix;
                        const ResemblanceMatrix& plainMatrix = plain->matrix;
                        // The counts must agree before the loop, which indexes both matrices by
                        // the same pair number.
                        ASSERT_EQ(fastMatrix.count(), plainMatrix.count());
                        // Only the first three differing pairs are printed; the rest are just
                        // counted, so a broken coefficient does not flood the log with thousands
                        // of lines.
                        int differing = 0;
                        for (std::int64_t e = 0; e < fastMatrix.count(); ++e)
                            if (!sameValue(fastMatrix[e], plainMatrix[e]) && ++differing < 4)
                                ADD_FAILURE() << "pair " << e << ": " << fastMatrix[e] << " against " << plainMatrix[e];
                        EXPECT_EQ(differing, 0);
                        // The selection's similarity flag is a result too, set by the computation,
                        // and has to agree along with the code and parameters.
                        EXPECT_EQ(sel.similarity, plainSelection.similarity);
                        EXPECT_EQ(fast->code, plain->code);
                        EXPECT_EQ(fast->firstParameter, plain->firstParameter);
                        EXPECT_EQ(fast->secondParameter, plain->secondParameter);
                    }
                }
            }
        }
    }
}

// One pair at a time, in either order, from the object-major copy: the plain loop's bits.
TEST(ResemblanceFast, PairsOneAtATimeMatchThePlainLoop) {
    struct Shape {
        int objects, descriptors;
    };
    // The largest shape has 34 * 33 / 2 = 561 pairs by rows. {2, 1} by columns is a single object,
    // so the pair loop does not run.
    const Shape shapes[] = {{2, 1}, {3, 2}, {17, 3}, {34, 50}};
    unsigned seed = 2000;
    for (const Shape& shape : shapes) {
        for (Data kind : {Data::SmallIntegers, Data::Signed, Data::Wide, Data::Special}) {
            std::mt19937 gen(++seed);
            const DataTable t = makeTable(shape.objects, shape.descriptors,
                                          randomValues(kind, shape.objects * shape.descriptors, gen));
            for (const Orientation orientation : {Orientation::Rows, Orientation::Columns}) {
                for (const Coefficient id : kAllCoefficients) {
                    SCOPED_TRACE("seed " + std::to_string(seed) + " coefficient " + coefficientCode(id) +
                                 " orientation " + test::orientationName(orientation));
                    OptionSettings s;
                    s.resemblance = id;
                    s.orientation = orientation;
                    // With a transformation set, the pair values match only if the copy holds the
                    // transformed data and not the raw table.
                    s.transformation = TransformFlag::StandardizeColumns;
                    Selection sel = selectAll(t, orientation);
                    auto plain = computeResemblanceReference(sel, s, nullptr);
                    ASSERT_TRUE(plain);
                    // This gets a new selection, since the reference run has already written its
                    // similarity into the other one. That written value is what the next check
                    // compares with.
                    auto pairs = PairResemblance::make(selectAll(t, orientation), s);
                    ASSERT_TRUE(pairs);
                    EXPECT_EQ(pairs->similarity(), sel.similarity == 1);
                    EXPECT_EQ(pairs->coefficient(), id);
                    const int n = sel.objectCount;
                    ASSERT_EQ(pairs->objects(), n);
                    int differing = 0;
                    for (int k = 1; k < n; ++k)
                        for (int i = 0; i < k; ++i) {
                            const float want = plain->matrix.AtPair(i, k);
                            // Both orders are compared with the one stored value, and a pair that
                            // fails in either order counts once.
                            if ((!sameValue(pairs->at(i, k), want) || !sameValue(pairs->at(k, i), want)) &&
                                ++differing < 4)
                                ADD_FAILURE()
                                    << "pair " << i << ", " << k << ": " << pairs->at(i, k) << " against " << want;
                        }
                    EXPECT_EQ(differing, 0);
                }
            }
        }
    }
}

// Whatever the thread count, the caller sees the plain loop's captions, in its order, and as
// many pump points as it has for a matrix of this size.
TEST(ResemblanceFast, CaptionsAndPumpsAreThoseOfThePlainLoop) {
    std::mt19937 gen(7);
    // The sizes run from no pairs at all to 300 * 299 / 2 = 44850. With two objects there is one
    // pair for up to five threads, and threads left without work must not change the captions or
    // pumps.
    for (int n : {1, 2, 4, 57, 300}) {
        SCOPED_TRACE(n);
        const DataTable t = makeTable(n, 5, randomValues(Data::Wide, n * 5, gen));
        OptionSettings s;
        s.resemblance = Coefficient::Euclidic;
        Selection a = selectAll(t, Orientation::Rows);
        RecordingProgress plain;
        ASSERT_TRUE(computeResemblanceReference(a, s, &plain));
        for (int threads : {1, 2, 5}) {
            SCOPED_TRACE(threads);
            Selection b = selectAll(t, Orientation::Rows);
            RecordingProgress fast;
            ASSERT_TRUE(computeResemblance(b, s, &fast, ParallelOptions{threads, bestSimdLevel()}));
            EXPECT_EQ(fast.captions, plain.captions);
            EXPECT_EQ(fast.pumps, plain.pumps);
        }
    }
}

TEST(ResemblanceFast, CancelAtAPumpStopsEveryThread) {
    std::mt19937 gen(8);
    // 600 objects make 179700 pairs, enough work for the run to reach the fortieth pump; with too
    // few pumps it would finish and the test would fail.
    const int n = 600;
    const DataTable t = makeTable(n, 20, randomValues(Data::Wide, n * 20, gen));
    for (int at : {1, 5, 40}) {
        SCOPED_TRACE(at);
        OptionSettings s;
        s.resemblance = Coefficient::Correlation;
        Selection sel = selectAll(t, Orientation::Rows);
        // A value other than the 0 and 1 used for distances and similarities, so any write to the
        // field by the cancelled run shows up.
        sel.similarity = 3;
        RecordingProgress progress(0, at);
        auto r = computeResemblance(sel, s, &progress, ParallelOptions{4, bestSimdLevel()});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().code, ErrorCode::Cancelled);
        // The count stops exactly at the cancelling pump: the caller is not pumped again while the
        // threads wind down.
        EXPECT_EQ(progress.pumps, at);
        EXPECT_EQ(sel.similarity, 3);
    }
}
