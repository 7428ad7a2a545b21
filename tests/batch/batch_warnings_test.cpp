// What tamix-batch says beside a result it still writes: principal axes that the table cannot
// have, and rows of a table file beyond the count its first line states; and that every line
// it writes on standard error is in one style, from a small letter and without a full stop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "batch_process.h"

namespace fs = std::filesystem;

namespace tamix {
namespace {

using test::Outcome;
using test::runBatch;
using test::ScratchDir;

std::string write(const ScratchDir& scratch, const char* name, const std::string& text) {
    const fs::path path = scratch.dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// The report stays what it was (nan, -1e+038 where an axis is undefined) and the run succeeds;
// one warning on standard error says why, for every command that makes the axes.
TEST(BatchWarnings, UndefinedPrincipalAxesAreExplained) {
    ScratchDir scratch("tamix_batch_axes");
    struct Case {
        const char* name;
        std::string table;
        std::vector<std::string> options;
        const char* warning;
    };
    const std::string both =
        "the principal axes are undefined: every value analysed is 0 (after the "
        "transformations), so there is no variation to find axes in";
    const Case cases[] = {
        {"all zero", "2\t2\n\n\ta\tb\t\nx\t0\t0\t\ny\t0\t0\t\n", {}, both.c_str()},
        // Equal objects centred by descriptor: nothing is left.
        {"equal objects centred",
         "3\t2\n\n\ta\tb\t\nx\t1\t5\t\ny\t1\t5\t\nz\t1\t5\t\n",
         {"--transform", "Cc"},
         both.c_str()},
        {"one descriptor",
         "3\t1\n\n\ta\t\nx\t1\t\ny\t2\t\nz\t4\t\n",
         {},
         "the second principal axis is undefined: a single descriptor gives only one axis"},
        // Two standardised descriptors: the row sums of what the first axis leaves lie along the
        // first axis again, so the iteration finds nothing beside it (its loadings are nan).
        {"two standardised descriptors",
         "4\t2\n\n\ta\tb\t\nw\t1\t2\t\nx\t3\t4.5\t\ny\t5\t6\t\nz\t7\t8\t\n",
         {"--transform", "Sc"},
         "the second principal axis is undefined: the iteration found no variation beside the first axis "
         "(eigenvalue -1.70432e-007)"},
    };
    for (const Case& c : cases) {
        const std::string table = write(scratch, "t.tab", c.table);
        std::vector<std::vector<std::string>> commands = {{"pca"}, {"axes"}};
#ifdef TAMIX_BATCH_DRAW
        commands.push_back({"draw", "pca", "-o", (scratch.dir / "t.svg").string()});
#endif
        for (std::vector<std::string> args : commands) {
            SCOPED_TRACE(std::string(c.name) + ": " + args[0]);
            args.insert(args.begin() + (args[0] == "draw" ? 2 : 1), table);
            args.insert(args.end(), c.options.begin(), c.options.end());
            const Outcome r = runBatch(args, scratch);
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(r.err, std::string("tamix-batch: warning: ") + c.warning + "\n");
            if (args[0] == "pca" && c.warning == both.c_str()) {
                EXPECT_NE(r.out.find("nan"), std::string::npos) << r.out;
            }
        }
    }
    // A table with two axes says nothing.
    const std::string fine = write(scratch, "fine.tab", "3\t2\n\n\ta\tb\t\nx\t1\t0\t\ny\t0\t1\t\nz\t2\t5\t\n");
    const Outcome r = runBatch({"pca", fine}, scratch);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
}

// Rows beyond the stated count are not read, as before; the tool says how many lines that
// leaves out. White space after the last row, and an old editor's Ctrl+Z, are no such lines.
TEST(BatchWarnings, LinesAfterTheStatedRowsAreNamed) {
    ScratchDir scratch("tamix_batch_trailing");
    struct Case {
        const char* name;
        std::string tail;
        std::string notice;  // "" for none
    };
    const std::string rows = "2\t2\r\n\r\n\ta\tb\t\r\nx\t1\t2\t\r\ny\t3\t4\t\r\n";
    const Case cases[] = {
        {"one more row", "z\t5\t6\t\r\n", "the first line states 2 rows; 1 more line after them (line 6) was not read"},
        {"rows and a blank line between", "\r\nz\t5\t6\t\r\n\r\nw\t7\t8\t\r\n",
         "the first line states 2 rows; 2 more lines after them (from line 7) were not read"},
        {"a note without a line end", "made by hand",
         "the first line states 2 rows; 1 more line after them (line 6) "
         "was not read"},
        {"blank lines only", "\r\n\r\n\t \r\n", ""},
        {"end-of-file mark", "\x1A", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string table = write(scratch, "t.tab", rows + c.tail);
        const Outcome r = runBatch({"save", table}, scratch);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "2\t2\r\n\r\n\ta\tb\t\r\nx\t1\t2\t\r\ny\t3\t4\t\r\n");
        EXPECT_EQ(r.err, c.notice.empty() ? std::string() : "tamix-batch: " + table + ": " + c.notice + "\n");
    }
}

// Labels past 40 bytes are cut with a notice, in either reader; what save writes of them reads
// back as it was read, without a notice.
TEST(BatchWarnings, CutLabelsAreNamedAndSaveReadsBack) {
    ScratchDir scratch("tamix_batch_cut");
    const std::string pine = "Pinus sylvestris var. mongolica Litvinov";  // 40 bytes
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        std::string notice;
    };
    const Case cases[] = {
        {"table file", "t.tab", "2\t1\r\n\r\n\tA\t\r\n" + pine + " (Scots pine)\t1\t\r\nr2\t2\t\r\n",
         "the row label on line 4 is longer than 40 bytes (53) and was cut to '" + pine + "'"},
        {"csv", "t.csv", "id,A\r\n\"" + pine + " (Scots pine)\",1\r\nr2,2\r\n",
         "the object label on line 2 is longer than 40 bytes (53) and was cut to '" + pine + "'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string table = write(scratch, c.file, c.text);
        const Outcome r = runBatch({"save", table}, scratch);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "tamix-batch: " + table + ": " + c.notice + "\n");
        EXPECT_EQ(r.out, "2\t1\r\n\r\n\tA\t\r\n" + pine + "\t1\t\r\nr2\t2\t\r\n");
        const std::string saved = write(scratch, "saved.tab", r.out);
        const Outcome again = runBatch({"save", saved}, scratch);
        EXPECT_EQ(again.code, 0) << again.err;
        EXPECT_EQ(again.err, "");
        EXPECT_EQ(again.out, r.out);
    }
}

// The comparison's report keeps "nan" where the cophenetic correlation is undefined; a warning
// says for which strategies and why.
TEST(BatchWarnings, UndefinedCopheneticCorrelationIsExplained) {
    ScratchDir scratch("tamix_batch_cophenetic");
    struct Case {
        const char* name;
        std::string table;
        const char* warning;
    };
    const Case cases[] = {
        {"two objects", "2\t1\n\n\ta\t\nx\t1\t\ny\t3\t\n",
         "tamix-batch: warning: the cophenetic correlation is undefined (nan) for Si, Co, Av, Aw, Ce, Me, Wa, Fl: "
         "two objects make a single merge, so the heights do not vary\n"},
        {"equal objects", "3\t1\n\n\ta\t\nx\t2\t\ny\t2\t\nz\t2\t\n",
         "tamix-batch: warning: the cophenetic correlation is undefined (nan) for Si, Co, Av, Aw, Ce, Me, Wa, Fl: "
         "every merge of the tree is at the same height, so the heights do not vary\n"},
        {"defined", "3\t1\n\n\ta\t\nx\t0\t\ny\t1\t\nz\t5\t\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = runBatch({"compare", write(scratch, "t.tab", c.table)}, scratch);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, c.warning);
        EXPECT_EQ(r.out.find("nan") != std::string::npos, *c.warning != '\0') << r.out;
        if (*c.warning) {
            EXPECT_NE(r.out.find("\r\nSi\tnan\t0\t"), std::string::npos) << r.out;
        }
    }
}

// Messages that come from the core (written for a message box, some with a full stop) and the
// tool's own read alike on standard error.
TEST(BatchWarnings, EveryMessageEndsWithoutAFullStop) {
    ScratchDir scratch("tamix_batch_style");
    const std::string one = write(scratch, "one.tab", "1\t2\n\n\ta\tb\t\nx\t1\t2\t\n");
    const std::string two = write(scratch, "two.tab", "2\t2\n\n\ta\tb\t\nx\t1\t0\t\ny\t0\t1\t\n");
    const std::string csv = write(scratch, "m.csv", "id,a\nr1,1\nr2,\n");
    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    const Case cases[] = {
        {{"cluster", one}, "tamix-batch: at least two objects are needed for a cluster analysis\n"},
        {{"pca", one}, "tamix-batch: at least two objects are needed for principal components\n"},
        {{"resemblance", two, "--transform", "Lg", "--log-constant", "0"},
         "tamix-batch: warning: the logarithm leaves 2 values undefined: a value plus the constant must be above 0\n"},
        {{"save", csv}, nullptr},  // the missing value: checked below for its option
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Outcome r = runBatch(c.args, scratch);
        if (c.err) {
            EXPECT_EQ(r.err, c.err);
        }
        ASSERT_GE(r.err.size(), 2u);
        EXPECT_NE(r.err[r.err.size() - 2], '.') << r.err;
    }
    const Outcome missing = runBatch({"save", csv}, scratch);
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, "tamix-batch: " + csv +
                               ": line 3, row 'r2', column 'a': the value is missing; --missing drop-objects or "
                               "--missing drop-descriptors reads the table without the objects or the descriptors "
                               "that have one\n");
}

}  // namespace
}  // namespace tamix
