// The cluster window's Compare Strategies and Cut commands and the scatter window's Axes
// command, driven through the menus with scripted dialogs: the reports hold the bytes
// tamix-batch compare and axes write for the same analysis; Axes is grey in a zoom window;
// Cut at Groups sets the level the groups rule gives and names the possible counts where ties
// make a count impossible; Cut at Height sets the height typed; both repaint and tell linked
// windows (cutChanged).
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "core/cluster/cluster_groups.h"
#include "gui/cluster/class_view.h"
#include "gui/ordination/ord_view.h"
#include "support/batch_runs.h"
#include "support/scripted_ui.h"
#include "support/shell_session.h"

using namespace tamix;
using C = CommandId;

class AnalysisCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void compareStrategiesWritesTheBatchReport();
    void axesReportAndItsZoom();
    void cutAtGroupsAndHeight();
};

void AnalysisCommandsTest::compareStrategiesWritesTheBatchReport() {
    ShellSession s;
    s.startShown();
    const QString dune = QStringLiteral(TAMIX_EXAMPLES "/dune.tab");
    QVERIFY(s.app->openDocumentFile(dune));
    QVERIFY(!s.enabled(C::CompareStrategies));  // a table window has no dendrogram
    s.run(C::Ward);
    auto* v = qobject_cast<CClassView*>(s.activeView());
    QVERIFY(v && v->built());
    QVERIFY(s.enabled(C::CompareStrategies));
    // Settings changed after the window opened belong to the next window.
    s.run(C::Correlation);

    const QString path = s.path(QStringLiteral("compare.txt"));
    s.ui->answerFile(path);
    s.run(C::CompareStrategies);
    QCOMPARE(s.ui->unexpected, 0);
    QCOMPARE(s.frame().windowTitle(), QStringLiteral("TAMIX"));
    const QByteArray bytes = ShellSession::readFile(path);
    QCOMPARE(bytes, test::batchReport({QStringLiteral("compare"), dune}));
    QVERIFY(bytes.startsWith("dune:rCmpSq\r\nstrategy\tcophenetic\tinversions\ttied\r\nSi\t"));
    QCOMPARE(bytes.count("\r\n"), 10);

    // Equal objects: every tree is flat, the report holds nan as the tool's does, and the
    // status bar says why.
    const QString flat = s.path(QStringLiteral("flat.tab"));
    ShellSession::writeFile(flat, "3\t1\r\n\r\n\tA\t\r\nr1\t2\t\r\nr2\t2\t\r\nr3\t2\t\r\n");
    QVERIFY(s.app->openDocumentFile(flat));
    s.run(C::SquaredEuclidic);
    s.run(C::SingleLinkage);
    QVERIFY(qobject_cast<CClassView*>(s.activeView()) && qobject_cast<CClassView*>(s.activeView())->built());
    const QString flatPath = s.path(QStringLiteral("flat.txt"));
    s.ui->answerFile(flatPath);
    s.run(C::CompareStrategies);
    QCOMPARE(s.ui->unexpected, 0);
    QCOMPARE(ShellSession::readFile(flatPath), test::batchReport({QStringLiteral("compare"), flat}));
    QVERIFY(ShellSession::readFile(flatPath).contains("\r\nSi\tnan\t"));
    QCOMPARE(s.frame().messagePane()->text(),
             QStringLiteral("The cophenetic correlation is undefined (nan) for Si, Co, Av, Aw, Ce, Me, Wa, Fl: "
                            "every merge of the tree is at the same height, so the heights do not vary."));
}

void AnalysisCommandsTest::axesReportAndItsZoom() {
    ShellSession s;
    s.startShown();
    const QString iris = QStringLiteral(TAMIX_EXAMPLES "/iris.tab");
    QVERIFY(s.app->openDocumentFile(iris));
    QVERIFY(!s.enabled(C::Axes));
    s.run(C::StandardizeColumns);
    s.run(C::PrincipalComponents);
    auto* v = qobject_cast<COrdView*>(s.activeView());
    QVERIFY(v);
    QVERIFY(s.enabled(C::Axes));
    const QString path = s.path(QStringLiteral("axes.txt"));
    s.ui->answerFile(path);
    s.run(C::Axes);
    QCOMPARE(ShellSession::readFile(path),
             test::batchReport({QStringLiteral("axes"), iris, QStringLiteral("--transform"), QStringLiteral("Sc")}));

    // A zoom window holds scores only: Axes is grey there.
    v->viewport()->repaint();
    QCoreApplication::processEvents();
    const QRect r = v->viewport()->rect();
    QTest::mousePress(v->viewport(), Qt::RightButton, {}, r.topLeft() + QPoint(5, 5));
    QTest::mouseMove(v->viewport(), r.bottomRight() - QPoint(5, 5));
    QTest::mouseRelease(v->viewport(), Qt::RightButton, {}, r.bottomRight() - QPoint(5, 5));
    auto* zoom = qobject_cast<COrdView*>(s.activeView());
    QVERIFY(zoom && zoom != v);
    QVERIFY(!zoom->data().ordination.hasLoadings);
    QVERIFY(!s.enabled(C::Axes));
}

