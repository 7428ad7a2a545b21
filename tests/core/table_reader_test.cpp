#include "core/document/table_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

using namespace tamix;

namespace {

const std::string kData = TAMIX_TEST_DATA;

// The table every layout example holds: rows r1, r2 (or longer names), columns A, B, C, 1 to 6.
void expectTable2x3(const DataTable& t, const std::vector<std::string>& rowLabels) {
    ASSERT_EQ(t.rows, 2);
    ASSERT_EQ(t.columns, 3);
    EXPECT_EQ(t.rowLabels, rowLabels);
    EXPECT_EQ(t.columnLabels, (std::vector<std::string>{"A", "B", "C"}));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(t.values.At(r, c), static_cast<float>(r * 3 + c + 1)) << r << "," << c;
}

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

}  // namespace

// Random decimal numbers of every form the format allows, with and without an exponent, short
// and long, read as the correctly rounded float that the standard conversion gives.
TEST(TableReader, RandomValuesAreCorrectlyRounded) {
    std::uint32_t state = 5;
    const auto next = [&state](std::uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    };
    std::string text = "1\t4000\n\n\t";
    for (int j = 0; j < 4000; ++j) text += "C\t";
    text += "\nr";
    std::vector<std::string> numbers;
    for (int j = 0; j < 4000; ++j) {
        std::string n = next(4) == 0 ? "-" : "";
        const std::uint32_t whole = next(12), fraction = next(14);
        for (std::uint32_t k = 0; k < whole; ++k) n += static_cast<char>('0' + next(10));
        if (fraction > 0 || whole == 0) {
            n += '.';
            for (std::uint32_t k = 0; k < std::max<std::uint32_t>(fraction, whole == 0 ? 1 : 0); ++k)
                n += static_cast<char>('0' + next(10));
        }
        if (next(5) == 0) n += "e" + std::to_string(static_cast<int>(next(41)) - 20);
        numbers.push_back(n);
        text += "\t" + n;
    }
    text += "\n";
    auto t = readTableText(text, '\t');
    ASSERT_TRUE(t) << t.error().message();
    int differing = 0;
    for (int j = 0; j < 4000; ++j) {
        const std::string& n = numbers[static_cast<std::size_t>(j)];
        float want = 0.0f;
        std::from_chars(n.data(), n.data() + n.size(), want);
        differing += bits(t->values.At(0, j)) != bits(want);
    }
    EXPECT_EQ(differing, 0);
}

