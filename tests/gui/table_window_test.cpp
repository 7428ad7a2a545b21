// The table window as a user meets it: opening files (and files that do not open), the window
// titles, Table-Graphic after a change of orientation, the Facts reports through the file
// dialog, printing to PDF, copying to the clipboard, saving the window's data, and the Font
// command with the INI keys it leaves.
#include <cmath>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPrinter>
#include <QRegularExpression>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "gui/document/tamix_doc.h"
#include "gui/output/qpainter_canvas.h"
#include "support/shell_session.h"
#include "gui/tableview/tamix_view.h"

using namespace tamix;
using C = CommandId;

namespace {

// Three objects by four descriptors with zeros, for reports worked by hand.
constexpr char kZeros[] = "3\t4\r\n\r\n\tA\tB\tC\tD\t\r\nr1\t0\t2\t0\t5\t\r\nr2\t1\t1\t1\t1\t\r\nr3\t0\t0\t0\t3\t\r\n";

CTamixView* tableView(AnalysisView* v) { return qobject_cast<CTamixView*>(v); }

// The filled rectangles of a PDF page as Qt writes them ("x y w h re" in device pixels under a
// "s 0 0 -s 0 H cm" page matrix), in 0.1 mm from the page's top-left corner.
QList<QRectF> pdfRectangles(const QByteArray& pdf) {
    QList<QRectF> rects;
    qsizetype at = 0;
    while ((at = pdf.indexOf("stream", at)) >= 0) {
        qsizetype begin = pdf.indexOf('\n', at) + 1;
        qsizetype end = pdf.indexOf("endstream", begin);
        if (begin <= 0 || end < 0) break;
        QByteArray packed = QByteArray::fromHex("00100000") + pdf.mid(begin, end - begin);
        const QString content = QString::fromLatin1(qUncompress(packed));
        at = end + qsizetype(sizeof("endstream") - 1);
        const QRegularExpression cm(QStringLiteral("([-\\d.]+) 0 0 -[-\\d.]+ [-\\d.]+ [-\\d.]+ cm"));
        const QRegularExpressionMatch scale = cm.match(content);
        if (!scale.hasMatch()) continue;
        const double pointsPerPixel = scale.captured(1).toDouble();
        const double unitsPerPixel = pointsPerPixel / 72.0 * 254.0;
        const QRegularExpression re(QStringLiteral("([-\\d.]+) ([-\\d.]+) ([-\\d.]+) ([-\\d.]+) re"));
        for (auto it = re.globalMatch(content); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            rects << QRectF(m.captured(1).toDouble() * unitsPerPixel, m.captured(2).toDouble() * unitsPerPixel,
                            m.captured(3).toDouble() * unitsPerPixel, m.captured(4).toDouble() * unitsPerPixel);
        }
    }
    return rects;
}

// Resizes the active window so that its view's client area is w x h pixels.
void setClientSize(ShellSession& s, int w, int h) {
    QMdiSubWindow* f = s.frame().activeFrame();
    AnalysisView* v = s.activeView();
    for (int i = 0; i < 3; ++i) {
        const QSize extra = f->size() - v->viewport()->size();
        f->resize(QSize(w, h) + extra);
        QCoreApplication::processEvents();
    }
    QCOMPARE(v->viewport()->size(), QSize(w, h));
}

}  // namespace

class TableWindowTest : public QObject {
    Q_OBJECT
private slots:
    void opensATableInATableWindow();
    void refusesAFileThatDoesNotRead();
    void tableGraphicFollowsTheOrientationAndTheSourceWindow();
    void graphCommandsStoreTheStrategy();
    void writesTheReportsThroughTheFileDialog();
    void closingTheWindowStopsTheResemblanceReport();
    void printsOnThePageRectangle();
    void copiesAnSvgOfTheWindowsProportions();
    void savesTheWindowsData();
    void fontCommandKeepsOrRestoresTheFont();
    void saysHowManyValuesTheLogarithmLeavesUndefined();
    void saysThatLinesAfterTheStatedRowsWereNotRead();
};

