/*
 * Builds the table graphic of one window, draws it, and answers questions about where its lines
 * lie. initialUpdate makes the graphic once from the document's table, and drawView can then
 * render it onto whatever canvas it is given. A drawing made for the screen also leaves its
 * layout, frame and layout kind behind. The hover text, the line rectangles and the marks on found
 * objects are worked out from these, so they match what was last painted on screen.
 */
#include "gui/tableview/tamix_view.h"

#include "gui/services/command_table.h"
#include "gui/services/ui_services.h"
#include "gui/document/tamix_doc.h"
#include "gui/output/qpainter_canvas.h"

#include <QPainter>

namespace tamix {

CTamixView::CTamixView(ViewHost& app, CTamixDoc& document, QWidget* parent) : AnalysisView(app, document, parent) {
    setWhatsThis(
        QStringLiteral("Table window: one line per object with its label, and one bar per descriptor whose "
                       "height grows with the descriptor's value. Dotted lines separate the descriptors "
                       "in groups of five."));
    followGroupColours();
}

void CTamixView::initialUpdate() {
    applyScrollMapping();
    const AnalysisView* source = document().sourceView();
    // A source view passes on its selection, so the new window takes that view's objects and
    // descriptors; with no source the null pointer stands for the whole table.
    Result<TableGraphic> g = buildTableGraphic(document().table(), source ? &source->selection() : nullptr,
                                               app().settings);
    if (!g) {
        // The window stays open and empty; it draws nothing.
        showError(g.error());
        return;
    }
    m_graphic = std::move(*g);
    reportUndefinedLogarithms(m_graphic.selection, app().settings);
    // Comes last, because drawView tests built() and a failed build must return before reaching
    // this.
    setBuilt(m_graphic.caption);
}

void CTamixView::drawView(Canvas& canvas, const DrawRequest& request) {
    if (!built()) return;
    TableLayoutInfo info;
    const DrawRequest r = inLayout(request);
    const DrawingFrame frame = drawTableGraphic(m_graphic, r, m_labelFont, app().fontSetting, canvas, &info,
                                                &groupColours());
    rememberFrame(frame);
    // Drawings for other targets have their own geometry; keeping it would make the pointer test
    // look in the wrong places.
    if (paintingScreen()) {
        setContentHeight(info.contentHeight);
        m_screenInfo = info;
        m_screenFrame = frame;
        m_screenLayout = r.layout;
    }
}

// Returns 0 for "no group to show", which is also the answer in any layout but the readable one.
int CTamixView::shownGroup(int k) {
    if (m_screenLayout != Layout::Readable) return 0;
    return groupColours().groupOf(k);
}

QString CTamixView::hoverText(QPointF devicePoint) {
    const Selection& s = m_graphic.selection;
    const std::optional<TableHit> hit = tableCellAt(m_screenInfo, m_screenFrame, s.objectCount, s.descriptorCount,
                                                    pointerAt(devicePoint));
    if (!hit) return {};
    const int per = m_screenInfo.objectsPerRow;
    if (per <= 1) return QString::fromStdString(tableCellText(m_graphic, *hit, shownGroup(hit->object)));
    // A shaded row: its group where all its objects share one.
    const RowObjects row = shadedRowObjects(s.objectCount, per, hit->object);
    // row.end is exclusive. Groups 2, 2, 3 start at 2 and drop to 0 at the third object, which
    // also ends the loop; a first object without a group skips it.
    int group = shownGroup(row.first);
    for (int o = row.first + 1; o < row.end && group > 0; ++o)
        if (shownGroup(o) != group) group = 0;
    return QString::fromStdString(tableRowText(m_graphic, *hit, per, group));
}

QString CTamixView::objectText(int k) {
    // Descriptor -1 names no bar, so the text is for the object alone.
    return QString::fromStdString(tableCellText(m_graphic, TableHit{k, -1}, shownGroup(k)));
}

QRectF CTamixView::lineRect(int k) const {
    const int objects = m_graphic.selection.objectCount;
    std::optional<LineBand> band = tableLineBand(m_screenInfo, objects, k);
    if (!band) return {};
    if (m_screenInfo.objectsPerRow > 1) {
        // The whole shaded row that holds the object.
        const RowObjects row = shadedRowObjects(objects, m_screenInfo.objectsPerRow, k);
        const std::optional<LineBand> first = tableLineBand(m_screenInfo, objects, row.first);
        const std::optional<LineBand> last = tableLineBand(m_screenInfo, objects, row.end - 1);
        // Both end bands are needed for the union; otherwise the object's own band stays.
        if (first && last) band = LineBand{std::min(first->top, last->top), std::max(first->bottom, last->bottom)};
    }
    QRectF r = deviceTransform()
                   .mapRect(QRectF(QPointF(m_screenFrame.originX, band->top),
                                   QPointF(m_screenFrame.originX + m_screenFrame.width, band->bottom)))
                   .normalized();
    // A line thinner than the pen still gets a mark one can see.
    constexpr double kLeast = 3.0;
    // Grows evenly about the centre: a height of 1 gains 1 above and 1 below. The height is
    // positive here because the rectangle was normalized after mapping.
    if (r.height() < kLeast) r.adjust(0, -(kLeast - r.height()) / 2, 0, (kLeast - r.height()) / 2);
    return r;
}

QRectF CTamixView::foundObjectRect(int k) { return lineRect(k); }

void CTamixView::paintFoundMarks(QPainter& painter, const std::vector<int>& found, int current) {
    // Only the lines in the band the drawing shows: the readable lines scroll.
    const QRectF visible = deviceTransform()
                               .mapRect(QRectF(QPointF(m_screenFrame.originX, m_screenInfo.bandTop),
                                               QPointF(m_screenFrame.originX + m_screenFrame.width,
                                                       m_screenInfo.bandBottom)))
                               .normalized();
    for (std::size_t i = 0; i < found.size(); ++i) {
        const QRectF r = lineRect(found[i]);
        // lineRect gives a null rectangle for a line that is not shown. The 2 pixels of slack keep
        // marks that lie right at the band's edge.
        if (r.isNull() || !r.intersects(visible.adjusted(0, -2, 0, 2))) continue;
        // current is a position in found, not an object number.
        const bool now = static_cast<int>(i) == current;
        painter.setPen(now ? QPen(QColor(220, 0, 0), 1.5) : Qt::NoPen);
        // The fill is translucent so that the bars stay readable beneath it, and denser for the
        // current object.
        painter.setBrush(QColor(255, 210, 0, now ? 120 : 80));
        painter.drawRect(r);
        // A notch at the left edge points at the line however thin it is.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(220, 0, 0));
        const double y = r.center().y();
        const QPointF notch[] = {{r.left(), y - 5}, {r.left() + 7, y}, {r.left(), y + 5}};
        painter.drawPolygon(notch, 3);
    }
}

}  // namespace tamix
