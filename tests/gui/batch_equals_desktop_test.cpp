// tamix-batch gives what the desktop program gives for the values its dialogs take: the flexible
// strategy's alpha typed as 0.3 (which differs from the double 0.3 in the merge order of the
// iris table) and the default 0.7 confirmed unchanged, compared byte for byte with the cluster
// window's Result report.
#include <QTest>

#include "gui/cluster/class_view.h"
#include "support/batch_runs.h"
#include "support/shell_session.h"

using namespace tamix;
using C = CommandId;

class BatchEqualsDesktopTest : public QObject {
    Q_OBJECT
private slots:
    void flexibleStrategyAsTheDialogTakesAlpha();
};

void BatchEqualsDesktopTest::flexibleStrategyAsTheDialogTakesAlpha() {
    struct Case {
        const char* name;
        const char* typed;  // into the value dialog; nullptr: OK on what it shows
        QStringList batchArgs;
    };
    const Case cases[] = {
        {"alpha 0.3", "0.3", {QStringLiteral("--alpha"), QStringLiteral("0.3")}},
        {"alpha as it opens", nullptr, {}},
    };
    const QString iris = QStringLiteral(TAMIX_EXAMPLES "/iris.tab");
    for (const Case& c : cases) {
        ShellSession s;
        s.start();
        QVERIFY(s.app->openDocumentFile(iris));
        s.ui->onDialog([&c](QDialog& d) {
            if (c.typed) ScriptedUi::type(d, 101, QString::fromLatin1(c.typed));
            ScriptedUi::clickOk(d);
        });
        s.run(C::FlexibleStrategy);
        auto* view = qobject_cast<CClassView*>(s.activeView());
        QVERIFY2(view && view->built(), c.name);
        QCOMPARE(s.activeTitle(), QStringLiteral("iris:rFlSq"));
        const QString desktop = s.path(QStringLiteral("desktop.txt"));
        s.ui->answerFile(desktop);
        s.run(C::ResultReport);

        const QString batchOut = s.path(QStringLiteral("batch.txt"));
        QCOMPARE(test::runBatch(QStringList{QStringLiteral("cluster"), iris, QStringLiteral("-o"), batchOut,
                                            QStringLiteral("--method"), QStringLiteral("Fl")} +
                                c.batchArgs)
                     .code,
                 0);
        const QByteArray bytes = ShellSession::readFile(desktop);
        QCOMPARE(bytes.count("\r\n"), 150);
        QVERIFY2(bytes == ShellSession::readFile(batchOut), c.name);
        QCOMPARE(s.ui->unexpected, 0);
    }
}

QTEST_MAIN(BatchEqualsDesktopTest)
#include "batch_equals_desktop_test.moc"
