// The delimited-text reader and the choice of reader. The fixtures in tests/data/delimited
// each hold a table that is also written there in the table format (the .tab of the same
// name, or flowers.tab for the four R and pandas forms of the same six flowers); both must
// read into the same table, value bit for value bit.
#include "core/document/delimited_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <sstream>
#include <cstdint>
#include <string>

#include "core/document/selection_ops.h"
#include "core/document/table_loader.h"
#include "core/document/table_reader.h"
#include "core/document/table_writer.h"
#include "core/document/transform.h"
#include "core/output/text_writer.h"
#include "table_fixture.h"

using namespace tamix;

namespace {

// Ends in a slash because the tests append bare file names to it. TAMIX_TEST_DATA has to be
// defined as a string for the build.
const std::string kDir = std::string(TAMIX_TEST_DATA) + "/delimited/";

// The size checks are fatal because the loops index both tables by the sizes of got. A fatal
// failure leaves this helper alone, so the calling test goes on with its next check. Cells are
// compared as 32-bit patterns: 0 and -0 differ, and a value off by its last bit is caught, which a
// tolerance would let through.
void expectSameTable(const DataTable& got, const DataTable& want) {
    ASSERT_EQ(got.rows, want.rows);
    ASSERT_EQ(got.columns, want.columns);
    EXPECT_EQ(got.rowLabels, want.rowLabels);
    EXPECT_EQ(got.columnLabels, want.columnLabels);
    for (int i = 0; i < got.rows; ++i)
        for (int j = 0; j < got.columns; ++j)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got.values.At(i, j)),
                      std::bit_cast<std::uint32_t>(want.values.At(i, j)))
                << "at " << i << ", " << j;
}

// With default options the reader works out delimiter, decimal mark and label column from the
// text, and refuses missing values. In the option lists of the tests below, a 0 for the delimiter
// or the decimal mark likewise leaves that mark to be detected.
Result<DelimitedTable> read(std::string_view text, DelimitedOptions options = {}) {
    return readDelimitedText(text, options);
}

}  // namespace

TEST(DelimitedReader, FixturesReadAsTheirTableFiles) {
    struct Case {
        const char* csv;
        const char* tab;
        MissingPolicy missing;
        DelimitedChoices want;  // delimiter, decimal, label column, policy, Windows-1252
        // Compared as a whole list, so an extra notice, a missing one or a changed order fails the
        // case. An empty list states that the file must be read without any remark.
        std::vector<std::string> notices;
    };
    const std::string species = "column 'Species' is not numeric and was left out";
    const Case cases[] = {
        {"r_write_csv.csv",
         "flowers.tab",
         MissingPolicy::Refuse,
         {',', '.', true, MissingPolicy::Refuse, false},
         {species}},
        {"r_write_csv2.csv",
         "flowers.tab",
         MissingPolicy::Refuse,
         {';', ',', true, MissingPolicy::Refuse, false},
         {species}},
        {"r_write_table.tsv",
         "flowers.tab",
         MissingPolicy::Refuse,
         {'\t', '.', true, MissingPolicy::Refuse, false},
         {species}},
        {"pandas_bom_crlf.csv",
         "flowers.tab",
         MissingPolicy::Refuse,
         {',', '.', true, MissingPolicy::Refuse, false},
         {species}},
        {"spreadsheet_1252.csv",
         "spreadsheet_1252.tab",
         MissingPolicy::Refuse,
         {';', ',', true, MissingPolicy::Refuse, true},
         {"the text is not UTF-8 and was read as Windows-1252"}},
        {"quoted_labels.csv",
         "quoted_labels.tab",
         MissingPolicy::Refuse,
         {',', '.', true, MissingPolicy::Refuse, false},
         {}},
        {"text_column.csv",
         "text_column.tab",
         MissingPolicy::Refuse,
         {',', '.', true, MissingPolicy::Refuse, false},
         {"column 'treatment' is not numeric and was left out"}},
        {"missing.csv",
         "missing_drop_objects.tab",
         MissingPolicy::DropObjects,
         {',', '.', true, MissingPolicy::DropObjects, false},
         {"4 objects with missing values were dropped"}},
        {"missing.csv",
         "missing_drop_descriptors.tab",
         MissingPolicy::DropDescriptors,
         {',', '.', true, MissingPolicy::DropDescriptors, false},
         {"3 descriptors with missing values were dropped"}},
        {"no_labels.csv", "no_labels.tab", MissingPolicy::Refuse, {',', '.', false, MissingPolicy::Refuse, false}, {}},
        // Excel's "Unicode Text" (UTF-16 with its mark, tabs) of numbers formatted with a
        // decimal comma and grouping points, and its "CSV UTF-8" of numbers formatted with
        // grouping commas, quoted.
        {"excel_unicode.txt",
         "excel_unicode.tab",
         MissingPolicy::Refuse,
         {'\t', ',', true, MissingPolicy::Refuse, false},
         {"thousands separators (point) were read in 2 columns: 'H\xc3\xb6he', 'Gewicht'"}},
        {"excel_formatted.csv",
         "excel_formatted.tab",
         MissingPolicy::Refuse,
         {',', '.', true, MissingPolicy::Refuse, false},
         {"thousands separators (comma) were read in 3 columns: 'area', 'count', 'yield'"}},
        // A spreadsheet's columns and rows beside and below the table that were once touched
        // are written as empty fields: they are no data.
        {"spreadsheet_empty_cells.csv",
         "spreadsheet_empty_cells.tab",
         MissingPolicy::Refuse,
         {';', ',', true, MissingPolicy::Refuse, false},
         {"column 5 is empty and was left out", "column 6 is empty and was left out"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.csv) + " / " + c.tab);
        TableReadOptions options;
        // The one option set here; format, delimiter, decimal mark and label column are left to
        // detection. missing.csv appears twice in the table because the policy decides which cells
        // remain, and each policy has its own .tab file to match.
        options.delimited.missing = c.missing;
        auto csv = loadTableFile(kDir + c.csv, options);
        ASSERT_TRUE(csv) << csv.error().message();
        auto tab = readTableFile(kDir + c.tab, '\t');
        ASSERT_TRUE(tab) << tab.error().message();
        EXPECT_EQ(csv->format, TableFormat::Delimited);
        expectSameTable(csv->table, *tab);
        // The path must be that of the file read, even though the values are checked against
        // another file.
        EXPECT_EQ(csv->table.path, kDir + c.csv);
        EXPECT_EQ(csv->notices, c.notices);
        EXPECT_EQ(csv->choices.delimiter, c.want.delimiter);
        EXPECT_EQ(csv->choices.decimal, c.want.decimal);
        EXPECT_EQ(csv->choices.labelColumn, c.want.labelColumn);
        EXPECT_EQ(csv->choices.missing, c.want.missing);
        EXPECT_EQ(csv->choices.windows1252, c.want.windows1252);

        // The choices given back read the same table without detecting anything.
        auto again = loadTableFile(kDir + c.csv,
                                   TableReadOptions{TableFormat::Delimited, '\t', csv->choices.asOptions()});
        // This read was handed the tab as table separator together with the reported choices. For
        // a comma or semicolon file it can succeed only if the delimiter in the choices is the one
        // used.
        ASSERT_TRUE(again);
        expectSameTable(again->table, *tab);
    }
}

