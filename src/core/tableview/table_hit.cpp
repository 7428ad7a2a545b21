/*
 * Turns a pointer position into an object and descriptor of a drawn table, and such a place into
 * status text. tableCellAt inverts the geometry the drawing stored in TableLayoutInfo, so that
 * info and the frame must come from the same drawing. Its TableHit then goes to tableRowText,
 * which hands over to tableCellText unless rows are shaded groups of several objects. Nothing here
 * keeps state.
 */
#include "core/tableview/table_hit.h"

#include <algorithm>
#include <cmath>

#include "core/output/label_rows.h"
#include "core/output/number_format.h"

namespace tamix {

std::optional<TableHit> tableCellAt(const TableLayoutInfo& info, const DrawingFrame& frame, int objects,
                                    int descriptors, PointerAt p) {
    if (objects <= 0 || info.lineStep == 0.0 || !std::isfinite(info.lineStep)) return std::nullopt;
    // With a negative frame height the y values fall down the page and bandTop is the larger one,
    // hence the ordering before the test.
    const double low = std::min(info.bandTop, info.bandBottom), high = std::max(info.bandTop, info.bandBottom);
    if (p.y < low || p.y > high || p.x < frame.originX || p.x > frame.originX + frame.width) return std::nullopt;
    // Offset and step share their sign in both y directions, so the quotient counts lines
    // downward: first line at 10, step 20, y 55 gives 2.25, row 2. Scrolling is already in
    // firstLineTop.
    const double row = std::floor((p.y - info.firstLineTop) / info.lineStep);
    // The negated test also rejects NaN, and both bounds are checked before the cast to int.
    if (!(row >= 0.0) || row >= objects) return std::nullopt;
    TableHit hit;
    hit.object = static_cast<int>(row);
    // Where one label in k is drawn, the pointer on a label's text means that label's object.
    if (info.labelsEvery > 1 && p.x < info.barsLeft)
        hit.object = nearestLabelledRow((p.y - info.firstLineTop) / info.lineStep - 0.5, info.labelsEvery, objects);
    // The drawing divides the width by descriptors + 1, so the last column is empty and keeps
    // descriptor -1 while the object still counts.
    if (p.x >= info.barsLeft && info.columnWidth > 0.0) {
        const double column = std::floor((p.x - info.barsLeft) / info.columnWidth);
        if (column >= 0.0 && column < descriptors) hit.descriptor = static_cast<int>(column);
    }
    return hit;
}

std::optional<LineBand> tableLineBand(const TableLayoutInfo& info, int objects, int o) {
    if (o < 0 || o >= objects || info.lineStep == 0.0) return std::nullopt;
    const double a = info.firstLineTop + o * info.lineStep, b = a + info.lineStep;
    return LineBand{std::min(a, b), std::max(a, b)};
}

std::string tableCellText(const TableGraphic& graphic, const TableHit& hit, int group) {
    const Selection& s = graphic.selection;
    if (hit.object < 0 || hit.object >= s.objectCount || hit.object >= static_cast<int>(s.labels.size())) return {};
    std::string text = s.labels[hit.object];
    const int d = hit.descriptor;
    if (d >= 0 && d < s.descriptorCount && d < static_cast<int>(s.descriptorIndex.size()) && s.document) {
        const std::vector<std::string>& names = s.columnAnalysis() ? s.document->rowLabels : s.document->columnLabels;
        const int i = s.descriptorIndex[d];
        text += ": " + (i >= 0 && i < static_cast<int>(names.size()) ? names[i]
                                                                     : std::string("descriptor " + formatInt(d + 1)));
        // Widened to 64 bits before multiplying, since descriptors times objects can exceed int.
        // Without a stored value the text ends at the name.
        if (graphic.transformed.count() > static_cast<std::int64_t>(d) * s.objectCount + hit.object) {
            const float v = graphic.transformed.At(d, hit.object);
            text += " " + (std::isfinite(v) ? formatG(v, 6) : std::string("(no value)"));
        }
    }
    if (group > 0) text += (d >= 0 ? ", group " : ": group ") + formatInt(group);
    return text;
}

RowObjects shadedRowObjects(int objects, int objectsPerRow, int o) {
    const int per = std::max(1, objectsPerRow);
    // Integer division rounds down to the row's first object: with 34 objects, 10 a row, object 27
    // gives 20 to 30, and object 33 gives the short row 30 to 34.
    const int first = std::clamp(o, 0, std::max(0, objects - 1)) / per * per;
    return RowObjects{first, std::min(objects, first + per)};
}

std::string tableRowText(const TableGraphic& graphic, const TableHit& hit, int objectsPerRow, int group) {
    const Selection& s = graphic.selection;
    if (objectsPerRow <= 1) return tableCellText(graphic, hit, group);
    if (hit.object < 0 || hit.object >= s.objectCount) return {};
    const RowObjects row = shadedRowObjects(s.objectCount, objectsPerRow, hit.object);
    const auto label = [&](int o) { return o < static_cast<int>(s.labels.size()) ? s.labels[o] : std::string(); };
    std::string text = label(row.first) + " to " + label(row.end - 1) + " (" + formatInt(row.end - row.first) +
                       " objects)";
    const int d = hit.descriptor;
    // The mean may read any object of the column, so the whole column must be present.
    if (d >= 0 && d < s.descriptorCount && d < static_cast<int>(s.descriptorIndex.size()) && s.document &&
        graphic.transformed.count() >= static_cast<std::int64_t>(d + 1) * s.objectCount) {
        const std::vector<std::string>& names = s.columnAnalysis() ? s.document->rowLabels : s.document->columnLabels;
        const int i = s.descriptorIndex[d];
        text += ": " + (i >= 0 && i < static_cast<int>(names.size()) ? names[i]
                                                                     : std::string("descriptor " + formatInt(d + 1)));
        double mean = 0.0;
        // The same function chooses the cell's shade, so text and shade agree; non-finite values
        // are left out of the mean.
        text += densityRowMean(graphic.transformed, d, row.first, row.end, mean) ? " mean " + formatG(mean, 6)
                                                                                 : std::string(" (no value)");
    }
    if (group > 0) text += (d >= 0 ? ", group " : ": group ") + formatInt(group);
    return text;
}

}  // namespace tamix
