#pragma once
// Helpers shared by the test programs of every side: a file's bytes, a scratch folder of a
// test's own, and the seed of a randomised test.
#include <filesystem>
#include <functional>
#include <string>

namespace tamix::test {

// The file's bytes as they are (empty when it cannot be read).
std::string slurp(const std::filesystem::path& path);

// A folder of its own for a test, in the temporary folder and named after the tag and the
// process id, so that test programs running at once never share one. It is emptied when made
// and removed at the end, with its owner's rights given back first for tests that take them
// away. Its permissions are rwxrwxrwx, so that only a file or folder inside it that a test
// locks refuses anyone.
struct ScratchDir {
    explicit ScratchDir(const std::string& tag);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path dir;
};

// What fn returns, computed in a forked copy of this test after prepare(), which returns an
// empty string when it succeeds and otherwise the message that is returned instead.
std::string inChild(const std::function<std::string()>& prepare, const std::function<std::string()>& fn);

// Gives up root for the user nobody, in a forked copy (inChild's prepare); empty when done.
std::string becomeOrdinaryUser();

// What fn returns, computed with the rights of an ordinary user: in a forked copy as nobody when
// this test runs as root, as it is otherwise.
std::string asOrdinaryUser(const std::function<std::string()>& fn);

// The seed of a randomised test: TAMIX_TEST_SEED when it is set, otherwise a fresh random one.
// seedTrace() says which it was, for SCOPED_TRACE, so that a failure prints what replays it.
unsigned testSeed();
std::string seedTrace(unsigned seed);

}  // namespace tamix::test
