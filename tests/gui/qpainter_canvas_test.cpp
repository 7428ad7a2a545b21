// QPainterCanvas and the output services under the offscreen platform: the table graphic as
// SVG (labels as text), as a one-page PDF and on the clipboard, the page mapping's placement
// of pageRect, upright text, inverting lines and font sizes in logical units.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/output/qpainter_canvas.h"
#include "gui/output/view_output.h"
#include "core/tableview/table_layout.h"

using namespace tamix;

namespace {

// The tests here draw a small table graphic or a few plain shapes and check the outcome as pixels,
// SVG text or PDF bytes; the last two check only computed numbers. sampleGraphic builds the data,
// tableDrawing wraps it as a drawing function, and the output calls run that function on the
// canvas they set up. The tests that draw shapes directly use a QImage where one page-mode unit is
// one pixel, so expected positions follow from the coordinates. A painter must end before its
// image is judged, hence the inner blocks and loop bodies around the painters.
TableGraphic sampleGraphic() {
    TableGraphic g;
    // The ampersand makes the SVG writer escape a label, and the last label carries a two-byte
    // UTF-8 character.
    const std::vector<std::string> labels = {"Alpha", "Beta", "A&B", "Z\xC3\xBCrich"};
    const int objects = static_cast<int>(labels.size());
    const int descriptors = 6;
    g.selection.objectCount = objects;
    g.selection.descriptorCount = descriptors;
    g.selection.labels = labels;
    // Counted in characters: the last label has six, though it takes seven bytes.
    g.selection.maxLabelLength = 6;
    // Descriptors are the first index and objects the second, as in the At(d, o) calls below. The
    // result is dereferenced unchecked, so a failed allocation is not handled here.
    g.transformed = std::move(*HugeArray::matrix(descriptors, objects));
    for (int o = 0; o < objects; ++o)
        for (int d = 0; d < descriptors; ++d) g.transformed.At(d, o) = static_cast<float>((o + d) % 4);
    // Has to follow the fill, since it reads the matrix to set valueMin and valueMax. The cells
    // run from 0 to 3: object 3 and descriptor 2 give 5 % 4 = 1.
    findValueRange(g.transformed, descriptors, objects, g.valueMin, g.valueMax);
    return g;
}

// The returned function holds g by reference, so the graphic must outlive it. The tests keep g as
// a local variable for that reason; passing sampleGraphic() directly and storing the result would
// leave a dangling reference.
DrawFunction tableDrawing(const TableGraphic& g) {
    return [&g](Canvas& canvas, const DrawRequest& request) {
        FontSetting fs;
        fs.height = -13;
        fs.faceName = "DejaVu Sans";
        drawTableGraphic(g, request, makeLabelFont(fs), fs, canvas);
    };
}

// An image at 254 dots per inch: one pixel per 0.1 mm, so page-mode logical units are pixels.
QImage pageImage(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    // 10000 dots per metre are 10 per millimetre, and 25.4 mm times 10 gives the 254 dots per inch
    // passed to pageTransform.
    image.setDotsPerMeterX(10000);
    image.setDotsPerMeterY(10000);
    image.fill(Qt::white);
    return image;
}

// The threshold at middle grey lets a partly covered, antialiased edge pixel count only when it is
// more dark than light.
bool dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

// Both edges are included, as QRect's right() is left + width - 1: QRect(100, 140, 200, 60) covers
// x 100 to 299 and y 140 to 199. The rectangle must lie inside the image.
int darkPixels(const QImage& image, QRect r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += dark(image, x, y) ? 1 : 0;
    return n;
}

// Counts the page objects of the PDF. The lookahead rejects a following letter, so the "/Type
// /Pages" tree node is not counted as a page. Latin-1 turns each byte into one character, so
// binary streams cannot upset the conversion.
int pageCount(const QByteArray& pdf) {
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

}  // namespace

class QPainterCanvasTest : public QObject {
    Q_OBJECT

private slots:
    void svgCopyHasFrameExtentsAndLabelsAsText() {
        const TableGraphic g = sampleGraphic();
        const CopiedPicture picture = renderCopy(tableDrawing(g), PageRect{}, PixelSize{600, 300});
        // The frame lists its height before its width, so a client twice as wide as high gives
        // 8000 by 16000 here and "16000 8000" in the viewBox. At 160 mm for 16000 units, one unit
        // is 0.01 mm. The extra parentheses keep the commas in the braces from splitting the
        // macro's arguments.
        QCOMPARE(picture.frame, (DrawingFrame{0, 0, 8000, 16000}));
        const QString svg = QString::fromUtf8(picture.svg);
        QVERIFY2(svg.contains(QStringLiteral("viewBox=\"0 0 16000 8000\"")), qPrintable(svg.left(600)));
        QVERIFY(svg.contains(QStringLiteral("width=\"160mm\"")));
        QVERIFY(svg.contains(QStringLiteral("height=\"80mm\"")));
        // Line widths are in the picture's units, so they scale with it wherever it is pasted.
        QVERIFY(!svg.contains(QStringLiteral("non-scaling-stroke")));
        // The angle brackets demand that the label is the whole content of an element, which fails
        // if text is drawn as outlines or split into pieces.
        for (const char* label : {">Alpha<", ">Beta<", ">A&amp;B<", ">Z\xC3\xBCrich<"})
            QVERIFY2(svg.contains(QString::fromUtf8(label)), label);
        QCOMPARE(picture.bitmap.size(), QSize(600, 300));
        QVERIFY(darkPixels(picture.bitmap, picture.bitmap.rect()) > 100);
    }

