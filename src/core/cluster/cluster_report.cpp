/*
 * Lists a dendrogram's merges as text once the leaf order and the labels are found to fit each
 * other. Merges name their clusters by position while labels are stored by leaf, so the leaf order
 * is first inverted and every name is then looked up through that inverse.
 */
#include "core/cluster/cluster_report.h"

#include <new>
#include <vector>

#include "core/output/number_format.h"
#include "core/output/text_writer.h"
#include "core/base/caption.h"

namespace tamix {

Result<std::string> clusterReportText(const ClusterViewData& view) {
    try {
        const Error unfit{ErrorCode::Invalid, "The dendrogram does not fit the view's objects", 0};
        const auto& leafOrder = view.dendrogram.leafOrder;
        const int n = static_cast<int>(leafOrder.size());
        if (view.selection.labels.size() < leafOrder.size()) return unfit;
        // Maps a position of the merge steps to its leaf, whose label is labels[leaf].
        std::vector<int> leafOf(static_cast<std::size_t>(n), -1);
        for (int k = 0; k < n; ++k) {
            const int p = leafOrder[k];
            // With n entries in range and none repeated, every slot gets filled, so no -1 is left
            // to index the labels with. The order {2, 0, 1} gives leafOf {1, 2, 0}.
            if (p < 0 || p >= n || leafOf[p] >= 0) return unfit;
            leafOf[p] = k;
        }
        std::string text = captionHead(view.title) + "\n";
        for (const MergeStep& m : view.dendrogram.merges) {
            if (m.first < 0 || m.first >= n || m.second < 0 || m.second >= n) return unfit;
            text += view.selection.labels[leafOf[m.first]];
            text += '\t';
            text += view.selection.labels[leafOf[m.second]];
            text += '\t';
            text += formatFixed(static_cast<double>(m.height), 4, 9);
            text += '\n';
        }
        return text;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

Result<void> writeClusterReport(const std::string& path, const ClusterViewData& view) {
    return writeMadeTextFile(path, [&] { return clusterReportText(view); });
}

}  // namespace tamix
