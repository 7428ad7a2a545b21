/*
 * Turns a wanted number of groups into a cut height for a dendrogram, and lists or colours objects
 * by the groups a cut makes. Merge heights become sorted keys in which smaller means closer, so
 * distances and similarities share one search: k groups from n leaves need a threshold that passes
 * exactly n - k merges. A candidate is confirmed through clusterNumbersAt, the call that the
 * report and the colouring also use. The level functions then narrow the result to heights that
 * can serve as a cut line, refusing 0, and negative levels unless some merge lies below 0.
 */
#include "core/cluster/cluster_groups.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <optional>

#include "core/cluster/cluster_zoom.h"
#include "core/output/number_format.h"
#include "core/output/text_writer.h"

namespace tamix {

// Similarities are negated so that the closest merge has the smallest key in both cases; a
// threshold found among these keys must be negated back before use.
std::vector<double> closenessKeys(const Dendrogram& dendrogram, bool similarity) {
    std::vector<double> keys;
    keys.reserve(dendrogram.merges.size());
    for (const MergeStep& m : dendrogram.merges) {
        const double key = similarity ? -static_cast<double>(m.height) : static_cast<double>(m.height);
        // A NaN would break the ordering std::sort relies on, and no finite threshold could reach
        // a key of plus infinity. The result can therefore be shorter than the list of merges,
        // while minus infinity stays in.
        if (std::isnan(key) || key == std::numeric_limits<double>::infinity()) continue;
        keys.push_back(key);
    }
    // keyPassing compares neighbours, so the order matters; merges need not come in order of
    // height, as centroid linkage shows.
    std::sort(keys.begin(), keys.end());
    return keys;
}

namespace {

// The step grows with the key because adding 1 to a very large double, such as 1e20, would leave
// it unchanged. A key of 0.9 moves up to 1.9, one of 50 to 100.
double awayFrom(double key, double direction) { return key + direction * std::max(1.0, std::abs(key)); }

// The threshold key that passes exactly the j closest keys, when one does. The keys come from
// floats, so the middle of two different ones lies strictly between them.
std::optional<double> keyPassing(const std::vector<double>& keys, std::size_t j) {
    // With keys 0.2, 0.5, 0.5, 0.9: j = 0 gives -0.8, j = 1 gives 0.35, j = 2 falls inside the tie
    // and gives nothing, j = 3 gives 0.7 and j = 4 gives 1.9.
    const double minusInf = -std::numeric_limits<double>::infinity();
    if (keys.empty()) return j == 0 ? std::optional<double>(0.0) : std::nullopt;
    if (j == 0) return keys.front() == minusInf ? minusInf : awayFrom(keys.front(), -1.0);
    if (j == keys.size()) return keys.back() == minusInf ? 0.0 : awayFrom(keys.back(), 1.0);
    if (j > keys.size()) return std::nullopt;
    const double below = keys[j - 1];
    const double above = keys[j];
    if (!(below < above)) return std::nullopt;  // a tie: both are passed or neither
    // The midpoint formula would add plus infinity to minus infinity here and yield NaN.
    if (below == minusInf) return awayFrom(above, -1.0);
    return below + (above - below) / 2.0;
}

}  // namespace

// Expects ascending counts without repeats, as possibleGroupCounts makes them: 1, 2, 4, 5 becomes
// "1-2, 4-5". An empty list gives an empty text.
std::string countRanges(const std::vector<int>& counts) {
    std::string text;
    for (std::size_t i = 0; i < counts.size();) {
        std::size_t j = i;
        while (j + 1 < counts.size() && counts[j + 1] == counts[j] + 1) ++j;
        if (!text.empty()) text += ", ";
        text += formatInt(counts[i]);
        if (j > i) text += "-" + formatInt(counts[j]);
        i = j + 1;
    }
    return text;
}

namespace {

Error noCut(std::string text) { return Error{ErrorCode::Invalid, std::move(text), 0}; }

}  // namespace

Result<std::string> groupsReportText(const ClusterViewData& view, double threshold) {
    try {
        auto groups = clusterNumbersAt(view.dendrogram, threshold, view.selection.similarity != 0);
        if (!groups) return groups.error();
        // Labels and group numbers are paired by position, so each group number needs a label;
        // surplus labels are ignored.
        if (view.selection.labels.size() < groups->size())
            return Error{ErrorCode::Invalid, "The cluster view has fewer labels than leaves", 0};
        std::string text;
        for (std::size_t k = 0; k < groups->size(); ++k)
            text += view.selection.labels[k] + "\t" + formatInt((*groups)[k]) + "\n";
        return text;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

Result<void> writeGroupsReport(const std::string& path, const ClusterViewData& view, double threshold) {
    return writeMadeTextFile(path, [&] { return groupsReportText(view, threshold); });
}

std::vector<int> possibleGroupCounts(const Dendrogram& dendrogram, bool similarity) {
    const int n = dendrogram.leafCount();
    const std::vector<double> keys = closenessKeys(dendrogram, similarity);
    std::vector<int> counts;
    // j runs down from all keys to none, which makes the counts ascend. Five leaves with keys 0.2,
    // 0.5, 0.5, 0.9 give 1, 2, 4 and 5; 3 is left out because of the tie. The decrement inside the
    // test lets the unsigned j reach 0 without wrapping in the body.
    for (std::size_t j = keys.size() + 1; j-- > 0;)
        if (n - static_cast<int>(j) >= 1 && keyPassing(keys, j)) counts.push_back(n - static_cast<int>(j));
    return counts;
}

Result<double> cutForGroupCount(const Dendrogram& dendrogram, int k, bool similarity) {
    try {
        const int n = dendrogram.leafCount();
        if (k < 1) return noCut("No cut gives fewer than one group");
        if (k > n)
            return noCut("No cut gives " + formatInt(k) + " groups: the dendrogram has " + formatInt(n) + " objects");
        const std::vector<double> keys = closenessKeys(dendrogram, similarity);
        // The range checks above keep n - k between 0 and n - 1, so the conversion to an unsigned
        // type cannot wrap.
        const auto key = keyPassing(keys, static_cast<std::size_t>(n - k));
        const auto impossible = [&] {
            return noCut("No cut gives exactly " + formatInt(k) +
                         " groups, since merges of equal height are cut together; possible numbers of groups: " +
                         countRanges(possibleGroupCounts(dendrogram, similarity)));
        };
        if (!key) return impossible();
        const double threshold = similarity ? -*key : *key;
        // The count by the zoom's own rule, so that the cut found is the cut the report uses.
        auto groups = clusterNumbersAt(dendrogram, threshold, similarity);
        if (!groups) return groups.error();
        // The highest group number is taken as the number of groups. The empty case is handled
        // apart because max_element would return the end iterator, which must not be dereferenced.
        const int made = groups->empty() ? 0 : *std::max_element(groups->begin(), groups->end());
        if (made != k) return impossible();
        return threshold;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

// One negative height is enough to make negative cut levels acceptable; NaN heights compare false
// and do not count.
bool cutsBelowZero(const ClusterViewData& view) {
    for (const MergeStep& m : view.dendrogram.merges)
        if (m.height < 0.0f) return true;
    return false;
}

Result<double> checkCutLevel(const ClusterViewData& view, double level) {
    const bool below = cutsBelowZero(view);
    if (level > 0.0 || (level < 0.0 && below)) return level;
    if (level == 0.0)
        return noCut(std::string("A cut at height 0 is no cut: give a height ") +
                     (below ? "above or below 0." : "above 0."));
    return noCut("The heights of " + view.title + " are never below 0: a cut lies above height 0.");
}

Result<double> cutLevelForGroupCount(const ClusterViewData& view, int k) {
    return cutLevelForGroupCount(view.dendrogram, k, view.selection.similarity != 0, cutsBelowZero(view));
}

// Narrows cutForGroupCount to levels usable as a cut line. With belowZero any level but 0 passes;
// otherwise it must be positive, and a level at or under 0 gets one replacement attempt. Errors
// from the search are returned unchanged.
Result<double> cutLevelForGroupCount(const Dendrogram& dendrogram, int k, bool similarity, bool belowZero) {
    Result<double> level = cutForGroupCount(dendrogram, k, similarity);
    if (belowZero) {
        if (level && *level == 0.0)
            return noCut("No cut line away from height 0 gives exactly " + formatInt(k) + " groups.");
        return level;
    }
    // Distances with lowest height 0.4 and k equal to the number of objects first give 0.4 - 1 =
    // -0.6, which becomes 0.2. Similarities 0.9 and 0.3 with k = 1 first give -0.7, which becomes
    // 0.15.
    if (level && !(*level > 0.0)) {
        // The cut below every merge lies a whole unit beyond the least close (at 0 or under it):
        // that of as many groups as objects for distances, of one group for similarities. Half
        // the lowest height cuts the same and is a level the window can hold.
        double lowest = std::numeric_limits<double>::infinity();
        for (const MergeStep& m : dendrogram.merges)
            if (m.height < lowest) lowest = m.height;
        // With no merges the lowest height is still infinite, and with one at 0 there is no room
        // beneath it; both cases fall through to the error below.
        if (lowest > 0.0 && std::isfinite(lowest)) {
            auto groups = clusterNumbersAt(dendrogram, lowest / 2.0, similarity);
            if (!groups) return groups.error();
            const int made = groups->empty() ? 0 : *std::max_element(groups->begin(), groups->end());
            // Half the lowest height is accepted only if it really makes k groups, since the level
            // being replaced may have belonged to another count.
            if (made == k) return lowest / 2.0;
        }
    }
    if (level && !(*level > 0.0)) return noCut("No cut line above height 0 gives exactly " + formatInt(k) + " groups.");
    return level;
}

std::string groupsLegend(const std::string& title, double level) {
    return "Groups of " + title + " at " + formatG(level, 6);
}

Result<ObjectColouring> groupColouring(const ClusterViewData& source, const Selection& target) {
    ObjectColouring out;
    const Selection& s = source.selection;
    // A source without a cut, or one from another document or the other direction of analysis,
    // yields an empty colouring and not an error.
    if (!s.hasCut() || s.document != target.document || s.columnAnalysis() != target.columnAnalysis()) return out;
    try {
        auto groups = clusterNumbersAt(source.dendrogram, s.level, s.similarity != 0);
        if (!groups) return groups.error();
        // The shortest of the three lengths bounds the loops, so no index runs past the groups or
        // the object list.
        const int n = std::min(
            {static_cast<int>(groups->size()), s.objectCount, static_cast<int>(s.objectIndex.size())});
        // The group of every table row (or column) the cluster window holds; 0 for the others.
        int limit = 0;
        for (int k = 0; k < n; ++k) limit = std::max(limit, s.objectIndex[k] + 1);
        // The target's indices count towards the limit too, because they are looked up in the same
        // table. Source indices 2 and 5 with target indices 5 and 7 need 8 entries; the target
        // objects then get the group of 5, and 0 for 7.
        for (int k = 0; k < std::min(target.objectCount, static_cast<int>(target.objectIndex.size())); ++k)
            limit = std::max(limit, target.objectIndex[k] + 1);
        std::vector<int> groupOfIndex(static_cast<std::size_t>(limit), 0);
        for (int k = 0; k < n; ++k)
            if (s.objectIndex[k] >= 0) groupOfIndex[s.objectIndex[k]] = (*groups)[k];
        const int m = std::min(target.objectCount, static_cast<int>(target.objectIndex.size()));
        // A negative object count is raised to 0 first, as it would otherwise convert to an
        // enormous size.
        out.colours.assign(static_cast<std::size_t>(std::max(0, m)), kBlack);
        out.groups.assign(static_cast<std::size_t>(std::max(0, m)), 0);
        for (int k = 0; k < m; ++k) {
            // Objects without a table index keep the black and the group 0 assigned above.
            if (target.objectIndex[k] < 0) continue;
            out.groups[k] = groupOfIndex[target.objectIndex[k]];
            out.colours[k] = groupColour(out.groups[k]);
        }
        out.legend = groupsLegend(source.title, s.level);
        return out;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

}  // namespace tamix