void TableWindowTest::opensATableInATableWindow() {
    ShellSession s;
    s.start();
    s.ui->answerFile(testData("example_2x3.tab"));
    s.run(C::FileOpen);
    QCOMPARE(s.windows().size(), 1);
    QCOMPARE(s.activeTitle(), QStringLiteral("example_2x3:rTb"));
    QCOMPARE(s.frame().windowTitle(), QStringLiteral("TAMIX"));
    CTamixView* v = tableView(s.activeView());
    QVERIFY(v && v->built());
    QCOMPARE(v->selection().objectCount, 2);
    QCOMPARE(v->selection().descriptorCount, 3);
    QCOMPARE(v->graphic().valueMin, 1.0f);
    QCOMPARE(v->graphic().valueMax, 6.0f);
    QCOMPARE(v->displayMode(), 0);
    QVERIFY(v->testAttribute(Qt::WA_DeleteOnClose) || s.frame().activeFrame()->testAttribute(Qt::WA_DeleteOnClose));

    // A paint draws the graphic into the window's fit frame.
    s.frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.frame()));
    v->viewport()->repaint();
    QCOMPARE(v->lastFrame(), (DrawingFrame{0, 0, 1000, 1800}));

    // Transformations in force at opening name the window.
    s.run(C::CenterRows);
    s.run(C::Logaritmisize);  // asks for the constant: cancelled, so not checked
    s.run(C::ColumnAnalysis);
    s.ui->answerFile(testData("loose_2x3.tab"));
    s.run(C::FileOpen);
    QCOMPARE(s.activeTitle(), QStringLiteral("loose_2x3:cTb-Cr"));
    QCOMPARE(s.activeView()->selection().objectCount, 3);
}

void TableWindowTest::refusesAFileThatDoesNotRead() {
    ShellSession s;
    s.start();
    const QString bad = testData("batch_bad_value.tab");
    s.ui->answerFile(bad);
    s.run(C::FileOpen);
    QVERIFY(s.windows().isEmpty());
    QCOMPARE(s.ui->messages.size(), size_t(1));
    const QString text = s.ui->messages.back().text;
    QVERIFY2(text.contains(bad) && text.contains(QStringLiteral("line")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("'NA'")));
    QVERIFY(s.app->recentFiles.isEmpty());

    const QString missing = s.path("missing.tab");
    s.ui->answerFile(missing);
    s.run(C::FileOpen);
    QVERIFY(s.windows().isEmpty());
    QVERIFY2(s.ui->messages.back().text.contains(missing), qPrintable(s.ui->messages.back().text));

    // Cancelling the chooser opens nothing and says nothing.
    s.ui->answerFile(QString());
    s.run(C::FileOpen);
    QCOMPARE(s.ui->messages.size(), size_t(2));
}

void TableWindowTest::tableGraphicFollowsTheOrientationAndTheSourceWindow() {
    ShellSession s;
    s.start();
    QVERIFY(s.app->openDocumentFile(testData("example_2x3.tab")));
    AnalysisView* first = s.activeView();
    s.run(C::ColumnAnalysis);
    s.run(C::TableGraphic);
    QCOMPARE(s.windows().size(), 2);
    QCOMPARE(s.activeTitle(), QStringLiteral("example_2x3:cTb"));
    AnalysisView* second = s.activeView();
    QCOMPARE(second->selection().objectCount, 3);
    QCOMPARE(second->selection().descriptorCount, 2);
    QCOMPARE(second->selection().labels, (std::vector<std::string>{"A", "B", "C"}));
    QCOMPARE(first->document().sourceView(), first);
    QCOMPARE(&second->document(), &first->document());
    // The first window keeps what it showed.
    QCOMPARE(s.windows().first()->windowTitle(), QStringLiteral("example_2x3:rTb"));
    QCOMPARE(first->selection().objectCount, 2);

    // Table-Graphic from the second window, back in row analysis.
    s.run(C::RowAnalysis);
    s.run(C::TableGraphic);
    QCOMPARE(s.activeTitle(), QStringLiteral("example_2x3:rTb"));
    QCOMPARE(s.activeView()->selection().labels, (std::vector<std::string>{"r1", "r2"}));
    QCOMPARE(first->document().sourceView(), second);

    // The source window goes: its reference is cleared, and New Window builds a full selection.
    CTamixDoc* doc = &first->document();
    s.windows()[1]->close();
    QCOMPARE(s.windows().size(), 2);
    QCOMPARE(doc->sourceView(), nullptr);
    s.run(C::ColumnAnalysis);
    s.run(C::WindowNew);
    QCOMPARE(s.activeTitle(), QStringLiteral("example_2x3:cTb"));
    QCOMPARE(s.activeView()->selection().objectCount, 3);
    QTRY_COMPARE(doc->views().size(), 3);
}

