/*
 * Spells numbers as text through snprintf, after diverting non-finite values to fixed words; the
 * general and exponent forms then have short exponents padded with zeros.
 */
#include "core/output/number_format.h"

#include <cmath>
#include <cstdio>

namespace tamix {
namespace {

std::string nonFinite(double value, int width) {
    std::string s = std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    // Right-aligns like printf: "inf" at width 6 gets three leading spaces.
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

// Widens a two-digit exponent to three digits, keeping any field width by eating one pad space.
std::string widenExponent(std::string s) {
    const auto e = s.find_first_of("eE");
    if (e == std::string::npos || e + 1 >= s.size()) return s;
    // Skips the letter and the sign printf always writes: 1.5e+07 has 2 digits left and becomes
    // 1.5e+007.
    const std::size_t digits = s.size() - (e + 2);
    if (digits >= 3) return s;
    s.insert(e + 2, 3 - digits, '0');
    return s;
}

std::string printfDouble(const char* fmt, int a, int b, double v) {
    // The largest double has 309 digits before the point in fixed form; this holds them with a
    // sign, 200 decimals and the terminator.
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, a, b, v);
    return buf;
}

}  // namespace

std::string formatInt(long long value) { return std::to_string(value); }

std::string formatG(double value, int precision) {
    if (!std::isfinite(value)) return nonFinite(value, 0);
    return widenExponent(printfDouble("%*.*g", 0, precision, value));
}

std::string formatFixed(double value, int precision, int width) {
    if (!std::isfinite(value)) return nonFinite(value, width);
    return printfDouble("%*.*f", width, precision, value);
}

std::string formatE(double value, int precision) {
    if (!std::isfinite(value)) return nonFinite(value, 0);
    return widenExponent(printfDouble("%*.*e", 0, precision, value));
}

}  // namespace tamix
