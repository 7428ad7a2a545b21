/*
 * Runs an analysis window from its first display to its reports: it computes a derived class's
 * analysis, paints the result, scrolls or fits it, and prints, copies and searches it. Derived
 * classes supply the computation through startAnalysis() and the drawing through drawView(); the
 * state, command and event handling here is shared by them. initialUpdate() must come before there
 * is anything to show, as it takes the data from another window or runs analyse(), which lets
 * events run, so the view may be gone when the computation returns. Painting, pointer handling and
 * scrolling all rest on m_mapping, the scroll bars and the fit-to-window switch, which
 * deviceTransform(), screenWindow() and screenRequest() read and must read alike.
 */
#include "gui/document/analysis_view.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QHelpEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPointer>
#include <QPrinter>
#include <QScrollBar>
#include <QToolTip>
#include <cmath>

#include "core/document/find_objects.h"
#include "core/document/reports.h"
#include "core/document/selection_ops.h"
#include "core/document/transform.h"
#include "gui/services/caption_progress.h"
#include "gui/services/dialogs.h"
#include "gui/services/command_table.h"
#include "gui/services/progress_pane.h"
#include "gui/services/ui_services.h"
#include "gui/document/report_commands.h"
#include "gui/document/tamix_doc.h"
#include "gui/output/page_file.h"
#include "gui/output/qpainter_canvas.h"

