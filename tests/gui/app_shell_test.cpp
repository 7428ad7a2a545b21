// The desktop program as it starts and ends: defaults without an INI file, the two menus, the
// option commands' marks and greying, the toolbar and status bar, the recent-file list, the
// Window and Help menus, and the INI file written at exit.
#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>

#include "gui/services/command_table.h"
#include "support/shell_session.h"

using namespace tamix;
using C = CommandId;

namespace {

// Titles come back in menu bar order with their ampersands, so a comparison pins the order and the
// mnemonic letters as well as which menus are visible.
QStringList menuTitles(const CMainFrame& frame) {
    QStringList titles;
    for (QMenu* m : frame.visibleMenus()) titles << m->title();
    return titles;
}

// The visible items of a popup, separators as "-".
QStringList itemTexts(const QMenu* menu) {
    QStringList items;
    for (QAction* a : menu->actions()) {
        // Hidden actions are dropped before the separator test, so a hidden separator leaves no
        // "-". The same popup can thus give a short list without a document window and a longer
        // one with it.
        if (!a->isVisible()) continue;
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    return items;
}

// The transformation flags. Tests loop over the whole array, so a flag left on by mistake shows up
// as well as one that is missing.
const C kFlags[] = {C::Logaritmisize,    C::PowerTransformation, C::PresenceAbsence,
                    C::CenterRows,       C::CenterColumns,       C::NormalizeRows,
                    C::NormalizeColumns, C::StandardizeRows,     C::StandardizeColumns};
// The coefficients that can be chosen only while the Presence/Absence flag is on.
const C kPresenceAbsence[] = {C::Sneath, C::Rogers, C::Pirktl, C::Jaccard, C::Sokal, C::Soerensen};

// The INI file's [MenuSettings] keys in the order they stand.
QStringList menuSettingsKeys(const QByteArray& ini) {
    // Lines are split at the line feed and trimmed, which takes off the carriage return:
    // "Plot=44\r" gives the key "Plot". Each line starting with a bracket sets inSection afresh,
    // so keys of a later section are not collected.
    QStringList keys;
    bool inSection = false;
    for (const QByteArray& raw : ini.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) inSection = line == "[MenuSettings]";
        else if (inSection && line.contains('=')) keys << QString::fromLatin1(line.left(line.indexOf('=')));
    }
    return keys;
}

}  // namespace

// Qt Test runs each private slot as a test of its own, in the order declared. Each slot builds its
// own ShellSession; the tests of a restart hand the INI bytes from one session's quit() to the
// next one's start().
class AppShellTest : public QObject {
    Q_OBJECT
private slots:
    void startsWithTheDefaultsWithoutAnIniFile();
    void showsTheFullMenuWhileADocumentWindowIsActive();
    void transformationCommandsFlipAndExclude();
    void presenceAbsenceCoefficientsKeepTheirMarkWhileGrey();
    void similarityCoefficientsGreyTheDistanceStrategies();
    void statusBarShowsPromptsAndTheIdleText();
    void acceleratorsRunTheirCommands();
    void writesTheSettingsBackAtExit();
    void classicLayoutSurvivesARestart();
    void showDescriptorsSurvivesARestart();
    void opensTheFilesNamedOnTheCommandLine();
    void keepsFourRecentFiles();
    void windowMenuListsAndArrangesWindows();
    void childWindowKeys();
    void helpIndexShowsTheGuide();
};