void TableWindowTest::graphCommandsStoreTheStrategy() {
    ShellSession s;
    s.start();
    QVERIFY(s.app->openDocumentFile(testData("example_2x3.tab")));
    const struct {
        C id;
        const char* code;
    } strategies[] = {{C::SingleLinkage, "Si"},
                      {C::CompleteLinkage, "Co"},
                      {C::AverageLinkage, "Av"},
                      {C::WeightedAverage, "Aw"},
                      {C::Centroid, "Ce"},
                      {C::Median, "Me"},
                      {C::Ward, "Wa"}};
    for (const auto& st : strategies) {
        s.frame().mdiArea()->setActiveSubWindow(s.windows().first());
        s.run(st.id);
        QCOMPARE(commandOf(s.settings().clusterMethod), st.id);
        QCOMPARE(s.settings().clusterCode, std::string(st.code));
        QCOMPARE(s.windows().first()->widget(), s.windows().first()->findChild<AnalysisView*>());
    }
    // Principal components changes neither.
    s.frame().mdiArea()->setActiveSubWindow(s.windows().first());
    s.run(C::PrincipalComponents);
    QCOMPARE(s.settings().clusterCode, std::string("Wa"));
}

void TableWindowTest::writesTheReportsThroughTheFileDialog() {
    ShellSession s;
    s.start();
    ShellSession::writeFile(s.path("zeros.tab"), kZeros);
    QVERIFY(s.app->openDocumentFile(s.path("zeros.tab")));

    // Frequency: 2 of 4, 4 of 4 and 1 of 4 descriptors are not zero.
    s.ui->answerFile(s.path("frequency.txt"));
    s.run(C::FrequencyReport);
    QCOMPARE(ShellSession::readFile(s.path("frequency.txt")),
             QByteArray("r1\t50.00000\r\nr2\t100.00000\r\nr3\t25.00000\r\n"));

    // Resemblance with the squared Euclidean distance: d(r1,r2) = 1+1+1+16, d(r1,r3) = 0+4+0+4,
    // d(r2,r3) = 1+1+1+4.
    s.ui->answerFile(s.path("resemblance.txt"));
    s.run(C::ResemblanceReport);
    QCOMPARE(ShellSession::readFile(s.path("resemblance.txt")),
             QByteArray("3\r\n\r\n\tr1\tr2\t\r\nr2\t19\t\r\nr3\t8\t7\t\r\n"));
    QCOMPARE(s.frame().windowTitle(), QStringLiteral("TAMIX"));

    // Cancelled: nothing written. A path that cannot be written: the message names it, and the
    // earlier report stays as it was.
    s.ui->answerFile(QString());
    s.run(C::FrequencyReport);
    QVERIFY(s.ui->messages.empty());
    const QString blocked = s.path("zeros.tab") + QStringLiteral("/report.txt");
    s.ui->answerFile(blocked);
    s.run(C::ResemblanceReport);
    QCOMPARE(s.ui->messages.size(), size_t(1));
    QVERIFY2(s.ui->messages.back().text.contains(blocked), qPrintable(s.ui->messages.back().text));
    QVERIFY(ShellSession::readFile(s.path("frequency.txt")).startsWith("r1\t50.00000"));
}

