// tamix-batch draw without a display: every kind of window as SVG (parsed, its labels found as
// text elements, its size the requested one) and as PDF (one page of the requested size), the
// PNG at 300 dpi, the cut line, the label font, and the same bytes as the window's own layout
// drawn here through the same pipeline and canvas. The other commands never start Qt.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <set>

#include "core/app/option_commands.h"
#include "core/cluster/cluster_pipeline.h"
#include "core/cluster/dendrogram_layout.h"
#include "core/document/selection_ops.h"
#include "core/document/table_reader.h"
#include "gui/output/page_file.h"
#include "support/batch_runs.h"
#include "support/shell_session.h"

using namespace tamix;

namespace {

const QString kDune = QStringLiteral(TAMIX_EXAMPLES "/dune.tab");

// Without any display or platform named: the tool must choose the offscreen one itself.
test::BatchRun runHeadless(const QStringList& args, const QString& platform = QString()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    if (!platform.isEmpty()) env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    return test::runBatch(args, env);
}

struct SvgContent {
    bool valid = false;
    QString width, height;
    std::set<QString> texts;
    std::set<QString> fontSizes, fontFamilies, strokes;
};

SvgContent parseSvg(const QByteArray& bytes) {
    SvgContent svg;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (!xml.readNext() || !xml.isStartElement()) continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("svg")) {
            svg.width = a.value(QLatin1String("width")).toString();
            svg.height = a.value(QLatin1String("height")).toString();
        } else if (xml.name() == QLatin1String("text")) {
            svg.fontSizes.insert(a.value(QLatin1String("font-size")).toString());
            svg.fontFamilies.insert(a.value(QLatin1String("font-family")).toString());
            svg.texts.insert(xml.readElementText(QXmlStreamReader::IncludeChildElements));
        } else if (a.hasAttribute(QLatin1String("stroke"))) {
            svg.strokes.insert(a.value(QLatin1String("stroke")).toString());
        }
    }
    svg.valid = !xml.hasError();
    return svg;
}

// The pages of a PDF and the MediaBox of the first, in points (Qt writes them uncompressed).
struct PdfPages {
    int count = 0;
    double width = 0, height = 0;
};

PdfPages parsePdf(const QByteArray& bytes) {
    PdfPages pages;
    const QString text = QString::fromLatin1(bytes);
    pages.count = static_cast<int>(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))));
    const auto box = QRegularExpression(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]"))
                         .match(text);
    if (box.hasMatch()) {
        pages.width = box.captured(1).toDouble();
        pages.height = box.captured(2).toDouble();
    }
    return pages;
}

std::set<QString> objectLabels(bool columns) {
    auto table = readTableFile(kDune.toStdString(), '\t');
    std::set<QString> labels;
    if (!table) return labels;
    const auto& names = columns ? table->columnLabels : table->rowLabels;
    for (const std::string& l : names) labels.insert(QString::fromStdString(l));
    return labels;
}

}  // namespace

class BatchDrawTest : public QObject {
    Q_OBJECT

private slots:
    void eachKindAsSvgAndPdf_data();
    void eachKindAsSvgAndPdf();
    void pngAt300Dpi();
    void cutLineAndFont();
    void sameDrawingAsTheLayout();
    void refusalsKeepTheOldFile();
    void otherCommandsNeedNoQt();

private:
    QTemporaryDir m_dir;
};

void BatchDrawTest::eachKindAsSvgAndPdf_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<double>("widthMm");
    QTest::addColumn<double>("heightMm");
    QTest::addColumn<bool>("columns");
    QTest::newRow("table") << "table" << QStringList() << 180.0 << 100.0 << false;
    QTest::newRow("cluster") << "cluster" << QStringList{"--method", "Av"} << 180.0 << 100.0 << false;
    QTest::newRow("pca") << "pca" << QStringList{"--transform", "Sc"} << 180.0 << 100.0 << false;
    QTest::newRow("cluster of sites, sized")
        << "cluster" << QStringList{"--orientation", "columns", "--width", "120", "--height", "150"} << 120.0 << 150.0
        << true;
}

void BatchDrawTest::eachKindAsSvgAndPdf() {
    QFETCH(QString, kind);
    QFETCH(QStringList, extra);
    QFETCH(double, widthMm);
    QFETCH(double, heightMm);
    QFETCH(bool, columns);
    const std::set<QString> labels = objectLabels(columns);
    QVERIFY(labels.size() >= 20);

    const QString svgPath = m_dir.filePath(kind + ".svg");
    test::BatchRun r = runHeadless(QStringList{"draw", kind, kDune, "-o", svgPath} + extra);
    QCOMPARE(r.code, 0);
    QCOMPARE(r.err, QByteArray());
    const SvgContent svg = parseSvg(ShellSession::readFile(svgPath));
    QVERIFY(svg.valid);
    QCOMPARE(svg.width, QString::number(widthMm) + "mm");
    QCOMPARE(svg.height, QString::number(heightMm) + "mm");
    for (const QString& label : labels) QVERIFY2(svg.texts.count(label) == 1, qPrintable(label));

    const QString pdfPath = m_dir.filePath(kind + ".pdf");
    r = runHeadless(QStringList{"draw", kind, kDune, "-o", pdfPath} + extra);
    QCOMPARE(r.code, 0);
    const PdfPages pdf = parsePdf(ShellSession::readFile(pdfPath));
    QCOMPARE(pdf.count, 1);
    // Qt keeps page sizes in whole points.
    QVERIFY2(std::abs(pdf.width - widthMm * 72 / 25.4) <= 0.5, qPrintable(QString::number(pdf.width)));
    QVERIFY2(std::abs(pdf.height - heightMm * 72 / 25.4) <= 0.5, qPrintable(QString::number(pdf.height)));
}