// Each text is refused, and the test checks the error code, the line held in the error and the
// full message. The line in the error is the one the message starts with; a second line named
// further on in the message, such as the first stray cell of a table without numeric columns, does
// not change it.
TEST(DelimitedReader, RefusalsNameTheLine) {
    struct Case {
        const char* name;
        std::string text;
        DelimitedOptions options;
        int line;
        std::string message;
    };
    const Case cases[] = {
        {"empty", "", {}, 1, "line 1: the file is empty"},
        {"blank lines only", "\r\n  \n\n", {}, 1, "line 1: the file is empty"},
        {"header only", "\"\",\"a\",\"b\"\n\n", {}, 1, "line 1: the header is not followed by any rows"},
        {"header after blank lines", "\n\n,a,b\n", {}, 3, "line 3: the header is not followed by any rows"},
        {"header and rows of delimiters",
         "id;a;b\r\n;;\r\n;;\r\n",
         {},
         1,
         "line 1: the header is not followed by any rows"},
        // Only a column without a name and without anything in it is no data.
        {"named column without values",
         "id,a,b\nr1,1,\nr2,2,\n",
         {},
         2,
         "line 2, row 'r1', column 'b': the value is missing"},
        {"unnamed column of NA", "id,a,\nr1,1,NA\nr2,2,\n", {}, 2, "line 2, row 'r1', column 3: the value is missing"},
        {"ragged row", "id,a,b\nr1,1,2\nr2,3\nr3,4,5\n", {}, 3, "line 3: 2 fields where the rows above have 3"},
        {"first row against the header",
         "id,a,b,c\nr1,1,2\n",
         {},
         2,
         "line 2: 3 fields where the header (line 1) has 4"},
        {"row too long", "id,a\nr1,1\nr2,2,3\n", {}, 3, "line 3: 3 fields where the rows above have 2"},
        // The first row longer by one reads as row names under a header without their cell.
        {"first row one longer than the header",
         "id,a\nx,1,234\ny,5\n",
         {},
         3,
         "line 3: 2 fields where the rows above have 3, one more than the header (line 1)"},
        {"lines counted after Excel's sep= line",
         "sep=;\r\nid;a;b\r\nr1;1;2\r\nr2;3\r\n",
         {},
         4,
         "line 4: 2 fields where the rows above have 3"},
        {"unclosed quote",
         "id,a,b\nr1,1,2\n\"r2,3,4\nr3,4,5\n",
         {},
         3,
         "line 3: the quote opened on this line is not closed"},
        {"unclosed quote after a quoted line end",
         "id,a\n\"x\ny\",1\n\"open,2\n",
         {},
         4,
         "line 4: the quote opened on this line is not closed"},
        {"no numeric column",
         "name,kind\nx,a\ny,b\n",
         {},
         1,
         "line 1: no column holds only numbers and missing values; line 2, row 'x', column 'kind': 'a' is not a "
         "number"},
        {"no numeric column, R's infinite values",
         "\"\",\"a\",\"b\"\n\"x\",1,2\n\"y\",2,Inf\n\"z\",-Inf,4\n",
         {},
         1,
         "line 1: no column holds only numbers and missing values; line 3, row 'y', column 'b': 'Inf' is an "
         "infinite value, which a table cannot hold"},
        {"missing value refused",
         "id,a,b\nr1,1,2\nr2,NA,3\n",
         {},
         3,
         "line 3, row 'r2', column 'a': the value is missing"},
        {"missing without labels", "a,b\n1,2\n3,\n", {}, 3, "line 3, row '2', column 'b': the value is missing"},
        {"beyond single precision",
         "id,a\nr1,1\nr2,1e39\n",
         {},
         3,
         "line 3, row 'r2', column 'a': '1e39' is beyond single precision (the largest value a table holds is "
         "3.40282e+38)"},
        {"every object dropped",
         "id,a,b\nr1,NA,1\nr2,2,?\n",
         {0, 0, LabelColumn::Detect, MissingPolicy::DropObjects},
         1,
         "line 1: every object has a missing value"},
        {"every descriptor dropped",
         "id,a,b\nr1,NA,1\nr2,2,?\n",
         {0, 0, LabelColumn::Detect, MissingPolicy::DropDescriptors},
         1,
         "line 1: every descriptor has a missing value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = read(c.text, c.options);
        // Fatal, since the error is read right after it. One text that is accepted by mistake
        // therefore ends the whole test, and the cases after it do not run.
        ASSERT_FALSE(r);
        // A missing value is refused by the policy chosen, which the front ends name.
        const bool missing = c.message.find("the value is missing") != std::string::npos;
        // The expected code is derived from the message instead of being a column of the case
        // table. A new case whose message contains "the value is missing" is thus expected to
        // carry MissingValue, and every other one BadFormat.
        EXPECT_EQ(r.error().code, missing ? ErrorCode::MissingValue : ErrorCode::BadFormat);
        EXPECT_EQ(r.error().line, c.line);
        EXPECT_EQ(r.error().message(), c.message);
    }
}

// Goes one past the limit in each direction. The texts are built from kMaxTableCount, but the
// expected messages spell out 32768 and 32,767, so changing the constant means changing the
// messages too.
TEST(DelimitedReader, TooManyObjectsOrDescriptorsAreRefusedWithTheNumbers) {
    std::string wide = "id";
    // Runs from 0 to kMaxTableCount inclusive, which is 32768 names after the label column. The
    // row below gets just as many values; with a different number it would be refused for its
    // field count before showing anything about the limit.
    for (int j = 0; j <= kMaxTableCount; ++j) wide += ",c";
    wide += "\nr";
    for (int j = 0; j <= kMaxTableCount; ++j) wide += ",1";
    wide += "\n";
    auto r = read(wide);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "line 1: the table has 32768 descriptors; a table holds at most 32,767");

    std::string tall = "a\n";
    for (int i = 0; i <= kMaxTableCount; ++i) tall += "1\n";
    r = read(tall);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "line 32769: the table has 32768 objects; a table holds at most 32,767");
    // Dropping objects can bring a table within the limit.
    const std::string oneMissing = "a\nNA\n" + tall.substr(4);
    // Cutting the first four characters of tall removes the header and its first row, which are
    // put back with NA for the value. There are still 32768 rows, so the default options refuse
    // the text. The check leaves open which of the two reasons is given.
    EXPECT_FALSE(read(oneMissing));
    const auto dropped = read(oneMissing, {0, 0, LabelColumn::Detect, MissingPolicy::DropObjects});
    ASSERT_TRUE(dropped) << dropped.error().message();
    // The limit applies to what remains after dropping: 32768 rows less the one with NA is exactly
    // 32767. The labels keep their numbers from the file, so the last one is a number higher than
    // the row count.
    EXPECT_EQ(dropped->table.rows, kMaxTableCount);
    EXPECT_EQ(dropped->table.rowLabels.back(), "32768");  // numbered by the row in the file
}

