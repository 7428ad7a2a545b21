/*
 * Checks computeResemblance against values worked out by hand, then against
 * computeResemblanceReference on random tables. Tests of a single pair go through pairValue, which
 * makes a two-row table of two vectors, runs the computation and hands back the pair's value, with
 * the selection and the full result if asked. The others build table and selection themselves,
 * because they need more objects, columns as objects, a progress or an error. Besides the matrix
 * they check what the call leaves behind: the selection's similarity, the caller's settings, the
 * captions and pumps, and the state after a cancel.
 */
#include "support/recording_progress.h"
#include "core/document/resemblance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "table_fixture.h"

using namespace tamix;
using tamix::test::makeTable;
using tamix::test::selectAll;

namespace {

// Records every caption and pump; cancels at the given caption or pump (1-based, 0 = never).
using tamix::test::RecordingProgress;

// Objects as the rows of a table (row analysis).
DataTable objectsAsRows(const std::vector<std::vector<float>>& objects) {
    std::vector<float> values;
    // The vectors are laid end to end, one row after the other, while the column count comes from
    // the first one alone. So there must be at least one object, and each must be as long as the
    // first: {1,2} and {4,6} become 1 2 4 6 in two rows of two.
    for (const auto& o : objects) values.insert(values.end(), o.begin(), o.end());
    return makeTable(static_cast<int>(objects.size()), static_cast<int>(objects.front().size()), values);
}

OptionSettings coefficient(Coefficient id, TransformFlags transformation = {}) {
    OptionSettings s;
    s.resemblance = id;
    s.transformation = transformation;
    return s;
}

// The value of the one pair of two objects.
// The coefficient the computation reports goes to *result.
float pairValue(const std::vector<float>& a, const std::vector<float>& b, const OptionSettings& s,
                Selection* used = nullptr, Resemblance* result = nullptr) {
    // The first vector becomes object 0 and the second object 1, so the matrix holds the single
    // pair (0, 1).
    const DataTable t = objectsAsRows({a, b});
    Selection sel = selectAll(t, Orientation::Rows);
    auto r = computeResemblance(sel, s, nullptr);
    // An EXPECT does not stop the function, so a failed computation is reported with its message
    // and still has to return something. The -12345 below is a value none of the callers expects,
    // so their own comparison fails too.
    EXPECT_TRUE(r) << (r ? "" : r.error().message());
    if (used) *used = sel;
    if (!r) return -12345.0f;
    // The value must be read before the next line, which may move the matrix out of r.
    const float value = r->matrix.AtPair(0, 1);
    if (result) *result = std::move(*r);
    return value;
}

}  // namespace

