/*
 * Limits a face name to a fixed byte count, backing off to a whole UTF-8 character at the cut.
 */
#include "core/output/font_setting.h"

namespace tamix {

std::string clampFaceName(std::string name) {
    if (name.size() <= static_cast<std::size_t>(kMaxFaceName)) return name;
    name.resize(kMaxFaceName);
    // Drop a multi-byte UTF-8 sequence that the cut left incomplete.
    std::size_t i = name.size();
    std::size_t continuation = 0;
    while (i > 0 && (static_cast<unsigned char>(name[i - 1]) & 0xC0) == 0x80) {
        --i;
        ++continuation;
    }
    if (i > 0) {
        const unsigned char lead = static_cast<unsigned char>(name[i - 1]);
        std::size_t need = 0;
        if ((lead & 0xE0) == 0xC0) need = 1;
        else if ((lead & 0xF0) == 0xE0) need = 2;
        else if ((lead & 0xF8) == 0xF0) need = 3;
        // With 30 ASCII bytes before a two-byte character, the cut keeps only its lead: need 1
        // exceeds continuation 0, leaving 30 bytes.
        if (need > continuation) name.resize(i - 1);
    }
    return name;
}

}  // namespace tamix
