#include "gui/ordination/ord_view.h"

#include <algorithm>
#include <memory>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QRegion>

#include "gui/services/command_table.h"
#include "core/document/selection_ops.h"
#include "gui/document/tamix_doc.h"
#include "core/ordination/axes_report.h"
#include "core/ordination/scatter_report.h"
#include "gui/output/qpainter_canvas.h"

namespace tamix {

namespace {

using C = CommandId;

// The rubber band: a one-pixel dotted red pen that inverts what lies under its dots.
constexpr Pen kZoomPen{PenStyle::Dot, kRed};

std::int16_t clientCoord(int v) { return clampToCoord(v); }

}  // namespace

COrdView::COrdView(ViewHost& app, CTamixDoc& document, QWidget* parent) : AnalysisView(app, document, parent) {
    // Every right-button event reaches the view: none becomes a context menu for the frame.
    viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
    followGroupColours();
}

COrdView::~COrdView() = default;

bool COrdView::buildAsZoom() {
    ZoomRequest& zoom = app().zoomRequest;
    // A rectangle without width or height asks for the ordinary analysis and is used up here.
    const bool pending = zoom.rectanglePending();
    zoom.clearRectangle();
    if (!pending) return false;
    // Only a scatter window that holds an ordination can be zoomed; any other source (a
    // request left behind by a window that went away) gives the ordinary analysis instead.
    const auto* source = qobject_cast<const COrdView*>(document().sourceView());
    if (!source || source == this || !source->built()) return false;

    Result<ScatterViewData> zoomed = buildZoomView(source->data(), source->zoomPick());
    m_zoom = true;
    if (!zoomed) {
        // The source's window checks for an empty rectangle before it opens this one; should
        // its picture have changed in between, this window goes again as it came.
        if (zoomed.error().detail == kNoObjectsInRectangle) {
            app().showStatusMessage(QString::fromLatin1(kNoObjectsInRectangle));
            if (QWidget* frame = parentWidget()) frame->close();
        } else {
            showError(zoomed.error());
        }
        return true;
    }
    m_data = std::move(*zoomed);
    setBuilt(m_data.caption);
    return true;
}

AnalysisView::Analysis COrdView::startAnalysis(const Selection& input) {
    m_data.selection = input;
    auto work = std::make_shared<ScatterViewData>();
    return {[work](const Selection& in, const OptionSettings& settings, Progress& progress) {
                work->selection = in;
                return runScatterAnalysis(*work, settings, &progress);
            },
            [this, work](const OptionSettings&) {
                m_data = std::move(*work);
                // The plot of such axes is empty; the status bar says why, as it does for
                // values the logarithm leaves undefined.
                if (const std::string why = undefinedAxesMessage(m_data.ordination); !why.empty())
                    app().showStatusMessage(QString::fromStdString(why));
                return m_data.caption;
            }};
}

void COrdView::drawView(Canvas& canvas, const DrawRequest& request) {
    if (!built()) return;
    // Only the screen's paints share the labels' places: print, preview and copy measure their
    // texts on other devices.
    ScatterOptions options;
    options.showDescriptors = app().settings.showDescriptors != 0;
    options.colouring = groupColours();
    const ScatterGeometry g = drawScatter(m_data, inLayout(request), m_labelFont, app().fontSetting, canvas, options,
                                          paintingScreen() ? &m_labelCache : nullptr);
    rememberFrame(g.frame);
    if (paintingScreen()) {
        m_geometry = g;
        m_screenLayout = inLayout(request).layout;
    }
}

ScatterScreen COrdView::screen() const {
    ScatterScreen s;
    s.geometry = &m_geometry;
    s.layout = m_screenLayout;
    s.placement = m_screenLayout == Layout::Readable && m_labelCache.valid ? &m_labelCache.placement : nullptr;
    s.labelFont = m_labelFont;
    return s;
}

int COrdView::shownGroup(int k) {
    if (m_screenLayout != Layout::Readable) return 0;
    return groupColours().groupOf(k);
}

QString COrdView::hoverText(QPointF devicePoint) {
    std::optional<int> k;
    double objectDistance = 0.0;
    const PointerAt p = pointerAt(devicePoint);
    measureOnScreen([&](Canvas& measure) {
        ScatterScreen s = screen();
        s.measure = &measure;
        k = scatterObjectAt(m_data, s, p, &objectDistance);
    });
    // A biplot's arrow names its descriptor where the pointer is nearer to its tip or label
    // than to any object.
    double descriptorDistance = 0.0;
    const std::optional<int> d = scatterDescriptorAt(m_data, screen(), p, &descriptorDistance);
    if (d && (!k || descriptorDistance < objectDistance))
        return QString::fromStdString(scatterDescriptorText(m_data, *d));
    return k ? objectText(*k) : QString();
}

QString COrdView::objectText(int k) { return QString::fromStdString(scatterObjectText(m_data, k, shownGroup(k))); }

QRectF COrdView::foundObjectRect(int k) {
    const std::optional<ScatterPlace> place = scatterObjectPlace(m_data, screen(), k);
    if (!place) return {};
    const QPointF c = deviceTransform().map(QPointF(place->x, place->y));
    return QRectF(c - QPointF(10, 10), QSizeF(20, 20));
}

void COrdView::paintFoundMarks(QPainter& painter, const std::vector<int>& found, int current) {
    const QTransform toDevice = deviceTransform();
    const ScatterScreen s = screen();
    const QFontMetrics metrics(font());
    for (std::size_t i = 0; i < found.size(); ++i) {
        const std::optional<ScatterPlace> place = scatterObjectPlace(m_data, s, found[i]);
        if (!place) continue;
        const bool now = static_cast<int>(i) == current;
        const QPointF c = toDevice.map(QPointF(place->x, place->y));
        const double radius = now ? 9.0 : 7.0;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(255, 255, 255), now ? 5.0 : 4.0));
        painter.drawEllipse(c, radius, radius);
        painter.setPen(QPen(QColor(220, 0, 0), now ? 2.5 : 1.5));
        painter.drawEllipse(c, radius, radius);
        // A label the readable drawing had no room for, or a classic one, which others may
        // cover, beside the ring on a white ground.
        if (place->labelShown && s.layout == Layout::Readable) continue;
        const QString text = QString::fromStdString(m_data.selection.labels[found[i]]);
        QRectF box(c.x() + radius + 3, c.y() - metrics.height() / 2.0, metrics.horizontalAdvance(text) + 6,
                   metrics.height());
        painter.setPen(QPen(QColor(220, 0, 0), 1.0));
        painter.setBrush(QColor(255, 255, 255, 235));
        painter.drawRect(box);
        painter.setPen(Qt::black);
        painter.setFont(font());
        painter.drawText(box, Qt::AlignCenter, text);
    }
}

