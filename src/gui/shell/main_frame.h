#pragma once
// The main window: the MDI area, the menus (the short menu while no document window is
// active, the full one while one is), the toolbar, the status bar with its message pane and
// the CAP, NUM and SCRL indicators, the Window menu, and the Graph commands that open
// analysis windows on the active document.
//
// Every command id has one QAction. A triggered action is routed to the active view, then this
// frame, then the application; the first that handles it runs it. The states of all actions
// (enabled, check mark, radio mark) are asked the same way and applied whenever a menu opens, a
// window is activated and after every command; an action nobody handles is grey.
#include <map>

#include <QMainWindow>
#include <QPointer>

#include "core/app/option_commands.h"
#include "gui/services/command_table.h"

class QAction;
class QActionGroup;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTextBrowser;
class QToolBar;

namespace tamix {

class AnalysisView;
class CTamixApp;
class CTamixDoc;
class CTamixFrame;
class ProgressPane;
struct DocTemplate;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(CTamixApp& app);
    ~CMainFrame() override;

    QMdiArea* mdiArea() const { return m_mdi; }
    QAction* action(CommandId id) const;
    QToolBar* toolBar() const { return m_toolBar; }
    QLabel* messagePane() const { return m_message; }
    ProgressPane* progressPane() const { return m_progress; }
    QLabel* indicator(int index) const { return m_indicators[index]; }  // 0 CAP, 1 NUM, 2 SCRL
    // The popups of the menu bar that show now, in order ("&File", "&Options", ...).
    QList<QMenu*> visibleMenus() const;
    QMenu* menu(const QString& title) const;

    // The active child window and its view (nullptr when none).
    CTamixFrame* activeFrame() const;
    AnalysisView* activeView() const;

    // Makes a window with a view of `tmpl` on `document`, shows and activates it and runs the
    // view's initial update. nullptr when the template makes no view.
    CTamixFrame* createFrame(const DocTemplate& tmpl, CTamixDoc& document);
    // Records the active view as the document's source view and opens a window of `tmpl` on
    // the active document. Does nothing without an active window.
    void openAnalysisView(const DocTemplate& tmpl);

    bool onCommand(CommandId id);
    bool updateCommand(CommandId id, CommandState& state);
    // Applies the state of every action and chooses the menu for the active window.
    void updateActions();
    // Runs the command as its menu item or button would.
    void runCommand(CommandId id);

    void showHelp(const QString& anchor = {});

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Table files dropped onto the window open as with File > Open.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createMenus();
    void buildMenuItems(bool full);
    void createToolBar();
    void createStatusBar();
    void updateRecentFileItems();
    void updateWindowList();
    // The main window's own commands: one row per command with its action and state rule.
    static std::span<const CommandHandler<CMainFrame>> handlers();
    void flexibleStrategy();
    // "&Save" and "Save &As...": the data of the active window as a table or CSV file.
    void saveDocument(CommandId id);
    void arrangeIcons();
    // The geometry of the index-th window of a cascade in the workspace, which has
    // cascadePlaces() places cascadeStep() pixels apart.
    QRect cascadeSlot(int index) const;
    int cascadePlaces() const;
    int cascadeStep() const;
    // Shows a new window wholly inside the workspace, at a useful size: maximised when the
    // window before it was, otherwise cascaded from that one.
    void placeNewWindow(QMdiSubWindow* frame, QMdiSubWindow* previous);
    void cascadeWindows();
    void setLockIndicators(quint32 nativeModifiers, int toggledKey);

    CTamixApp& m_app;
    QMdiArea* m_mdi = nullptr;
    std::map<CommandId, QAction*> m_actions;
    QActionGroup* m_orientationGroup = nullptr;
    QActionGroup* m_coefficientGroup = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_optionsMenu = nullptr;
    QMenu* m_resemblanceMenu = nullptr;
    QMenu* m_graphMenu = nullptr;
    QMenu* m_factsMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_windowMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QList<QAction*> m_windowListActions;
    QList<QAction*> m_documentOnly;  // popups of the full menu only
    int m_fullMenu = -1;             // which menu the File and Options popups hold now
    QToolBar* m_toolBar = nullptr;
    QLabel* m_message = nullptr;
    ProgressPane* m_progress = nullptr;
    QLabel* m_indicators[3] = {nullptr, nullptr, nullptr};
    bool m_locks[3] = {false, false, false};
    QPointer<QTextBrowser> m_help;
};

}  // namespace tamix
