// Opening delimited text in the desktop program: File > Open of a CSV through the Import
// dialog (its preview and its choices), the recent-file list reopening it with those choices,
// files dropped onto the main window, Edit > Paste of a table copied from a spreadsheet, and
// Save As CSV.
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QUrl>

#include "gui/document/tamix_doc.h"
#include "gui/services/import_dialog.h"
#include "support/shell_session.h"

using namespace tamix;
using C = CommandId;

namespace {

QString delimitedData(const char* name) { return QStringLiteral(TAMIX_TEST_DATA "/delimited/") + QLatin1String(name); }

// Finds the entry by its stored data, so a test doesn't depend on the wording or order of the
// box's entries. findData gives -1 for a value the box lacks. QVERIFY then returns from this
// helper only, so the calling lambda carries on with the box unchanged while the test is marked as
// failed.
void choose(QComboBox* box, int value) {
    const int at = box->findData(value);
    QVERIFY(at >= 0);
    box->setCurrentIndex(at);
}

}  // namespace

// Each slot builds its own ShellSession and scripts the answers to dialogs before the command that
// opens them. The lambda given to answerImport works on the live CImportDlg and has to end it
// itself, here by clicking OK.
class ImportTest : public QObject {
    Q_OBJECT
private slots:
    void opensACsvThroughTheImportDialog();
    void importDialogChoicesChangeThePreview();
    void opensASpreadsheetsUnicodeText();
    void recentFileReopensWithTheChoicesMade();
    void droppedFilesOpen();
    void pasteOpensTheClipboardsTable();
    void savesAsCsv();
};

void ImportTest::opensACsvThroughTheImportDialog() {
    ShellSession s;
    s.start();
    QString shown;
    // The lambda runs during the FileOpen below, so capturing the local by reference is sound and
    // the text can be compared afterwards. A failed check inside returns from the lambda only,
    // before the click on OK.
    s.ui->answerImport([&](CImportDlg& d) {
        shown = d.delimiterBox()->currentText();
        QCOMPARE(d.decimalBox()->currentData().toInt(), int(','));
        QCOMPARE(d.labelsBox()->currentData().toInt(), 1);
        QTableWidget* t = d.previewTable();
        // The preview keeps the columns that won't be imported: six shown, less the labels and the
        // left-out Species, give the four columns of the table checked at the end.
        QCOMPARE(t->columnCount(), 6);
        QCOMPARE(t->rowCount(), 6);
        QCOMPARE(t->horizontalHeaderItem(0)->text(), QStringLiteral("(labels)"));
        QCOMPARE(t->horizontalHeaderItem(5)->text(), QStringLiteral("Species (left out)"));
        QVERIFY(t->item(0, 0)->font().bold());
        // Preview cells hold the file's own text, decimal comma included. Column 0 is the labels,
        // so this cell becomes values.At(0, 0), which is 5.1.
        QCOMPARE(t->item(0, 1)->text(), QStringLiteral("5,1"));
        QCOMPARE(t->item(0, 5)->foreground().color(), QColor(150, 150, 150));
        QCOMPARE(d.noticeLabel()->text(), QStringLiteral("column 'Species' is not numeric and was left out"));
        QVERIFY(d.okButton()->isEnabled());
        d.okButton()->click();
    });
    s.ui->answerFile(delimitedData("r_write_csv2.csv"));
    s.run(C::FileOpen);
    QCOMPARE(s.ui->filtersOffered.first(), QStringLiteral("Tables (*.tab *.csv *.tsv *.txt);;All Files (*)"));
    QCOMPARE(s.ui->importsShown, QStringList{QStringLiteral("r_write_csv2.csv")});
    QCOMPARE(shown, QStringLiteral("Semicolon"));
    QCOMPARE(s.windows().size(), 1);
    QCOMPARE(s.activeTitle(), QStringLiteral("r_write_csv2:rTb"));
    const DataTable& t = s.activeView()->document().table();
    QCOMPARE(t.rows, 6);
    QCOMPARE(t.columns, 4);
    QCOMPARE(t.values.At(0, 0), 5.1f);

    // Cancelling the dialog opens nothing; a table file opens without it.
    s.ui->answerFile(delimitedData("no_labels.csv"));
    // No import answer is queued for this file, so the dialog counts as cancelled and as
    // unexpected. That is the one counted at the end of the test.
    s.run(C::FileOpen);
    QCOMPARE(s.windows().size(), 1);
    s.ui->answerFile(delimitedData("flowers.tab"));
    s.run(C::FileOpen);
    QCOMPARE(s.windows().size(), 2);
    // A cancelled dialog is recorded as well: the two CSV files make two entries, and flowers.tab
    // adds none although it opens the second window.
    QCOMPARE(s.ui->importsShown.size(), 2);
    QVERIFY(s.ui->allScriptsUsed());
    QCOMPARE(s.ui->unexpected, 1);  // the cancelled Import dialog
}

