#include "gui/cluster/class_view.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>

#include "gui/services/caption_progress.h"
#include "gui/services/command_table.h"
#include "gui/services/ui_services.h"
#include "core/cluster/cluster_groups.h"
#include "core/cluster/cluster_report.h"
#include "core/cluster/cluster_zoom.h"
#include "core/cluster/dendrogram_hit.h"
#include "core/cluster/cut_levels.h"
#include "core/cluster/group_profiles.h"
#include "core/cluster/silhouettes.h"
#include "core/cluster/strategy_comparison.h"
#include "core/app/dialog_values.h"
#include "core/output/number_format.h"
#include "core/output/text_writer.h"
#include "gui/services/dialogs.h"
#include "gui/document/report_commands.h"
#include "core/document/resemblance.h"
#include "core/document/selection_ops.h"
#include "gui/document/tamix_doc.h"
#include "gui/output/qpainter_canvas.h"

namespace tamix {

namespace {

using C = CommandId;

// The wait cursor for one scope, put back however the scope ends.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

CClassView::CClassView(ViewHost& app, CTamixDoc& document, QWidget* parent) : AnalysisView(app, document, parent) {
    // The document's scatter windows and table graphics colour their objects by the latest cut.
    connect(this, &CClassView::cutChanged, this, [this] { this->document().cutChangedIn(this); });
    // The framework's activation notifications stand for the MDI area's: the frame of this
    // view becoming the active child window.
    if (QMdiArea* area = app.workspace()) {
        connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
            if (w && w == parentWidget()) frameActivated();
        });
    }
}

CClassView::~CClassView() = default;

void CClassView::initialUpdate() {
    WaitCursor wait;
    AnalysisView::initialUpdate();
}

bool CClassView::buildAsZoom() {
    ViewHost& app = this->app();
    if (app.zoomRequest.x <= 0) return false;
    // The request is used up whatever comes of it.
    const Point request{app.zoomRequest.x, app.zoomRequest.y};
    app.zoomRequest.x = 0;
    app.zoomRequest.y = 0;
    auto* source = qobject_cast<CClassView*>(document().sourceView());
    if (!source || !source->built()) return true;
    Result<std::optional<ClusterViewData>> zoom = buildZoom(source->m_data, source->m_geometry, request.x, request.y);
    if (!zoom) {
        showError(zoom.error());
        return true;
    }
    if (!*zoom) return true;
    m_data = std::move(**zoom);
    m_settings = source->m_settings;
    setBuilt(m_data.title);
    return true;
}

AnalysisView::Analysis CClassView::startAnalysis(const Selection& input) {
    m_data.selection = input;
    auto result = std::make_shared<ClusterViewData>();
    return {[result](const Selection& in, const OptionSettings& settings, Progress& progress) -> Result<void> {
                Result<ClusterViewData> r = runClusterAnalysis(in, settings, &progress);
                if (!r) return r.error();
                *result = std::move(*r);
                return {};
            },
            [this, result](const OptionSettings& settings) {
                m_data = std::move(*result);
                m_settings = settings;
                return m_data.title;
            }};
}

void CClassView::analysisFailed(const Error& error, const Selection& input, const OptionSettings& settings) {
    QPointer<CClassView> self(this);
    showError(error);
    if (!self) return;
    // The window keeps the name of the analysis it could not make.
    setCaption(labelText(clusterTitle(input, settings, coefficientCode(settings.resemblance))));
    if (error.code != ErrorCode::TooFewObjects) QApplication::beep();
}