namespace tamix {

namespace {
using C = CommandId;
// How far from the pointer, in pixels, a marker, label or line still counts as under it.
constexpr double kPointerReachPixels = 4.0;
}  // namespace

// Registers the view with its document; the destructor takes it off again. The mapping is set with
// the free function, not the member of the same name: that one also updates the scroll bars, which
// can ask the virtual canFitToWindow(), and a virtual call made here does not reach the derived
// class yet.
AnalysisView::AnalysisView(ViewHost& app, CTamixDoc& document, QWidget* parent)
    : QAbstractScrollArea(parent), m_app(app), m_document(document) {
    m_displayMode = app.settings.scrolling;
    m_labelFont = makeLabelFont(app.fontSetting);
    QPalette p = viewport()->palette();
    // The solid colour and the automatic fill are conditions of pictureSuits(): without them each
    // paint would be drawn straight on the window and no picture kept.
    p.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(p);
    viewport()->setAutoFillBackground(true);
    // The status bar names what the pointer rests on, with no button pressed.
    viewport()->setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_mapping = tamix::applyScrollMapping(m_displayMode, app.settings.pageRect);
    m_document.addView(this);
}

AnalysisView::~AnalysisView() { m_document.removeView(this); }

// Fills the window in one of two ways: buildAsZoom() returns true when it has taken over the data
// of another window, and then nothing is computed; otherwise the analysis runs here and returns
// only when it is finished, failed or stopped.
void AnalysisView::initialUpdate() {
    // One snapshot: a setting changed while the analysis lets events run does not reach it,
    // and a choice made meanwhile belongs to the next window.
    const OptionSettings settings = m_app.settings;
    applyScrollMapping();
    if (buildAsZoom()) return;
    analyse(settings);
}

// The default Analysis has no compute function, which analyse() takes as nothing to do: it returns
// without a message and the window is not marked as built.
AnalysisView::Analysis AnalysisView::startAnalysis(const Selection&) { return {}; }

// Prepares the input, lets startAnalysis() choose the computation, runs it and hands the result
// over through adopt(). adopt() is reached only after a success, so a cancelled or failed run
// leaves no half-made result adopted. Errors in making the input end here, those of the
// computation go to analysisFailed().
void AnalysisView::analyse(const OptionSettings& settings) {
    // Closing the document meanwhile must not pull the table from under the computation.
    const std::shared_ptr<const DataTable> table = m_document.sharedTable();
    const AnalysisView* source = m_document.sourceView();
    // A window opened from another one works on a copy of that window's objects; without a source
    // view the whole table is taken.
    Result<Selection> input = source ? CopySelection(source->selection(), settings)
                                     : makeFullSelection(*table, settings);
    if (!input) {
        showError(input.error());
        return;
    }
    // A plain pointer: the shared `table` above is what keeps it valid while events run during the
    // computation.
    input->document = table.get();
    FillLabels(*input);
    const Analysis analysis = startAnalysis(*input);
    if (!analysis.compute) return;
    reportUndefinedLogarithms(*input, settings);

    // Both are guarded pointers because the event loop can delete either widget before compute()
    // returns; they turn null then.
    QPointer<AnalysisView> self(this);
    QPointer<QWidget> mainWindow(m_app.mainWindow());
    CaptionProgress progress(mainWindow, this);
    // A closed window is deleted only when the event loop is back where the close came from,
    // so the closing itself stops the analysis.
    progress.cancelWhen(this, &AnalysisView::closing);
    progress.cancelWhen(this, &AnalysisView::cancelRequested);
    // While this is set, viewportEvent() describes nothing under the pointer, and Fit to Window is
    // already offered although the window is not built.
    m_computing = true;
    const Result<void> r = analysis.compute(*input, settings, progress);
    // Comes before the test of `self`: the main window can outlive this view, and its caption has
    // to be put back in that case too.
    if (mainWindow) mainWindow->setWindowTitle(QString::fromLatin1(kAppTitle));
    // The window, its document or the program may have been closed while events ran: then
    // nothing of this view is touched any more.
    if (!self) return;
    m_computing = false;
    if (progress.cancelled() || (!r && r.error().code == ErrorCode::Cancelled)) {
        // Stopped by Cancel or Esc (or by the closing of the window): it stays empty.
        setNote(QString::fromLatin1(kCancelledNote));
        return;
    }
    if (!r) {
        analysisFailed(r.error(), *input, settings);
        return;
    }
    setBuilt(analysis.adopt(settings));
    QApplication::beep();
}

void AnalysisView::analysisFailed(const Error& error, const Selection&, const OptionSettings&) { showError(error); }

// Marks the window as filled and asks for the paint that shows it. The caption comes from adopt(),
// or from whatever else filled the window.
void AnalysisView::setBuilt(const std::string& caption) {
    m_built = true;
    setCaption(labelText(caption));
    viewport()->update();
}

void AnalysisView::showError(const Error& error) { tamix::showError(m_app.mainWindow(), error); }

// Asks for a file and passes its path to `write`; an empty answer ends it without a message. With
// a suggested name the dialog is offered that name in the folder of the table, or the bare name
// when the table has no path.
void AnalysisView::writeReport(const std::function<Result<void>(const std::string& path)>& write,
                               const std::string& suggestedName) {
    QString suggested;
    if (!suggestedName.empty()) {
        // The conditional yields a temporary string, not a reference into the document; binding it
        // to a const reference keeps it alive to the end of the block.
        const std::string& table = selection().document ? selection().document->path : std::string();
        const QString folder = table.empty() ? QString() : QFileInfo(QFile::decodeName(table.c_str())).absolutePath();
        const QString name = QString::fromStdString(suggestedName);
        suggested = folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
    }
    const QString path = promptReportFile(m_app.mainWindow(), suggested);
    if (path.isEmpty()) return;
    // The path is encoded the way file names are on this platform, the counterpart of decodeName()
    // above, so names with non-ASCII letters reach the writer as the file system expects them.
    Result<void> r = write(QFile::encodeName(path).toStdString());
    if (!r) showError(r.error());
}

// Goes from viewport pixels back to whole logical units with the inverse of the transform the
// paint uses. pointerAt() does the same but keeps the fractions.
Point AnalysisView::logicalPoint(QPointF devicePoint) const {
    const QPointF p = deviceTransform().inverted().map(devicePoint);
    return Point{roundHalfAway(p.x()), roundHalfAway(p.y())};
}

bool AnalysisView::frameIsActive() const {
    return m_app.workspace() && parentWidget() && m_app.activeFrame() == parentWidget();
}

// One table serves both onCommand() and updateCommand(), so a command added here gets its action
// and its menu state together. The lambdas capture nothing and take the view as an argument, which
// lets the table be static and shared by the views.
std::span<const CommandHandler<AnalysisView>> AnalysisView::handlers() {
    using H = CommandHandler<AnalysisView>;
    constexpr auto enabled = enabledItem<AnalysisView>;
    static constexpr H kHandlers[] = {
        {C::FilePrint, nullptr, [](AnalysisView& v, CommandId) { v.printView(); }, enabled},
        {C::FilePrintPreview, nullptr, [](AnalysisView& v, CommandId) { v.previewView(); }, enabled},
        {C::EditCopy, nullptr, [](AnalysisView& v, CommandId) { v.copyView(); }, enabled},
        {C::Font, nullptr, [](AnalysisView& v, CommandId) { v.chooseFont(); }, enabled},
        {C::FrequencyReport, nullptr, [](AnalysisView& v, CommandId) { v.frequencyReport(); }, enabled},
        {C::ResemblanceReport, nullptr, [](AnalysisView& v, CommandId) { v.resemblanceReport(); }, enabled},
        // An empty window has no objects to find.
        {C::FindObject, nullptr, [](AnalysisView& v, CommandId) { v.findObject(); },
         [](const AnalysisView& v, CommandId) {
             return CommandState{v.built(), false, false};
         }},
        {C::FindAgain, nullptr, [](AnalysisView& v, CommandId) { v.findAgain(); },
         [](const AnalysisView& v, CommandId) {
             return CommandState{v.built() && !v.m_found.empty(), false, false};
         }},
        // Grey where the window draws over its whole area anyway (the classic layout, the
        // scatter window) and where it holds no drawing.
        {C::FitToWindow, nullptr,
         [](AnalysisView& v, CommandId) {
             if (v.canFitToWindow() && v.layoutReadable()) v.setFitToWindow(!v.m_fitToWindow);
         },
         [](const AnalysisView& v, CommandId) {
             // The tick follows the switch only where it has an effect: in the classic layout the
             // item is unticked although m_fitToWindow may still be set.
             const bool meaningful = v.canFitToWindow() && v.layoutReadable() && (v.built() || v.computing());
             return CommandState{meaningful, meaningful && v.m_fitToWindow, false};
         }},
    };
    return kHandlers;
}

bool AnalysisView::onCommand(CommandId id) { return runHandler(handlers(), *this, id); }

bool AnalysisView::updateCommand(CommandId id, CommandState& state) {
    return handlerState(handlers(), *this, id, state);
}

bool AnalysisView::layoutReadable() const { return layoutFor(m_app.settings.classicLayout) == Layout::Readable; }

// m_fitToWindow is only the user's wish; this is whether it applies now. The wish survives a
// change to the classic layout and takes effect again when the readable one returns, so drawing
// code has to ask here and not read the member.
bool AnalysisView::fittedToWindow() const { return m_fitToWindow && canFitToWindow() && layoutReadable(); }

void AnalysisView::setFitToWindow(bool on) {
    if (on == m_fitToWindow) return;
    m_fitToWindow = on;
    updateScrollBars();
    viewport()->update();
}

// A change of layout can switch fittedToWindow() on or off without setFitToWindow() being called,
// so the scroll bars are worked out again before the repaint.
void AnalysisView::layoutChanged() {
    updateScrollBars();
    viewport()->update();
}

// A page exactly as large as the viewport, in page units. At 96 dpi a viewport 960 pixels wide is
// 10 inches, so `right` becomes 10 times kPageUnitsPerInch. Should the resolution be 0, the pixel
// count itself is used instead of dividing by it.
PageRect AnalysisView::fittedPage() const {
    const auto units = [](int pixels, double dpi) {
        return clampToCoord(dpi > 0 ? std::lround(pixels * kPageUnitsPerInch / dpi) : pixels);
    };
    PageRect page;
    page.left = 0;
    page.top = 0;
    page.right = units(viewport()->width(), logicalDpiX());
    page.bottom = units(viewport()->height(), logicalDpiY());
    return page;
}

// A fitted window is drawn as a page of its own size and keeps the default scroll position;
// otherwise the page of the settings is used, with the rows scrolled by scrollY().
DrawRequest AnalysisView::screenRequest() const {
    if (fittedToWindow()) return DrawRequest{DisplayMode::kPage, fittedPage(), clientPixels()};
    DrawRequest request{m_displayMode, m_app.settings.pageRect, clientPixels()};
    request.scrollY = scrollY();
    return request;
}

// Splits into the same two cases as deviceTransform(). The two go together into the canvases of
// the screen, so a new case in one needs its match in the other.
LogicalWindow AnalysisView::screenWindow() const {
    if (fittedToWindow()) return windowForMapping(tamix::applyScrollMapping(DisplayMode::kPage, fittedPage()));
    return windowForMapping(m_mapping);
}

// The mapping has to be renewed first, because the ranges of the scroll bars are derived from it.
void AnalysisView::applyScrollMapping() {
    m_mapping = tamix::applyScrollMapping(m_displayMode, m_app.settings.pageRect);
    updateScrollBars();
    viewport()->update();
}

// Sets policy, range and steps of both bars for one of three states: fitted to the window (no
// bars), fit mode (at most a vertical bar, for rows below the page) and the remaining modes (bars
// as needed). Has to run after a change of the viewport's size, the mapping, the content height or
// the fit switch.
void AnalysisView::updateScrollBars() {
    if (fittedToWindow()) {
        // The whole picture is in view: no scroll bars, and the place scrolled to kept for later.
        if (!m_scrollFitted) {
            // Saved only on entering the fitted state. A resize while fitted comes through here
            // again, when both bars already stand at 0, and would otherwise overwrite the place to
            // return to.
            m_scrollBeforeFit = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
            m_scrollFitted = true;
        }
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
        return;
    }
    if (m_scrollFitted) {
        // Cleared before the call below, which would otherwise enter this block again without end.
        // That call sets the real ranges, and only then can the old values be put back: a scroll
        // bar cuts a value down to its range, which is still 0 to 0 here.
        m_scrollFitted = false;
        const QPoint back = m_scrollBeforeFit;
        updateScrollBars();
        horizontalScrollBar()->setValue(back.x());
        verticalScrollBar()->setValue(back.y());
        return;
    }
    if (m_mapping.fit) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        horizontalScrollBar()->setRange(0, 0);
        // The readable layout's rows, when they are taller than the window, scroll; the page
        // stays fitted to the window's width.
        const int port = viewport()->height();
        // Pixels per page unit, to turn the rows beyond the page into a scroll range. With a
        // viewport of 600 pixels, a page of 3000 units and content of 4000, this is 0.2 and 1000
        // units stay hidden, so the bar runs from 0 to 200. Rounding up keeps the last part of a
        // pixel reachable; content shorter than the page gives a negative number and no scrolling.
        const double perUnit = m_mapping.pageHeight > 0 ? port / static_cast<double>(m_mapping.pageHeight) : 0.0;
        const int hidden = static_cast<int>(std::ceil((m_contentHeight - m_mapping.pageHeight) * perUnit));
        const bool scrolls = layoutFor(m_app.settings.classicLayout) == Layout::Readable && hidden > 0;
        setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        verticalScrollBar()->setRange(0, scrolls ? hidden : 0);
        verticalScrollBar()->setPageStep(std::max(1, port));
        verticalScrollBar()->setSingleStep(std::max(1, port / 20));
        return;
    }
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const QSize content = scrollAreaPixels(m_mapping, logicalDpiX(), logicalDpiY());
    const QSize port = viewport()->size();
    // Content of 1500 pixels in a viewport of 1000 scrolls from 0 to 500; content that fits gives
    // 0.
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - port.width()));
    verticalScrollBar()->setRange(0, std::max(0, content.height() - port.height()));
    horizontalScrollBar()->setPageStep(port.width());
    verticalScrollBar()->setPageStep(port.height());
    horizontalScrollBar()->setSingleStep(std::max(1, port.width() / 10));
    verticalScrollBar()->setSingleStep(std::max(1, port.height() / 10));
}