// A spreadsheet's "Unicode text" (UTF-16 with its mark, .txt) of formatted numbers: the dialog
// shows it decoded, with its choices and the notice of the thousands separators read.
void ImportTest::opensASpreadsheetsUnicodeText() {
    ShellSession s;
    s.start();
    s.ui->answerImport([&](CImportDlg& d) {
        QCOMPARE(d.delimiterBox()->currentText(), QStringLiteral("Tab"));
        QCOMPARE(d.decimalBox()->currentData().toInt(), int(','));
        QCOMPARE(d.previewTable()->item(0, 0)->text(), QStringLiteral("M\u00fcller"));
        // The point groups thousands and the comma marks decimals, so this text must arrive in the
        // table as 1234.5. The preview still shows it ungrouped by any conversion.
        QCOMPARE(d.previewTable()->item(0, 1)->text(), QStringLiteral("1.234,5"));
        QCOMPARE(d.noticeLabel()->text(),
                 QStringLiteral("thousands separators (point) were read in 2 columns: 'H\u00f6he', 'Gewicht'"));
        d.okButton()->click();
    });
    QVERIFY(s.app->openDocumentFile(delimitedData("excel_unicode.txt")));
    const DataTable& t = s.activeView()->document().table();
    QCOMPARE(t.rows, 3);
    // The expected label is spelled as UTF-8 bytes, the encoding the table keeps its labels in,
    // although the file itself is UTF-16.
    QCOMPARE(t.rowLabels[1], std::string("\xc3\x89t\xc3\xa9"));
    QCOMPARE(t.values.At(0, 0), 1234.5f);
    QCOMPARE(t.values.At(1, 1), 1050.0f);
    QVERIFY(s.ui->allScriptsUsed());
}

void ImportTest::importDialogChoicesChangeThePreview() {
    ShellSession s;
    s.start();
    s.ui->answerImport([&](CImportDlg& d) {
        // Refused at first: the missing value is named, and OK is grey.
        QVERIFY(!d.okButton()->isEnabled());
        QCOMPARE(d.noticeLabel()->text(),
                 QStringLiteral("line 3, row 'r2', column 'a': the value is missing; under Missing values, choose "
                                "to drop the objects or the descriptors that have one"));
        // A missing-value marker present in the file is shown as it stands, while the cell checked
        // next gets a placeholder and a coloured background.
        QCOMPARE(d.previewTable()->item(1, 1)->text(), QStringLiteral("NA"));
        QCOMPARE(d.previewTable()->item(2, 2)->text(), QStringLiteral("(missing)"));
        QCOMPARE(d.previewTable()->item(2, 2)->background().color(), QColor(255, 236, 179));
        // The checks that follow run without returning to the event loop, so the dialog has to
        // redo its notice, preview and OK button within the change of the box.
        choose(d.missingBox(), static_cast<int>(MissingPolicy::DropObjects));
        QVERIFY(d.okButton()->isEnabled());
        QCOMPARE(d.noticeLabel()->text(), QStringLiteral("4 objects with missing values were dropped"));
        // Grey text marks what will be dropped. Row 1 holds the NA and turns grey; row 0 is kept
        // and must not.
        QCOMPARE(d.previewTable()->item(1, 0)->foreground().color(), QColor(150, 150, 150));
        QCOMPARE(d.previewTable()->item(0, 0)->foreground().color() == QColor(150, 150, 150), false);
        // Changing the policy again starts from the whole file, not from the rows left by the
        // previous choice: the opened table has all 6 rows and only column c.
        choose(d.missingBox(), static_cast<int>(MissingPolicy::DropDescriptors));
        QCOMPARE(d.previewTable()->horizontalHeaderItem(1)->text(), QStringLiteral("a (dropped)"));
        d.okButton()->click();
    });
    QVERIFY(s.app->openDocumentFile(delimitedData("missing.csv")));
    const DataTable& t = s.activeView()->document().table();
    QCOMPARE(t.rows, 6);
    QCOMPARE(t.columns, 1);
    QCOMPARE(t.columnLabels, std::vector<std::string>{"c"});
}

