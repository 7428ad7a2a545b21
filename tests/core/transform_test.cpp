#include "core/document/transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/document/selection_ops.h"
#include "table_fixture.h"

using namespace tamix;
using tamix::test::makeTable;
using tamix::test::selectAll;

namespace {

constexpr Orientation kRows = Orientation::Rows;
constexpr Orientation kColumns = Orientation::Columns;

OptionSettings withFlags(TransformFlags flags) {
    OptionSettings s;
    s.transformation = flags;
    return s;
}

// The working matrix of a one-row table in row analysis: one object, its values the row.
std::vector<float> transformRow(const std::vector<float>& row, const OptionSettings& settings) {
    const DataTable t = makeTable(1, static_cast<int>(row.size()), row);
    auto w = Transform(selectAll(t, kRows), settings);
    EXPECT_TRUE(w);
    std::vector<float> out;
    if (!w) return out;
    for (int d = 0; d < w->rows(); ++d) out.push_back(w->At(d, 0));
    return out;
}

}  // namespace

TEST(Transform, WorkingMatrixIsDescriptorsByObjectsInBothOrientations) {
    const DataTable t = makeTable(2, 3, {1, 2, 3, 4, 5, 6});
    auto rows = Transform(selectAll(t, kRows), OptionSettings{});
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->rows(), 3);
    ASSERT_EQ(rows->columns(), 2);
    for (int d = 0; d < 3; ++d)
        for (int o = 0; o < 2; ++o) EXPECT_EQ(rows->At(d, o), t.values.At(o, d));

    auto columns = Transform(selectAll(t, kColumns), OptionSettings{});
    ASSERT_TRUE(columns);
    ASSERT_EQ(columns->rows(), 2);
    ASSERT_EQ(columns->columns(), 3);
    for (int d = 0; d < 2; ++d)
        for (int o = 0; o < 3; ++o) EXPECT_EQ(columns->At(d, o), t.values.At(d, o));

    // A subset in a chosen order picks exactly those table entries.
    Selection sub = selectAll(t, kRows);
    sub.objectCount = 1;
    sub.objectIndex = {1};
    sub.descriptorCount = 2;
    sub.descriptorIndex = {2, 0};
    auto picked = Transform(sub, OptionSettings{});
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->At(0, 0), 6.0f);
    EXPECT_EQ(picked->At(1, 0), 4.0f);
}

// A selection large enough to be gathered on several threads, its objects and descriptors in a
// shuffled order, picks every element through both index lists and steps it, in both
// orientations.
TEST(Transform, LargeSelectionsGatherEveryElement) {
    const int rows = 2100, columns = 1500;
    std::vector<float> values(static_cast<std::size_t>(rows) * columns);
    for (std::size_t k = 0; k < values.size(); ++k) values[k] = static_cast<float>(k % 9973) * 0.25f;
    const DataTable t = makeTable(rows, columns, values);
    OptionSettings lg = withFlags(TransformFlag::Logarithm);
    lg.logConstant = 0.5;
    for (Orientation orientation : {kRows, kColumns}) {
        SCOPED_TRACE(test::orientationName(orientation));
        Selection sub = selectAll(t, orientation);
        // Every object and every descriptor but each seventh, from the last one backwards.
        std::vector<std::int16_t> objects, descriptors;
        for (int o = sub.objectCount - 1; o >= 0; --o)
            if (o % 7 != 3) objects.push_back(static_cast<std::int16_t>(o));
        for (int d = sub.descriptorCount - 1; d >= 0; --d)
            if (d % 7 != 5) descriptors.push_back(static_cast<std::int16_t>(d));
        sub.objectCount = static_cast<int>(objects.size());
        sub.objectIndex = objects;
        sub.labels.resize(objects.size());
        sub.descriptorCount = static_cast<int>(descriptors.size());
        sub.descriptorIndex = descriptors;
        auto w = Transform(sub, lg);
        ASSERT_TRUE(w);
        ASSERT_EQ(w->rows(), sub.descriptorCount);
        ASSERT_EQ(w->columns(), sub.objectCount);
        int differing = 0;
        for (int d = 0; d < sub.descriptorCount; ++d)
            for (int o = 0; o < sub.objectCount; ++o) {
                const int td = descriptors[d], to = objects[o];
                const float x = orientation == kColumns ? t.values.At(td, to) : t.values.At(to, td);
                differing += w->At(d, o) != static_cast<float>(std::log10(x + 0.5));
            }
        EXPECT_EQ(differing, 0);
    }
}

