#pragma once
// The table window: the table graphic of the document's table, one line per object and one
// bar per descriptor, in the orientation and with the transformations in force when the window
// opened. The first table window of a document shows the whole table; one opened from another
// view ("&Table-Graphic", "&New Window") takes that view's objects and descriptors in its order.
#include "gui/document/analysis_view.h"
#include "core/tableview/table_hit.h"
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
    // Where the latest screen drawing put the lines and bars: what the pointer's hit test reads.
    const TableLayoutInfo& screenLayoutInfo() const { return m_screenInfo; }

protected:
    bool canFitToWindow() const override { return true; }
    // The line under the pointer: its object, and the descriptor of the bar with its value.
    QString hoverText(QPointF devicePoint) override;
    QString objectText(int k) override;
    QRectF foundObjectRect(int k) override;
    // A band over each found object's line, at least a few pixels high.
    void paintFoundMarks(QPainter& painter, const std::vector<int>& found, int current) override;

private:
    // The group shown for object k: its number where the readable layout colours by groups.
    int shownGroup(int k);
    // The client rectangle of line k (of the shaded row that holds it, where the rows are
    // shaded), a few pixels high at least; empty outside the lines shown.
    QRectF lineRect(int k) const;

    TableGraphic m_graphic;
    // What the latest screen drawing left for the pointer.
    TableLayoutInfo m_screenInfo;
    DrawingFrame m_screenFrame;
    Layout m_screenLayout = Layout::Classic;
};

}  // namespace tamix
