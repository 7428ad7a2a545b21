// tamix-batch profiles: what the groups of a cut are made of. groups_ties_5x1.tab holds one
// descriptor x with a 0, b 1, c 2, d 10, e 11; single linkage on Euclidean distances merges at
// 1, 1, 1 and 8, so a cut between 1 and 8 gives {a, b, c} and {d, e}:
//   means 1 and 10.5, sd 1 and sqrt(0.5); all 4.8, sd sqrt(110.8 / 4) = 5.263079;
//   SSB = 3 * 3.8^2 + 2 * 5.7^2 = 108.3, SSW = 2 + 0.5, R2 = 108.3 / 110.8, F = 108.3 / (2.5 / 3).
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
    "values\tas analysed, untransformed\r\n"
    "undefined\t0\r\n"
    "sd\tsample (n - 1), empty for fewer than two values\r\n"
    "group\tsize\tdescriptor\tvalues\tmean\tsd\tall mean\tall sd\r\n"
    "1\t3\tx\t3\t1\t1\t4.8\t5.263079\r\n"
    "2\t2\tx\t2\t10.5\t0.7071068\t4.8\t5.263079\r\n"
    "rank\tdescriptor\tR2\tF\r\n"
    "1\tx\t0.977437\t129.96\r\n";

TEST(BatchProfiles, ByGroupCountOrHeightToStandardOutputOrAFile) {
    ScratchDir scratch("tamix_batch_profiles");
    const Outcome byCount = runBatch({"profiles", kTies, "--coefficient", "Eu", "--groups", "2"}, scratch);
    EXPECT_EQ(byCount.code, 0) << byCount.err;
    EXPECT_EQ(byCount.out, kTwoGroups);
    EXPECT_EQ(byCount.err, "");

    // The same groups cut at a height name that height.
    const auto out = scratch.dir / "profiles.txt";
    const Outcome byHeight = runBatch({"profiles", kTies, "--coefficient", "Eu", "--cut", "4.5", "-o", out.string()},
                                      scratch);
    EXPECT_EQ(byHeight.code, 0) << byHeight.err;
    EXPECT_EQ(byHeight.out, "");
    EXPECT_EQ(test::slurp(out), kTwoGroups);
}

TEST(BatchProfiles, RefusalsSayWhy) {
    ScratchDir scratch("tamix_batch_profiles_refused");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    const Case kCases[] = {
        {"tied merges",
         {"profiles", kTies, "--coefficient", "Eu", "--groups", "3"},
         1,
         "tamix-batch: no cut gives exactly 3 groups, since merges of equal height are cut together; possible "
         "numbers of groups: 1-2, 5\n"},
        {"no cut", {"profiles", kTies}, 2, "tamix-batch: profiles needs either --cut HEIGHT or --groups K\n"},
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
