#pragma once
// The pointer as the views' hit tests take it: where it rests, in the logical units of the
// window's latest screen drawing, and how far from it a target still counts as under it, as a
// reach along each axis (a few pixels' worth, which the window's mapping makes unequal in
// logical units when it stretches the page to the window).
#include <algorithm>
#include <cmath>

namespace tamix {

struct PointerAt {
    double x = 0.0;
    double y = 0.0;
    double reachX = 1.0;
    double reachY = 1.0;

    // How far the rectangle with corners (x1, y1) and (x2, y2), in any order, lies from the
    // pointer, in reaches: 0 when the pointer is on or inside it, 1 at the reach's end.
    double distanceTo(double x1, double y1, double x2, double y2) const {
        const double dx = std::max({std::min(x1, x2) - x, x - std::max(x1, x2), 0.0}) / reachX;
        const double dy = std::max({std::min(y1, y2) - y, y - std::max(y1, y2), 0.0}) / reachY;
        return std::sqrt(dx * dx + dy * dy);
    }
    double distanceTo(double px, double py) const { return distanceTo(px, py, px, py); }
};

}  // namespace tamix
