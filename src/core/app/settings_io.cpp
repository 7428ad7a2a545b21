#include "app/settings_io.h"

#include <charconv>
#include <cmath>

#include "output/number_format.h"

namespace tamix {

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
        // atof's HUGE_VAL on overflow and 0 on underflow; from_chars leaves value untouched,
        // so tell them apart by the exponent's sign.
        const std::string_view rest = text.substr(i);
        const auto e = rest.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < rest.size() && rest[e + 1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

void readMenuSettings(const IniFile& ini, OptionSettings& s) {
    s.alpha = atofText(profileString(ini, kMenuSettings, "alpha", "0.7"));
    s.logConstant = atofText(profileString(ini, kMenuSettings, "log_trans", "1"));
    s.powerExponent = 2.0;
    s.separator.assign(1, '\t');
    s.scrolling = profileInt(ini, kMenuSettings, "Scrolling", 0);
    s.pageRect.left = profileInt(ini, kMenuSettings, "PageX", 0);
    s.pageRect.top = profileInt(ini, kMenuSettings, "PageY", 0);
    s.pageRect.bottom = profileInt(ini, kMenuSettings, "PageBottom", 1000);
    s.pageRect.right = profileInt(ini, kMenuSettings, "PageRight", 1800);
    s.transformation = profileInt(ini, kMenuSettings, "Transformation", 0);
    s.orientation = profileInt(ini, kMenuSettings, "Plot", 43);
    s.resemblance = profileInt(ini, kMenuSettings, "Resemblance", 37);
}

void writeMenuSettings(IniFile& ini, const OptionSettings& s) {
    ini.set(kMenuSettings, "Transformation", formatInt(s.transformation));
    ini.set(kMenuSettings, "Plot", formatInt(s.orientation));
    ini.set(kMenuSettings, "Resemblance", formatInt(s.resemblance));
    ini.set(kMenuSettings, "PageX", formatInt(s.pageRect.left));
    ini.set(kMenuSettings, "PageY", formatInt(s.pageRect.top));
    ini.set(kMenuSettings, "PageBottom", formatInt(s.pageRect.bottom));
    ini.set(kMenuSettings, "PageRight", formatInt(s.pageRect.right));
}

}  // namespace tamix
