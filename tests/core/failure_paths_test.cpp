// Every function that writes a file, sent where it cannot write: a missing folder, a folder, a
// path under a plain file, a full device, a read-only file and a read-only folder. Each reports
// the failure with the path and leaves the file that was there as it was, with no temporary
// file beside it. And a settings file that cannot be read gives the defaults and one warning.
//
// The tests run as root in CI, and root writes into read-only files and folders; the read-only
// cases therefore run in a child process that has given up root for the user nobody.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/app/ini_file.h"
#include "core/app/option_commands.h"
#include "core/app/settings_io.h"
#include "core/cluster/cluster_groups.h"
#include "core/cluster/cluster_pipeline.h"
#include "core/cluster/cluster_report.h"
#include "core/cluster/cut_levels.h"
#include "core/cluster/group_profiles.h"
#include "core/document/reports.h"
#include "core/document/selection_ops.h"
#include "core/document/table_reader.h"
#include "core/document/table_writer.h"
#include "core/ordination/axes_report.h"
#include "core/ordination/scatter_pipeline.h"
#include "core/ordination/scatter_report.h"
#include "core/output/text_writer.h"
#include "support/recording_progress.h"
#include "support/test_support.h"

using namespace tamix;
namespace fs = std::filesystem;

namespace {

using tamix::test::asOrdinaryUser;
using tamix::test::inChild;
using tamix::test::slurp;

// rwxrwxrwx, so that only the file or folder itself refuses.
struct Scratch : tamix::test::ScratchDir {
    Scratch() : tamix::test::ScratchDir("tamix_failure") {
        fs::create_directories(dir / "locked");
        std::ofstream(dir / "plain.txt") << "plain";
    }
    // The names in a folder, to see that no temporary file was left.
    static std::vector<std::string> names(const fs::path& d) {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(d)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
};

const char* kTable = "3\t2\n\n\tA\tB\np\t0\t2\nq\t1\t0\nr\t3\t4\n";

}  // namespace

TEST(FailurePaths, EveryWriterReportsThePathAndKeepsTheOldFile) {
    Scratch scratch;
    auto table = readTableText(kTable, '\t');
    ASSERT_TRUE(table);
    table->path = "/data/batch.tab";
    OptionSettings settings;
    auto selection = makeFullSelection(*table, settings);
    ASSERT_TRUE(selection);
    OptionSettings clusterSettings = settings;
    chooseStrategy(clusterSettings, Strategy::Single);
    auto cluster = runClusterAnalysis(*selection, clusterSettings, nullptr);
    ASSERT_TRUE(cluster) << cluster.error().message();
    ScatterViewData scatter;
    scatter.selection = *selection;
    ASSERT_TRUE(runScatterAnalysis(scatter, settings, nullptr));
    IniFile ini = IniFile::parse("[MenuSettings]\nPlot=44\n");
    test::RecordingProgress progress;

    struct Writer {
        const char* name;
        std::function<Result<void>(const std::string&)> write;
    };
    const Writer kWriters[] = {
        {"resemblance report",
         [&](const std::string& p) { return writeResemblanceReport(*selection, settings, p, &progress); }},
        {"frequency report", [&](const std::string& p) { return writeFrequencyReport(*selection, settings, p); }},
        {"cluster report", [&](const std::string& p) { return writeClusterReport(p, *cluster); }},
        {"groups report", [&](const std::string& p) { return writeGroupsReport(p, *cluster, 1.0); }},
        {"cut levels report",
         [&](const std::string& p) { return writeCutLevelsReport(p, *cluster, clusterSettings, kDefaultMaxGroups); }},
        {"group profiles report",
         [&](const std::string& p) { return writeGroupProfilesReport(p, *cluster, clusterSettings, 1.0); }},
        {"scatter report", [&](const std::string& p) { return writeScatterReport(p, scatter); }},
        {"axes report", [&](const std::string& p) { return writeAxesReport(p, scatter); }},
        {"saved table", [&](const std::string& p) { return saveSelection(p, *selection, settings); }},
        {"settings file", [&](const std::string& p) { return ini.save(p); }},
    };
    struct Place {
        const char* name;
        fs::path path;
        bool ordinaryUser;  // needs a user whom permissions stop
        bool existing;      // a file is there before, which must stay as it was
    };
    const fs::path readOnly = scratch.dir / "readonly.txt";
    const fs::path locked = scratch.dir / "locked" / "old.txt";
    const Place kPlaces[] = {
        {"missing folder", scratch.dir / "no-such-folder" / "out.txt", false, false},
        {"a folder", scratch.dir, false, false},
        {"under a plain file", scratch.dir / "plain.txt" / "out.txt", false, false},
        {"full device", "/dev/full", false, false},
        {"read-only file", readOnly, true, true},
        {"file in a read-only folder", locked, true, true},
    };

    for (const Writer& w : kWriters) {
        for (const Place& place : kPlaces) {
            SCOPED_TRACE(std::string(w.name) + " to " + place.name);
            if (place.path == "/dev/full" && !fs::exists("/dev/full")) continue;
            // The settings file makes its folders, as a first start needs.
            if (std::string(w.name) == "settings file" && std::string(place.name) == "missing folder") continue;
            std::ofstream(readOnly) << "old contents";
            fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            fs::permissions(scratch.dir / "locked", fs::perms::all);
            std::ofstream(locked) << "old contents";
            fs::permissions(locked, fs::perms::all);
            fs::permissions(scratch.dir / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                                        fs::perms::others_read | fs::perms::others_exec);
            progress.captions.clear();

            const std::string path = place.path.string();
            const auto attempt = [&]() -> std::string {
                const auto r = w.write(path);
                if (r) return "written";
                return (r.error().code == ErrorCode::Io ? "Io: " : "other: ") + r.error().message();
            };
            const std::string outcome = place.ordinaryUser ? asOrdinaryUser(attempt) : attempt();
            ASSERT_EQ(outcome.rfind("Io: ", 0), 0u) << outcome;
            // The message names the file, or the folder that could not be made for it.
            const std::string parent = place.path.parent_path().string();
            EXPECT_TRUE(outcome.find("'" + path + "'") != std::string::npos ||
                        outcome.find("'" + parent + "'") != std::string::npos)
                << outcome;
            if (place.existing) {
                EXPECT_EQ(slurp(place.path), "old contents");
            }
            // Refused before any computation, unless the device fails only when written.
            if (place.path != "/dev/full") {
                EXPECT_TRUE(progress.captions.empty());
            }
            EXPECT_EQ(Scratch::names(scratch.dir), (std::vector<std::string>{"locked", "plain.txt", "readonly.txt"}));
            EXPECT_EQ(Scratch::names(scratch.dir / "locked"), (std::vector<std::string>{"old.txt"}));
        }
    }
}

// A settings file that cannot be read (no access, a folder, a device) gives the built-in
// settings and one warning naming it; one whose text is no INI at all gives the built-in
// settings; values no menu could have made give the defaults for them and name their keys.
TEST(FailurePaths, UnreadableOrMalformedSettingsGiveTheDefaultsAndOneWarning) {
    Scratch scratch;
    const fs::path noAccess = scratch.dir / "noaccess.ini";
    std::ofstream(noAccess) << "[MenuSettings]\nPlot=44\n";
    fs::permissions(noAccess, fs::perms::none);
    const fs::path garbage = scratch.dir / "garbage.ini";
    {
        std::ofstream out(garbage, std::ios::binary);
        for (int i = 0; i < 4096; ++i) out.put(static_cast<char>((i * 7919) % 251));
    }
    const fs::path unusable = scratch.dir / "unusable.ini";
    std::ofstream(unusable) << "[MenuSettings]\r\nPlot=7\r\nResemblance=abc\r\nalpha=nan\r\nlog_trans=-1e999\r\n";
    const fs::path tiny = scratch.dir / "tiny.ini";
    std::ofstream(tiny) << "[MenuSettings]\nalpha=0." << std::string(400, '0') << "1\nlog_trans=1e-400\n";
    const OptionSettings defaults;

    struct Case {
        const char* name;
        fs::path path;
        bool ordinaryUser;
        const char* warning;  // what follows the path in the load warning, or the unusable keys
        double alpha;
        double logConstant;
    };
    const Case kCases[] = {
        {"no read access", noAccess, true, "': Permission denied", 0.7, 1.0},
        {"a folder", scratch.dir, false, "': Is a directory", 0.7, 1.0},
        {"a device with nothing in it", "/dev/null", false, "': not a regular file", 0.7, 1.0},
        {"missing", scratch.dir / "none.ini", false, "", 0.7, 1.0},
        {"bytes that are no INI", garbage, false, "", 0.7, 1.0},
        {"values no menu makes", unusable, false, "Plot=7, Resemblance=abc, alpha=nan, log_trans=-1e999", 0.7, 1.0},
        {"numbers too small for a double", tiny, false, "", 0.0, 0.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto attempt = [&]() -> std::string {
            std::string warning;
            const IniFile ini = IniFile::load(c.path.string(), &warning);
            OptionSettings s;
            const std::string dropped = readMenuSettings(ini, s);
            const bool same = s.orientation == defaults.orientation && s.resemblance == defaults.resemblance &&
                              s.transformation == defaults.transformation && s.pageRect == defaults.pageRect &&
                              s.scrolling == defaults.scrolling && s.alpha == c.alpha && s.logConstant == c.logConstant;
            return (same ? "defaults|" : "changed|") + warning + "|" + dropped;
        };
        const std::string outcome = c.ordinaryUser ? asOrdinaryUser(attempt) : attempt();
        EXPECT_EQ(outcome.rfind("defaults|", 0), 0u) << outcome;
        const std::string loadWarning = outcome.substr(9, outcome.rfind('|') - 9);
        const std::string dropped = outcome.substr(outcome.rfind('|') + 1);
        if (std::string(c.warning).starts_with("'")) {
            EXPECT_EQ(loadWarning, "Cannot read the settings file '" + c.path.string() + c.warning);
            EXPECT_EQ(dropped, "");
        } else {
            EXPECT_EQ(loadWarning, "");
            EXPECT_EQ(dropped, c.warning);
        }
    }
}

// An analysis of 32767 objects needs a 2 GiB resemblance matrix, and principal components of
// 32767 descriptors a 2 GiB cross-product matrix. On a machine that cannot give that much
// (here: a process limited to 1 GiB) each says "Not enough Memory", and the program goes on:
// the next, smaller analysis works.
TEST(FailurePaths, AnalysisLargerThanMemoryIsNotEnoughMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under an address-space limit";
#endif
    std::string tall = "32767\t1\n\n\tA\n";
    for (int i = 0; i < 32767; ++i) tall += "o" + std::to_string(i) + "\t" + std::to_string(i % 97) + "\n";
    std::string wide = "2\t32767\n\n";
    for (int j = 0; j < 32767; ++j) wide += "\td" + std::to_string(j);
    for (const char* row : {"\np", "\nq"})
        for (int j = 0; j < 32767; ++j)
            wide += (j == 0 ? std::string(row) : std::string()) + "\t" + std::to_string(j % 89);
    auto tallTable = readTableText(tall, '\t');
    auto wideTable = readTableText(wide, '\t');
    auto small = readTableText(kTable, '\t');
    ASSERT_TRUE(tallTable && wideTable && small);

    const auto limit = [] {
        const rlimit r{rlim_t{1} << 30, rlim_t{1} << 30};
        return ::setrlimit(RLIMIT_AS, &r) == 0 ? std::string() : std::string("no limit");
    };
    const std::string outcome = inChild(limit, [&] {
        std::string said;
        const auto note = [&](const char* what, const Result<void>& r) {
            said += std::string(what) + ": " + (r ? std::string("done") : r.error().message()) + "\n";
        };
        OptionSettings settings;
        chooseStrategy(settings, Strategy::Single);
        auto tallSelection = makeFullSelection(*tallTable, settings);
        auto wideSelection = makeFullSelection(*wideTable, settings);
        auto smallSelection = makeFullSelection(*small, settings);
        if (!tallSelection || !wideSelection || !smallSelection) return std::string("no selection");

        auto cluster = runClusterAnalysis(*tallSelection, settings, nullptr);
        note("cluster", cluster ? Result<void>() : Result<void>(cluster.error()));
        std::ostringstream report;
        auto writer = TextWriter::forStream(report);
        note("resemblance report", writeResemblanceReport(*tallSelection, settings, *writer, nullptr));
        ScatterViewData scatter;
        scatter.selection = *wideSelection;
        note("principal components", runScatterAnalysis(scatter, settings, nullptr));
        auto after = runClusterAnalysis(*smallSelection, settings, nullptr);
        note("then a small cluster analysis", after ? Result<void>() : Result<void>(after.error()));
        return said;
    });
    EXPECT_EQ(outcome,
              "cluster: Not enough Memory\n"
              "resemblance report: Not enough Memory\n"
              "principal components: Not enough Memory\n"
              "then a small cluster analysis: done\n");
}
