#include "core/output/number_format.h"
#include "core/output/text_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "support/test_support.h"

using namespace tamix;
namespace fs = std::filesystem;
using tamix::test::slurp;

TEST(NumberFormat, ClassicRuntimeSpelling) {
    struct Case {
        const char* name;
        std::string got;
        const char* want;
    };
    const Case cases[] = {
        {"g7 large", formatG(12345678.0, 7), "1.234568e+007"},
        {"g7 small", formatG(0.00001234, 7), "1.234e-005"},
        {"g7 plain", formatG(double(0.1f), 7), "0.1"},
        {"g7 integer", formatG(3.0, 7), "3"},
        {"g5", formatG(2.0 / 3.0, 5), "0.66667"},
        {"g5 big exp", formatG(1e300, 5), "1e+300"},
        {"f5", formatFixed(50.0, 5), "50.00000"},
        {"9.4f", formatFixed(1.5, 4, 9), "   1.5000"},
        {".4f negative", formatFixed(-0.25, 4), "-0.2500"},
        {"nan", formatG(std::nan(""), 7), "nan"},
        {"-nan", formatG(-std::nan(""), 7), "nan"},
        {"inf", formatFixed(std::numeric_limits<double>::infinity(), 4, 9), "      inf"},
        {"-inf", formatG(-std::numeric_limits<double>::infinity(), 5), "-inf"},
        {"int", formatInt(-32768), "-32768"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(TextWriter, CrLfAndAtomicReplace) {
    const test::ScratchDir scratch("tamix_tw");
    const fs::path& dir = scratch.dir;
    const fs::path file = dir / "report.txt";
    ASSERT_TRUE(writeTextFile(file.string(), "old\n"));
    EXPECT_EQ(slurp(file), "old\r\n");

    {
        auto w = TextWriter::create(file.string());
        ASSERT_TRUE(w);
        (*w)->put("a\tb\n\nc");
        // Not committed: the old file stays as it was and no temporary file remains.
    }
    EXPECT_EQ(slurp(file), "old\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    auto w = TextWriter::create(file.string());
    ASSERT_TRUE(w);
    (*w)->put("a\tb\n\nc");
    ASSERT_TRUE((*w)->commit());
    EXPECT_EQ(slurp(file), "a\tb\r\n\r\nc");
}

// Every umask call of this program comes here and is counted: the writer must make no call,
// since the umask is process-wide and a thread creating a file in between would get it.
namespace {
std::atomic<int> umaskCalls{0};
}
extern "C" mode_t umask(mode_t mask) {
    umaskCalls.fetch_add(1);
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

namespace {
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}
}  // namespace

// A new file gets the mode the umask gives any new file; a replaced file keeps its own.
TEST(TextWriter, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode) {
    struct Case {
        const char* name;
        mode_t umask;
        std::optional<mode_t> old;  // the mode of the file replaced; none: a new file
        mode_t want;
    };
    const Case kCases[] = {
        {"new, umask 022", 022, std::nullopt, 0644},
        {"new, umask 077", 077, std::nullopt, 0600},
        {"new, umask 002", 002, std::nullopt, 0664},
        {"new, umask 0", 0, std::nullopt, 0666},
        {"replaced rw------- under umask 022", 022, 0600, 0600},
        {"replaced rw-rw-r-- under umask 077", 077, 0664, 0664},
        {"replaced rwxr-x--- under umask 0", 0, 0750, 0750},
    };
    const test::ScratchDir scratch("tamix_tw_modes");
    const mode_t before = ::umask(022);
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path file = scratch.dir / ("report" + std::to_string(++n) + ".txt");
        if (c.old) {
            std::ofstream(file) << "old";
            fs::permissions(file, static_cast<fs::perms>(*c.old));
        }
        ::umask(c.umask);
        const int calls = umaskCalls.load();
        ASSERT_TRUE(writeTextFile(file.string(), "new\n"));
        EXPECT_EQ(umaskCalls.load(), calls) << "the writer set the process-wide umask";
        EXPECT_EQ(slurp(file), "new\r\n");
        EXPECT_EQ(modeOf(file), c.want) << std::oct << modeOf(file);
    }
    ::umask(before);
}

TEST(TextWriter, FailuresNameThePath) {
    auto missing = TextWriter::create("/nonexistent-folder/x.txt");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message().find("/nonexistent-folder/x.txt"), std::string::npos);

    if (fs::exists("/dev/full")) {
        auto full = TextWriter::create("/dev/full");
        ASSERT_TRUE(full);
        (*full)->put(std::string(1 << 17, 'x'));
        auto r = (*full)->commit();
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().message().find("/dev/full"), std::string::npos);
    }
}

// A report made into a file: the file comes first, so an unwritable path is what is refused
// even when the text could not have been made either, and the text is not worked out at all; a
// text that cannot be made leaves the old file as it was and no temporary file beside it.
TEST(TextWriter, MadeTextFilesAskThePathFirst) {
    const test::ScratchDir scratch("tamix_tw_made");
    const fs::path file = scratch.dir / "report.txt";
    const std::string unwritable = (scratch.dir / "no-such-folder" / "report.txt").string();
    struct Case {
        const char* name;
        std::string path;
        bool textMade;
        const char* errorHas;  // nullptr: written
        const char* after;     // the file's bytes afterwards
        bool asked;            // whether the text was worked out
    };
    const Case kCases[] = {
        {"written", file.string(), true, nullptr, "x\r\ny\r\n", true},
        {"text refused", file.string(), false, "cannot be made", "old\r\n", true},
        {"path refused first", unwritable, false, "no-such-folder", "old\r\n", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeTextFile(file.string(), "old\n"));
        bool asked = false;
        const Result<void> r = writeMadeTextFile(c.path, [&]() -> Result<std::string> {
            asked = true;
            if (!c.textMade) return Error{ErrorCode::Invalid, "The text cannot be made", 0};
            return std::string("x\ny\n");
        });
        EXPECT_EQ(r.has_value(), c.errorHas == nullptr);
        if (c.errorHas) {
            EXPECT_NE(r.error().message().find(c.errorHas), std::string::npos) << r.error().message();
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(slurp(file), c.after);
        EXPECT_EQ(std::distance(fs::directory_iterator(scratch.dir), fs::directory_iterator()), 1);
    }
}
