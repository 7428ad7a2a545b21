#pragma once
// The table window: the table graphic of the document's table, one line per object and one
// bar per descriptor, in the orientation and with the transformations in force when the window
// opened. The first table window of a document shows the whole table; one opened from another
// view ("&Table-Graphic", "&New Window") takes that view's objects and descriptors in its order.
#include "gui/document/analysis_view.h"
#include "core/tableview/table_layout.h"

namespace tamix {

class CTamixView : public AnalysisView {
    Q_OBJECT
public:
    CTamixView(ViewHost& app, CTamixDoc& document, QWidget* parent = nullptr);

    const Selection& selection() const override { return m_graphic.selection; }
    void initialUpdate() override;
    void drawView(Canvas& canvas, const DrawRequest& request) override;

    const TableGraphic& graphic() const { return m_graphic; }

private:
    TableGraphic m_graphic;
};

}  // namespace tamix