TEST(Transform, ElementSteps) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        TransformFlags flags;
        double logConstant;
        double exponent;
        float in;
        float want;  // NaN means: any NaN
    };
    const Case cases[] = {
        {"Lg of 9 with 1", TransformFlag::Logarithm, 1.0, 2.0, 9.0f, 1.0f},
        // the float is widened and logConstant added in double before the logarithm
        {"Lg precision", TransformFlag::Logarithm, 0.1, 2.0, 0.2f, static_cast<float>(std::log10(double(0.2f) + 0.1))},
        {"Lg+Pa of 0", TransformFlag::Logarithm | TransformFlag::PresenceAbsence, 1.0, 2.0, 0.0f, 0.0f},
        {"Lg+Pa of 9", TransformFlag::Logarithm | TransformFlag::PresenceAbsence, 1.0, 2.0, 9.0f, 1.0f},
        {"Pa of negative", TransformFlag::PresenceAbsence, 1.0, 2.0, -0.5f, 1.0f},
        {"Po of -3", TransformFlag::Power, 1.0, 2.0, -3.0f, 9.0f},
        {"Pa before Po", TransformFlag::PresenceAbsence | TransformFlag::Power, 1.0, 2.0, -3.0f, 1.0f},
        {"Lg before Po", TransformFlag::Logarithm | TransformFlag::Power, 1.0, 3.0, 9.0f, 1.0f},
        {"meaningless bit", TransformFlags::fromBits(0x0040), 1.0, 2.0, 7.5f, 7.5f},
        // values without a logarithm or a real power flow on as IEEE results
        {"Lg of -1 with 1", TransformFlag::Logarithm, 1.0, 2.0, -1.0f, -inf},
        {"Lg of -5 with 1", TransformFlag::Logarithm, 1.0, 2.0, -5.0f, nan},
        {"Po 0.5 of -4", TransformFlag::Power, 1.0, 0.5, -4.0f, nan},
        {"Pa of NaN", TransformFlag::Logarithm | TransformFlag::PresenceAbsence, 1.0, 2.0, -5.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionSettings s = withFlags(c.flags);
        s.logConstant = c.logConstant;
        s.powerExponent = c.exponent;
        const std::vector<float> got = transformRow({c.in}, s);
        ASSERT_EQ(got.size(), 1u);
        if (std::isnan(c.want)) EXPECT_TRUE(std::isnan(got[0])) << got[0];
        else EXPECT_EQ(got[0], c.want);
    }
}

TEST(Transform, VectorStepsAlongOneObject) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float r = static_cast<float>(1.0 / std::sqrt(2.0));
    struct Case {
        const char* name;
        TransformFlags flags;
        std::vector<float> in;
        std::vector<float> want;  // NaN means: any NaN
    };
    const Case cases[] = {
        {"Cr", TransformFlag::CenterRows, {1, 2, 3}, {-1, 0, 1}},
        // mean 2, Q = 2, divisor sqrt(2 / 2) = 1
        {"Sr", TransformFlag::StandardizeRows, {1, 2, 3}, {-1, 0, 1}},
        {"Cr+Sr ends standardised", TransformFlag::CenterRows | TransformFlag::StandardizeRows, {2, 4, 6}, {-1, 0, 1}},
        {"Sr of equal values", TransformFlag::StandardizeRows, {5, 5, 5}, {0, 0, 0}},
        {"Sr of one descriptor", TransformFlag::StandardizeRows, {5}, {0}},
        {"Nr", TransformFlag::NormalizeRows, {3, 4}, {0.6f, 0.8f}},
        // centring comes before normalising: (-1, 0, 1) / sqrt(2)
        {"Cr then Nr", TransformFlag::CenterRows | TransformFlag::NormalizeRows, {1, 2, 3}, {-r, 0, r}},
        // the mean is summed in double: in float 2^24 + 1 + 1 stays 2^24
        {"Cr double sum", TransformFlag::CenterRows, {16777216.0f, 1, 1}, {11184810.0f, -5592405.0f, -5592405.0f}},
        {"Nr of zeros", TransformFlag::NormalizeRows, {0, 0}, {nan, nan}},
        {"Sr with NaN", TransformFlag::Logarithm | TransformFlag::StandardizeRows, {-5, 1, 2}, {nan, nan, nan}},
        // column bits act along descriptors: with one object each descriptor is a single value
        {"Sc on one object", TransformFlag::StandardizeColumns, {1, 2, 3}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> got = transformRow(c.in, withFlags(c.flags));
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (std::isnan(c.want[i])) EXPECT_TRUE(std::isnan(got[i])) << i << ": " << got[i];
            else EXPECT_EQ(got[i], c.want[i]) << i;
        }
    }
}

