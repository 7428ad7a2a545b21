#pragma once
// Logical coordinates are 16-bit signed integers. Every conversion of a real value to a
// coordinate goes through one of these two helpers, so the rounding rule of each drawing step
// is written once and a value outside the 16-bit range can never wrap around.
#include <cmath>
#include <cstdint>

namespace tamix {

using Coord = std::int16_t;

constexpr Coord kCoordMin = INT16_MIN;
constexpr Coord kCoordMax = INT16_MAX;

// Keeps an integer inside the 16-bit range.
constexpr Coord clampToCoord(long long v) {
    return static_cast<Coord>(v < kCoordMin ? kCoordMin : (v > kCoordMax ? kCoordMax : v));
}

// Truncation toward zero. A value beyond the 16-bit range is held at the nearest end; a NaN
// gives 0. Layouts test a value's finiteness themselves where a NaN must draw nothing.
inline Coord truncToCoord(double v) {
    if (std::isnan(v)) return 0;
    if (v <= kCoordMin) return kCoordMin;
    if (v >= kCoordMax) return kCoordMax;
    return static_cast<Coord>(v);  // conversion truncates toward zero
}

// Rounding with halves away from zero: 2.5 -> 3, -2.5 -> -3, 2.4 -> 2, -0.4 -> 0.
inline Coord roundHalfAway(double x) {
    if (std::isnan(x)) return 0;
    if (x <= kCoordMin) return kCoordMin;
    if (x >= kCoordMax) return kCoordMax;
    long r = static_cast<long>(x);
    if (x <= 0 && x - r <= -0.5) r -= 1;
    if (x > 0 && x - r >= 0.5) r += 1;
    return clampToCoord(r);
}

// Page rectangle in 0.1 mm.
struct PageRect {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 1800;
    std::int16_t bottom = 1000;
    bool operator==(const PageRect&) const = default;
};

}  // namespace tamix
