#pragma once
// Small resemblance matrices and selections for the cluster tests, with the recording progress
// they use.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/cluster/dendrogram.h"
#include "core/document/resemblance.h"
#include "support/recording_progress.h"
#include "table_fixture.h"

namespace tamix::test {

// The triangle of n objects with D(si, di) = value(si, di) for si < di.
inline ResemblanceMatrix triangleOf(int n, const std::function<float(int, int)>& value) {
    auto m = HugeArray::triangle(n);
    EXPECT_TRUE(m.has_value());
    for (int di = 1; di < n; ++di)
        for (int si = 0; si < di; ++si) m->AtPair(si, di) = value(si, di);
    return std::move(*m);
}

// A table of n rows (labels R0 .. R<n-1>) and one column, and its row-analysis selection.
struct ObjectsFixture {
    explicit ObjectsFixture(int n, std::int16_t similarity = 0)
        : table(makeTable(n, 1, std::vector<float>(static_cast<std::size_t>(n), 1.0f))),
          selection(selectAll(table, Orientation::Rows)) {
        selection.similarity = similarity;
        selection.maxLabelLength = 2;
    }
    DataTable table;
    Selection selection;
};

// The shape every complete set of merges of n objects has: n - 1 steps, first < second, no
// cluster used after it was absorbed, and a leaf order that is a permutation starting at 0.
inline void expectWellFormed(const Dendrogram& d, int n) {
    ASSERT_EQ(d.merges.size(), static_cast<std::size_t>(n - 1));
    ASSERT_EQ(d.leafOrder.size(), static_cast<std::size_t>(n));
    std::vector<char> retired(static_cast<std::size_t>(n), 0);
    for (const MergeStep& m : d.merges) {
        ASSERT_LE(0, m.first);
        ASSERT_LT(m.first, m.second);
        ASSERT_LT(m.second, n);
        ASSERT_FALSE(retired[m.first]);
        ASSERT_FALSE(retired[m.second]);
        retired[m.second] = 1;
    }
    std::vector<char> seen(static_cast<std::size_t>(n), 0);
    for (std::int16_t p : d.leafOrder) {
        ASSERT_TRUE(p >= 0 && p < n);
        ASSERT_FALSE(seen[p]);
        seen[p] = 1;
    }
    EXPECT_EQ(d.leafOrder[0], 0);
}

}  // namespace tamix::test