void CClassView::drawView(Canvas& canvas, const DrawRequest& request) {
    if (!built()) return;
    // While the left button drags, the screen shows the drag line instead of the cut level's.
    const bool dragLine = paintingScreen() && m_dragging;
    const Coord cutX = dragLine ? m_geometry.cutX : 0;
    const double level = m_data.selection.level;
    if (dragLine) m_data.selection.level = 0.0;
    DendrogramGeometry g = drawDendrogram(m_data.dendrogram, m_data.selection, inLayout(request), m_labelFont,
                                          app().fontSetting, cutX, canvas,
                                          measureTitle(m_data.coefficient, m_data.selection.similarity == 1),
                                          measureBounds(m_data.coefficient));
    m_data.selection.level = level;
    if (dragLine && g.cutX != 0) drawCutLine(canvas, g, g.cutX);
    rememberFrame(g.frame);
    // A print or a copy has coordinates of its own; the mouse works in the screen's.
    if (paintingScreen()) {
        m_geometry = g;
        setContentHeight(g.layout == Layout::Readable ? g.contentHeight : 0.0);
    }
}

std::span<const CommandHandler<CClassView>> CClassView::handlers() {
    using H = CommandHandler<CClassView>;
    // An empty window has no merges to list or cut.
    constexpr auto withTree = [](const CClassView& v, CommandId) { return CommandState{v.built(), false, false}; };
    static constexpr H kHandlers[] = {
        {C::ResultReport, nullptr, [](CClassView& v, CommandId) { v.resultReport(); }, withTree},
        {C::GroupsReport, nullptr, [](CClassView& v, CommandId) { v.groupsReport(); }, withTree},
        {C::GroupProfiles, nullptr, [](CClassView& v, CommandId) { v.groupProfilesReport(); },
         [](const CClassView& v, CommandId) {
             return CommandState{v.built() && v.m_data.selection.hasCut(), false, false};
         }},
        {C::CutLevels, nullptr, [](CClassView& v, CommandId) { v.cutLevelsReport(); }, withTree},
        // Needs a cut, as Group Profiles does; one computation at a time.
        {C::Silhouettes, nullptr, [](CClassView& v, CommandId) { v.silhouettesReport(); },
         [](const CClassView& v, CommandId) {
             return CommandState{v.built() && v.m_data.selection.hasCut() && !v.m_measuring, false, false};
         }},
        // One comparison at a time.
        {C::CompareStrategies, nullptr, [](CClassView& v, CommandId) { v.compareStrategiesReport(); },
         [](const CClassView& v, CommandId) {
             return CommandState{v.built() && !v.m_comparing, false, false};
         }},
        {C::CutAtGroups, nullptr, [](CClassView& v, CommandId) { v.cutAtGroups(); }, withTree},
        {C::CutAtHeight, nullptr, [](CClassView& v, CommandId) { v.cutAtHeight(); }, withTree},
    };
    return kHandlers;
}

bool CClassView::onCommand(CommandId id) { return runHandler(handlers(), *this, id) || AnalysisView::onCommand(id); }

bool CClassView::updateCommand(CommandId id, CommandState& state) {
    return handlerState(handlers(), *this, id, state) || AnalysisView::updateCommand(id, state);
}

void CClassView::resultReport() {
    if (!built()) return;
    writeReport([this](const std::string& path) { return writeClusterReport(path, m_data); });
}

void CClassView::groupsReport() {
    if (!built()) return;
    // A level of 0 draws no cut line, so the user has no cut to see the groups of.
    if (!m_data.selection.hasCut()) {
        uiServices().message(app().mainWindow(), QStringLiteral("Set a cut level first by dragging the cut line."),
                             QString::fromLatin1(kAppTitle), UiServices::Icon::Information);
        return;
    }
    writeReport([this](const std::string& path) { return writeGroupsReport(path, m_data, m_data.selection.level); });
}

void CClassView::groupProfilesReport() {
    if (!built() || !m_data.selection.hasCut()) return;
    // The analysis saw transformed values: the user says whether the profiles are in the
    // table's own units or in those.
    ProfileValues values = ProfileValues::Analysed;
    if (!m_settings.transformation.empty()) {
        const QString code = QString::fromStdString(TransformationCode(m_settings.transformation));
        const QString question =
            QStringLiteral(
                "The window's values were transformed (%1). Describe the groups in the table's own "
                "units, before the transformations?\n\nNo: the values as analysed, after them.")
                .arg(code);
        if (uiServices().confirm(app().mainWindow(), question, QStringLiteral("Group Profiles")))
            values = ProfileValues::Original;
    }
    writeReport(
        [this, values](const std::string& path) {
            return writeGroupProfilesReport(path, m_data, m_settings, m_data.selection.level, values);
        },
        groupProfilesFileName(m_data.title));
}

