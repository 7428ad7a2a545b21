/*
 * Builds the axis table of a scatter view as one string, which the file function supplies to the
 * text writer through a callable. The view is checked before any text is made, and a bad
 * descriptor index found later returns an error in place of the partial string.
 */
#include "core/ordination/axes_report.h"

#include <new>

#include "core/output/number_format.h"
#include "core/output/text_writer.h"

namespace tamix {

Result<std::string> axesReportText(const ScatterViewData& view) {
    try {
        const Ordination& ord = view.ordination;
        const Selection& s = view.selection;
        if (!ord.hasLoadings) return Error{ErrorCode::Invalid, "A zoom window has no loadings to report", 0};
        // The second axis's loadings are measured separately because descriptorCount() looks at
        // the first axis alone; the descriptor loop below indexes both unchecked.
        if (!s.document || s.descriptorIndex.size() < static_cast<std::size_t>(s.descriptorCount) ||
            ord.descriptorCount() < s.descriptorCount || static_cast<int>(ord.loadings[1].size()) < s.descriptorCount)
            return Error{ErrorCode::Invalid, "The loadings do not fit the view's descriptors", 0};
        // Descriptors are table columns in row analysis and table rows in column analysis.
        const std::vector<std::string>& names = s.columnAnalysis() ? s.document->rowLabels : s.document->columnLabels;
        std::string text = captionHead(view.caption) + "\n";
        text += "axis\teigenvalue\tpercent\tcumulative\n";
        double cumulative = 0.0;
        for (int axis = 0; axis < 2; ++axis) {
            const double percent = axisSharePercent(ord, axis);
            // Sums unrounded shares: 33.334 twice prints 33.33 and 33.33, then 66.67 cumulative. A
            // NaN share makes the sum NaN too.
            cumulative += percent;
            text += formatInt(axis + 1) + "\t" + formatG(ord.eigenvalue[axis], 7) + "\t" + formatSharePercent(percent) +
                    "\t" + formatSharePercent(cumulative) + "\n";
        }
        text += "trace\t" + formatG(ord.trace, 7) + "\n";
        text += "descriptor\taxis 1\taxis 2\n";
        for (int d = 0; d < s.descriptorCount; ++d) {
            const int index = s.descriptorIndex[d];
            if (index < 0 || static_cast<std::size_t>(index) >= names.size())
                return Error{ErrorCode::Invalid, "The loadings do not fit the view's descriptors", 0};
            // Names go by table index, loadings by view position: with descriptorIndex {4, 7}, the
            // second line pairs names[7] with loadings[..][1].
            text += names[index] + "\t" + formatFixed(ord.loadings[0][d], 4) + "\t" +
                    formatFixed(ord.loadings[1][d], 4) + "\n";
        }
        return text;
    } catch (const std::bad_alloc&) {
        // Growing the string can throw; callers get an error result instead.
        return notEnoughMemory();
    }
}

Result<void> writeAxesReport(const std::string& path, const ScatterViewData& view) {
    return writeMadeTextFile(path, [&] { return axesReportText(view); });
}

}  // namespace tamix
