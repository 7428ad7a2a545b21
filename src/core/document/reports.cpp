/*
 * Writes two tab-separated text reports from a selection: the resemblances as a lower triangle,
 * and for each object the percentage of descriptors that are not zero. Each report has a form that
 * writes to a given writer and a form that takes a path and runs the first inside
 * writeTextFileWith. Labels are checked before anything is computed or written.
 */
#include "core/document/reports.h"

#include <new>

#include "core/document/resemblance.h"
#include "core/document/transform.h"
#include "core/output/number_format.h"

namespace tamix {
namespace {

Result<void> checkLabels(const Selection& selection) {
    // Surplus labels are accepted; the reports index only the first objectCount.
    if (selection.objectCount < 0 || selection.labels.size() < static_cast<std::size_t>(selection.objectCount))
        return Error{ErrorCode::Invalid, "The selection's labels are not filled", 0};
    return {};
}

}  // namespace

Result<void> writeResemblanceReport(const Selection& selection, const OptionSettings& settings, TextWriter& out,
                                    Progress* progress) {
    try {
        if (auto ok = checkLabels(selection); !ok) return ok;
        // A copy takes the similarity flag the computation sets, so the view keeps its own.
        Selection working = selection;
        auto resemblance = computeResemblance(working, settings, progress);
        const int n = selection.objectCount;
        // Comes before the result is checked, so the caption is replaced after a failed
        // computation too.
        if (progress && n >= 2) progress->caption("TAMIX");
        if (!resemblance) return resemblance.error();
        const ResemblanceMatrix& matrix = resemblance->matrix;

        // The last object heads no column, because it is never the smaller index of a pair:
        // objects A, B, C give the headings A and B.
        std::string text = formatInt(n) + "\n\n\t";
        for (int i = 0; i + 1 < n; ++i) text += selection.labels[i] + "\t";
        text += "\n";
        out.put(text);
        // Row i holds its i pairs with earlier objects, so the first object has no row; for A, B,
        // C the row of C holds (A,C), then (B,C).
        for (int i = 1; i < n; ++i) {
            text = selection.labels[i] + "\t";
            for (int j = 0; j < i; ++j) text += formatG(static_cast<double>(matrix.AtPair(j, i)), 5) + "\t";
            text += "\n";
            out.put(text);
        }
        return {};
    } catch (const std::bad_alloc&) {
        // Copying the selection and growing the strings can throw; the caller gets an Error
        // instead.
        return notEnoughMemory();
    }
}

Result<void> writeResemblanceReport(const Selection& selection, const OptionSettings& settings, const std::string& path,
                                    Progress* progress) {
    return writeTextFileWith(path, [&](TextWriter& out) {
        return writeResemblanceReport(selection, settings, out, progress);
    });
}

Result<void> writeFrequencyReport(const Selection& selection, const OptionSettings& settings, TextWriter& out) {
    try {
        if (auto ok = checkLabels(selection); !ok) return ok;
        auto x = Transform(selection, settings);
        if (!x) return x.error();
        const int m = selection.descriptorCount;
        // Zeros are counted after the transformation, in a table indexed by descriptor first, then
        // object; 3 non-zero values among 4 descriptors give 75.
        for (int i = 0; i < selection.objectCount; ++i) {
            int nonZero = 0;
            for (int j = 0; j < m; ++j)
                if (x->At(j, i) != 0.0f) ++nonZero;
            // Without descriptors no object has a non-zero one: 0, not 0/0.
            const double percent = m > 0 ? static_cast<double>(nonZero) / m * 100.0 : 0.0;
            out.put(selection.labels[i] + "\t" + formatFixed(percent, 5) + "\n");
        }
        return {};
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

Result<void> writeFrequencyReport(const Selection& selection, const OptionSettings& settings, const std::string& path) {
    return writeTextFileWith(path, [&](TextWriter& out) { return writeFrequencyReport(selection, settings, out); });
}

}  // namespace tamix