void CClassView::cutLevelsReport() {
    if (!built()) return;
    const int objects = m_data.dendrogram.leafCount();
    CCutDlg dialog(CCutDlg::Kind::MaxGroups, app().mainWindow());
    // The window's last choice, or 20; never more than the objects.
    dialog.text = formatInt(std::min(m_maxGroups > 0 ? m_maxGroups : kDefaultMaxGroups, objects));
    dialog.check = [objects](const std::string& text) -> Result<double> {
        const std::optional<int> k = parseDecimalCount(text.substr(0, kEditTextLimit));
        if (!k || *k < 1 || *k > objects)
            return Error{ErrorCode::Invalid,
                         "Please enter a number of groups from 1 to " + formatInt(objects) + ", the window's objects.",
                         0};
        return static_cast<double>(*k);
    };
    if (uiServices().execDialog(dialog) != QDialog::Accepted) return;
    const int maxGroups = static_cast<int>(dialog.level);
    m_maxGroups = maxGroups;
    writeReport([this, maxGroups](
                    const std::string& path) { return writeCutLevelsReport(path, m_data, m_settings, maxGroups); },
                cutLevelsFileName(m_data.title));
}

void CClassView::silhouettesReport() {
    if (!built() || !m_data.selection.hasCut() || m_measuring) return;
    // Events run while the widths are worked out, and may close the window or the document:
    // the work is done on copies, the table held until it ends.
    const std::shared_ptr<const DataTable> table = document().sharedTable();
    ClusterViewData data = m_data;
    data.selection.document = table.get();
    const OptionSettings settings = m_settings;
    const double level = m_data.selection.level;
    QPointer<CClassView> self(this);
    QPointer<QWidget> mainWindow(app().mainWindow());
    writeReport(
        [&](const std::string& path) -> Result<void> {
            CaptionProgress progress(mainWindow, this);
            progress.cancelWhen(this, &AnalysisView::closing);
            m_measuring = true;
            Result<void> r = writeSilhouettesReport(path, data, settings, level, &progress);
            if (mainWindow) mainWindow->setWindowTitle(QString::fromLatin1(kAppTitle));
            // A closed window or a cancel leaves nothing to say (and no file: it is only made
            // once the whole text is there).
            if (!self) return {};
            m_measuring = false;
            if (progress.cancelled()) return {};
            return r;
        },
        silhouettesFileName(m_data.title));
}

void CClassView::compareStrategiesReport() {
    if (!built() || m_comparing) return;
    const QString path = promptReportFile(app().mainWindow());
    if (path.isEmpty()) return;
    Result<Selection> start = analysisOrder(m_data);
    if (!start) {
        showError(start.error());
        return;
    }
    // The document may be closed while events run; its table stays until the work ends.
    const std::shared_ptr<const DataTable> table = document().sharedTable();
    start->document = table.get();
    // A zoom's title goes on as the zoom's does: "(Zoom)" after the analysis's name.
    const std::string own = clusterTitle(*start, m_settings, coefficientCode(m_settings.resemblance));
    const std::string suffix = m_data.title.rfind(own, 0) == 0 ? m_data.title.substr(own.size()) : std::string();
    const std::string title = comparisonTitle(*start, m_settings) + suffix;

    QPointer<CClassView> self(this);
    QPointer<QWidget> mainWindow(app().mainWindow());
    CaptionProgress progress(mainWindow, this);
    progress.cancelWhen(this, &AnalysisView::closing);
    m_comparing = true;
    Result<std::vector<StrategyFit>> fits = compareStrategies(*start, m_settings, &progress);
    if (mainWindow) mainWindow->setWindowTitle(QString::fromLatin1(kAppTitle));
    if (!self) return;
    m_comparing = false;
    if (progress.cancelled()) return;
    if (!fits) {
        showError(fits.error());
        return;
    }
    Result<void> r = writeTextFile(QFile::encodeName(path).toStdString(), comparisonReportText(title, *fits));
    if (!r) {
        showError(r.error());
        return;
    }
    // The report holds "nan" where the correlation is undefined; the status bar says why, as it
    // does for undefined principal axes.
    if (const std::string why = undefinedCopheneticMessage(*fits); !why.empty())
        app().showStatusMessage(QString::fromStdString(why));
}

