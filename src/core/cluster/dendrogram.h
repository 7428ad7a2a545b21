#pragma once
// The result of one agglomeration of n objects: the leaves from top to bottom and the merges in
// the order they were made.
//
// Positions 0 .. n-1 are the objects' places in the selection as it was when the agglomeration
// began. A cluster is named by the smallest position among its members: when p < q merge, the
// result keeps the name p and q is retired. Position 0 therefore names the last cluster and is
// always the first leaf.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/document/selection.h"
#include "core/base/result.h"

namespace tamix {

struct MergeStep {
    std::int16_t first = 0;   // the cluster that absorbs the other: the smaller position
    std::int16_t second = 0;  // the absorbed cluster: the larger position
    float height = 0.0f;      // the merge's resemblance; for Ward on distances the running total

    bool operator==(const MergeStep&) const = default;
};

struct Dendrogram {
    std::vector<std::int16_t> leafOrder;  // entry k: the position of leaf k, counted from the top
    // n - 1 steps after an agglomeration; a zoom whose copy an inversion stopped early has fewer.
    std::vector<MergeStep> merges;

    int leafCount() const { return static_cast<int>(leafOrder.size()); }
};

// The member lists that replaying merges in order builds. The list of a cluster is its first
// member's list followed by the absorbed cluster's list, so it always starts with the cluster's
// own (smallest) position and lists the members in leaf order.
class MemberLists {
public:
    // Replays the merges over n positions. A merge for which join(step) is true appends the
    // absorbed cluster's list to the absorbing one's (a cluster not yet met counts as the list of
    // itself) and empties the absorbed one. Any other merge only makes each of its two clusters
    // that has not been met a list of itself. Merges that do not fit n positions, name a retired
    // cluster or have first >= second are refused.
    static Result<MemberLists> replay(const std::vector<MergeStep>& merges, int n,
                                      const std::function<bool(const MergeStep&)>& join);

    int positionCount() const { return static_cast<int>(m_count.size()); }
    // The number of members of the cluster named position; 0 when it names no cluster now.
    int count(int position) const { return m_count[static_cast<std::size_t>(position)]; }
    std::vector<std::int16_t> members(int position) const;

private:
    std::vector<std::int32_t> m_count;
    std::vector<std::int32_t> m_next;  // the member after this one in its list; -1 at the end
    std::vector<std::int32_t> m_tail;  // the last member of the list this position heads
};

// The leaf order of a complete set of n - 1 merges: the list of position 0 after every merge is
// joined. Refused when the merges do not join all n positions.
Result<std::vector<std::int16_t>> leafOrderOf(const std::vector<MergeStep>& merges, int n);

// The last step of every agglomeration: sets the dendrogram's leaf order from its merges and
// reorders the selection's objects (and labels) into it. The selection changes only on success.
Result<void> orderLeaves(Dendrogram& dendrogram, int n, Selection& selection);

}  // namespace tamix