void ImportTest::recentFileReopensWithTheChoicesMade() {
    ShellSession s;
    s.start();
    const QString file = delimitedData("missing.csv");
    s.ui->answerImport([&](CImportDlg& d) {
        choose(d.missingBox(), static_cast<int>(MissingPolicy::DropObjects));
        d.okButton()->click();
    });
    QVERIFY(s.app->openDocumentFile(file));
    s.windows().first()->close();
    // Closing may finish only once events are processed, so the count is polled rather than read
    // once.
    QTRY_COMPARE(s.windows().size(), 0);
    const QByteArray ini = s.quit();
    // The choices are stored under the same key number as the file's place in the list, here
    // File1, which the FileMru1 command opens later.
    QVERIFY2(ini.contains("[Recent File Import]\r\nFile1=comma point first drop-objects\r\n"), ini.constData());

    // The dialog showed the reader's notices; no message repeats them.
    QVERIFY(s.ui->messages.empty());

    // After a restart the list reopens it without the dialog, with the objects dropped, and
    // the notice the dialog would have shown comes in a message.
    s.start();
    QCOMPARE(s.app->recentFiles.first(), file);
    s.run(C::FileMru1);
    // The scripted interface keeps its records across the restart, so the single entry is the
    // dialog from the first opening.
    QCOMPARE(s.ui->importsShown.size(), 1);
    QCOMPARE(s.windows().size(), 1);
    // Four of the file's 6 objects have missing values, which leaves 2 under the remembered
    // policy.
    QCOMPARE(s.activeView()->document().table().rows, 2);
    QCOMPARE(s.ui->messages.size(), std::size_t{1});
    QCOMPARE(s.ui->messages[0].caption, QStringLiteral("missing.csv"));
    QCOMPARE(s.ui->messages[0].text, QStringLiteral("4 objects with missing values were dropped"));
}