void TableWindowTest::closingTheWindowStopsTheResemblanceReport() {
    ShellSession s;
    s.start();
    // 800 objects: enough pairs for the computation to let events run many times.
    QByteArray big = "800\t10\r\n\r\n\t";
    for (int j = 0; j < 10; ++j) big += "d" + QByteArray::number(j) + "\t";
    big += "\r\n";
    for (int i = 0; i < 800; ++i) {
        big += "o" + QByteArray::number(i) + "\t";
        for (int j = 0; j < 10; ++j) big += QByteArray::number((i * 7 + j * 13) % 17) + "\t";
        big += "\r\n";
    }
    ShellSession::writeFile(s.path("big.tab"), big);
    QVERIFY(s.app->openDocumentFile(s.path("big.tab")));
    QStringList captions;
    connect(&s.frame(), &QWidget::windowTitleChanged, this, [&](const QString& t) { captions << t; });
    s.ui->answerFile(s.path("big.txt"));
    QTimer::singleShot(0, &s.frame(), [&] { s.windows().first()->close(); });
    s.run(C::ResemblanceReport);
    QVERIFY(!captions.isEmpty());
    QVERIFY2(captions.first().startsWith(QStringLiteral("TAMIX: Resemblance ")), qPrintable(captions.first()));
    QCOMPARE(s.frame().windowTitle(), QStringLiteral("TAMIX"));
    QVERIFY(!QFile::exists(s.path("big.txt")));
    QVERIFY(s.ui->messages.empty());
    QTRY_VERIFY(s.windows().isEmpty());
    // The program goes on.
    QVERIFY(s.app->openDocumentFile(testData("example_2x3.tab")));
    QCOMPARE(s.activeTitle(), QStringLiteral("example_2x3:rTb"));
}

void TableWindowTest::printsOnThePageRectangle() {
    ShellSession s;
    // The classic layout, whose geometry is stated.
    s.start(
        "[MenuSettings]\r\nPageX=100\r\nPageY=200\r\nPageRight=1100\r\nPageBottom=800\r\nScrolling=1\r\n"
        "[Display]\r\nClassicLayout=1\r\n");
    QVERIFY(s.app->openDocumentFile(testData("example_2x3.tab")));
    AnalysisView* v = s.activeView();
    QCOMPARE(v->displayMode(), 1);  // the scrolling setting shows the page in 0.1 mm
    const QString pdf = s.path("print.pdf");
    s.ui->answerPrinter([&](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        p.setPageSize(QPageSize(QPageSize::A4));
        p.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        return true;
    });
    s.run(C::FilePrint);
    QVERIFY(s.ui->allScriptsUsed());
    const QByteArray bytes = ShellSession::readFile(pdf);
    QVERIFY(bytes.startsWith("%PDF"));
    // The bars: values 2, 3 (first line) and 4, 5, 6 (second line) over the minimum 1, inside
    // the page rectangle (100, 200, 1100, 800); the lines are 300 units high, so the second
    // line's base is at 800 and its largest bar rises 7/8 of 300 from it (top 537.5, truncated
    // toward zero in the upward page coordinates to 537). A bar ends one unit above its base.
    const QList<QRectF> bars = pdfRectangles(bytes);
    QCOMPARE(bars.size(), 5);
    for (const QRectF& r : bars) {
        QVERIFY(r.left() > 100 - 0.5 && r.right() < 1100 + 0.5);
        QVERIFY(r.top() > 200 - 0.5 && r.bottom() < 800 + 0.5);
    }
    const QRectF& tallest = bars.last();
    QVERIFY2(std::abs(tallest.top() - 537) < 0.5 && std::abs(tallest.bottom() - 799) < 0.5,
             qPrintable(QStringLiteral("%1 %2").arg(tallest.top()).arg(tallest.bottom())));
    // The page's frame: 100 mm by 60 mm, 10 mm right of and 20 mm below the printable area's
    // top-left corner, y upward.
    QCOMPARE(v->lastFrame(), (DrawingFrame{100, -200, -600, 1000}));
    QCOMPARE(v->displayMode(), 0);  // printing leaves the view in the fit mode

    // Print Preview draws the same page; cancelling the print dialog prints nothing.
    const QString preview = s.path("preview.pdf");
    s.ui->answerPreview([&](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(preview);
        return true;
    });
    s.run(C::FilePrintPreview);
    QVERIFY(QFile::exists(preview));
    QCOMPARE(v->lastFrame(), (DrawingFrame{100, -200, -600, 1000}));
    s.ui->answerPrinter([](QPrinter&) { return false; });
    s.run(C::FilePrint);
    QVERIFY(s.ui->messages.empty());
}

