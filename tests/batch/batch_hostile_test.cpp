// tamix-batch on output it cannot write and on tables that other programs may hand it. Every
// failure is exit status 1 and one line on standard error that names the file; a file that was
// there before stays as it was. batch_3x2.tab holds p (0, 2), q (1, 0), r (3, 4).
//
// CI runs as root, whom permissions do not stop, so the read-only case runs the program's main
// as the user nobody.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kData = TAMIX_TEST_DATA;
const std::string kTable = kData + "/batch_3x2.tab";
const std::string kHostile = kData + "/hostile";
const char* const kCommands[] = {"save", "resemblance", "frequency", "cluster", "pca"};

using tamix::test::slurp;

struct Scratch : tamix::test::ScratchDir {
    Scratch() : tamix::test::ScratchDir("tamix_batch_hostile") {}
};

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the program with standard output to stdoutPath (a file in the scratch folder when
// empty) and standard error to a file.
Outcome run(const std::vector<std::string>& args, const Scratch& scratch, std::string stdoutPath = {}) {
    const std::string outPath = stdoutPath.empty() ? (scratch.dir / "stdout").string() : stdoutPath;
    const std::string errPath = (scratch.dir / "stderr").string();
    std::vector<std::string> all{TAMIX_BATCH_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(100);
        ::execv(TAMIX_BATCH_EXE, argv.data());
        ::_exit(101);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Outcome r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (stdoutPath.empty()) r.out = slurp(outPath);
    r.err = slurp(errPath);
    return r;
}

// The program's own main, run by the user nobody when we are root: in a forked copy of this
// test, since the program file may lie where nobody cannot reach it. The files named must be
// where nobody can read them.
Outcome runAsOrdinaryUser(const std::vector<std::string>& args) {
    const std::string r =
        tamix::test::inChild([] { return ::geteuid() == 0 ? tamix::test::becomeOrdinaryUser() : std::string(); },
                             [&] {
                                 std::ostringstream out;
                                 std::ostringstream err;
                                 const int code = tamix::batch::batchMain(args, out, err);
                                 return std::to_string(code) + "\n" + err.str();
                             });
    Outcome o;
    const auto nl = r.find('\n');
    if (nl == std::string::npos) return o;
    o.code = std::stoi(r.substr(0, nl));
    o.err = r.substr(nl + 1);
    return o;
}

int lineCount(const std::string& s) {
    int n = 0;
    for (const char c : s) n += c == '\n';
    return n;
}

void expectOneLineFailure(const Outcome& r, const std::string& names) {
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(lineCount(r.err), 1) << r.err;
    EXPECT_EQ(r.err.rfind("tamix-batch: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(names), std::string::npos) << r.err;
}

}  // namespace

TEST(BatchHostile, OutputThatCannotBeWrittenFailsWithItsPathAndKeepsTheOldFile) {
    Scratch scratch;
    const fs::path readOnly = scratch.dir / "readonly.txt";
    const fs::path table = scratch.dir / "table.tab";
    fs::copy_file(kTable, table);
    fs::permissions(table, fs::perms::all);
    for (const char* command : kCommands) {
        SCOPED_TRACE(command);
        if (fs::exists("/dev/full")) {
            expectOneLineFailure(run({command, kTable, "-o", "/dev/full"}, scratch),
                                 "cannot write '/dev/full': No space left on device");
            // Standard output on a full device: the failure is seen when it is flushed.
            Outcome r = run({command, kTable}, scratch, "/dev/full");
            expectOneLineFailure(r, "cannot write 'standard output'");
        }
        const std::string missing = (scratch.dir / "no-such-folder" / "out.txt").string();
        expectOneLineFailure(run({command, kTable, "-o", missing}, scratch), "'" + missing + "'");

        std::ofstream(readOnly) << "old contents";
        fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        expectOneLineFailure(runAsOrdinaryUser({command, table.string(), "-o", readOnly.string()}),
                             "cannot write '" + readOnly.string() + "': Permission denied");
        EXPECT_EQ(slurp(readOnly), "old contents");
        fs::remove(readOnly);
    }
}

TEST(BatchHostile, HostileTablesFailWithTheFileAndItsLine) {
    Scratch scratch;
    struct Case {
        const char* name;
        std::string file;
        std::string says;
    };
    const Case kCases[] = {
        {"32767 x 32767 header on ten lines", kHostile + "/header_32767_ten_lines.tab",
         "header_32767_ten_lines.tab: line 10: expected the label of column 32, found the end of the file"},
        {"random bytes", kHostile + "/random_bytes.tab", "random_bytes.tab: line 1: expected the number of rows"},
        {"a folder", kData, "cannot open '" + kData + "': Is a directory"},
        // Without a name that says its format, a file that does not begin with the table
        // format's counts is read as delimited text.
        {"an empty device", "/dev/null", "/dev/null: line 1: the file is empty"},
    };
    for (const Case& c : kCases) {
        for (const char* command : kCommands) {
            SCOPED_TRACE(std::string(c.name) + ", " + command);
            const Outcome r = run({command, c.file}, scratch);
            expectOneLineFailure(r, c.says);
            EXPECT_EQ(r.out, "");
        }
    }
}

// Labels with NUL bytes and invalid UTF-8 come out byte for byte, and a table saved with them
// reads back.
TEST(BatchHostile, LabelsKeepTheirBytesThroughEveryCommand) {
    using namespace std::string_literals;
    Scratch scratch;
    const std::string file = kHostile + "/labels_nul_utf8.tab";
    for (const char* command : kCommands) {
        SCOPED_TRACE(command);
        const Outcome r = run({command, file}, scratch);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find("r\0one"s), std::string::npos);
    }
    const std::string saved = (scratch.dir / "saved.tab").string();
    ASSERT_EQ(run({"save", file, "-o", saved}, scratch).code, 0);
    EXPECT_EQ(slurp(saved),
              "3\t2\r\n\r\n\tA\0B\t\xFF\xFE\t\r\nr\0one\t1\t2\t\r\n\xC3(\t3\t4\t\r\n\xE2\x82\t5\t7\t\r\n"s);
    const Outcome again = run({"frequency", saved}, scratch);
    EXPECT_EQ(again.code, 0) << again.err;
}

// A logarithm of zero gives -inf, of a negative number NaN: every report still runs and writes
// them as "-inf" and "nan"; a save of such a table is refused, naming the first such cell, and
// writes nothing.
TEST(BatchHostile, ValuesThatAreNotNumbersAreWrittenOneWayAndNeverSaved) {
    Scratch scratch;
    const std::vector<std::string> logOfZero = {"--transform", "Lg", "--log-constant", "0"};
    const std::vector<std::string> logOfNegative = {"--transform", "Lg", "--log-constant", "-2"};
    for (const auto* transform : {&logOfZero, &logOfNegative}) {
        for (const char* command : kCommands) {
            SCOPED_TRACE(std::string(command) + " " + (*transform)[3]);
            std::vector<std::string> args{command, kTable};
            args.insert(args.end(), transform->begin(), transform->end());
            const Outcome r = run(args, scratch);
            if (std::string(command) == "save") {
                expectOneLineFailure(r, "nothing was written: row 'p', column 'A' is '");
                EXPECT_EQ(r.out, "");
                continue;
            }
            ASSERT_EQ(r.code, 0) << r.err;
            for (const char* wrong : {"-nan", "NaN", "NAN", "INF", "Inf", "1.#"})
                EXPECT_EQ(r.out.find(wrong), std::string::npos) << wrong << " in\n" << r.out;
        }
    }
    const std::string saved = (scratch.dir / "log.tab").string();
    std::vector<std::string> args{"save", kTable, "-o", saved};
    args.insert(args.end(), logOfZero.begin(), logOfZero.end());
    expectOneLineFailure(run(args, scratch), "row 'p', column 'A' is '-inf' after the transformations");
    EXPECT_FALSE(fs::exists(saved));
}
