/*
 * These tests pin down the exact bytes a table selection becomes when saved as tab-separated text.
 * Most cases build a selection from a small table, then either run it through Transform and
 * writeTable into a string stream, or let saveSelection do the whole job on a file. The selection
 * and the transformation must use the same settings, because the orientation decides which side of
 * the table becomes the lines. Refusal cases also check that the output stream stays empty or that
 * an existing file keeps its content.
 */
#include "core/document/table_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>

#include "core/document/selection_ops.h"
#include "core/document/table_reader.h"
#include "core/document/transform.h"
#include "support/test_support.h"
#include "table_fixture.h"

using namespace tamix;
using tamix::test::makeTable;
namespace fs = std::filesystem;

namespace {

constexpr Orientation kRowAnalysis = Orientation::Rows;
constexpr Orientation kColumnAnalysis = Orientation::Columns;

OptionSettings settingsFor(Orientation orientation, TransformFlags transformation = {}) {
    OptionSettings s;
    s.orientation = orientation;
    s.transformation = transformation;
    return s;
}

// The bytes writeTable puts out for the selection, transformed with the settings.
std::string written(const Selection& selection, const OptionSettings& settings) {
    // A failed transformation is recorded and yields an empty string, so the matrix is not
    // dereferenced and the caller's comparison fails as well.
    auto working = Transform(selection, settings);
    EXPECT_TRUE(working) << working.error().message();
    if (!working) return {};
    std::ostringstream text;
    auto out = TextWriter::forStream(text);
    auto r = writeTable(*out, selection, *working);
    EXPECT_TRUE(r) << r.error().message();
    // The text is taken only after the commit, so the comparison sees the finished output.
    EXPECT_TRUE(out->commit());
    return text.str();
}

using tamix::test::slurp;

struct TempDir : tamix::test::ScratchDir {
    TempDir() : tamix::test::ScratchDir("tamix_writer") {}
    std::string file(const char* name) const { return (dir / name).string(); }
};

// The table is built once and lives until the program ends, so selections that refer back to it
// through their document stay valid in every test.
const DataTable& table2x3() {
    static const DataTable t = makeTable(2, 3, {1, 2, 3, 4, 5, 6}, {"r1", "r2"}, {"A", "B", "C"});
    return t;
}

}  // namespace

TEST(TableWriter, RowAnalysisKeepsTheTableAndColumnAnalysisTransposesIt) {
    const DataTable& t = table2x3();
    const OptionSettings rows = settingsFor(kRowAnalysis);
    auto full = makeFullSelection(t, rows);
    ASSERT_TRUE(full);
    // The first line holds the object count and the descriptor count, then comes an empty line.
    // The heading line starts with a tab for the empty corner above the labels, and each heading
    // or data line ends with a tab before CR LF.
    EXPECT_EQ(written(*full, rows), "2\t3\r\n\r\n\tA\tB\tC\t\r\nr1\t1\t2\t3\t\r\nr2\t4\t5\t6\t\r\n");

    const OptionSettings columns = settingsFor(kColumnAnalysis);
    auto transposed = makeFullSelection(t, columns);
    ASSERT_TRUE(transposed);
    // Here the table's columns are the objects, so the counts swap to 3 and 2, and line A carries
    // 1 and 4, the values of r1 and r2 in that column.
    EXPECT_EQ(written(*transposed, columns), "3\t2\r\n\r\n\tr1\tr2\t\r\nA\t1\t4\t\r\nB\t2\t5\t\r\nC\t3\t6\t\r\n");
}

// A reordered subset (a zoom, a leaf order) writes its own objects and descriptors in its order.
TEST(TableWriter, WritesTheSelectionsOwnOrderAndSubset) {
    const DataTable& t = table2x3();
    const OptionSettings rows = settingsFor(kRowAnalysis);
    auto s = makeFullSelection(t, rows);
    ASSERT_TRUE(s);
    s->objectIndex = {1, 0};
    // Object labels travel with the selection and are reordered by hand along with the index,
    // while descriptor headings follow from descriptorIndex alone. Descriptors {2, 0} give the
    // headings C and A, so r2 (4, 5, 6) is written as 6, 4.
    s->labels = {"r2", "r1"};
    s->descriptorIndex = {2, 0};
    s->descriptorCount = 2;
    EXPECT_EQ(written(*s, rows), "2\t2\r\n\r\n\tC\tA\t\r\nr2\t6\t4\t\r\nr1\t3\t1\t\r\n");

    const OptionSettings columns = settingsFor(kColumnAnalysis);
    auto c = makeFullSelection(t, columns);
    ASSERT_TRUE(c);
    c->objectIndex = {2};
    c->labels = {"C"};
    // Each count must match the length of its index list, since Transform refuses a selection
    // where they differ. Object 2 is column C and descriptor 1 is row r2, which leaves the single
    // value 6.
    c->objectCount = 1;
    c->descriptorIndex = {1};
    c->descriptorCount = 1;
    EXPECT_EQ(written(*c, columns), "1\t1\r\n\r\n\tr2\t\r\nC\t6\t\r\n");
}

