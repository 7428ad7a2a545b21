// Many analyses at once, and windows, documents and the program closed while they run. The
// analyses let events run, so a command chosen meanwhile starts its own analysis inside the one
// that runs: each window opened below starts while the earlier ones are still on their way, and
// every close comes while the windows it closes compute. Meant above all for the sanitizer
// build: a window, document or table used after it went, or memory left behind, shows there.
//
// The steps of each scenario are played from the main window's caption: when the running
// computation has shown a few progress captions, the next step is posted and comes out of the
// event loop as the user's next click would.
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include "gui/cluster/class_view.h"
#include "gui/document/tamix_doc.h"
#include "gui/ordination/ord_view.h"
#include "support/batch_runs.h"
#include "support/caption_script.h"
#include "support/gui_steps.h"
#include "support/shell_session.h"
#include "gui/tableview/tamix_view.h"

using namespace tamix;
using C = CommandId;

namespace {

using tamix::test::CaptionScript;
using tamix::test::generatedTable;

// Large enough that every analysis shows many progress captions, small enough that the whole
// program stays quick under the sanitizers (the analyses closed never finish).
constexpr int kBigObjects = 3000;
constexpr int kDescriptors = 12;

QString writeTable(ShellSession& s, const QString& name, int n, unsigned seed) {
    const QString path = s.path(name);
    ShellSession::writeFile(path, generatedTable(n, kDescriptors, seed));
    return path;
}

AnalysisView* viewOf(QMdiSubWindow* w) {
    auto* f = qobject_cast<CTamixFrame*>(w);
    return f ? f->view() : nullptr;
}

// Whether the window's analysis is under way; a table window has none.
bool computing(QMdiSubWindow* w) {
    AnalysisView* v = viewOf(w);
    return v && v->computing();
}
bool isAnalysis(QMdiSubWindow* w) {
    AnalysisView* v = viewOf(w);
    return qobject_cast<CClassView*>(v) || qobject_cast<COrdView*>(v);
}

void activate(ShellSession& s, QMdiSubWindow* w) { s.frame().mdiArea()->setActiveSubWindow(w); }

void answerFlexibleDialog(ShellSession& s, C command) {
    if (command == C::FlexibleStrategy) s.ui->onDialog([](QDialog& d) { ScriptedUi::clickOk(d); });
}

// The Result report of the active cluster window, and what tamix-batch writes for the same
// table with the method and the Euclidean distance.
void compareResultReport(ShellSession& s, const QString& table, const char* method, const QString& name) {
    const QString out = s.path(name);
    s.ui->answerFile(out);
    QVERIFY(s.enabled(C::ResultReport));
    s.run(C::ResultReport);
    const QByteArray report = ShellSession::readFile(out);
    QVERIFY(!report.isEmpty());
    const QByteArray expected = test::batchReport({QStringLiteral("cluster"), table, QStringLiteral("--method"),
                                                   QLatin1String(method), QStringLiteral("--coefficient"),
                                                   QStringLiteral("Eu")});
    QVERIFY(!expected.isEmpty());
    QCOMPARE(report, expected);
}

// After a scenario: no message, no dialog left unanswered, the caption and the cursor back.
void checkQuiet(ShellSession& s) {
    QCOMPARE(s.ui->messages.size(), std::size_t(0));
    QCOMPARE(s.ui->unexpected, 0);
    QCOMPARE(s.frame().windowTitle(), QStringLiteral("TAMIX"));
    QVERIFY(!QGuiApplication::overrideCursor());
}

}  // namespace

class WindowStressTest : public QObject {
    Q_OBJECT
private slots:
    void manyWindowsOpenedAtOnceAndClosedInAMixedOrder();
    void closingTheDocumentWhileSeveralAnalysesRun();
    void quittingWhileAnalysesRun();
    void resemblanceReportWhileAClusterWindowComputes();
};