// The layouts the format allows: the program's own (CR LF, a tab after everything), the loose
// tab layout (no empty line, a row split over two lines, two-word row labels, a space between
// values, no trailing tabs), the strict semicolon layout.
TEST(TableReader, ReadsTheLayoutsOfTheFormat) {
    struct Case {
        const char* name;
        const char* file;
        char separator;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"program's own layout", "example_2x3.tab", '\t', {"r1", "r2"}},
        {"loose tab layout", "loose_2x3.tab", '\t', {"first row", "second row"}},
        {"semicolon", "semicolon_2x3.tab", ';', {"r1", "r2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = kData + "/" + c.file;
        auto t = readTableFile(path, c.separator);
        ASSERT_TRUE(t) << t.error().message();
        expectTable2x3(*t, c.rows);
        EXPECT_EQ(t->path, path);
    }
}

TEST(TableReader, LayoutVariantsInMemory) {
    struct Case {
        const char* name;
        const char* text;
        char separator;
    };
    const Case cases[] = {
        {"missing empty line", "2\t3\n\tA\tB\tC\t\nr1\t1\t2\t3\t\nr2\t4\t5\t6\t\n", '\t'},
        {"no tab before the first label", "2\t3\n\nA\tB\tC\nr1\t1\t2\t3\nr2\t4\t5\t6", '\t'},
        {"labels and values one per line", "2\n3\nA\nB\nC\nr1\t1\n2\n3\nr2\t4\n5\n6\n", '\t'},
        {"space separator", "2 3\n\n A B C\nr1 1 2 3\nr2 4 5 6\n", ' '},
        {"semicolon with CR LF", "2;3\r\n\r\n;A;B;C;\r\nr1;1;2;3\r\nr2;4;5;6\r\n", ';'},
        {"semicolon, no empty line", "2;3\n;A;B;C;\nr1;1;2;3\nr2;4;5;6", ';'},
        {"semicolon, space before a value", "2;3\n\n;A;B;C;\nr1; 1;\t2;3\nr2;4;5;6\n", ';'},
        {"text after the last row", "2\t3\n\n\tA\tB\tC\nr1\t1\t2\t3\nr2\t4\t5\t6\nthe end: 7 8 9\n", '\t'},
        {"leading blank lines", "\n\n  2\t3\n\n\tA\tB\tC\nr1\t1\t2\t3\nr2\t4\t5\t6\n", '\t'},
        {"UTF-8 byte-order mark",
         "\xEF\xBB\xBF"
         "2\t3\n\n\tA\tB\tC\t\nr1\t1\t2\t3\t\nr2\t4\t5\t6\t\n",
         '\t'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = readTableText(c.text, c.separator);
        ASSERT_TRUE(t) << t.error().message();
        expectTable2x3(*t, {"r1", "r2"});
        EXPECT_TRUE(t->path.empty());
    }
}

TEST(TableReader, StreamReadsLikeText) {
    std::istringstream in("2\t3\r\n\r\n\tA\tB\tC\t\r\nr1\t1\t2\t3\t\r\nr2\t4\t5\t6\t\r\n");
    auto t = readTable(in, '\t');
    ASSERT_TRUE(t) << t.error().message();
    expectTable2x3(*t, {"r1", "r2"});
}

// Every failing scan step refuses the file with the line, the row and column where known, and
// what was expected.
TEST(TableReader, MalformedFilesNameTheLine) {
    struct Case {
        const char* name;
        std::string text;
        char separator;
        const char* message;
        int line;
    };
    const std::string head = "2\t3\n\n\tA\tB\tC\n";
    const Case cases[] = {
        {"empty file", "", '\t',
         "line 1: expected the number of rows, found the end of the file (the file contains no tab)", 1},
        {"word for a header", "rows\tcolumns\n", '\t', "line 1: expected the number of rows, found 'rows'", 1},
        {"comma-separated file", "2,3\n\n,A,B,C\n", '\t',
         "line 1: expected the number of rows, found '2,3' (the file contains no tab)", 1},
        {"semicolon missing after rows", "2 3\n\n;A;B;C;\n", ';',
         "line 1: expected ';' after the number of rows, found a space", 1},
        {"semicolon missing before labels", "2;3\n\nA;B;C;\n", ';',
         "line 3: expected ';' before the first column label, found 'A'", 3},
        {"empty column label", "2;3\n\n;A;;C;\n", ';', "line 3: expected the label of column 2, found ';'", 3},
        {"last column label without semicolon", "2;3\n\n;A;B;C\r\nr1;1;2;3\n", ';',
         "line 3, column 'C': expected ';' after the column label, found the line end", 3},
        {"too few column labels", "2\t3\n\n\tA\tB\n", '\t',
         "line 3: expected the label of column 3, found the end of the file", 3},
        {"NA value", head + "r1\t1\t2\t3\nr2\t4\tNA\t6\n", '\t', "line 5, row 'r2', column 'B': 'NA' is not a number",
         5},
        {"number running into text", head + "r1\t1\t2x\t3\nr2\t4\t5\t6\n", '\t',
         "line 4, row 'r1', column 'B': '2x' is not a number", 4},
        {"hexadecimal", head + "r1\t1\t0x10\t3\nr2\t4\t5\t6\n", '\t',
         "line 4, row 'r1', column 'B': '0x10' is not a number", 4},
        {"nan", head + "r1\tnan\t2\t3\nr2\t4\t5\t6\n", '\t', "line 4, row 'r1', column 'A': 'nan' is not a number", 4},
        {"inf", head + "r1\t1\t2\t-inf\nr2\t4\t5\t6\n", '\t', "line 4, row 'r1', column 'C': '-inf' is not a number",
         4},
        {"exponent without digits", head + "r1\t1\t2\t3e\nr2\t4\t5\t6\n", '\t',
         "line 4, row 'r1', column 'C': '3e' is not a number", 4},
        {"comma as decimal point", head + "r1\t1,5\t2\t3\nr2\t4\t5\t6\n", '\t',
         "line 4, row 'r1', column 'A': '1,5' is not a number", 4},
        {"beyond single precision", head + "r1\t1\t2\t3\nr2\t1e39\t5\t6\n", '\t',
         "line 5, row 'r2', column 'A': '1e39' is beyond single precision (the largest value a table holds is "
         "3.40282e+38)",
         5},
        {"too few values in a row", head + "r1\t1\t2\nr2\t4\t5\t6\n", '\t',
         "line 5, row 'r1', column 'C': 'r2' is not a number", 5},
        {"too many values in a row", head + "r1\t1\t2\t3\t9\nr2\t4\t5\t6\n", '\t',
         "line 4, row 'r1': more values than the 3 columns of the header", 4},
        {"too many column labels", "2\t3\n\n\tA\tB\tC\tD\nr1\t1\t2\t3\nr2\t4\t5\t6\n", '\t',
         "line 3: more column labels than the 3 columns of the header", 3},
        {"missing row", head + "r1\t1\t2\t3\n", '\t', "line 4: expected the label of row 2, found the end of the file",
         4},
        {"row label only", head + "r1\t1\t2\t3\nr2\r\n", '\t',
         "line 5, row 'r2', column 'A': expected a number, found the end of the file", 5},
        {"space-separated rows with tab", head + "r1 1 2 3\nr2 4 5 6\n", '\t',
         "line 4: the label of row 1 ('r1 1 2 3') runs over the line end: the file is not tab-separated", 4},
        {"tab-separated rows with semicolon", "2;3\n\n;A;B;C;\nr1\t1\t2\t3\nr2\t4\t5\t6\n", ';',
         "line 4: the label of row 1 ('r1\t1\t2\t3') runs over the line end: the file is not separated by ';'", 4},
        {"semicolon: separator missing before a value", "2;3\n\n;A;B;C;\nr1;1 2;3\n", ';',
         "line 4, row 'r1', column 'B': expected ';' before the value, found a space", 4},
        {"semicolon: empty value", "2;3\n\n;A;B;C;\nr1;1;;3\n", ';',
         "line 4, row 'r1', column 'B': expected a number, found ';'", 4},
        {"semicolon: trailing separator", "2;3\n\n;A;B;C;\nr1;1;2;3;\nr2;4;5;6;\n", ';',
         "line 4, row 'r1': expected the end of the row after 3 values, found ';'", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = readTableText(c.text, c.separator);
        ASSERT_FALSE(t);
        EXPECT_EQ(t.error().code, ErrorCode::BadFormat);
        EXPECT_EQ(t.error().message(), c.message);
        EXPECT_EQ(t.error().line, c.line);
    }
}

TEST(TableReader, SemicolonFileWithTrailingSeparatorDoesNotOpen) {
    auto t = readTableFile(kData + "/semicolon_trailing.tab", ';');
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().message(), "line 4, row 'r1': expected the end of the row after 3 values, found ';'");
}

TEST(TableReader, HeaderCountsOutsideTheRangeAreRefused) {
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"zero rows", "0\t3\n",
         "line 1: the header asks for 0 rows and 3 columns; a table has 1 to 32767 rows and 1 to 32767 columns"},
        {"negative columns", "2\t-1\n",
         "line 1: the header asks for 2 rows and -1 columns; a table has 1 to 32767 rows and 1 to 32767 columns"},
        {"above 16 bits", "32768\t3\n",
         "line 1: the header asks for 32768 rows and 3 columns; a table has 1 to 32767 rows and 1 to 32767 columns"},
        {"huge", "99999999999999999999\t3\n",
         "line 1: the header asks for 99999999999999999999 rows and 3 columns; a table has 1 to 32767 rows and 1 to "
         "32767 columns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = readTableText(c.text, '\t');
        ASSERT_FALSE(t);
        EXPECT_EQ(t.error().code, ErrorCode::BadFormat);
        EXPECT_EQ(t.error().message(), c.message);
    }
}

// A header that asks for 32767 x 32767 values (4 GiB) on a ten-line file must not allocate
// them: the file is refused where it falls short, as any short file.
TEST(TableReader, ImplausibleHeaderFailsAtTheShortfallWithoutAllocating) {
    std::string text = "32767\t32767\n\n\tA\tB\tC\n";
    for (int i = 0; i < 7; ++i) text += "r" + std::to_string(i) + "\t1\t2\t3\n";
    auto t = readTableText(text, '\t');
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().code, ErrorCode::BadFormat);
    EXPECT_EQ(t.error().message(), "line 10: expected the label of column 32, found the end of the file");

    // The label limit of the old storage (rows + columns <= 1598) is gone.
    std::string wide = "1\t2000\n\n";
    for (int j = 0; j < 2000; ++j) wide += "\tc" + std::to_string(j);
    wide += "\nr";
    for (int j = 0; j < 2000; ++j) wide += "\t" + std::to_string(j);
    auto w = readTableText(wide, '\t');
    ASSERT_TRUE(w) << w.error().message();
    EXPECT_EQ(w->columnLabels[1999], "c1999");
    EXPECT_EQ(w->values.At(0, 1999), 1999.0f);
}

