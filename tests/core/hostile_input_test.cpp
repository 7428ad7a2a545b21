// Files and values that other programs and people may hand the program: headers that promise
// what the file does not hold, lines of megabytes, bytes that are not text, random bytes, and
// transformations whose values are not numbers, followed through every analysis, drawing,
// report and saved table. The sanitizer build runs these too, which is where an out-of-bounds
// read or a NaN turned into a coordinate shows.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <cctype>
#include <cstdlib>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/app/option_commands.h"
#include "core/app/option_settings.h"
#include "core/cluster/cluster_pipeline.h"
#include "core/document/resemblance.h"
#include "core/cluster/cluster_report.h"
#include "core/cluster/dendrogram_layout.h"
#include "core/document/reports.h"
#include "core/document/selection_ops.h"
#include "core/document/table_reader.h"
#include "core/document/table_writer.h"
#include "core/document/transform.h"
#include "core/ordination/scatter_layout.h"
#include "core/ordination/scatter_pipeline.h"
#include "core/ordination/scatter_report.h"
#include "core/output/drawing_frame.h"
#include "support/recording_canvas.h"
#include "core/output/text_writer.h"
#include "core/tableview/table_layout.h"

// The largest single request made of operator new while g_watch is set, so that a test can
// say that reading a file never asked for more than the file could fill.
namespace {
std::atomic<bool> g_watch{false};
std::atomic<std::size_t> g_largest{0};

void* allocate(std::size_t n) {
    if (g_watch.load(std::memory_order_relaxed)) {
        std::size_t seen = g_largest.load(std::memory_order_relaxed);
        while (n > seen && !g_largest.compare_exchange_weak(seen, n)) {
        }
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace tamix;

namespace {

struct AllocationWatch {
    AllocationWatch() {
        g_largest = 0;
        g_watch = true;
    }
    ~AllocationWatch() { g_watch = false; }
    std::size_t largest() const { return g_largest; }
};

std::string header(int rows, int columns, char sep = '\t') {
    std::string s = std::to_string(rows) + sep + std::to_string(columns) + "\n\n";
    for (int j = 0; j < columns; ++j) s += sep + std::string("c") + std::to_string(j);
    return s + sep + "\n";
}

}  // namespace

// A header is read before anything is allocated, and the values only once the file is long
// enough to hold them: a ten-line file that asks for 32767 x 32767 values (4 GiB) is refused
// where it falls short, having asked for little more than the file itself.
TEST(HostileInput, HeadersThatPromiseMoreThanTheFileHoldsAllocateNothingLarge) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    std::string ten = "32767\t32767\n\n\tA\tB\tC\n";
    for (int i = 0; i < 7; ++i) ten += "r" + std::to_string(i) + "\t1\t2\t3\n";
    std::string tall = "32767\t2\n\n\tA\tB\n";
    for (int i = 0; i < 8; ++i) tall += "r" + std::to_string(i) + "\t1\t2\n";
    std::string wideRow = header(2, 3000) + "r0";
    for (int j = 0; j < 3000; ++j) wideRow += "\t1";
    wideRow += "\n";
    const Case kCases[] = {
        {"32767 x 32767 on ten lines", ten, "line 10: expected the label of column 32, found the end of the file"},
        {"32767 rows, eight given", tall, "line 11: expected the label of row 9, found the end of the file"},
        {"second row of 3000 values missing", wideRow,
         "line 4: expected the label of row 2, found the end of the file"},
        {"32767 x 32767, semicolons", "32767;32767\n\n;A;B;\n",
         "line 3: expected the label of column 3, found the line end"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        AllocationWatch watch;
        auto t = readTableText(c.text, c.text.find(';') != std::string::npos ? ';' : '\t');
        const std::size_t largest = watch.largest();
        ASSERT_FALSE(t);
        EXPECT_EQ(t.error().code, ErrorCode::BadFormat);
        EXPECT_EQ(t.error().message(), c.message);
        EXPECT_LT(largest, std::size_t{1} << 20) << "largest allocation " << largest;
    }
    // The watch sees the values of a file that holds them.
    std::string full = header(1, 40000 / 4);
    full += "r";
    for (int j = 0; j < 40000 / 4; ++j) full += "\t1";
    AllocationWatch watch;
    ASSERT_TRUE(readTableText(full, '\t'));
    EXPECT_GE(watch.largest(), std::size_t{40000});
}

// Header counts outside 1..32767 and headers that are no numbers, with every separator kind.
TEST(HostileInput, HeaderCountsAreRefusedWithTheirText) {
    struct Case {
        std::string text;
        char sep;
        const char* message;
    };
    const std::string range = "; a table has 1 to 32767 rows and 1 to 32767 columns";
    const Case kCases[] = {
        {"0\t0\n", '\t', "line 1: the header asks for 0 rows and 0 columns"},
        {"-1;3\n\n;A;B;C;\n", ';', "line 1: the header asks for -1 rows and 3 columns"},
        {"3 32768\n", ' ', "line 1: the header asks for 3 rows and 32768 columns"},
        {"99999999\t99999999\n", '\t', "line 1: the header asks for 99999999 rows and 99999999 columns"},
        {"-0\t5\n", '\t', "line 1: the header asks for -0 rows and 5 columns"},
        {"2.5\t3\n", '\t', "line 1: expected the number of rows, found '2.5'"},
        {"two\tthree\n", '\t', "line 1: expected the number of rows, found 'two'"},
        {"2\tthree\n", '\t', "line 1: expected the number of columns, found 'three'"},
        {"2,3\n", ',', "line 1: expected ',' before the first column label, found the end of the file"},
        // A byte-order mark is skipped; what follows it is read as any header.
        {"\xEF\xBB\xBF"
         "2\t3\n",
         '\t', "line 1: expected the label of column 1, found the end of the file"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "2\t3\n",
         '\t',
         "line 1: expected the number of rows, found '\xEF\xBB\xBF"
         "2'"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        auto t = readTableText(c.text, c.sep);
        ASSERT_FALSE(t);
        EXPECT_EQ(t.error().code, ErrorCode::BadFormat);
        const std::string& m = t.error().message();
        EXPECT_EQ(m.substr(0, std::string(c.message).size()), c.message) << m;
        if (std::string(c.message).find("asks for") != std::string::npos) {
            EXPECT_EQ(m, c.message + range);
        }
    }
}

// Lines of megabytes: long labels are cut, long runs of white space are white space, and a
// token of megabytes is named by its first characters only.
TEST(HostileInput, LinesOfMegabytes) {
    const std::string mega(std::size_t{4} << 20, 'x');
    const std::string blanks(std::size_t{3} << 20, ' ');
    const std::string digits = "1" + std::string(std::size_t{2} << 20, '0');
    const std::string tinyDigits = "0." + std::string(std::size_t{2} << 20, '0') + "1";
    {
        auto t = readTableText("2\t2\n\n\t" + mega + "\tB\n" + mega + "\t1" + blanks + "\t2\nr2\t3\t" + tinyDigits +
                                   "\n",
                               '\t');
        ASSERT_TRUE(t) << t.error().message();
        EXPECT_EQ(t->columnLabels[0], std::string(40, 'x'));
        EXPECT_EQ(t->rowLabels[0], std::string(40, 'x'));
        EXPECT_EQ(t->values.At(0, 1), 2.0f);
        EXPECT_EQ(t->values.At(1, 1), 0.0f);
    }
    {
        auto t = readTableText("1\t1\n\n\tA\nr1\t" + digits + "\n", '\t');
        ASSERT_FALSE(t);
        EXPECT_EQ(t.error().message(),
                  "line 4, row 'r1', column 'A': '100000000000000000000000...' is beyond single precision (the largest "
                  "value a table holds is 3.40282e+38)");
    }
    {
        auto t = readTableText(mega + "\n", '\t');
        ASSERT_FALSE(t);
        EXPECT_EQ(
            t.error().message(),
            "line 1: expected the number of rows, found 'xxxxxxxxxxxxxxxxxxxxxxxx...' (the file contains no tab)");
    }
    {
        // One row of 32767 values on one line of 64 KiB and more.
        std::string text = "1\t32767\n\n";
        for (int j = 0; j < 32767; ++j) text += "\tc";
        text += "\nr";
        for (int j = 0; j < 32767; ++j) text += "\t" + std::to_string(j % 10);
        auto t = readTableText(text, '\t');
        ASSERT_TRUE(t) << t.error().message();
        EXPECT_EQ(t->values.At(0, 32766), 6.0f);
    }
}

// Labels keep whatever bytes they hold, NUL and invalid UTF-8 included, through the reports
// and a saved table that reads back the same; a NUL byte also works as the separator.
TEST(HostileInput, NulBytesAndInvalidUtf8InLabelsSurviveReportsAndSave) {
    using namespace std::string_literals;
    const std::string text =
        "3\t2\n\n\tA\0B\t\xFF\xFE\n"
        "r\0one\t1\t2\n\xC3(\t3\t4\n\xE2\x82\t5\t7\n"s;
    auto t = readTableText(text, '\t');
    ASSERT_TRUE(t) << t.error().message();
    EXPECT_EQ(t->columnLabels, (std::vector<std::string>{"A\0B"s, "\xFF\xFE"}));
    EXPECT_EQ(t->rowLabels, (std::vector<std::string>{"r\0one"s, "\xC3(", "\xE2\x82"}));

    OptionSettings settings;
    auto selection = makeFullSelection(*t, settings);
    ASSERT_TRUE(selection);
    std::ostringstream report;
    auto writer = TextWriter::forStream(report);
    ASSERT_TRUE(writeResemblanceReport(*selection, settings, *writer, nullptr));
    ASSERT_TRUE(writer->commit());
    EXPECT_EQ(report.str(), "3\r\n\r\n\tr\0one\t\xC3(\t\r\n\xC3(\t8\t\r\n\xE2\x82\t41\t13\t\r\n"s);

    std::ostringstream saved;
    auto out = TextWriter::forStream(saved);
    auto working = Transform(*selection, settings);
    ASSERT_TRUE(working);
    ASSERT_TRUE(writeTable(*out, *selection, *working));
    ASSERT_TRUE(out->commit());
    auto back = readTableText(saved.str(), '\t');
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(back->rowLabels, t->rowLabels);
    EXPECT_EQ(back->columnLabels, t->columnLabels);

    std::string nul = "3|2\n\n|AB|\xFF\xFE|\nr one|1|2\n\xC3(|3|4\n\xE2\x82|5|7\n";
    for (char& c : nul)
        if (c == '|') c = '\0';
    auto n = readTableText(nul, '\0');
    ASSERT_TRUE(n) << n.error().message();
    EXPECT_EQ(n->columnLabels[0], "AB");
    EXPECT_EQ(n->values.At(2, 1), 7.0f);
}

// Random bytes, and random bytes after a good header, with every kind of separator: each file
// is a table or a refusal that names its line.
TEST(HostileInput, RandomBytesReadWholeOrNameALine) {
    std::mt19937 random(20261222);
    const char kSeparators[] = {'\t', ' ', ';', ',', '\0', '\n', '5', '.', 'e'};
    int tables = 0;
    for (int k = 0; k < 400; ++k) {
        const char sep = kSeparators[k % std::size(kSeparators)];
        std::string text = k % 2 ? header(3, 2, sep) : std::string();
        const int n = static_cast<int>(random() % 600);
        for (int i = 0; i < n; ++i) {
            // Mostly the bytes a table is made of, so that some files get far.
            const unsigned r = random() % 16;
            text += r < 6 ? static_cast<char>(random()) : "0123456789\t\n;.e-"[random() % 17];
        }
        SCOPED_TRACE("seed 20261222, file " + std::to_string(k));
        auto t = readTableText(text, sep);
        if (t) {
            ++tables;
            EXPECT_EQ(t->values.count(), std::int64_t{t->rows} * t->columns);
            continue;
        }
        EXPECT_EQ(t.error().code, ErrorCode::BadFormat);
        EXPECT_GE(t.error().line, 1);
        EXPECT_EQ(t.error().message().rfind("line " + std::to_string(t.error().line), 0), 0u) << t.error().message();
    }
    RecordProperty("tables", tables);
}

namespace {

// Every token of an output that spells a value that is not a number is "nan", "inf" or "-inf".
void expectOneSpelling(const std::string& text, const std::string& where) {
    std::string token;
    const auto check = [&] {
        std::string lower;
        for (char c : token) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos) {
            EXPECT_TRUE(token == "nan" || token == "inf" || token == "-inf") << where << ": '" << token << "'";
        }
        token.clear();
    };
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == '(' || c == ')') check();
        else token += c;
    }
    check();
}

std::string drawnText(const RecordingCanvas& canvas) {
    std::string s;
    for (const CanvasCall& call : canvas.calls(CanvasCall::Op::Text)) s += call.text + "\n";
    return s;
}

// Objects r1..r5, descriptors A..E: negatives, zeros, a constant column, a zero column and
// values near the largest float, so that each transformation below makes NaN or infinity
// somewhere or meets the case it must define (standardising a constant).
const char* kTable =
    "5\t5\n\n\tA\tB\tC\tD\tE\n"
    "r1\t1\t-2\t7\t0\t0\n"
    "r2\t0\t0\t7\t0\t0\n"
    "r3\t-3\t5\t7\t3e38\t0\n"
    "r4\t2\t0.5\t7\t-3e38\t0\n"
    "r5\t10\t1e-40\t7\t1\t0\n";

}  // namespace

// Transformations that give NaN and infinity, fed into every resemblance coefficient, every
// strategy, the principal components, the drawings, the reports and a saved table: nothing
// hangs or crashes, the outputs spell such values one way, and the reader refuses them.
TEST(HostileInput, ValuesThatAreNotNumbersFlowThroughEveryAnalysis) {
    using F = TransformFlag;
    struct Case {
        const char* name;
        TransformFlags flags;
        double logConstant;
        double power;
    };
    const Case kCases[] = {
        {"no transformation (sums overflow)", {}, 1.0, 2.0},
        {"logarithm of zero and negatives", F::Logarithm, 0.0, 2.0},
        {"square root of negatives", F::Power, 1.0, 0.5},
        {"power overflowing", F::Power, 1.0, 1e6},
        {"standardised constant column", F::StandardizeColumns | F::StandardizeRows, 1.0, 2.0},
        {"normalised zero column", F::NormalizeRows | F::NormalizeColumns, 1.0, 2.0},
        {"presence/absence after a logarithm", F::Logarithm | F::PresenceAbsence, -1.0, 2.0},
    };
    auto table = readTableText(kTable, '\t');
    ASSERT_TRUE(table) << table.error().message();
    table->path = "/data/hostile.tab";
    RecordingCanvas canvas;
    const FontSetting font;
    const DrawRequest request;
    int nonFinite = 0;

    for (const Case& c : kCases) {
        for (const Orientation orientation : {Orientation::Rows, Orientation::Columns}) {
            SCOPED_TRACE(std::string(c.name) + (orientation == Orientation::Rows ? ", rows" : ", columns"));
            OptionSettings settings;
            settings.transformation = c.flags;
            settings.logConstant = c.logConstant;
            settings.powerExponent = c.power;
            settings.orientation = orientation;
            auto selection = makeFullSelection(*table, settings);
            ASSERT_TRUE(selection);

            // The table graphic and the saved table.
            auto graphic = buildTableGraphic(*table, &*selection, settings);
            ASSERT_TRUE(graphic) << graphic.error().message();
            canvas.clear();
            drawTableGraphic(*graphic, request, makeLabelFont(font), font, canvas);
            expectOneSpelling(drawnText(canvas), "table graphic");
            auto working = Transform(*selection, settings);
            ASSERT_TRUE(working);
            // A table with a value that is not a number is refused, and any other reads back.
            std::ostringstream saved;
            auto out = TextWriter::forStream(saved);
            const Result<void> written = writeTable(*out, *selection, *working);
            ASSERT_TRUE(out->commit());
            bool finite = true;
            for (std::int64_t k = 0; k < working->count(); ++k) finite = finite && std::isfinite((*working)[k]);
            nonFinite += !finite;
            ASSERT_EQ(written.has_value(), finite);
            if (finite) {
                ASSERT_TRUE(readTableText(saved.str(), '\t')) << saved.str();
            } else {
                EXPECT_EQ(saved.str(), "");
                const std::string& m = written.error().message();
                EXPECT_TRUE(m.find("is 'nan'") != std::string::npos || m.find("is 'inf'") != std::string::npos ||
                            m.find("is '-inf'") != std::string::npos)
                    << m;
            }

            std::ostringstream frequency;
            auto freqOut = TextWriter::forStream(frequency);
            ASSERT_TRUE(writeFrequencyReport(*selection, settings, *freqOut));
            ASSERT_TRUE(freqOut->commit());
            expectOneSpelling(frequency.str(), "frequency report");

            // Principal components, the scatter plot and its report.
            ScatterViewData scatter;
            scatter.selection = *selection;
            if (auto r = runScatterAnalysis(scatter, settings, nullptr)) {
                canvas.clear();
                drawScatter(scatter, request, makeLabelFont(font), font, canvas);
                expectOneSpelling(drawnText(canvas), "scatter plot");
                expectOneSpelling(scatterReportText(scatter), "scatter report");
            } else {
                EXPECT_NE(r.error().code, ErrorCode::Invalid) << r.error().message();
            }

            // Every coefficient, and every strategy on it.
            for (const Coefficient coefficient : kAllCoefficients) {
                SCOPED_TRACE("coefficient " + coefficientCode(coefficient));
                settings.resemblance = coefficient;
                std::ostringstream matrix;
                auto matrixOut = TextWriter::forStream(matrix);
                ASSERT_TRUE(writeResemblanceReport(*selection, settings, *matrixOut, nullptr));
                ASSERT_TRUE(matrixOut->commit());
                expectOneSpelling(matrix.str(), "resemblance report");
                for (const Strategy method : kAllStrategies) {
                    SCOPED_TRACE("strategy " + std::to_string(static_cast<int>(method)));
                    chooseStrategy(settings, method);
                    auto view = runClusterAnalysis(*selection, settings, nullptr);
                    ASSERT_TRUE(view) << view.error().message();
                    canvas.clear();
                    DendrogramGeometry g = drawDendrogram(view->dendrogram, view->selection, request,
                                                          makeLabelFont(font), font, 0, canvas);
                    expectOneSpelling(drawnText(canvas), "dendrogram");
                    (void)heightToX(g, std::nan(""));
                    (void)xToHeight(g, 100);
                    auto text = clusterReportText(*view);
                    ASSERT_TRUE(text) << text.error().message();
                    expectOneSpelling(*text, "cluster report");
                }
            }
        }
    }
    EXPECT_GE(nonFinite, 8);  // the cases do reach NaN and infinity
}

// Frames no window would give (no size, negative size, the whole 16-bit range), page
// rectangles typed into the page dialog without a range check, client areas of one pixel and
// of 100000, a display mode no view uses, and fonts of extreme heights: every view draws
// something or nothing, keeps its canvas state balanced, and never turns a value that is not a
// number into a coordinate (the sanitizer build checks that conversion).
TEST(HostileInput, DrawingsSurviveFramesPagesAndFontsNoWindowWouldGive) {
    auto table = readTableText(kTable, '\t');
    ASSERT_TRUE(table);
    table->path = "/data/hostile.tab";
    struct Frame {
        const char* name;
        LogicalWindow window;
        DrawRequest request;
    };
    const Frame kFrames[] = {
        {"fit, no size", {0, 0, 0, 0}, {DisplayMode::kFit, {}, {}}},
        {"fit, negative size", {0, 0, -100, -50}, {DisplayMode::kFit, {}, {}}},
        {"fit, whole range", {-32768, -32768, 32767, 32767}, {DisplayMode::kFit, {}, {}}},
        {"page, empty", {0, 0, 1800, 1000}, {DisplayMode::kPage, {0, 0, 0, 0}, {}}},
        {"page, inverted", {0, 0, 1800, 1000}, {DisplayMode::kPage, {100, 100, 50, 20}, {}}},
        {"page, whole range", {0, 0, 1800, 1000}, {DisplayMode::kPage, {-32768, -32768, 32767, 32767}, {}}},
        {"copy, no client", {0, 0, 1800, 1000}, {DisplayMode::kMetafile, {}, {0, 0}}},
        {"copy, one pixel high", {0, 0, 1800, 1000}, {DisplayMode::kMetafile, {}, {100000, 1}}},
        {"copy, one pixel wide", {0, 0, 1800, 1000}, {DisplayMode::kMetafile, {}, {1, 100000}}},
        {"unknown mode", {0, 0, 1800, 1000}, {5, {}, {640, 480}}},
    };
    FontSetting tiny;
    tiny.height = 1;
    FontSetting huge;
    huge.height = -32768;
    FontSetting tall;
    tall.height = 32767;
    const FontSetting kFonts[] = {FontSetting{}, tiny, huge, tall};

    for (const TransformFlags flags : {TransformFlags{}, TransformFlags{TransformFlag::Logarithm}}) {
        OptionSettings settings;
        settings.transformation = flags;
        settings.logConstant = 0.0;  // log10(0) = -inf, log10 of a negative value NaN
        auto selection = makeFullSelection(*table, settings);
        ASSERT_TRUE(selection);
        auto graphic = buildTableGraphic(*table, &*selection, settings);
        ASSERT_TRUE(graphic);
        ScatterViewData scatter;
        scatter.selection = *selection;
        const bool scattered = static_cast<bool>(runScatterAnalysis(scatter, settings, nullptr));
        chooseStrategy(settings, Strategy::Ward);
        auto cluster = runClusterAnalysis(*selection, settings, nullptr);
        ASSERT_TRUE(cluster) << cluster.error().message();

        for (const Frame& f : kFrames) {
            for (const FontSetting& font : kFonts) {
                SCOPED_TRACE(std::string(f.name) + ", font height " + std::to_string(font.height) +
                             (flags.empty() ? "" : ", logarithm of zero"));
                RecordingCanvas canvas(f.window);
                const FontSetting label = makeLabelFont(font);
                drawTableGraphic(*graphic, f.request, label, font, canvas);
                EXPECT_EQ(canvas.saveDepth(), 0);
                DendrogramGeometry g = drawDendrogram(cluster->dendrogram, cluster->selection, f.request, label, font,
                                                      0, canvas);
                EXPECT_EQ(canvas.saveDepth(), 0);
                drawCutLine(canvas, g, g.axisLeft);
                trackCut(canvas, g, {g.axisRight, g.axisY});
                (void)xToHeight(g, g.axisRight);
                if (scattered) {
                    drawScatter(scatter, f.request, label, font, canvas);
                    EXPECT_EQ(canvas.saveDepth(), 0);
                }
            }
        }
    }
}

// Devices that give no table: one that never ends is given up after 1 GiB instead of filling
// the memory; one that is empty is an empty file.
TEST(HostileInput, DevicesThatNeverEndOrHoldNothing) {
    if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
    auto zero = readTableFile("/dev/zero", '\t');
    ASSERT_FALSE(zero);
    EXPECT_EQ(zero.error().code, ErrorCode::Io);
    EXPECT_EQ(zero.error().message(), "Cannot read '/dev/zero': it does not end within 1 GiB");
    auto null = readTableFile("/dev/null", '\t');
    ASSERT_FALSE(null);
    EXPECT_EQ(null.error().message(),
              "line 1: expected the number of rows, found the end of the file (the file contains no tab)");
}
