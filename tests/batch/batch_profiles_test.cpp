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

// --values original: the table's own values of the same groups (log10(x + 1) clusters them as x
// does), named so on the values line; --values analysed is the default, byte for byte.
TEST(BatchProfiles, TheTablesOwnValues) {
    ScratchDir scratch("tamix_batch_profiles_values");
    const Outcome original = runBatch({"profiles", kTies, "--coefficient", "Eu", "--transform", "Lg", "--groups", "2",
                                       "--values", "original"},
                                      scratch);
    EXPECT_EQ(original.code, 0) << original.err;
    const std::string tail = kTwoGroups.substr(kTwoGroups.find("undefined\t"));
    const std::size_t values = original.out.find("\r\nvalues\t");
    ASSERT_NE(values, std::string::npos) << original.out;
    EXPECT_EQ(original.out.substr(values), "\r\nvalues\toriginal, before the transformations -Lg\r\n" + tail);

    const Outcome analysed = runBatch({"profiles", kTies, "--coefficient", "Eu", "--groups", "2", "--values",
                                       "analysed"},
                                      scratch);
    EXPECT_EQ(analysed.code, 0) << analysed.err;
    EXPECT_EQ(analysed.out, kTwoGroups);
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
        {"values of no kind",
         {"profiles", kTies, "--groups", "2", "--values", "raw"},
         2,
         "tamix-batch: --values: 'raw' is neither original nor analysed\n"},
        {"values elsewhere",
         {"groups", kTies, "--groups", "2", "--values", "original"},
         2,
         "tamix-batch: --values belongs to the profiles command\n"},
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
