/*
 * Checks the text that the resemblance and frequency reports produce, byte for byte, including
 * tabs and line ends. Two helpers run a report into a string stream through a TextWriter, commit
 * it and hand back the text, so that most tests are a small table and the expected string. The
 * tables are small enough to work out each printed number by hand. The last test goes through real
 * files instead, where the state of the file after a refusal or a cancellation matters as much as
 * the text.
 */
#include "core/document/reports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/recording_progress.h"
#include "support/test_support.h"
#include "table_fixture.h"

using namespace tamix;
using tamix::test::makeTable;
using tamix::test::RecordingProgress;
using tamix::test::selectAll;
using tamix::test::slurp;
namespace fs = std::filesystem;

namespace {

OptionSettings coefficient(Coefficient id) {
    OptionSettings s;
    s.resemblance = id;
    return s;
}

// The settings are a mutable reference because the report takes them that way. A failure is
// recorded with EXPECT, since the ASSERT macros return without a value and cannot be used in a
// function that returns a string.
std::string resemblanceText(const DataTable& t, OptionSettings& s, Progress* progress = nullptr) {
    std::ostringstream os;
    auto out = TextWriter::forStream(os);
    auto r = writeResemblanceReport(selectAll(t, Orientation::Rows), s, *out, progress);
    EXPECT_TRUE(r) << (r ? "" : r.error().message());
    // The text is taken from the stream only after the commit, so output still held by the writer
    // is not missed.
    EXPECT_TRUE(out->commit());
    return os.str();
}

std::string frequencyText(const Selection& sel, const OptionSettings& s) {
    std::ostringstream os;
    auto out = TextWriter::forStream(os);
    auto r = writeFrequencyReport(sel, s, *out);
    EXPECT_TRUE(r) << (r ? "" : r.error().message());
    EXPECT_TRUE(out->commit());
    return os.str();
}

}  // namespace