// Values are the correctly rounded float of the decimal number; a number too small for single
// precision is its nearest float (zero or subnormal, signed).
TEST(TableReader, ValuesAreCorrectlyRoundedFloats) {
    struct Case {
        const char* text;
        float want;
    };
    const Case cases[] = {
        {"0.1", 0.1f},
        {"-2.5", -2.5f},
        {"+7", 7.0f},
        {"1.", 1.0f},
        {".5", 0.5f},
        {"1E3", 1000.0f},
        {"2.5e-3", 2.5e-3f},
        {"1.234568e+007", 12345680.0f},
        {"12345678", 12345678.0f},
        {"16777217", 16777216.0f},
        {"16777219", 16777220.0f},
        {"0.30000001192092896", 0.3f},
        {"3.4028235e38", 3.4028235e38f},
        {"1e-45", 1e-45f},
        {"1e-38", 1e-38f},
        {"0.1000000000000000000000000000000001", 0.1f},
        {"000000000000000000000000012.5", 12.5f},
        {"123456789012345678901234567890", 123456789012345678901234567890.0f},
        {"1e-50", 0.0f},
        {"-1e-50", -0.0f},
        {"-0", -0.0f},
        {"0e99999", 0.0f},
        {"1234567890123456789", 1234567890123456789.0f},
        {"12345678901234567890", 12345678901234567890.0f},
        {"0.0000000001", 1e-10f},
        {"0.00000000001", 1e-11f},
        {"16777216.5", 16777216.0f},
        {"1677721.7", 1677721.7f},
        {"-0.0", -0.0f},
        {"007.250", 7.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = std::string("1\t1\n\n\tA\nr\t") + c.text + "\n";
        auto t = readTableText(text, '\t');
        ASSERT_TRUE(t) << t.error().message();
        EXPECT_EQ(bits(t->values.At(0, 0)), bits(c.want)) << t->values.At(0, 0);
    }
    for (const char* bad : {"3.4028236e38", "-1e39", "1e999999999999"}) {
        SCOPED_TRACE(bad);
        auto t = readTableText(std::string("1\t1\n\n\tA\nr\t") + bad + "\n", '\t');
        ASSERT_FALSE(t);
        EXPECT_EQ(t.error().message(),
                  std::string("line 4, row 'r', column 'A': '") + bad +
                      "' is beyond single precision (the largest value a table holds is 3.40282e+38)");
    }
    for (const char* bad : {"-", ".", "+-1", "1.2.3", "e5", "infinity", "NaN", "1e+", "0x1p3", "1_000"}) {
        SCOPED_TRACE(bad);
        auto t = readTableText(std::string("1\t1\n\n\tA\nr\t") + bad + "\n", '\t');
        ASSERT_FALSE(t);
        EXPECT_EQ(t.error().message(), std::string("line 4, row 'r', column 'A': '") + bad + "' is not a number");
    }
}

// A value whose digits are not all zeros but that lies below the smallest single-precision
// value reads as 0, as before, and a notice counts such values and names the first; a
// subnormal value keeps its value and a zero written with an exponent is no such value.
TEST(TableReader, ValuesTooSmallForSinglePrecisionAreNamed) {
    const std::string head = "2\t3\n\n\tA\tB\tC\n";
    const std::string smallest = " (the smallest a table holds is 1.4013e-45)";
    struct Case {
        const char* name;
        std::string rows;
        std::vector<std::string> notices;
    };
    const Case cases[] = {
        {"one",
         "r1\t1\t2\t3\nr2\t4\t1e-50\t6\n",
         {"the value '1e-50' (line 5, row 'r2', column 'B') is too small for single precision and was read as 0" +
          smallest}},
        {"several, signed and in the double range's subnormals",
         "r1\t1\t0.000000000000000000000000000000000000000000000001\t3\nr2\t-1e-46\t4.9e-324\t6\n",
         {"3 values are too small for single precision and were read as 0" + smallest +
          "; the first, line 4, row 'r1', column 'B': '0.0000000000000000000000...'"}},
        {"subnormal and zeros", "r1\t1e-45\t1e-40\t0e-99\nr2\t-0.000\t0\t0e+5\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> notices;
        auto t = readTableText(head + c.rows, '\t', {}, &notices);
        ASSERT_TRUE(t) << t.error().message();
        EXPECT_EQ(notices, c.notices);
    }
}

// Labels keep their bytes; past 40 bytes they are cut, never inside a UTF-8 sequence, and the
// rest of the label is skipped.
TEST(TableReader, LongLabelsAreCutAtFortyBytes) {
    const std::string a39(39, 'a');
    const std::string a38(38, 'a');
    struct Case {
        const char* name;
        std::string label;
        std::string want;
    };
    const Case cases[] = {
        {"exactly 40", a39 + "b", a39 + "b"},
        {"ascii", a39 + "bcdefgh", a39 + "b"},
        {"two-byte sequence across the cut", a39 + "\xC3\xA9xyz", a39},
        {"two-byte sequence ending at the cut", a38 + "\xC3\xA9xyz", a38 + "\xC3\xA9"},
        {"three-byte sequence across the cut", a38 + "\xE2\x82\xACxyz", a38},
        {"four-byte sequence across the cut", a38 + "\xF0\x9F\x8C\xB2xyz", a38},
        {"latin-1 byte at the cut", a39 + "\xE9t\xE9", a39 + "\xE9"},
        {"latin-1 continuation-like byte at the cut", a39 + "\xB0\xB0\xB0\xB0", a39 + "\xB0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = "2\t1\n\n\t" + c.label + "\t\n" + c.label + "\t1\t\nr2\t2\t\n";
        auto t = readTableText(text, '\t');
        ASSERT_TRUE(t) << t.error().message();
        EXPECT_EQ(t->columnLabels[0], c.want);
        EXPECT_EQ(t->rowLabels[0], c.want);
        EXPECT_EQ(t->rowLabels[1], "r2");
        EXPECT_EQ(t->values.At(1, 0), 2.0f);
    }
}

// A cut label is never silent: a notice counts the row labels and the column labels that were
// cut, names the first one's line, length and what it reads now, and says when the cut made a
// label equal to another.
TEST(TableReader, CutLabelsAreNamedInANotice) {
    const std::string x40(40, 'x');
    const std::string pine = "Pinus sylvestris var. mongolica Litvinov";  // 40 bytes
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> notices;
    };
    const Case cases[] = {
        {"none longer than 40", "2\t1\n\n\t" + x40 + "\t\n" + pine + "\t1\t\nr2\t2\t\n", {}},
        {"one row label",
         "2\t1\n\n\tA\t\n" + pine + " (Scots pine)\t1\t\nr2\t2\t\n",
         {"the row label on line 4 is longer than 40 bytes (53) and was cut to '" + pine + "'"}},
        {"rows made equal by the cut, and a column",
         "3\t1\n\n\t" + x40 + "yz\t\nr1\t0\t\n" + pine + " a\t1\t\n" + pine + " b\t2\t\n",
         {"the column label on line 3 is longer than 40 bytes (42) and was cut to '" + x40 + "'",
          "2 row labels are longer than 40 bytes and were cut; the first, on line 5 (42 bytes), now reads '" + pine +
              "'; after the cut 2 of them equal another label, the first '" + pine + "'"}},
        {"one cut equal to a label that was not",
         "2\t1\n\n\tA\t\n" + pine + "\t1\t\n" + pine + "!\t2\t\n",
         {"the row label on line 5 is longer than 40 bytes (41) and was cut to '" + pine +
          "', which another label also reads"}},
        // Never inside a character: the length counts bytes, the cut keeps whole ones.
        {"a character across the cut",
         "1\t1\n\n\tA\t\n" + std::string(39, 'a') + "\xC3\xA9t\t1\t\n",
         {"the row label on line 4 is longer than 40 bytes (42) and was cut to '" + std::string(39, 'a') + "'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> notices;
        auto t = readTableText(c.text, '\t', {}, &notices);
        ASSERT_TRUE(t) << t.error().message();
        EXPECT_EQ(notices, c.notices);
    }
}

TEST(TableReader, LabelsKeepTheirBytes) {
    auto t = readTableText(
        "2\t2\n\n\tleaf area \tN\xC3\xA4hrstoff\n"
        "Quercus robur L.\t1\t2\n\xE6\x9D\xBE\t3\t4\n",
        '\t');
    ASSERT_TRUE(t) << t.error().message();
    EXPECT_EQ(t->columnLabels, (std::vector<std::string>{"leaf area ", "N\xC3\xA4hrstoff"}));
    EXPECT_EQ(t->rowLabels, (std::vector<std::string>{"Quercus robur L.", "\xE6\x9D\xBE"}));

    // With a separator that is not white space, labels may begin with a space and hold a tab.
    auto s = readTableText("1;2\n\n; x;a\tb;\nrow 1;1;2\n", ';');
    ASSERT_TRUE(s) << s.error().message();
    EXPECT_EQ(s->columnLabels, (std::vector<std::string>{" x", "a\tb"}));
    EXPECT_EQ(s->rowLabels, (std::vector<std::string>{"row 1"}));
}

TEST(TableReader, FileErrorsNameThePathAndTheReason) {
    const std::string missing = kData + "/no_such_table.tab";
    auto t = readTableFile(missing, '\t');
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().code, ErrorCode::Io);
    EXPECT_EQ(t.error().message(), "Cannot open '" + missing + "': No such file or directory");

    auto d = readTableFile(kData, '\t');
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().code, ErrorCode::Io);
    EXPECT_EQ(d.error().message(), "Cannot open '" + kData + "': Is a directory");
}

// A file large enough to be read in pieces on several threads comes back byte for byte, the
// last piece a part one.
TEST(TableReader, LargeFilesReadWhole) {
    tamix::test::ScratchDir dir("tamix_reader");
    const std::string path = (dir.dir / "large.bin").string();
    std::string bytes((std::size_t{25} << 20) + 12345, '\0');
    std::uint32_t state = 7;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    auto text = readFileText(path);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), bytes.size());
    EXPECT_TRUE(text->view() == bytes);
}