void AppShellTest::startsWithTheDefaultsWithoutAnIniFile() {
    ShellSession s;
    s.start();
    const OptionSettings& o = s.settings();
    QCOMPARE(o.orientation, Orientation::Rows);
    QCOMPARE(o.resemblance, Coefficient::SquaredEuclidic);
    QVERIFY(o.transformation.empty());
    // The inner parentheses are needed: the preprocessor would otherwise take the commas between
    // the braces as separators of macro arguments.
    QVERIFY(o.pageRect == (PageRect{0, 0, 1800, 1000}));
    QCOMPARE(o.alpha, 0.7);
    QCOMPARE(o.logConstant, 1.0);
    QCOMPARE(o.powerExponent, 2.0);
    QCOMPARE(o.separator, std::string("\t"));
    QCOMPARE(o.clusterMethod, Strategy{});
    QVERIFY(s.app->fontSetting == FontSetting{});
    QVERIFY(s.app->recentFiles.isEmpty());
    QCOMPARE(s.app->iniFilePath(), s.iniPath());

    // Nothing opened; the short menu.
    QCOMPARE(s.frame().windowTitle(), QStringLiteral("TAMIX"));
    QVERIFY(s.windows().isEmpty());
    QCOMPARE(menuTitles(s.frame()), QStringList({"&File", "&Edit", "&Options", "&Resemblance", "&View", "&Help"}));
    // The text after the tab is the shortcut shown at the right of the item. "Recent File" holds
    // the place of the list while it is empty, and its command is grey.
    QCOMPARE(itemTexts(s.frame().menu("&File")),
             QStringList({"&Open...\tCtrl+O", "-", "P&rint Setup...", "-", "Recent File", "-", "E&xit"}));
    QVERIFY(!s.enabled(C::FileMru1));
    QCOMPARE(itemTexts(s.frame().menu("&Edit")), QStringList({"&Paste\tCtrl+V"}));
    QCOMPARE(itemTexts(s.frame().menu("&Options")),
             QStringList({"&Row Analysis", "&Column Analysis", "-", "&Logaritmisize...", "&Power Transformation...",
                          "&Presence/Absence", "-", "Center Rows", "Center Columns", "Normalize Rows",
                          "Normalize Columns", "Standardize Rows", "Standardize Columns", "-", "Data Separator...",
                          "&Page Settings...", "-", "Cl&assic Layout", "Show &Descriptors"}));
    QVERIFY(!s.marked(C::ClassicLayout));  // the readable layout unless the settings say otherwise
    QVERIFY(!s.marked(C::ShowDescriptors));
    QCOMPARE(itemTexts(s.frame().menu("&Resemblance")),
             QStringList({"&Sneath", "&Rogers", "&Pirktl", "&Jaccard", "So&kal", "S&oerensen", "-", "&Euclidic",
                          "S&quared Euclidic", "&Covariance", "Corre&lation", "Chor&d", "Crossprod&uct",
                          "Percentage S&imilarity"}));
    QCOMPARE(itemTexts(s.frame().menu("&View")), QStringList({"&Toolbar", "&Status Bar"}));
    QCOMPARE(itemTexts(s.frame().menu("&Help")), QStringList({"&Index", "&Using Help", "-", "&About TAMIX..."}));

    // Radio marks on the orientation and the coefficient; no transformation checked.
    QVERIFY(s.marked(C::RowAnalysis));
    QVERIFY(!s.marked(C::ColumnAnalysis));
    QVERIFY(s.marked(C::SquaredEuclidic));
    // Exclusive means that checking one action of the group unchecks the one marked before, which
    // is how radio marks behave.
    QVERIFY(s.action(C::SquaredEuclidic)->actionGroup()->isExclusive());
    for (C id : kFlags) QVERIFY(!s.marked(id));
    for (C id : kPresenceAbsence) QVERIFY(!s.enabled(id));
    QVERIFY(s.marked(C::ViewToolbar));
    QVERIFY(s.marked(C::ViewStatusBar));

    // The toolbar's 11 positions; New, Cut and Paste always grey, the window commands grey
    // while no window is open.
    const QList<QAction*> buttons = s.frame().toolBar()->actions();
    QCOMPARE(buttons.size(), 11);
    // The FileNew entries at 3 and 7 only fill the places of the two separators, so that an index
    // means the same in this array and in the toolbar. The loop skips both before it reads them.
    const C order[] = {C::FileNew,   C::FileOpen, C::FileSaveAs, C::FileNew,  C::EditCut,    C::EditCopy,
                       C::EditPaste, C::FileNew,  C::FilePrint,  C::AppAbout, C::ContextHelp};
    for (int i = 0; i < 11; ++i) {
        if (i == 3 || i == 7) {
            QVERIFY(buttons[i]->isSeparator());
            continue;
        }
        // This compares pointers: the button must be the very action that the session finds for
        // the command, not a second one with the same text. Its enabled state and mark are then
        // shared and cannot drift apart.
        QCOMPARE(buttons[i], s.action(order[i]));
        QCOMPARE(s.frame().toolBar()->iconSize(), QSize(16, 15));
        QVERIFY(!buttons[i]->icon().isNull());
    }
    for (C id : {C::FileNew, C::EditCut, C::EditPaste, C::FileSaveAs, C::EditCopy, C::FilePrint})
        QVERIFY(!s.enabled(id));
    for (C id : {C::FileOpen, C::AppAbout, C::ContextHelp}) QVERIFY(s.enabled(id));

    // The status bar: message pane, then CAP, NUM and SCRL.
    QCOMPARE(s.frame().messagePane()->text(), QStringLiteral("For Help, press F1"));
    QCOMPARE(s.frame().indicator(0)->objectName(), QStringLiteral("CAP"));
    QCOMPARE(s.frame().indicator(1)->objectName(), QStringLiteral("NUM"));
    QCOMPARE(s.frame().indicator(2)->objectName(), QStringLiteral("SCRL"));

    // Dialogs and message boxes: black on light grey.
    QCOMPARE(QApplication::palette("QDialog").color(QPalette::Window), QColor(192, 192, 192));
    QCOMPARE(QApplication::palette("QMessageBox").color(QPalette::WindowText), QColor(0, 0, 0));
}