void WindowStressTest::manyWindowsOpenedAtOnceAndClosedInAMixedOrder() {
    ShellSession s;
    s.start();
    QVERIFY(QTest::qWaitForWindowExposed(&s.frame()));
    QVERIFY(s.app->openDocumentFile(writeTable(s, QStringLiteral("big.tab"), kBigObjects, 12345)));
    s.run(C::Euclidic);  // the centroid, median, Ward and flexible strategies need a distance
    const QPointer<QMdiSubWindow> table = s.frame().activeFrame();

    // Each from the table window or from the window opened just before (still computing), and
    // each once the analysis on top has come as far as the caption named.
    struct Open {
        C command;
        bool fromTable;
        const char* waitFor;
    };
    const Open opens[] = {
        {C::SingleLinkage, true, ""},  // chosen by the test itself
        {C::PrincipalComponents, true, "TAMIX: Resemblance"},
        {C::CompleteLinkage, false, "TAMIX: Iteration"},  // while the ordination iterates
        {C::TableGraphic, false, "TAMIX: Resemblance"},
        {C::AverageLinkage, true, "TAMIX: "},
        {C::WindowNew, false, "TAMIX: Resemblance"},
        {C::WeightedAverage, false, "TAMIX: "},
        {C::Centroid, true, "TAMIX: Resemblance"},
        {C::Median, false, "TAMIX: "},
        {C::Ward, true, "TAMIX: "},
        {C::FlexibleStrategy, false, "TAMIX: "},
    };
    constexpr int kOpened = static_cast<int>(std::size(opens));
    // Positions in the window list: each closed with its close box while analyses run, and the
    // top one of the running analyses now and then, so that the one below it takes up its work
    // again before it is closed in turn. The table window (0) stays, and so does the first
    // analysis (1), which runs to its end once all the others are gone.
    struct Close {
        int window;
        const char* waitFor;
    };
    const Close closes[] = {{8, "TAMIX: "},
                            {4, "TAMIX: "},
                            {11, "TAMIX: Agglomeration"},  // the top one
                            {5, "TAMIX: "},
                            {10, "TAMIX: Resemblance"},
                            {2, "TAMIX: "},
                            {6, "TAMIX: "},
                            {3, "TAMIX: "},
                            {9, "TAMIX: Agglomeration"},
                            {7, "TAMIX: "}};

    CaptionScript script(&s.frame());
    test::Faults faults;
    for (int i = 1; i < kOpened; ++i) {
        const Open o = opens[i];
        script.add(
            [&s, &table, o] {
                if (o.fromTable) activate(s, table);
                answerFlexibleDialog(s, o.command);
                s.run(o.command);
            },
            o.waitFor);
    }
    QList<QPointer<QMdiSubWindow>> windows;
    for (std::size_t k = 0; k < std::size(closes); ++k) {
        const Close c = closes[k];
        script.add(
            [&, k, c] {
                if (k == 0) {
                    // Every window is open now and every analysis among them still runs.
                    for (QMdiSubWindow* w : s.windows()) windows << w;
                    faults.expect(windows.size() == kOpened + 1,
                                  QStringLiteral("%1 windows open at once").arg(windows.size()));
                    for (QMdiSubWindow* w : s.windows())
                        if (isAnalysis(w)) faults.expect(computing(w), w->windowTitle() + " had finished");
                }
                if (c.window >= windows.size()) return;
                QMdiSubWindow* w = windows[c.window];
                faults.expect(w != nullptr, QStringLiteral("window %1 went by itself").arg(c.window));
                if (!w) return;
                if (isAnalysis(w)) faults.expect(computing(w), QStringLiteral("window %1 had finished").arg(c.window));
                w->close();
            },
            c.waitFor);
    }
    test::chooseInEventLoop(s, opens[0].command);
    QVERIFY2(script.finished(), qPrintable(script.progress()));
    QVERIFY2(faults.seen.isEmpty(), qPrintable(faults.text()));
    test::settle();
    for (int i = 2; i < windows.size(); ++i) QVERIFY2(!windows[i], qPrintable(QString::number(i)));
    QCOMPARE(s.windows().size(), 2);
    QVERIFY(table);
    checkQuiet(s);

    // The first analysis took up its work again whenever the ones above it went, and its
    // result is that of the same analysis made alone.
    QVERIFY(windows[1]);
    auto* first = qobject_cast<CClassView*>(viewOf(windows[1]));
    QVERIFY(first && first->built());
    QCOMPARE(windows[1]->windowTitle(), QStringLiteral("big:rSiEu"));
    activate(s, windows[1]);
    compareResultReport(s, s.path(QStringLiteral("big.tab")), "Si", QStringLiteral("big.txt"));

    // The program goes on: a small analysis is made as ever.
    const QString dune = QStringLiteral(TAMIX_EXAMPLES "/dune.tab");
    QVERIFY(s.app->openDocumentFile(dune));
    s.run(C::Ward);
    auto* v = qobject_cast<CClassView*>(s.activeView());
    QVERIFY(v && v->built());
    QCOMPARE(s.activeTitle(), QStringLiteral("dune:rWaEu"));
    compareResultReport(s, dune, "Wa", QStringLiteral("dune.txt"));
    checkQuiet(s);
}

