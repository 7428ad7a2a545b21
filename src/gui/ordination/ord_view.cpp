#include "gui/ordination/ord_view.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>

#include "gui/services/caption_progress.h"
#include "gui/services/progress_pane.h"
#include "gui/services/command_table.h"
#include "gui/services/ui_services.h"
#include "gui/document/report_commands.h"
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
    connect(&document, &CTamixDoc::groupsChanged, this, [this] {
        m_colouringStale = true;
        viewport()->update();
    });
}

COrdView::~COrdView() = default;

void COrdView::initialUpdate() {
    // One snapshot: a setting changed while the analysis lets events run does not reach it.
    const OptionSettings settings = app().settings;
    applyScrollMapping();
    ZoomRequest& zoom = app().zoomRequest;
    if (zoom.rectanglePending() && buildAsZoom()) return;
    // A rectangle without width or height asks for the ordinary analysis and is used up here.
    zoom.clearRectangle();
    runAnalysis(settings);
}

bool COrdView::buildAsZoom() {
    app().zoomRequest.clearRectangle();
    // Only a scatter window that holds an ordination can be zoomed; any other source (a
    // request left behind by a window that went away) gives the ordinary analysis instead.
    const auto* source = qobject_cast<const COrdView*>(document().sourceView());
    if (!source || source == this || !source->built()) return false;

    Result<ScatterViewData> built = buildZoomView(source->data(), source->zoomPick());
    m_zoom = true;
    if (!built) {
        // The source's window checks for an empty rectangle before it opens this one; should
        // its picture have changed in between, this window goes again as it came.
        if (built.error().detail == kNoObjectsInRectangle) {
            app().showStatusMessage(QString::fromLatin1(kNoObjectsInRectangle));
            if (QWidget* frame = parentWidget()) frame->close();
        } else {
            showFailure(built.error());
        }
        return true;
    }
    m_data = std::move(*built);
    m_built = true;
    setCaption(labelText(m_data.caption));
    viewport()->update();
    return true;
}

void COrdView::runAnalysis(const OptionSettings& settings) {
    QWidget* mainWindow = app().mainWindow();
    const AnalysisView* source = document().sourceView();
    Result<Selection> selection = source ? CopySelection(source->selection(), settings)
                                         : makeFullSelection(document().table(), settings);
    if (!selection) {
        showFailure(selection.error());
        return;
    }
    FillLabels(*selection);
    // What the window analyses is its selection from now on, also for a report or another
    // analysis started while this one runs.
    m_data.selection = *selection;
    reportUndefinedLogarithms(*selection, settings);

    // Events run during the analysis and may close this window or the whole document: the
    // analysis works on its own copies and on a table that stays alive until it returns.
    const std::shared_ptr<const DataTable> table = document().sharedTable();
    QPointer<COrdView> self(this);
    QPointer<QWidget> mainGuard(mainWindow);
    ScatterViewData work;
    work.selection = std::move(*selection);
    CaptionProgress progress(mainWindow, this);
    // A closed window is deleted only when the event loop is back where the close came from,
    // so the closing itself stops the analysis.
    progress.cancelWhen(this, &AnalysisView::closing);
    progress.cancelWhen(this, &AnalysisView::cancelRequested);
    Result<void> r = runScatterAnalysis(work, settings, &progress);
    if (mainGuard) mainGuard->setWindowTitle(QString::fromLatin1(kAppTitle));
    if (!self) return;
    if (!r) {
        if (r.error().code != ErrorCode::Cancelled) showFailure(r.error());
        else setNote(QString::fromLatin1(kCancelledNote));
        return;
    }
    m_data = std::move(work);
    m_built = true;
    setCaption(labelText(m_data.caption));
    viewport()->update();
    QApplication::beep();
}

void COrdView::showFailure(const Error& error) {
    const QString caption = error.code == ErrorCode::NotEnoughMemory ? QString() : QString::fromLatin1(kAppTitle);
    uiServices().message(app().mainWindow(), QString::fromUtf8(error.message().c_str()), caption,
                         UiServices::Icon::Warning);
}

void COrdView::drawView(Canvas& canvas, const DrawRequest& request) {
    if (!m_built) return;
    // Only the screen's paints share the labels' places: print, preview and copy measure their
    // texts on other devices.
    if (m_colouringStale) {
        m_colouring = document().groupColouring(m_data.selection);
        m_colouringStale = false;
    }
    ScatterOptions options;
    options.showDescriptors = app().settings.showDescriptors != 0;
    options.colouring = m_colouring;
    const ScatterGeometry g = drawScatter(m_data, inLayout(request), m_labelFont, app().fontSetting, canvas, options,
                                          m_paintingScreen ? &m_labelCache : nullptr);
    rememberFrame(g.frame);
    if (m_paintingScreen) m_geometry = g;
}

void COrdView::paintEvent(QPaintEvent* event) {
    m_paintingScreen = true;
    AnalysisView::paintEvent(event);
    m_paintingScreen = false;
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

bool COrdView::frameIsActive() const {
    return app().workspace() && parentWidget() && app().activeFrame() == parentWidget();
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
    if (!m_built) return {};
    // Client pixels to the logical units of the screen drawing, as the drawing maps them.
    const QTransform toLogical = deviceTransform().inverted();
    const QPointF la = toLogical.map(QPointF(a));
    const QPointF lb = toLogical.map(QPointF(b));
    const ZoomCorners corners{roundHalfAway(la.x()), roundHalfAway(la.y()), roundHalfAway(lb.x()),
                              roundHalfAway(lb.y())};
    return selectZoomedObjects(m_data.ordination, plotMapping(m_geometry), corners);
}

bool COrdView::onCommand(CommandId id) {
    if (id == C::ResultReport) {
        resultReport();
        return true;
    }
    if (id == C::Axes) {
        axesReport();
        return true;
    }
    return AnalysisView::onCommand(id);
}

bool COrdView::updateCommand(CommandId id, CommandState& state) {
    if (id == C::ResultReport) {
        state = CommandState{};
        return true;
    }
    if (id == C::Axes) {
        // A zoom window has the scores of its source but no loadings.
        state = CommandState{};
        state.enabled = m_data.ordination.hasLoadings;
        return true;
    }
    return AnalysisView::updateCommand(id, state);
}

void COrdView::resultReport() {
    const QString path = promptReportFile(app().mainWindow());
    if (path.isEmpty()) return;
    Result<void> r = writeScatterReport(QFile::encodeName(path).toStdString(), m_data);
    if (!r) showFailure(r.error());
}

void COrdView::axesReport() {
    if (!m_data.ordination.hasLoadings) return;
    const QString path = promptReportFile(app().mainWindow());
    if (path.isEmpty()) return;
    Result<void> r = writeAxesReport(QFile::encodeName(path).toStdString(), m_data);
    if (!r) showFailure(r.error());
}

}  // namespace tamix
