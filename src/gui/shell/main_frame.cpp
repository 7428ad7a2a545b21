/*
 * The main window turns the command table into QActions, hangs them in menus and the toolbar, and
 * holds the document windows in a QMdiArea. A triggered action goes through runCommand, which
 * offers it to the active view, then to this window's own handler table, then to the application;
 * updateActions asks the same three in the same order whether each item is enabled and marked. New
 * windows pass through createFrame, which places them in a cascade before their view does its
 * first update. The actions must exist before the menus and toolbar, which look them up by id.
 * Option settings and recent files live in the application object.
 */
#include "gui/shell/main_frame.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QLayout>
#include <QTextBrowser>
#include <QToolBar>
#include <QWhatsThis>

#include "gui/services/command_table.h"
#include "gui/services/dialogs.h"
#include "gui/services/help_guide.h"
#include "gui/services/progress_pane.h"
#include "gui/shell/tamix_app.h"
#include "gui/shell/tamix_frame.h"
#include "gui/services/ui_services.h"
#include "gui/document/analysis_view.h"
#include "gui/document/tamix_doc.h"
#include "core/document/table_writer.h"

namespace tamix {

namespace {

using C = CommandId;

// The message shown before Ctrl+S writes the active window's data over the table file that
// was read: saving writes the transformed, reordered data, not the table as it was.
constexpr const char* kReplaceTable =
    "This replaces the table file that was opened with the data of the active window. Replace it?";

// Compares two file names by the file they reach. The canonical path resolves symbolic links but
// is empty for a file that does not exist, so with either file missing the absolute names are
// compared instead. Two empty names do not count as the same path, so a document without a file
// matches nothing.
bool samePath(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

// The Save As dialog's two formats.
constexpr const char* kTableFilter = "Table (*.tab)";
// saveDocument compares the filter that comes back from the chooser with this exact text to decide
// on CSV, so the chooser and the comparison have to use the same constant.
constexpr const char* kCsvFilter = "CSV (*.csv)";

// The local files among the URLs of a drag.
QStringList droppedFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    // URLs that are not local files are skipped. A drag holding nothing else gives an empty list,
    // which dragEnterEvent takes as a reason not to accept it.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

// Qt reads a single & in an action's text as the mark of the shortcut letter. Doubling it keeps it
// visible: a file "R&D.tab" becomes "R&&D.tab" and is shown as "R&D.tab".
QString escapeAmpersands(QString s) { return s.replace(QLatin1Char('&'), QLatin1String("&&")); }

}  // namespace

// The order of the create calls matters: menus and toolbar fetch their actions by id, and the
// event filter and updateActions further down use the status bar panes and the menus.
CMainFrame::CMainFrame(CTamixApp& app) : m_app(app) {
    setWindowTitle(QString::fromLatin1(kAppTitle));
    setWindowIcon(QIcon(QStringLiteral(":/tamix/icons/tamix.png")));
    m_mdi = new QMdiArea(this);
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);
    createActions();
    createMenus();
    createToolBar();
    createStatusBar();
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) { updateActions(); });
    // Paste follows the clipboard.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &CMainFrame::updateActions);
    // Table files dropped onto the window open as File > Open opens them.
    setAcceptDrops(true);
    // Key events go to whichever widget has the focus, in dialogs too, so the lock indicators can
    // follow them only through a filter on the whole application. It is installed after
    // createStatusBar because eventFilter writes to the indicator labels.
    qApp->installEventFilter(this);
    resize(1024, 720);
    // Brings the marks, the grey items and the recent file items in line with the settings before
    // the window is first shown.
    updateActions();
}

CMainFrame::~CMainFrame() {
    // Taken off first, so that no key event is handled by a frame that is half destroyed.
    qApp->removeEventFilter(this);
    // The windows go first: their views tell their documents, which are children of this frame.
    for (QMdiSubWindow* w : m_mdi->subWindowList()) delete w;
    // The help window is created without a parent, so Qt does not delete it along with this frame.
    delete m_help;
}