// The one mapping from logical units to viewport pixels: paints use it as it is, logicalPoint()
// and pointerAt() use its inverse. A fitted window ignores the scroll bars.
QTransform AnalysisView::deviceTransform() const {
    if (fittedToWindow()) return pageTransform(logicalDpiX(), logicalDpiY());
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    return screenTransform(m_mapping, viewport()->size(), offset, logicalDpiX(), logicalDpiY());
}

PixelSize AnalysisView::clientPixels() const { return PixelSize{viewport()->width(), viewport()->height()}; }

// Puts the view on the page mapping while the preview is up; endPrinting() has to follow.
void AnalysisView::beginPrinting() {
    m_displayMode = DisplayMode::kPage;
    applyScrollMapping();
}

void AnalysisView::endPrinting() {
    m_displayMode = DisplayMode::kFit;
    applyScrollMapping();
}

// The scrolled distance in page units, the reverse of the conversion in updateScrollBars(): with a
// viewport of 600 pixels and a page of 3000 units, a bar at 200 gives 1000. Outside the fit mode
// it is 0, and the bars act through the offset in deviceTransform().
double AnalysisView::scrollY() const {
    if (!m_mapping.fit || viewport()->height() <= 0) return 0.0;
    return verticalScrollBar()->value() * m_mapping.pageHeight / static_cast<double>(viewport()->height());
}