void BatchDrawTest::pngAt300Dpi() {
    const QString path = m_dir.filePath("dune.png");
    const test::BatchRun r = runHeadless({"draw", "cluster", kDune, "-o", path, "--width", "50.8", "--height", "25.4"});
    QCOMPARE(r.code, 0);
    const QImage image(path);
    QCOMPARE(image.size(), QSize(600, 300));  // 2 by 1 inches
    QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), 300);
    QCOMPARE(qRound(image.dotsPerMeterY() * 0.0254), 300);
    // Black ink on white paper.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
    QVERIFY(dark > 500);
    QCOMPARE(image.pixel(image.width() - 1, 0), qRgb(255, 255, 255));
}

void BatchDrawTest::cutLineAndFont() {
    const QString plain = m_dir.filePath("plain.svg");
    const QString cut = m_dir.filePath("cut.svg");
    QCOMPARE(runHeadless({"draw", "cluster", kDune, "-o", plain}).code, 0);
    QCOMPARE(runHeadless({"draw", "cluster", kDune, "-o", cut, "--cut", "3", "--font", "DejaVu Serif,12"}).code, 0);
    const SvgContent a = parseSvg(ShellSession::readFile(plain));
    const SvgContent b = parseSvg(ShellSession::readFile(cut));
    QVERIFY(a.valid && b.valid);
    // The cut line is the only red on the page: a printer draws the inverting line in its pen.
    QVERIFY(!a.strokes.count(QStringLiteral("#ff0000")));
    QVERIFY(b.strokes.count(QStringLiteral("#ff0000")));
    // No font: labels 3 mm high. 12 points are 16 pixels on the screen the Font dialog knows,
    // and the view's label font is three times that in 0.1 mm.
    QVERIFY(a.fontSizes.count(QStringLiteral("30")));
    QVERIFY(b.fontSizes.count(QStringLiteral("48")));
    QVERIFY(b.fontFamilies.count(QStringLiteral("DejaVu Serif")));
}

// The tool's SVG is byte for byte what the cluster view's layout (the readable one, titled by
// its coefficient) draws on the page rectangle through the same pipeline, canvas and page file,
// here in the test's own process.
void BatchDrawTest::sameDrawingAsTheLayout() {
    const QString path = m_dir.filePath("same.svg");
    QCOMPARE(runHeadless({"draw", "cluster", kDune, "-o", path, "--method", "Co", "--cut", "0.5"}).code, 0);

    OptionSettings settings;
    chooseStrategy(settings, Strategy::Complete);
    auto table = readTableFile(kDune.toStdString(), '\t');
    QVERIFY(table.has_value());
    auto view = runClusterAnalysis(*makeFullSelection(*table, settings), settings, nullptr);
    QVERIFY(view.has_value());
    view->selection.level = 0.5;
    const FontSetting none;
    const FontSetting labelFont = makeLabelFont(none);
    auto bytes = renderPageToBytes(
        OutputFormat::Svg,
        [&](Canvas& canvas, DrawRequest request) {
            request.layout = Layout::Readable;
            drawDendrogram(view->dendrogram, view->selection, request, labelFont, none, 0, canvas,
                           measureTitle(view->coefficient, false));
        },
        settings.pageRect);
    QVERIFY(bytes.has_value());
    QCOMPARE(ShellSession::readFile(path), *bytes);
}

void BatchDrawTest::refusalsKeepTheOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.svg");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    struct Case {
        QStringList args;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {{"draw", "pca", kDune, "-o", dir.filePath("out.txt")}, 2, ".svg, .pdf or .png"},
        {{"draw", "cluster", QStringLiteral(TAMIX_TEST_DATA "/batch_1x2.tab"), "-o", path}, 1, "at least two objects"},
        {{"draw", "table", QStringLiteral(TAMIX_TEST_DATA "/batch_bad_value.tab"), "-o", path}, 1, "line 5"},
        {{"draw", "table", kDune, "-o", dir.filePath("no-such-folder/x.svg")}, 1, "no-such-folder"},
    };
    for (const Case& c : cases) {
        const test::BatchRun r = runHeadless(c.args);
        QCOMPARE(r.code, c.code);
        QVERIFY2(r.err.startsWith("tamix-batch: ") && r.err.contains(c.says), r.err.constData());
        QCOMPARE(ShellSession::readFile(path), QByteArray("old"));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.svg"});
}

// With a platform that cannot start here (no X server), the report commands still run: only
// draw starts Qt.
void BatchDrawTest::otherCommandsNeedNoQt() {
    const test::BatchRun r = runHeadless({"groups", kDune, "--groups", "3", "--method", "Wa"}, QStringLiteral("xcb"));
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.count("\r\n"), 30);
    QCOMPARE(runHeadless({"cluster", kDune}, QStringLiteral("xcb")).code, 0);
}

QTEST_MAIN(BatchDrawTest)
#include "batch_draw_test.moc"