// Gives nullptr for an id that has no action. The menus and the toolbar use the result unchecked,
// so an id listed there must also be in allCommands().
QAction* CMainFrame::action(CommandId id) const {
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

// Makes one action per command, owned by this frame and shared by menus, toolbar and shortcuts.
// Changing its state once in updateActions therefore changes it wherever it shows.
void CMainFrame::createActions() {
    m_orientationGroup = new QActionGroup(this);
    // ExclusiveOptional lets a group have no marked action at all, which plain exclusivity would
    // not let the user reach.
    m_orientationGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    m_coefficientGroup = new QActionGroup(this);
    m_coefficientGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const CommandInfo& info : allCommands()) {
        auto* a = new QAction(QString::fromLatin1(info.text), this);
        const CommandId id = info.id;
        a->setData(static_cast<int>(id));
        a->setStatusTip(QString::fromLatin1(info.prompt));
        a->setWhatsThis(QString::fromLatin1(info.prompt));
        // An empty tip is skipped, since Qt then derives the tool tip from the action's text. The
        // test reads the first character, so the table must hold an empty string there and not a
        // null pointer.
        if (*info.tip) a->setToolTip(QString::fromLatin1(info.tip));
        a->setShortcuts(acceleratorsFor(id));
        a->setShortcutContext(Qt::WindowShortcut);
        // A radio command joins one of two groups: RowAnalysis and ColumnAnalysis share one, and
        // any other radio command goes into the second. Marking an action clears the mark of the
        // others in its group.
        switch (commandMark(id)) {
        case CommandMark::Radio:
            a->setCheckable(true);
            (id == C::RowAnalysis || id == C::ColumnAnalysis ? m_orientationGroup : m_coefficientGroup)->addAction(a);
            break;
        case CommandMark::Check:
            a->setCheckable(true);
            break;
        case CommandMark::None:
            break;
        }
        // These two show the state of the window's own bars, so they are made checkable here
        // whatever mark the command table gives them.
        if (id == C::ViewToolbar || id == C::ViewStatusBar) a->setCheckable(true);
        // Qt flips the mark of a checkable action before this signal arrives. The updateActions
        // call that ends runCommand then sets the mark from the real state again, for instance
        // when a dialog was cancelled.
        connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
        // Shortcuts work whichever menu shows, and also for commands without a menu item.
        addAction(a);
        m_actions[id] = a;
    }
}

// Builds the menu bar once. File, Edit and Options have a short and a full form and are filled by
// buildMenuItems; the remaining menus keep their items, and what needs a document is hidden
// through m_documentOnly.
void CMainFrame::createMenus() {
    QMenuBar* bar = menuBar();
    auto add = [this](QMenu* m, std::initializer_list<CommandId> ids) {
        for (CommandId id : ids) m->addAction(action(id));
    };

    m_fileMenu = bar->addMenu(QStringLiteral("&File"));
    m_editMenu = bar->addMenu(QStringLiteral("&Edit"));
    m_optionsMenu = bar->addMenu(QStringLiteral("&Options"));
    // Starts with the short form, as no document window exists yet.
    buildMenuItems(false);

    m_resemblanceMenu = bar->addMenu(QStringLiteral("&Resemblance"));
    add(m_resemblanceMenu, {C::Sneath, C::Rogers, C::Pirktl, C::Jaccard, C::Sokal, C::Soerensen});
    m_resemblanceMenu->addSeparator();
    add(m_resemblanceMenu, {C::Euclidic, C::SquaredEuclidic, C::Covariance, C::Correlation, C::Chord, C::Crossproduct,
                            C::PercentageSimilarity});

    m_graphMenu = bar->addMenu(QStringLiteral("&Graph"));
    add(m_graphMenu, {C::SingleLinkage, C::CompleteLinkage, C::AverageLinkage, C::WeightedAverage, C::Centroid,
                      C::Median, C::Ward, C::FlexibleStrategy});
    m_graphMenu->addSeparator();
    add(m_graphMenu, {C::PrincipalComponents});
    m_graphMenu->addSeparator();
    add(m_graphMenu, {C::TableGraphic});

    m_factsMenu = bar->addMenu(QStringLiteral("&Facts"));
    add(m_factsMenu, {C::FrequencyReport, C::ResemblanceReport, C::ResultReport, C::GroupsReport, C::GroupProfiles,
                      C::CutLevels, C::Silhouettes, C::CompareStrategies, C::Axes});

    m_viewMenu = bar->addMenu(QStringLiteral("&View"));
    add(m_viewMenu, {C::ViewToolbar, C::ViewStatusBar});
    // Fitting is for a window: the short menu's View popup keeps its two items.
    QAction* fitSeparator = m_viewMenu->addSeparator();
    add(m_viewMenu, {C::FitToWindow});

    m_windowMenu = bar->addMenu(QStringLiteral("&Window"));
    add(m_windowMenu, {C::WindowNew, C::WindowCascade, C::WindowTileHorz, C::WindowArrange});

    m_helpMenu = bar->addMenu(QStringLiteral("&Help"));
    add(m_helpMenu, {C::HelpIndex, C::HelpUsing});
    m_helpMenu->addSeparator();
    add(m_helpMenu, {C::AppAbout});

    // The full menu's own popups.
    for (QMenu* m : {m_graphMenu, m_factsMenu, m_windowMenu}) m_documentOnly << m->menuAction();
    // updateActions shows or hides these together with the three menus above. The separator is on
    // the list too, or the short View menu would end in a stray line.
    m_documentOnly << fitSeparator << action(C::FitToWindow);

    for (QMenu* m : {m_fileMenu, m_editMenu, m_optionsMenu, m_resemblanceMenu, m_graphMenu, m_factsMenu, m_viewMenu,
                     m_windowMenu, m_helpMenu}) {
        // The states are worked out afresh as a menu opens, because settings can change without
        // any signal reaching this window.
        connect(m, &QMenu::aboutToShow, this, &CMainFrame::updateActions);
    }
    connect(m_windowMenu, &QMenu::aboutToShow, this, &CMainFrame::updateWindowList);
}

