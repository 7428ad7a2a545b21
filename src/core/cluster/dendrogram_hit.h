#pragma once
// What of a dendrogram drawing the pointer rests on, and where a leaf shows in it: what the
// cluster window names in its status bar and marks after a find. They read the geometry the
// window's latest screen drawing left and draw nothing.
#include <optional>
#include <string>

#include "core/cluster/dendrogram.h"
#include "core/cluster/dendrogram_layout.h"
#include "core/output/pointer_hit.h"

namespace tamix {

struct DendrogramHit {
    enum class Kind { None, Leaf, Merge, Block };
    Kind kind = Kind::None;
    int leaf = -1;      // Leaf: the leaf's row from the top (its label's place in the view);
                        // Block: its first leaf's row
    int lastLeaf = -1;  // Block: its last leaf's row
    int merge = -1;     // Merge: the merge's place in the dendrogram's list
    int members = 0;    // Merge, Block: how many objects its branch holds
};

// Over the label column (left of the tree, within the frame), the leaf whose label the pointer
// is on: in the classic layout the label stands on its leaf's line, so the first leaf at or
// below the pointer; in the readable layout, whose rows are centred on their leaves, the
// nearest (of those whose label is drawn, where one label in k is). Over the tree, the merge whose bracket (the vertical line at its height and the two
// lines from its branches to it) lies nearest to the pointer within its reach, or else the
// smallest branch whose bracket encloses the pointer; over the shaded block of a lower tree
// drawn as blocks, that block. Nothing elsewhere (the axis, the margins),
// and nothing for a drawing without leaves.
DendrogramHit dendrogramHitAt(const Dendrogram& dendrogram, const DendrogramGeometry& geometry, int n,
                              PointerAt pointer);

// The y of leaf k's line in the drawing (its label's baseline in the classic layout, the centre
// of its row in the readable one); nothing for a drawing without leaves.
std::optional<double> leafLineY(const DendrogramGeometry& geometry, int n, int k);

// The status bar's lines: "Iris-setosa 12: leaf 5 of 150" (", group 2" added when the window
// has a cut), and "Merge at 0.4123: 12 objects" with the height as the Result report writes it.
std::string leafText(const std::string& label, int leaf, int n, int group = 0);
std::string mergeText(const MergeStep& merge, int members);
// A block of the lower tree by its first and last leaf: "Block of 120 objects: setosa 1 to
// versicolor 7".
std::string blockText(const std::string& firstLabel, const std::string& lastLabel, int members);

}  // namespace tamix
