#include "core/output/text_writer.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamix {
namespace {
constexpr std::size_t kFlushSize = 1 << 16;
}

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
    std::string temp = w->m_target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return Error{ErrorCode::Io, "Cannot write '" + path + "': " + std::strerror(errno), 0};
    // The new file takes the old one's permissions, or the usual ones for a new file.
    mode_t mode = 0666;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    ::fchmod(fd, mode);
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