    void svgFileAndPdfPage() {
        const TableGraphic g = sampleGraphic();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        FileRenderOptions options;
        // Higher than wide this time, so the viewBox below has its sides swapped against the copy
        // test.
        options.client = {300, 600};
        const std::string svgPath = dir.filePath(QStringLiteral("table.svg")).toStdString();
        const std::string pdfPath = dir.filePath(QStringLiteral("table.pdf")).toStdString();
        QCOMPARE(outputFormatForPath(svgPath), std::optional<OutputFormat>(OutputFormat::Svg));
        // The extension is matched whatever its case, and in the next check a dot in a directory
        // name does not count as one.
        QCOMPARE(outputFormatForPath("x/TABLE.PDF"), std::optional<OutputFormat>(OutputFormat::Pdf));
        QVERIFY(!outputFormatForPath("x.dir/table").has_value());

        QVERIFY(renderToFile(svgPath, OutputFormat::Svg, tableDrawing(g), options).has_value());
        QFile svg(QString::fromStdString(svgPath));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QVERIFY(svg.readAll().contains("viewBox=\"0 0 8000 16000\""));

        QVERIFY(renderToFile(pdfPath, OutputFormat::Pdf, tableDrawing(g), options).has_value());
        QFile pdf(QString::fromStdString(pdfPath));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        QCOMPARE(pageCount(bytes), 1);

        // An unknown page size has to be refused before the file is opened for writing. The PDF
        // written above serves as the witness: its size must not change.
        options.pageSizeName = "Folio";
        const auto bad = renderToFile(pdfPath, OutputFormat::Pdf, tableDrawing(g), options);
        QVERIFY(!bad.has_value());
        QVERIFY(QString::fromStdString(bad.error().message()).contains(QStringLiteral("Folio")));
        QCOMPARE(QFileInfo(QString::fromStdString(pdfPath)).size(), bytes.size());  // the old file stays

        // The directories in this path do not exist, so the failure comes from the file system and
        // not from the options.
        const auto unwritable = renderToFile(dir.filePath(QStringLiteral("no/such/dir/t.png")).toStdString(),
                                             OutputFormat::Png, tableDrawing(g), options);
        QVERIFY(!unwritable.has_value());
        QVERIFY(QString::fromStdString(unwritable.error().message()).contains(QStringLiteral("Cannot write")));
    }

