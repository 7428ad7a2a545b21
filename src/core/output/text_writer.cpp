#include "core/output/text_writer.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamix {
namespace {
constexpr std::size_t kFlushSize = 1 << 16;

// Creates a new file beside target, named target.XXXXXX with six letters or digits, and
// returns its descriptor (with its name in temp), or -1 with errno set. Unlike mkstemp, which
// makes the file rw-------, it asks for rw-rw-rw- and lets the umask (and a folder's default
// ACL) decide, as for any other new file; the process-wide umask is never touched, so other
// threads creating files meanwhile are not affected.
int createTemporary(const std::string& target, std::string& temp) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<std::uint64_t> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // splitmix64 of the time, the process and a count: distinct names even within one tick.
        std::uint64_t x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                          (static_cast<std::uint64_t>(::getpid()) << 40) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15u);
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
        x ^= x >> 31;
        temp = target + ".";
        for (int i = 0; i < 6; ++i, x /= 62) temp += kLetters[x % 62];
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}
}  // namespace

Result<std::unique_ptr<TextWriter>> TextWriter::create(const std::string& path) {
    std::unique_ptr<TextWriter> w(new TextWriter());
    w->m_path = path;
    if (path.empty()) return Error{ErrorCode::Io, "Cannot write a file without a name", 0};
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return Error{ErrorCode::Io, "Cannot write '" + path + "': " + std::strerror(EISDIR), 0};
    if (exists && !S_ISREG(st.st_mode)) {
        w->m_file = std::fopen(path.c_str(), "wb");
        if (!w->m_file) return Error{ErrorCode::Io, "Cannot write '" + path + "': " + std::strerror(errno), 0};
        w->m_target = path;
        return w;
    }
    w->m_target = path;
    if (exists) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved)) w->m_target = resolved;
        if (::access(path.c_str(), W_OK) != 0)
            return Error{ErrorCode::Io, "Cannot write '" + path + "': " + std::strerror(errno), 0};
    }
    std::string temp;
    const int fd = createTemporary(w->m_target, temp);
    if (fd < 0) return Error{ErrorCode::Io, "Cannot write '" + path + "': " + std::strerror(errno), 0};
    // A new file has the mode the umask gives (open applied it); a replaced one keeps its own.
    if (exists) ::fchmod(fd, st.st_mode & 07777);
    w->m_file = ::fdopen(fd, "wb");
    if (!w->m_file) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return Error{ErrorCode::Io, "Cannot write '" + path + "': " + std::strerror(err), 0};
    }
    w->m_temp = temp;
    return w;
}

std::unique_ptr<TextWriter> TextWriter::forStream(std::ostream& out, std::string name) {
    std::unique_ptr<TextWriter> w(new TextWriter());
    w->m_stream = &out;
    w->m_path = std::move(name);
    return w;
}

TextWriter::~TextWriter() {
    if (m_file) std::fclose(m_file);
    if (!m_committed && !m_temp.empty()) ::unlink(m_temp.c_str());
}

void TextWriter::put(std::string_view text) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            m_buffer.append(text.data() + start, i - start);
            m_buffer.append("\r\n");
            start = i + 1;
        }
    }
    m_buffer.append(text.data() + start, text.size() - start);
    if (m_buffer.size() >= kFlushSize) {
        writeRaw(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }
}

void TextWriter::writeRaw(const char* data, std::size_t n) {
    if (m_error || n == 0) return;
    if (m_stream) {
        m_stream->write(data, static_cast<std::streamsize>(n));
        if (!*m_stream) m_error = EIO;
        return;
    }
    if (std::fwrite(data, 1, n, m_file) != n) m_error = errno ? errno : EIO;
}

Result<void> TextWriter::failure(const std::string& what, int err) const {
    return Error{ErrorCode::Io, what + " '" + m_path + "': " + std::strerror(err), 0};
}

Result<void> TextWriter::commit() {
    writeRaw(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    if (m_stream) {
        m_stream->flush();
        if (!*m_stream && !m_error) m_error = EIO;
        if (m_error) return failure("Cannot write", m_error);
        m_committed = true;
        return {};
    }
    if (!m_error && std::fflush(m_file) != 0) m_error = errno ? errno : EIO;
    if (!m_error && !m_temp.empty() && ::fsync(::fileno(m_file)) != 0) m_error = errno ? errno : EIO;
    if (std::fclose(m_file) != 0 && !m_error) m_error = errno ? errno : EIO;
    m_file = nullptr;
    if (m_error) return failure("Cannot write", m_error);
    if (!m_temp.empty()) {
        if (::rename(m_temp.c_str(), m_target.c_str()) != 0) return failure("Cannot replace", errno);
    }
    m_committed = true;
    return {};
}

Result<void> writeTextFile(const std::string& path, std::string_view text) {
    auto w = TextWriter::create(path);
    if (!w) return w.error();
    (*w)->put(text);
    return (*w)->commit();
}

}  // namespace tamix
