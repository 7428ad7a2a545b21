#pragma once
// The character rules of the program's own texts (settings files, command-line codes, file
// name extensions, the text typed into Find Object): ASCII letters, digits and blanks only,
// whatever the locale, so that a byte of a UTF-8 label is never taken for a letter or changed.
#include <string>
#include <string_view>

namespace tamix {

constexpr bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// A space or a tab: what the settings file and the dialogs' fields trim.
constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }

constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

// Whether a and b are the same text but for the case of ASCII letters.
constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// Whether text begins with prefix but for the case of ASCII letters.
constexpr bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace tamix
