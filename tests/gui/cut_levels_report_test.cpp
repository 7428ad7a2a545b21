// Facts > Cut Levels... in the cluster window: there as soon as the window has a dendrogram,
// with or without a cut; it offers a file named after the window beside the table and writes
// there, with the settings the window was computed with, the bytes tamix-batch levels writes.
#include <QTest>

#include "gui/cluster/class_view.h"
#include "support/batch_runs.h"
#include "support/shell_session.h"

using namespace tamix;
using C = CommandId;

class CutLevelsReportTest : public QObject {
    Q_OBJECT
private slots:
    void reportOfTheWindowsDendrogram();
};

void CutLevelsReportTest::reportOfTheWindowsDendrogram() {
    ShellSession s;
    s.startShown();
    const QString iris = QStringLiteral(TAMIX_EXAMPLES "/iris.tab");
    QVERIFY(s.app->openDocumentFile(iris));
    QVERIFY(!s.enabled(C::CutLevels));  // a table window has no dendrogram

    s.run(C::Ward);
    auto* v = qobject_cast<CClassView*>(s.activeView());
    QVERIFY(v && v->built());
    QVERIFY(!(v->data().selection.level > 0.0));
    QVERIFY(s.enabled(C::CutLevels));  // no cut needed

    // A setting changed after the window opened is not the window's: the report keeps its own.
    s.run(C::StandardizeColumns);
    const QString path = s.path(QStringLiteral("levels.txt"));
    s.ui->answerFile(path);
    s.run(C::CutLevels);
    QCOMPARE(s.ui->savesOffered.back(), QStringLiteral(TAMIX_EXAMPLES "/iris-rWaSq-levels.txt"));
    QCOMPARE(s.ui->messages.size(), std::size_t{0});
    const QByteArray bytes = ShellSession::readFile(path);
    QCOMPARE(bytes,
             test::batchReport({QStringLiteral("levels"), iris, QStringLiteral("--method"), QStringLiteral("Wa")}));
    QVERIFY(bytes.startsWith("iris:rWaSq\r\nobjects\t150\r\nmax groups\t20\r\n"));

    // A cancelled file dialog writes nothing.
    QFile::remove(path);
    s.ui->answerFile(QString());
    s.run(C::CutLevels);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(s.ui->unexpected, 0);
}

QTEST_MAIN(CutLevelsReportTest)
#include "cut_levels_report_test.moc"
