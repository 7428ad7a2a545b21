#include "core/app/ini_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/types.h>
#include <pwd.h>
#include <unistd.h>

#include "core/base/ascii.h"
#include "core/output/text_writer.h"

namespace tamix {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Section and key names match without regard to (ASCII) case, so that settings files edited by
// hand or written by earlier versions ("[menusettings]", "PLOT") keep their values.
bool sameName(std::string_view a, std::string_view b) { return equalsIgnoringCase(a, b); }

// "[name]" gives name; anything else (also "[name" without its bracket) is no header.
bool parseHeader(std::string_view line, std::string* name) {
    const std::string_view t = trim(line);
    if (t.empty() || t.front() != '[') return false;
    const auto close = t.find(']');
    if (close == std::string_view::npos) return false;
    *name = std::string(trim(t.substr(1, close - 1)));
    return true;
}

// "key=value" gives key; comments (';' or '#') and lines without a key are no key lines.
bool parseKey(std::string_view line, std::string* key, std::string_view* value) {
    const std::string_view t = trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#' || t.front() == '[') return false;
    const auto eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    const std::string_view k = trim(t.substr(0, eq));
    if (k.empty()) return false;
    *key = std::string(k);
    if (value) *value = trim(t.substr(eq + 1));
    return true;
}

std::string describeErrno(int err) { return std::strerror(err); }

// Makes every missing folder above path (like mkdir -p of its parent).
Result<void> makeParentFolders(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return {};
    const std::string parent = path.substr(0, slash);
    struct stat st {};
    if (::stat(parent.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return {};
        return Error{ErrorCode::Io, "Cannot create the folder '" + parent + "': " + describeErrno(ENOTDIR), 0};
    }
    if (auto r = makeParentFolders(parent); !r) return r;
    if (::mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST)
        return Error{ErrorCode::Io, "Cannot create the folder '" + parent + "': " + describeErrno(errno), 0};
    return {};
}

}  // namespace

IniFile IniFile::parse(std::string_view text) {
    IniFile ini;
    std::string section;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        start = end + 1;

        Line line;
        line.raw = std::string(raw);
        std::string name;
        if (parseHeader(raw, &name)) {
            section = name;
            line.header = true;
        } else {
            parseKey(raw, &line.key, nullptr);
        }
        line.section = section;
        ini.m_lines.push_back(std::move(line));
    }
    return ini;
}

IniFile IniFile::load(const std::string& path, std::string* warning) {
    const auto warn = [&](int err) {
        if (warning) *warning = "Cannot read the settings file '" + path + "': " + describeErrno(err);
        return IniFile{};
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return IniFile{};
        return warn(errno);
    }
    if (S_ISDIR(st.st_mode)) return warn(EISDIR);
    if (!S_ISREG(st.st_mode)) {
        if (warning) *warning = "Cannot read the settings file '" + path + "': not a regular file";
        return IniFile{};
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return warn(errno ? errno : EACCES);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return warn(errno ? errno : EIO);
    return parse(text.str());
}

std::optional<std::string> IniFile::get(std::string_view section, std::string_view key) const {
    for (const Line& line : m_lines) {
        if (line.key.empty() || !sameName(line.section, section) || !sameName(line.key, key)) continue;
        std::string k;
        std::string_view value;
        parseKey(line.raw, &k, &value);
        return std::string(value);
    }
    return std::nullopt;
}

void IniFile::set(std::string_view section, std::string_view key, std::string_view value) {
    for (Line& line : m_lines) {
        if (line.key.empty() || !sameName(line.section, section) || !sameName(line.key, key)) continue;
        // Keep the spelling and spacing of the key as the file had it; only the value changes.
        const auto eq = line.raw.find('=');
        std::size_t valueStart = eq + 1;
        while (valueStart < line.raw.size() && isBlank(line.raw[valueStart])) ++valueStart;
        line.raw = line.raw.substr(0, valueStart) + std::string(value);
        return;
    }

    Line made;
    made.section = std::string(section);
    made.key = std::string(key);
    made.raw = made.key + "=" + std::string(value);

    // Append after the last non-blank line of the first section of that name, so that the
    // blank line before the next section stays where it was.
    std::size_t header = m_lines.size();
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].header && sameName(m_lines[i].section, section)) {
            header = i;
            break;
        }
    if (header < m_lines.size()) {
        made.section = m_lines[header].section;
        std::size_t insertAt = header + 1;
        for (std::size_t i = header + 1; i < m_lines.size() && !m_lines[i].header; ++i)
            if (!trim(m_lines[i].raw).empty()) insertAt = i + 1;
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(made));
        return;
    }

    if (!m_lines.empty() && !trim(m_lines.back().raw).empty()) {
        Line blank;
        blank.section = m_lines.back().section;
        m_lines.push_back(std::move(blank));
    }
    Line head;
    head.raw = "[" + std::string(section) + "]";
    head.section = std::string(section);
    head.header = true;
    m_lines.push_back(std::move(head));
    m_lines.push_back(std::move(made));
}

void IniFile::remove(std::string_view section, std::string_view key) {
    std::erase_if(m_lines, [&](const Line& line) {
        return !line.key.empty() && sameName(line.section, section) && sameName(line.key, key);
    });
}

std::string IniFile::text() const {
    std::string out;
    for (const Line& line : m_lines) {
        out += line.raw;
        out += '\n';
    }
    return out;
}

Result<void> IniFile::save(const std::string& path) const {
    if (auto r = makeParentFolders(path); !r) return r;
    return writeTextFile(path, text());
}

std::int16_t profileInt(const IniFile& ini, std::string_view section, std::string_view key, int fallback) {
    const auto value = ini.get(section, key);
    // An empty value counts as missing: a key written without a value ("Plot=") gives the
    // default, as it always has in existing settings files.
    if (!value || value->empty()) return static_cast<std::int16_t>(fallback);
    std::size_t i = 0;
    bool negative = false;
    if (i < value->size() && ((*value)[i] == '-' || (*value)[i] == '+')) negative = (*value)[i++] == '-';
    // Accumulate modulo 2^16: a long digit string wraps to the 16-bit value existing settings
    // files have always read as, instead of overflowing.
    std::uint32_t n = 0;
    for (; i < value->size() && (*value)[i] >= '0' && (*value)[i] <= '9'; ++i)
        n = (n * 10u + static_cast<std::uint32_t>((*value)[i] - '0')) & 0xFFFFu;
    if (negative) n = (0x10000u - n) & 0xFFFFu;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(n));
}

std::string profileString(const IniFile& ini, std::string_view section, std::string_view key,
                          std::string_view fallback) {
    const auto value = ini.get(section, key);
    return value ? *value : std::string(fallback);
}

std::string iniPath() {
    if (const char* p = std::getenv("TAMIX_INI"); p && *p) return p;
    // XDG asks to ignore a relative XDG_CONFIG_HOME.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') return std::string(x) + "/tamix/tamix.ini";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    if (home.empty()) return "tamix.ini";
    return home + "/.config/tamix/tamix.ini";
}

}  // namespace tamix