TEST(Resemblance, PresenceAbsenceCoefficients) {
    // (1,1,0,0) and (1,0,1,0): a = 1, b+c = 2, d = 1; value w(b+c) / (a + w(b+c) + v d).
    struct Case {
        Coefficient id;
        const char* code;
        double w, v, want;
    };
    // Each want follows from the formula with a = 1, b+c = 2, d = 1. For Pirktl, w = 0.5 and v = 1
    // give 1 / (1 + 1 + 1) = 1/3; for Sokal, w = 2 and v = 0 give 4 / (1 + 4) = 4/5.
    const Case cases[] = {
        {Coefficient::Sneath, "Sn", 1.0, 1.0, 2.0 / 4.0}, {Coefficient::Rogers, "Ro", 2.0, 1.0, 4.0 / 6.0},
        {Coefficient::Pirktl, "Pi", 0.5, 1.0, 1.0 / 3.0}, {Coefficient::Jaccard, "Ja", 1.0, 0.0, 2.0 / 3.0},
        {Coefficient::Sokal, "So", 2.0, 0.0, 4.0 / 5.0},  {Coefficient::Soerensen, "No", 0.5, 0.0, 1.0 / 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        OptionSettings s = coefficient(c.id, TransformFlag::PresenceAbsence);
        Selection sel;
        Resemblance used;
        // The comparison is exact: the expected double is rounded to float once, so the
        // computation has to arrive at the float nearest to, say, 2/3.
        EXPECT_EQ(pairValue({1, 1, 0, 0}, {1, 0, 1, 0}, s, &sel, &used), static_cast<float>(c.want));
        EXPECT_EQ(used.coefficient, c.id);
        EXPECT_EQ(used.code, c.code);
        EXPECT_EQ(used.firstParameter, c.w);
        EXPECT_EQ(used.secondParameter, c.v);
        // The call writes this field: 0 after these six distance coefficients, 1 after the
        // similarities of the next test.
        EXPECT_EQ(sel.similarity, 0);
        // identical 0/1 vectors with a 1 are at distance 0
        EXPECT_EQ(pairValue({0, 1, 1}, {0, 1, 1}, s), 0.0f);
        // without presence/absence different non-zero values are a mismatch: b+c = 1, a = d = 0
        s.transformation = {};
        // With one descriptor the value is w / (0 + w + 0) = 1 whatever the weight, so the same
        // expectation fits all six coefficients.
        EXPECT_EQ(pairValue({3}, {5}, s), 1.0f);
    }
}

TEST(Resemblance, QuantitativeCoefficients) {
    // Each component of (1, 1, 0) scaled to length one. The vector (0, 5, 5) gives the same r, so
    // the Chord case does not depend on the size of the values: r * r / 2 = 0.25.
    const float r = std::sqrt(0.5f);
    struct Case {
        Coefficient id;
        const char* code;
        std::vector<float> a, b;
        float want;
        std::int16_t similarity;
    };
    // For percentage similarity the minima of (2, 0, 4) and (1, 3, 4) are 1, 0 and 4, and T is the
    // sum of both vectors, 6 + 8 = 14. The value is 200 * M / T = 1000 / 14.
    const Case cases[] = {
        {Coefficient::SquaredEuclidic, "Sq", {1, 2}, {4, 6}, 25.0f, 0},
        {Coefficient::Euclidic, "Eu", {1, 2}, {4, 6}, 5.0f, 0},
        // only descriptors 0 and 2 add a minimum: M = 1 + 4 = 5, T = 14
        {Coefficient::PercentageSimilarity, "Ps", {2, 0, 4}, {1, 3, 4}, 1000.0f / 14.0f, 1},
        // P = 4 + 10 + 18 = 32, over m - 1 = 2
        {Coefficient::Crossproduct, "Cp", {1, 2, 3}, {4, 5, 6}, 16.0f, 1},
        // P = 1 - 4 = -3: the absolute value is kept
        {Coefficient::Crossproduct, "Cp negative", {1, -2}, {1, 2}, 3.0f, 1},
        // centred (-1, 0, 1) and (-2, 0, 2): P = 4, over 2
        {Coefficient::Covariance, "Cv", {1, 2, 3}, {2, 4, 6}, 2.0f, 1},
        // standardised (-1, 0, 1) and (1, 0, -1) are opposites: |-2 / 2| = 1, not -1
        {Coefficient::Correlation, "Co", {1, 2, 3}, {3, 2, 1}, 1.0f, 1},
        // unit vectors (r, r, 0) and (0, r, r): cosine 1/2, over m - 1 = 2
        {Coefficient::Chord, "Ch", {1, 1, 0}, {0, 5, 5}, r * r / 2.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const TransformFlags meaningless = TransformFlags::fromBits(0x0040);
        OptionSettings s = coefficient(c.id, meaningless);  // a bit without meaning survives
        Selection sel;
        Resemblance used;
        EXPECT_FLOAT_EQ(pairValue(c.a, c.b, s, &sel, &used), c.want);
        EXPECT_EQ(used.coefficient, c.id);
        // The case name may carry a remark after the code, as in "Cp negative", so only its first
        // two characters are compared.
        EXPECT_EQ(used.code, std::string(c.code).substr(0, 2));
        EXPECT_EQ(s.transformation, meaningless);  // the added transformation acts on the computation only
        EXPECT_EQ(sel.similarity, c.similarity);
        // Only presence/absence coefficients have weights.
        EXPECT_EQ(used.firstParameter, 0.0);
        EXPECT_EQ(used.secondParameter, 0.0);
    }
    OptionSettings ps = coefficient(Coefficient::PercentageSimilarity);
    // The same percentage case without the extra bit, checked against the value rounded to two
    // decimals: 1000 / 14 = 71.4286 lies 0.0014 from 71.43.
    EXPECT_NEAR(pairValue({2, 0, 4}, {1, 3, 4}, ps), 71.43, 0.005);
}

TEST(Resemblance, PairsAreStoredInTriangleOrder) {
    // One descriptor per object makes each value a squared difference. The three results 1, 9 and
    // 4 all differ, so two pairs stored in each other's place would be noticed.
    const DataTable t = objectsAsRows({{0}, {1}, {3}});
    Selection sel = selectAll(t, Orientation::Rows);
    OptionSettings s = coefficient(Coefficient::SquaredEuclidic);
    auto r = computeResemblance(sel, s, nullptr);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->matrix.count(), 3);
    EXPECT_EQ(r->matrix[0], 1.0f);  // (0, 1)
    EXPECT_EQ(r->matrix[1], 9.0f);  // (0, 2)
    EXPECT_EQ(r->matrix[2], 4.0f);  // (1, 2)
}

TEST(Resemblance, AddedTransformationRunsAlongTheObjects) {
    // Column analysis: the table's columns (1,2,3) and (2,4,6) are the objects, so Covariance
    // centres columns: (-1,0,1), (-2,0,2), P = 4 over 2. Centring the rows instead would give
    // (-.5,-1,-1.5), (.5,1,1.5) and 3.5 over 2.
    const DataTable t = makeTable(3, 2, {1, 2, 2, 4, 3, 6});
    Selection sel = selectAll(t, Orientation::Columns);
    // Covariance adds its own centring to the transformation the caller asked for. An exponent of
    // 1 leaves the numbers as they are, so the hand-computed 2 holds with both in force, and the
    // check on s.transformation shows that the addition stays out of the caller's settings.
    OptionSettings s = coefficient(Coefficient::Covariance, TransformFlag::Power);
    s.orientation = Orientation::Columns;
    s.powerExponent = 1.0;
    auto r = computeResemblance(sel, s, nullptr);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->matrix.AtPair(0, 1), 2.0f);
    EXPECT_EQ(s.transformation, TransformFlag::Power);
    EXPECT_EQ(r->code, "Cv");
}