// Texts that must be accepted, each checked for the choices reported, both sets of labels and the
// values. Notices are not compared here, so a case may leave a column out silently as far as this
// test goes; the tests further down check the wording.
TEST(DelimitedReader, FieldsAndChoices) {
    struct Case {
        const char* name;
        std::string text;
        DelimitedOptions options;
        // Delimiter, decimal mark, label column and the Windows-1252 flag are compared. The
        // missing-value policy is part of the type but is not checked in this test, so cases that
        // drop descriptors need not repeat it here.
        DelimitedChoices want;
        std::vector<std::string> rowLabels;
        std::vector<std::string> columnLabels;
        // In row order: "x|1|2" and "y|3|4" give 1, 2, 3, 4. Columns taken as labels, left out or
        // dropped have no place in the list.
        std::vector<float> values;
    };
    // A first column of numbers stays a descriptor unless the options say otherwise: "a,b" over
    // 1,2 and 3,4 gives objects numbered 1 and 2, while LabelColumn::First turns the same text
    // into objects "1" and "3" with the single descriptor b. A given delimiter wins over a sep=
    // line, which is still skipped, so "a|b" stays one name in a comma file. Quotes keep spaces
    // that are trimmed from unquoted fields, and a line end inside a quoted name becomes one
    // space.
    const Case cases[] = {
        {"vertical bars and CR line ends",
         "id|a|b\rx|1|2\ry|3|4\r",
         {},
         {'|', '.', true},
         {"x", "y"},
         {"a", "b"},
         {1, 2, 3, 4}},
        {"semicolons with decimal points", "id;a\nx;1.5\ny;2\n", {}, {';', '.', true}, {"x", "y"}, {"a"}, {1.5f, 2}},
        // Excel's first line naming the delimiter is no data, and its delimiter is taken.
        {"Excel's sep= line",
         "sep=;\r\nName;Wert;Menge\r\nA;1,5;3\r\n",
         {},
         {';', ',', true},
         {"A"},
         {"Wert", "Menge"},
         {1.5f, 3}},
        {"a sep= line with a delimiter given", "sep=|\nid,a|b\nx,1\n", {',', 0}, {',', '.', true}, {"x"}, {"a|b"}, {1}},
        // R's write.table as it writes by default: single spaces, names and labels quoted.
        {"write.table's spaces",
         "\"a\" \"b\"\n\"site 1\" 1.5 2\n\"site 2\" 3 -4\n",
         {},
         {' ', '.', true},
         {"site 1", "site 2"},
         {"a", "b"},
         {1.5f, 2, 3, -4}},
        // Spaces in the labels of a comma file do not make spaces its delimiter.
        {"labels with spaces",
         "site,a\nsite 1,1\nsite 2,2\n",
         {},
         {',', '.', true},
         {"site 1", "site 2"},
         {"a"},
         {1, 2}},
        {"given delimiter and decimal",
         "id a\nx 1,5\n",
         {' ', ',', LabelColumn::Detect},
         {' ', ',', true},
         {"x"},
         {"a"},
         {1.5f}},
        // A label column is only a column of numbers when asked; a number column may be made labels.
        {"numbers first, no labels", "a,b\n1,2\n3,4\n", {}, {',', '.', false}, {"1", "2"}, {"a", "b"}, {1, 2, 3, 4}},
        {"numbers first made labels",
         "a,b\n1,2\n3,4\n",
         {0, 0, LabelColumn::First},
         {',', '.', true},
         {"1", "3"},
         {"b"},
         {2, 4}},
        {"labels refused", "id,a\nx,1\ny,2\n", {0, 0, LabelColumn::None}, {',', '.', false}, {"1", "2"}, {"a"}, {1, 2}},
        {"trimmed unquoted fields, kept quoted spaces",
         "id , a\n  x  ,  1 \n\" y \", 2\n",
         {},
         {',', '.', true},
         {"x", " y "},
         {"a"},
         {1, 2}},
        {"tab delimiter keeps spaces in labels",
         "id\ta\nred fox\t 1\n",
         {},
         {'\t', '.', true},
         {"red fox"},
         {"a"},
         {1}},
        {"missing tokens under drop-descriptors",
         "id,a,b,c,d,e,f\nr,1,,na,NaN,N/A,?\n",
         {0, 0, LabelColumn::Detect, MissingPolicy::DropDescriptors},
         {',', '.', true},
         {"r"},
         {"a"},
         {1}},
        {"blank lines between and after rows",
         "id,a\n\nx,1\n\n\ny,2\n\n  \n",
         {},
         {',', '.', true},
         {"x", "y"},
         {"a"},
         {1, 2}},
        {"line end in a header cell", "id,\"two\r\nlines\"\nx,1\n", {}, {',', '.', true}, {"x"}, {"two lines"}, {1}},
        {"labels cut at 40 bytes",
         "id,a\n" + std::string(45, 'x') + ",1\n",
         {},
         {',', '.', true},
         {std::string(40, 'x')},
         {"a"},
         {1}},
        {"empty descriptor name, negative and exponent values",
         ",,b\nx,-1e-2,+3\n",
         {},
         {',', '.', true},
         {"x"},
         {"", "b"},
         {-0.01f, 3}},
        {"UTF-8 labels stay as they are",
         "id,\xc3\xa4\nM\xc3\xbcller,1\n",
         {},
         {',', '.', true, MissingPolicy::Refuse, false},
         {"M\xc3\xbcller"},
         {"\xc3\xa4"},
         {1}},
        // Undefined in Windows-1252: U+FFFD.
        {"Windows-1252 with an undefined byte",
         "id,a\n\x81\xe9,1\n",
         {},
         {',', '.', true, MissingPolicy::Refuse, true},
         {"\xef\xbf\xbd\xc3\xa9"},
         {"a"},
         {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = read(c.text, c.options);
        ASSERT_TRUE(r) << r.error().message();
        EXPECT_EQ(r->choices.delimiter, c.want.delimiter);
        EXPECT_EQ(r->choices.decimal, c.want.decimal);
        EXPECT_EQ(r->choices.labelColumn, c.want.labelColumn);
        EXPECT_EQ(r->choices.windows1252, c.want.windows1252);
        EXPECT_EQ(r->table.rowLabels, c.rowLabels);
        EXPECT_EQ(r->table.columnLabels, c.columnLabels);
        // The sizes are multiplied as size_t to match the type of size() and to avoid a product in
        // int. The check is fatal because the next loop reads as many stored values as the case
        // lists.
        ASSERT_EQ(static_cast<std::size_t>(r->table.rows) * static_cast<std::size_t>(r->table.columns),
                  c.values.size());
        for (std::size_t k = 0; k < c.values.size(); ++k) EXPECT_EQ(r->table.values.data()[k], c.values[k]) << k;
    }
}

// The preview reports on the same analysis as a read, but shows at most the number of rows asked
// for. One text is previewed under each of the three policies, so the differences in roles,
// dropped rows and errors come from the policy alone.
TEST(DelimitedReader, PreviewShowsWhatTheReadTakes) {
    const std::string text = "id,kind,a,b\nr1,x,1,2\nr2,y,NA,3\nr3,z,4,5\n";
    // Two of the three rows are asked for. Row r2 is shown although it will be dropped, and is
    // marked as such, so a reader of the preview can see which object goes and which cell is the
    // cause.
    auto p = previewDelimitedText(text, {0, 0, LabelColumn::Detect, MissingPolicy::DropObjects}, 2);
    EXPECT_FALSE(p.error);
    EXPECT_EQ(p.names, (std::vector<std::string>{"id", "kind", "a", "b"}));
    EXPECT_EQ(p.roles, (std::vector<ColumnRole>{ColumnRole::Label, ColumnRole::LeftOut, ColumnRole::Descriptor,
                                                ColumnRole::Descriptor}));
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.rows[1], (std::vector<std::string>{"r2", "y", "NA", "3"}));
    // The flags run parallel to the fields of the row: NA is the third field of r2. The word in
    // the second field is no missing value; its column is left out because it is not numeric.
    EXPECT_EQ(p.missing[1], (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(p.rowDropped, (std::vector<bool>{false, true}));
    EXPECT_EQ(p.notices, (std::vector<std::string>{"column 'kind' is not numeric and was left out",
                                                   "1 object with missing values was dropped"}));

    p = previewDelimitedText(text, {0, 0, LabelColumn::Detect, MissingPolicy::DropDescriptors}, 5);
    // Dropped differs from LeftOut: column a is numeric and goes because of its NA under this
    // policy, while kind is left out under every policy. Asking for five rows gives the three
    // there are.
    EXPECT_EQ(p.roles[2], ColumnRole::Dropped);
    EXPECT_EQ(p.rows.size(), 3u);

    // Under the refusing policy the preview still shows the rows, with the refusal.
    p = previewDelimitedText(text, {}, 5);
    ASSERT_TRUE(p.error);
    EXPECT_EQ(p.error->message(), "line 3, row 'r2', column 'a': the value is missing");
    EXPECT_EQ(p.rows.size(), 3u);
    p = previewDelimitedText("id,a\n\"open,1\n", {}, 5);
    ASSERT_TRUE(p.error);
    // With an unclosed quote there is no complete table to show, so the error's line is the one
    // thing checked here. It is the line the quote opens on, not the end of the text.
    EXPECT_EQ(p.error->line, 2);
}

// The name decides first: .csv and .TSV mean delimited text even over content that looks like a
// table file, and .tab means a table file even over comma-separated content. With other names the
// first line decides: two numbers alone make it a table file, while a third field or words make it
// delimited. The separator matters too, as "2;3" counts as two numbers when the separator is a
// semicolon.
TEST(TableLoader, ChoosesTheReaderByNameThenContent) {
    struct Case {
        const char* path;
        const char* text;
        char separator;
        TableFormat want;
    };
    const Case cases[] = {
        {"a.csv", "2\t3\n", '\t', TableFormat::Delimited},
        {"a.TSV", "2\t3\n", '\t', TableFormat::Delimited},
        {"a.tab", "id,a\nx,1\n", '\t', TableFormat::Table},
        {"a.txt", "2\t3\n\n\tA\tB\tC\t\n", '\t', TableFormat::Table},
        {"a.txt", "\xef\xbb\xbf  2 3\r\n", '\t', TableFormat::Table},
        {"a.txt", "2;3\n", ';', TableFormat::Table},
        {"a", "id,a\nx,1\n", '\t', TableFormat::Delimited},
        {"a.dat", "1,2,3\n4,5,6\n", '\t', TableFormat::Delimited},
        {"a.dat", "2\t3\tx\n", '\t', TableFormat::Delimited},
        {"dir.csv/a", "2\t3\n", '\t', TableFormat::Table},
    };
    // The last case has .csv in a directory name, so the extension must be taken from the last
    // part of the path.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + ": " + c.text);
        EXPECT_EQ(chooseTableFormat(c.path, c.text, c.separator), c.want);
    }
    // A .tsv file is tab-separated even where another delimiter would fit its first lines.
    auto tsv = loadTableText("id\ta,b\nx\t1\n", "x.tsv", TableReadOptions{});
    ASSERT_TRUE(tsv) << tsv.error().message();
    // Had the comma been taken as the delimiter, the header would have split into "id<tab>a" and
    // "b". One name with the comma inside shows that the extension fixed the tab.
    EXPECT_EQ(tsv->table.columnLabels, std::vector<std::string>{"a,b"});
    // The format given overrides both.
    EXPECT_FALSE(loadTableText("id,a\nx,1\n", "x.csv", TableReadOptions{TableFormat::Table, '\t', {}}));
}

// Writes a table with an undefined value, compares the text byte for byte, then writes it with a
// finite value in that cell and reads it back. The first text cannot serve for the round trip,
// because its NA would be refused under the default policy.
TEST(CsvWriter, WritesQuotedFieldsAndNaAndReadsBack) {
    DataTable t = test::makeTable(3, 2, {1.5f, -2, 0.1f, 12345678, 3, 4}, {"plain", "a, \"b\"", " padded"},
                                  {"x", "y;z"});
    t.values.At(2, 1) = std::numeric_limits<float>::quiet_NaN();
    // This selection is used again after the table is changed further down, and the second text
    // must show the new value. The test thus relies on Transform reading the table through the
    // selection, so the table has to stay alive and in place until then.
    const Selection s = test::selectAll(t, Orientation::Rows);
    OptionSettings settings;
    auto working = Transform(s, settings);
    ASSERT_TRUE(working);
    std::ostringstream text;
    {
        // The writer lives in a block of its own, so it is committed and destroyed before the
        // stream's text is looked at.
        auto out = TextWriter::forStream(text);
        ASSERT_TRUE(writeCsv(*out, s, *working));
        ASSERT_TRUE(out->commit());
    }
    // A field is quoted for a comma, a quote or an outer space, and quotes inside are doubled. The
    // name "y;z" stays bare because a semicolon means nothing in a comma file. Numbers have seven
    // significant digits, so 12345678 becomes 1.234568e+007, and lines end in CR LF.
    EXPECT_EQ(text.str(), ",x,y;z\r\nplain,1.5,-2\r\n\"a, \"\"b\"\"\",0.1,1.234568e+007\r\n\" padded\",3,NA\r\n");

    // Without the undefined value it reads back into the same table.
    t.values.At(2, 1) = 4;
    // Transforms again, because the earlier working values were computed while the cell was still
    // undefined.
    auto finite = Transform(s, settings);
    ASSERT_TRUE(finite);
    std::ostringstream again;
    {
        auto out = TextWriter::forStream(again);
        ASSERT_TRUE(writeCsv(*out, s, *finite));
        ASSERT_TRUE(out->commit());
    }
    const auto back = read(again.str());
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(back->table.rowLabels, t.rowLabels);
    EXPECT_EQ(back->table.columnLabels, t.columnLabels);
    // Not the 12345678 put in: the text holds seven significant digits, 1.234568e+007, which is
    // 12345680. The round trip keeps labels exactly but values only to that precision, and 0.1,
    // which is written in full, is not affected.
    EXPECT_EQ(back->table.values.At(1, 1), 12345680.0f);
    EXPECT_EQ(back->table.values.At(2, 1), 4.0f);
    EXPECT_EQ(saveFormatFor("out.CSV"), SaveFormat::Csv);
    EXPECT_EQ(saveFormatFor("out.tab"), SaveFormat::Table);
    // A name without a dot has no extension, so "csv" alone is saved as a table file, while
    // "out.CSV" counts in capitals.
    EXPECT_EQ(saveFormatFor("csv"), SaveFormat::Table);
}

// Goes through five delimiters, both label settings and three policies, 30 combinations in all.
// The words always come in the order delimiter, decimal mark, labels, policy. The Windows-1252
// flag has no word in the expected text and is not compared.
TEST(DelimitedReader, ChoicesAsWordsRoundTrip) {
    for (const char delimiter : {',', ';', '\t', '|', ' '})
        for (const bool labels : {true, false})
            for (const MissingPolicy missing :
                 {MissingPolicy::Refuse, MissingPolicy::DropObjects, MissingPolicy::DropDescriptors}) {
                // The decimal mark is a comma except where the delimiter is one. Equal marks are
                // not a valid combination: "comma comma first refuse" is among the texts that must
                // be refused below.
                const DelimitedChoices c{delimiter, delimiter == ',' ? '.' : ',', labels, missing};
                const auto back = decodeChoices(encodeChoices(c));
                ASSERT_TRUE(back) << encodeChoices(c);
                EXPECT_EQ(back->delimiter, c.delimiter);
                EXPECT_EQ(back->decimal, c.decimal);
                EXPECT_EQ(back->labelColumn, c.labelColumn);
                EXPECT_EQ(back->missing, c.missing);
            }
    EXPECT_EQ(encodeChoices({';', ',', true, MissingPolicy::DropObjects}), "semicolon comma first drop-objects");
    // One text for each way to be wrong: nothing at all, too few words, the same mark twice, an
    // unknown delimiter, a word too many, and an unknown word for the labels.
    for (const char* bad : {"", "comma point first", "comma comma first refuse", "colon point first refuse",
                            "comma point first refuse extra", "comma point labels refuse"})
        EXPECT_FALSE(decodeChoices(bad)) << bad;
}

// Spreadsheets write formatted numbers with their whole digits grouped in thousands. They are
// read where the form is unambiguous, and a plain decimal is never taken for one.
TEST(DelimitedReader, ThousandsSeparators) {
    struct Case {
        const char* name;
        std::string text;
        DelimitedOptions options;
        // The decimal mark is checked next to the values because the two depend on each other:
        // "1,234" is 1.234 when the comma is the decimal mark and 1234 when the point is.
        char decimal;
        std::vector<float> values;
        std::vector<std::string> notices;
    };
    // A mark found twice in one number cannot be the decimal mark: "1,234,567" makes the comma a
    // grouping mark, so "1,234" in the same column becomes 1234. Beside "2,5" the same text stays
    // 1.234. A column that breaks the rules is left out, and the values 1 and 2 are those of
    // column b. Some literals are split after \xA0 because a hex escape takes in all the hex
    // digits that follow, and would swallow the 2 of "234".
    const Case cases[] = {
        {"quoted, comma-delimited, decimal point",
         "id,a\nx,\"1,234.5\"\ny,\"12,345,678\"\nz,-7\n",
         {},
         '.',
         {1234.5f, 12345678, -7},
         {"thousands separators (comma) were read in column 'a'"}},
        {"decimal comma, points grouping",
         "id;a;b\nx;1.234,5;2\ny;3,25;-1.000.000\n",
         {},
         ',',
         {1234.5f, 2, 3.25f, -1000000},
         {"thousands separators (point) were read in 2 columns: 'a', 'b'"}},
        {"decimal comma, spaces grouping",
         "id;a\nx;1 234,5\ny;2,5\n",
         {},
         ',',
         {1234.5f, 2.5f},
         {"thousands separators (space) were read in column 'a'"}},
        {"no-break spaces, tab-delimited",
         "id\ta\nx\t1\xC2\xA0"
         "234,5\ny\t12\xC2\xA0"
         "000\n",
         {},
         ',',
         {1234.5f, 12000},
         {"thousands separators (no-break space) were read in column 'a'"}},
        {"narrow no-break spaces, decimal point",
         "id\ta\nx\t1\xE2\x80\xAF"
         "234.5\ny\t0.5\n",
         {},
         '.',
         {1234.5f, 0.5f},
         {"thousands separators (narrow no-break space) were read in column 'a'"}},
        {"Windows-1252 no-break space",
         "id;a\nx;1\xA0"
         "234,5\n",
         {},
         ',',
         {1234.5f},
         {"the text is not UTF-8 and was read as Windows-1252",
          "thousands separators (no-break space) were read in column 'a'"}},
        {"a plain decimal point stays one", "id;a\nx;1.234\ny;2.5\n", {}, '.', {1.234f, 2.5f}, {}},
        {"a plain decimal comma stays one", "id;a\nx;1,234\ny;2,5\n", {}, ',', {1.234f, 2.5f}, {}},
        {"a larger number decides: point",
         "id;a\nx;1,234\ny;1,234,567\n",
         {},
         '.',
         {1234, 1234567},
         {"thousands separators (comma) were read in column 'a'"}},
        {"the given decimal point makes commas grouping",
         "id;a\nx;1,234\n",
         {';', '.'},
         '.',
         {1234},
         {"thousands separators (comma) were read in column 'a'"}},
        {"the given decimal comma makes points grouping",
         "id;a\nx;1.234\n",
         {';', ','},
         ',',
         {1234},
         {"thousands separators (point) were read in column 'a'"}},
        {"ungrouped numbers beside grouped ones",
         "id;a\nx;1234,5\ny;1.234,5\n",
         {},
         ',',
         {1234.5f, 1234.5f},
         {"thousands separators (point) were read in column 'a'"}},
        // Not the unambiguous form: groups of two (as India groups), a leading zero, an
        // exponent, a mark where the delimiter is one, or two marks in one column.
        {"groups of two are not grouping",
         "id,a,b\nx,\"1,23,456\",1\ny,5,2\n",
         {},
         '.',
         {1, 2},
         {"column 'a' is not numeric and was left out; line 2, row 'x', column 'a': '1,23,456' is not a number"}},
        {"a leading zero is not grouping",
         "id,a,b\nx,\"0,123\",1\ny,5,2\n",
         {},
         '.',
         {1, 2},
         {"column 'a' is not numeric and was left out; line 2, row 'x', column 'a': '0,123' is not a number"}},
        {"no exponent after grouping",
         "id,a,b\nx,\"1,234e3\",1\ny,5,2\n",
         {},
         '.',
         {1, 2},
         {"column 'a' is not numeric and was left out; line 2, row 'x', column 'a': '1,234e3' is not a number"}},
        {"two marks in one column",
         "id;a;b\nx;1 234,5;1\ny;1.234,5;2\n",
         {},
         ',',
         {1, 2},
         {"column 'a' is not numeric and was left out; line 3, row 'y', column 'a': '1.234,5' groups its digits by "
          "point where line 2 groups them by space"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = read(c.text, c.options);
        ASSERT_TRUE(r) << r.error().message();
        EXPECT_EQ(r->choices.decimal, c.decimal);
        // The whole list is compared, so a case that expects no notice also shows that a plain
        // decimal was not reported as grouped.
        EXPECT_EQ(r->notices, c.notices);
        ASSERT_EQ(static_cast<std::size_t>(r->table.rows) * static_cast<std::size_t>(r->table.columns),
                  c.values.size());
        for (std::size_t k = 0; k < c.values.size(); ++k) EXPECT_EQ(r->table.values.data()[k], c.values[k]) << k;
    }
}

// A column left out for a few cells that are not numbers names the first of them; a column of
// words (a species) needs no cell named.
TEST(DelimitedReader, LeftOutColumnNamesItsFirstStrayCell) {
    const auto r = read("\"\",\"a\",\"b\",\"kind\"\n\"x\",1,2,\"u\"\n\"y\",Inf,3,\"v\"\n\"z\",-Inf,4,\"w\"\n");
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->table.columnLabels, std::vector<std::string>{"b"});
    EXPECT_EQ(r->notices, (std::vector<std::string>{
                              "column 'a' is not numeric and was left out; line 3, row 'y', column 'a': 'Inf' is an "
                              "infinite value, which a table cannot hold",
                              "column 'kind' is not numeric and was left out"}));
    // Without a label column the row is named by its number.
    const auto numbered = read("a,b\n1,2\n2,x\n");
    ASSERT_TRUE(numbered) << numbered.error().message();
    EXPECT_EQ(numbered->notices, std::vector<std::string>{"column 'b' is not numeric and was left out; line 3, row "
                                                          "'2', column 'b': 'x' is not a number"});
}

// What spreadsheets put around a table, and numbers whose reading is a guess: the table is read
// as before (or refused as before), and the notice or the refusal says what the line is and
// what to do about it.
TEST(DelimitedReader, LinesAroundTheTableAndDoubtfulNumbersAreNamed) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> notices;  // of a read that succeeds
        // Decides which half of the checks applies. A case that fills it must be refused with this
        // message, and its notices are not looked at.
        std::string refusal;               // "" for a read that succeeds
    };
    // A totals row is recognised by arithmetic, not by its label: 1.5 + 4 = 5.5 and 2 + 5 = 7
    // match the last row in both columns, as do the means 7.5 / 3 = 2.5 and 9 / 3 = 3. A match in
    // one column is not enough, so 1, 2, 3 alone passes without a notice, and so does a last row
    // of 5.5 and 7.5 where the second sum is 7. The doubt about "1.234" is raised in a semicolon
    // file and goes away once 2.5 shows the point to be a decimal mark.
    const Case cases[] = {
        {"a title line without delimiters",
         "Field survey 2024\nsite,a,b\nn1,1.5,2\nn2,4,5\n",
         {},
         "line 2: 3 fields where the header (line 1) has 1; if line 1 is a title above the header, remove it"},
        {"a title line with delimiters",
         "Field survey 2024,,\nsite,a,b\nn1,1.5,2\nn2,4,5\n",
         {},
         "line 1: no column holds only numbers and missing values; line 2, row 'site', column 2: 'a' is not a "
         "number; line 1 looks like a title above the header (line 2): remove it"},
        {"a units row",
         "site,length,mass\n,cm,kg\nn1,1.5,2\nn2,4,5\n",
         {},
         "line 1: no column holds only numbers and missing values; line 2, row '', column 'length': 'cm' is not a "
         "number; line 2 holds no numbers where the lines below it do: if it is a units row or a second header row, "
         "remove it"},
        {"a totals row",
         "site;a;b\nn1;1,5;2\nn2;4;5\nTotal;5,5;7\n",
         {"the last row, 'Total' (line 4), holds the sums of the rows above: it was read as an object; remove it if "
          "it is a totals row"},
         ""},
        {"a means row",
         "site,a,b,c\nn1,1.5,2,0\nn2,4,5,0\nn3,2,2,0\nMean,2.5,3,0\n",
         {"the last row, 'Mean' (line 5), holds the means of the rows above: it was read as an object; remove it if "
          "it is a totals row"},
         ""},
        {"one descriptor's sum is no totals row", "site,a\nn1,1\nn2,2\nn3,3\n", {}, ""},
        {"a last row that is not the sum", "site,a,b\nn1,1.5,2\nn2,4,5\nn3,5.5,7.5\n", {}, ""},
        {"infinite values only",
         "site,a,b\nn1,inf,2\nn2,-Infinity,5\n",
         {"column 'a' is not numeric and was left out; line 2, row 'n1', column 'a': 'inf' is an infinite value, "
          "which a table cannot hold"},
         ""},
        {"a point that may group thousands",
         "site;a;b\nn1;1.234;2\nn2;15;5\n",
         {"the decimal mark was taken to be a point, but in numbers such as '1.234' a point may as well stand between "
          "thousands: if it does, choose the decimal comma"},
         ""},
        {"a point that is a decimal point elsewhere", "site;a;b\nn1;1.234;2.5\nn2;15;5\n", {}, ""},
        {"the same in a comma file", "site,a,b\nn1,1.234,2\nn2,15,5\n", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = read(c.text);
        if (!c.refusal.empty()) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().message(), c.refusal);
            // A refused read has no table or notices, so the checks after this branch must not be
            // reached.
            continue;
        }
        ASSERT_TRUE(r) << r.error().message();
        EXPECT_EQ(r->notices, c.notices);
        // The preview shows two rows, yet the totals row is the third and the means row the
        // fourth. Equal notices mean that the preview judges the whole text, not just the rows it
        // shows.
        EXPECT_EQ(previewDelimitedText(c.text, {}, 2).notices, c.notices);
    }
    // The choice given removes the doubt, and reads the point as grouping.
    const auto comma = read("site;a;b\nn1;1.234;2\nn2;15;5\n", {0, ',', LabelColumn::Detect, MissingPolicy::Refuse});
    ASSERT_TRUE(comma) << comma.error().message();
    // Without the choice the same text is read as 1.234 with a notice. The delimiter is still
    // detected here, as its option is 0.
    EXPECT_EQ(comma->table.values.At(0, 0), 1234.0f);
}

