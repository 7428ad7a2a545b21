/*
 * Turns an ordered list of merges into member lists, and those into the order of the leaves. The
 * replay threads positions into linked lists held in parallel arrays, so joining two clusters
 * moves no members. The leaf order is the list of position 0 once every merge is joined, and it is
 * then applied to the selection's objects.
 */
#include "core/cluster/dendrogram.h"

#include <new>
#include <utility>

#include "core/document/huge_array.h"
#include "core/document/selection_ops.h"

namespace tamix {

namespace {

Error unfitMerges() { return Error{ErrorCode::Invalid, "The merge steps do not fit the objects", 0}; }

}  // namespace

Result<MemberLists> MemberLists::replay(const std::vector<MergeStep>& merges, int n,
                                        const std::function<bool(const MergeStep&)>& join) {
    if (n < 0) return unfitMerges();
    MemberLists lists;
    if (auto r = tryResize(lists.m_count, n); !r) return r.error();
    if (auto r = tryResize(lists.m_next, n); !r) return r.error();
    if (auto r = tryResize(lists.m_tail, n); !r) return r.error();
    // A count of 0 means not yet met or already absorbed, so retirement needs its own flag.
    std::vector<char> retired;
    if (auto r = tryResize(retired, n); !r) return r.error();

    auto& count = lists.m_count;
    auto& next = lists.m_next;
    auto& tail = lists.m_tail;
    const auto meet = [&](int x) {
        if (count[x] == 0) {
            count[x] = 1;
            next[x] = -1;
            tail[x] = x;
        }
    };
    for (const MergeStep& step : merges) {
        const int p = step.first;
        const int q = step.second;
        // A retired cluster met again would link a list into itself; refuse such input.
        if (p < 0 || q >= n || p >= q || retired[p] || retired[q]) return unfitMerges();
        // Set even when join declines the merge: q then keeps its list, but no later step may name
        // it.
        retired[q] = 1;
        meet(p);
        meet(q);
        if (!join(step)) continue;
        // With lists 0, 2 and 1, 3, merging 0 and 1 sets next[2] = 1 and tail[0] = 3, giving 0, 2,
        // 1, 3.
        next[tail[p]] = q;
        tail[p] = tail[q];
        count[p] += count[q];
        count[q] = 0;
    }
    return lists;
}

std::vector<std::int16_t> MemberLists::members(int position) const {
    std::vector<std::int16_t> list;
    const int c = count(position);
    list.reserve(static_cast<std::size_t>(c));
    // The count ends the walk, so a position with count 0 gives an empty list.
    for (int x = position, k = 0; k < c; x = m_next[x], ++k) list.push_back(static_cast<std::int16_t>(x));
    return list;
}

Result<std::vector<std::int16_t>> leafOrderOf(const std::vector<MergeStep>& merges, int n) {
    auto lists = MemberLists::replay(merges, n, [](const MergeStep&) { return true; });
    if (!lists) return lists.error();
    // n is tested first because count(0) needs at least one entry.
    if (n < 1 || lists->count(0) != n) return unfitMerges();
    try {
        return lists->members(0);
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

Result<void> orderLeaves(Dendrogram& dendrogram, int n, Selection& selection) {
    auto order = leafOrderOf(dendrogram.merges, n);
    if (!order) return order.error();
    // Reordered in a copy, so that a failure here leaves the caller's selection whole.
    Selection ordered = selection;
    for (int k = 0; k < n; ++k) ordered.objectIndex[k] = selection.objectIndex[(*order)[k]];
    FillLabels(ordered);
    selection = std::move(ordered);
    dendrogram.leafOrder = std::move(*order);
    return {};
}

}  // namespace tamix
