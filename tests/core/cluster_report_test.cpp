// The cluster view's Result report.
#include "core/cluster/cluster_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/cluster/agglomerate.h"
#include "cluster_fixture.h"
#include "support/test_support.h"

namespace tamix {
namespace {

using test::slurp;

// The smallest view with two merges. Its leaf order is 0, 1, 2, so a position and its leaf are the
// same number and label p names position p; the tests below replace one part of it at a time.
ClusterViewData threeObjects() {
    ClusterViewData view;
    view.title = "DATA:rSiSq";
    view.selection.labels = {"A", "B", "C"};
    view.selection.objectCount = 3;
    view.dendrogram.leafOrder = {0, 1, 2};
    view.dendrogram.merges = {{0, 1, 0.5f}, {0, 2, 1.25f}};
    return view;
}

// The folder carries the name of the running test, so tests that write the same file name do not
// meet.
class ClusterReport : public testing::Test {
protected:
    test::ScratchDir m_scratch{std::string("cluster_report_") +
                               testing::UnitTest::GetInstance()->current_test_info()->name()};
    // This refers into m_scratch and must stay declared after it, since members are initialised in
    // the order of their declaration.
    const std::filesystem::path& m_dir = m_scratch.dir;
};

// The file has CR LF line ends where clusterReportText gives plain LF. Heights have four decimals
// and are padded on the left to nine characters, so 0.5 is written after three blanks.
TEST_F(ClusterReport, WritesTitleAndMergesWithCrLf) {
    const auto path = m_dir / "result.txt";
    ASSERT_TRUE(writeClusterReport(path.string(), threeObjects()));
    EXPECT_EQ(slurp(path), "DATA:rSiSq\r\nA\tB\t   0.5000\r\nA\tC\t   1.2500\r\n");
}

TEST(ClusterReportText, NamesClustersByTheLabelsOfTheirLeaves) {
    // The four-object single linkage: leaf order 0, 3, 1, 2, labels in leaf order.
    test::ObjectsFixture f(4);
    auto d = agglomerate(test::triangleOf(4,
                                          [](int si, int di) {
                                              // Single linkage joins 0 and 3 at 1, then 1 and 2 at
                                              // 2, and the two pairs at 5.
                                              return si == 0 && di == 3 ? 1.0f : si == 1 && di == 2 ? 2.0f : 5.0f;
                                          }),
                         f.selection, Strategy::Single, 0.7, nullptr);
    ASSERT_TRUE(d.has_value());
    // The labels now stand as R0, R3, R1, R2. The merge (0, 3) must look up position 3 in the leaf
    // order, find leaf 1 and print R3; labels[3] would give R2.
    ClusterViewData view{f.selection, *d, "A title longer than thirty characters:rSiSq"};
    auto text = clusterReportText(view);
    ASSERT_TRUE(text.has_value());
    // The heading holds the first thirty characters of the title, which here ends it within the
    // word "characters".
    EXPECT_EQ(*text, "A title longer than thirty cha\nR0\tR3\t   1.0000\nR1\tR2\t   2.0000\nR0\tR1\t   5.0000\n");
}

TEST(ClusterReportText, HeightsOfEveryKind) {
    ClusterViewData view = threeObjects();
    // The float nearest to 12345.678 is 12345.677734, hence the printed 12345.6777. It takes ten
    // characters, so the width is a minimum and cuts nothing off; a NaN is padded to nine like a
    // number.
    view.dendrogram.merges = {{0, 1, 12345.678f}, {0, 2, std::nanf("")}};
    auto text = clusterReportText(view);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "DATA:rSiSq\nA\tB\t12345.6777\nA\tC\t      nan\n");
}

TEST_F(ClusterReport, RefusesWhatDoesNotFitAndKeepsTheOldFile) {
    const auto path = m_dir / "result.txt";
    { std::ofstream(path, std::ios::binary) << "old"; }
    struct Case {
        const char* name;
        std::vector<std::int16_t> leafOrder;
        std::vector<MergeStep> merges;
    };
    // Each case must be refused before the file is opened for writing, or the old contents would
    // be lost.
    const Case kCases[] = {
        {"leaf order repeats a position", {0, 1, 1}, {{0, 1, 0.5f}, {0, 2, 1.0f}}},
        {"merge outside the leaves", {0, 1, 2}, {{0, 3, 0.5f}, {0, 2, 1.0f}}},
        {"more leaves than labels", {0, 1, 2, 3}, {{0, 1, 0.5f}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ClusterViewData view = threeObjects();
        view.dendrogram.leafOrder = c.leafOrder;
        view.dendrogram.merges = c.merges;
        auto r = writeClusterReport(path.string(), view);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().code, ErrorCode::Invalid);
        EXPECT_EQ(slurp(path), "old");
    }
    // A missing folder is not created: the write fails with Io, and the message must contain the
    // folder's name.
    auto r = writeClusterReport((m_dir / "missing" / "result.txt").string(), threeObjects());
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().code, ErrorCode::Io);
    EXPECT_NE(r.error().message().find("missing"), std::string::npos);
}

}  // namespace
}  // namespace tamix
