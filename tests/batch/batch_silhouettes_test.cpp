// tamix-batch silhouettes: how well each object sits in its group. groups_ties_5x1.tab holds
// one descriptor x with a 0, b 1, c 2, d 10, e 11; single linkage on Euclidean distances cut
// into two groups gives {a, b, c} and {d, e}:
//   a  a = 1.5, b = 10.5: 6/7      b  a = 1, b = 9.5: 17/19    c  a = 1.5, b = 8.5: 14/17
//   d  a = 1,   b = 9:    8/9      e  a = 1, b = 10:  9/10
//   means 0.858470 and 0.894444, all five 0.872860.
// On squared distances (the default coefficient) every distance is squared:
//   a  a = 2.5, b = 110.5: 108/110.5 = 0.977376, ...
#include <gtest/gtest.h>

#include "batch_process.h"

namespace tamix {
namespace {

using test::Outcome;
using test::runBatch;
using test::ScratchDir;

const std::string kTies = std::string(TAMIX_TEST_DATA) + "/groups_ties_5x1.tab";

const std::string kTwoGroups =
    "groups_ties_5x1:rSiEu\r\n"
    "cut\t4.5\r\n"
    "groups\t2\r\n"
    "objects\t5\r\n"
    "resemblance\tEuclidic distance (Eu), of the values as analysed, untransformed\r\n"
    "dissimilarity\tthe distance\r\n"
    "undefined\t0\r\n"
    "width\t(b - a) / max(a, b), a: mean dissimilarity to the own group's other objects, b: to the nearest other "
    "group's; 0 alone in a group\r\n"
    "object\tgroup\tneighbour\twidth\r\n"
    "b\t1\t2\t0.894737\r\n"
    "a\t1\t2\t0.857143\r\n"
    "c\t1\t2\t0.823529\r\n"
    "e\t2\t1\t0.900000\r\n"
    "d\t2\t1\t0.888889\r\n"
    "group\tsize\tmean width\r\n"
    "1\t3\t0.858470\r\n"
    "2\t2\t0.894444\r\n"
    "overall\t0.872860\r\n";

TEST(BatchSilhouettes, ByGroupCountOrHeightToStandardOutputOrAFile) {
    ScratchDir scratch("tamix_batch_silhouettes");
    const Outcome byCount = runBatch({"silhouettes", kTies, "--coefficient", "Eu", "--groups", "2"}, scratch);
    EXPECT_EQ(byCount.code, 0) << byCount.err;
    EXPECT_EQ(byCount.out, kTwoGroups);
    EXPECT_EQ(byCount.err, "");

    const auto out = scratch.dir / "silhouettes.txt";
    const Outcome byHeight = runBatch({"silhouettes", kTies, "--coefficient", "Eu", "--cut", "4.5", "-o", out.string(),
                                       "--progress"},
                                      scratch);
    EXPECT_EQ(byHeight.code, 0) << byHeight.err;
    EXPECT_EQ(byHeight.out, "");
    EXPECT_EQ(test::slurp(out), kTwoGroups);
    EXPECT_NE(byHeight.err.find("TAMIX: Silhouettes 100%\n"), std::string::npos) << byHeight.err;

    // The widths come from the clustering's own coefficient: squared distances here.
    const Outcome squared = runBatch({"silhouettes", kTies, "--groups", "2"}, scratch);
    EXPECT_EQ(squared.code, 0) << squared.err;
    EXPECT_NE(squared.out.find("\r\nresemblance\tSquared Euclidic distance (Sq), of the values"), std::string::npos);
    EXPECT_NE(squared.out.find("\r\na\t1\t2\t0.977376\r\n"), std::string::npos) << squared.out;
}

TEST(BatchSilhouettes, RefusalsSayWhy) {
    ScratchDir scratch("tamix_batch_silhouettes_refused");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    const Case kCases[] = {
        {"tied merges",
         {"silhouettes", kTies, "--coefficient", "Eu", "--groups", "3"},
         1,
         "tamix-batch: no cut gives exactly 3 groups, since merges of equal height are cut together; possible "
         "numbers of groups: 1-2, 5\n"},
        {"no cut", {"silhouettes", kTies}, 2, "tamix-batch: silhouettes needs either --cut HEIGHT or --groups K\n"},
        {"both",
         {"silhouettes", kTies, "--cut", "4.5", "--groups", "2"},
         2,
         "tamix-batch: silhouettes needs either --cut HEIGHT or --groups K\n"},
        {"a cut at 0",
         {"silhouettes", kTies, "--cut", "0"},
         2,
         "tamix-batch: --cut: '0' is no cut (give a height above 0, or below 0 in a tree with merges there)\n"},
        {"max groups",
         {"silhouettes", kTies, "--groups", "2", "--max-groups", "3"},
         2,
         "tamix-batch: --max-groups belongs to the levels command\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Outcome r = runBatch(c.args, scratch);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err);
    }
}

}  // namespace
}  // namespace tamix