void ImportTest::droppedFilesOpen() {
    ShellSession s;
    s.startShown();
    // One answer is enough for the two files dropped, since only the CSV goes through the dialog.
    s.ui->answerImport([](CImportDlg& d) { d.okButton()->click(); });
    QMimeData data;
    data.setUrls(
        {QUrl::fromLocalFile(delimitedData("text_column.csv")), QUrl::fromLocalFile(testData("example_2x3.tab"))});
    const QPoint at = s.frame().rect().center();
    // The event keeps just a pointer to the mime data, so data must outlive both events. The enter
    // event goes first, as in a real drag, and its acceptance is what permits the drop.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&s.frame(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&s.frame(), &drop);
    QCOMPARE(s.windows().size(), 2);
    QCOMPARE(s.ui->importsShown, QStringList{QStringLiteral("text_column.csv")});

    // A drag without files is not taken.
    QMimeData text;
    text.setText(QStringLiteral("a,b"));
    QDragEnterEvent other(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Cleared by hand so that the check below shows what the frame decided, whatever state the
    // event starts in.
    other.setAccepted(false);
    QCoreApplication::sendEvent(&s.frame(), &other);
    QVERIFY(!other.isAccepted());
}

void ImportTest::pasteOpensTheClipboardsTable() {
    ShellSession s;
    s.start();
    // The clipboard belongs to the application, not to the session, so earlier content could
    // otherwise enable Paste.
    QGuiApplication::clipboard()->clear();
    QVERIFY(!s.enabled(C::EditPaste));
    // A spreadsheet copies its cells as tab-separated text.
    QGuiApplication::clipboard()->setText(QStringLiteral("\tx\ty\nr1\t1.5\t2\nr2\t3\t4,5\nr3\t5.5\t6.25\n"));
    QVERIFY(s.enabled(C::EditPaste));
    s.ui->answerImport([](CImportDlg& d) {
        QCOMPARE(d.delimiterBox()->currentText(), QStringLiteral("Tab"));
        // One decimal comma among points: the point is kept, and y is left out.
        QCOMPARE(d.decimalBox()->currentData().toInt(), int('.'));
        QCOMPARE(d.noticeLabel()->text(), QStringLiteral("column 'y' is not numeric and was left out; line 3, row "
                                                         "'r2', column 'y': '4,5' is not a number"));
        d.okButton()->click();
    });
    s.run(C::EditPaste);
    QCOMPARE(s.ui->importsShown, QStringList{QStringLiteral("Pasted 1")});
    QCOMPARE(s.activeTitle(), QStringLiteral("Pasted 1:rTb"));
    QCOMPARE(s.activeView()->document().table().columns, 1);
    QVERIFY(s.activeView()->document().pathName().isEmpty());

    // Numbers with a decimal comma only: the comma is found.
    s.ui->answerImport([](CImportDlg& d) {
        // No value here contains a point, so 4,5 decides for the comma; both columns are then
        // numeric and 4.5 reaches the table.
        QCOMPARE(d.decimalBox()->currentData().toInt(), int(','));
        QCOMPARE(d.noticeLabel()->text(), QString());
        d.okButton()->click();
    });
    QGuiApplication::clipboard()->setText(QStringLiteral("\tx\ty\nr1\t1\t2\nr2\t3\t4,5\n"));
    s.run(C::EditPaste);
    QCOMPARE(s.activeTitle(), QStringLiteral("Pasted 2:rTb"));
    const DataTable& t = s.activeView()->document().table();
    QCOMPARE(t.columns, 2);
    QCOMPARE(t.values.At(1, 1), 4.5f);
    QCOMPARE(s.windows().size(), 2);
}

void ImportTest::savesAsCsv() {
    ShellSession s;
    s.start();
    QVERIFY(s.app->openDocumentFile(testData("example_2x3.tab")));
    // The ending says nothing about the format, so the CSV written here must come from the chosen
    // filter.
    const QString csv = s.path("copy.data");
    s.ui->answerFile(csv, QStringLiteral("CSV (*.csv)"));
    s.run(C::FileSaveAs);
    QCOMPARE(s.ui->filtersOffered.last(), QStringLiteral("Table (*.tab);;CSV (*.csv)"));
    QCOMPARE(ShellSession::readFile(csv), QByteArray(",A,B,C\r\nr1,1,2,3\r\nr2,4,5,6\r\n"));
    // Named .csv, the table filter still writes CSV; the list reopens it as CSV.
    const QString named = s.path("copy.csv");
    s.ui->answerFile(named, QStringLiteral("Table (*.tab)"));
    s.run(C::FileSaveAs);
    QCOMPARE(ShellSession::readFile(named), QByteArray(",A,B,C\r\nr1,1,2,3\r\nr2,4,5,6\r\n"));
    QVERIFY(s.app->recentImports.contains(named));
}

// Supplies main with a QApplication, which the widgets need. The moc file included after it is
// required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(ImportTest)
#include "import_test.moc"