// A change of the groups only marks the colours as stale; groupColours() works them out when a
// drawing next asks, so several changes in a row cost one computation. The connection has the view
// as its context and ends with it.
void AnalysisView::followGroupColours() {
    connect(&m_document, &CTamixDoc::groupsChanged, this, [this] {
        m_groupColoursStale = true;
        viewport()->update();
    });
}

const ObjectColouring& AnalysisView::groupColours() {
    if (m_groupColoursStale) {
        m_groupColours = m_document.groupColouring(selection());
        m_groupColoursStale = false;
    }
    return m_groupColours;
}

void AnalysisView::setContentHeight(double logical) {
    // A fitted drawing needs no more room than the window; the scrolled rows' height stays for
    // when the window scrolls again.
    if (fittedToWindow()) return;
    // A difference below half a unit is ignored, so a height that comes back with a slight
    // rounding error does not reset the scroll bars. The comparison is with the last height
    // accepted, so small steps in one direction still count once they add up.
    if (std::fabs(logical - m_contentHeight) < 0.5) return;
    m_contentHeight = logical;
    updateScrollBars();
}

// Both switches are static and so act on all views at once: the first allows painting through the
// kept picture, the second allows showing it again without redrawing.
bool AnalysisView::s_paintThroughPicture = true;
bool AnalysisView::s_reusePictures = true;

void AnalysisView::setPaintThroughPicture(bool on) { s_paintThroughPicture = on; }
void AnalysisView::setReusePictures(bool on) { s_reusePictures = on; }