TEST(Resemblance, CaptionsCountTheOuterObjects) {
    struct Case {
        int n;
        std::vector<std::string> want;
    };
    // The percentage is the outer object's index over the number of objects. With four objects the
    // indices 0, 1 and 2 give 0, 25 and 50; the last object has no later partner, so 75 does not
    // appear. A single object has no pairs and gives no caption.
    const Case cases[] = {
        {1, {}},
        {2, {"TAMIX: Resemblance 0%"}},
        {4, {"TAMIX: Resemblance 0%", "TAMIX: Resemblance 25%", "TAMIX: Resemblance 50%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        std::vector<std::vector<float>> objects;
        for (int i = 0; i < c.n; ++i) objects.push_back({static_cast<float>(i), 1.0f});
        const DataTable t = objectsAsRows(objects);
        Selection sel = selectAll(t, Orientation::Rows);
        OptionSettings s = coefficient(Coefficient::SquaredEuclidic);
        RecordingProgress progress;
        auto r = computeResemblance(sel, s, &progress);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->matrix.count(), static_cast<std::int64_t>(c.n) * (c.n - 1) / 2);
        EXPECT_EQ(progress.captions, c.want);
    }
}

TEST(Resemblance, CancelLeavesNoResult) {
    std::vector<std::vector<float>> objects;
    // With 200 objects the run is long enough to reach the third caption and the third pump, which
    // the cases below need in order to cancel there.
    for (int i = 0; i < 200; ++i) objects.push_back({static_cast<float>(i % 7), static_cast<float>(i % 3)});
    const DataTable t = objectsAsRows(objects);

    struct Case {
        const char* name;
        int atCaption;
        int atPump;
    };
    const Case cases[] = {{"first caption", 1, 0}, {"third caption", 3, 0}, {"first pump", 0, 1}, {"third pump", 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Selection sel = selectAll(t, Orientation::Rows);
        // A marker that differs from the 1 a finished Correlation run writes, so a cancelled run
        // that had already set the field would be caught.
        sel.similarity = 7;
        OptionSettings s = coefficient(Coefficient::Correlation, TransformFlag::Logarithm);
        RecordingProgress progress(c.atCaption, c.atPump);
        auto r = computeResemblance(sel, s, &progress);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().code, ErrorCode::Cancelled);
        EXPECT_EQ(sel.similarity, 7);
        EXPECT_EQ(s.transformation, TransformFlag::Logarithm);
        // promptly: nothing reaches the progress after the call that cancelled
        if (c.atCaption) {
            EXPECT_EQ(static_cast<int>(progress.captions.size()), c.atCaption);
        } else {
            EXPECT_EQ(progress.pumps, c.atPump);
        }
    }
}

TEST(Resemblance, UndefinedValuesFlowThrough) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        Coefficient id;
        TransformFlags flags;
        std::vector<float> a, b;
        float want;  // NaN means: any NaN
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Crossproduct of 2 and 3 with one descriptor is 6 / (1 - 1), hence infinity. In the Jaccard
    // case with the logarithm, -5 becomes NaN in both vectors; NaN is unequal even to itself, so
    // b+c = 1, while the second descriptor adds nothing to a: 1 / (0 + 1) = 1.
    const Case cases[] = {
        {"Ps of zeros: T = 0", Coefficient::PercentageSimilarity, {}, {0, 0}, {0, 0}, nan},
        {"Ja of zeros: 0 / 0", Coefficient::Jaccard, {}, {0, 0}, {0, 0}, nan},
        {"Sn of zeros: only absences", Coefficient::Sneath, {}, {0, 0}, {0, 0}, 0.0f},
        {"Cp with m = 1", Coefficient::Crossproduct, {}, {2}, {3}, inf},
        {"Co with m = 1", Coefficient::Correlation, {}, {2}, {3}, nan},  // 0 / 0
        {"Sq of a log of a negative", Coefficient::SquaredEuclidic, TransformFlag::Logarithm, {-5, 1}, {1, 1}, nan},
        {"Ja counts NaN as mismatch", Coefficient::Jaccard, TransformFlag::Logarithm, {-5, 0}, {-5, 0}, 1.0f},
        {"Ch of a zero vector", Coefficient::Chord, {}, {0, 0}, {1, 1}, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionSettings s = coefficient(c.id, c.flags);
        const float got = pairValue(c.a, c.b, s);
        // NaN compares unequal to everything, so EXPECT_EQ could not succeed for these cases.
        if (std::isnan(c.want)) EXPECT_TRUE(std::isnan(got)) << got;
        else EXPECT_EQ(got, c.want);
    }
}

TEST(Resemblance, RefusesAnUnknownCoefficient) {
    // Table and selection are valid, which leaves the coefficient as the reason for the refusal.
    const DataTable t = objectsAsRows({{1}, {2}});
    Selection sel = selectAll(t, Orientation::Rows);
    OptionSettings s = coefficient(Coefficient::SquaredEuclidic);
    s.resemblance = Coefficient{};  // none of the coefficients
    auto r = computeResemblance(sel, s, nullptr);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, ErrorCode::Invalid);
}

