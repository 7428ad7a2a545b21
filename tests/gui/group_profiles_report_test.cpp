// Facts > Group Profiles... in the cluster window: grey until the window has a cut; then it
// offers a file named after the window beside the table and writes there, with the settings
// the window was computed with, the bytes tamix-batch profiles writes for the same cut.
#include <QTest>

#include "core/cluster/cluster_groups.h"
#include "core/cluster/dendrogram_layout.h"
#include "gui/cluster/class_view.h"
#include "support/batch_runs.h"
#include "support/shell_session.h"

using namespace tamix;
using C = CommandId;

class GroupProfilesReportTest : public QObject {
    Q_OBJECT
private slots:
    void reportAtTheWindowsCut();
    void transformedWindowAsksWhichValues();
};

void GroupProfilesReportTest::reportAtTheWindowsCut() {
    ShellSession s;
    s.startShown();
    const QString iris = QStringLiteral(TAMIX_EXAMPLES "/iris.tab");
    QVERIFY(s.app->openDocumentFile(iris));
    QVERIFY(!s.enabled(C::GroupProfiles));  // a table window has no groups

    s.run(C::Ward);
    auto* v = qobject_cast<CClassView*>(s.activeView());
    QVERIFY(v && v->built());
    QVERIFY(!s.enabled(C::GroupProfiles));  // no cut yet
    const Result<double> level = cutLevelForGroupCount(v->data().dendrogram, 3, false);
    QVERIFY(level.has_value());
    v->setCutLevel(*level);
    QVERIFY(s.enabled(C::GroupProfiles));

    // A setting changed after the window opened is not the window's: the report keeps its own.
    s.run(C::StandardizeColumns);
    const QString path = s.path(QStringLiteral("profiles.txt"));
    s.ui->answerFile(path);
    s.run(C::GroupProfiles);
    QCOMPARE(s.ui->savesOffered.back(), QStringLiteral(TAMIX_EXAMPLES "/iris-rWaSq-profiles.txt"));
    QCOMPARE(s.ui->messages.size(), std::size_t{0});
    const QByteArray bytes = ShellSession::readFile(path);
    QCOMPARE(bytes, test::batchReport({QStringLiteral("profiles"), iris, QStringLiteral("--method"),
                                       QStringLiteral("Wa"), QStringLiteral("--groups"), QStringLiteral("3")}));
    QVERIFY(bytes.startsWith("iris:rWaSq\r\n"));
    QVERIFY(bytes.contains("\r\ngroups\t3\r\n"));

    // A cancelled file dialog writes nothing.
    QFile::remove(path);
    s.ui->answerFile(QString());
    s.run(C::GroupProfiles);
    QVERIFY(!QFile::exists(path));

    // A zoom window on the top group (the 50 setosa flowers, at the window's cut) has cuts of
    // its own, and profiles of its own objects.
    v->viewport()->repaint();
    QCoreApplication::processEvents();
    const DendrogramGeometry& g = v->geometry();
    const QPoint atTop =
        v->deviceTransform().map(QPointF(heightToX(g, *level), g.leafTop + 0.5 * g.leafStep)).toPoint();
    QTest::mouseClick(v->viewport(), Qt::RightButton, {}, atTop);
    auto* zoom = qobject_cast<CClassView*>(s.activeView());
    QVERIFY(zoom && zoom != v && zoom->built());
    QVERIFY(!s.enabled(C::GroupProfiles));
    const Result<double> zoomLevel = cutLevelForGroupCount(zoom->data().dendrogram, 2, false);
    QVERIFY(zoomLevel.has_value());
    zoom->setCutLevel(*zoomLevel);
    QVERIFY(s.enabled(C::GroupProfiles));
    const QString zoomPath = s.path(QStringLiteral("zoom.txt"));
    s.ui->answerFile(zoomPath);
    s.run(C::GroupProfiles);
    QCOMPARE(s.ui->savesOffered.back(), QStringLiteral(TAMIX_EXAMPLES "/iris-rWaSq-Zoom-profiles.txt"));
    const QByteArray zoomed = ShellSession::readFile(zoomPath);
    QVERIFY2(zoomed.startsWith("iris:rWaSq(Zoom)\r\ncut\t"), zoomed.left(80).constData());
    QVERIFY(zoomed.contains("\r\ngroups\t2\r\nobjects\t50\r\n"));
    QCOMPARE(s.ui->messages.size(), std::size_t{0});
    QCOMPARE(s.ui->unexpected, 0);
}

// A window whose analysis transformed the values asks whether to describe the table's own
// values; either answer writes what tamix-batch profiles --values writes.
void GroupProfilesReportTest::transformedWindowAsksWhichValues() {
    ShellSession s;
    s.startShown();
    const QString iris = QStringLiteral(TAMIX_EXAMPLES "/iris.tab");
    QVERIFY(s.app->openDocumentFile(iris));
    s.run(C::StandardizeColumns);
    s.run(C::Ward);
    auto* v = qobject_cast<CClassView*>(s.activeView());
    QVERIFY(v && v->built());
    const Result<double> level = cutLevelForGroupCount(v->data().dendrogram, 3, false);
    QVERIFY(level.has_value());
    v->setCutLevel(*level);
    QVERIFY(s.enabled(C::GroupProfiles));
    for (const bool original : {true, false}) {
        const QString path = s.path(original ? QStringLiteral("original.txt") : QStringLiteral("analysed.txt"));
        s.ui->answerConfirm(original);
        s.ui->answerFile(path);
        s.run(C::GroupProfiles);
        QVERIFY(s.ui->questions.back().startsWith(QStringLiteral("The window's values were transformed (-Sc).")));
        QStringList args = {QStringLiteral("profiles"),    iris,
                            QStringLiteral("--method"),    QStringLiteral("Wa"),
                            QStringLiteral("--transform"), QStringLiteral("Sc"),
                            QStringLiteral("--groups"),    QStringLiteral("3")};
        if (original) args << QStringLiteral("--values") << QStringLiteral("original");
        const QByteArray bytes = ShellSession::readFile(path);
        QCOMPARE(bytes, test::batchReport(args));
        QVERIFY(bytes.contains(original ? "\r\nvalues\toriginal, before the transformations -Sc\r\n"
                                        : "\r\nvalues\tas analysed, after the transformations -Sc\r\n"));
    }
    QCOMPARE(s.ui->messages.size(), std::size_t{0});
    QCOMPARE(s.ui->unexpected, 0);
}

QTEST_MAIN(GroupProfilesReportTest)
#include "group_profiles_report_test.moc"
