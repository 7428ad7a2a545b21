#pragma once
// The program's private INI file. Our own small codec: it keeps every section, key, comment and
// blank line it does not change exactly as it was, matches section and key names without
// regard to case, and writes atomically through TextWriter.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace tamix {

class IniFile {
public:
    IniFile() = default;
    static IniFile parse(std::string_view text);
    // A missing file gives an empty IniFile; one that cannot be read (a directory, no access)
    // gives an empty IniFile and sets *warning to a message naming the path and the reason.
    static IniFile load(const std::string& path, std::string* warning);

    std::optional<std::string> get(std::string_view section, std::string_view key) const;
    // Replaces the value of an existing key in place, or appends the key to its section (the
    // section is appended to the file when it is new).
    void set(std::string_view section, std::string_view key, std::string_view value);
    void remove(std::string_view section, std::string_view key);

    std::string text() const;  // every line followed by '\n'
    Result<void> save(const std::string& path) const;

private:
    struct Line {
        std::string raw;      // the line as read (or as made)
        std::string section;  // the section it belongs to ("" before the first header)
        std::string key;      // the key of a key=value line, empty otherwise
        bool header = false;  // a [section] line
    };
    std::vector<Line> m_lines;
};

// The profile-integer rule: the default when the key is missing; otherwise the value's leading
// decimal integer (optional sign), 0 when it has none, kept to 16 bits.
std::int16_t profileInt(const IniFile& ini, std::string_view section, std::string_view key, int fallback);
// The profile-string rule: the default text when the key is missing.
std::string profileString(const IniFile& ini, std::string_view section, std::string_view key,
                          std::string_view fallback);

// Where the INI file lives: $TAMIX_INI when set, else $XDG_CONFIG_HOME/tamix/tamix.ini, else
// ~/.config/tamix/tamix.ini.
std::string iniPath();

}  // namespace tamix
