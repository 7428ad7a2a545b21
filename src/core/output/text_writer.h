#pragma once
// The one writer of every text file the program makes (reports and tables). Line ends are
// CR LF: each '\n' put becomes "\r\n". A file is written to a temporary file beside its path
// and renamed over the old one only by commit(), so an existing file is never left
// half-written. Failures name the path and the reason.
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace tamix {

class TextWriter {
public:
    // Creates the temporary file at once, so that a path that cannot be written is known before
    // any long computation starts. A path that names an existing device or pipe (/dev/stdout,
    // /dev/full) is written directly.
    static Result<std::unique_ptr<TextWriter>> create(const std::string& path);
    // Writes to an open stream (standard output); commit() flushes it.
    static std::unique_ptr<TextWriter> forStream(std::ostream& out, std::string name = "standard output");

    ~TextWriter();  // without a successful commit the temporary file is removed
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    void put(std::string_view text);
    TextWriter& operator<<(std::string_view text) {
        put(text);
        return *this;
    }
    Result<void> commit();
    const std::string& path() const { return m_path; }

private:
    TextWriter() = default;
    void writeRaw(const char* data, std::size_t n);
    Result<void> failure(const std::string& what, int err) const;

    std::string m_path;    // what the user named
    std::string m_target;  // the file to replace (the path with symbolic links resolved)
    std::string m_temp;    // the temporary file, empty when writing directly
    std::FILE* m_file = nullptr;
    std::ostream* m_stream = nullptr;
    std::string m_buffer;
    int m_error = 0;  // first errno seen while writing
    bool m_committed = false;
};

// Writes a whole text (already in memory) to path through a TextWriter.
Result<void> writeTextFile(const std::string& path, std::string_view text);

// Writes to path what write(TextWriter&) puts (it returns a Result<void>). The file is created
// first, so that a path that cannot be written is known before the text is worked out; a text
// that cannot be made leaves an existing file as it was.
template <typename Write>
Result<void> writeTextFileWith(const std::string& path, Write write) {
    auto writer = TextWriter::create(path);
    if (!writer) return writer.error();
    if (auto r = write(**writer); !r) return r;
    return (*writer)->commit();
}

// The same for the whole text that make() returns (a Result<std::string>).
template <typename Make>
Result<void> writeMadeTextFile(const std::string& path, Make make) {
    return writeTextFileWith(path, [&](TextWriter& out) -> Result<void> {
        auto text = make();
        if (!text) return text.error();
        out.put(*text);
        return {};
    });
}

}  // namespace tamix
