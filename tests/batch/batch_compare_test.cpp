// tamix-batch compare and axes as a user runs them: the reports' shape, CR LF line ends, the
// strategies the coefficient allows, and the options each command refuses. The numbers
// themselves are checked in the core tests (strategy_comparison_test, principal_components_test).
// groups_ties_5x1.tab holds a 0, b 1, c 2, d 10, e 11: with squared Euclidic distances the
// pairs a-b, b-c and d-e all lie at 1, so single linkage makes two merges with a rival.
#include <gtest/gtest.h>

#include <string>

#include "batch_process.h"

namespace tamix {
namespace {

using test::Outcome;
using test::runBatch;
using test::ScratchDir;

const std::string kTies = std::string(TAMIX_TEST_DATA) + "/groups_ties_5x1.tab";

TEST(BatchCompare, ReportsEveryStrategyTheCoefficientAllows) {
    ScratchDir scratch("tamix_batch_compare");
    const Outcome distances = runBatch({"compare", kTies}, scratch);
    ASSERT_EQ(distances.code, 0) << distances.err;
    EXPECT_EQ(distances.out.substr(0, distances.out.find("Si\t")),
              "groups_ties_5x1:rCmpSq\r\nstrategy\tcophenetic\tinversions\ttied\r\n");
    for (const char* code : {"Si", "Co", "Av", "Aw", "Ce", "Me", "Wa", "Fl"})
        EXPECT_NE(distances.out.find(std::string("\r\n") + code + "\t0."), std::string::npos) << code;
    EXPECT_NE(distances.out.find("\r\nSi\t0.951690\t0\t2\r\n"), std::string::npos) << distances.out;

    // Cross products are similarities: the Graph menu offers single to weighted average.
    const Outcome similarities = runBatch({"compare", kTies, "--coefficient", "Cp", "--transform", "Cc"}, scratch);
    ASSERT_EQ(similarities.code, 0) << similarities.err;
    EXPECT_EQ(similarities.out.rfind("groups_ties_5x1:rCmpCp-Cc\r\n", 0), 0u) << similarities.out;
    EXPECT_EQ(similarities.out.find("\r\nCe\t"), std::string::npos);
    EXPECT_NE(similarities.out.find("\r\nAw\t"), std::string::npos);
}

TEST(BatchCompare, AxesReportAndRefusedOptions) {
    ScratchDir scratch("tamix_batch_axes");
    const Outcome axes = runBatch({"axes", kTies, "--orientation", "rows"}, scratch);
    ASSERT_EQ(axes.code, 0) << axes.err;
    // One descriptor: it carries the whole trace on axis 1.
    EXPECT_EQ(axes.out.substr(0, axes.out.find("2\t")),
              "groups_ties_5x1:rPC\r\naxis\teigenvalue\tpercent\tcumulative\r\n1\t56.5\t100.00\t100.00\r\n");
    EXPECT_NE(axes.out.find("\r\ntrace\t56.5\r\ndescriptor\taxis 1\taxis 2\r\nx\t7.5166\t"), std::string::npos)
        << axes.out;

    for (const char* option : {"--cut", "--groups", "--width"}) {
        SCOPED_TRACE(option);
        EXPECT_EQ(runBatch({"compare", kTies, option, "3"}, scratch).code, 2);
        EXPECT_EQ(runBatch({"axes", kTies, option, "3"}, scratch).code, 2);
    }
}

}  // namespace
}  // namespace tamix
