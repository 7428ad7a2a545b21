// tamix-batch groups: the group of every object at a cut, checked against the zoom's cut of the
// same analysis, and the cut for K groups. groups_ties_5x1.tab holds one descriptor with the
// values a 0, b 1, c 2, d 10, e 11: single linkage on Euclidean distances merges d-e, b-c and
// a-b all at 1 and then a-d at 8, leaf order a b c d e. A cut passes the three merges at 1
// together, so it can give 5, 2 or 1 groups but never 3 or 4.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/app/option_commands.h"
#include "batch_process.h"
#include "core/cluster/cluster_pipeline.h"
#include "core/cluster/cluster_zoom.h"
#include "core/document/selection_ops.h"
#include "core/document/table_reader.h"

namespace tamix {
namespace {

using test::Outcome;
using test::runBatch;
using test::ScratchDir;

const std::string kData = TAMIX_TEST_DATA;
const std::string kTies = kData + "/groups_ties_5x1.tab";

// "label\tnumber\r\n" lines as (label, number) pairs; empty when a line does not fit.
std::vector<std::pair<std::string, int>> parseGroups(const std::string& text) {
    std::vector<std::pair<std::string, int>> rows;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find("\r\n", at);
        if (end == std::string::npos) return {};
        const std::string line = text.substr(at, end - at);
        const auto tab = line.find('\t');
        if (tab == std::string::npos) return {};
        rows.emplace_back(line.substr(0, tab), std::stoi(line.substr(tab + 1)));
        at = end + 2;
    }
    return rows;
}

std::string exact(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

TEST(BatchGroups, GroupsAtACut) {
    ScratchDir scratch("tamix_batch_groups");
    struct Case {
        const char* cut;
        const char* want;
    };
    const Case cases[] = {
        {"0.5", "a\t1\r\nb\t2\r\nc\t3\r\nd\t4\r\ne\t5\r\n"},
        {"1", "a\t1\r\nb\t2\r\nc\t3\r\nd\t4\r\ne\t5\r\n"},  // closer than the cut, not at it
        {"1.0001", "a\t1\r\nb\t1\r\nc\t1\r\nd\t2\r\ne\t2\r\n"},
        {"8", "a\t1\r\nb\t1\r\nc\t1\r\nd\t2\r\ne\t2\r\n"},
        {"8.5", "a\t1\r\nb\t1\r\nc\t1\r\nd\t1\r\ne\t1\r\n"},
        {"0.001", "a\t1\r\nb\t2\r\nc\t3\r\nd\t4\r\ne\t5\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut);
        const Outcome r = runBatch({"groups", kTies, "--coefficient", "Eu", "--cut", c.cut}, scratch);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.want);
        EXPECT_EQ(r.err, "");
    }
    // To a file, as every report.
    const auto out = scratch.dir / "groups.txt";
    const Outcome r = runBatch({"groups", kTies, "--coefficient", "Eu", "--cut", "2", "-o", out.string()}, scratch);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(test::slurp(out), "a\t1\r\nb\t1\r\nc\t1\r\nd\t2\r\ne\t2\r\n");
}

TEST(BatchGroups, CutForKGroups) {
    ScratchDir scratch("tamix_batch_groups_k");
    // Counts beyond the objects, 16 bits included, are whole numbers too: the refusal says how
    // many objects the dendrogram has.
    for (const int k : {1, 2, 3, 4, 5, 6, 32768, 99999, 2147483647}) {
        SCOPED_TRACE(k);
        const Outcome r = runBatch({"groups", kTies, "--coefficient", "Eu", "--groups", std::to_string(k)}, scratch);
        if (k == 1 || k == 2 || k == 5) {
            ASSERT_EQ(r.code, 0) << r.err;
            std::set<int> numbers;
            for (const auto& row : parseGroups(r.out)) numbers.insert(row.second);
            EXPECT_EQ(numbers.size(), static_cast<std::size_t>(k)) << r.out;
            EXPECT_EQ(*numbers.rbegin(), k);
        } else {
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            if (k > 5)
                EXPECT_EQ(r.err,
                          "tamix-batch: no cut gives " + std::to_string(k) + " groups: the dendrogram has 5 objects\n");
            else EXPECT_NE(r.err.find("possible numbers of groups: 1-2, 5"), std::string::npos) << r.err;
        }
    }
}

// A cut lies above height 0 for --groups K as for --cut: two equal objects merge at 0, so no
// cut above 0 keeps all three apart.
TEST(BatchGroups, NoCutAtOrBelowZero) {
    ScratchDir scratch("tamix_batch_groups_zero");
    const auto table = scratch.dir / "twins.tab";
    std::ofstream(table) << "3\t1\n\n\tv\t\nx\t1\t\ny\t1\t\nz\t5\t\n";
    const Outcome three = runBatch({"groups", table.string(), "--coefficient", "Eu", "--groups", "3"}, scratch);
    EXPECT_EQ(three.code, 1);
    EXPECT_EQ(three.out, "");
    EXPECT_EQ(three.err, "tamix-batch: no cut line above height 0 gives exactly 3 groups\n");
    const Outcome two = runBatch({"groups", table.string(), "--coefficient", "Eu", "--groups", "2"}, scratch);
    EXPECT_EQ(two.code, 0) << two.err;
    EXPECT_EQ(two.out, "x\t1\r\ny\t1\r\nz\t2\r\n");
}

// Heights below 0 come of the flexible strategy with an alpha below 0: there a cut below 0 is
// held. Elsewhere a cut below 0 is refused, saying so: the correlations, taken as absolute
// values, never lie there. One group of correlations is cut between the lowest merge and 0.
TEST(BatchGroups, CutsBelowZeroWhereTheHeightsLieThere) {
    ScratchDir scratch("tamix_batch_groups_negative");
    const auto table = scratch.dir / "anti.tab";
    std::ofstream(table)
        << "4\t4\n\n\tw\tx\ty\tz\t\na\t1\t2\t3\t4\t\nb\t1\t2\t3\t5\t\nc\t4\t3\t2\t1\t\nd\t5\t3\t2\t1\t\n";
    const std::vector<std::string> flexible = {"--coefficient", "Eu", "--method", "Fl", "--alpha", "-1"};
    const auto with = [](std::vector<std::string> a, std::initializer_list<std::string> more) {
        a.insert(a.end(), more);
        return a;
    };
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int code;
        std::string out;
        std::string err;  // its first line
    };
    const Case kCases[] = {
        // The tree: c d at 1, b joins them at -8.03, a at -18.41.
        {"flexible cut at -5", with(flexible, {"--cut", "-5"}), 0, "a\t1\r\nb\t1\r\nc\t1\r\nd\t2\r\n", ""},
        {"flexible, four groups", with(flexible, {"--groups", "4"}), 0, "a\t1\r\nb\t2\r\nc\t3\r\nd\t4\r\n", ""},
        {"correlations cut below 0",
         {"--coefficient", "Co", "--cut", "-0.5"},
         1,
         "",
         "tamix-batch: the heights of anti:rSiCo are never below 0: a cut lies above height 0"},
        {"one group of correlations",
         {"--coefficient", "Co", "--groups", "1"},
         0,
         "a\t1\r\nc\t1\r\nd\t1\r\nb\t1\r\n",
         ""},
        {"a cut at 0", with(flexible, {"--cut", "0"}), 2, "",
         "tamix-batch: --cut: '0' is no cut (give a height above 0, or below 0 in a tree with merges there)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"groups", table.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome r = runBatch(args, scratch);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err.substr(0, r.err.empty() ? 0 : r.err.find('\n')), c.err);
    }
}

// The dune table under average linkage, cut at every merge height (a merge there is not below
// the cut) and between them: the groups written are the clusters of the zoom's cut, numbered
// from the top.
TEST(BatchGroups, AgreesWithTheZoomCut) {
    ScratchDir scratch("tamix_batch_groups_zoom");
    const std::string table = std::string(TAMIX_EXAMPLES) + "/dune.tab";
    OptionSettings settings;
    chooseStrategy(settings, Strategy::Average);
    auto data = readTableFile(table, '\t');
    ASSERT_TRUE(data);
    auto view = runClusterAnalysis(*makeFullSelection(*data, settings), settings, nullptr);
    ASSERT_TRUE(view);
    const int n = view->dendrogram.leafCount();
    std::vector<int> leafOf(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) leafOf[view->dendrogram.leafOrder[k]] = k;

    std::vector<double> cuts;
    for (const MergeStep& m : view->dendrogram.merges) cuts.push_back(m.height);
    std::sort(cuts.begin(), cuts.end());
    for (std::size_t i = 0, size = cuts.size(); i + 1 < size; i += 3) cuts.push_back((cuts[i] + cuts[i + 1]) / 2);
    cuts.push_back(cuts.front() / 2);
    for (const double cut : cuts) {
        SCOPED_TRACE(cut);
        const Outcome r = runBatch({"groups", table, "--method", "Av", "--cut", exact(cut)}, scratch);
        ASSERT_EQ(r.code, 0) << r.err;
        const auto rows = parseGroups(r.out);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(n)) << r.out;

        auto clusters = cutDendrogram(view->dendrogram, cut, false);
        ASSERT_TRUE(clusters);
        std::map<int, int> numberOfCluster;  // the zoom's cluster (by its head) -> the number written
        int written = 0;
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(rows[k].first, view->selection.labels[k]);
            written = std::max(written, rows[k].second);
        }
        int clusterCount = 0;
        for (int head = 0; head < n; ++head) {
            if (clusters->count(head) == 0) continue;
            ++clusterCount;
            for (const std::int16_t member : clusters->members(head)) {
                const int number = rows[leafOf[member]].second;
                const auto [it, fresh] = numberOfCluster.emplace(head, number);
                EXPECT_EQ(it->second, number) << "members of one zoom cluster in different groups";
            }
        }
        EXPECT_EQ(written, clusterCount);
        std::set<int> distinct;
        for (const auto& [head, number] : numberOfCluster) distinct.insert(number);
        EXPECT_EQ(distinct.size(), numberOfCluster.size()) << "two zoom clusters in one group";
        // Numbered from the top: each group's first leaf comes before the next group's.
        int seen = 0;
        for (const auto& row : rows) {
            EXPECT_LE(row.second, seen + 1);
            seen = std::max(seen, row.second);
        }
    }
}

}  // namespace
}  // namespace tamix