// A spreadsheet's error values stand where a formula gave no number: they are missing values,
// read as an empty cell or NA is, and named when the policy refuses them.
TEST(DelimitedReader, SpreadsheetErrorValuesAreMissing) {
    // Each error value is put into one cell and read under all three policies, which must treat it
    // as they treat NA. The last entry shows that capitals do not matter.
    const char* const errors[] = {"#N/A", "#DIV/0!", "#VALUE!", "#NUM!", "#REF!", "#NAME?", "#NULL!", "#n/a"};
    for (const char* e : errors) {
        SCOPED_TRACE(e);
        const std::string text = std::string("id;a;b\nr1;1;2\nr2;") + e + ";3\nr3;4;5\n";
        const auto refused = read(text);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().code, ErrorCode::MissingValue);
        EXPECT_EQ(refused.error().line, 3);
        // The message quotes the cell as written and says what it is, because a user sees an error
        // value and not an empty cell. For NA or an empty cell this addition is absent.
        EXPECT_EQ(refused.error().message(), std::string("line 3, row 'r2', column 'a': the value is missing ('") + e +
                                                 "', a spreadsheet's error value)");
        const auto objects = read(text, {0, 0, LabelColumn::Detect, MissingPolicy::DropObjects});
        ASSERT_TRUE(objects) << objects.error().message();
        // The error is in row r2 and column a, so dropping objects leaves r1 and r3 with both
        // descriptors, and dropping descriptors leaves b alone.
        EXPECT_EQ(objects->table.rowLabels, (std::vector<std::string>{"r1", "r3"}));
        EXPECT_EQ(objects->table.columnLabels, (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(objects->notices, std::vector<std::string>{"1 object with missing values was dropped"});
        const auto descriptors = read(text, {0, 0, LabelColumn::Detect, MissingPolicy::DropDescriptors});
        ASSERT_TRUE(descriptors) << descriptors.error().message();
        EXPECT_EQ(descriptors->table.columnLabels, std::vector<std::string>{"b"});
    }
    // Only the error itself: text that merely begins with # is text.
    const auto text = read("id,a,b\nr1,1,#1\nr2,2,#N/A!\n");
    ASSERT_TRUE(text) << text.error().message();
    // Neither "#1" nor "#N/A!" is an error value, so column b is text and is left out. If "#N/A!"
    // were taken as missing, its row would be refused under the default policy and the read would
    // fail.
    EXPECT_EQ(text->table.columnLabels, std::vector<std::string>{"a"});
    // An empty cell before the error value is the one refused, and it is not called one.
    const auto empty = read("id,a\nr1,\nr2,#N/A\n");
    ASSERT_FALSE(empty);
    // Both cells of the column are missing; the refusal names the first one in the file, so the
    // remark about error values must not leak in from the cell below it.
    EXPECT_EQ(empty.error().message(), "line 2, row 'r1', column 'a': the value is missing");
}

// A column whose every value carries a percent sign is read as the numbers the cells show (12
// for "12%"), with a notice naming it; one that mixes signed and plain numbers, whose scale is
// unknown, is left out. An amount of money is not guessed at: its column is left out and the
// notice names the cell and says to remove the currency, even where the column holds no plain
// number at all.
TEST(DelimitedReader, PercentagesAreReadAndAmountsNamed) {
    // Starts with a closing quote mark because the expected texts break off right after the
    // currency, as in "the currency '$", and this string completes them.
    const std::string how =
        "': remove the currency from the column (format its cells as plain numbers) before saving "
        "the CSV";
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> columns;  // the descriptors read
        // Empty when the percent or money column was left out; the value checks are then skipped,
        // and the column names alone show that it is gone.
        std::vector<float> lastColumn;     // its values, when it is read
        std::string notice;
    };
    // A percentage keeps the number shown, so "12%" gives 12 and not 0.12. For amounts, the sign
    // may stand before or after the number, follow a minus, or be a code such as EUR, and the
    // number may use a decimal mark other than the file's. What surrounds the sign must be a
    // number: "$x" and "abc%" are plain words. The pound literal is split because the 3 after \xA3
    // would otherwise be read as part of the hex escape.
    const Case cases[] = {
        {"percent",
         "id,a,p\nr1,1,12%\nr2,2,7.5%\n",
         {"a", "p"},
         {12.0f, 7.5f},
         "percentages were read as the numbers before their % sign in column 'p' ('12%' as 12)"},
        {"percent after a space, decimal comma",
         "id;a;p\nr1;1,5;12,5 %\nr2;2,5;-3 %\n",
         {"a", "p"},
         {12.5f, -3.0f},
         "percentages were read as the numbers before their % sign in column 'p' ('12,5 %' as 12,5)"},
        {"the decimal comma found from percentages alone",
         "id;p\nr1;12,5%\nr2;3,25%\n",
         {"p"},
         {12.5f, 3.25f},
         "percentages were read as the numbers before their % sign in column 'p' ('12,5%' as 12,5)"},
        {"signed and plain numbers mixed",
         "id,a,p\nr1,1,12\nr2,2,7.5%\n",
         {"a"},
         {},
         "column 'p' is not numeric and was left out; line 3, row 'r2', column 'p': '7.5%' has a percent sign where "
         "line 2's value has none: give every value of the column the sign, or none"},
        {"dollars",
         "id,a,m\nr1,1,\"$1,234.50\"\nr2,2,$5\n",
         {"a"},
         {},
         "column 'm' is not numeric and was left out; line 2, row 'r1', column 'm': '$1,234.50' is an amount with "
         "the currency '$" +
             how},
        {"negative dollars",
         "id,a,m\nr1,1,-$12.50\nr2,2,3\n",
         {"a"},
         {},
         "column 'm' is not numeric and was left out; line 2, row 'r1', column 'm': '-$12.50' is an amount with the "
         "currency '$" +
             how},
        {"euros after the number",
         "id;a;m\nr1;1,5;1.234,00 \xE2\x82\xAC\nr2;2,5;5,00 \xE2\x82\xAC\n",
         {"a"},
         {},
         "column 'm' is not numeric and was left out; line 2, row 'r1', column 'm': '1.234,00 \xE2\x82\xAC' is an "
         "amount with the currency '\xE2\x82\xAC" +
             how},
        {"euros before the number",
         "id,a,m\nr1,1,\xE2\x82\xAC 12\nr2,2,3\n",
         {"a"},
         {},
         "column 'm' is not numeric and was left out; line 2, row 'r1', column 'm': '\xE2\x82\xAC 12' is an amount "
         "with the currency '\xE2\x82\xAC" +
             how},
        // The code of a currency, with a decimal comma in a file whose numbers have points.
        {"a currency code",
         "id;a;m\nr1;1.5;1.234,50 EUR\nr2;2;3\n",
         {"a"},
         {},
         "column 'm' is not numeric and was left out; line 2, row 'r1', column 'm': '1.234,50 EUR' is an amount with "
         "the currency 'EUR" +
             how},
        {"pounds",
         "id,a,m\nr1,1,\xC2\xA3"
         "3\nr2,2,4\n",
         {"a"},
         {},
         "column 'm' is not numeric and was left out; line 2, row 'r1', column 'm': '\xC2\xA3"
         "3' is an amount with the currency '\xC2\xA3" +
             how},
        // Words that only end in % or begin with $ are plain text.
        {"word with percent", "id,a,w\nr1,1,abc%\nr2,2,x\n", {"a"}, {}, "column 'w' is not numeric and was left out"},
        {"word with dollar", "id,a,w\nr1,1,$x\nr2,2,y\n", {"a"}, {}, "column 'w' is not numeric and was left out"},
        {"a bare percent sign",
         "id,a,w\nr1,1,%\nr2,2,3\n",
         {"a"},
         {},
         "column 'w' is not numeric and was left out; line 2, row 'r1', column 'w': '%' is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = read(c.text);
        ASSERT_TRUE(r) << r.error().message();
        EXPECT_EQ(r->table.columnLabels, c.columns);
        // Exactly one notice is expected, so a percentage or an amount must not also set off
        // another remark, for instance about thousands separators in "$1,234.50".
        EXPECT_EQ(r->notices, std::vector<std::string>{c.notice});
        EXPECT_EQ(previewDelimitedText(c.text, {}, 2).notices, std::vector<std::string>{c.notice});
        // Ends the case here when the column was not read, since the last column of the table
        // would then be a different one.
        if (c.lastColumn.empty()) continue;
        ASSERT_EQ(r->table.rows, static_cast<int>(c.lastColumn.size()));
        for (int i = 0; i < r->table.rows; ++i)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(r->table.values.At(i, r->table.columns - 1)),
                      std::bit_cast<std::uint32_t>(c.lastColumn[static_cast<std::size_t>(i)]))
                << "row " << i;
    }
    // A table of amounts only has no descriptor: the refusal names the cell the same way.
    const auto only = read("id,m\nr1,$12\nr2,$13\n");
    ASSERT_FALSE(only);
    // With no descriptor left, what would have been a notice becomes part of the refusal, and
    // keeps the advice about the currency.
    EXPECT_EQ(only.error().message(),
              "line 1: no column holds only numbers and missing values; line 2, row 'r1', column 'm': '$12' is an "
              "amount with the currency '$" +
                  how);
    const auto mixed = read("id,p\nr1,12%\nr2,13\n");
    ASSERT_FALSE(mixed);
    // Here the signed value comes first and the plain one after it, the reverse of the case in the
    // table. The cell named is the one with the sign in both orders, and the line it is compared
    // with is that of the plain value.
    EXPECT_EQ(mixed.error().message(),
              "line 1: no column holds only numbers and missing values; line 2, row 'r1', column 'p': '12%' has a "
              "percent sign where line 3's value has none: give every value of the column the sign, or none");
}