void TableWindowTest::copiesAnSvgOfTheWindowsProportions() {
    ShellSession s;
    s.start();
    QVERIFY(s.app->openDocumentFile(testData("example_2x3.tab")));
    s.frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.frame()));
    const struct {
        int w, h;
        const char* viewBox;
    } cases[] = {{600, 300, "0 0 16000 8000"}, {300, 600, "0 0 8000 16000"}};
    for (const auto& c : cases) {
        setClientSize(s, c.w, c.h);
        QGuiApplication::clipboard()->clear();
        s.run(C::EditCopy);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        const QByteArray svg = data->data(QStringLiteral("image/svg+xml"));
        QVERIFY2(svg.contains(QByteArray("viewBox=\"") + c.viewBox + "\""), svg.left(400).constData());
        QVERIFY(data->hasImage());
        QCOMPARE(s.activeView()->lastFrame().width, c.w > c.h ? 16000 : 8000);
        QCOMPARE(s.activeView()->displayMode(), 0);
    }
}

void TableWindowTest::savesTheWindowsData() {
    ShellSession s;
    s.start();
    const QString table = s.path("table.tab");
    QFile::copy(testData("example_2x3.tab"), table);
    QVERIFY(s.app->openDocumentFile(table));
    const QByteArray original = ShellSession::readFile(table);

    // Save As writes the window's data in the table format.
    const QString copy = s.path("copy.tab");
    s.ui->answerFile(copy);
    s.run(C::FileSaveAs);
    QCOMPARE(ShellSession::readFile(copy), QByteArray("2\t3\r\n\r\n\tA\tB\tC\t\r\nr1\t1\t2\t3\t\r\nr2\t4\t5\t6\t\r\n"));
    QCOMPARE(s.activeView()->document().pathName(), copy);
    QCOMPARE(s.app->recentFiles.first(), copy);

    // Ctrl+S now writes to that file without asking; a column-analysis window writes the
    // transposed table.
    s.run(C::ColumnAnalysis);
    s.run(C::TableGraphic);
    s.run(C::FileSave);
    QVERIFY(s.ui->questions.empty());
    QCOMPARE(ShellSession::readFile(copy),
             QByteArray("3\t2\r\n\r\n\tr1\tr2\t\r\nA\t1\t4\t\r\nB\t2\t5\t\r\nC\t3\t6\t\r\n"));
    s.windows().last()->close();
    QTRY_COMPARE(s.windows().size(), 1);
    s.run(C::RowAnalysis);

    // Ctrl+S on a document whose file is the table that was read asks first.
    s.activeView()->document().setPathName(table);
    s.ui->answerConfirm(false);
    s.run(C::FileSave);
    QCOMPARE(s.ui->questions.back(), QStringLiteral("This replaces the table file that was opened with the data of "
                                                    "the active window. Replace it?"));
    QCOMPARE(ShellSession::readFile(table), original);
    s.run(C::CenterRows);
    s.ui->answerConfirm(true);
    s.run(C::FileSave);
    QCOMPARE(ShellSession::readFile(table),
             QByteArray("2\t3\r\n\r\n\tA\tB\tC\t\r\nr1\t-1\t0\t1\t\r\nr2\t-1\t0\t1\t\r\n"));

    // A failed write names the path and the reason and leaves the earlier file.
    const QString blocked = copy + QStringLiteral("/inside.tab");
    s.ui->answerFile(blocked);
    s.run(C::FileSaveAs);
    QCOMPARE(s.ui->messages.size(), size_t(1));
    QVERIFY2(s.ui->messages.back().text.contains(blocked), qPrintable(s.ui->messages.back().text));
    QCOMPARE(s.activeView()->document().pathName(), table);
    QVERIFY(ShellSession::readFile(copy).startsWith("3\t2"));

    // Centred rows leave column B all zero, which normalising the columns leaves undefined: the
    // table could not be read back, so the save is refused, naming the cell, and writes nothing.
    s.run(C::NormalizeColumns);
    const QByteArray before = ShellSession::readFile(copy);
    s.ui->answerFile(copy);
    s.run(C::FileSaveAs);
    QCOMPARE(s.ui->messages.size(), size_t(2));
    QCOMPARE(s.ui->messages.back().text,
             QStringLiteral("Nothing was written: row 'r1', column 'B' is 'nan' after the transformations, and a "
                            "table file holds numbers only"));
    QCOMPARE(ShellSession::readFile(copy), before);
    QCOMPARE(s.activeView()->document().pathName(), table);
}

