// tamix --screenshot runs with nobody to answer a dialog: a CSV opens with the choices found from
// it, a file that cannot be read is reported on standard error, and the picture is written in
// either case without the settings file being touched. The program itself is run, so a dialog
// left waiting shows as a process that does not end. With --command it chooses menu items
// first, each once the analysis before it has finished, so the picture can show an analysis.
#include <optional>

#include <QImage>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTest>

#include "gui/document/tamix_doc.h"
#include "gui/services/command_table.h"
#include "gui/services/ui_services.h"
#include "gui/shell/command_script.h"
#include "gui/document/analysis_view.h"
#include "gui/shell/main_frame.h"
#include "gui/shell/tamix_frame.h"
#include "support/shell_session.h"
#include "support/test_support.h"

namespace {

// What one run of the program left behind. The callers look at finished before code, since an exit
// code says nothing about a program that had to be killed.
struct Run {
    bool finished = false;
    int code = -1;
    QString err;
};

// Runs the real program once and blocks until it ends or is killed. TAMIX_INI points the settings
// at a scratch path, so a caller can tell from that path whether the run wrote any, and the
// offscreen platform lets Qt draw without a display. Options go after the picture's path and
// before the files to open.
Run runScreenshot(const QString& png, const QString& ini, const QStringList& files, const QStringList& options = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAMIX_INI"), ini);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TAMIX_GUI_EXE), QStringList{QStringLiteral("--screenshot"), png} + options + files);
    Run r;
    // Far longer than the second the program waits before its picture; a dialog waits forever.
    r.finished = p.waitForStarted() && p.waitForFinished(60000);
    // Reached when the program did not start as well as when it hung. The second wait lets the
    // killed process end, so that whatever it printed can still be collected for the failure
    // message.
    if (!r.finished) {
        p.kill();
        p.waitForFinished();
    }
    r.code = p.exitCode();
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// QStringLiteral joins its adjacent literals at compile time, so TAMIX_TEST_DATA has to be a
// string literal itself.
QString data(const char* name) { return QStringLiteral(TAMIX_TEST_DATA "/delimited/") + QLatin1String(name); }

}  // namespace

class ScreenshotModeTest : public QObject {
    Q_OBJECT
private slots:
    void headlessAnswersOpenWhatWasFound();
    void opensDelimitedFilesWithoutDialogs();
    void menuItemsAreFoundByTheirText();
    void commandsRunInTurnAndAnswerTheirDialogs();
    void thePictureShowsTheAnalysisAndRefusesWhatCannotRun();
};

// The rows pin down the matching: case, an ampersand and trailing dots make no difference, and a
// menu's name before ">" may be given. The whole item has to match, so "Wards" does not find
// "Ward", and a text that fits two items finds none.
void ScreenshotModeTest::menuItemsAreFoundByTheirText() {
    using tamix::CommandId;
    struct Case {
        const char* text;
        std::optional<CommandId> id;  // none: no item, or more than one
    };
    const Case cases[] = {
        {"Ward", CommandId::Ward},
        {"graph > principal components", CommandId::PrincipalComponents},
        {"Cut at Groups...", CommandId::CutAtGroups},
        {"Cut at groups", CommandId::CutAtGroups},
        {"Find Object...", CommandId::FindObject},
        {"&Average Linkage", CommandId::AverageLinkage},
        {"Options > Classic Layout", CommandId::ClassicLayout},
        {"Close", std::nullopt},  // the File menu's and the Window menu's
        {"Recent File", std::nullopt},
        {"Wards", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const tamix::CommandInfo* info = tamix::commandByMenuText(QString::fromLatin1(c.text));
        // Whether an item was found is compared first. QVERIFY2 leaves the test on a mismatch, so
        // c.id surely holds a value where the next line reads it.
        QVERIFY2(bool(info) == c.id.has_value(), c.text);
        if (info) QVERIFY2(info->id == *c.id, c.text);
    }
    // The result is the text that names no item, and a null string when all are known. isNull is
    // stricter than isEmpty: an empty string that is not null would fail.
    QCOMPARE(tamix::unknownMenuText({QStringLiteral("Ward"), QStringLiteral("Wards")}), QStringLiteral("Wards"));
    QVERIFY(tamix::unknownMenuText({QStringLiteral("Ward")}).isNull());
}

// Runs the command script inside the test process, where windows, titles and unused answers can be
// inspected, which a finished picture would not allow.
void ScreenshotModeTest::commandsRunInTurnAndAnswerTheirDialogs() {
    const QString iris = QStringLiteral(TAMIX_EXAMPLES "/iris.tab");
    struct Case {
        const char* name;
        QStringList commands;
        QStringList answers;
        int windows;        // afterwards
        const char* title;  // of the active window, its start
        const char* failure;
    };
    // First row: the table window is one, Ward opens the second, the cut takes the answer "3" and
    // stays in that window, and Principal Components opens the third. Second row: the cut is
    // refused while only the table is open, so the script ends there, Ward is not run and one
    // window remains.
    const Case cases[] = {
        {"a dendrogram, cut into three groups, then a scatter plot from it",
         {QStringLiteral("Graph > Ward"), QStringLiteral("Cut at Groups..."), QStringLiteral("Principal Components")},
         {QStringLiteral("3")},
         3,
         "iris:",
         ""},
        {"a cut without a cluster window is grey",
         {QStringLiteral("Cut at Groups..."), QStringLiteral("Ward")},
         {},
         1,
         "iris:rTb",
         "\"Cut at Groups...\" cannot be chosen now"},
    };
    for (const Case& c : cases) {
        tamix::ShellSession s;
        tamix::HeadlessUiServices headless;
        headless.answers = c.answers;
        // Installed before start, so that opening the file already goes through the headless
        // answers.
        tamix::setUiServices(&headless);
        s.start(QByteArray(), {iris});
        bool finished = false;
        QString failure;
        // The analyses run between the commands, so the callback may come long after this call
        // returns. It writes to the two locals by reference, and the wait below keeps them alive
        // while events are handled. An empty failure means that the whole list was carried out.
        tamix::runCommandScript(s.frame(), c.commands, [&](const QString& f) {
            finished = true;
            failure = f;
        });
        QTRY_VERIFY_WITH_TIMEOUT(finished, 60000);
        // Only now may the session's own services come back: until the script has finished, its
        // dialogs draw on headless.answers. They must be back before headless goes out of scope at
        // the end of this turn.
        tamix::setUiServices(s.ui.get());
        QCOMPARE(failure, QString::fromLatin1(c.failure));
        QVERIFY2(s.windows().size() == c.windows, c.name);
        QVERIFY2(s.activeTitle().startsWith(QLatin1String(c.title)), qPrintable(s.activeTitle()));
        // An answer left over would mean that a dialog expected to ask for it was not reached.
        QVERIFY2(headless.answers.isEmpty(), c.name);
        // The script has to report its end only after the last analysis is done, or a picture
        // taken then would show a half-computed window.
        for (QMdiSubWindow* w : s.windows()) QVERIFY(!qobject_cast<tamix::CTamixFrame*>(w)->view()->computing());
        if (c.windows == 3) {
            // The scatter plot of the cluster window's objects, coloured by its three groups.
            QVERIFY(s.activeView()->built());
            QVERIFY(s.activeTitle() != s.windows()[1]->windowTitle());
        }
    }
}

void ScreenshotModeTest::thePictureShowsTheAnalysisAndRefusesWhatCannotRun() {
    const tamix::test::ScratchDir scratch("screenshot_commands");
    const QString dir = QString::fromStdString(scratch.dir.string());
    const QString ini = dir + QStringLiteral("/tamix.ini");
    const QStringList iris{QStringLiteral(TAMIX_EXAMPLES "/iris.tab")};
    // The table alone gives the picture that the run with a command is compared with.
    const Run plain = runScreenshot(dir + QStringLiteral("/plain.png"), ini, iris);
    QVERIFY(plain.finished && plain.code == 0);
    const Run tree = runScreenshot(dir + QStringLiteral("/tree.png"), ini, iris,
                                   {QStringLiteral("--command"), QStringLiteral("Average Linkage")});
    QVERIFY2(tree.finished && tree.code == 0, qPrintable(tree.err));
    QVERIFY2(!tree.err.contains(QLatin1String("tamix: ")), qPrintable(tree.err));
    // Both pictures must load before they are compared, because a missing one would count as
    // different too.
    const QImage a(dir + QStringLiteral("/plain.png")), b(dir + QStringLiteral("/tree.png"));
    QVERIFY(!a.isNull() && !b.isNull());
    QVERIFY(a != b);  // the cluster window stands over the table window
    QVERIFY(!QFile::exists(ini));

    struct Case {
        const char* name;
        QStringList options;
        const char* says;
    };
    // One text is refused because it names no item, the other because only a table window is open
    // when its turn comes. Both must end with code 2 and leave no picture, so the two runs can
    // share one file name.
    const Case cases[] = {
        {"no such item", {QStringLiteral("--command"), QStringLiteral("Wards")}, "names no menu item"},
        {"grey at its turn", {QStringLiteral("--command"), QStringLiteral("Cut at Height...")}, "cannot be chosen now"},
    };
    for (const Case& c : cases) {
        const QString png = dir + QStringLiteral("/refused.png");
        const Run r = runScreenshot(png, ini, iris, c.options);
        QVERIFY2(r.finished && r.code == 2, c.name);
        QVERIFY2(r.err.contains(QLatin1String(c.says)), qPrintable(r.err));
        QVERIFY2(!QFile::exists(png), c.name);
    }
}

void ScreenshotModeTest::headlessAnswersOpenWhatWasFound() {
    // The session's scripted dialogs give way to the headless answers, which show no window.
    tamix::ShellSession s;
    tamix::HeadlessUiServices headless;
    tamix::setUiServices(&headless);
    // The second file has rows of different lengths and cannot be opened, so two files give one
    // window and its title is the first file's.
    s.start(QByteArray(), {data("r_write_csv2.csv"), data("ragged.csv")});
    tamix::setUiServices(s.ui.get());
    QCOMPARE(s.windows().size(), 1);
    QCOMPARE(s.activeTitle(), QStringLiteral("r_write_csv2:rTb"));
    // Semicolons, decimal commas and the label column, as the Import dialog would have found them.
    const tamix::DataTable& t = s.activeView()->document().table();
    // Four columns remain because the labels are not counted and the text column Species is left
    // out.
    QCOMPARE(t.rows, 6);
    QCOMPARE(t.columns, 4);
    QCOMPARE(t.values.At(0, 0), 5.1f);
    QCOMPARE(s.ui->unexpected, 0);
}

void ScreenshotModeTest::opensDelimitedFilesWithoutDialogs() {
    const tamix::test::ScratchDir scratch("screenshot_mode");
    const QString dir = QString::fromStdString(scratch.dir.string());
    const QString ini = dir + QStringLiteral("/tamix.ini");
    struct Case {
        const char* name;
        QStringList files;
        QStringList says;  // lines on standard error; none: nothing but Qt's own lines
    };
    // The common end of the notices. Each expected text is searched for on its own, so the order
    // of the lines does not matter.
    const QString leftOut = QStringLiteral(": column 'Species' is not numeric and was left out\n");
    const Case cases[] = {
        {"a label-less table: no notices", {data("quoted_labels.csv")}, {}},
        {"R's write.csv", {data("r_write_csv.csv")}, {QStringLiteral("tamix: r_write_csv.csv") + leftOut}},
        {"pandas with BOM and CR LF, and R's write.csv2",
         {data("pandas_bom_crlf.csv"), data("r_write_csv2.csv")},
         {QStringLiteral("tamix: pandas_bom_crlf.csv") + leftOut, QStringLiteral("tamix: r_write_csv2.csv") + leftOut}},
        {"a Windows-1252 text",
         {data("spreadsheet_1252.csv")},
         {QStringLiteral("tamix: spreadsheet_1252.csv: the text is not UTF-8 and was read as Windows-1252\n")}},
        {"rows of different lengths",
         {data("ragged.csv")},
         {QStringLiteral("tamix: "), QStringLiteral("ragged.csv: line 3")}},
    };
    // Numbers the pictures shot1.png to shot5.png, so that no case can pass on the picture of the
    // one before.
    int k = 0;
    for (const Case& c : cases) {
        const QString png = dir + QStringLiteral("/shot%1.png").arg(++k);
        const Run r = runScreenshot(png, ini, c.files);
        QVERIFY2(r.finished, c.name);
        // The exit code is 0 for the unreadable file as well: it is reported, and the picture is
        // still written.
        QVERIFY2(r.code == 0, qPrintable(QString::fromLatin1(c.name) + QStringLiteral(": ") + r.err));
        QVERIFY2(!QImage(png).isNull(), c.name);
        QVERIFY2(!QFile::exists(ini), c.name);
        for (const QString& line : c.says)
            QVERIFY2(r.err.contains(line), qPrintable(QString::fromLatin1(c.name) + QStringLiteral(": ") + r.err));
        if (c.says.isEmpty())
            QVERIFY2(!r.err.contains(QLatin1String("tamix: ")), qPrintable(QString::fromLatin1(c.name) + r.err));
    }
}

QTEST_MAIN(ScreenshotModeTest)
#include "screenshot_mode_test.moc"