TEST(TableWriter, SaveThenReadGivesTheSameTable) {
    TempDir dir;
    const std::string fixture = std::string(TAMIX_TEST_DATA) + "/example_2x3.tab";
    auto read = readTableFile(fixture, '\t');
    ASSERT_TRUE(read) << read.error().message();
    const OptionSettings rows = settingsFor(kRowAnalysis);
    auto s = makeFullSelection(*read, rows);
    ASSERT_TRUE(s);
    const std::string path = dir.file("saved.tab");
    auto saved = saveSelection(path, *s, rows);
    ASSERT_TRUE(saved) << saved.error().message();
    EXPECT_EQ(slurp(path), slurp(fixture));  // the fixture is in the layout the program writes

    // Values of at most seven significant digits survive "%.7g" exactly; 12345678 does not.
    const DataTable t = makeTable(2, 4, {0.1f, -2.5e-7f, 1234567.0f, -0.0f, 100.0f, 0.001f, 3.4e38f, 12345678.0f},
                                  {"two words", "N\xC3\xA4hrstoff"}, {"A", "B", "C", "D"});
    auto all = makeFullSelection(t, rows);
    ASSERT_TRUE(all);
    ASSERT_TRUE(saveSelection(path, *all, rows));
    const std::string text = slurp(path);
    // 12345678 is 1.2345678e7, which rounds to 1.234568 at seven digits, and the exponent is
    // padded to three digits. It is the last value of its line, hence the closing tab and CR LF.
    EXPECT_NE(text.find("\t1.234568e+007\t\r\n"), std::string::npos) << text;
    auto back = readTableFile(path, '\t');
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(back->rowLabels, t.rowLabels);
    EXPECT_EQ(back->columnLabels, t.columnLabels);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(testing::Message() << r << "," << c);
            // Only the last cell changes: the text 1.234568e+007 reads back as 12345680, which a
            // float holds exactly.
            const float want = r == 1 && c == 3 ? 12345680.0f : t.values.At(r, c);
            // Comparing bits rather than values makes the sign of -0.0 count, since -0.0 == 0.0
            // would hold.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(back->values.At(r, c)), std::bit_cast<std::uint32_t>(want));
        }
}

TEST(TableWriter, SavesTheTransformedValues) {
    TempDir dir;
    const DataTable& t = table2x3();
    const OptionSettings centred = settingsFor(kRowAnalysis, TransformFlag::CenterColumns);
    auto s = makeFullSelection(t, centred);
    ASSERT_TRUE(s);
    const std::string path = dir.file("centred.tab");
    // saveSelection takes the untransformed selection with its settings and applies the
    // transformation itself, whereas writeTable is handed a finished matrix.
    ASSERT_TRUE(saveSelection(path, *s, centred));
    // Column means 2.5, 3.5, 4.5.
    EXPECT_EQ(slurp(path), "2\t3\r\n\r\n\tA\tB\tC\t\r\nr1\t-1.5\t-1.5\t-1.5\t\r\nr2\t1.5\t1.5\t1.5\t\r\n");
}