namespace {

// A table of rows x columns in the program's own layout (CR LF, a tab after every field), large
// enough for its rows to be read in parts; values of four decimals, some negative.
std::string largeTableText(int rows, int columns) {
    std::string s = std::to_string(rows) + "\t" + std::to_string(columns) + "\r\n\r\n\t";
    for (int j = 0; j < columns; ++j) s += "D" + std::to_string(j + 1) + "\t";
    s += "\r\n";
    std::uint32_t state = 99;
    for (int i = 0; i < rows; ++i) {
        s += "O" + std::to_string(i + 1) + "\t";
        for (int j = 0; j < columns; ++j) {
            state = state * 1664525u + 1013904223u;
            const int v = static_cast<int>(state >> 8) % 2000000 - 1000000;
            const int a = v < 0 ? -v : v;
            std::string decimals = std::to_string(a % 10000);
            decimals.insert(0, 4 - decimals.size(), '0');
            s += (v < 0 ? "-" : "") + std::to_string(a / 10000) + "." + decimals + "\t";
        }
        s += "\r\n";
    }
    return s;
}

// Offset of the start of row i's line (0-based) in such a text.
std::size_t rowLine(const std::string& s, int i) {
    std::size_t at = 0;
    for (int line = 0; line < i + 3; ++line) at = s.find('\n', at) + 1;
    return at;
}

}  // namespace

