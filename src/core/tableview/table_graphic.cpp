// Building the table view's data. Kept apart from the drawing, which needs nothing but the data.
#include <new>

#include "core/document/selection_ops.h"
#include "core/document/transform.h"
#include "core/tableview/table_layout.h"

namespace tamix {

std::string tableCaption(const std::string& path, const OptionSettings& settings) {
    return BaseName(path) + ":" + OrientationLetter(settings) + "Tb" + TransformationCode(settings.transformation);
}

// A null source means the whole table is taken; otherwise the given selection is copied with the
// settings and the source stays unchanged.
Result<TableGraphic> buildTableGraphic(const DataTable& table, const Selection* source,
                                       const OptionSettings& settings) {
    try {
        TableGraphic g;
        if (source) {
            auto s = CopySelection(*source, settings);
            if (!s) return s.error();
            g.selection = std::move(*s);
        } else {
            auto s = makeFullSelection(table, settings);
            if (!s) return s.error();
            g.selection = std::move(*s);
        }
        // The graphic only borrows the table: tableCellText later reads descriptor names through
        // this pointer, so the table must outlive the graphic.
        g.selection.document = &table;
        FillLabels(g.selection);
        auto t = Transform(g.selection, settings);
        if (!t) return t.error();
        g.transformed = std::move(*t);
        // The range comes from the transformed values, which the bars show. With no finite value
        // the minimum stays above the maximum, and the drawing then leaves the bars out.
        findValueRange(g.transformed, g.selection.descriptorCount, g.selection.objectCount, g.valueMin, g.valueMax);
        g.caption = tableCaption(table.path, settings);
        return g;
    } catch (const std::bad_alloc&) {
        return notEnoughMemory();
    }
}

}  // namespace tamix