void AnalysisCommandsTest::cutAtGroupsAndHeight() {
    ShellSession s;
    s.startShown();
    // a 0, b 1, c 2, d 10, e 11: single linkage on Euclidean distances merges three pairs at 1,
    // so a cut gives 5, 2 or 1 groups.
    QVERIFY(s.app->openDocumentFile(QStringLiteral(TAMIX_TEST_DATA "/groups_ties_5x1.tab")));
    s.run(C::Euclidic);
    QVERIFY(!s.enabled(C::CutAtGroups));
    s.run(C::SingleLinkage);
    auto* v = qobject_cast<CClassView*>(s.activeView());
    QVERIFY(v && v->built());
    QVERIFY(s.enabled(C::CutAtGroups) && s.enabled(C::CutAtHeight));
    QSignalSpy changed(v, &CClassView::cutChanged);

    // Three groups are impossible: the dialog says which counts are, and stays open for 2. Counts
    // above the objects, even beyond 16 bits, say how many objects there are.
    s.ui->onDialog([](QDialog& d) {
        ScriptedUi::type(d, 107, QStringLiteral("99999"));
        ScriptedUi::clickOk(d);
        ScriptedUi::type(d, 107, QStringLiteral("99999999999"));
        ScriptedUi::clickOk(d);
        ScriptedUi::type(d, 107, QStringLiteral("3"));
        ScriptedUi::clickOk(d);
        ScriptedUi::type(d, 107, QStringLiteral("2"));
        ScriptedUi::clickOk(d);
    });
    s.run(C::CutAtGroups);
    QCOMPARE(s.ui->messages.size(), std::size_t{3});
    QCOMPARE(s.ui->messages[0].text, QStringLiteral("No cut gives 99999 groups: the dendrogram has 5 objects"));
    QCOMPARE(s.ui->messages[1].text, QStringLiteral("No cut gives that many groups: the dendrogram has 5 objects"));
    QVERIFY(s.ui->messages[2].text.contains(QStringLiteral("possible numbers of groups: 1-2, 5")));
    const auto want = cutForGroupCount(v->data().dendrogram, 2, false);
    QVERIFY(want.has_value());
    QCOMPARE(v->selection().level, *want);
    QCOMPARE(changed.count(), 1);

    // A height: set as typed; text that is no number, and a height below 0, which Euclidean
    // distances never reach, keep the dialog open.
    s.ui->onDialog([](QDialog& d) {
        ScriptedUi::type(d, 107, QStringLiteral("abc"));
        ScriptedUi::clickOk(d);
        ScriptedUi::type(d, 107, QStringLiteral("-0.5"));
        ScriptedUi::clickOk(d);
        ScriptedUi::type(d, 107, QStringLiteral("0.5"));
        ScriptedUi::clickOk(d);
    });
    s.run(C::CutAtHeight);
    QCOMPARE(s.ui->messages.size(), std::size_t{5});
    QCOMPARE(s.ui->messages[3].text, QStringLiteral("Please enter a number."));
    QVERIFY2(s.ui->messages[4].text.endsWith(QStringLiteral(" are never below 0: a cut lies above height 0.")),
             qPrintable(s.ui->messages[4].text));
    QCOMPARE(v->selection().level, 0.5);
    QCOMPARE(changed.count(), 2);
    // Cancel changes nothing.
    s.ui->onDialog([](QDialog&) {});
    s.run(C::CutAtHeight);
    QCOMPARE(v->selection().level, 0.5);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(s.ui->unexpected, 0);
}

QTEST_MAIN(AnalysisCommandsTest)
#include "analysis_commands_test.moc"