void AppShellTest::showsTheFullMenuWhileADocumentWindowIsActive() {
    ShellSession s;
    s.start();
    QVERIFY(s.app->openDocumentFile(testData("example_2x3.tab")));
    QCOMPARE(menuTitles(s.frame()), QStringList({"&File", "&Edit", "&Options", "&Resemblance", "&Graph", "&Facts",
                                                 "&View", "&Window", "&Help"}));
    // Built the way the menu shows it, with the number as mnemonic and the platform's own path
    // separators, so the expectation holds on each system.
    const QString recent = QStringLiteral("&1 ") + QDir::toNativeSeparators(testData("example_2x3.tab"));
    QCOMPARE(itemTexts(s.frame().menu("&File")),
             QStringList({"&Open...\tCtrl+O", "&Close", "Save &As...", "-", "&Print...\tCtrl+P", "Print Pre&view",
                          "P&rint Setup...", "-", recent, "-", "E&xit"}));
    QCOMPARE(itemTexts(s.frame().menu("&Edit")),
             QStringList({"&Copy\tCtrl+C", "&Paste\tCtrl+V", "-", "Cut at &Groups...", "Cut at &Height...", "-",
                          "&Find Object...\tCtrl+F", "Find &Again\tF3"}));
    QCOMPARE(itemTexts(s.frame().menu("&Options")).last(), QStringLiteral("Font..."));
    QCOMPARE(itemTexts(s.frame().menu("&Graph")),
             QStringList({"&Single Linkage", "&Complete Linkage", "&Average Linkage", "&Weighted Average", "&Centroid",
                          "&Median", "&Ward", "&Flexible Strategy...", "-", "&Principal Components", "-",
                          "&Table-Graphic"}));
    QCOMPARE(itemTexts(s.frame().menu("&Facts")),
             QStringList({"&Frequency...", "R&esemblance...", "&Result...", "&Groups...", "Group &Profiles...",
                          "Cut &Levels...", "S&ilhouettes...", "Compare &Strategies...", "&Axes..."}));
    // Only the fixed commands are compared here. The list of open windows follows them and has its
    // own test.
    QCOMPARE(itemTexts(s.frame().menu("&Window")).mid(0, 4),
             QStringList({"&New Window", "&Cascade", "&Tile", "&Arrange Icons"}));
    QCOMPARE(itemTexts(s.frame().menu("&View")), QStringList({"&Toolbar", "&Status Bar", "-", "&Fit to Window"}));

    // The table window handles Copy, Print, the reports and Font, but not Result.
    for (C id : {C::EditCopy, C::FilePrint, C::FilePrintPreview, C::FileSaveAs, C::FileSave, C::FrequencyReport,
                 C::ResemblanceReport, C::Font, C::FileClose, C::WindowNew})
        QVERIFY2(s.enabled(id), commandInfo(id).text);
    QVERIFY(!s.enabled(C::ResultReport));
    for (C id : {C::FileNew, C::EditCut, C::EditPaste}) QVERIFY(!s.enabled(id));
    // No Graph item carries a mark.
    for (QAction* a : s.frame().menu("&Graph")->actions()) QVERIFY(!a->isCheckable());

    // Closing the last window brings the short menu back.
    s.windows().first()->close();
    // The window may leave the list only after events have run, so QTRY_VERIFY keeps the event
    // loop going until the list is empty or the time is up.
    QTRY_VERIFY(s.windows().isEmpty());
    // Refreshed explicitly, so that the checks below do not depend on when the frame next updates
    // its actions by itself.
    s.frame().updateActions();
    QCOMPARE(menuTitles(s.frame()), QStringList({"&File", "&Edit", "&Options", "&Resemblance", "&View", "&Help"}));
    QCOMPARE(itemTexts(s.frame().menu("&Edit")), QStringList({"&Paste\tCtrl+V"}));
    QCOMPARE(itemTexts(s.frame().menu("&View")), QStringList({"&Toolbar", "&Status Bar"}));
    QVERIFY(!s.enabled(C::EditCopy));
}

