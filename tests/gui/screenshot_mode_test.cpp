// tamix --screenshot runs with nobody to answer a dialog: a CSV opens with the choices found from
// it, a file that cannot be read is reported on standard error, and the picture is written in
// either case without the settings file being touched. The program itself is run, so a dialog
// left waiting shows as a process that does not end.
#include <QImage>
#include <QProcess>
#include <QTest>

#include "gui/document/tamix_doc.h"
#include "gui/services/ui_services.h"
#include "support/shell_session.h"
#include "support/test_support.h"

namespace {

struct Run {
    bool finished = false;
    int code = -1;
    QString err;
};

Run runScreenshot(const QString& png, const QString& ini, const QStringList& files) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAMIX_INI"), ini);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TAMIX_GUI_EXE), QStringList{QStringLiteral("--screenshot"), png} + files);
    Run r;
    // Far longer than the second the program waits before its picture; a dialog waits forever.
    r.finished = p.waitForStarted() && p.waitForFinished(60000);
    if (!r.finished) {
        p.kill();
        p.waitForFinished();
    }
    r.code = p.exitCode();
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

QString data(const char* name) { return QStringLiteral(TAMIX_TEST_DATA "/delimited/") + QLatin1String(name); }

}  // namespace

class ScreenshotModeTest : public QObject {
    Q_OBJECT
private slots:
    void headlessAnswersOpenWhatWasFound();
    void opensDelimitedFilesWithoutDialogs();
};

void ScreenshotModeTest::headlessAnswersOpenWhatWasFound() {
    // The session's scripted dialogs give way to the headless answers, which show no window.
    tamix::ShellSession s;
    tamix::HeadlessUiServices headless;
    tamix::setUiServices(&headless);
    s.start(QByteArray(), {data("r_write_csv2.csv"), data("ragged.csv")});
    tamix::setUiServices(s.ui.get());
    QCOMPARE(s.windows().size(), 1);
    QCOMPARE(s.activeTitle(), QStringLiteral("r_write_csv2:rTb"));
    // Semicolons, decimal commas and the label column, as the Import dialog would have found them.
    const tamix::DataTable& t = s.activeView()->document().table();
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
    int k = 0;
    for (const Case& c : cases) {
        const QString png = dir + QStringLiteral("/shot%1.png").arg(++k);
        const Run r = runScreenshot(png, ini, c.files);
        QVERIFY2(r.finished, c.name);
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
