#pragma once
// Captions and titles reused inside other captions and reports.
#include <string>
#include <string_view>

namespace tamix {

// A frame caption is cut to this many characters where it is reused (zoom captions, reports).
constexpr int kCaptionHeadLength = 30;
// The first kCaptionHeadLength characters of a caption; a UTF-8 character is never split.
std::string captionHead(std::string_view caption);

}  // namespace tamix