void AppShellTest::transformationCommandsFlipAndExclude() {
    // One row of the table: the commands run in order from a state with no flag set, and the
    // complete set of flags that must be marked at the end.
    struct Case {
        const char* name;
        std::vector<C> steps;
        std::vector<C> checked;  // the flags checked afterwards
    };
    // In the second row Normalize Rows goes on, Center Rows switches it off and goes on itself,
    // and the second Center Rows only flips its own flag off. Normalize Rows does not come back,
    // so nothing stays marked.
    const Case cases[] = {
        {"centre rows switches normalising rows off", {C::NormalizeRows, C::CenterRows}, {C::CenterRows}},
        {"centre rows twice leaves both off", {C::NormalizeRows, C::CenterRows, C::CenterRows}, {}},
        {"normalise columns switches centring columns off",
         {C::CenterColumns, C::NormalizeColumns},
         {C::NormalizeColumns}},
        {"centring and standardising rows together",
         {C::CenterRows, C::StandardizeRows},
         {C::CenterRows, C::StandardizeRows}},
        {"the two directions are independent",
         {C::CenterRows, C::NormalizeColumns, C::StandardizeColumns},
         {C::CenterRows, C::NormalizeColumns, C::StandardizeColumns}},
        {"presence/absence flips alone",
         {C::PresenceAbsence, C::CenterColumns},
         {C::PresenceAbsence, C::CenterColumns}},
    };
    for (const Case& c : cases) {
        // A new session for each case, since the commands flip flags and a mark left over from the
        // case before would turn the result round.
        ShellSession s;
        s.start();
        for (C id : c.steps) s.run(id);
        for (C id : kFlags) {
            // Flags outside the case's list are expected to be off, so a command that sets too
            // much fails too.
            const bool expected = std::find(c.checked.begin(), c.checked.end(), id) != c.checked.end();
            QVERIFY2(s.marked(id) == expected, (std::string(c.name) + ": " + commandInfo(id).text).c_str());
        }
        QVERIFY2(s.ui->log.isEmpty(), c.name);  // no flag command opens a dialog
    }
}

void AppShellTest::presenceAbsenceCoefficientsKeepTheirMarkWhileGrey() {
    ShellSession s;
    // The value 33 is read as Jaccard, while no Transformation key is given, so Presence/Absence
    // is off. The coefficient is therefore marked but cannot be chosen.
    s.start("[MenuSettings]\r\nResemblance=33\r\n");
    QCOMPARE(s.settings().resemblance, Coefficient::Jaccard);
    QVERIFY(s.marked(C::Jaccard));
    QVERIFY(!s.enabled(C::Jaccard));
    QVERIFY(!s.marked(C::SquaredEuclidic));
    for (C id : kPresenceAbsence) QVERIFY(!s.enabled(id));
    for (C id : {C::Euclidic, C::SquaredEuclidic, C::PercentageSimilarity}) QVERIFY(s.enabled(id));

    // Turning the flag on only changes what may be chosen. The coefficient stays as it is until
    // the next command picks another.
    s.run(C::PresenceAbsence);
    for (C id : kPresenceAbsence) QVERIFY(s.enabled(id));
    s.run(C::Sokal);
    QCOMPARE(s.settings().resemblance, Coefficient::Sokal);
    QVERIFY(s.marked(C::Sokal));
    QVERIFY(!s.marked(C::Jaccard));
    // Choosing the marked item again keeps it chosen and marked.
    s.run(C::Sokal);
    QCOMPARE(s.settings().resemblance, Coefficient::Sokal);
    QVERIFY(s.marked(C::Sokal));
    // The second run flips the flag off again. Sokal stays chosen and marked although it turns
    // grey: greying must not reset the coefficient.
    s.run(C::PresenceAbsence);
    QVERIFY(s.marked(C::Sokal));
    QVERIFY(!s.enabled(C::Sokal));

    s.run(C::ColumnAnalysis);
    QCOMPARE(s.settings().orientation, Orientation::Columns);
    QVERIFY(s.marked(C::ColumnAnalysis));
    QVERIFY(!s.marked(C::RowAnalysis));
}

void AppShellTest::similarityCoefficientsGreyTheDistanceStrategies() {
    ShellSession s;
    s.start();
    // A document window is needed first, because the Graph menu with these strategies is shown
    // only while one is active.
    QVERIFY(s.app->openDocumentFile(testData("example_2x3.tab")));
    const C always[] = {C::SingleLinkage,   C::CompleteLinkage,     C::AverageLinkage,
                        C::WeightedAverage, C::PrincipalComponents, C::TableGraphic};
    // These strategies are offered only when the coefficient is a distance. The loop below chooses
    // the similarity coefficients in turn and expects them grey each time, while the other Graph
    // commands stay enabled.
    const C distanceOnly[] = {C::Centroid, C::Median, C::Ward, C::FlexibleStrategy};
    for (C coefficient : {C::Covariance, C::Correlation, C::Chord, C::Crossproduct, C::PercentageSimilarity}) {
        s.run(coefficient);
        for (C id : always) QVERIFY(s.enabled(id));
        for (C id : distanceOnly) QVERIFY(!s.enabled(id));
    }
    // Going back to a distance must enable them again, so the greying follows the current
    // coefficient and is not a lasting change.
    s.run(C::SquaredEuclidic);
    for (C id : distanceOnly) QVERIFY(s.enabled(id));
}