// The rows of a large text read on several threads give what reading them one after the other
// gives, bit for bit, or the same error: in the program's layout, and in the layouts where the
// parts do not begin at rows (rows sharing a line, a row over two lines, blank lines), which are
// read one after the other.
TEST(TableReader, RowsReadInPartsAreTheRowsReadInOrder) {
    const std::string plain = largeTableText(3000, 250);
    ASSERT_GT(plain.size(), std::size_t{6} << 20);
    struct Case {
        const char* name;
        std::string text;
    };
    std::vector<Case> cases;
    cases.push_back({"program layout", plain});
    std::string lf = plain;
    std::erase(lf, '\r');
    cases.push_back({"LF line ends", lf});
    std::string shared = plain;
    shared.replace(rowLine(shared, 1700) - 2, 2, " ");  // rows 1699 and 1700 on one line
    cases.push_back({"two rows on a line", shared});
    std::string split = plain;
    split.insert(split.find('\t', rowLine(split, 900)) + 1, "\n");  // row 900's values on the next line
    cases.push_back({"a row over two lines", split});
    std::string halves;  // every row's values on a line of their own after its label
    for (std::size_t at = 0, next; at < plain.size(); at = next) {
        next = plain.find('\n', at) + 1;
        const std::string line = plain.substr(at, next - at);
        const std::size_t tab = line.find('\t');
        halves += line[0] == 'O' ? line.substr(0, tab + 1) + "\r\n" + line.substr(tab + 1) : line;
    }
    cases.push_back({"rows over two lines", halves});
    std::string blank = plain;
    blank.insert(rowLine(blank, 2100), "\r\n\r\n");
    cases.push_back({"blank lines", blank});
    cases.push_back({"text after the last row", plain + "O3001\t1\t2\r\nmore\r\n"});
    std::string fault = plain;
    fault.replace(fault.find('\t', rowLine(fault, 2500)) + 1, 1, "x");
    cases.push_back({"a fault late in the file", fault});
    std::string shortOne = plain.substr(0, rowLine(plain, 2999));
    cases.push_back({"a row missing", shortOne});
    std::string longLabels = plain;  // labels past 40 bytes early and late, made equal by the cut
    for (const int row : {2800, 2700, 40, 39}) longLabels.insert(rowLine(longLabels, row), std::string(40, 'L'));
    cases.push_back({"long labels", longLabels});
    std::string tiny = plain;  // values too small for single precision, early and late
    for (const int row : {2900, 30, 29}) tiny.insert(tiny.find('\t', tiny.find('\t', rowLine(tiny, row)) + 1), "e-50");
    cases.push_back({"values read as 0", tiny});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> orderNotices;
        std::vector<std::string> partNotices;
        auto inOrder = readTableText(c.text, '\t', ParallelOptions{1}, &orderNotices);
        auto inParts = readTableText(c.text, '\t', ParallelOptions{4}, &partNotices);
        ASSERT_EQ(static_cast<bool>(inParts), static_cast<bool>(inOrder));
        // Both end where the stated rows end, so both see the same text after them.
        EXPECT_EQ(partNotices, orderNotices);
        const bool noticed = std::string(c.name) == "text after the last row" || std::string(c.name) == "long labels" ||
                             std::string(c.name) == "values read as 0";
        EXPECT_EQ(orderNotices.size(), noticed && inOrder ? 1u : 0u);
        if (!inOrder) {
            EXPECT_EQ(inParts.error().message(), inOrder.error().message());
            EXPECT_EQ(inParts.error().line, inOrder.error().line);
            continue;
        }
        ASSERT_EQ(inParts->rows, inOrder->rows);
        ASSERT_EQ(inParts->columns, inOrder->columns);
        EXPECT_EQ(inParts->rowLabels, inOrder->rowLabels);
        EXPECT_EQ(inParts->columnLabels, inOrder->columnLabels);
        int differing = 0;
        for (std::int64_t k = 0; k < inOrder->values.count(); ++k)
            differing += bits(inParts->values[k]) != bits(inOrder->values[k]);
        EXPECT_EQ(differing, 0);
    }
}