// Refills the three menus that differ between the short form and the full one. updateActions calls
// this on every update, so it returns at once when the wanted form is already in place.
void CMainFrame::buildMenuItems(bool full) {
    if (m_fullMenu == static_cast<int>(full)) return;
    m_fullMenu = full;
    auto add = [this](QMenu* m, std::initializer_list<CommandId> ids) {
        for (CommandId id : ids) m->addAction(action(id));
    };
    // QMenu::clear deletes the separators, which the menu owns, but only takes out the command
    // actions, which belong to this frame. That is why the same actions can be added again below.
    m_fileMenu->clear();
    add(m_fileMenu, {C::FileOpen});
    if (full) {
        add(m_fileMenu, {C::FileClose, C::FileSaveAs});
        m_fileMenu->addSeparator();
        add(m_fileMenu, {C::FilePrint, C::FilePrintPreview});
    } else {
        m_fileMenu->addSeparator();
    }
    add(m_fileMenu, {C::FilePrintSetup});
    m_fileMenu->addSeparator();
    add(m_fileMenu, {C::FileMru1, C::FileMru2, C::FileMru3, C::FileMru4});
    m_fileMenu->addSeparator();
    add(m_fileMenu, {C::AppExit});

    // With no document open the Edit menu holds only Paste, so a table copied from a
    // spreadsheet can be pasted from the menu as well as from the toolbar.
    m_editMenu->clear();
    if (full) {
        add(m_editMenu, {C::EditCopy, C::EditPaste});
        m_editMenu->addSeparator();
        add(m_editMenu, {C::CutAtGroups, C::CutAtHeight});
        m_editMenu->addSeparator();
        add(m_editMenu, {C::FindObject, C::FindAgain});
    } else {
        add(m_editMenu, {C::EditPaste});
    }

    m_optionsMenu->clear();
    add(m_optionsMenu, {C::RowAnalysis, C::ColumnAnalysis});
    m_optionsMenu->addSeparator();
    add(m_optionsMenu, {C::Logaritmisize, C::PowerTransformation, C::PresenceAbsence});
    m_optionsMenu->addSeparator();
    add(m_optionsMenu, {C::CenterRows, C::CenterColumns, C::NormalizeRows, C::NormalizeColumns, C::StandardizeRows,
                        C::StandardizeColumns});
    m_optionsMenu->addSeparator();
    add(m_optionsMenu, {C::DataSeparator, C::PageSettings});
    m_optionsMenu->addSeparator();
    add(m_optionsMenu, {C::ClassicLayout, C::ShowDescriptors});
    if (full) add(m_optionsMenu, {C::Font});
}

void CMainFrame::createToolBar() {
    m_toolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    m_toolBar->setObjectName(QStringLiteral("toolbar"));
    m_toolBar->setIconSize(QSize(16, 15));
    m_toolBar->setMovable(false);
    struct Button {
        CommandId id;
        const char* image;
    };
    // The 11 positions; the two without an image are separators.
    const Button buttons[] = {
        {C::FileNew, "new"},     {C::FileOpen, "open"},  {C::FileSaveAs, "save"},  {C::FileNew, nullptr},
        {C::EditCut, "cut"},     {C::EditCopy, "copy"},  {C::EditPaste, "paste"},  {C::FileNew, nullptr},
        {C::FilePrint, "print"}, {C::AppAbout, "about"}, {C::ContextHelp, "help"},
    };
    for (const Button& b : buttons) {
        // A row without an image stands for a separator, and its command id is not used.
        if (!b.image) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* a = action(b.id);
        // The icon is set on the shared action, so a menu holding the same action can show it as
        // well.
        a->setIcon(QIcon(QStringLiteral(":/tamix/toolbar/%1.png").arg(QLatin1String(b.image))));
        m_toolBar->addAction(a);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

void CMainFrame::createStatusBar() {
    QStatusBar* bar = statusBar();
    m_message = new QLabel(QString::fromLatin1(kIdlePrompt), bar);
    m_message->setObjectName(QStringLiteral("messagePane"));
    // The stretch factor gives the message pane all the width that the panes on the right leave
    // over.
    bar->addWidget(m_message, 1);
    // Shown only while a computation runs: its caption, a bar and Cancel.
    m_progress = new ProgressPane(bar);
    bar->addPermanentWidget(m_progress);
    const char* names[3] = {"CAP", "NUM", "SCRL"};
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(bar);
        l->setObjectName(QString::fromLatin1(names[i]));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setAlignment(Qt::AlignCenter);
        // Each pane is as wide as the longest of the three texts plus 12 pixels, so nothing shifts
        // when a lock goes on or off and its text appears or vanishes.
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 12);
        bar->addPermanentWidget(l);
        m_indicators[i] = l;
    }
    // Key 0 toggles nothing; the call just writes the starting texts.
    setLockIndicators(0, 0);
}