void AppShellTest::statusBarShowsPromptsAndTheIdleText() {
    ShellSession s;
    s.start();
    // The frame has to be on screen, or neither the popup nor the bars checked further down would
    // count as visible.
    s.frame().show();
    QMenu* file = s.frame().menu("&File");
    s.frame().menuBar()->setActiveAction(file->menuAction());
    QTRY_VERIFY(file->isVisible());
    // Making an item the active one is what the mouse or the arrow keys do, and Qt then sends its
    // status tip, which the message pane shows.
    file->setActiveAction(s.action(C::FileOpen));
    QCOMPARE(s.frame().messagePane()->text(), QString::fromLatin1(commandInfo(C::FileOpen).prompt));
    file->setActiveAction(s.action(C::AppExit));
    QCOMPARE(s.frame().messagePane()->text(), QStringLiteral("Quit the program"));
    file->hide();
    // Puts a prompt up again after the menu was hidden, so that the empty tip below has something
    // to clear.
    s.action(C::AppExit)->showStatusText(s.frame().menuBar());
    // An empty tip is what Qt sends when no item is highlighted any longer. The pane must answer
    // with its idle text and not go blank.
    QStatusTipEvent idle{QString()};
    QApplication::sendEvent(s.frame().menuBar(), &idle);
    QCOMPARE(s.frame().messagePane()->text(), QStringLiteral("For Help, press F1"));
    // The status bar itself never shows the prompts over the indicators.
    QVERIFY(s.frame().statusBar()->currentMessage().isEmpty());

    // View hides and shows the bars, with check marks that follow.
    s.run(C::ViewToolbar);
    QVERIFY(s.frame().toolBar()->isHidden());
    QVERIFY(!s.marked(C::ViewToolbar));
    s.run(C::ViewStatusBar);
    QVERIFY(!s.marked(C::ViewStatusBar));
    s.run(C::ViewToolbar);
    s.run(C::ViewStatusBar);
    // isVisible() is true only if the parents are shown too, whereas isHidden() above looks at the
    // bar's own state alone.
    QVERIFY(s.frame().toolBar()->isVisible() && s.frame().statusBar()->isVisible());
    QVERIFY(s.marked(C::ViewToolbar) && s.marked(C::ViewStatusBar));
}