// Lines after the stated rows are not read, as always; a notice counts those with anything on
// them and names the first, whatever the separator.
TEST(TableReader, LinesAfterTheStatedRowsGiveANotice) {
    struct Case {
        const char* name;
        char separator;
        std::string text;
        std::vector<std::string> notices;
    };
    const Case cases[] = {
        {"tab, a third row",
         '\t',
         "2\t3\n\n\tA\tB\tC\t\nr1\t1\t2\t3\t\nr2\t4\t5\t6\t\nr3\t7\t8\t9\t\n",
         {"the first line states 2 rows; 1 more line after them (line 6) was not read"}},
        {"semicolon, two more",
         ';',
         "2;3\n\n;A;B;C;\nr1;1;2;3\nr2;4;5;6\nr3;7;8;9\n\nr4;1;1;1\n",
         {"the first line states 2 rows; 2 more lines after them (from line 6) were not read"}},
        {"tab, trailing white space", '\t', "2\t3\n\n\tA\tB\tC\t\nr1\t1\t2\t3\t\nr2\t4\t5\t6\t\n\t\n \n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> notices;
        auto t = readTableText(c.text, c.separator, {}, &notices);
        ASSERT_TRUE(t) << t.error().message();
        expectTable2x3(*t, {"r1", "r2"});
        EXPECT_EQ(notices, c.notices);
    }
}

// The shipped examples open with the tab separator and hold what their README says.
TEST(TableReader, ExamplesOpen) {
    const std::string examples = TAMIX_EXAMPLES;
    auto iris = readTableFile(examples + "/iris.tab", '\t');
    ASSERT_TRUE(iris) << iris.error().message();
    ASSERT_EQ(iris->rows, 150);
    ASSERT_EQ(iris->columns, 4);
    EXPECT_EQ(iris->columnLabels,
              (std::vector<std::string>{"Sepal.Length", "Sepal.Width", "Petal.Length", "Petal.Width"}));
    EXPECT_EQ(iris->rowLabels.front(), "setosa 1");
    EXPECT_EQ(iris->rowLabels.back(), "virginica 50");
    EXPECT_EQ(iris->values.At(0, 0), 5.1f);
    // Column sums as R gives them: 876.5, 458.6, 563.7, 179.9.
    const double want[] = {876.5, 458.6, 563.7, 179.9};
    for (int c = 0; c < 4; ++c) {
        double sum = 0.0;
        for (int r = 0; r < 150; ++r) sum += iris->values.At(r, c);
        EXPECT_NEAR(sum, want[c], 1e-3) << c;
    }

    auto dune = readTableFile(examples + "/dune.tab", '\t');
    ASSERT_TRUE(dune) << dune.error().message();
    ASSERT_EQ(dune->rows, 30);
    ASSERT_EQ(dune->columns, 20);
    EXPECT_EQ(dune->rowLabels.front(), "Achimill");
    EXPECT_EQ(dune->columnLabels.back(), "site 20");
    int presences = 0;
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 20; ++c) {
            const float v = dune->values.At(r, c);
            EXPECT_TRUE(v == 0.0f || v == 1.0f);
            presences += v == 1.0f;
        }
    EXPECT_EQ(presences, 197);
}