    void printerPrintsOnePage() {
        const TableGraphic g = sampleGraphic();
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        // Printing to a PDF file needs no print device and leaves bytes in which the pages can be
        // counted.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
        QVERIFY(printPages(printer, PageRect{}, tableDrawing(g)));
        QFile pdf(printer.outputFileName());
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QCOMPARE(pageCount(pdf.readAll()), 1);
    }

    void clipboardGetsSvgAndImage() {
        const TableGraphic g = sampleGraphic();
        QVERIFY(copyToClipboard(tableDrawing(g), PageRect{}, PixelSize{300, 600}));
        // The clipboard keeps ownership of this object, so it must not be deleted here.
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        const QByteArray svg = data->data(QString::fromLatin1(kSvgMimeType));
        QVERIFY(svg.contains("viewBox=\"0 0 8000 16000\""));
        QVERIFY(svg.contains("width=\"80mm\""));
        QVERIFY(data->hasImage());
    }

    void pageMappingPlacesThePageRectangle() {
        // pageRect (100, 200, 1100, 800): 100 mm x 60 mm, 10 mm right and 20 mm down.
        QImage image = pageImage(1200, 900);
        {
            QPainter painter(&image);
            // The page mapping has y pointing up, so the rectangle 200 units down the page lies at
            // negative logical y and comes out at positive device y.
            QPainterCanvas canvas(painter, pageTransform(254, 254), LogicalWindow{});
            const DrawRequest request{DisplayMode::kPage, PageRect{100, 200, 1100, 800}, {}};
            const DrawingFrame f = computeDrawingFrame(request, canvas);
            canvas.setBrush(kBlackBrush);
            canvas.rectangle(f.originX, f.originY, f.originX + f.width, f.originY + f.height);
        }
        // Each probe lies 5 pixels inside or outside an edge: x 105 and 95 around the left edge at
        // 100, y 795 and 805 around the bottom edge at 800. The image is larger than the rectangle
        // so that the outer probes still hit it.
        QVERIFY(dark(image, 105, 205));
        QVERIFY(dark(image, 1095, 795));
        QVERIFY(!dark(image, 95, 205));
        QVERIFY(!dark(image, 105, 195));
        QVERIFY(!dark(image, 1105, 795));
        QVERIFY(!dark(image, 1095, 805));
    }

    void manyRectanglesDrawAsEachWouldAlone() {
        // The markers' batch call paints the pixels that one call per rectangle paints, in the
        // page mode (y upward) and under a stretched fit mapping; the stretch is the aspect.
        const QTransform mappings[] = {pageTransform(254, 254), QTransform::fromScale(0.5, 0.25)};
        // The second rectangle has its left and right, and its top and bottom, the other way round
        // from the first. The third is one unit on each side, which the fit mapping shrinks to 0.5
        // by 0.25 pixel, where rounding differences between the two ways would show.
        const std::vector<Canvas::Rect> rects{{10, -10, 30, -40}, {100, -200, 90, -150}, {5, -300, 6, -301}};
        for (const QTransform& toDevice : mappings) {
            QImage one = pageImage(200, 400), many = pageImage(200, 400);
            for (QImage* image : {&one, &many}) {
                QPainter painter(image);
                // The rectangles lie at negative y. The page mapping flips them into the image,
                // but the fit mapping does not, so there the painter is moved down: y -300 becomes
                // -75, then 125.
                painter.translate(0, toDevice.m22() < 0 ? 0 : 200);
                QPainterCanvas canvas(painter, toDevice, LogicalWindow{});
                canvas.setBrush(kBlackBrush);
                if (image == &many) {
                    canvas.rectangles(rects);
                } else {
                    for (const Canvas::Rect& r : rects) canvas.rectangle(r.left, r.top, r.right, r.bottom);
                }
            }
            QCOMPARE(many, one);
            // Two blank images would also be equal, so this makes sure something was drawn.
            QVERIFY(darkPixels(many, many.rect()) > 10);
        }
        QImage image = pageImage(10, 10);
        QPainter painter(&image);
        // The aspect is the horizontal scale over the vertical one: 2.0 / 0.5 = 4.0.
        QCOMPARE(QPainterCanvas(painter, QTransform::fromScale(2.0, 0.5), LogicalWindow{}).unitAspect(), 4.0);
    }