// The menus the user can see now, in menu bar order. Those hidden by updateActions while no
// document window is active are left out.
QList<QMenu*> CMainFrame::visibleMenus() const {
    QList<QMenu*> menus;
    for (QAction* a : menuBar()->actions())
        if (a->isVisible() && a->menu()) menus << a->menu();
    return menus;
}

// The title must match with its shortcut mark, as in "&File"; "File" finds nothing. Hidden menus
// are found too.
QMenu* CMainFrame::menu(const QString& title) const {
    for (QAction* a : menuBar()->actions())
        if (a->menu() && a->text() == title) return a->menu();
    return nullptr;
}

CTamixFrame* CMainFrame::activeFrame() const {
    // The current window stays current while a dialog or another program has the focus.
    return qobject_cast<CTamixFrame*>(m_mdi->currentSubWindow());
}

AnalysisView* CMainFrame::activeView() const {
    CTamixFrame* f = activeFrame();
    return f ? f->view() : nullptr;
}

// Creates a view on the document, wraps it in a window, places and activates it, and runs its
// first update. Returns nullptr when the template has no create function, when that function gives
// no view, or when the window was closed during the first update.
CTamixFrame* CMainFrame::createFrame(const DocTemplate& tmpl, CTamixDoc& document) {
    if (!tmpl.create) return nullptr;
    AnalysisView* view = tmpl.create(m_app, document);
    if (!view) return nullptr;
    // Read before the new window joins the workspace, so that it is the window the user was in,
    // whose place or maximised state the new one follows.
    QMdiSubWindow* previous = m_mdi->currentSubWindow();
    auto* frame = new CTamixFrame(view);
    m_mdi->addSubWindow(frame);
    placeNewWindow(frame, previous);
    m_mdi->setActiveSubWindow(frame);
    // The first update may run an analysis that lets events through, so the user can close the
    // window before it returns. The guard turns null then, and the frame is not touched again.
    QPointer<CTamixFrame> guard(frame);
    view->initialUpdate();
    if (!guard) return nullptr;
    updateActions();
    return frame;
}

namespace {

// A cascaded window: three quarters of the workspace, all of it when the workspace is small.
QSize cascadeSize(QSize area) {
    // Width and height are worked out separately. A workspace of 1000 x 600 gives 750 x 450; one
    // of 400 x 300 gives 320 x 240, the minimum; one of 300 x 200 is filled completely.
    return QSize(std::min(area.width(), std::max(area.width() * 3 / 4, 320)),
                 std::min(area.height(), std::max(area.height() * 3 / 4, 240)));
}

}  // namespace

// The offset between cascaded windows: the style's title bar height plus 4 pixels. The lower bound
// of 8 also keeps it from being zero, as cascadePlaces divides by it.
int CMainFrame::cascadeStep() const { return std::max(8, m_mdi->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4); }

// The number of slots whose window still lies wholly inside the workspace. With 1000 x 600,
// windows of 750 x 450 and a step of 30, the spare 250 pixels allow 8 steps across and the spare
// 150 allow 5 down, so there are 1 + 5 = 6 places. The result is at least 1, which makes it usable
// as a divisor.
int CMainFrame::cascadePlaces() const {
    const QSize area = m_mdi->viewport()->size();
    const QSize size = cascadeSize(area);
    const int step = cascadeStep();
    return 1 + std::max(0, std::min((area.width() - size.width()) / step, (area.height() - size.height()) / step));
}

QRect CMainFrame::cascadeSlot(int index) const {
    // Each window a title bar's height right of and below the one before, starting again at
    // the top-left corner where the next would leave the workspace.
    const int k = index % cascadePlaces();
    // The slots follow the current viewport size, so the same index can give another rectangle
    // after the main window has been resized. With 6 places, index 6 is the top-left corner again.
    return QRect(QPoint(k * cascadeStep(), k * cascadeStep()), cascadeSize(m_mdi->viewport()->size()));
}

