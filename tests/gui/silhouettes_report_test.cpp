// Facts > Silhouettes... in the cluster window: grey until the window has a cut; then it offers
// a file named after the window beside the table and writes there, from the settings the window
// was computed with, the bytes tamix-batch silhouettes writes for the same cut. Closing the
// window while the widths are worked out stops the work and writes nothing.
#include <QMdiSubWindow>
#include <QTest>

#include "core/cluster/cluster_groups.h"
#include "gui/cluster/class_view.h"
#include "support/batch_runs.h"
#include "support/caption_script.h"
#include "support/shell_session.h"

using namespace tamix;
using C = CommandId;

class SilhouettesReportTest : public QObject {
    Q_OBJECT
private slots:
    void reportAtTheWindowsCut();
    void closingTheWindowStopsTheWork();
};

void SilhouettesReportTest::reportAtTheWindowsCut() {
    ShellSession s;
    s.startShown();
    const QString iris = QStringLiteral(TAMIX_EXAMPLES "/iris.tab");
    QVERIFY(s.app->openDocumentFile(iris));
    QVERIFY(!s.enabled(C::Silhouettes));  // a table window has no groups

    s.run(C::Ward);
    auto* v = qobject_cast<CClassView*>(s.activeView());
    QVERIFY(v && v->built());
    QVERIFY(!s.enabled(C::Silhouettes));  // no cut yet
    const Result<double> level = cutLevelForGroupCount(v->data().dendrogram, 3, false);
    QVERIFY(level.has_value());
    v->setCutLevel(*level);
    QVERIFY(s.enabled(C::Silhouettes));

    // A setting changed after the window opened is not the window's: the widths keep its own.
    s.run(C::Correlation);
    const QString path = s.path(QStringLiteral("silhouettes.txt"));
    s.ui->answerFile(path);
    s.run(C::Silhouettes);
    QCOMPARE(s.ui->savesOffered.back(), QStringLiteral(TAMIX_EXAMPLES "/iris-rWaSq-silhouettes.txt"));
    QCOMPARE(s.ui->messages.size(), std::size_t{0});
    QCOMPARE(s.frame().windowTitle(), QStringLiteral("TAMIX"));
    const QByteArray bytes = ShellSession::readFile(path);
    QCOMPARE(bytes, test::batchReport({QStringLiteral("silhouettes"), iris, QStringLiteral("--method"),
                                       QStringLiteral("Wa"), QStringLiteral("--groups"), QStringLiteral("3")}));
    QVERIFY(bytes.startsWith("iris:rWaSq\r\ncut\t"));
    QVERIFY(
        bytes.contains("\r\nresemblance\tSquared Euclidic distance (Sq), of the values as analysed, "
                       "untransformed\r\n"));

    // A cancelled file dialog writes nothing.
    QFile::remove(path);
    s.ui->answerFile(QString());
    s.run(C::Silhouettes);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(s.ui->unexpected, 0);
}

void SilhouettesReportTest::closingTheWindowStopsTheWork() {
    ShellSession s;
    s.startShown();
    const QString table = s.path(QStringLiteral("big.tab"));
    ShellSession::writeFile(table, test::generatedTable(3000, 12, 7));
    QVERIFY(s.app->openDocumentFile(table));
    s.run(C::Ward);
    auto* v = qobject_cast<CClassView*>(s.activeView());
    QVERIFY(v && v->built());
    const Result<double> level = cutLevelForGroupCount(v->data().dendrogram, 2, false);
    QVERIFY(level.has_value());
    v->setCutLevel(*level);
    QVERIFY(s.enabled(C::Silhouettes));
    // A report left from before stays as it was.
    const QString path = s.path(QStringLiteral("silhouettes.txt"));
    ShellSession::writeFile(path, "earlier\r\n");

    const QPointer<QMdiSubWindow> window = s.frame().activeFrame();
    test::CaptionScript script(&s.frame());
    script.add(
        [&] {
            QVERIFY(!s.enabled(C::Silhouettes));  // one computation at a time
            window->close();
        },
        "TAMIX: Silhouettes");
    s.ui->answerFile(path);
    s.ui->answerConfirm(true);  // to replace it
    s.run(C::Silhouettes);
    QVERIFY2(script.finished(), qPrintable(script.progress()));
    QTRY_VERIFY(!window);
    QCOMPARE(ShellSession::readFile(path), QByteArray("earlier\r\n"));
    QCOMPARE(s.ui->messages.size(), std::size_t{0});
    QCOMPARE(s.frame().windowTitle(), QStringLiteral("TAMIX"));
    QCOMPARE(s.ui->unexpected, 0);
}

QTEST_MAIN(SilhouettesReportTest)
#include "silhouettes_report_test.moc"