// A value without a number could not be read back: the table is refused, naming the first such
// cell in the order the file is written, and nothing is put out.
TEST(TableWriter, UndefinedValuesAreRefusedBeforeAnythingIsWritten) {
    const DataTable& t = table2x3();
    const OptionSettings rows = settingsFor(kRowAnalysis);
    auto s = makeFullSelection(t, rows);
    ASSERT_TRUE(s);
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float r1[3];
        float r2[3];
        const char* says;
    };
    const Case cases[] = {
        {"nan first", {nan, 2, 3}, {4, 5, 6}, "row 'r1', column 'A' is 'nan'"},
        {"row before column", {1, 2, 3}, {-inf, 5, nan}, "row 'r2', column 'A' is '-inf'"},
        {"infinity", {1, 2, inf}, {4, 5, 6}, "row 'r1', column 'C' is 'inf'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The working matrix is descriptors by objects, so three columns and two rows make it 3 by
        // 2, and table row r1 fills matrix column 0. Filling it by hand puts the undefined values
        // exactly where a case wants them.
        auto w = HugeArray::matrix(3, 2);
        ASSERT_TRUE(w);
        for (int d = 0; d < 3; ++d) {
            w->At(d, 0) = c.r1[d];
            w->At(d, 1) = c.r2[d];
        }
        std::ostringstream text;
        auto out = TextWriter::forStream(text);
        const Result<void> r = writeTable(*out, *s, *w);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), std::string("Nothing was written: ") + c.says +
                                           " after the transformations, and a table file holds numbers only");
        // The commit comes before the check, so an empty stream shows that the refused table left
        // nothing in the writer either.
        ASSERT_TRUE(out->commit());
        EXPECT_EQ(text.str(), "");
    }

    // Centring the rows leaves column B all zero, which normalising the columns leaves
    // undefined: Save As refuses it and leaves an existing file as it was.
    TempDir dir;
    // Centring turns r1 into -1, 0, 1 and r2 into 0, 0, 0. Column A keeps a length of 1, but
    // column B is 0, 0 and normalising divides zero by zero, so r1/B is the first undefined cell.
    const DataTable constant = makeTable(2, 3, {1, 2, 3, 5, 5, 5}, {"r1", "r2"}, {"A", "B", "C"});
    const OptionSettings standardised = settingsFor(kRowAnalysis,
                                                    TransformFlag::CenterRows | TransformFlag::NormalizeColumns);
    auto cs = makeFullSelection(constant, standardised);
    ASSERT_TRUE(cs);
    const std::string path = dir.file("kept.tab");
    ASSERT_TRUE(writeTextFile(path, "old\n"));
    const Result<void> r = saveSelection(path, *cs, standardised);
    ASSERT_FALSE(r);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the message.
    EXPECT_EQ(r.error().message().rfind("Nothing was written: row 'r1', column 'B' is 'nan'", 0), 0u)
        << r.error().message();
    EXPECT_EQ(slurp(path), "old\r\n");
    // One directory entry means that no temporary file was left beside the kept one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("")), fs::directory_iterator()), 1);
}

// Labels read with another separator may hold a tab or be blank; written as they are they
// would shift every later field of the saved file.
TEST(TableWriter, LabelsAreWrittenSoThatTheyReadBack) {
    // The column labels read here are "a, tab, b" and a single space, and the first row label also
    // holds a tab. On writing, a tab becomes a space and a blank label becomes an underscore.
    auto t = readTableText("2;2\n\n;a\tb; ;\nrow\tone;1;2\nr2;3;4\n", ';');
    ASSERT_TRUE(t) << t.error().message();
    const OptionSettings rows = settingsFor(kRowAnalysis);
    auto s = makeFullSelection(*t, rows);
    ASSERT_TRUE(s);
    const std::string text = written(*s, rows);
    EXPECT_EQ(text, "2\t2\r\n\r\n\ta b\t_\t\r\nrow one\t1\t2\t\r\nr2\t3\t4\t\r\n");
    auto back = readTableText(text, '\t');
    ASSERT_TRUE(back) << back.error().message();
    // The labels come back in their written form, not as first read; what survives is the number
    // and position of the fields.
    EXPECT_EQ(back->columnLabels, (std::vector<std::string>{"a b", "_"}));
    EXPECT_EQ(back->rowLabels, (std::vector<std::string>{"row one", "r2"}));
}

TEST(TableWriter, FailuresNameThePathAndLeaveTheOldFile) {
    TempDir dir;
    const DataTable& t = table2x3();
    const OptionSettings rows = settingsFor(kRowAnalysis);
    auto s = makeFullSelection(t, rows);
    ASSERT_TRUE(s);

    const std::string noDir = dir.file("missing") + "/saved.tab";
    auto r = saveSelection(noDir, *s, rows);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, ErrorCode::Io);
    EXPECT_EQ(r.error().message(), "Cannot write '" + noDir + "': No such file or directory");

    // A full disk is reported, not taken for success.
    auto full = saveSelection("/dev/full", *s, rows);
    // On Linux /dev/full can be opened but refuses data, so this failure comes from the writing,
    // unlike the missing folder above, and still names the path.
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().message(), "Cannot write '/dev/full': No space left on device");

    // A selection that cannot be written leaves the existing file as it was.
    const std::string path = dir.file("kept.tab");
    ASSERT_TRUE(writeTextFile(path, "old\n"));
    Selection broken = *s;
    // The table has only rows 0 and 1, so index 7 points outside it.
    broken.objectIndex = {0, 7};
    EXPECT_FALSE(saveSelection(path, broken, rows));
    Selection empty = *s;
    // Count and list are emptied together, so the selection stays consistent and is refused for
    // having no descriptors rather than for a mismatch.
    empty.descriptorCount = 0;
    empty.descriptorIndex.clear();
    auto e = saveSelection(path, empty, rows);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().message(), "There are no descriptors to save");
    EXPECT_EQ(slurp(path), "old\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()), 1);
}