// Gives a new window its position and shows it. The window is already in the workspace's list at
// this point, so the search for taken places has to leave it out.
void CMainFrame::placeNewWindow(QMdiSubWindow* frame, QMdiSubWindow* previous) {
    // The workspace has its final size only once the main window's layout has run, which it
    // has not yet for the files opened at start.
    if (layout()) layout()->activate();
    if (previous && previous->isMaximized()) {
        // The window before filled the workspace: so does this one.
        frame->showMaximized();
        return;
    }
    // The first place of the cascade, after the window before it, that no window's corner
    // takes yet, so that every title bar shows; the window fits wholly in the workspace there.
    // An explicit position also keeps the workspace from choosing a corner of its own, which
    // left most of the window outside.
    const int places = cascadePlaces();
    // The slot index of the previous window. It stays -1 when there is none or when the user has
    // moved it off the cascade, and the search then begins at slot 0.
    int after = -1;
    QList<QPoint> taken;
    for (QMdiSubWindow* w : m_mdi->subWindowList()) {
        // Hidden and minimised windows cover no title bar of the cascade, so their places count as
        // free.
        if (w == frame || !w->isVisible() || w->isMinimized()) continue;
        taken << w->pos();
        if (w == previous)
            for (int k = 0; k < places; ++k)
                if (cascadeSlot(k).topLeft() == w->pos()) after = k;
    }
    // The fallback when each place is taken: the new window then covers the one in the slot after
    // the previous window.
    QRect slot = cascadeSlot((after + 1) % places);
    // Tries each place once, beginning after the previous window and wrapping round. With 6 places
    // and the previous window in slot 4, the order is 5, 0, 1, 2, 3, 4.
    for (int i = 1; i <= places; ++i) {
        const QRect candidate = cascadeSlot((after + i) % places);
        if (!taken.contains(candidate.topLeft())) {
            slot = candidate;
            break;
        }
    }
    frame->setGeometry(slot);
    frame->show();
    // Set again after show(), so that the slot holds even if showing the window moved or resized
    // it.
    frame->setGeometry(slot);
}

// Lays the visible windows out in creation order with the active one at the end. Minimised windows
// stay where they are.
void CMainFrame::cascadeWindows() {
    QMdiSubWindow* active = m_mdi->currentSubWindow();
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (w->isVisible() && !w->isMinimized() && w != active) windows << w;
    // The active window goes last, in front of the others.
    if (active && active->isVisible() && !active->isMinimized()) windows << active;
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* w = windows[i];
        // A maximised window has to return to its normal state first, or the slot's geometry would
        // not be what it shows.
        if (w->isMaximized()) w->showNormal();
        w->setGeometry(cascadeSlot(i));
        w->raise();
    }
    // Restoring and raising the others may move the activation, so the window that was active is
    // activated again.
    if (active) m_mdi->setActiveSubWindow(active);
}

// Opens a window on the active view's document. The source view is set before createFrame, because
// the new view is created from the document alone and finds there which window it was opened from.
void CMainFrame::openAnalysisView(const DocTemplate& tmpl) {
    AnalysisView* view = activeView();
    if (!view) return;
    CTamixDoc& document = view->document();
    document.setSourceView(view);
    createFrame(tmpl, document);
}

// Asks for the strategy's parameter, starting from the one in the settings. Cancelling leaves the
// settings unchanged and opens no window.
void CMainFrame::flexibleStrategy() {
    CValueDlg dialog(this);
    dialog.value = valueDialogStart(m_app.settings, C::FlexibleStrategy);
    if (uiServices().execDialog(dialog) != QDialog::Accepted) return;
    applyValueCommand(m_app.settings, C::FlexibleStrategy, dialog.value);
    openAnalysisView(m_app.clusterTemplate);
}

// Offers the command to the active view, then to this window's table, then to the application, and
// stops at the first that takes it. A view can thus override a command that the frame also lists.
// Keep this order the same as in updateActions, or an item's state would come from a different
// handler than its action.
void CMainFrame::runCommand(CommandId id) {
    QPointer<AnalysisView> view = activeView();
    bool done = view && view->onCommand(id);
    if (!done) done = onCommand(id);
    if (!done) m_app.onCommand(id);
    updateActions();
}