// Damaged files (bytes replaced, inserted, removed) either read into a whole table or are
// refused with a line-naming message; nothing is read out of bounds (see the sanitizer build).
TEST(TableReader, DamagedFilesReadWholeOrNameALine) {
    const std::string originals[] = {
        "3\t2\r\n\r\n\tA\tB\t\r\nr1\t1\t-2.5\t\r\nrow two\t3e2\t.5\t\r\nr3\t0\t7\t\r\n",
        "3;2\n\n;A;B;\nr1;1;-2.5\nr2;3e2;.5\nr3;0;7\n",
    };
    const char alphabet[] = {'\t', ' ', '\n', '\r', ';', '0', '9', '.', 'e', '-', '+', 'x', '\xC3', '\xA9'};
    const unsigned seed = 20240601;
    std::uint64_t state = seed;
    const auto next = [&state](std::uint64_t n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (state >> 33) % n;
    };
    for (int round = 0; round < 4000; ++round) {
        const std::string& original = originals[round % 2];
        const char separator = round % 2 ? ';' : '\t';
        std::string text = original;
        for (std::uint64_t edits = 1 + next(3); edits > 0; --edits) {
            const std::size_t at = next(text.size() + 1);
            const char c = alphabet[next(sizeof alphabet)];
            switch (next(3)) {
            case 0:
                if (at < text.size()) text[at] = c;
                break;
            case 1:
                text.insert(at, 1, c);
                break;
            default:
                if (at < text.size()) text.erase(at, 1);
                break;
            }
        }
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", round " << round);
        auto t = readTableText(text, separator);
        if (t) {
            EXPECT_EQ(t->values.count(), std::int64_t{t->rows} * t->columns);
            EXPECT_EQ(t->rowLabels.size(), static_cast<std::size_t>(t->rows));
            EXPECT_EQ(t->columnLabels.size(), static_cast<std::size_t>(t->columns));
            for (const auto* labels : {&t->rowLabels, &t->columnLabels})
                for (const std::string& l : *labels) EXPECT_TRUE(!l.empty() && l.size() <= 40u);
        } else {
            EXPECT_EQ(t.error().code, ErrorCode::BadFormat);
            EXPECT_GE(t.error().line, 1);
            EXPECT_EQ(t.error().message().rfind("line " + std::to_string(t.error().line), 0), 0u)
                << t.error().message();
        }
    }
}
