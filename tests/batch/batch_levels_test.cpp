// tamix-batch levels: how many groups to take. groups_ties_5x1.tab holds one descriptor x with
// a 0, b 1, c 2, d 10, e 11; single linkage on Euclidean distances merges at 1, 1, 1 and 8:
//   1 group   cut a whole height above 8, at 16; R2 = 0
//   2 groups  {a, b, c} {d, e} at 4.5: SSW = 2 + 0.5 of SST = 110.8, R2 = 108.3 / 110.8; gap 8 - 1
//   3, 4      none: the three merges at 1 are passed together
//   5 groups  at 0.5, half the lowest merge: R2 = 1, gain 2.5 / 110.8
#include <gtest/gtest.h>

#include "batch_process.h"

namespace tamix {
namespace {

using test::Outcome;
using test::runBatch;
using test::ScratchDir;

const std::string kTies = std::string(TAMIX_TEST_DATA) + "/groups_ties_5x1.tab";

std::string levelsReport(const char* maxGroups, const char* impossible, const std::string& rows) {
    return std::string(
               "groups_ties_5x1:rSiEu\r\n"
               "objects\t5\r\n"
               "max groups\t") +
           maxGroups +
           "\r\n"
           "values\tas analysed, untransformed\r\n"
           "undefined\t0\r\n"
           "R2\tbetween-groups share of the sum of squares over all descriptors, 1 - SSW/SST\r\n"
           "gap\theight from the cut's last merge to the next\r\n"
           "not possible\t" +
           impossible +
           "\r\n"
           "groups\tcut\tlargest\tsmallest\tR2\tgain\tgap\r\n" +
           rows;
}

const std::string kRowsToTwo =
    "1\t16\t5\t5\t0.000000\t\t\r\n"
    "2\t4.5\t3\t2\t0.977437\t0.977437\t7\r\n";

TEST(BatchLevels, EveryCountToStandardOutputOrAFile) {
    ScratchDir scratch("tamix_batch_levels");
    const Outcome all = runBatch({"levels", kTies, "--coefficient", "Eu"}, scratch);
    EXPECT_EQ(all.code, 0) << all.err;
    EXPECT_EQ(all.out, levelsReport("5", "3-4", kRowsToTwo + "5\t0.5\t1\t1\t1.000000\t0.022563\t\r\n"));
    EXPECT_EQ(all.err, "");

    const auto out = scratch.dir / "levels.txt";
    const Outcome two = runBatch({"levels", kTies, "--coefficient", "Eu", "--max-groups", "2", "-o", out.string()},
                                 scratch);
    EXPECT_EQ(two.code, 0) << two.err;
    EXPECT_EQ(two.out, "");
    EXPECT_EQ(test::slurp(out), levelsReport("2", "none", kRowsToTwo));
}

TEST(BatchLevels, RefusalsSayWhy) {
    ScratchDir scratch("tamix_batch_levels_refused");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    const Case kCases[] = {
        {"no groups",
         {"levels", kTies, "--max-groups", "0"},
         "tamix-batch: --max-groups: '0' is not a whole number of groups from 1 up\n"},
        {"not a number",
         {"levels", kTies, "--max-groups", "many"},
         "tamix-batch: --max-groups: 'many' is not a whole number of groups from 1 up\n"},
        {"max groups elsewhere",
         {"profiles", kTies, "--groups", "2", "--max-groups", "4"},
         "tamix-batch: --max-groups belongs to the levels command\n"},
        {"a cut",
         {"levels", kTies, "--cut", "4.5"},
         "tamix-batch: --cut belongs to the commands draw, groups, profiles and silhouettes\n"},
        {"a strategy the coefficient does not allow",
         {"levels", kTies, "--method", "Wa", "--coefficient", "Cv"},
         "tamix-batch: --method Wa needs a coefficient from Sn to Sq\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Outcome r = runBatch(c.args, scratch);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err);
    }
}

}  // namespace
}  // namespace tamix