// Values too small for single precision read as 0, as in a table file, with the same notice:
// those of the objects and descriptors read are counted, the first in the file named.
TEST(DelimitedReader, ValuesTooSmallForSinglePrecisionAreNamed) {
    // Kept apart from the cases because the notice for one value and the notice for several both
    // contain it.
    const std::string smallest = " (the smallest a table holds is 1.4013e-45)";
    struct Case {
        const char* name;
        std::string text;
        DelimitedOptions options;
        std::vector<std::string> notices;
    };
    const Case cases[] = {
        {"one",
         "id,a,b\nr1,1,2\nr2,1e-50,3\n",
         {},
         {"the value '1e-50' (line 3, row 'r2', column 'a') is too small for single precision and was read as 0" +
          smallest}},
        // The first in the file is on the earlier line, whatever its column; the column left out
        // and the object dropped are not read.
        {"several, decimal comma",
         "id;a;b;w\nr1;1;-2,5e-60;x\nr2;1e-50;3;1e-99\nr3;NA;1e-70;y\nr4;0e-80;4;z\n",
         {0, 0, LabelColumn::Detect, MissingPolicy::DropObjects},
         {"2 values are too small for single precision and were read as 0" + smallest +
              "; the first, line 2, row 'r1', column 'b': '-2,5e-60'",
          "column 'w' is not numeric and was left out; line 2, row 'r1', column 'w': 'x' is not a number",
          "1 object with missing values was dropped"}},
        {"subnormal", "id,a\nr1,1e-40\nr2,2\n", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = read(c.text, c.options);
        ASSERT_TRUE(r) << r.error().message();
        std::vector<std::string> notices = r->notices;
        // Both lists are sorted, so this test checks which notices appear and how often, but not
        // their order.
        std::sort(notices.begin(), notices.end());
        std::vector<std::string> want = c.notices;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(notices, want);
    }
}

// Labels that repeat are kept, since a table may have them, and said: reports list objects by
// label.
TEST(DelimitedReader, RepeatedLabelsAreKeptAndNamed) {
    struct Case {
        const char* name;
        std::string text;
        DelimitedOptions options;
        std::vector<std::string> rowLabels;
        std::vector<std::string> notices;
    };
    // Both are 41 bytes and differ in the last one alone, so cutting at 40 makes them equal.
    const std::string longA = std::string(40, 'x') + "a";
    const std::string longB = std::string(40, 'x') + "b";
    const Case cases[] = {
        {"one label twice",
         "id,a\nx,1\ny,2\nx,3\n",
         {},
         {"x", "y", "x"},
         {"the label 'x' appears more than once: rows 1 and 3 (lines 2 and 4)"}},
        {"several: the first to repeat is named",
         "id,a\nx,1\n\ny,2\ny,3\nx,4\nx,5\n",
         {},
         {"x", "y", "y", "x", "x"},
         {"2 labels appear more than once; the first, 'y': rows 2 and 3 (lines 4 and 5)"}},
        {"many rows of one label",
         "id,a\nq,1\nq,2\nq,3\nq,4\nq,5\nq,6\n",
         {},
         {"q", "q", "q", "q", "q", "q"},
         {"the label 'q' appears more than once: rows 1, 2, 3, 4, 5, ... (lines 2, 3, 4, 5, 6, ...)"}},
        {"the same once cut to 40 bytes",
         "id,a\n" + longA + ",1\n" + longB + ",2\n",
         {},
         {std::string(40, 'x'), std::string(40, 'x')},
         {"2 object labels are longer than 40 bytes and were cut; the first, on line 2 (41 bytes), now reads '" +
              std::string(40, 'x') + "'",
          "the label '" + std::string(40, 'x') +
              "' appears more than once: rows 1 and 2 (lines 2 and 3); labels longer than 40 bytes were cut to it"}},
        {"a dropped object does not count; rows are the table's",
         "id,a\nx,NA\ny,1\nx,2\ny,3\n",
         {0, 0, LabelColumn::Detect, MissingPolicy::DropObjects},
         {"y", "x", "y"},
         {"1 object with missing values was dropped",
          "the label 'y' appears more than once: rows 1 and 3 (lines 3 and 5)"}},
        {"numbered objects", "a,b\n1,2\n1,2\n", {}, {"1", "2"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = read(c.text, c.options);
        ASSERT_TRUE(r) << r.error().message();
        EXPECT_EQ(r->table.rowLabels, c.rowLabels);
        // The order matters here: a notice about dropped objects or cut labels comes before the
        // one about repeats, which may be a result of the cut.
        EXPECT_EQ(r->notices, c.notices);
        const auto p = previewDelimitedText(c.text, c.options, 2);
        EXPECT_EQ(p.notices, c.notices);
    }
}

// Names and labels past 40 bytes are cut, never inside a character, and each kind gets a notice:
// descriptor names (only those of the columns read), then object labels (only the objects kept).
TEST(DelimitedReader, CutLabelsAndNamesAreNamedInANotice) {
    // Exactly at the limit, so it passes uncut, and anything added to it is cut back to this same
    // text. That lets the cases predict the result and produce equal labels on purpose.
    const std::string pine = "Pinus sylvestris var. mongolica Litvinov";  // 40 bytes
    // The last character takes bytes 40 and 41. A cut at 40 would leave half of it, so the whole
    // character goes and 39 bytes remain.
    const std::string accent = std::string(39, 'a') + "\xC3\xA9";         // 41 bytes, a character across the cut
    struct Case {
        const char* name;
        std::string text;
        DelimitedOptions options;
        std::vector<std::string> rowLabels;
        std::vector<std::string> columnLabels;
        std::vector<std::string> notices;
    };
    // In the second case four names are too long, but the first belongs to a column of words that
    // is left out and does not count, so the notice says 3 and starts with the 42-byte name after
    // it. Two of the cut names become equal, which the same notice reports. Where the header lacks
    // its first cell, reading without labels gives the first column an empty name and moves the
    // others one column to the right.
    const Case cases[] = {
        {"an object label",
         "id,a\n" + pine + " (Scots pine),1\nr2,2\n",
         {},
         {pine, "r2"},
         {"a"},
         {"the object label on line 2 is longer than 40 bytes (53) and was cut to '" + pine + "'"}},
        {"names of read columns only, one made equal to another",
         "id,note " + pine + "," + pine + " 1," + pine + " 2,\"" + accent + "\"\nr1,x,1,2,3\nr2,y,4,5,6\n",
         {},
         {"r1", "r2"},
         {pine, pine, std::string(39, 'a')},
         {"column 'note " + pine.substr(0, 35) + "' is not numeric and was left out",
          "3 descriptor names are longer than 40 bytes and were cut; the first, on line 1 (42 bytes), now reads '" +
              pine + "'; after the cut 2 of them equal another label, the first '" + pine + "'"}},
        // R's write.table leaves the header cell above the row names out.
        {"a header without the row names' cell",
         "\"" + pine + " cm\"\n\"" + accent + "\" 1\n",
         {' ', 0, LabelColumn::Detect, MissingPolicy::Refuse},
         {std::string(39, 'a')},
         {pine},
         {"the descriptor name on line 1 is longer than 40 bytes (43) and was cut to '" + pine + "'",
          "the object label on line 2 is longer than 40 bytes (41) and was cut to '" + std::string(39, 'a') + "'"}},
        // Read without a label column, the first column of such a header has no name to cut.
        {"a header without the first column's cell, read without labels",
         "b," + pine + " 2\n1,2,3\n4,5,6\n",
         {',', 0, LabelColumn::None, MissingPolicy::Refuse},
         {"1", "2"},
         {"", "b", pine},
         {"the descriptor name on line 1 is longer than 40 bytes (42) and was cut to '" + pine + "'"}},
        {"a dropped object's label does not count",
         "id,a\n" + pine + " 1,NA\n" + pine + " 2,1\n",
         {0, 0, LabelColumn::Detect, MissingPolicy::DropObjects},
         {pine},
         {"a"},
         {"1 object with missing values was dropped",
          "the object label on line 3 is longer than 40 bytes (42) and was cut to '" + pine + "'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = read(c.text, c.options);
        ASSERT_TRUE(r) << r.error().message();
        EXPECT_EQ(r->table.rowLabels, c.rowLabels);
        EXPECT_EQ(r->table.columnLabels, c.columnLabels);
        EXPECT_EQ(r->notices, c.notices);
        // One row is shown, yet labels further down are still counted, as the notices must equal
        // those of the full read.
        EXPECT_EQ(previewDelimitedText(c.text, c.options, 1).notices, c.notices);
    }
}

namespace {

// The UTF-16 bytes of an ASCII or Latin-1 text, as a spreadsheet's "Unicode text" saves it.
std::string utf16(std::u16string_view s, bool littleEndian, bool mark) {
    // Writes each 16-bit unit as two bytes in the order asked for, without checking pairs of
    // surrogates. A lone surrogate therefore reaches the reader as it is, which the last check
    // below depends on.
    std::string out;
    // Assigning a plain literal works because neither byte of the mark is zero; a zero would end
    // the string early. FF FE announces the low byte first, FE FF the high byte first.
    if (mark) out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t u : s) {
        const char lo = static_cast<char>(u & 0xFF);
        const char hi = static_cast<char>(u >> 8);
        out += littleEndian ? lo : hi;
        out += littleEndian ? hi : lo;
    }
    return out;
}

}  // namespace

TEST(DelimitedReader, Utf16WithItsMarkIsReadAndWithoutItRefused) {
    // The two letters outside ASCII are single units here and two bytes each in the expected UTF-8
    // labels, so the test would notice bytes passed on without conversion. The decimal comma and
    // the CR LF line ends check that detection runs on the converted text.
    const std::u16string text = u"id\ta\tb\r\nM\u00fcller\t1,5\t2\r\n\u00e9t\u00e9\t3\t4\r\n";
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little ? "little-endian" : "big-endian");
        const auto r = read(utf16(text, little, true));
        ASSERT_TRUE(r) << r.error().message();
        EXPECT_EQ(r->choices.delimiter, '\t');
        EXPECT_EQ(r->choices.decimal, ',');
        // The raw bytes are not valid UTF-8 because of the mark, but the text must not be taken
        // for Windows-1252 on that account, and no notice is expected.
        EXPECT_FALSE(r->choices.windows1252);
        EXPECT_EQ(r->notices, std::vector<std::string>{});
        EXPECT_EQ(r->table.rowLabels, (std::vector<std::string>{"M\xc3\xbcller", "\xc3\xa9t\xc3\xa9"}));
        EXPECT_EQ(r->table.columnLabels, (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(r->table.values.At(0, 0), 1.5f);
        EXPECT_EQ(r->table.values.At(1, 1), 4.0f);

        const auto unmarked = read(utf16(text, little, false));
        ASSERT_FALSE(unmarked);
        EXPECT_EQ(unmarked.error().code, ErrorCode::BadFormat);
        EXPECT_EQ(
            unmarked.error().message(),
            "line 1: the text holds a NUL byte: it is not text, or UTF-16 without its byte-order mark (save it as "
            "UTF-8 or as Unicode text)");
    }
    // A NUL further down names its line.
    const auto r = read(std::string("id,a\nx,1\ny,\0", 12) + "2\n");
    // The length of 12 is passed because the string would otherwise end before its NUL: five
    // characters of header, four of the first row, then "y", a comma and the NUL.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().line, 3);
    // A lone surrogate becomes U+FFFD.
    const auto lone = read(utf16(u"id,a\n\xD800x,1\n", true, true));
    ASSERT_TRUE(lone) << lone.error().message();
    // D800 starts a pair, but the unit after it is the letter x, so the half pair is replaced and
    // the x is kept. In the literal the escape ends at x because that is not a hex digit.
    EXPECT_EQ(lone->table.rowLabels, std::vector<std::string>{"\xef\xbf\xbdx"});
}