void CClassView::setCutLevel(double level) {
    m_data.selection.level = level;
    m_geometry.cutX = m_data.selection.hasCut() ? heightToX(m_geometry, level) : Coord{0};
    viewport()->update();
    emit cutChanged();
}

void CClassView::cutAtGroups() {
    if (!built()) return;
    CCutDlg dialog(CCutDlg::Kind::Groups, app().mainWindow());
    dialog.check = [this](const std::string& text) -> Result<double> {
        NumberText kind = NumberText::NotANumber;
        const std::string typed = text.substr(0, kEditTextLimit);
        const std::optional<int> k = parseDecimalCount(typed, &kind);
        // A count beyond any table's objects is told as one above these objects.
        if (kind == NumberText::OutOfRange && typed.find('-') == std::string::npos)
            return Error{ErrorCode::Invalid,
                         "No cut gives that many groups: the dendrogram has " +
                             formatInt(m_data.dendrogram.leafCount()) + " objects",
                         0};
        if (!k || *k < 1) return Error{ErrorCode::Invalid, "Please enter a number of groups from 1 up.", 0};
        return cutLevelForGroupCount(m_data, *k);
    };
    if (uiServices().execDialog(dialog) != QDialog::Accepted) return;
    setCutLevel(dialog.level);
}

void CClassView::cutAtHeight() {
    if (!built()) return;
    CCutDlg dialog(CCutDlg::Kind::Height, app().mainWindow());
    if (m_data.selection.hasCut()) dialog.text = formatG(m_data.selection.level, 6);
    dialog.check = [this](const std::string& text) -> Result<double> {
        const std::optional<double> h = parseDecimalNumber(text.substr(0, kEditTextLimit));
        if (!h || !std::isfinite(*h)) return Error{ErrorCode::Invalid, kEnterNumber, 0};
        // As a drag released beside the tree does, a height of 0 clears the cut. Below 0 a cut
        // lies only in a tree with merges there; elsewhere the message says the heights are
        // never there.
        if (*h == 0.0) return 0.0;
        return checkCutLevel(m_data, *h);
    };
    if (uiServices().execDialog(dialog) != QDialog::Accepted) return;
    setCutLevel(dialog.level);
}

void CClassView::frameActivated() {
    // A frame shown for the first time first gets its view made active inside it (two
    // different views), then is activated as a whole (the same view twice).
    if (!m_activatedOnce) {
        m_activatedOnce = true;
        activateView(true);
    }
    activateView(false);
}

void CClassView::activateView(bool switched) {
    ViewHost& app = this->app();
    if (switched) app.viewSwitched = true;
    else if (app.viewSwitched) app.viewSwitched = false;
    else app.suppressNextClick = true;  // the press that follows brought the window to the front
}

void CClassView::updateCutStrip(Coord x) {
    const QTransform t = deviceTransform();
    const QRect r = t.mapRect(QRectF(QPointF(x, m_geometry.leafTop), QPointF(x, m_geometry.axisY)).normalized())
                        .toAlignedRect();
    viewport()->update(r.adjusted(-2, -2, 2, 2));
}

