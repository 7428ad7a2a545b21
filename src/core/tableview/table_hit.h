#pragma once
// Which line and bar of a table graphic the pointer rests on, and where a line lies: what the
// table window names in its status bar and marks after a find. They read what the window's
// latest screen drawing left (its frame and TableLayoutInfo) and draw nothing.
#include <optional>
#include <string>

#include "core/output/drawing_frame.h"
#include "core/output/pointer_hit.h"
#include "core/tableview/table_layout.h"

namespace tamix {

struct TableHit {
    int object = -1;      // the line's object, in the view's order
    int descriptor = -1;  // the bar's descriptor; -1 over the label column or the empty column
};

// The line under the pointer, shown within the frame, and the descriptor whose bar column the
// pointer is over; nothing outside the lines. Left of the bars, where one label in k is drawn,
// the object of the drawn label nearest to the pointer.
std::optional<TableHit> tableCellAt(const TableLayoutInfo& info, const DrawingFrame& frame, int objects,
                                    int descriptors, PointerAt pointer);

// The top and bottom y of line o in the drawing (top < bottom in the page mode, where y grows
// upward, too); nothing for a drawing without lines.
struct LineBand {
    double top = 0.0;
    double bottom = 0.0;
};
std::optional<LineBand> tableLineBand(const TableLayoutInfo& info, int objects, int o);

// The status bar's line for a place: the object's label, and the descriptor's name with the
// value its bar shows: "Iris-setosa 12: Petal.Length 1.4"; ", group 2" added when the window
// colours its objects by groups.
std::string tableCellText(const TableGraphic& graphic, const TableHit& hit, int group = 0);

// The objects of the shaded row that holds object o when the rows take objectsPerRow objects
// each: first .. end - 1.
struct RowObjects {
    int first = 0;
    int end = 0;
};
RowObjects shadedRowObjects(int objects, int objectsPerRow, int o);

// The status bar's line over a shaded row: its first and last object and how many it holds,
// and over a cell the descriptor with the mean the cell's shade shows: "setosa 1 to setosa 10
// (10 objects): Petal.Length mean 1.45"; ", group 2" added when every object of the row is
// of that group.
std::string tableRowText(const TableGraphic& graphic, const TableHit& hit, int objectsPerRow, int group = 0);

}  // namespace tamix
