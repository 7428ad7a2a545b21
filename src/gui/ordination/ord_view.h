#pragma once
// The scatter window: the principal-components ordination of the objects of the view it was
// opened from, drawn as their labels at their scores with the zero lines. A right-button drag
// over the plot opens a zoom window of the objects whose labels lie inside the rectangle; the
// zoom window copies their scores and computes nothing.
//
// Its first update either builds it as a zoom of the document's source view (when the
// program's zoom request holds a rectangle) or copies the source's selection and runs the
// analysis with one snapshot of the settings, showing the progress in the main window's
// caption. Events run meanwhile; closing the window cancels the analysis.
#include <QPoint>
#include <QRect>

#include "core/ordination/scatter_hit.h"
#include "core/ordination/scatter_layout.h"
#include "core/ordination/scatter_pipeline.h"
#include "core/ordination/scatter_zoom.h"
#include "gui/document/analysis_view.h"

class QMouseEvent;
class QPaintEvent;
class QRegion;

namespace tamix {

class COrdView : public AnalysisView {
    Q_OBJECT
public:
    COrdView(ViewHost& app, CTamixDoc& document, QWidget* parent = nullptr);
    ~COrdView() override;

    const Selection& selection() const override { return m_data.selection; }
    void drawView(Canvas& canvas, const DrawRequest& request) override;

    bool onCommand(CommandId id) override;
    bool updateCommand(CommandId id, CommandState& state) override;

    // "&Result...": the caption and every object's scores, through the report file dialog.
    void resultReport();
    // "&Axes...": the eigenvalues, shares of the trace and loadings of both axes, to a file the
    // user chooses; grey in a zoom window, which has no loadings.
    void axesReport();

    const ScatterViewData& data() const { return m_data; }
    bool isZoom() const { return m_zoom; }
    // The layout of the latest drawing on the screen: what the zoom's hit test reads. Prints,
    // previews and copies leave it alone.
    const ScatterGeometry& screenGeometry() const { return m_geometry; }
    // Where the latest readable screen drawing put its labels and descriptor arrows.
    const ScatterLabelCache& screenLabels() const { return m_labelCache; }
    bool zoomDragging() const { return m_zoomDragging; }
    QPoint zoomCorner() const { return m_zoomCorner; }

    // The objects (positions in this view) whose labels lie strictly inside the rectangle with
    // the corners a and b, given in client pixels of this view as it shows now.
    std::vector<int> objectsInRectangle(QPoint a, QPoint b) const;
    // The objects inside the latest zoom rectangle, picked when the right button went up.
    const std::vector<int>& zoomPick() const { return m_zoomPick; }

protected:
    bool buildAsZoom() override;
    Analysis startAnalysis(const Selection& input) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The object nearest the pointer (its label, scores and group), or the descriptor whose
    // arrow tip or label is nearer (its name and loadings).
    QString hoverText(QPointF devicePoint) override;
    QString objectText(int k) override;
    QRectF foundObjectRect(int k) override;
    // A ring around each found object's point, and its label where the drawing left it out.
    void paintFoundMarks(QPainter& painter, const std::vector<int>& found, int current) override;

private:
    // What the hit tests read of the latest screen drawing.
    ScatterScreen screen() const;
    // The group shown for object k: its number where the readable layout colours by groups.
    int shownGroup(int k);
    static std::span<const CommandHandler<COrdView>> handlers();
    bool strictlyInsideClient(QPoint p) const;
    QRegion outlineRegion(QPoint corner) const;

    ScatterViewData m_data;
    ScatterGeometry m_geometry;
    Layout m_screenLayout = Layout::Classic;  // the layout of the latest screen drawing
    // The labels' places of the latest screen paint, reused while the drawing stays the same.
    ScatterLabelCache m_labelCache;
    bool m_zoom = false;

    // The rectangle zoom: dragging from a right press in the active window to the release.
    bool m_zoomDragging = false;
    QPoint m_zoomCorner;  // the moving corner as last drawn
    QRect m_clientRect;   // read at the latest move: left, top, right, bottom as the edges
    std::vector<int> m_zoomPick;
};

}  // namespace tamix