    // A mapping with y upward would turn glyphs upside down if it were applied to them unchanged.
    // The letters' ink is therefore looked for on the proper side of each reference point.
    void textIsUprightInThePageMode() {
        QImage image = pageImage(400, 400);
        {
            QPainter painter(&image);
            QPainterCanvas canvas(painter, pageTransform(254, 254), LogicalWindow{});
            FontSetting f;
            f.height = -60;
            f.faceName = "DejaVu Sans";
            canvas.selectFont(f);
            canvas.setTextAlign(TextAlign::kBaseline | TextAlign::kLeft);
            canvas.drawText(100, -200, "TTT");
            canvas.setTextAlign(TextAlign::kTop | TextAlign::kRight);
            canvas.drawText(300, -300, "TTT");
        }
        // Glyphs stand above their baseline on the page (device y 200), none below it.
        QVERIFY(darkPixels(image, QRect(100, 140, 200, 60)) > 200);
        // Starts two rows below the baseline, leaving room for antialiased edges.
        QCOMPARE(darkPixels(image, QRect(100, 202, 200, 40)), 0);
        // Top alignment hangs the text below the reference point, right alignment ends it there.
        QVERIFY(darkPixels(image, QRect(150, 300, 150, 70)) > 200);
        QCOMPARE(darkPixels(image, QRect(302, 290, 90, 100)), 0);
    }

    // A height of -80 is drawn 40 pixels high at scale 0.5 and 160 at scale 2. Fonts may round to
    // whole pixels, and at scale 0.5 one pixel is two logical units, so the measures are compared
    // with a tolerance.
    void fontSizesAreLogical() {
        // The same logical font measures the same in logical units whatever the scale.
        TextMetrics m[2];
        TextSize e[2];
        const double scales[2] = {0.5, 2.0};
        for (int i = 0; i < 2; ++i) {
            QImage image = pageImage(10, 10);
            QPainter painter(&image);
            QPainterCanvas canvas(painter, QTransform::fromScale(scales[i], scales[i]), LogicalWindow{});
            FontSetting f;
            f.height = -80;
            f.faceName = "DejaVu Sans";
            canvas.selectFont(f);
            m[i] = canvas.textMetrics();
            e[i] = canvas.textExtent("WWWWWWWWWW");
        }
        QVERIFY2(std::abs(m[0].height - m[1].height) <= 4, qPrintable(QString::number(m[0].height)));
        // The metrics' height spans ascent and descent, so it may exceed the 80 units of the
        // character height.
        QVERIFY(m[0].height >= 80 && m[0].height <= 110);
        QVERIFY(std::abs(m[0].averageCharWidth - m[1].averageCharWidth) <= 3);
        // Twenty units over ten letters allow two units, one pixel at the smaller scale, for each
        // letter.
        QVERIFY(std::abs(e[0].width - e[1].width) <= 20);
        QVERIFY(e[0].width > 5 * m[0].averageCharWidth);
    }

