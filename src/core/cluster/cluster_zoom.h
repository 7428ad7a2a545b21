#pragma once
// The cluster view's zoom: a right release over the tree cuts the source's dendrogram at the
// height under the pointer, picks the cluster at that level that holds the leaf under the
// pointer, and builds a new view of that branch from the source's heights and order, computing
// nothing again. The cut rule also numbers the groups of a dendrogram at a height.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/cluster/cluster_pipeline.h"
#include "core/cluster/dendrogram.h"
#include "core/cluster/dendrogram_layout.h"
#include "core/base/result.h"

namespace tamix {

// A merge is below the cut when it is closer than the threshold: height > threshold for
// similarities, height < threshold for distances. A NaN on either side is never below it.
bool belowCut(float height, double threshold, bool similarity);

// The clusters at the cut: the merges replayed in order, those below the cut joined, the others
// only registering their clusters. Each cluster is then a member list headed by its smallest
// position, in the leaf order of the dendrogram.
Result<MemberLists> cutDendrogram(const Dendrogram& dendrogram, double threshold, bool similarity);

// The leaf row under y in the drawing the geometry describes, trunc((y - leafTop) / leafStep),
// held within 0 .. n - 1 (a point between the last leaf and the axis belongs to the last leaf).
// In the readable layout, whose rows are centred on their leaves, the row of the leaf nearest
// to y (a click on a label's text picks that label's leaf).
// Nothing when the drawing has no leaf step to divide by or there are no leaves.
std::optional<int> leafRowAt(const DendrogramGeometry& geometry, int y, int n);

// The first cluster in ascending position order that has more than two members and holds the
// object at position, as its member list; nothing when there is none or it holds all n
// positions, since a zoom on all objects would show the same tree again.
std::optional<std::vector<std::int16_t>> chooseZoomCluster(const MemberLists& clusters, int position);

// The zoom view of one cluster of the source cut at threshold: title of the source cut to 30
// characters plus "(Zoom)"; objects the members in list order (leaf order identity) with the
// source's labels; the source's merges up to the first one not below the cut that join two
// members, renumbered to the members' places in the list with their heights; only the
// descriptors that are not zero for all of the members. An inversion can end that copy early,
// and the view then holds the merges copied so far.
Result<ClusterViewData> buildZoomView(const ClusterViewData& source, const std::vector<std::int16_t>& members,
                                      double threshold);

// What a right release at the logical point (x, y) of the source's latest drawing zooms: the
// height xToHeight(x), the cut, the leaf at y and its cluster. Nothing when that cluster has
// one, two or all of the objects (no window is opened then). A point on a shaded block of a
// lower tree drawn as blocks zooms that whole block.
Result<std::optional<ClusterViewData>> buildZoom(const ClusterViewData& source, const DendrogramGeometry& geometry,
                                                 int x, int y);

// The group of every leaf when the dendrogram is cut at threshold by the rule above: entry k is
// the number of leaf k's cluster, counted from 1 in the order the clusters' first leaves come
// from the top. A position that no merge names stays a group of its own.
Result<std::vector<int>> clusterNumbersAt(const Dendrogram& dendrogram, double threshold, bool similarity);

}  // namespace tamix
