/*
 * Cuts a dendrogram at a height and uses the clusters that result, either building one of them
 * into a view of its own or numbering the leaves by cluster. A click goes through buildZoom, which
 * turns x into a height and y into a leaf row, picks the cluster there and has its merges copied.
 * Two numberings meet here: merges and member lists hold positions, while rows, labels and
 * objectIndex go by leaf. leafOrder leads from leaf to position, and leavesOfPositions gives the
 * way back.
 */
#include "core/cluster/cluster_zoom.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "core/document/huge_array.h"
#include "core/document/selection_ops.h"
#include "core/base/caption.h"

namespace tamix {

namespace {

Error unfitView() { return Error{ErrorCode::Invalid, "The dendrogram does not fit the view's objects", 0}; }

// leafOf[position] = the leaf of that position; refused unless leafOrder is a permutation.
Result<std::vector<int>> leavesOfPositions(const std::vector<std::int16_t>& leafOrder) {
    const int n = static_cast<int>(leafOrder.size());
    std::vector<int> leafOf;
    if (auto r = tryResize(leafOf, n); !r) return r.error();
    std::fill(leafOf.begin(), leafOf.end(), -1);
    for (int k = 0; k < n; ++k) {
        const int p = leafOrder[k];
        // The -1 marks a position not met yet, so a repeated entry is caught here as well as one
        // out of range.
        if (p < 0 || p >= n || leafOf[p] >= 0) return unfitView();
        leafOf[p] = k;
    }
    return leafOf;
}

}  // namespace

bool belowCut(float height, double threshold, bool similarity) {
    // The comparison is strict, so a merge exactly at the threshold stays apart. The float height
    // is widened rather than the threshold narrowed, which would round the threshold and could
    // move it across a height.
    return similarity ? static_cast<double>(height) > threshold : static_cast<double>(height) < threshold;
}

Result<MemberLists> cutDendrogram(const Dendrogram& dendrogram, double threshold, bool similarity) {
    return MemberLists::replay(dendrogram.merges, dendrogram.leafCount(),
                               [&](const MergeStep& m) { return belowCut(m.height, threshold, similarity); });
}

std::optional<int> leafRowAt(const DendrogramGeometry& geometry, int y, int n) {
    if (n < 1) return std::nullopt;
    if (geometry.layout == Layout::Readable) {
        // The leaf nearest to the point: rows are centred on their leaves.
        const double row = std::round((y - geometry.leafOrigin) / geometry.leafStep);
        // A step of 0 gives an infinity or a NaN here. This must be tested before the clamp,
        // because a NaN passes through it and has no valid conversion to int.
        if (!std::isfinite(row)) return std::nullopt;
        return static_cast<int>(std::clamp(row, 0.0, static_cast<double>(n - 1)));
    }
    // The classic arithmetic: the integer distance divided by the float step, in float.
    const float row = static_cast<float>(y - geometry.leafTop) / geometry.leafStep;
    if (!std::isfinite(row)) return std::nullopt;
    // Both ends are settled before the cast, so that it sees only values that fit. With leafTop
    // 20, a step of 8 and n = 10, y = 50 gives 3.75 and so row 3, while y = 100 gives 10 and is
    // held at row 9.
    if (row < 0.0f) return 0;
    if (row >= static_cast<float>(n - 1)) return n - 1;
    return static_cast<int>(row);
}

std::optional<std::vector<std::int16_t>> chooseZoomCluster(const MemberLists& clusters, int position) {
    const int n = clusters.positionCount();
    if (position < 0 || position >= n) return std::nullopt;
    for (int c = 0; c < n; ++c) {
        if (clusters.count(c) <= 2) continue;
        std::vector<std::int16_t> members = clusters.members(c);
        for (std::int16_t m : members) {
            if (m != position) continue;
            // Finding the position in a list of all n ends the search with nothing, since no
            // smaller cluster at this cut can hold it too.
            if (static_cast<int>(members.size()) >= n) return std::nullopt;
            return members;
        }
    }
    return std::nullopt;
}

Result<ClusterViewData> buildZoomView(const ClusterViewData& source, const std::vector<std::int16_t>& members,
                                      double threshold) {
    try {
        const Selection& s = source.selection;
        const int n = source.dendrogram.leafCount();
        const int a = static_cast<int>(members.size());
        // objectIndex is read by leaf number further down, so it needs an entry for each of the
        // source's leaves.
        if (s.objectIndex.size() < static_cast<std::size_t>(n)) return unfitView();
        auto leafOf = leavesOfPositions(source.dendrogram.leafOrder);
        if (!leafOf) return leafOf.error();
        // newPosition[p]: the place of source position p in the member list, -1 for a non-member.
        std::vector<int> newPosition(static_cast<std::size_t>(n), -1);
        for (int i = 0; i < a; ++i) {
            const int p = members[i];
            // A position listed twice would put one object into the zoom twice and leave its
            // merges with two possible places.
            if (p < 0 || p >= n || newPosition[p] >= 0) return unfitView();
            newPosition[p] = i;
        }

        ClusterViewData zoom;
        zoom.title = captionHead(source.title) + "(Zoom)";
        zoom.coefficient = source.coefficient;

        Selection& t = zoom.selection;
        t = zoomSelectionHeader(s);
        t.objectCount = a;
        // The object of a position is the source's object of that position's leaf. For a
        // monotone tree the members are consecutive leaves, so these are consecutive entries
        // of the source's list; taking them through the positions keeps each label with its
        // object also when an inversion made the cluster's leaves lie apart.
        t.objectIndex.resize(static_cast<std::size_t>(a));
        for (int i = 0; i < a; ++i) t.objectIndex[i] = s.objectIndex[(*leafOf)[members[i]]];
        FillLabels(t);

        zoom.dendrogram.leafOrder.resize(static_cast<std::size_t>(a));
        // The members already stand in the order they are to be drawn in, so leaf i of the zoom is
        // simply position i.
        for (int i = 0; i < a; ++i) zoom.dendrogram.leafOrder[i] = static_cast<std::int16_t>(i);
        const bool similarity = s.similarity == 1;
        for (const MergeStep& m : source.dendrogram.merges) {
            if (!belowCut(m.height, threshold, similarity)) break;
            if (m.first < 0 || m.first >= n || m.second < 0 || m.second >= n) return unfitView();
            const int first = newPosition[m.first];
            const int second = newPosition[m.second];
            // Both sides must be members, or the merge belongs to another branch. For the members
            // {1, 4, 6} the merge of 1 and 6 becomes (0, 2), and a merge of 2 and 3 is dropped.
            if (first >= 0 && second >= 0)
                zoom.dendrogram.merges.push_back(
                    MergeStep{static_cast<std::int16_t>(first), static_cast<std::int16_t>(second), m.height});
        }
        DropZeroDescriptors(t, s);
        return zoom;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

Result<std::optional<ClusterViewData>> buildZoom(const ClusterViewData& source, const DendrogramGeometry& geometry,
                                                 int x, int y) {
    try {
        const int n = source.dendrogram.leafCount();
        if (const LeafBlock* b = leafBlockAt(geometry, x, y)) {
            // A block shows none of its inner tree: the zoom is the whole block, cut just beyond
            // its farthest merge so that every merge inside it is copied.
            if (b->firstRow < 0 || b->lastRow >= n || b->count() <= 2 || b->count() >= n)
                return std::optional<ClusterViewData>();
            std::vector<std::int16_t> members;
            members.reserve(static_cast<std::size_t>(b->count()));
            // Rows of the block count leaves, whereas buildZoomView expects positions, hence the
            // step through leafOrder.
            for (int k = b->firstRow; k <= b->lastRow; ++k) members.push_back(source.dendrogram.leafOrder[k]);
            const bool similarity = source.selection.similarity == 1;
            // belowCut is strict, so cutting at the block's own height would lose its last merge.
            // The nearest double on the far side, upward for distances and downward for
            // similarities, lets that merge in and admits no other float height.
            const double beyond = std::nextafter(static_cast<double>(b->height),
                                                 similarity ? -std::numeric_limits<double>::infinity()
                                                            : std::numeric_limits<double>::infinity());
            auto zoom = buildZoomView(source, members, beyond);
            if (!zoom) return zoom.error();
            return std::optional<ClusterViewData>(std::move(*zoom));
        }
        // The same threshold chooses the cluster and later limits the merges copied for it, so the
        // two must not be computed apart.
        const double threshold = xToHeight(geometry, x);
        auto clusters = cutDendrogram(source.dendrogram, threshold, source.selection.similarity == 1);
        if (!clusters) return clusters.error();
        const auto row = leafRowAt(geometry, y, n);
        if (!row) return std::optional<ClusterViewData>();
        auto members = chooseZoomCluster(*clusters, source.dendrogram.leafOrder[*row]);
        // An empty optional inside a successful Result means there is nothing to open; an Error is
        // kept for real failures.
        if (!members) return std::optional<ClusterViewData>();
        auto zoom = buildZoomView(source, *members, threshold);
        if (!zoom) return zoom.error();
        return std::optional<ClusterViewData>(std::move(*zoom));
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

Result<std::vector<int>> clusterNumbersAt(const Dendrogram& dendrogram, double threshold, bool similarity) {
    try {
        const int n = dendrogram.leafCount();
        auto clusters = cutDendrogram(dendrogram, threshold, similarity);
        if (!clusters) return clusters.error();
        // Only the check is wanted here, not the inverse: a leaf order that is a permutation keeps
        // the indexing of head in the loop below within range.
        auto leafOf = leavesOfPositions(dendrogram.leafOrder);
        if (!leafOf) return leafOf.error();
        // head[p]: the cluster that holds position p, named by its smallest position.
        std::vector<int> head(static_cast<std::size_t>(n), -1);
        for (int c = 0; c < n; ++c)
            for (std::int16_t m : clusters->members(c)) head[m] = c;
        std::vector<int> number(static_cast<std::size_t>(n), 0);  // by head
        std::vector<int> groups(static_cast<std::size_t>(n), 0);  // by leaf
        int next = 0;
        for (int k = 0; k < n; ++k) {
            const int p = dendrogram.leafOrder[k];
            const int c = head[p] >= 0 ? head[p] : p;
            // 0 means not numbered yet, so a cluster gets its number when its first leaf is met.
            // With the leaf order {0, 2, 1, 3} and 0 and 2 joined, the leaves get 1, 1, 2, 3.
            if (number[c] == 0) number[c] = ++next;
            groups[k] = number[c];
        }
        return groups;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

}  // namespace tamix
