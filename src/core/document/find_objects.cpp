/*
 * Tests each label in order for a prefix, whatever its case, and words a result for display; the
 * second function takes only the number of matches, not their positions.
 */
#include "core/document/find_objects.h"

#include <algorithm>

#include "core/base/ascii.h"

namespace tamix {

std::vector<int> findObjects(const std::vector<std::string>& labels, int count, std::string_view text) {
    std::vector<int> found;
    if (text.empty()) return found;
    // Held between 0 and the labels present: count 5 with 3 labels scans 3.
    const int n = std::min(std::max(count, 0), static_cast<int>(labels.size()));
    for (int k = 0; k < n; ++k)
        if (startsWithIgnoringCase(labels[k], text)) found.push_back(k);
    return found;
}

std::string findMessage(std::size_t matches, std::string_view text) {
    const std::string quoted = "\"" + std::string(text) + "\"";
    if (matches == 0) return "No object matches " + quoted;
    if (matches == 1) return "1 object matches " + quoted;
    return std::to_string(matches) + " objects match " + quoted;
}

}  // namespace tamix