void CClassView::trackCut(Point p) {
    const Coord old = m_geometry.cutX;
    m_geometry.cutX = inTreeArea(m_geometry, p) ? p.x : Coord{0};
    if (old == m_geometry.cutX) return;
    if (old != 0) updateCutStrip(old);
    if (m_geometry.cutX != 0) updateCutStrip(m_geometry.cutX);
}

void CClassView::mousePressEvent(QMouseEvent* event) {
    // The window keeps every press: none goes on to the frame around it.
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    ViewHost& app = this->app();
    if (!app.suppressNextClick) {
        // Qt holds the mouse for the pressed widget until the release.
        m_dragging = true;
        trackCut(logicalPoint(event->position()));
    }
    app.suppressNextClick = false;
}

void CClassView::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) trackCut(logicalPoint(event->position()));
    event->accept();
}

void CClassView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const Point p = logicalPoint(event->position());
    if (event->button() == Qt::RightButton) {
        openZoom(p);
        return;
    }
    if (event->button() != Qt::LeftButton || !m_dragging) return;
    m_dragging = false;
    const Coord shown = m_geometry.cutX;
    Selection& s = m_data.selection;
    s.level = inTreeArea(m_geometry, p) ? xToHeight(m_geometry, p.x) : 0.0;
    // A height below 0 cuts where the tree's heights can lie there; elsewhere (the axis's
    // margin left of 0) it is no cut, as beside the tree.
    if (s.level < 0.0 && !cutsBelowZero(m_data)) s.level = 0.0;
    // From now on the line shown is the cut level's, where the next paint draws it.
    m_geometry.cutX = s.hasCut() ? heightToX(m_geometry, s.level) : Coord{0};
    emit cutChanged();
    // The readable layout colours the groups at the cut: the whole tree changes with it.
    if (m_data.selection.hasCut() || shown != 0) viewport()->update();
    if (shown == m_geometry.cutX) return;
    if (shown != 0) updateCutStrip(shown);
    if (m_geometry.cutX != 0) updateCutStrip(m_geometry.cutX);
}

void CClassView::openZoom(Point p) {
    if (!built() || !inTreeArea(m_geometry, p)) return;
    ViewHost& app = this->app();
    if (!frameIsActive()) return;
    // A click that finds no cluster to zoom (one, two or all of the objects) opens no window.
    Result<std::optional<ClusterViewData>> probe = buildZoom(m_data, m_geometry, p.x, p.y);
    if (!probe) {
        showError(probe.error());
        return;
    }
    if (!*probe) return;
    app.zoomRequest.x = p.x;
    app.zoomRequest.y = p.y;
    app.openAnalysisView(ViewKind::Cluster);
    // Consumed by the new window; cleared here too in case no window could be made.
    app.zoomRequest.x = 0;
    app.zoomRequest.y = 0;
}

int CClassView::groupAtCut(int k) {
    const double level = m_data.selection.level;
    if (!m_data.selection.hasCut()) return 0;
    if (m_cutGroups.empty() || m_cutGroupsLevel != level) {
        auto groups = clusterNumbersAt(m_data.dendrogram, level, m_data.selection.similarity == 1);
        m_cutGroups = groups ? std::move(*groups) : std::vector<int>{};
        m_cutGroupsLevel = level;
    }
    return k >= 0 && k < static_cast<int>(m_cutGroups.size()) ? m_cutGroups[k] : 0;
}

QString CClassView::hoverText(QPointF devicePoint) {
    const int n = m_data.selection.objectCount;
    const DendrogramHit hit = dendrogramHitAt(m_data.dendrogram, m_geometry, n, pointerAt(devicePoint));
    switch (hit.kind) {
    case DendrogramHit::Kind::Leaf:
        return objectText(hit.leaf);
    case DendrogramHit::Kind::Merge:
        return QString::fromStdString(mergeText(m_data.dendrogram.merges[hit.merge], hit.members));
    case DendrogramHit::Kind::Block: {
        const std::vector<std::string>& labels = m_data.selection.labels;
        if (hit.leaf < 0 || hit.lastLeaf >= static_cast<int>(labels.size())) return {};
        return QString::fromStdString(blockText(labels[hit.leaf], labels[hit.lastLeaf], hit.members));
    }
    case DendrogramHit::Kind::None:
        break;
    }
    return {};
}