void WindowStressTest::closingTheDocumentWhileSeveralAnalysesRun() {
    ShellSession s;
    s.start();
    QVERIFY(QTest::qWaitForWindowExposed(&s.frame()));
    QVERIFY(s.app->openDocumentFile(writeTable(s, QStringLiteral("big.tab"), kBigObjects, 12345)));
    s.run(C::Euclidic);
    const QPointer<QMdiSubWindow> bigTable = s.frame().activeFrame();
    const QPointer<CTamixDoc> bigDocument = &viewOf(bigTable)->document();
    const QString otherPath = writeTable(s, QStringLiteral("other.tab"), 1500, 777);
    QVERIFY(s.app->openDocumentFile(otherPath));
    const QPointer<QMdiSubWindow> otherTable = s.frame().activeFrame();

    // Single linkage, principal components and Ward on the big table; then average linkage on
    // the other one, during which the big table's document is closed from its Ward window.
    CaptionScript script(&s.frame());
    test::Faults faults;
    QList<QPointer<QMdiSubWindow>> bigWindows;
    QPointer<QMdiSubWindow> other;
    bool otherDone = false;
    script.add([&] {
        activate(s, bigTable);
        s.run(C::PrincipalComponents);
    });
    script.add(
        [&] {
            activate(s, bigTable);
            s.run(C::Ward);
        },
        "TAMIX: Iteration");
    script.add(
        [&] {
            activate(s, otherTable);
            s.run(C::AverageLinkage);
            otherDone = true;
        },
        "TAMIX: Agglomeration");
    script.add([&] {
        for (QMdiSubWindow* w : s.windows()) {
            if (w == otherTable) continue;
            if (&viewOf(w)->document() == bigDocument) bigWindows << w;
            else other = w;
        }
        faults.expect(bigWindows.size() == 4, QStringLiteral("%1 windows on the big table").arg(bigWindows.size()));
        for (QMdiSubWindow* w : bigWindows)
            if (isAnalysis(w)) faults.expect(computing(w), w->windowTitle() + " had finished");
        faults.expect(other && computing(other), QStringLiteral("the other table's analysis had finished"));
        activate(s, bigWindows.last());
        s.run(C::FileClose);
    });
    // The document goes while the analyses on it are still on their way out.
    bool documentWentDuringTheWork = false;
    connect(bigDocument, &QObject::destroyed, this, [&] { documentWentDuringTheWork = !otherDone; });
    activate(s, bigTable);
    test::chooseInEventLoop(s, C::SingleLinkage);
    QVERIFY2(script.finished(), qPrintable(script.progress()));
    QVERIFY2(faults.seen.isEmpty(), qPrintable(faults.text()));
    QVERIFY(otherDone);
    QVERIFY(documentWentDuringTheWork);
    test::settle();
    for (const QPointer<QMdiSubWindow>& w : bigWindows) QVERIFY(!w);
    QVERIFY(!bigDocument);
    QCOMPARE(s.windows().size(), 2);
    checkQuiet(s);

    // The analysis on the other table ran to its end above the cancelled ones, and is right.
    QVERIFY(other);
    auto* v = qobject_cast<CClassView*>(viewOf(other));
    QVERIFY(v && v->built());
    QCOMPARE(other->windowTitle(), QStringLiteral("other:rAvEu"));
    activate(s, other);
    compareResultReport(s, otherPath, "Av", QStringLiteral("other.txt"));
    checkQuiet(s);
}

