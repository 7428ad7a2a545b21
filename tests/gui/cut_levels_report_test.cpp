// Facts > Cut Levels... in the cluster window: there as soon as the window has a dendrogram,
// with or without a cut; it asks for the largest number of groups (20 at first, at most the
// objects), offers a file named after the window beside the table and writes there, with the
// settings the window was computed with, the bytes tamix-batch levels --max-groups writes.
#include <QTest>

#include "gui/cluster/class_view.h"
#include <QLineEdit>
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
    // The dialog opens on 20; confirmed as it is, the report goes up to 20 groups.
    QString offered;
    s.ui->onDialog([&](QDialog& d) {
        offered = ScriptedUi::field(d, 107)->text();
        ScriptedUi::clickOk(d);
    });
    s.ui->answerFile(path);
    s.run(C::CutLevels);
    QCOMPARE(offered, QStringLiteral("20"));
    QCOMPARE(s.ui->savesOffered.back(), QStringLiteral(TAMIX_EXAMPLES "/iris-rWaSq-levels.txt"));
    QCOMPARE(s.ui->messages.size(), std::size_t{0});
    const QByteArray bytes = ShellSession::readFile(path);
    QCOMPARE(bytes,
             test::batchReport({QStringLiteral("levels"), iris, QStringLiteral("--method"), QStringLiteral("Wa")}));
    QVERIFY(bytes.startsWith("iris:rWaSq\r\nobjects\t150\r\nmax groups\t20\r\n"));

    // Counts outside 1 .. the objects keep the dialog open and say so; the one taken is the
    // window's next default.
    s.ui->onDialog([](QDialog& d) {
        for (const char* typed : {"0", "151", "many", "5"}) {
            ScriptedUi::type(d, 107, QString::fromLatin1(typed));
            ScriptedUi::clickOk(d);
        }
    });
    s.ui->answerFile(path);
    s.ui->answerConfirm(true);  // to replace the report
    s.run(C::CutLevels);
    QCOMPARE(s.ui->messages.size(), std::size_t{3});
    for (const auto& m : s.ui->messages)
        QCOMPARE(m.text, QStringLiteral("Please enter a number of groups from 1 to 150, the window's objects."));
    QCOMPARE(ShellSession::readFile(path),
             test::batchReport({QStringLiteral("levels"), iris, QStringLiteral("--method"), QStringLiteral("Wa"),
                                QStringLiteral("--max-groups"), QStringLiteral("5")}));
    offered.clear();
    s.ui->onDialog([&](QDialog& d) { offered = ScriptedUi::field(d, 107)->text(); });  // left open: cancelled
    s.run(C::CutLevels);
    QCOMPARE(offered, QStringLiteral("5"));

    // A cancelled file dialog writes nothing.
    QFile::remove(path);
    s.ui->onDialog([](QDialog& d) { ScriptedUi::clickOk(d); });
    s.ui->answerFile(QString());
    s.run(C::CutLevels);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(s.ui->unexpected, 0);
}

QTEST_MAIN(CutLevelsReportTest)
#include "cut_levels_report_test.moc"