// The commands this window handles itself. A row holds the id, a condition or nullptr for none,
// the action, and the function that gives the item's state. The functions capture nothing and
// receive the frame as an argument, so one constant table serves every call.
std::span<const CommandHandler<CMainFrame>> CMainFrame::handlers() {
    using H = CommandHandler<CMainFrame>;
    // The conditions, actions and state rules the rows share.
    constexpr auto window = [](const CMainFrame& f) { return f.activeView() != nullptr; };
    constexpr auto fromSettings = [](const CMainFrame& f, CommandId id) { return commandState(f.m_app.settings, id); };
    constexpr auto enabled = enabledItem<CMainFrame>;
    constexpr auto withWindows = [](const CMainFrame& f, CommandId) {
        CommandState state;
        state.enabled = !f.m_mdi->subWindowList().isEmpty();
        return state;
    };
    constexpr auto strategy = [](CMainFrame& f, CommandId id) {
        // The choice is stored in the shared settings before the window is opened, so that the new
        // view finds it there.
        applyStrategyCommand(f.m_app.settings, id);
        f.openAnalysisView(f.m_app.clusterTemplate);
    };
    // A way of drawing, not of computing: every open window is drawn again in it at once.
    constexpr auto display = [](CMainFrame& f, CommandId id) {
        applyOptionCommand(f.m_app.settings, id);
        for (QMdiSubWindow* w : f.m_mdi->subWindowList()) {
            // Analysis views are told to lay themselves out again. For another scroll area the
            // viewport is updated, since that is the widget its contents are painted on.
            if (auto* view = qobject_cast<AnalysisView*>(w->widget())) view->layoutChanged();
            else if (auto* area = qobject_cast<QAbstractScrollArea*>(w->widget())) area->viewport()->update();
        }
    };
    constexpr auto save = [](CMainFrame& f, CommandId id) { f.saveDocument(id); };
    constexpr auto help = [](CMainFrame& f, CommandId) { f.showHelp(); };

    static constexpr H kHandlers[] = {
        // Graph: a window on the active document.
        {C::SingleLinkage, window, strategy, fromSettings},
        {C::CompleteLinkage, window, strategy, fromSettings},
        {C::AverageLinkage, window, strategy, fromSettings},
        {C::WeightedAverage, window, strategy, fromSettings},
        {C::Centroid, window, strategy, fromSettings},
        {C::Median, window, strategy, fromSettings},
        {C::Ward, window, strategy, fromSettings},
        {C::FlexibleStrategy, window, [](CMainFrame& f, CommandId) { f.flexibleStrategy(); }, fromSettings},
        {C::PrincipalComponents, window, [](CMainFrame& f, CommandId) { f.openAnalysisView(f.m_app.scatterTemplate); },
         fromSettings},
        {C::TableGraphic, window, [](CMainFrame& f, CommandId) { f.openAnalysisView(f.m_app.tableTemplate); },
         fromSettings},
        // Window
        // Another table window of the active document; it takes the document's source view.
        {C::WindowNew, window,
         [](CMainFrame& f, CommandId) { f.createFrame(f.m_app.tableTemplate, f.activeView()->document()); }, enabled},
        {C::WindowCascade, nullptr, [](CMainFrame& f, CommandId) { f.cascadeWindows(); }, withWindows},
        {C::WindowTileHorz, nullptr, [](CMainFrame& f, CommandId) { f.m_mdi->tileSubWindows(); }, withWindows},
        {C::WindowArrange, nullptr, [](CMainFrame& f, CommandId) { f.arrangeIcons(); }, withWindows},
        {C::NextPane, nullptr, [](CMainFrame& f, CommandId) { f.m_mdi->activateNextSubWindow(); }, withWindows},
        {C::PrevPane, nullptr, [](CMainFrame& f, CommandId) { f.m_mdi->activatePreviousSubWindow(); }, withWindows},
        {C::CloseChildWindow, nullptr,
         [](CMainFrame& f, CommandId) {
             // Closed through close() and not deleted, so the window's own close handling runs and
             // may refuse.
             if (QMdiSubWindow* w = f.m_mdi->currentSubWindow()) w->close();
         },
         withWindows},
        {C::ChildSystemMenu, nullptr,
         [](CMainFrame& f, CommandId) {
             if (QMdiSubWindow* w = f.m_mdi->currentSubWindow()) w->showSystemMenu();
         },
         withWindows},
        // Options: the two display settings.
        {C::ClassicLayout, nullptr, display, fromSettings},
        {C::ShowDescriptors, nullptr, display, fromSettings},
        // View
        {C::ViewToolbar, nullptr, [](CMainFrame& f, CommandId) { f.m_toolBar->setVisible(f.m_toolBar->isHidden()); },
         [](const CMainFrame& f, CommandId) {
             // isHidden() tells whether the bar itself was switched off. isVisible() would also be
             // false while the main window is not on the screen, as during construction, and would
             // clear the mark.
             return CommandState{true, !f.m_toolBar->isHidden(), false};
         }},
        {C::ViewStatusBar, nullptr,
         [](CMainFrame& f, CommandId) { f.statusBar()->setVisible(f.statusBar()->isHidden()); },
         [](const CMainFrame& f, CommandId) {
             return CommandState{true, !f.statusBar()->isHidden(), false};
         }},
        // The active table or cluster window handles it; with none it has nothing to fit.
        {C::FitToWindow, nullptr, [](CMainFrame&, CommandId) {},
         [](const CMainFrame&, CommandId) {
             return CommandState{false, false, false};
         }},
        // File and Edit
        {C::FileClose, window,
         [](CMainFrame& f, CommandId) {
             // Closes all windows on the document, the active one among them, and not just the one
             // the command was given in.
             for (AnalysisView* v : f.activeView()->document().views())
                 if (QWidget* frame = v->parentWidget()) frame->close();
         },
         enabled},
        {C::FileSave, window, save, enabled},
        {C::FileSaveAs, window, save, enabled},
        {C::EditPaste, nullptr, [](CMainFrame& f, CommandId) { f.m_app.pasteTable(); },
         [](const CMainFrame&, CommandId) {
             // Paste needs no document window, so its state depends on the clipboard alone: there
             // must be text and it must not be empty.
             const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
             return CommandState{clip && clip->hasText() && !clip->text().isEmpty(), false, false};
         }},
        {C::AppExit, nullptr, [](CMainFrame& f, CommandId) { f.close(); }, enabled},
        // Help
        {C::Help, nullptr, help, enabled},
        {C::HelpIndex, nullptr, help, enabled},
        {C::DefaultHelp, nullptr, help, enabled},
        {C::HelpUsing, nullptr, [](CMainFrame& f, CommandId) { f.showHelp(QStringLiteral("using-help")); }, enabled},
        {C::ContextHelp, nullptr, [](CMainFrame&, CommandId) { QWhatsThis::enterWhatsThisMode(); }, enabled},
    };
    // The table is static, so the span stays valid after the return.
    return kHandlers;
}

