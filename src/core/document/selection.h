#pragma once
// What one view analyses: its objects and descriptors as table row and column numbers, seen in
// one orientation. In row analysis objects are table rows and descriptors table columns; in
// column analysis the roles are exchanged.
#include <cstdint>
#include <string>
#include <vector>

#include "core/app/option_settings.h"
#include "core/document/data_table.h"

namespace tamix {

struct Selection {
    int descriptorCount = 0;
    int objectCount = 0;
    std::vector<std::int16_t> descriptorIndex;    // table column (rows) or row (columns) per descriptor
    std::vector<std::int16_t> objectIndex;        // table row (rows) or column (columns) per object
    Orientation orientation = Orientation::Rows;  // the orientation setting when it was made
    std::int16_t similarity = 0;                  // 1 when the view's resemblance is a similarity
    double level = 0.0;                           // cut level of a cluster view; 0: no cut
    std::vector<std::string> labels;              // the objects' labels, in object order
    const DataTable* document = nullptr;          // the table selected from
    int maxLabelLength = -1;                      // length of the longest label; -1 until filled

    bool columnAnalysis() const { return orientation == Orientation::Columns; }
    // Whether a cluster view holds a cut. Its level is below 0 only in a tree with merges
    // below 0; the cluster window and the batch tool never set it so elsewhere.
    bool hasCut() const { return level != 0.0 && level == level; }
};

// Every operation that reads the table through a selection checks it first, so that an index
// list that does not match its counts or its table is refused instead of read out of bounds.
inline Result<void> checkSelection(const Selection& s) {
    const auto bad = [] { return Error{ErrorCode::Invalid, "The selection does not fit its table", 0}; };
    if (!s.document) return Error{ErrorCode::Invalid, "The selection has no table", 0};
    if (s.descriptorCount < 0 || s.objectCount < 0) return bad();
    if (s.descriptorIndex.size() < static_cast<std::size_t>(s.descriptorCount)) return bad();
    if (s.objectIndex.size() < static_cast<std::size_t>(s.objectCount)) return bad();
    const int objectLimit = s.columnAnalysis() ? s.document->columns : s.document->rows;
    const int descriptorLimit = s.columnAnalysis() ? s.document->rows : s.document->columns;
    for (int o = 0; o < s.objectCount; ++o)
        if (s.objectIndex[o] < 0 || s.objectIndex[o] >= objectLimit) return bad();
    for (int d = 0; d < s.descriptorCount; ++d)
        if (s.descriptorIndex[d] < 0 || s.descriptorIndex[d] >= descriptorLimit) return bad();
    return {};
}

}  // namespace tamix