// The layout is the object count, an empty line, a heading with every label but the last, then one
// line for each object from the second on with its values against the earlier ones. Each heading
// label and each value is followed by a tab, the last one too.
TEST(Reports, ResemblanceLayout) {
    struct Case {
        const char* name;
        DataTable table;
        Coefficient id;
        const char* want;
    };
    // With one object there are no pairs, so the heading shrinks to its leading tab and no lines
    // follow.
    const Case cases[] = {
        {"n = 1", makeTable(1, 2, {1, 0}, {"P"}), Coefficient::Jaccard, "1\r\n\r\n\t\r\n"},
        // (1,0) and (1,1): a = 1, b+c = 1, Jaccard 1/2
        {"n = 2", makeTable(2, 2, {1, 0, 1, 1}, {"P", "Q"}), Coefficient::Jaccard, "2\r\n\r\n\tP\t\r\nQ\t0.5\t\r\n"},
        // squared distances of 0, 1, 3: (A,B) 1, (A,C) 9, (B,C) 4
        {"n = 3", makeTable(3, 1, {0, 1, 3}, {"A", "B", "C"}), Coefficient::SquaredEuclidic,
         "3\r\n\r\n\tA\tB\t\r\nB\t1\t\r\nC\t9\t4\t\r\n"},
        // a = 1, b+c = 2, d = 1: Jaccard 2/3 in five significant digits
        {"%.5g", makeTable(2, 4, {1, 1, 0, 0, 1, 0, 1, 0}, {"x", "y"}), Coefficient::Jaccard,
         "2\r\n\r\n\tx\t\r\ny\t0.66667\t\r\n"},
        // all-zero objects under Jaccard: 0 / 0
        {"nan", makeTable(2, 1, {0, 0}, {"x", "y"}), Coefficient::Jaccard, "2\r\n\r\n\tx\t\r\ny\tnan\t\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionSettings s = coefficient(c.id);
        EXPECT_EQ(resemblanceText(c.table, s), c.want);
    }
}

TEST(Reports, ResemblanceLeavesTheSelectionAndResetsTheCaption) {
    // All values are above zero, so the logarithm is defined for each of them.
    const DataTable t = makeTable(3, 2, {1, 2, 3, 4, 5, 7}, {"A", "B", "C"});
    Selection sel = selectAll(t, Orientation::Rows);
    sel.similarity = 0;                                        // a distance view ...
    OptionSettings s = coefficient(Coefficient::Correlation);  // ... reported with a similarity
    s.transformation = TransformFlag::Logarithm;
    RecordingProgress progress;
    std::ostringstream os;
    auto out = TextWriter::forStream(os);
    ASSERT_TRUE(writeResemblanceReport(sel, s, *out, &progress));
    EXPECT_EQ(sel.similarity, 0);
    EXPECT_EQ(s.transformation, TransformFlag::Logarithm);
    // Three objects give three pairs. The second caption stands at one pair of three, 33%, and the
    // last one drops the percentage.
    EXPECT_EQ(progress.captions,
              (std::vector<std::string>{"TAMIX: Resemblance 0%", "TAMIX: Resemblance 33%", "TAMIX"}));
}

TEST(Reports, Frequency) {
    // The share of values that are not zero: (0,2,0,5) has 2 of 4, printed as 50.00000, and
    // (1,1,1,0) has 3 of 4.
    const DataTable t = makeTable(3, 4, {0, 2, 0, 5, 1, 1, 1, 0, 1, 2, 3, 4}, {"half", "most", "all"});
    Selection sel = selectAll(t, Orientation::Rows);
    OptionSettings plain;
    EXPECT_EQ(frequencyText(sel, plain), "half\t50.00000\r\nmost\t75.00000\r\nall\t100.00000\r\n");

    // the objects in the selection's order, with the transformations: centred, (1,2,3,4)
    // becomes (-1.5,-0.5,0.5,1.5) and (0,2,0,5) becomes (-1.75,0.25,-1.75,3.25), no zeros
    sel.objectIndex = {2, 0};
    // Index, count and labels have to change together: labels go by position in the selection, so
    // "all" at position 0 belongs to table row 2.
    sel.objectCount = 2;
    sel.labels = {"all", "half"};
    OptionSettings centred;
    centred.transformation = TransformFlag::CenterRows;
    EXPECT_EQ(frequencyText(sel, centred), "all\t100.00000\r\nhalf\t100.00000\r\n");

    // Without descriptors the share would be 0 / 0; the report prints zero for it, unlike the nan
    // of the Jaccard matrix.
    Selection none = selectAll(t, Orientation::Rows);
    none.descriptorCount = 0;
    EXPECT_EQ(frequencyText(none, plain), "half\t0.00000\r\nmost\t0.00000\r\nall\t0.00000\r\n");
}

TEST(Reports, FilesAreCheckedFirstAndReplacedWhole) {
    const test::ScratchDir scratch("tamix_reports");
    const fs::path& dir = scratch.dir;
    const DataTable t = makeTable(3, 1, {0, 1, 3}, {"A", "B", "C"});
    const Selection sel = selectAll(t, Orientation::Rows);

    // a path that cannot be written is refused before anything is computed
    const std::string missing = (dir / "no" / "such.txt").string();
    OptionSettings s = coefficient(Coefficient::SquaredEuclidic);
    RecordingProgress progress;
    auto bad = writeResemblanceReport(sel, s, missing, &progress);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().code, ErrorCode::Io);
    EXPECT_NE(bad.error().message().find(missing), std::string::npos);
    // A computation that had started would have left at least its 0% caption here.
    EXPECT_TRUE(progress.captions.empty());
    EXPECT_FALSE(writeFrequencyReport(sel, s, missing));

    // a cancelled report leaves the old file as it was
    const fs::path file = dir / "matrix.txt";
    ASSERT_TRUE(writeTextFile(file.string(), "old\n"));
    RecordingProgress cancelling(1);
    auto stopped = writeResemblanceReport(sel, s, file.string(), &cancelling);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().code, ErrorCode::Cancelled);
    // The line was written with a bare newline and is read back with a carriage return, which the
    // writer added.
    EXPECT_EQ(slurp(file), "old\r\n");

    ASSERT_TRUE(writeResemblanceReport(sel, s, file.string(), nullptr));
    EXPECT_EQ(slurp(file), "3\r\n\r\n\tA\tB\t\r\nB\t1\t\r\nC\t9\t4\t\r\n");
    ASSERT_TRUE(writeFrequencyReport(sel, s, (dir / "freq.txt").string()));
    EXPECT_EQ(slurp(dir / "freq.txt"), "A\t0.00000\r\nB\t100.00000\r\nC\t100.00000\r\n");

    // The objects are still counted but have no labels to print, and both reports must return an
    // error.
    Selection unlabelled = sel;
    unlabelled.labels.clear();
    std::ostringstream os;
    auto out = TextWriter::forStream(os);
    EXPECT_FALSE(writeFrequencyReport(unlabelled, s, *out));
    EXPECT_FALSE(writeResemblanceReport(unlabelled, s, *out, nullptr));
}