bool CMainFrame::onCommand(CommandId id) { return runHandler(handlers(), *this, id); }

// Returns false when the table has no answer for the command, upon which updateActions goes on to
// ask the application.
bool CMainFrame::updateCommand(CommandId id, CommandState& state) { return handlerState(handlers(), *this, id, state); }

void CMainFrame::arrangeIcons() {
    // The minimised windows in a row along the bottom edge.
    int x = 0;
    for (QMdiSubWindow* w : m_mdi->subWindowList()) {
        if (!w->isMinimized()) continue;
        // Two minimised windows of 160 x 30 in a viewport 600 high go to (0, 570) and (160, 570).
        // The row does not wrap.
        w->move(x, m_mdi->viewport()->height() - w->height());
        x += w->width();
    }
}

// Serves both Save and Save As. Save writes straight to the document's path and turns into Save As
// when there is none. The path and the recent file list change only after the writing has
// succeeded.
void CMainFrame::saveDocument(CommandId id) {
    AnalysisView* view = activeView();
    if (!view) return;
    CTamixDoc& document = view->document();
    QString path = document.pathName();
    QString filter = QString::fromLatin1(kTableFilter);
    if (id == C::FileSaveAs || path.isEmpty()) {
        const QString dir = path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
        // A document already named as CSV opens the chooser on the CSV filter; otherwise the table
        // filter comes first.
        if (saveFormatFor(QFile::encodeName(path).toStdString()) == SaveFormat::Csv)
            filter = QString::fromLatin1(kCsvFilter);
        path = uiServices().saveFileName(this, QStringLiteral("Save As"), dir,
                                         QStringLiteral("%1;;%2").arg(QString::fromLatin1(kTableFilter),
                                                                      QString::fromLatin1(kCsvFilter)),
                                         &filter);
        // An empty path means the user cancelled, and nothing has been changed so far.
        if (path.isEmpty()) return;
    } else if (samePath(path, QFile::decodeName(QByteArray::fromStdString(document.table().path)))) {
        // This question is asked only on a direct save; after Save As the chooser has already
        // asked about overwriting an existing file.
        if (!uiServices().confirm(this, QString::fromLatin1(kReplaceTable), QString::fromLatin1(kAppTitle))) return;
    }
    // CSV when so named or chosen in the Save As dialog.
    const SaveFormat format = filter == QString::fromLatin1(kCsvFilter) ||
                                      saveFormatFor(QFile::encodeName(path).toStdString()) == SaveFormat::Csv
                                  ? SaveFormat::Csv
                                  : SaveFormat::Table;
    // Either sign is enough for CSV. A direct save to a CSV name gets here with the table filter
    // still set and is recognised by its name; a name without that ending is written as CSV if the
    // user picked the CSV filter.
    Result<void> r = document.saveDocument(path, *view, format);
    if (!r) {
        uiServices().message(this, QString::fromStdString(r.error().message()), QString::fromLatin1(kAppTitle),
                             UiServices::Icon::Warning);
        return;
    }
    // Kept as an absolute path, so that the name still holds if the working directory changes.
    document.setPathName(QFileInfo(path).absoluteFilePath());
    // A CSV written here reads back with these choices; a table file needs none.
    m_app.addToRecentFileList(document.pathName(), format == SaveFormat::Csv
                                                       ? std::optional(DelimitedChoices{',', '.', true})
                                                       : std::nullopt);
}

// Sets every action's state from the first of view, frame and application that knows the command,
// then fits the menus to whether a document window is active. It runs after each command and on
// changes of window or clipboard, so it must not itself run commands.
void CMainFrame::updateActions() {
    AnalysisView* view = activeView();
    for (auto& [id, a] : m_actions) {
        CommandState state;
        const bool handled = (view && view->updateCommand(id, state)) || updateCommand(id, state) ||
                             m_app.updateCommand(id, state);
        // A command nobody answers for is grey and unmarked.
        if (!handled) state = CommandState{false, false, false};
        a->setEnabled(state.enabled);
        // Radio and check marks both appear as the checked state. setChecked does not emit
        // triggered, so no command is run from here.
        if (a->isCheckable()) a->setChecked(state.checked || state.radio);
    }
    // The full menu while a document window is active, the short one otherwise.
    const bool full = view != nullptr;
    buildMenuItems(full);
    for (QAction* a : m_documentOnly) a->setVisible(full);
    // Comes after the loop because it overrides the enabled state the loop gave the recent file
    // items.
    updateRecentFileItems();
}

