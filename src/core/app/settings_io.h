#pragma once
// The MenuSettings section of the INI file: what start-up reads into the option settings and
// the seven keys the program writes back when it ends.
#include <string>
#include <string_view>

#include "core/app/ini_file.h"
#include "core/app/option_settings.h"
#include "core/output/font_setting.h"

namespace tamix {

inline constexpr std::string_view kMenuSettings = "MenuSettings";

// alpha and logConstant from the texts of "alpha" (default "0.7") and "log_trans" (default
// "1") by atof; powerExponent 2.0 and a tab separator always; the integer keys Scrolling,
// PageX, PageY, PageBottom, PageRight, Transformation, Plot and Resemblance by the
// profile-integer rule. Other fields are left as they are.
// A value that no menu or dialog could have made (Plot or Resemblance that is no orientation
// or coefficient, alpha or log_trans beyond the range of a double or not a number) is
// replaced by its default; the result names those keys with their texts for one warning
// ("Plot=7, Resemblance=abc"), and is empty when every value could be used.
std::string readMenuSettings(const IniFile& ini, OptionSettings& settings);

// Writes Transformation, Plot, Resemblance, PageX, PageY, PageBottom and PageRight, in this
// order, as decimal integers. alpha, log_trans and Scrolling are never written.
void writeMenuSettings(IniFile& ini, const OptionSettings& settings);

// The C library's atof on the classic "C" locale: the longest leading decimal number after
// white space, 0.0 when the text does not start with one.
double atofText(std::string_view text);

// The section "Display": how the windows draw. A settings file without it reads as the
// defaults, so files written before it existed keep working.
inline constexpr const char* kDisplaySection = "Display";

// Reads "ClassicLayout" (0 when missing or 0: the readable layout; any other number: the
// classic one, kept as 1) and "ShowDescriptors" (the scatter's descriptor arrows: 0 when
// missing or 0, otherwise 1).
void readDisplaySettings(const IniFile& ini, OptionSettings& settings);

// Writes the keys of section "Display" whose values differ from `stored`, then copies them into
// stored: a run that changed none of them leaves the file as it was.
void writeDisplaySettings(IniFile& ini, const OptionSettings& current, OptionSettings& stored);

inline constexpr const char* kFontSection = "Font";

// Reads the section "Font": "Height" (0 when missing, and then nothing else is read), "Weight",
// "Italic", "Underline", "PitchAndFamily" (0 when missing) and "FaceName" ("System" when
// missing, cut to kMaxFaceName bytes). The fields that are never stored stay 0.
FontSetting readFontProfile(const IniFile& ini);

// Writes the keys of `current` that differ from `stored` ("Height" when the heights differ; the
// others only when current.height is not 0), then sets stored = current.
void writeFontProfile(IniFile& ini, const FontSetting& current, FontSetting& stored);

}  // namespace tamix
