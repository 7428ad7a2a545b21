/*
 * Checks the text report of an ordination's scores, first as a string and then as a file. Both
 * tests use the same two-object, two-axis view; the string has bare line feeds, while the file
 * must hold the same text with CR LF line ends. Neither form ends with a line break.
 */
#include "core/ordination/scatter_report.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/test_support.h"

using namespace tamix;
namespace fs = std::filesystem;
using tamix::test::slurp;

namespace {

ScatterViewData twoObjects(std::string caption) {
    ScatterViewData view;
    view.caption = std::move(caption);
    view.selection.objectCount = 2;
    view.selection.labels = {"Sand", "Clay loam"};
    view.ordination = *allocateOrdination(1, 2);
    // Scores are stored per axis, so a report line takes one value from each vector; -0.00004
    // rounds to zero but keeps its minus sign.
    view.ordination.scores[0] = {-1.23456f, 0.5f};
    view.ordination.scores[1] = {2.0f, -0.00004f};
    return view;
}

}  // namespace

TEST(ScatterReport, CaptionThenOneLinePerObjectWithoutFinalBreak) {
    EXPECT_EQ(scatterReportText(twoObjects("SOIL:rPC")),
              "SOIL:rPC\nSand\t-1.2346\t2.0000\t\nClay loam\t0.5000\t-0.0000\t");
    // The caption is cut to 30 characters.
    EXPECT_EQ(scatterReportText(twoObjects("A_RATHER_LONG_TABLE_NAME:rPC-CrLg")).substr(0, 31),
              "A_RATHER_LONG_TABLE_NAME:rPC-C\n");
}

TEST(ScatterReport, WritesCrLfAndNamesAnUnwritablePath) {
    const test::ScratchDir scratch("tamix_scatter_report");
    const fs::path& dir = scratch.dir;
    const fs::path file = dir / "scores.txt";
    ASSERT_TRUE(writeScatterReport(file.string(), twoObjects("SOIL:rPC")));
    EXPECT_EQ(slurp(file), "SOIL:rPC\r\nSand\t-1.2346\t2.0000\t\r\nClay loam\t0.5000\t-0.0000\t");

    // The directory "missing" is never created, so the file cannot be opened.
    const std::string bad = (dir / "missing" / "scores.txt").string();
    auto r = writeScatterReport(bad, twoObjects("SOIL:rPC"));
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message().find(bad), std::string::npos) << r.error().message();
}
