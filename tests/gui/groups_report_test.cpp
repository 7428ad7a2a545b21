// Facts > Groups... in the cluster window: without a cut level it says how to set one; after the
// cut line is dragged it writes, for the window's own level, the bytes tamix-batch groups writes
// at that height. Only a cluster window offers it.
#include <QTest>

#include "gui/cluster/class_view.h"
#include "support/batch_runs.h"
#include "support/shell_session.h"

using namespace tamix;
using C = CommandId;

class GroupsReportTest : public QObject {
    Q_OBJECT
private slots:
    void reportAtTheWindowsCut();
};

void GroupsReportTest::reportAtTheWindowsCut() {
    ShellSession s;
    s.startShown();
    const QString dune = QStringLiteral(TAMIX_EXAMPLES "/dune.tab");
    QVERIFY(s.app->openDocumentFile(dune));
    QVERIFY(!s.enabled(C::GroupsReport));  // a table window has no dendrogram

    s.run(C::AverageLinkage);
    auto* v = qobject_cast<CClassView*>(s.activeView());
    QVERIFY(v && v->built());
    QVERIFY(s.enabled(C::GroupsReport));
    const QString path = s.path(QStringLiteral("groups.txt"));

    // No cut yet: the message, and no file dialog.
    s.run(C::GroupsReport);
    QCOMPARE(s.ui->messages.size(), std::size_t{1});
    QCOMPARE(s.ui->messages.back().text, QStringLiteral("Set a cut level first by dragging the cut line."));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(s.ui->unexpected, 0);

    // Drag the cut line to the middle of the tree.
    v->viewport()->repaint();
    QCoreApplication::processEvents();
    const DendrogramGeometry& g = v->geometry();
    const QPointF logical((g.axisLeft + g.treeRight) / 2.0, (g.leafTop + g.axisY) / 2.0);
    const QPoint at = v->deviceTransform().map(logical).toPoint();
    QTest::mousePress(v->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, at);
    const double level = v->selection().level;
    QVERIFY(level > 0.0);

    s.ui->answerFile(path);
    s.run(C::GroupsReport);
    QCOMPARE(s.ui->messages.size(), std::size_t{1});
    const QByteArray bytes = ShellSession::readFile(path);

    const test::BatchRun batch = test::runBatch({QStringLiteral("groups"), dune, QStringLiteral("--method"),
                                                 QStringLiteral("Av"), QStringLiteral("--cut"),
                                                 QString::number(level, 'g', 17)});
    QCOMPARE(batch.code, 0);
    QCOMPARE(bytes, batch.out);
    QCOMPARE(bytes.count("\r\n"), 30);
    // More than one group and fewer than one per object, or the cut would show nothing.
    QVERIFY(bytes.contains("\t2\r\n"));
    QVERIFY(!bytes.contains("\t30\r\n"));

    // A cancelled file dialog writes nothing.
    s.ui->answerFile(QString());
    QFile::remove(path);
    s.run(C::GroupsReport);
    QVERIFY(!QFile::exists(path));
}

QTEST_MAIN(GroupsReportTest)
#include "groups_report_test.moc"