void COrdView::paintEvent(QPaintEvent* event) {
    AnalysisView::paintEvent(event);
    if (!m_zoomDragging || !app().zoomRequest.rubberBandShown) return;

    // The outline from the start of the drag to the corner, in client pixels.
    const ZoomRequest& zoom = app().zoomRequest;
    QPainter painter(viewport());
    QPainterCanvas canvas(painter, QTransform(), LogicalWindow{});
    canvas.setPen(kZoomPen);
    canvas.setBackgroundMode(BackgroundMode::Transparent);
    canvas.setRasterOp(RasterOp::Invert);
    const Coord x0 = zoom.startX, y0 = zoom.startY;
    const Coord x1 = clientCoord(m_zoomCorner.x()), y1 = clientCoord(m_zoomCorner.y());
    canvas.moveTo(x0, y0);
    canvas.lineTo(x0, y1);
    canvas.lineTo(x1, y1);
    canvas.lineTo(x1, y0);
    canvas.lineTo(x0, y0);
}

QRegion COrdView::outlineRegion(QPoint corner) const {
    const ZoomRequest& zoom = app().zoomRequest;
    const int left = std::min<int>(zoom.startX, corner.x()), right = std::max<int>(zoom.startX, corner.x());
    const int top = std::min<int>(zoom.startY, corner.y()), bottom = std::max<int>(zoom.startY, corner.y());
    // The four edges, with two pixels to spare on each side of the one-pixel line.
    constexpr int kSpare = 2;
    const int width = right - left + 1 + 2 * kSpare, height = bottom - top + 1 + 2 * kSpare;
    QRegion region;
    region += QRect(left - kSpare, top - kSpare, width, 1 + 2 * kSpare);
    region += QRect(left - kSpare, bottom - kSpare, width, 1 + 2 * kSpare);
    region += QRect(left - kSpare, top - kSpare, 1 + 2 * kSpare, height);
    region += QRect(right - kSpare, top - kSpare, 1 + 2 * kSpare, height);
    return region;
}

bool COrdView::strictlyInsideClient(QPoint p) const {
    // The client rectangle's right and bottom are its width and height, outside the area.
    return m_clientRect.left() < p.x() && p.x() < m_clientRect.right() && m_clientRect.top() < p.y() &&
           p.y() < m_clientRect.bottom();
}