bool AnalysisView::pictureSuits(const QPainter& painter) const {
    // A window painted into an image (the raster backing store) may be painted through an image
    // of the same kind, filled as the window's background is: there thousands of labels are
    // drawn on several threads, and the copy gives the window the very pixels.
    const QPaintDevice* store = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    // The test of the device type has to come before the cast below, which is valid only for an
    // image.
    if (!s_paintThroughPicture || !store || store->devType() != QInternal::Image) return false;
    const auto* storeImage = static_cast<const QImage*>(store);
    const QBrush background = viewport()->palette().brush(viewport()->backgroundRole());
    // The window may sit at a whole-pixel offset in the store, which moves every pixel alike.
    const QTransform toStore = painter.deviceTransform();
    const bool wholeOffset = scalesAndShiftsByWholePixels(toStore, 1.0);
    // With a pixel ratio of 1 a window pixel is a picture pixel, so the picture can be copied
    // without scaling.
    return storeImage->devicePixelRatio() == 1.0 && viewport()->autoFillBackground() &&
           background.style() == Qt::SolidPattern && wholeOffset;
}

// Gathers what decides the pixels besides the drawing calls: size, format, background, resolution
// and mapping. Call it only after pictureSuits() has said yes, since it uses the paint engine and
// its image without testing them.
AnalysisView::PictureKey AnalysisView::pictureKey(const QPainter& painter) const {
    const auto* store = static_cast<const QImage*>(painter.paintEngine()->paintDevice());
    PictureKey key;
    key.size = viewport()->size();
    key.format = store->format();
    key.background = viewport()->palette().brush(viewport()->backgroundRole()).color().rgba();
    key.dpiX = viewport()->logicalDpiX();
    key.dpiY = viewport()->logicalDpiY();
    key.transform = deviceTransform();
    key.window = screenWindow();
    return key;
}

// First records what drawView() would draw, then decides how to get it on the window: copy the
// kept picture when the recording and the key match those it was made from, redraw the picture and
// copy it on a whole repaint, or replay the recording straight onto the window. The marks of a
// find and the note stay out of the recording, so a change in them leaves the picture usable.
void AnalysisView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect painted = event ? event->rect() : viewport()->rect();
    const bool whole = painted == viewport()->rect();
    const bool suits = pictureSuits(painter);
    const std::optional<PictureKey> key = suits ? std::optional<PictureKey>(pictureKey(painter)) : std::nullopt;
    const QTransform toDevice = deviceTransform();
    const LogicalWindow window = screenWindow();
    DrawRequest request = screenRequest();
    request.screenPaint = true;

    // The layout runs in every paint, recording what it would draw; its metrics are those of the
    // device it would draw on.
    const bool throughPicture = suits && whole;
    // A new image holds no drawing yet; clearing the record keeps the comparison below from taking
    // it for a finished one.
    if (throughPicture && (m_picture.size() != key->size || m_picture.format() != key->format)) {
        m_picture = QImage(key->size, key->format);
        m_pictureRecord.clear();
    }
    // The image can be null when it could not be allocated, and then the paint falls back to the
    // window itself. A partial repaint does not touch the picture, and whether the kept one fits
    // is left to the comparison of the keys.
    const bool pictureReady = throughPicture ? !m_picture.isNull() : suits;
    if (throughPicture && pictureReady) {
        // Fonts and hairlines are sized for the window's resolution.
        m_picture.setDotsPerMeterX(qRound(key->dpiX / 0.0254));
        m_picture.setDotsPerMeterY(qRound(key->dpiY / 0.0254));
    }
    PaintRecord record;
    {
        // The block ends this painter before `filler` opens the same picture further down, as an
        // image takes one painter at a time.
        QPainter pictureQuery;
        if (throughPicture && pictureReady) pictureQuery.begin(&m_picture);
        QPainterCanvas query(pictureQuery.isActive() ? pictureQuery : painter, toDevice, window);
        PaintRecorder recorder(query, record);
        // Set for just this call, so that drawView() can tell a paint of the window from the other
        // uses of it, such as the one in copyFitted().
        m_paintingScreen = true;
        drawView(recorder, request);
        m_paintingScreen = false;
        // Kept for bringIntoView(), which has to know at which scroll position the rectangles of
        // this paint were taken.
        m_paintedScrollY = verticalScrollBar()->value();
    }

    // The kept picture holds the pixels of this very drawing when its calls, its device and its
    // mapping are those of the latest whole repaint.
    const bool same = s_reusePictures && pictureReady && !m_pictureRecord.empty() && key == m_pictureKey &&
                      record == m_pictureRecord;
    // This also covers partial repaints: when only a strip was uncovered and nothing else changed,
    // the strip is copied from the picture.
    if (same) {
        ++m_picturesReused;
    } else if (throughPicture && pictureReady) {
        m_picture.fill(QColor::fromRgba(key->background));
        QPainter filler(&m_picture);
        QPainterCanvas canvas(filler, toDevice, window);
        canvas.useTextRuns(&m_textRuns, painted);
        // The image has no clip: its rectangles of one colour are drawn as their union.
        canvas.joinFilledRects();
        record.replay(canvas);
        // Moved only after the replay, which still reads it. The direct branch below leaves
        // picture, record and key untouched, so the three go on belonging together.
        m_pictureRecord = std::move(record);
        m_pictureKey = key;
    } else {
        // Painted on the window itself, within the region being repainted: rectangles are
        // drawn one by one there.
        QPainterCanvas canvas(painter, toDevice, window);
        canvas.useTextRuns(&m_textRuns, painted);
        record.replay(canvas);
    }
    if (same || (throughPicture && pictureReady)) {
        // Source mode replaces the window's pixels instead of blending with the background already
        // there. Only the repainted rectangle is copied, from the same place in the picture.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(painted.topLeft(), m_picture, painted);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // revealCurrent() asked for this because the object had no rectangle before a paint. The call
    // is queued so that the bars move after this paint has ended, not in the middle of it; the
    // flag is cleared first because the call may set it again.
    if (m_revealPending && built()) {
        m_revealPending = false;
        QMetaObject::invokeMethod(this, &AnalysisView::revealCurrent, Qt::QueuedConnection);
    }
    if (built() && !m_found.empty()) {
        // The marks of a find belong to the window, not to its drawing: no print, copy or file
        // shows them.
        QPainter marks(viewport());
        marks.setRenderHint(QPainter::Antialiasing);
        paintFoundMarks(marks, m_found, m_foundCurrent);
    }
    if (!m_note.isEmpty()) {
        QPainter note(viewport());
        note.setPen(palette().color(QPalette::WindowText));
        note.drawText(viewport()->rect(), Qt::AlignCenter, m_note);
    }
}