    void invertingLinesUndoThemselves() {
        QImage image = pageImage(200, 200);
        // The left half is black and the right half white, so a single line crosses both. The
        // temporary painter ends with this statement, before the copy is taken.
        QPainter(&image).fillRect(QRect(0, 0, 100, 200), Qt::black);
        const QImage before = image.copy();
        {
            QPainter painter(&image);
            QPainterCanvas canvas(painter, QTransform(), LogicalWindow{});
            QVERIFY(canvas.canInvert());
            // The colour is set to show that inverting ignores it. Combining pure red with white
            // by exclusive or would give cyan, whose grey value of 167 fails the dark check below.
            canvas.setPen(Pen{PenStyle::Solid, kRed});
            canvas.setRasterOp(RasterOp::Invert);
            canvas.moveTo(10, 50);
            canvas.lineTo(190, 50);
        }
        QVERIFY2(!dark(image, 50, 50), "black inverted to white");
        QVERIFY2(dark(image, 150, 50), "white inverted to black, the red pen not showing");
        {
            QPainter painter(&image);
            QPainterCanvas canvas(painter, QTransform(), LogicalWindow{});
            canvas.setRasterOp(RasterOp::Invert);
            // A polyline has to touch exactly the pixels that moveTo and lineTo touched, end
            // points included; one pixel more or less would leave a trace in the comparison.
            canvas.polyline({{10, 50}, {190, 50}});
        }
        QCOMPARE(image, before);

        // SVG output has no pixels that could be inverted, so the canvas must report that it
        // cannot. The painter is declared after the generator and the buffer, so it is destroyed,
        // and ends its drawing, while both still exist.
        QSvgGenerator svg;
        QBuffer buffer;
        svg.setOutputDevice(&buffer);
        QPainter svgPainter(&svg);
        QPainterCanvas svgCanvas(svgPainter, QTransform(), LogicalWindow{});
        QVERIFY(!svgCanvas.canInvert());
    }

    void mappingNumbers() {
        const ScrollMapping fit = applyScrollMapping(DisplayMode::kFit, PageRect{});
        const QTransform t = screenTransform(fit, QSize(900, 400), QPoint(), 96, 96);
        // Fit mode stretches each direction by itself: 900 / 1800 = 0.5 across and 400 / 1000 =
        // 0.4 down.
        QCOMPARE(t.map(QPointF(1800, 1000)), QPointF(900, 400));
        QCOMPARE(windowForMapping(fit), (LogicalWindow{0, 0, 1800, 1000}));
        const ScrollMapping page = applyScrollMapping(DisplayMode::kPage, PageRect{100, 200, 1100, 800});
        const QTransform p = screenTransform(page, QSize(900, 400), QPoint(30, 40), 254, 254);
        // At 254 dots per inch a unit is a pixel, and the scroll offset is subtracted after the
        // flip: 100 - 30 = 70 and 200 - 40 = 160.
        QCOMPARE(p.map(QPointF(100, -200)), QPointF(70, 160));
        // The area runs from the page's corner to the far corner of pageRect, so the margins can
        // be scrolled to as well. Fit mode has nothing to scroll and gives zero.
        QCOMPARE(scrollAreaPixels(page, 254, 254), QSize(1100, 800));
        QCOMPARE(scrollAreaPixels(fit, 96, 96), QSize(0, 0));
    }

    void fontSettingsFromQtFonts() {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(16);
        font.setBold(true);
        font.setItalic(true);
        const FontSetting s = fontSettingFromQFont(font, 96);
        // A negative height means the character height in pixels. On the way back, 16 pixels at 96
        // dots per inch are 16 * 72 / 96 = 12 points. The casts give QCOMPARE two arguments of one
        // type.
        QCOMPARE(int(s.height), -16);
        QCOMPARE(int(s.weight), 700);
        QCOMPARE(int(s.italic), 1);
        QCOMPARE(QString::fromStdString(s.faceName), QStringLiteral("DejaVu Sans"));
        const QFont back = qfontFromSetting(s, 96);
        QCOMPARE(back.family(), QStringLiteral("DejaVu Sans"));
        QVERIFY(back.bold() && back.italic());
        QCOMPARE(back.pointSizeF(), 12.0);
        QVERIFY(systemFontSetting(96).height < 0);
        // A lone FC byte is not valid UTF-8, yet it must give the same character that
        // sampleGraphic spells with two bytes.
        QCOMPARE(labelText("Z\xFCrich"), QString::fromUtf8("Z\xC3\xBCrich"));  // Latin-1 bytes
    }
};

// Creates the application object that fonts and the clipboard need, then runs the private slots.
// The moc include has to follow because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(QPainterCanvasTest)
#include "qpainter_canvas_test.moc"
