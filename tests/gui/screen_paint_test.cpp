// The window's own paint may join what the screen shows alike: the classic table graphic draws
// the overlapping bars of one column as one rectangle there. The pixels must be those of the
// drawing made bar by bar, for tables of a few to many lines, windows of several sizes and both
// screen mappings; prints and files never join anything (the golden SVG test holds them).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include "core/tableview/table_layout.h"
#include "gui/output/qpainter_canvas.h"
#include "support/recording_canvas.h"

using namespace tamix;

namespace {

TableGraphic makeTable(int n, int descriptors) {
    TableGraphic g;
    g.selection.objectCount = n;
    g.selection.descriptorCount = descriptors;
    for (int i = 0; i < n; ++i) g.selection.labels.push_back("line " + std::to_string(i + 1));
    g.selection.maxLabelLength = static_cast<int>(g.selection.labels.back().size());
    g.transformed = *HugeArray::matrix(descriptors, n);
    // Values with runs and gaps, so that bars both touch and stand apart.
    for (int d = 0; d < descriptors; ++d)
        for (int o = 0; o < n; ++o) g.transformed.At(d, o) = static_cast<float>(((o / 3) * 7 + d * 13) % 11);
    findValueRange(g.transformed, descriptors, n, g.valueMin, g.valueMax);
    return g;
}

QImage paint(const TableGraphic& g, QSize size, std::int16_t mode, bool screenPaint) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const PageRect page;
    const ScrollMapping mapping = applyScrollMapping(mode, page);
    QPainterCanvas canvas(painter, screenTransform(mapping, size, QPoint(0, 0), 96, 96), windowForMapping(mapping));
    DrawRequest request{mode, page, PixelSize{size.width(), size.height()}};
    request.layout = Layout::Classic;
    request.screenPaint = screenPaint;
    drawTableGraphic(g, request, makeLabelFont(FontSetting{}), FontSetting{}, canvas);
    return image;
}

}  // namespace

class ScreenPaintTest : public QObject {
    Q_OBJECT

private slots:
    void joinedBarsShowTheSamePixels();
};

void ScreenPaintTest::joinedBarsShowTheSamePixels() {
    struct Case {
        int n;
        int descriptors;
    };
    const Case tables[] = {{3, 4}, {150, 4}, {2000, 12}, {20000, 50}};
    const QSize sizes[] = {{1000, 700}, {333, 517}, {1600, 1100}};
    for (const Case& t : tables) {
        const TableGraphic g = makeTable(t.n, t.descriptors);
        for (const QSize& size : sizes) {
            // The largest table once: drawn bar by bar it takes seconds.
            if (t.n > 2000 && size != sizes[0]) continue;
            for (const std::int16_t mode : {DisplayMode::kFit, DisplayMode::kPage}) {
                const QString where =
                    QStringLiteral("%1 lines, %2x%3, mode %4").arg(t.n).arg(size.width()).arg(size.height()).arg(mode);
                QVERIFY2(paint(g, size, mode, true) == paint(g, size, mode, false), qPrintable(where));
            }
        }
        // Joined, a column of many lines takes far fewer rectangles.
        RecordingCanvas joined;
        DrawRequest request{DisplayMode::kFit, PageRect{}, PixelSize{1000, 700}};
        request.screenPaint = true;
        drawTableGraphic(g, request, makeLabelFont(FontSetting{}), FontSetting{}, joined);
        RecordingCanvas plain;
        request.screenPaint = false;
        drawTableGraphic(g, request, makeLabelFont(FontSetting{}), FontSetting{}, plain);
        const auto few = joined.calls(CanvasCall::Op::Rectangle).size();
        const auto all = plain.calls(CanvasCall::Op::Rectangle).size();
        QVERIFY(few <= all);
        if (t.n >= 2000) QVERIFY2(few * 10 < all, qPrintable(QStringLiteral("%1 of %2").arg(few).arg(all)));
    }
}

QTEST_MAIN(ScreenPaintTest)
#include "screen_paint_test.moc"