// A plain Esc drops the marks of a find and also emits cancelRequested(), which analyse() has tied
// to its progress. With a modifier held, the key goes to the base class.
void AnalysisView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (!m_found.empty()) {
            clearFind();
            m_app.showStatusMessage(QString::fromLatin1(kIdlePrompt));
        }
        emit cancelRequested();
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void AnalysisView::reportUndefinedLogarithms(const Selection& selection, const OptionSettings& settings) {
    const std::int64_t undefined = countUndefinedLogarithms(selection, settings);
    if (undefined > 0) m_app.showStatusMessage(QString::fromStdString(undefinedLogarithmsMessage(undefined)));
}

void AnalysisView::setNote(const QString& note) {
    m_note = note;
    viewport()->update();
}

// The viewport's size enters the scroll ranges, and also decides how many rows of the fit mode are
// hidden.
void AnalysisView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// Repaints everything instead of shifting the pixels already drawn: in the fit mode the scroll
// position is part of the draw request, so the rows are laid out anew for it.
void AnalysisView::scrollContentsBy(int, int) { viewport()->update(); }

// The requests built in this class leave the layout at its default; a drawing that follows the
// user's choice of layout gets it filled in here, on a copy.
DrawRequest AnalysisView::inLayout(const DrawRequest& request) const {
    DrawRequest r = request;
    r.layout = layoutFor(m_app.settings.classicLayout);
    return r;
}

void AnalysisView::setCaption(const QString& caption) {
    setWindowTitle(caption);
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->setWindowTitle(caption);
}

void AnalysisView::printView() {
    QPrinter& printer = m_app.printer();
    if (!uiServices().printDialog(printer, m_app.mainWindow())) return;
    if (!printViewDirect(printer, m_app.settings.pageRect, *this)) {
        uiServices().message(m_app.mainWindow(), QStringLiteral("The drawing could not be printed."),
                             QString::fromLatin1(kAppTitle), UiServices::Icon::Warning);
    }
}

// The preview lets events run, so the view may be closed under it: the callback draws only while
// `self` is alive, and the mode is put back only then. The page rectangle is copied once, so that
// all pages of a preview share it.
void AnalysisView::previewView() {
    QPointer<AnalysisView> self(this);
    beginPrinting();
    const PageRect pageRect = m_app.settings.pageRect;
    const DrawFunction draw = drawFunctionOf(*this);
    uiServices().printPreview(
        m_app.printer(), m_app.mainWindow(),
        [self, pageRect, draw](QPrinter* p) {
            if (self) printPages(*p, pageRect, draw);
        },
        &m_app.previewPages);
    if (self) endPrinting();
}

