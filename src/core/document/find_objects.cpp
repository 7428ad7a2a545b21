#include "core/document/find_objects.h"

#include <algorithm>

namespace tamix {
namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithAnyCase(std::string_view label, std::string_view text) {
    if (label.size() < text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (lowerAscii(label[i]) != lowerAscii(text[i])) return false;
    return true;
}

}  // namespace

std::vector<int> findObjects(const std::vector<std::string>& labels, int count, std::string_view text) {
    std::vector<int> found;
    if (text.empty()) return found;
    const int n = std::min(std::max(count, 0), static_cast<int>(labels.size()));
    for (int k = 0; k < n; ++k)
        if (startsWithAnyCase(labels[k], text)) found.push_back(k);
    return found;
}

std::string findMessage(std::size_t matches, std::string_view text) {
    const std::string quoted = "\"" + std::string(text) + "\"";
    if (matches == 0) return "No object matches " + quoted;
    if (matches == 1) return "1 object matches " + quoted;
    return std::to_string(matches) + " objects match " + quoted;
}

}  // namespace tamix
