#pragma once
// The readable dendrogram, drawn by drawDendrogram when the request asks for the readable
// layout (dendrogram_layout.h says what it draws).
#include <string>
#include <string_view>
#include <vector>

#include "core/cluster/dendrogram_layout.h"

namespace tamix {

DendrogramGeometry drawReadableDendrogram(const Dendrogram& dendrogram, const Selection& selection,
                                          const DrawRequest& request, const FontSetting& labelFont,
                                          const FontSetting& fontSetting, Coord cutX, Canvas& canvas,
                                          std::string_view axisTitle, MeasureBounds bounds);

// The note's part on the blocks of the lower tree: "Lower tree drawn as 170 blocks".
std::string leafBlocksNote(int blocks);

// A group's colour lightened for a block's fill, half way to white, so that the exact lines
// drawn over and beside it stand out.
Rgb lightened(Rgb colour);

// The axis ends both layouts use: the first and last merge as they are, an end that is not a
// finite number replaced by the extreme finite height on its side.
void axisEnds(const std::vector<MergeStep>& merges, bool similarity, float& axisMax, float& axisMin);

}  // namespace tamix
