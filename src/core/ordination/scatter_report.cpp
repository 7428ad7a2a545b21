/*
 * Builds the whole report as one string in memory, then passes it to the file writer and returns
 * that writer's result unchanged.
 */
#include "core/ordination/scatter_report.h"

#include <algorithm>

#include "core/output/number_format.h"
#include "core/output/text_writer.h"

namespace tamix {

std::string scatterReportText(const ScatterViewData& view) {
    std::string text = captionHead(view.caption);
    const Ordination& ord = view.ordination;
    // Stops at the shortest of the four lengths: 5 objects with only 3 labels give 3 lines, not a
    // read past the labels.
    const int count = std::min({view.selection.objectCount, static_cast<int>(view.selection.labels.size()),
                                ord.objectCount(), static_cast<int>(ord.scores[1].size())});
    for (int k = 0; k < count; ++k) {
        text += "\n" + view.selection.labels[k] + "\t";
        text += formatFixed(ord.scores[0][k], 4) + "\t";
        text += formatFixed(ord.scores[1][k], 4) + "\t";
    }
    return text;
}

Result<void> writeScatterReport(const std::string& path, const ScatterViewData& view) {
    return writeTextFile(path, scatterReportText(view));
}

}  // namespace tamix