void CMainFrame::updateRecentFileItems() {
    const QStringList& files = m_app.recentFiles;
    for (int i = 0; i < kRecentFileCount; ++i) {
        QAction* a = action(recentFileCommand(i));
        if (i < files.size()) {
            // The number is the shortcut letter: the first file reads "&1 " followed by its path.
            // The path is inserted last, so a % sign in it is not taken for a placeholder.
            a->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(escapeAmpersands(QDir::toNativeSeparators(files[i]))));
            a->setVisible(true);
            a->setEnabled(true);
        } else {
            // An empty list shows one grey "Recent File" item.
            a->setText(QStringLiteral("Recent File"));
            a->setVisible(i == 0 && files.isEmpty());
            a->setEnabled(false);
        }
    }
}

void CMainFrame::updateWindowList() {
    // The old entries go before the check for an empty workspace, so no item or separator is left
    // behind once the last window has closed.
    for (QAction* a : m_windowListActions) {
        m_windowMenu->removeAction(a);
        delete a;
    }
    m_windowListActions.clear();
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
    if (windows.isEmpty()) return;
    m_windowListActions << m_windowMenu->addSeparator();
    QMdiSubWindow* current = m_mdi->currentSubWindow();
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        ++n;
        QAction* a = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(n).arg(escapeAmpersands(w->windowTitle())));
        a->setCheckable(true);
        a->setChecked(w == current);
        a->setStatusTip(QStringLiteral("Activate this window"));
        // The window may be closed while its menu entry still exists. The guarded pointer is null
        // then, and choosing the entry does nothing.
        QPointer<QMdiSubWindow> target(w);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target) m_mdi->setActiveSubWindow(target);
        });
        m_windowListActions << a;
    }
}

// Opens the help window, or brings the open one to the front. With an empty anchor an open window
// stays at the place being read.
void CMainFrame::showHelp(const QString& anchor) {
    if (!m_help) {
        m_help = new HelpBrowser;
        // Closing the window deletes it, and the test above then has to find m_help null to build
        // a new one. m_help must therefore be a pointer that clears itself, such as a QPointer.
        m_help->setAttribute(Qt::WA_DeleteOnClose);
        m_help->setWindowTitle(QStringLiteral("TAMIX Help"));
        m_help->setWindowIcon(windowIcon());
        showGuide(*m_help);
        m_help->resize(640, 720);
    }
    if (!anchor.isEmpty()) m_help->scrollToAnchor(anchor);
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

bool CMainFrame::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // The message pane shows the highlighted item's prompt, and the idle text otherwise.
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        m_message->setText(tip.isEmpty() ? QString::fromLatin1(kIdlePrompt) : tip);
        // The event ends here, so QMainWindow does not also put the tip into the status bar as a
        // temporary message, which would cover the message pane.
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QStringList files = droppedFiles(event->mimeData());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    for (const QString& f : files) m_app.openDocumentFile(f);
}

// Closes the document windows first. One that refuses to close is still in the list afterwards,
// and the main window then stays open too.
void CMainFrame::closeEvent(QCloseEvent* event) {
    m_mdi->closeAllSubWindows();
    if (!m_mdi->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    // The help window is a separate top-level window and would otherwise stay on the screen, which
    // also keeps Qt from quitting on the last window closed.
    if (m_help) m_help->close();
    event->accept();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only a press passes its key on; a release passes 0 and toggles nothing. The event is
        // then handed on as usual, so the filter takes no keys away from the program.
        setLockIndicators(key->nativeModifiers(), event->type() == QEvent::KeyPress ? key->key() : 0);
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::setLockIndicators(quint32 nativeModifiers, int toggledKey) {
    // Qt reports no lock states. Under X11 a key event's native modifiers carry Caps Lock
    // (LockMask) and Num Lock (Mod2Mask) as they were before the event; the lock keys toggle
    // them, and Scroll Lock is known only from its own presses.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && toggledKey != 0) {
        // On X11 any key press corrects these two, so a lock that was already on when the program
        // started shows from the first press on.
        m_locks[0] = (nativeModifiers & 0x02) != 0;
        m_locks[1] = (nativeModifiers & 0x10) != 0;
    }
    // Pressing Caps Lock while it is off arrives with the 0x02 bit clear: the line above sets
    // false, this one makes it true, and "CAP" appears. On other platforms the state comes from
    // counting presses alone.
    if (toggledKey == Qt::Key_CapsLock) m_locks[0] = !m_locks[0];
    if (toggledKey == Qt::Key_NumLock) m_locks[1] = !m_locks[1];
    if (toggledKey == Qt::Key_ScrollLock) m_locks[2] = !m_locks[2];
    const char* names[3] = {"CAP", "NUM", "SCRL"};
    for (int i = 0; i < 3; ++i) m_indicators[i]->setText(m_locks[i] ? QString::fromLatin1(names[i]) : QString());
}

}  // namespace tamix