TEST(Transform, DirectionOrderFollowsTheOrientation) {
    // Table [[1, 0], [1, 1]] with Nr and Nc.
    // Row analysis normalises rows first: (1, 0), (1/sqrt2, 1/sqrt2); then columns:
    //   column 0 (1, 1/sqrt2) / sqrt(3/2), column 1 (0, 1/sqrt2) / (1/sqrt2).
    // Column analysis normalises columns first: (1/sqrt2, 1/sqrt2), (0, 1); then rows:
    //   row 0 (1/sqrt2, 0) -> (1, 0), row 1 (1/sqrt2, 1) / sqrt(3/2).
    const DataTable t = makeTable(2, 2, {1, 0, 1, 1});
    const OptionSettings s = withFlags(TransformFlag::NormalizeRows | TransformFlag::NormalizeColumns);
    const double a = std::sqrt(2.0 / 3.0);  // 1 / sqrt(3/2)
    const double b = std::sqrt(1.0 / 3.0);  // (1/sqrt2) / sqrt(3/2)

    auto rows = Transform(selectAll(t, kRows), s);  // element (d, o) = table (o, d)
    ASSERT_TRUE(rows);
    EXPECT_NEAR(rows->At(0, 0), a, 1e-6);
    EXPECT_NEAR(rows->At(1, 0), 0.0, 1e-6);
    EXPECT_NEAR(rows->At(0, 1), b, 1e-6);
    EXPECT_NEAR(rows->At(1, 1), 1.0, 1e-6);

    auto columns = Transform(selectAll(t, kColumns), s);  // element (d, o) = table (d, o)
    ASSERT_TRUE(columns);
    EXPECT_NEAR(columns->At(0, 0), 1.0, 1e-6);
    EXPECT_NEAR(columns->At(0, 1), 0.0, 1e-6);
    EXPECT_NEAR(columns->At(1, 0), b, 1e-6);
    EXPECT_NEAR(columns->At(1, 1), a, 1e-6);
}

TEST(Transform, StandardisingUsesTheSampleDivisor) {
    // Column analysis, Sc: each table column is an object; column (2, 4, 9) has mean 5,
    // Q = 9 + 1 + 16 = 26, divisor sqrt(13).
    const DataTable t = makeTable(3, 1, {2, 4, 9});
    auto w = Transform(selectAll(t, kColumns), withFlags(TransformFlag::StandardizeColumns));
    ASSERT_TRUE(w);
    const double sd = std::sqrt(13.0);
    EXPECT_EQ(w->At(0, 0), static_cast<float>(-3.0 / sd));
    EXPECT_EQ(w->At(1, 0), static_cast<float>(-1.0 / sd));
    EXPECT_EQ(w->At(2, 0), static_cast<float>(4.0 / sd));
}

TEST(Transform, RefusesASelectionThatDoesNotFitItsTable) {
    const DataTable t = makeTable(2, 3, {1, 2, 3, 4, 5, 6});
    Selection bad = selectAll(t, kRows);
    bad.objectIndex[1] = 2;  // only rows 0 and 1 exist
    EXPECT_FALSE(Transform(bad, OptionSettings{}));

    Selection shortList = selectAll(t, kColumns);
    shortList.descriptorIndex.pop_back();
    EXPECT_FALSE(Transform(shortList, OptionSettings{}));

    Selection orphan = selectAll(t, kRows);
    orphan.document = nullptr;
    auto r = Transform(orphan, OptionSettings{});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, ErrorCode::Invalid);
}

TEST(Transform, CountsTheValuesTheLogarithmLeavesUndefined) {
    // Values 1..6 with the constant -3: 1, 2 and 3 give log10 of -2, -1 and 0.
    const DataTable t = tamix::test::makeTable(2, 3, {1, 2, 3, 4, 5, 6}, {"r1", "r2"}, {"A", "B", "C"});
    OptionSettings s;
    s.transformation = TransformFlag::Logarithm;
    s.logConstant = -3.0;
    auto selection = makeFullSelection(t, s);
    ASSERT_TRUE(selection);
    EXPECT_EQ(countUndefinedLogarithms(*selection, s), 3);
    auto w = Transform(*selection, s);
    ASSERT_TRUE(w);
    int nonFinite = 0;
    for (std::int64_t k = 0; k < w->count(); ++k) nonFinite += !std::isfinite((*w)[k]);
    EXPECT_EQ(nonFinite, 3);
    s.logConstant = 1.0;
    EXPECT_EQ(countUndefinedLogarithms(*selection, s), 0);
    s.logConstant = -3.0;
    s.transformation = {};
    EXPECT_EQ(countUndefinedLogarithms(*selection, s), 0);
    EXPECT_EQ(undefinedLogarithmsMessage(1),
              "The logarithm leaves 1 value undefined: a value plus the constant must be above 0.");
}