void WindowStressTest::quittingWhileAnalysesRun() {
    struct Case {
        const char* name;
        bool fromMenu;  // File > Exit, or the main window's close box
    };
    for (const Case& c : {Case{"close box", false}, Case{"File Exit", true}}) {
        qInfo("quitting with the %s", c.name);
        ShellSession s;
        s.start();
        QVERIFY(QTest::qWaitForWindowExposed(&s.frame()));
        const QString big = writeTable(s, QStringLiteral("big.tab"), kBigObjects, 4242);
        QVERIFY(s.app->openDocumentFile(big));
        s.run(C::Euclidic);
        const QPointer<QMdiSubWindow> table = s.frame().activeFrame();
        QVERIFY(s.app->openDocumentFile(QStringLiteral(TAMIX_EXAMPLES "/dune.tab")));
        QCOMPARE(s.app->recentFiles.first(), QStringLiteral(TAMIX_EXAMPLES "/dune.tab"));

        // The program runs as the desktop program does: its event loop ends when the last
        // window closes, and exit writes the settings.
        CaptionScript script(&s.frame());
        test::Faults faults;
        QList<QPointer<QMdiSubWindow>> windows;
        script.add([&] {
            activate(s, table);
            s.run(C::PrincipalComponents);
        });
        script.add(
            [&] {
                activate(s, table);
                s.run(C::CompleteLinkage);
            },
            "TAMIX: Iteration");
        script.add(
            [&] {
                for (QMdiSubWindow* w : s.windows()) windows << w;
                faults.expect(windows.size() == 5, QStringLiteral("%1 windows").arg(windows.size()));
                for (QMdiSubWindow* w : s.windows())
                    if (isAnalysis(w)) faults.expect(computing(w), w->windowTitle() + " had finished");
                if (c.fromMenu) s.run(C::AppExit);
                else s.frame().close();
                faults.expect(!s.frame().isVisible(), QStringLiteral("the main window stayed"));
            },
            "TAMIX: Agglomeration");
        QTimer::singleShot(0, &s.frame(), [&] {
            activate(s, table);
            s.run(C::SingleLinkage);
        });
        // Should the program not end by itself, the test does.
        QTimer stuck;
        stuck.setSingleShot(true);
        connect(&stuck, &QTimer::timeout, qApp, [] { QCoreApplication::exit(3); });
        stuck.start(120000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY2(script.finished(), qPrintable(script.progress()));
        QVERIFY2(faults.seen.isEmpty(), qPrintable(faults.text()));
        test::settle();
        for (const QPointer<QMdiSubWindow>& w : windows) QVERIFY(!w);
        QVERIFY(s.windows().isEmpty());
        checkQuiet(s);

        QCOMPARE(s.app->exitInstance(), 0);
        s.app.reset();
        const QByteArray ini = ShellSession::readFile(s.iniPath());
        QVERIFY(ini.contains("Resemblance=36\r\n"));
        QVERIFY(ini.contains(
            "[Recent File List]\r\nFile1=" + QFile::encodeName(QStringLiteral(TAMIX_EXAMPLES "/dune.tab")) +
            "\r\nFile2=" + QFile::encodeName(big) + "\r\n"));
    }
}

void WindowStressTest::resemblanceReportWhileAClusterWindowComputes() {
    struct Case {
        const char* name;
        bool ofTheClusterWindow;  // the report of the computing window itself, or of another
    };
    for (const Case& c : {Case{"the cluster window's own", true}, Case{"another table's", false}}) {
        qInfo("%s report", c.name);
        ShellSession s;
        s.start();
        QVERIFY(QTest::qWaitForWindowExposed(&s.frame()));
        QVERIFY(s.app->openDocumentFile(writeTable(s, QStringLiteral("big.tab"), kBigObjects, 99)));
        s.run(C::Euclidic);
        const QPointer<QMdiSubWindow> bigTable = s.frame().activeFrame();
        const QString mediumPath = writeTable(s, QStringLiteral("medium.tab"), 300, 5);
        QVERIFY(s.app->openDocumentFile(mediumPath));
        const QPointer<QMdiSubWindow> mediumTable = s.frame().activeFrame();
        // A report left from before, which a cancelled report must leave as it is.
        const QString report = s.path(QStringLiteral("resemblance.txt"));
        ShellSession::writeFile(report, "earlier\r\n");

        CaptionScript script(&s.frame());
        test::Faults faults;
        QPointer<QMdiSubWindow> cluster;
        bool reportRunning = false;
        script.add([&] {
            cluster = s.frame().activeFrame();
            faults.expect(computing(cluster), QStringLiteral("the cluster window had finished"));
            if (!c.ofTheClusterWindow) activate(s, mediumTable);
            s.ui->answerFile(report);
            reportRunning = true;
            s.run(C::ResemblanceReport);
            reportRunning = false;
        });
        script.add(
            [&] {
                faults.expect(reportRunning, QStringLiteral("the report had ended"));
                faults.expect(cluster && computing(cluster), QStringLiteral("the cluster window had finished"));
                if (cluster) cluster->close();
            },
            "TAMIX: Resemblance");
        activate(s, bigTable);
        test::chooseInEventLoop(s, C::SingleLinkage);
        QVERIFY2(script.finished(), qPrintable(script.progress()));
        QVERIFY2(faults.seen.isEmpty(), qPrintable(faults.text()));
        test::settle();
        QVERIFY(!cluster);
        QCOMPARE(s.windows().size(), 2);
        checkQuiet(s);

        const QByteArray written = ShellSession::readFile(report);
        if (c.ofTheClusterWindow) {
            // Stopped with its window: nothing written.
            QCOMPARE(written, QByteArray("earlier\r\n"));
        } else {
            // Ran to its end while the window below it closed.
            QCOMPARE(written, test::batchReport({QStringLiteral("resemblance"), mediumPath,
                                                 QStringLiteral("--coefficient"), QStringLiteral("Eu")}));
        }
    }
}

QTEST_MAIN(WindowStressTest)
#include "window_stress_test.moc"
