#include "core/cluster/dendrogram_hit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/output/label_rows.h"
#include "core/output/number_format.h"

namespace tamix {
namespace {

bool hasLeaves(const DendrogramGeometry& g, int n) { return n > 0 && g.leafStep != 0.0f && std::isfinite(g.leafStep); }

// The leaf lines' y of the first leaf and the step between leaves, as the layout drew them.
double firstLeafY(const DendrogramGeometry& g, int n) {
    return g.layout == Layout::Readable
               ? g.leafOrigin
               : static_cast<double>(truncToCoord(g.axisY - n * static_cast<double>(g.leafStep)));
}

// Between a and b, whichever way they lie, with `reach` to spare on both sides.
bool within(double v, double a, double b, double reach) {
    return v >= std::min(a, b) - reach && v <= std::max(a, b) + reach;
}

}  // namespace

std::optional<double> leafLineY(const DendrogramGeometry& g, int n, int k) {
    if (!hasLeaves(g, n) || k < 0 || k >= n) return std::nullopt;
    if (g.layout == Layout::Readable) return g.leafOrigin + k * static_cast<double>(g.leafStep);
    return static_cast<double>(truncToCoord(g.axisY - (n - k) * static_cast<double>(g.leafStep)));
}

DendrogramHit dendrogramHitAt(const Dendrogram& dendrogram, const DendrogramGeometry& g, int n, PointerAt p) {
    DendrogramHit hit;
    if (!hasLeaves(g, n) || dendrogram.leafCount() < n) return hit;
    const double step = g.leafStep;
    const double y0 = firstLeafY(g, n);
    // The rows lie from the first visible leaf to the axis, whichever way y grows.
    const double rowsEnd = g.axisY;
    const double rowsStart = g.leafTop - (g.layout == Layout::Readable ? step / 2.0 : step);
    if (!within(p.y, rowsStart, rowsEnd, 0.0)) return hit;

    if (p.x >= g.frame.originX && p.x < g.axisLeft) {
        // Rows counted down the page from the first leaf.
        const double t = (p.y - y0) / step;
        const double row = g.layout == Layout::Readable ? std::round(t) : std::ceil(t);
        if (!std::isfinite(row)) return hit;
        hit.kind = DendrogramHit::Kind::Leaf;
        hit.leaf = static_cast<int>(std::clamp(row, 0.0, static_cast<double>(n - 1)));
        // Where one label in k is drawn, the pointer on a label's text means that label's leaf.
        if (g.layout == Layout::Readable && g.labelsEvery > 1) hit.leaf = nearestLabelledRow(t, g.labelsEvery, n);
        return hit;
    }
    if (p.x < g.axisLeft - p.reachX || p.x > std::max(g.treeRight, g.axisLeft) + p.reachX) return hit;
    // A block's shading counts from its left end to within reach of its right edge, so that a
    // block whose merges lie close to the leaves' end of the axis can still be pointed at.
    if (const LeafBlock* b = leafBlockAt(g, std::max<double>(g.axisLeft, p.x - p.reachX), p.y)) {
        hit.kind = DendrogramHit::Kind::Block;
        hit.leaf = b->firstRow;
        hit.lastLeaf = b->lastRow;
        hit.members = b->count();
        return hit;
    }

    // The brackets replayed as the layout draws them: every position starts at its leaf, and a
    // merged cluster stands at its bracket's middle (rounded in the classic layout) and height.
    std::vector<double> ys(static_cast<std::size_t>(n), 0.0);
    std::vector<double> xs(static_cast<std::size_t>(n), g.axisLeft);
    std::vector<int> members(static_cast<std::size_t>(n), 1);
    const auto isPosition = [n](int q) { return q >= 0 && q < n; };
    for (int k = 0; k < n; ++k) {
        const int q = dendrogram.leafOrder[k];
        if (isPosition(q)) ys[q] = *leafLineY(g, n, k);
    }
    // The tree above a lower tree's blocks reaches out from the middle of each block's rows.
    const bool blocked = g.blockMerges.size() == dendrogram.merges.size();
    if (blocked) {
        for (const LeafBlock& b : g.blocks) {
            if (!isPosition(b.position)) continue;
            ys[b.position] = (*leafLineY(g, n, std::clamp(b.firstRow, 0, n - 1)) +
                              *leafLineY(g, n, std::clamp(b.lastRow, 0, n - 1))) /
                             2.0;
            xs[b.position] = b.right;
            members[b.position] = b.count();
        }
    }
    const bool classic = g.layout == Layout::Classic;
    double nearest = 1.0 + 1e-9;
    int enclosing = -1, enclosingMembers = 0;
    const auto& merges = dendrogram.merges;
    for (std::size_t i = 0; i < merges.size(); ++i) {
        const int a = merges[i].first, b = merges[i].second;
        if (!isPosition(a) || !isPosition(b) || (blocked && g.blockMerges[i])) continue;
        const double mx = heightToX(g, merges[i].height);
        const double ya = ys[a], yb = ys[b];
        const int size = members[a] + members[b];
        const double d = std::min(
            {p.distanceTo(xs[a], ya, mx, ya), p.distanceTo(mx, ya, mx, yb), p.distanceTo(xs[b], yb, mx, yb)});
        if (d < nearest) {
            nearest = d;
            hit.kind = DendrogramHit::Kind::Merge;
            hit.merge = static_cast<int>(i);
            hit.members = size;
        }
        if (within(p.x, std::min(xs[a], xs[b]), mx, 0.0) && within(p.y, ya, yb, 0.0) &&
            (enclosing < 0 || size < enclosingMembers)) {
            enclosing = static_cast<int>(i);
            enclosingMembers = size;
        }
        ys[a] = classic ? static_cast<double>(roundHalfAway((ya + yb) * 0.5)) : (ya + yb) * 0.5;
        xs[a] = mx;
        members[a] = size;
        members[b] = 0;
    }
    if (hit.kind == DendrogramHit::Kind::None && enclosing >= 0) {
        hit.kind = DendrogramHit::Kind::Merge;
        hit.merge = enclosing;
        hit.members = enclosingMembers;
    }
    return hit;
}

std::string leafText(const std::string& label, int leaf, int n, int group) {
    std::string text = label + ": leaf " + formatInt(leaf + 1) + " of " + formatInt(n);
    if (group > 0) text += ", group " + formatInt(group);
    return text;
}

std::string blockText(const std::string& firstLabel, const std::string& lastLabel, int members) {
    return "Block of " + formatInt(members) + " objects: " + firstLabel + " to " + lastLabel;
}

std::string mergeText(const MergeStep& merge, int members) {
    return "Merge at " + formatFixed(static_cast<double>(merge.height), 4) + ": " + formatInt(members) + " objects";
}

}  // namespace tamix
