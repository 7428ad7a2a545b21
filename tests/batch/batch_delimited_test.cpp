// tamix-batch on the delimited fixtures of tests/data/delimited: each gives the same save,
// cluster and pca output as the same data in the table format (the titles aside, which name
// the file), notices go to standard error, and refusals exit 1 naming a line and writing
// nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch_process.h"

namespace fs = std::filesystem;

namespace {

using tamix::test::Outcome;
using tamix::test::slurp;

const std::string kDir = std::string(TAMIX_TEST_DATA) + "/delimited/";

struct Scratch : tamix::test::ScratchDir {
    Scratch() : tamix::test::ScratchDir("tamix_batch_delimited") {}
};

// The reports of cluster and pca begin with a title that names the file ("r_write_csv:rSiSq",
// cut to the title's length); the rest must be the same.
std::string untitled(const std::string& text, const std::string& base) {
    if (text.rfind(base.substr(0, 4), 0) != 0) return text;
    return text.substr(text.find('\n') + 1);
}

std::string baseName(const std::string& file) { return fs::path(file).stem().string(); }

}  // namespace

TEST(BatchDelimited, ResultsEqualThoseOfTheTableFile) {
    Scratch scratch;
    struct Case {
        const char* csv;
        const char* tab;
        std::vector<std::string> options;
        const char* notice;
    };
    const Case cases[] = {
        {"r_write_csv.csv", "flowers.tab", {}, "column 'Species' is not numeric and was left out"},
        {"r_write_csv2.csv", "flowers.tab", {}, "column 'Species' is not numeric and was left out"},
        {"r_write_csv2.csv", "flowers.tab", {"--separator", ";", "--decimal", ","}, "column 'Species'"},
        {"r_write_table.tsv", "flowers.tab", {}, "column 'Species' is not numeric and was left out"},
        {"pandas_bom_crlf.csv", "flowers.tab", {}, "column 'Species' is not numeric and was left out"},
        {"spreadsheet_1252.csv", "spreadsheet_1252.tab", {}, "the text is not UTF-8 and was read as Windows-1252"},
        {"quoted_labels.csv", "quoted_labels.tab", {}, nullptr},
        {"text_column.csv", "text_column.tab", {}, "column 'treatment' is not numeric and was left out"},
        {"missing.csv",
         "missing_drop_objects.tab",
         {"--missing", "drop-objects"},
         "4 objects with missing values were dropped"},
        {"missing.csv",
         "missing_drop_descriptors.tab",
         {"--missing=drop-descriptors"},
         "3 descriptors with missing values were dropped"},
        {"no_labels.csv", "no_labels.tab", {}, nullptr},
        {"excel_unicode.txt", "excel_unicode.tab", {}, "thousands separators (point) were read in 2 columns"},
        {"excel_formatted.csv", "excel_formatted.tab", {}, "thousands separators (comma) were read in 3 columns"},
    };
    for (const Case& c : cases) {
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"save"}, {"cluster", "--method", "Wa"}, {"pca", "--transform", "Sc"}}) {
            SCOPED_TRACE(std::string(c.csv) + " " + command[0]);
            std::vector<std::string> csvArgs = command;
            csvArgs.push_back(kDir + c.csv);
            csvArgs.insert(csvArgs.end(), c.options.begin(), c.options.end());
            std::vector<std::string> tabArgs = command;
            tabArgs.push_back(kDir + c.tab);
            const Outcome fromCsv = tamix::test::runBatch(csvArgs, scratch);
            const Outcome fromTab = tamix::test::runBatch(tabArgs, scratch);
            ASSERT_EQ(fromCsv.code, 0) << fromCsv.err;
            ASSERT_EQ(fromTab.code, 0) << fromTab.err;
            EXPECT_FALSE(fromTab.out.empty());
            EXPECT_EQ(untitled(fromCsv.out, baseName(c.csv)), untitled(fromTab.out, baseName(c.tab)));
            if (c.notice) {
                EXPECT_EQ(fromCsv.err.rfind("tamix-batch: " + kDir + c.csv + ": " + c.notice, 0), 0u) << fromCsv.err;
            } else {
                // Nothing of the reading; what the analysis says (quoted_labels' two
                // standardised descriptors give no second axis) is said of both alike.
                EXPECT_EQ(fromCsv.err, fromTab.err);
                EXPECT_EQ(fromCsv.err.find(kDir), std::string::npos) << fromCsv.err;
            }
        }
    }
    // The title names the CSV file by its base name.
    const Outcome titled = tamix::test::runBatch({"cluster", kDir + "no_labels.csv"}, scratch);
    EXPECT_EQ(titled.out.rfind("no_labels:rSiSq\r\n", 0), 0u) << titled.out;
}

TEST(BatchDelimited, RefusalsExitOneNamingALineAndWriteNothing) {
    Scratch scratch;
    struct Case {
        const char* file;
        std::vector<std::string> options;
        const char* message;
    };
    const Case cases[] = {
        {"ragged.csv", {}, "ragged.csv: line 3: 2 fields where the rows above have 3"},
        {"unclosed_quote.csv", {}, "unclosed_quote.csv: line 3: the quote opened on this line is not closed"},
        {"empty.csv", {}, "empty.csv: line 1: the file is empty"},
        {"header_only.csv", {}, "header_only.csv: line 1: the header is not followed by any rows"},
        {"missing.csv",
         {},
         "missing.csv: line 3, row 'r2', column 'a': the value is missing; --missing drop-objects or --missing "
         "drop-descriptors reads the table without the objects or the descriptors that have one"},
        {"missing.csv",
         {"--missing", "refuse"},
         "missing.csv: line 3, row 'r2', column 'a': the value is missing; --missing"},
        // The format given overrides the name: a CSV read as a table file.
        {"no_labels.csv", {"--format", "tab"}, "no_labels.csv: line 1: expected the number of rows"},
    };
    const fs::path out = scratch.dir / "out.tab";
    for (const Case& c : cases) {
        for (const char* command : {"save", "cluster"}) {
            SCOPED_TRACE(std::string(c.file) + " " + command);
            std::vector<std::string> args{command, kDir + c.file, "-o", out.string()};
            args.insert(args.end(), c.options.begin(), c.options.end());
            const Outcome r = tamix::test::runBatch(args, scratch);
            EXPECT_EQ(r.code, 1);
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

TEST(BatchDelimited, SaveWritesCsvByNameOrFormat) {
    Scratch scratch;
    const std::string want = ",a,b,c\r\n1,1,2,3\r\n2,4,5,6.5\r\n3,7,8,9\r\n";
    const fs::path csv = scratch.dir / "out.CSV";
    Outcome r = tamix::test::runBatch({"save", kDir + "no_labels.tab", "-o", csv.string()}, scratch);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(slurp(csv), want);
    r = tamix::test::runBatch({"save", kDir + "no_labels.csv", "--format", "csv"}, scratch);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, want);
    // A .tab output stays a table file whatever TABLE was.
    const fs::path tab = scratch.dir / "out.tab";
    r = tamix::test::runBatch({"save", kDir + "no_labels.csv", "--format", "csv", "-o", tab.string()}, scratch);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(slurp(tab), "3\t3\r\n\r\n\ta\tb\tc\t\r\n1\t1\t2\t3\t\r\n2\t4\t5\t6.5\t\r\n3\t7\t8\t9\t\r\n");
    // The CSV written reads back to the same table.
    r = tamix::test::runBatch({"save", csv.string()}, scratch);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, slurp(tab));
}