QString CClassView::objectText(int k) {
    const Selection& s = m_data.selection;
    if (k < 0 || k >= static_cast<int>(s.labels.size())) return {};
    return QString::fromStdString(leafText(s.labels[k], k, s.objectCount, groupAtCut(k)));
}

QRectF CClassView::foundObjectRect(int k) {
    const std::optional<double> y = leafLineY(m_geometry, m_data.selection.objectCount, k);
    if (!y) return {};
    const QPointF c = deviceTransform().map(QPointF(m_geometry.axisLeft, *y));
    return QRectF(c - QPointF(10, 10), QSizeF(20, 20));
}

void CClassView::paintFoundMarks(QPainter& painter, const std::vector<int>& found, int current) {
    const QTransform toDevice = deviceTransform();
    const int n = m_data.selection.objectCount;
    // Only the leaves in the rows the drawing shows: the readable tree scrolls behind the axis.
    const double top = toDevice.map(QPointF(0, m_geometry.leafTop)).y();
    const double axis = toDevice.map(QPointF(0, m_geometry.axisY)).y();
    const double left = toDevice.map(QPointF(m_geometry.frame.originX, 0)).x();
    // The blocks that hold a found leaf, marked over their shading; a leaf inside a block gets a
    // mark of its own only while Find Again is on it, or the crowded marks would hide the tree.
    const double step = m_geometry.leafStep;
    std::vector<char> inBlock(m_geometry.blocks.empty() ? 0 : static_cast<std::size_t>(std::max(0, n)), 0);
    for (const LeafBlock& b : m_geometry.blocks)
        for (int k = std::max(0, b.firstRow); k <= b.lastRow && k < n; ++k) inBlock[k] = 1;
    for (const LeafBlock& b : m_geometry.blocks) {
        const auto first = std::lower_bound(found.begin(), found.end(), b.firstRow);
        if (first == found.end() || *first > b.lastRow) continue;
        const bool now = current >= 0 && current < static_cast<int>(found.size()) &&
                         found[static_cast<std::size_t>(current)] >= b.firstRow &&
                         found[static_cast<std::size_t>(current)] <= b.lastRow;
        QRectF r = toDevice
                       .mapRect(QRectF(QPointF(m_geometry.axisLeft, m_geometry.leafOrigin + (b.firstRow - 0.5) * step),
                                       QPointF(b.right, m_geometry.leafOrigin + (b.lastRow + 0.5) * step)))
                       .normalized();
        if (r.height() < 3.0) r.adjust(0, -(3.0 - r.height()) / 2, 0, (3.0 - r.height()) / 2);
        painter.setPen(now ? QPen(QColor(220, 0, 0), 1.5) : QPen(QColor(200, 140, 0), 1.0));
        painter.setBrush(QColor(255, 210, 0, now ? 140 : 90));
        painter.drawRect(r);
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        const std::optional<double> y = leafLineY(m_geometry, n, found[i]);
        if (!y) continue;
        const QPointF c = toDevice.map(QPointF(m_geometry.axisLeft, *y));
        if (c.y() < std::min(top, axis) - 1 || c.y() > std::max(top, axis) + 1) continue;
        const bool now = static_cast<int>(i) == current;
        if (!now && !inBlock.empty() && found[i] >= 0 && found[i] < n && inBlock[found[i]]) continue;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 210, 0, now ? 150 : 90));
        const double half = now ? 4.0 : 3.0;
        painter.drawRect(QRectF(QPointF(left, c.y() - half), QPointF(c.x(), c.y() + half)));
        // On the leaf's line, just right of the label's end.
        const double radius = now ? 5.5 : 4.0;
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(QColor(220, 0, 0));
        painter.drawEllipse(c + QPointF(radius, 0), radius, radius);
    }
}

}  // namespace tamix