void AppShellTest::acceleratorsRunTheirCommands() {
    ShellSession s;
    s.start();
    // The order of the keys counts, because whole lists are compared: the first is the action's
    // primary shortcut, the others are alternatives.
    const struct {
        C id;
        QStringList keys;
    } table[] = {
        {C::FileNew, {"Ctrl+N"}},
        {C::FileOpen, {"Ctrl+O"}},
        {C::FileSave, {"Ctrl+S"}},
        {C::FilePrint, {"Ctrl+P"}},
        {C::EditUndo, {"Ctrl+Z", "Alt+Backspace"}},
        {C::EditCut, {"Ctrl+X", "Shift+Del"}},
        {C::EditCopy, {"Ctrl+C", "Ctrl+Ins"}},
        {C::EditPaste, {"Ctrl+V", "Shift+Ins"}},
        {C::NextPane, {"F6", "Ctrl+F6"}},
        {C::PrevPane, {"Shift+F6", "Ctrl+Shift+F6"}},
        {C::CloseChildWindow, {"Ctrl+F4"}},
        {C::ChildSystemMenu, {"Alt+-"}},
        {C::ContextHelp, {"Shift+F1"}},
        {C::Help, {"F1"}},
    };
    for (const auto& row : table) {
        QStringList keys;
        // PortableText gives the same names on each platform and in each language; the native form
        // would make the expected strings depend on the system.
        for (const QKeySequence& k : s.action(row.id)->shortcuts()) keys << k.toString(QKeySequence::PortableText);
        QCOMPARE(keys, row.keys);
    }
    // Ctrl+O opens the file chooser even though no menu is open.
    s.frame().show();
    // The key press below is delivered to a real window, so the test waits until it is on screen
    // before activating it.
    QVERIFY(QTest::qWaitForWindowExposed(&s.frame()));
    s.frame().activateWindow();
    // An empty name is what a file dialog gives when it is cancelled. Nothing is opened, and the
    // log still shows that the chooser was asked.
    s.ui->answerFile(QString());
    QTest::keyClick(&s.frame(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(s.ui->log, QStringList({"open"}));
}

void AppShellTest::writesTheSettingsBackAtExit() {
    ShellSession s;
    // The file brings a comment line, a foreign section and two known keys, so that the end of the
    // test can tell what is kept from what is added.
    s.start("; kept as it is\r\n[Other]\r\nkey=value\r\n[MenuSettings]\r\nTransformation=65\r\nlog_trans=5\r\n");
    QVERIFY(s.marked(C::Logaritmisize));
    // Of the nine flags, the value 65 must mark Logaritmisize alone.
    for (C id : kFlags)
        if (id != C::Logaritmisize) QVERIFY(!s.marked(id));
    QCOMPARE(s.settings().logConstant, 5.0);
    s.run(C::ColumnAnalysis);
    s.run(C::Correlation);
    // The script is handed over before the command runs, since the command opens the dialog that
    // the script answers.
    s.ui->onDialog([](QDialog& d) {
        ScriptedUi::type(d, 103, "100");
        ScriptedUi::type(d, 104, "200");
        // Mind the order of the fields: 106 takes the right edge (1100) and 105 the bottom (800),
        // while PageRect lists right before bottom.
        ScriptedUi::type(d, 106, "1100");
        ScriptedUi::type(d, 105, "800");
        ScriptedUi::clickOk(d);
    });
    s.run(C::PageSettings);
    QVERIFY(s.settings().pageRect == (PageRect{100, 200, 1100, 800}));
    QVERIFY(s.app->openDocumentFile(testData("example_2x3.tab")));
    const QByteArray ini = s.quit();

    QVERIFY(ini.startsWith("; kept as it is"));
    QVERIFY(ini.contains("[Other]\r\nkey=value\r\n"));
    // The two keys that the file had already keep their places at the front, and the new ones
    // follow. PreviewPages, checked below, is missing from this list because it stands in another
    // section.
    QCOMPARE(menuSettingsKeys(ini), QStringList({"Transformation", "log_trans", "Plot", "Resemblance", "PageX", "PageY",
                                                 "PageBottom", "PageRight"}));
    // Each entry is matched together with its line end, so that a longer number starting with the
    // same digits does not pass. Transformation must come back as the same 65 that was read.
    for (const char* line : {"Transformation=65", "log_trans=5", "Plot=44", "Resemblance=39", "PageX=100", "PageY=200",
                             "PageBottom=800", "PageRight=1100", "PreviewPages=0"})
        QVERIFY2(ini.contains(QByteArray(line) + "\r\n"), line);
    // encodeName gives the path in the bytes the system uses for file names, which matters when
    // the test folder's path is not plain ASCII.
    QVERIFY(ini.contains("[Recent File List]\r\nFile1=" + QFile::encodeName(testData("example_2x3.tab")) + "\r\n"));
    QVERIFY(!ini.contains("alpha"));
    QVERIFY(!ini.contains("Scrolling"));
    QVERIFY(!ini.contains("[Font]"));     // no font was chosen: no font key changed
    QVERIFY(!ini.contains("[Display]"));  // nor the layout

    // The next run reads what was written; the dialog values start afresh.
    ShellSession next;
    // The INI bytes of the first session are the only link between the two runs. What the second
    // one knows about orientation, coefficient and page must have come through the file.
    next.start(ini);
    QCOMPARE(next.settings().orientation, Orientation::Columns);
    QCOMPARE(next.settings().resemblance, Coefficient::Correlation);
    QCOMPARE(next.settings().transformation.bits(), std::uint16_t{65});
    QVERIFY(next.settings().pageRect == (PageRect{100, 200, 1100, 800}));
    QCOMPARE(next.settings().powerExponent, 2.0);
    QCOMPARE(next.app->recentFiles, QStringList({testData("example_2x3.tab")}));
}

// "Classic Layout" is kept in a section of its own: a file without it opens in the readable
// layout, the choice survives a restart, and switching back writes it back.
void AppShellTest::classicLayoutSurvivesARestart() {
    ShellSession s;
    // There is no [Display] section here, so the layout has to fall back to its default. Plot=44
    // stands for column analysis, as the second session confirms.
    s.start("[MenuSettings]\r\nPlot=44\r\n");
    QVERIFY(!s.marked(C::ClassicLayout));
    s.run(C::ClassicLayout);
    QVERIFY(s.marked(C::ClassicLayout));
    const QByteArray ini = s.quit();
    QVERIFY(ini.contains("[Display]\r\nClassicLayout=1\r\n"));

    ShellSession next;
    next.start(ini);
    QCOMPARE(next.settings().classicLayout, 1);
    QCOMPARE(next.settings().orientation, Orientation::Columns);
    QVERIFY(next.marked(C::ClassicLayout));
    next.run(C::ClassicLayout);
    QVERIFY(!next.marked(C::ClassicLayout));
    // Switching the layout off writes a 0 and does not remove the key.
    QVERIFY(next.quit().contains("[Display]\r\nClassicLayout=0\r\n"));
}

// "Show Descriptors" sits beside the layout in the Display section, and only the readable layout
// draws the arrows, so the item is grey in the classic one.
void AppShellTest::showDescriptorsSurvivesARestart() {
    ShellSession s;
    // Starts in the classic layout to reach the grey state first. The command then flips the
    // layout to the readable one, which enables Show Descriptors.
    s.start("[Display]\r\nClassicLayout=1\r\n");
    QVERIFY(!s.marked(C::ShowDescriptors));
    QVERIFY(!s.enabled(C::ShowDescriptors));
    s.run(C::ClassicLayout);
    QVERIFY(s.enabled(C::ShowDescriptors));
    s.run(C::ShowDescriptors);
    QVERIFY(s.marked(C::ShowDescriptors));
    const QByteArray ini = s.quit();
    // Matched as one piece of text, so both keys must stand in this order directly below the
    // section's head. On failure the whole INI text is printed.
    QVERIFY2(ini.contains("[Display]\r\nClassicLayout=0\r\nShowDescriptors=1\r\n"), ini.constData());

    ShellSession next;
    next.start(ini);
    QCOMPARE(next.settings().showDescriptors, 1);
    QVERIFY(next.marked(C::ShowDescriptors));
    next.run(C::ShowDescriptors);
    QVERIFY(next.quit().contains("ShowDescriptors=0\r\n"));
}

void AppShellTest::opensTheFilesNamedOnTheCommandLine() {
    ShellSession s;
    // The list stands for the program's arguments. Each file gets a window, in the order given,
    // which leaves the second one active.
    s.start(QByteArray(), {testData("example_2x3.tab"), testData("loose_2x3.tab")});
    QCOMPARE(s.windows().size(), 2);
    QStringList titles;
    for (QMdiSubWindow* w : s.windows()) titles << w->windowTitle();
    QCOMPARE(titles, QStringList({"example_2x3:rTb", "loose_2x3:rTb"}));
    // Opening a file that is open already brings its window to the front.
    QVERIFY(s.app->openDocumentFile(testData("example_2x3.tab")));
    // The count stays at 2 while the active title changes to the first file: the existing window
    // is used again.
    QCOMPARE(s.windows().size(), 2);
    QCOMPARE(s.activeTitle(), QStringLiteral("example_2x3:rTb"));
}

void AppShellTest::keepsFourRecentFiles() {
    ShellSession s;
    s.start();
    const char* names[] = {"example_2x3.tab", "loose_2x3.tab",   "batch_3x2.tab",
                           "batch_1x2.tab",   "example_2x3.tab", "semicolon_2x3.tab"};
    // A copy under another name, so that five different files are opened.
    QFile::copy(testData("example_2x3.tab"), s.path("copy.tab"));
    QVERIFY(s.app->openDocumentFile(s.path("copy.tab")));
    // After the first four names the list is batch_1x2, batch_3x2, loose, example; the fifth
    // different file has pushed copy.tab out. Opening example_2x3.tab again moves it to the front
    // and does not list it twice.
    for (const char* n : names) s.app->openDocumentFile(testData(n));
    // semicolon_2x3.tab does not read with the tab separator and is not listed.
    QCOMPARE(s.app->recentFiles, QStringList({testData("example_2x3.tab"), testData("batch_1x2.tab"),
                                              testData("batch_3x2.tab"), testData("loose_2x3.tab")}));
    s.frame().updateActions();
    // The commands count from 1 and the list from 0, so FileMru2 shows recentFiles[1].
    QCOMPARE(s.action(C::FileMru2)->text(),
             QStringLiteral("&2 ") + QDir::toNativeSeparators(testData("batch_1x2.tab")));

    // Choosing an entry opens it (here: brings it to the front); one that is gone leaves the list.
    s.run(C::FileMru3);
    QCOMPARE(s.activeTitle(), QStringLiteral("batch_3x2:rTb"));
    // Puts a path with no file behind it in the last place, the one FileMru4 opens. The failed
    // choice must name the file in a message, open no window and shorten the list from 4 to 3.
    s.app->recentFiles[3] = s.path("gone.tab");
    const int before = s.windows().size();
    s.run(C::FileMru4);
    QCOMPARE(s.windows().size(), before);
    QVERIFY(s.ui->messages.back().text.contains(QStringLiteral("gone.tab")));
    QCOMPARE(s.app->recentFiles.size(), 3);
}

void AppShellTest::windowMenuListsAndArrangesWindows() {
    ShellSession s;
    s.start();
    QVERIFY(s.app->openDocumentFile(testData("example_2x3.tab")));
    // Opens a second window on the same document. Both carry the same title, so only the number in
    // the menu tells them apart.
    s.run(C::WindowNew);
    QCOMPARE(s.windows().size(), 2);
    QMenu* window = s.frame().menu("&Window");
    // The list of windows is brought up to date when the menu is about to show. Sending the signal
    // by hand does this without opening the popup.
    emit window->aboutToShow();
    QCOMPARE(itemTexts(window).mid(4), QStringList({"-", "&1 example_2x3:rTb", "&2 example_2x3:rTb"}));
    QVERIFY(window->actions().last()->isChecked());  // the new window is the active one
    // Indexes 0 to 3 are the fixed commands and 4 is the separator, so 5 is the entry "&1", the
    // first window. Adding a command to this menu shifts the index.
    window->actions()[5]->trigger();
    QCOMPARE(s.frame().mdiArea()->currentSubWindow(), s.windows().first());
    s.run(C::WindowCascade);
    s.run(C::WindowTileHorz);
    s.run(C::WindowArrange);
    s.run(C::NextPane);
    QCOMPARE(s.frame().mdiArea()->currentSubWindow(), s.windows().last());
    // Close shuts every window of the document.
    QVERIFY(s.app->openDocumentFile(testData("loose_2x3.tab")));
    // Opening loose_2x3.tab made its window the active one, so a window of the first document is
    // activated before Close. Both windows of that document go, which leaves 1 of 3.
    s.frame().mdiArea()->setActiveSubWindow(s.windows().first());
    s.run(C::FileClose);
    QTRY_COMPARE(s.windows().size(), 1);
    QCOMPARE(s.windows().first()->windowTitle(), QStringLiteral("loose_2x3:rTb"));
}

// The keys of a multiple-document program, pressed in the main window: Ctrl+F6 and
// Ctrl+Shift+F6 move between the windows, Ctrl+F4 closes the active one, Alt+- opens its
// system menu.
void AppShellTest::childWindowKeys() {
    ShellSession s;
    s.start();
    QVERIFY(s.app->openDocumentFile(testData("example_2x3.tab")));
    s.run(C::WindowNew);
    s.run(C::WindowNew);
    s.frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.frame()));
    s.frame().activateWindow();
    // A copy of the list taken while the three windows are open. Its indexes stay fixed, while
    // s.windows() gets shorter as they close.
    const QList<QMdiSubWindow*> w = s.windows();
    QCOMPARE(w.size(), 3);
    QMdiArea* mdi = s.frame().mdiArea();
    QCOMPARE(mdi->currentSubWindow(), w[2]);
    QWidget* focus = w[2]->widget();
    // The last window is active, so moving on wraps round to the first. The step back below wraps
    // the other way, from w[0] to w[2].
    QTest::keyClick(focus, Qt::Key_F6, Qt::ControlModifier);
    QCOMPARE(mdi->currentSubWindow(), w[0]);
    QTest::keyClick(mdi->currentSubWindow()->widget(), Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(mdi->currentSubWindow(), w[2]);

    QTest::keyClick(mdi->currentSubWindow()->widget(), Qt::Key_Minus, Qt::AltModifier);
    QTRY_VERIFY(w[2]->systemMenu()->isVisible());
    // An open popup takes the keyboard, so the menu has to go before Ctrl+F4 is sent to the
    // window.
    w[2]->systemMenu()->hide();

    QTest::keyClick(mdi->currentSubWindow()->widget(), Qt::Key_F4, Qt::ControlModifier);
    QTRY_COMPARE(s.windows().size(), 2);
    // After the close w[2] is used only as an address to look for. It must not be dereferenced any
    // more, as the window may have been deleted.
    QVERIFY(!s.windows().contains(w[2]));
    QVERIFY(mdi->currentSubWindow());
    QTest::keyClick(mdi->currentSubWindow()->widget(), Qt::Key_F4, Qt::ControlModifier);
    // The current window is asked for again, because the key press before closed the one it was
    // sent to and another has become active.
    QTest::keyClick(mdi->currentSubWindow()->widget(), Qt::Key_F4, Qt::ControlModifier);
    QTRY_VERIFY(s.windows().isEmpty());
    QVERIFY(!s.enabled(C::CloseChildWindow));
}

void AppShellTest::helpIndexShowsTheGuide() {
    ShellSession s;
    s.start();
    s.run(C::HelpIndex);
    QTextBrowser* help = nullptr;
    // The guide opens in a window of its own and the session gives no direct access to it, so it
    // is looked up among the top-level widgets by type and visibility.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QTextBrowser*>(w); b && b->isVisible()) help = b;
    // QVERIFY returns from the test when it fails, so the pointer is not null in the lines below.
    QVERIFY(help);
    QCOMPARE(help->windowTitle(), QStringLiteral("TAMIX Help"));
    QVERIFY(help->toPlainText().contains(QStringLiteral("The table format")));
    QVERIFY(help->toPlainText().contains(QStringLiteral("Frequency...")));
    s.run(C::AppAbout);
    QCOMPARE(s.ui->log.last(), QStringLiteral("dialog About TAMIX"));
}

// The test class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included
// here, after the class. Without it the meta-object code is missing and the program does not link.
QTEST_MAIN(AppShellTest)
#include "app_shell_test.moc"
