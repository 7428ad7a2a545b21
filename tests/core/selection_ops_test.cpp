/*
 * Checks the functions that build, copy, label and trim a selection, and those that make the
 * pieces of a title. A selection holds index lists into a table, and its orientation decides
 * whether an object index means a row or a column. CopySelection leaves the labels empty, so
 * FillLabels has to run after it. DropZeroDescriptors works on a narrowed selection together with
 * the one it came from.
 */
#include "core/document/selection_ops.h"

#include <gtest/gtest.h>

#include <vector>

#include "table_fixture.h"

using namespace tamix;
using tamix::test::makeTable;

namespace {

OptionSettings oriented(Orientation orientation) {
    OptionSettings s;
    s.orientation = orientation;
    return s;
}

using Indices = std::vector<std::int16_t>;
using Labels = std::vector<std::string>;

}  // namespace

TEST(SelectionOps, FullSelectionInBothOrientations) {
    // Two rows and three columns, so exchanged counts cannot pass unnoticed; the longest labels
    // differ as well, rowlong with 7 characters and yy with 2.
    const DataTable t = makeTable(2, 3, {1, 2, 3, 4, 5, 6}, {"a", "rowlong"}, {"x", "yy", "z"});

    auto rows = makeFullSelection(t, oriented(Orientation::Rows));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->orientation, Orientation::Rows);
    EXPECT_EQ(rows->objectCount, 2);
    EXPECT_EQ(rows->descriptorCount, 3);
    EXPECT_EQ(rows->objectIndex, (Indices{0, 1}));
    EXPECT_EQ(rows->descriptorIndex, (Indices{0, 1, 2}));
    EXPECT_EQ(rows->labels, (Labels{"a", "rowlong"}));
    EXPECT_EQ(rows->maxLabelLength, 7);
    EXPECT_EQ(rows->similarity, 0);
    EXPECT_EQ(rows->document, &t);

    auto columns = makeFullSelection(t, oriented(Orientation::Columns));
    ASSERT_TRUE(columns);
    EXPECT_EQ(columns->orientation, Orientation::Columns);
    EXPECT_EQ(columns->objectCount, 3);
    EXPECT_EQ(columns->descriptorCount, 2);
    EXPECT_EQ(columns->labels, (Labels{"x", "yy", "z"}));
    EXPECT_EQ(columns->maxLabelLength, 2);
}

TEST(SelectionOps, CopySelectionExchangesRolesWhenTheOrientationChanged) {
    // Unequal counts (5 and 3) and shuffled index lists make both a missed exchange and a lost
    // order visible.
    const DataTable t = makeTable(5, 3, std::vector<float>(15, 1.0f));
    Selection source;
    source.document = &t;
    source.orientation = Orientation::Rows;
    source.objectCount = 5;
    source.descriptorCount = 3;
    source.objectIndex = {4, 2, 0, 1, 3};
    source.descriptorIndex = {2, 0, 1};
    source.similarity = 1;
    source.level = 2.5;
    FillLabels(source);

    // With an unchanged orientation the index lists and the similarity value are carried over, but
    // the level 2.5 is reset to 0.0.
    auto same = CopySelection(source, oriented(Orientation::Rows));
    ASSERT_TRUE(same);
    EXPECT_EQ(same->objectCount, 5);
    EXPECT_EQ(same->descriptorCount, 3);
    EXPECT_EQ(same->objectIndex, source.objectIndex);
    EXPECT_EQ(same->descriptorIndex, source.descriptorIndex);
    EXPECT_EQ(same->similarity, 1);
    EXPECT_EQ(same->level, 0.0);
    EXPECT_EQ(same->document, &t);
    EXPECT_TRUE(same->labels.empty());  // left for FillLabels
    EXPECT_EQ(same->maxLabelLength, -1);

    // Changing to column analysis turns the three column indices into objects and the five row
    // indices into descriptors. The numbers and their order stay as they are, since each still
    // names the same row or column.
    auto exchanged = CopySelection(source, oriented(Orientation::Columns));
    ASSERT_TRUE(exchanged);
    EXPECT_EQ(exchanged->orientation, Orientation::Columns);
    EXPECT_EQ(exchanged->objectCount, 3);
    EXPECT_EQ(exchanged->descriptorCount, 5);
    EXPECT_EQ(exchanged->objectIndex, (Indices{2, 0, 1}));
    EXPECT_EQ(exchanged->descriptorIndex, (Indices{4, 2, 0, 1, 3}));
}

