/*
 * Gives tests raw file bytes, scratch folders, replayable seeds and a way to run code without root
 * rights. When the effective user is root, asOrdinaryUser has inChild fork, drop rights in the
 * child through becomeOrdinaryUser and send the result string back over a pipe. The parent keeps
 * its rights, and whatever else fn changes in memory is lost with the child.
 */
#include "support/test_support.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace tamix::test {

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

ScratchDir::ScratchDir(const std::string& tag)
    : dir(fs::temp_directory_path() / (tag + "_" + std::to_string(::getpid()))) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    // Set explicitly because the umask may have narrowed the rights given at creation.
    fs::permissions(dir, fs::perms::all);
}

ScratchDir::~ScratchDir() {
    // Rights a test took away from a folder inside are given back, so that all of it goes.
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    // A folder is visited before its contents, so its rights are back before increment() tries to
    // enter it.
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(dir, ec);
}

std::string inChild(const std::function<std::string()>& prepare, const std::function<std::string()>& fn) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string r = prepare();
        if (r.empty()) r = fn();
        [[maybe_unused]] const auto n = ::write(fds[1], r.data(), r.size());
        ::_exit(0);  // no exit handlers, no leak report of the forked copy
    }
    ::close(fds[1]);
    std::string r;
    char buf[4096];
    // Reads to end of file before waiting: a child with more output than the pipe holds would
    // block in write while the parent waited for its exit.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) r.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return r;
}

std::string becomeOrdinaryUser() {
    // The user id goes last, since setgroups and setgid need the root rights that setuid gives up.
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 ? std::string()
                                                                                        : "cannot give up root";
}

std::string asOrdinaryUser(const std::function<std::string()>& fn) {
    if (::geteuid() != 0) return fn();
    return inChild(becomeOrdinaryUser, fn);
}

unsigned testSeed() {
    // An empty value counts as unset.
    if (const char* given = std::getenv("TAMIX_TEST_SEED"); given && *given)
        return static_cast<unsigned>(std::strtoul(given, nullptr, 10));
    return std::random_device{}();
}

std::string seedTrace(unsigned seed) {
    return "seed " + std::to_string(seed) + " (TAMIX_TEST_SEED=" + std::to_string(seed) + " replays it)";
}

}  // namespace tamix::test