// computeResemblance may be made faster, but must give exactly the reference's bits.
TEST(Resemblance, MatchesThePlainReferenceBitForBit) {
    const unsigned seed = test::testSeed();
    SCOPED_TRACE(test::seedTrace(seed));
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> small(0, 3);  // ties and zeros for presence/absence
    std::normal_distribution<float> wide(0.0f, 100.0f);
    // By rows this gives 37 objects and 666 pairs over 11 descriptors, by columns 11 objects and
    // 55 pairs over 37. Both sizes are odd, so code that takes values in blocks of two, four or
    // eight has a remainder to handle.
    const int rows = 37;
    const int columns = 11;
    for (bool integers : {true, false}) {
        std::vector<float> values;
        for (int i = 0; i < rows * columns; ++i)
            values.push_back(integers ? static_cast<float>(small(gen)) : wide(gen));
        const DataTable t = makeTable(rows, columns, values);
        for (const Orientation orientation : {Orientation::Rows, Orientation::Columns}) {
            for (const Coefficient id : kAllCoefficients) {
                SCOPED_TRACE("coefficient " + coefficientCode(id) + " orientation " +
                             test::orientationName(orientation));
                OptionSettings s1;
                s1.resemblance = id;
                s1.orientation = orientation;
                OptionSettings s2 = s1;
                Selection a = selectAll(t, orientation);
                // Each computation gets its own selection and settings, because the call writes
                // similarity; with a shared selection the last comparison below would prove
                // nothing.
                Selection b = a;
                auto fast = computeResemblance(a, s1, nullptr);
                auto plain = computeResemblanceReference(b, s2, nullptr);
                ASSERT_TRUE(fast);
                ASSERT_TRUE(plain);
                ASSERT_EQ(fast->matrix.count(), plain->matrix.count());
                // Comparing bytes is stricter than comparing floats: 0 and -0 count as different,
                // and NaN matches only a NaN with the same bits. The counts must be equal first,
                // since this reads the same number of floats from both buffers.
                EXPECT_EQ(std::memcmp(fast->matrix.data(), plain->matrix.data(), sizeof(float) * fast->matrix.count()),
                          0);
                EXPECT_EQ(fast->code, plain->code);
                EXPECT_EQ(a.similarity, b.similarity);
            }
        }
    }
}
