#pragma once
// Finding objects by their labels, as Find Object does in every window: the objects whose label
// starts with the text typed, whatever the case of its letters.
#include <string>
#include <string_view>
#include <vector>

namespace tamix {

// The positions (ascending) of the first `count` labels that start with `text`, letters A-Z
// compared without their case (other bytes, UTF-8 letters among them, as they are); nothing
// for an empty text.
std::vector<int> findObjects(const std::vector<std::string>& labels, int count, std::string_view text);

// What the status bar says after a find: "3 objects match "set"", "1 object matches "set"",
// "No object matches "set"".
std::string findMessage(std::size_t matches, std::string_view text);

}  // namespace tamix