void TableWindowTest::fontCommandKeepsOrRestoresTheFont() {
    {
        // Without a Font section the dialog opens on the system font; cancelling leaves the
        // setting all zero, and nothing is written at exit.
        ShellSession s;
        s.start();
        QVERIFY(s.app->openDocumentFile(testData("example_2x3.tab")));
        s.ui->answerFont(std::nullopt);
        s.run(C::Font);
        QCOMPARE(s.ui->fontsOffered.size(), size_t(1));
        QVERIFY(!s.ui->fontsOffered.front().family().isEmpty());
        QVERIFY(s.app->fontSetting == FontSetting{});
        QVERIFY(!s.quit().contains("[Font]"));
    }
    ShellSession s;
    s.start();
    QVERIFY(s.app->openDocumentFile(testData("example_2x3.tab")));
    AnalysisView* first = s.activeView();
    s.run(C::TableGraphic);
    AnalysisView* second = s.activeView();
    QFont chosen(QStringLiteral("DejaVu Sans"));
    chosen.setPixelSize(14);
    chosen.setBold(true);
    s.ui->answerFont(chosen);
    s.run(C::Font);
    const FontSetting& f = s.app->fontSetting;
    QCOMPARE(f.height, -14);
    QCOMPARE(f.weight, 700);
    QCOMPARE(f.faceName, std::string("DejaVu Sans"));
    // Only the window of the command takes the new font at once.
    QCOMPARE(second->labelFont().height, -42);
    QVERIFY(first->labelFont().height != -42);
    const QByteArray ini = s.quit();
    QVERIFY(ini.contains("[Font]\r\nHeight=-14\r\nWeight=700\r\n"));
    QVERIFY(ini.contains("FaceName=DejaVu Sans\r\n"));
    QVERIFY(!ini.contains("Italic="));  // unchanged from the stored 0
}

// A logarithm constant that leaves values undefined draws blank bars; the status bar says how
// many, once, when the window computes.
void TableWindowTest::saysHowManyValuesTheLogarithmLeavesUndefined() {
    ShellSession s;
    s.start();
    s.ui->onDialog([](QDialog& d) {
        ScriptedUi::type(d, 101, QStringLiteral("-3"));
        ScriptedUi::clickOk(d);
    });
    s.run(C::Logaritmisize);
    QVERIFY(s.app->openDocumentFile(testData("example_2x3.tab")));
    // 1, 2 and 3 minus 3 are not above 0.
    QCOMPARE(s.frame().messagePane()->text(),
             QStringLiteral("The logarithm leaves 3 values undefined: a value plus the constant must be above 0."));
    s.frame().messagePane()->clear();
    s.run(C::Logaritmisize);  // off again: nothing to say
    s.run(C::TableGraphic);
    QCOMPARE(s.frame().messagePane()->text(), QString());
    QVERIFY(s.ui->messages.empty());
}

// A table file with more rows than its first line states opens as stated; a message says how
// many lines were not read, so that a wrong count is seen.
void TableWindowTest::saysThatLinesAfterTheStatedRowsWereNotRead() {
    ShellSession s;
    s.start();
    const QString path = s.path(QStringLiteral("more.tab"));
    ShellSession::writeFile(path, "1\t2\r\n\r\n\tA\tB\t\r\nr1\t1\t2\t\r\nr2\t3\t4\t\r\n");
    QVERIFY(s.app->openDocumentFile(path));
    QCOMPARE(s.activeView()->document().table().rows, 1);
    QCOMPARE(s.ui->messages.size(), std::size_t(1));
    QCOMPARE(s.ui->messages[0].text,
             QStringLiteral("the first line states 1 row; 1 more line after them (line 5) was not read"));
    QCOMPARE(s.ui->messages[0].caption, QStringLiteral("more.tab"));
    QCOMPARE(s.ui->messages[0].icon, UiServices::Icon::Information);
}

QTEST_MAIN(TableWindowTest)
#include "table_window_test.moc"
