#include "core/app/settings_io.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/base/ascii.h"
#include "core/output/number_format.h"

namespace tamix {

namespace {

// Whether a decimal number (after its sign) is below 1 in magnitude: the decimal exponent of
// its first significant digit plus its exponent part is negative. from_chars reports overflow
// and underflow alike, and "0.000...01" underflows without an exponent.
bool belowOne(std::string_view t) {
    std::size_t i = 0;
    long long position = 0;  // one past the decimal exponent of the first significant digit
    bool significant = false;
    for (; i < t.size() && isAsciiDigit(t[i]); ++i)
        if (significant || t[i] != '0') {
            significant = true;
            ++position;
        }
    if (i < t.size() && t[i] == '.')
        for (++i; i < t.size() && isAsciiDigit(t[i]); ++i) {
            if (significant) continue;
            if (t[i] == '0') --position;
            else significant = true;
        }
    long long exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t k = i + 1;
        const bool negative = k < t.size() && t[k] == '-';
        if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
        for (; k < t.size() && isAsciiDigit(t[k]); ++k)
            if (exponent < 1000000000) exponent = exponent * 10 + (t[k] - '0');
        if (negative) exponent = -exponent;
    }
    return position - 1 + exponent < 0;
}

// The settings file keeps an orientation and a coefficient as the integers of their
// enumerators (Plot=43 rows, 44 columns; Resemblance=30 to 42), as files written by every
// earlier version have them.
template <typename T>
std::optional<T> typedValue(int number) {
    if (number < INT16_MIN || number > INT16_MAX) return std::nullopt;
    const T value = static_cast<T>(static_cast<std::int16_t>(number));
    if (!isKnown(value)) return std::nullopt;
    return value;
}

template <typename T>
int numberOf(T value) {
    return static_cast<std::int16_t>(value);
}

}  // namespace

double atofText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // from_chars knows no leading sign and no locale, which is what keeps "0.7" meaning 0.7
    // when the desktop program runs in a locale with a decimal comma.
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value,
                                           std::chars_format::general);
    (void)ptr;
    if (ec == std::errc::invalid_argument) return 0.0;
    if (ec == std::errc::result_out_of_range) {
        // atof's HUGE_VAL on overflow and 0 on underflow; from_chars leaves value untouched.
        const bool tiny = belowOne(text.substr(i));
        value = tiny ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

std::string readMenuSettings(const IniFile& ini, OptionSettings& s) {
    s.alpha = atofText(profileString(ini, kMenuSettings, "alpha", "0.7"));
    s.logConstant = atofText(profileString(ini, kMenuSettings, "log_trans", "1"));
    s.powerExponent = 2.0;
    s.separator.assign(1, '\t');
    s.scrolling = profileInt(ini, kMenuSettings, "Scrolling", 0);
    s.pageRect.left = profileInt(ini, kMenuSettings, "PageX", 0);
    s.pageRect.top = profileInt(ini, kMenuSettings, "PageY", 0);
    s.pageRect.bottom = profileInt(ini, kMenuSettings, "PageBottom", 1000);
    s.pageRect.right = profileInt(ini, kMenuSettings, "PageRight", 1800);
    // The mask as a signed 16-bit number: every bit survives, the sign bit too.
    s.transformation = TransformFlags::fromBits(
        static_cast<std::uint16_t>(profileInt(ini, kMenuSettings, "Transformation", 0)));
    const OptionSettings defaults;
    const auto orientation = typedValue<Orientation>(
        profileInt(ini, kMenuSettings, "Plot", numberOf(defaults.orientation)));
    const auto resemblance = typedValue<Coefficient>(
        profileInt(ini, kMenuSettings, "Resemblance", numberOf(defaults.resemblance)));

    // Values no menu or dialog can make, which would leave every analysis refused (no
    // coefficient), without an orientation, or computing with a number that is none.
    std::string unusable;
    const auto drop = [&](std::string_view key) {
        unusable += (unusable.empty() ? "" : ", ") + std::string(key) + "=" + *ini.get(kMenuSettings, key);
    };
    s.orientation = orientation.value_or(defaults.orientation);
    if (!orientation) drop("Plot");
    s.resemblance = resemblance.value_or(defaults.resemblance);
    if (!resemblance) drop("Resemblance");
    if (!std::isfinite(s.alpha)) {
        drop("alpha");
        s.alpha = 0.7;
    }
    if (!std::isfinite(s.logConstant)) {
        drop("log_trans");
        s.logConstant = 1.0;
    }
    return unusable;
}

void writeMenuSettings(IniFile& ini, const OptionSettings& s) {
    ini.set(kMenuSettings, "Transformation", formatInt(static_cast<std::int16_t>(s.transformation.bits())));
    ini.set(kMenuSettings, "Plot", formatInt(numberOf(s.orientation)));
    ini.set(kMenuSettings, "Resemblance", formatInt(numberOf(s.resemblance)));
    ini.set(kMenuSettings, "PageX", formatInt(s.pageRect.left));
    ini.set(kMenuSettings, "PageY", formatInt(s.pageRect.top));
    ini.set(kMenuSettings, "PageBottom", formatInt(s.pageRect.bottom));
    ini.set(kMenuSettings, "PageRight", formatInt(s.pageRect.right));
}

void readDisplaySettings(const IniFile& ini, OptionSettings& s) {
    s.classicLayout = profileInt(ini, kDisplaySection, "ClassicLayout", 0) != 0 ? 1 : 0;
    s.showDescriptors = profileInt(ini, kDisplaySection, "ShowDescriptors", 0) != 0 ? 1 : 0;
}

void writeDisplaySettings(IniFile& ini, const OptionSettings& current, OptionSettings& stored) {
    if (current.classicLayout != stored.classicLayout)
        ini.set(kDisplaySection, "ClassicLayout", formatInt(current.classicLayout));
    stored.classicLayout = current.classicLayout;
    if (current.showDescriptors != stored.showDescriptors)
        ini.set(kDisplaySection, "ShowDescriptors", formatInt(current.showDescriptors));
    stored.showDescriptors = current.showDescriptors;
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
        if (current.underline != stored.underline) ini.set(kFontSection, "Underline", formatInt(current.underline));
        if (current.pitchAndFamily != stored.pitchAndFamily)
            ini.set(kFontSection, "PitchAndFamily", formatInt(current.pitchAndFamily));
        if (current.faceName != stored.faceName) ini.set(kFontSection, "FaceName", current.faceName);
    }
    stored = current;
}

}  // namespace tamix