TEST(SelectionOps, FillLabelsFollowsTheSelectionsOwnOrientation) {
    const DataTable t = makeTable(3, 2, std::vector<float>(6, 0.0f), {"r0", "r1", "row2"}, {"c0", "c1"});
    Selection s;
    s.document = &t;
    s.orientation = Orientation::Rows;
    s.objectCount = 2;
    s.objectIndex = {2, 0};
    FillLabels(s);
    EXPECT_EQ(s.labels, (Labels{"row2", "r0"}));
    EXPECT_EQ(s.maxLabelLength, 4);

    // A selection made in row analysis keeps its row labels after the setting changed to
    // column analysis; reading column labels for row numbers would name the wrong objects.
    FillLabels(s, oriented(Orientation::Columns));
    EXPECT_EQ(s.labels, (Labels{"row2", "r0"}));

    s.orientation = Orientation::Columns;
    s.objectIndex = {1, 2};  // column 2 does not exist
    FillLabels(s);
    // An index past the table's end gets an empty label instead of being skipped, so labels stay
    // parallel to objectIndex.
    EXPECT_EQ(s.labels, (Labels{"c1", ""}));
    EXPECT_EQ(s.maxLabelLength, 2);

    s.objectCount = 0;
    // objectIndex still holds two entries here: objectCount alone decides how many labels are
    // made. With none, the maximum length is -1, the same value CopySelection leaves.
    FillLabels(s);
    EXPECT_TRUE(s.labels.empty());
    EXPECT_EQ(s.maxLabelLength, -1);
}

TEST(SelectionOps, DropZeroDescriptorsKeepsNonZeroOnesInSourceOrder) {
    // Rows are objects in row analysis. Columns 1 and 3 are zero in rows 0 and 2,
    // column 3 is non-zero only in row 1.
    const DataTable t = makeTable(3, 4,
                                  {
                                      5,
                                      0,
                                      1,
                                      0,
                                      0,
                                      0,
                                      0,
                                      7,
                                      0,
                                      0,
                                      2,
                                      0,
                                  });
    Selection source;
    source.document = &t;
    source.orientation = Orientation::Rows;
    source.objectCount = 3;
    source.objectIndex = {0, 1, 2};
    source.descriptorCount = 4;
    source.descriptorIndex = {3, 2, 1, 0};

    Selection zoom = source;
    zoom.objectCount = 2;
    zoom.objectIndex = {2, 0};
    // Only objects 2 and 0 count. In source order, column 3 gives 0 and 0 and goes, column 2 gives
    // 2 and 1 and stays, column 1 goes, column 0 gives 0 and 5 and stays. The 7 in column 3
    // belongs to row 1, which is outside the zoom.
    DropZeroDescriptors(zoom, source);
    EXPECT_EQ(zoom.descriptorCount, 2);
    EXPECT_EQ(zoom.descriptorIndex, (Indices{2, 0}));

    // Column analysis reads table (descriptor, object): objects are columns 3 and 1,
    // descriptors rows 0..2; only row 1 has a non-zero entry there (column 3).
    Selection columnSource = source;
    columnSource.orientation = Orientation::Columns;
    columnSource.objectCount = 2;
    columnSource.objectIndex = {3, 1};
    columnSource.descriptorCount = 3;
    columnSource.descriptorIndex = {0, 1, 2};
    Selection columnZoom = columnSource;
    DropZeroDescriptors(columnZoom, columnSource);
    EXPECT_EQ(columnZoom.descriptorIndex, (Indices{1}));
    EXPECT_EQ(columnZoom.descriptorCount, 1);
}

TEST(SelectionOps, TitleTexts) {
    EXPECT_EQ(OrientationLetter(oriented(Orientation::Rows)), "r");
    EXPECT_EQ(OrientationLetter(oriented(Orientation::Columns)), "c");

    struct NameCase {
        const char* path;
        const char* want;
    };
    const NameCase names[] = {
        {"C:\\DATA\\SOIL.TAB", "SOIL"},
        {"/home/ann/soil.tab", "soil"},
        {"soil", "soil"},
        {"survey.d/plots", "plots"},  // a '.' in a directory is not an extension
        {"a.b.tab", "a.b"},
        {"C:\\DATA\\", ""},
        {"", ""},
    };
    // The name starts after the last slash or backslash and then loses its last dot and what
    // follows: a.b.tab gives a.b. A path ending in a separator leaves nothing.
    for (const NameCase& c : names) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(BaseName(c.path), c.want);
    }

    using F = TransformFlag;
    TransformFlags every;
    for (const F f : kAllTransformFlags) every.set(f);
    struct CodeCase {
        TransformFlags flags;
        const char* want;
    };
    // The bits that stand for no flag can only be given as numbers.
    const CodeCase codes[] = {
        {{}, ""},
        {F::Logarithm | F::CenterRows, "-CrLg"},
        {every, "-CrCcNrNcSrScLgPaPo"},
        {TransformFlags::fromBits(0x0040) | F::Logarithm, "-Lg"},
        {TransformFlags::fromBits(0x0040), "-"},
        {TransformFlags::fromBits(0x8000), "-"},
    };
    // Any set bit brings the leading hyphen, even one without a flag, so 0x0040 gives a hyphen
    // alone. The letter pairs have a fixed order of their own: Lg follows Cr although Logarithm is
    // named first.
    for (const CodeCase& c : codes) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(TransformationCode(c.flags), c.want);
    }
}