void COrdView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        AnalysisView::mousePressEvent(event);
        return;
    }
    event->accept();
    if (!frameIsActive()) return;
    // The view keeps the mouse until the button goes up: Qt sends every move and the release
    // to the widget the button went down in. Should a release still have gone astray (a window
    // that popped up meanwhile), the next press starts afresh.
    if (m_zoomDragging && app().zoomRequest.rubberBandShown) viewport()->update(outlineRegion(m_zoomCorner));
    const QPoint p = event->position().toPoint();
    ZoomRequest& zoom = app().zoomRequest;
    m_zoomDragging = true;
    zoom.startX = clientCoord(p.x());
    zoom.startY = clientCoord(p.y());
    zoom.endX = 0;
    zoom.endY = 0;
    m_zoomCorner = p;
}

void COrdView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_zoomDragging) {
        AnalysisView::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPoint p = event->position().toPoint();
    ZoomRequest& zoom = app().zoomRequest;
    zoom.endX = clientCoord(p.x());
    zoom.endY = clientCoord(p.y());
    const QSize client = viewport()->size();
    m_clientRect = QRect(QPoint(0, 0), QPoint(client.width(), client.height()));
    QRegion dirty;
    if (zoom.rubberBandShown) dirty += outlineRegion(m_zoomCorner);
    if (strictlyInsideClient(p)) {
        m_zoomCorner = p;
        dirty += outlineRegion(m_zoomCorner);
        zoom.rubberBandShown = true;
    } else {
        zoom.rubberBandShown = false;
    }
    viewport()->update(dirty);
}

void COrdView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton || !m_zoomDragging) {
        if (event->button() == Qt::RightButton) event->accept();
        else AnalysisView::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    m_zoomDragging = false;
    ZoomRequest& zoom = app().zoomRequest;
    const QPoint start(zoom.startX, zoom.startY);
    const QPoint end(zoom.endX, zoom.endY);
    if (!strictlyInsideClient(end)) {
        // Released outside the window, or a click without a move: no request is left.
        if (zoom.rubberBandShown) viewport()->update(outlineRegion(m_zoomCorner));
        zoom.clearRectangle();
        return;
    }
    viewport()->update(outlineRegion(m_zoomCorner));
    // The objects are picked now, on the picture the user drew the rectangle on: once the new
    // window opens, this one may have another size (a maximised window is restored when the
    // new one takes its place), and its pixels would then mean other objects.
    m_zoomPick = objectsInRectangle(start, end);
    if (zoom.rectanglePending() && m_zoomPick.empty()) {
        // A zoom of nothing would be an empty window: none opens, the status bar says why.
        zoom.clearRectangle();
        app().showStatusMessage(QString::fromLatin1(kNoObjectsInRectangle));
        return;
    }
    QMdiArea* workspace = app().workspace();
    if (!workspace) {
        zoom.clearRectangle();
        return;
    }
    // The new window is opened as "&Principal Components" opens one, from this window; the
    // request is used up by its first update.
    if (auto* own = qobject_cast<QMdiSubWindow*>(parentWidget()); own && workspace->currentSubWindow() != own)
        workspace->setActiveSubWindow(own);
    app().openAnalysisView(ViewKind::Scatter);
}

std::vector<int> COrdView::objectsInRectangle(QPoint a, QPoint b) const {
    if (!built()) return {};
    // Client pixels to the logical units of the screen drawing, as the drawing maps them.
    const Point la = logicalPoint(QPointF(a));
    const Point lb = logicalPoint(QPointF(b));
    const ZoomCorners corners{la.x, la.y, lb.x, lb.y};
    return selectZoomedObjects(m_data.ordination, plotMapping(m_geometry), corners);
}

std::span<const CommandHandler<COrdView>> COrdView::handlers() {
    using H = CommandHandler<COrdView>;
    static constexpr H kHandlers[] = {
        {C::ResultReport, nullptr, [](COrdView& v, CommandId) { v.resultReport(); }, enabledItem<COrdView>},
        // A zoom window has the scores of its source but no loadings.
        {C::Axes, nullptr, [](COrdView& v, CommandId) { v.axesReport(); },
         [](const COrdView& v, CommandId) {
             return CommandState{v.m_data.ordination.hasLoadings, false, false};
         }},
    };
    return kHandlers;
}

bool COrdView::onCommand(CommandId id) { return runHandler(handlers(), *this, id) || AnalysisView::onCommand(id); }

bool COrdView::updateCommand(CommandId id, CommandState& state) {
    return handlerState(handlers(), *this, id, state) || AnalysisView::updateCommand(id, state);
}

void COrdView::resultReport() {
    writeReport([this](const std::string& path) { return writeScatterReport(path, m_data); });
}

void COrdView::axesReport() {
    if (!m_data.ordination.hasLoadings) return;
    writeReport([this](const std::string& path) { return writeAxesReport(path, m_data); });
}

}  // namespace tamix