void AnalysisView::copyView() {
    if (fittedToWindow()) {
        copyFitted();
        return;
    }
    // The view keeps its own display mode and mapping: a view shown in the page mode would
    // otherwise be drawn in the fit mode on the page mapping after a copy.
    tamix::copyView(*this, m_app.settings.pageRect);
}

void AnalysisView::copyFitted() {
    // What the window shows: the paper drawing of a page of the window's size, as a figure of
    // that page would be written, and the window's own pixels.
    const PageRect page = fittedPage();
    const DrawFunction draw = drawFunctionOf(*this);
    Result<QByteArray> svg = renderPageToBytes(OutputFormat::Svg, draw, page);
    QImage bitmap(viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    if (!bitmap.isNull()) {
        bitmap.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
        bitmap.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
        bitmap.fill(Qt::white);
        QPainter painter(&bitmap);
        QPainterCanvas canvas(painter, pageTransform(logicalDpiX(), logicalDpiY()), screenWindow());
        drawView(canvas, DrawRequest{DisplayMode::kPage, page, PixelSize{}});
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Either form alone is enough. When neither could be made, the clipboard keeps what it held
    // before.
    if (!clipboard || ((!svg || svg->isEmpty()) && bitmap.isNull())) return;
    auto* mime = new QMimeData;  // the clipboard takes ownership
    if (svg && !svg->isEmpty()) mime->setData(QString::fromLatin1(kSvgMimeType), *svg);
    if (!bitmap.isNull()) mime->setImageData(bitmap);
    clipboard->setMimeData(mime);
}

void AnalysisView::chooseFont() {
    // The dialog edits the program's font; cancelling puts back exactly what was there.
    const FontSetting saved = m_app.fontSetting;
    const double dpiY = logicalDpiY();
    // A height of 0 means that no font has been set, so the dialog starts from the system font.
    // This changes the program's setting, which is why cancelling has to restore `saved`, 0
    // included.
    if (m_app.fontSetting.height == 0) m_app.fontSetting = systemFontSetting(dpiY);
    std::optional<QFont> font = uiServices().chooseFont(m_app.mainWindow(), qfontFromSetting(m_app.fontSetting, dpiY));
    if (font) {
        m_app.fontSetting = fontSettingFromQFont(*font, dpiY);
        // This window takes the new font at once; a window opened later reads it from the setting
        // in its constructor.
        m_labelFont = makeLabelFont(m_app.fontSetting);
    } else {
        m_app.fontSetting = saved;
    }
    viewport()->update();
}

void AnalysisView::frequencyReport() {
    writeReport([this](const std::string& path) { return writeFrequencyReport(selection(), m_app.settings, path); });
}

void AnalysisView::resemblanceReport() { runResemblanceReport(*this); }

// Gives the pointer in logical units together with its reach on each axis. At 0.2 pixels per unit
// the reach of 4 pixels becomes 20 units, so it feels the same at each scale. The absolute value
// allows for an axis that runs the other way, and a scale of 0 gives a reach of 1 unit instead of
// a division by zero.
PointerAt AnalysisView::pointerAt(QPointF devicePoint) const {
    const QTransform toDevice = deviceTransform();
    const QPointF p = toDevice.inverted().map(devicePoint);
    const double perX = std::fabs(toDevice.m11()), perY = std::fabs(toDevice.m22());
    return PointerAt{p.x(), p.y(), perX > 0 ? kPointerReachPixels / perX : 1.0,
                     perY > 0 ? kPointerReachPixels / perY : 1.0};
}

// The image is a single pixel because only its resolution and font metrics matter; what `use`
// draws is lost. The canvas lives only for the call, so `use` must not keep it.
void AnalysisView::measureOnScreen(const std::function<void(Canvas&)>& use) const {
    // An image of the window's resolution measures as the window's paint does.
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(qRound(viewport()->logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(viewport()->logicalDpiY() / 0.0254));
    QPainter painter(&image);
    QPainterCanvas canvas(painter, deviceTransform(), screenWindow());
    use(canvas);
}

QString AnalysisView::hoverText(QPointF) { return {}; }

// An index outside the labels gives an empty text, so callers need not test it first.
QString AnalysisView::objectText(int k) {
    const Selection& s = selection();
    return k >= 0 && k < static_cast<int>(s.labels.size()) ? QString::fromStdString(s.labels[k]) : QString();
}

// A null rectangle means that the place is not known yet, and revealCurrent() then waits for the
// next paint. An override has to answer in viewport pixels, since bringIntoView() compares with
// the viewport's size.
QRectF AnalysisView::foundObjectRect(int) { return {}; }

void AnalysisView::paintFoundMarks(QPainter&, const std::vector<int>&, int) {}

// Sees the viewport's events before the base class passes them to the mouse handlers. Moves with a
// button down are left out, so a drag does not change the hover text, and moves during a
// computation too, as there is no result to describe yet. Except for tool tips, which are finished
// here, the events still go on to the base class.
bool AnalysisView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->buttons() == Qt::NoButton && !m_computing) showHover(describeAt(e->position()));
        break;
    }
    case QEvent::Leave:
        showHover(QString());
        break;
    case QEvent::ToolTip: {
        const auto* e = static_cast<QHelpEvent*>(event);
        const QString text = m_computing ? QString() : describeAt(QPointF(e->pos()));
        if (text.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(e->globalPos(), text, viewport());
        return true;
    }
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// The idle prompt comes back only if the status bar still shows the text put there by hovering; a
// message that another command wrote meanwhile is left standing. An unchanged text is not sent
// again, so moving within one object does not overwrite such a message either.
void AnalysisView::showHover(const QString& text) {
    if (text == m_hoverShown) return;
    if (!text.isEmpty()) m_app.showStatusMessage(text);
    else if (m_app.statusMessage() == m_hoverShown) m_app.showStatusMessage(QString::fromLatin1(kIdlePrompt));
    m_hoverShown = text;
}

void AnalysisView::bringIntoView(const QRectF& drawn) {
    if (drawn.isNull()) return;
    QRectF r = drawn;
    // In the fit mode the rectangle belongs to the scroll position of the latest paint. If that
    // was 100 and the bar is now at 150, the object has moved up by 50 pixels, and so must the
    // rectangle.
    if (m_mapping.fit) r.translate(0, m_paintedScrollY - verticalScrollBar()->value());
    const auto adjust = [](QScrollBar* bar, double low, double high, int size) {
        if (bar->maximum() <= bar->minimum() || (low >= 0.0 && high <= size)) return;
        // Brings the middle of the object to the middle of the viewport: for 900 to 920 in a
        // height of 600 the bar moves by 910 - 300 = 610, cut down to its range. An object wholly
        // in view, or a bar without a range, moves nothing.
        bar->setValue(bar->value() + static_cast<int>(std::lround((low + high) / 2.0 - size / 2.0)));
    };
    adjust(verticalScrollBar(), r.top(), r.bottom(), viewport()->height());
    adjust(horizontalScrollBar(), r.left(), r.right(), viewport()->width());
}

void AnalysisView::revealCurrent() {
    // The test is needed because the call queued by paintEvent() can arrive after clearFind() has
    // emptied the list.
    if (m_foundCurrent < 0 || m_foundCurrent >= static_cast<int>(m_found.size())) return;
    const QRectF r = foundObjectRect(m_found[static_cast<std::size_t>(m_foundCurrent)]);
    if (r.isNull()) m_revealPending = true;
    else bringIntoView(r);
}

void AnalysisView::findObject() {
    if (!built()) return;
    CFindDlg dialog(m_app.mainWindow());
    dialog.text = m_findText;
    if (uiServices().execDialog(dialog) != QDialog::Accepted) return;
    findLabel(dialog.text);
}

// Makes the first match the current one and scrolls to it; an empty text ends the find instead.
// Without a match m_foundCurrent is -1, so revealCurrent() does nothing and only the message tells
// the outcome.
void AnalysisView::findLabel(const std::string& text) {
    if (text.empty()) {
        clearFind();
        m_app.showStatusMessage(QString::fromLatin1(kIdlePrompt));
        return;
    }
    const Selection& s = selection();
    m_findText = text;
    m_found = findObjects(s.labels, s.objectCount, text);
    m_foundCurrent = m_found.empty() ? -1 : 0;
    m_app.showStatusMessage(QString::fromStdString(findMessage(m_found.size(), text)));
    revealCurrent();
    viewport()->update();
}

void AnalysisView::findAgain() {
    if (m_found.empty()) return;
    // Goes round at the end: with three matches and the last one current, (2 + 1) % 3 is 0, and
    // the message says 1 of 3.
    m_foundCurrent = (m_foundCurrent + 1) % static_cast<int>(m_found.size());
    const int k = m_found[static_cast<std::size_t>(m_foundCurrent)];
    revealCurrent();
    // The two texts are put in by a single arg() call, so a percent sign with a digit in the
    // searched text is not taken for the next place marker.
    m_app.showStatusMessage(QStringLiteral("%1 of %2 matching \"%3\": %4")
                                .arg(m_foundCurrent + 1)
                                .arg(m_found.size())
                                .arg(QString::fromStdString(m_findText), objectText(k)));
    viewport()->update();
}

// Restores the pair that means no find, an empty list and -1, and repaints only if there was one.
// m_findText stays, so the next dialog offers the last text again.
void AnalysisView::clearFind() {
    if (m_found.empty() && m_foundCurrent < 0) return;
    m_found.clear();
    m_foundCurrent = -1;
    viewport()->update();
}

}  // namespace tamix
