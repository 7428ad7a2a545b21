#include "core/base/caption.h"

namespace tamix {

std::string captionHead(std::string_view caption) {
    int characters = 0;
    std::size_t end = 0;
    while (end < caption.size()) {
        // A character starts at any byte that is not a UTF-8 continuation byte.
        if ((static_cast<unsigned char>(caption[end]) & 0xC0) != 0x80) {
            if (characters == kCaptionHeadLength) break;
            ++characters;
        }
        ++end;
    }
    return std::string(caption.substr(0, end));
}

}  // namespace tamix
