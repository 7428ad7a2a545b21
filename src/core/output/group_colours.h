#pragma once
// The colours of groups: each group of a cut dendrogram, and the objects of a linked window,
// drawn in a colour of its own. The palette is Okabe and Ito's, which readers with the common
// colour vision deficiencies can tell apart, without its black: black is the colour of the
// tree above the cut and of objects that belong to no group. Its yellow is darkened to two
// thirds of its value, the hue kept, since the thin lines and small labels of the original are
// hard to see on white paper. More groups cycle through it.
#include <string>
#include <vector>

#include "core/output/canvas.h"

namespace tamix {

constexpr Rgb kGroupPalette[] = {
    {230, 159, 0},    // orange
    {86, 180, 233},   // sky blue
    {0, 158, 115},    // bluish green
    {158, 150, 44},   // yellow, darkened to read on white
    {0, 114, 178},    // blue
    {213, 94, 0},     // vermillion
    {204, 121, 167},  // reddish purple
};
constexpr int kGroupPaletteSize = static_cast<int>(sizeof kGroupPalette / sizeof kGroupPalette[0]);

// The colour of group g, counted from 1 (black for 0 or less: no group).
constexpr Rgb groupColour(int g) { return g >= 1 ? kGroupPalette[(g - 1) % kGroupPaletteSize] : kBlack; }

// How a readable scatter plot or table graphic colours its objects: entry k for object k of the
// view, and the legend that names where the colours come from. Empty: everything black.
struct ObjectColouring {
    std::vector<Rgb> colours;
    std::vector<int> groups;  // entry k: the number of object k's group, 0 for none
    std::string legend;       // "Groups of iris:rWaSq at 12.5"

    bool empty() const { return colours.empty(); }
    Rgb of(int k) const { return k >= 0 && static_cast<std::size_t>(k) < colours.size() ? colours[k] : kBlack; }
    int groupOf(int k) const { return k >= 0 && static_cast<std::size_t>(k) < groups.size() ? groups[k] : 0; }
};

}  // namespace tamix
