#pragma once
// The label font as the program keeps it: the fields the settings file's Font section holds, one
// FontSetting for the whole program (`fontSetting`) and a second one holding what was last read
// from or written to the INI section "Font" (`storedFontSetting`), so that only changed keys
// are written at exit (app/settings_io.h reads and writes them).
//
// How the program uses it:
//   start-up:  fontSetting = readFontProfile(ini); storedFontSetting = fontSetting;
//   exit:      writeFontProfile(ini, fontSetting, storedFontSetting); ini.save(...);
//   a view:    labelFont = makeLabelFont(fontSetting) at construction and after a confirmed
//              Font command (drawing_frame.h); the Canvas draws with labelFont.
//
// height follows the sign rule of the Font section's Height key, kept so that existing settings
// files read unchanged: negative is the character height, positive the cell
// height (character plus internal leading), 0 means no font chosen yet. The font dialog stores a
// negative height, the character height in screen pixels. In a label font (makeLabelFont) the
// height is in the logical units of the drawing.
#include <cstdint>
#include <string>

namespace tamix {

struct FontSetting {
    std::int16_t height = 0;
    std::int16_t width = 0;
    std::int16_t escapement = 0;
    std::int16_t orientation = 0;
    std::int16_t weight = 0;  // 0 default, 400 normal, 700 bold
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;  // low 2 bits pitch (1 fixed, 2 variable), high 4 the family
    std::string faceName;             // at most kMaxFaceName bytes

    bool operator==(const FontSetting&) const = default;
};

constexpr int kMaxFaceName = 31;

// Cuts a face name to kMaxFaceName bytes without leaving half of a UTF-8 character at its end.
std::string clampFaceName(std::string name);

}  // namespace tamix
