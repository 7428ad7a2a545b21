#include "output/font_setting.h"

#include "app/ini_file.h"
#include "output/number_format.h"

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
        if (need > continuation) name.resize(i - 1);
    }
    return name;
}

FontSetting readFontProfile(const IniFile& ini) {
    FontSetting f;
    f.height = profileInt(ini, kFontSection, "Height", 0);
    if (f.height != 0) {
        f.weight = profileInt(ini, kFontSection, "Weight", 0);
        f.italic = static_cast<std::uint8_t>(profileInt(ini, kFontSection, "Italic", 0));
        f.underline = static_cast<std::uint8_t>(profileInt(ini, kFontSection, "Underline", 0));
        f.pitchAndFamily = static_cast<std::uint8_t>(profileInt(ini, kFontSection, "PitchAndFamily", 0));
        f.faceName = clampFaceName(profileString(ini, kFontSection, "FaceName", "System"));
    }
    return f;
}

void writeFontProfile(IniFile& ini, const FontSetting& current, FontSetting& stored) {
    if (current.height != stored.height) ini.set(kFontSection, "Height", formatInt(current.height));
    if (current.height != 0) {
        if (current.weight != stored.weight) ini.set(kFontSection, "Weight", formatInt(current.weight));
        if (current.italic != stored.italic) ini.set(kFontSection, "Italic", formatInt(current.italic));
        if (current.underline != stored.underline)
            ini.set(kFontSection, "Underline", formatInt(current.underline));
        if (current.pitchAndFamily != stored.pitchAndFamily)
            ini.set(kFontSection, "PitchAndFamily", formatInt(current.pitchAndFamily));
        if (current.faceName != stored.faceName) ini.set(kFontSection, "FaceName", current.faceName);
    }
    stored = current;
}

}  // namespace tamix
