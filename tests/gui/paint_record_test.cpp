// A window shows the image of its latest whole repaint again when a repaint records the same
// calls (paint_record.h). The record must hold every call with every argument: replayed, it
// draws what the calls drew, and a drawing that differs in any one argument records differently,
// or a window would show a stale picture.
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <functional>

#include "core/tableview/table_layout.h"
#include "gui/output/paint_record.h"
#include "gui/output/qpainter_canvas.h"
#include "support/recording_canvas.h"

using namespace tamix;

namespace {

// One call of every kind, each argument away from the fresh canvas's state.
struct Script {
    // The cases below change one field at a time, most of them to 0, so all fourteen fields start
    // from a value that such a change really alters.
    FontSetting font = [] {
        FontSetting f;
        f.height = -37;
        f.width = 3;
        f.escapement = 4;
        f.orientation = 5;
        f.weight = 700;
        f.italic = 1;
        f.underline = 1;
        f.strikeOut = 1;
        f.charSet = 2;
        f.outPrecision = 3;
        f.clipPrecision = 4;
        f.quality = 5;
        f.pitchAndFamily = 0x22;
        f.faceName = "Sans";
        return f;
    }();
    std::uint16_t align = TextAlign::kBaseline | TextAlign::kRight;
    BackgroundMode background = BackgroundMode::Transparent;
    Pen pen{PenStyle::Dot, Rgb{10, 20, 30}};
    Brush brush{BrushStyle::Null, Rgb{40, 50, 60}};
    RasterOp rasterOp = RasterOp::Invert;
    Rgb textColor{70, 80, 90};
    Point text{-300, 1200};
    // The first letter takes two bytes in UTF-8, so the label is six characters but seven bytes; a
    // record that counted characters would cut off the 7. The hex escape ends before the l, which
    // is not a hex digit.
    std::string label = "\xC3\xA9lan 7";
    std::vector<Point> line{{1, 2}, {3, 4}, {-5, 6}};
    Point move{7, 8};
    Point to{9, -10};
    Canvas::Rect rect{11, 12, 13, 14};
    std::vector<Canvas::Rect> rects{{15, 16, 17, 18}, {-19, 20, 21, 22}};
    // Six points divide evenly by 3 and by 2: the same points make two brackets of three or three
    // segments of two, so only the group size tells those calls apart.
    std::vector<Point> brackets{{23, 24}, {25, 24}, {25, 26}, {-27, 26}, {28, 29}, {30, 29}};
    std::size_t each = 3;

    // The state calls come before the drawing calls, so each drawing call is logged with the
    // changed state in force. The text after restore() shows that the replay brings the earlier
    // state back: without the restore it would still carry the font, pen and colours set above.
    void draw(Canvas& c) const {
        c.save();
        c.selectFont(font);
        c.setTextAlign(align);
        c.setBackgroundMode(background);
        c.setPen(pen);
        c.setBrush(brush);
        c.setRasterOp(rasterOp);
        c.setTextColor(textColor);
        c.drawText(text.x, text.y, label);
        c.polyline(std::span<const Point>(line));
        c.moveTo(move.x, move.y);
        c.lineTo(to.x, to.y);
        c.rectangle(rect.left, rect.top, rect.right, rect.bottom);
        c.rectangles(std::span<const Canvas::Rect>(rects));
        c.polylines(std::span<const Point>(brackets), each);
        c.restore();
        c.drawText(0, 0, "after");
    }
};

// Records one drawing against a fresh query canvas. The recorder is declared last and so is
// destroyed first, before the canvas and the record it was given. The query canvas ends here too,
// so the returned record has to stand without it.
PaintRecord recordOf(const std::function<void(Canvas&)>& draw) {
    RecordingCanvas query;
    PaintRecord record;
    PaintRecorder recorder(query, record);
    draw(recorder);
    return record;
}

// The calls and the state in force at each.
QString differenceOf(const RecordingCanvas& a, const RecordingCanvas& b) {
    // Equal sizes are settled first, because the loop indexes both logs with one counter.
    if (a.log().size() != b.log().size()) return QStringLiteral("%1 calls, %2").arg(a.log().size()).arg(b.log().size());
    for (std::size_t i = 0; i < a.log().size(); ++i) {
        const CanvasCall& x = a.log()[i];
        const CanvasCall& y = b.log()[i];
        // The state is compared apart from the description of the call: a replay with the right
        // calls under a wrong pen or font must count as a difference.
        if (describe(x) != describe(y) || !(x.pen == y.pen) || !(x.brush == y.brush) || x.align != y.align ||
            x.background != y.background || x.rasterOp != y.rasterOp || !(x.font == y.font) ||
            !(x.textColor == y.textColor))
            return QStringLiteral("call %1: %2 / %3").arg(i).arg(describe(x).c_str()).arg(describe(y).c_str());
    }
    // A null string is empty, which the caller reads as no difference.
    return {};
}

// Builds the same table for the same n, so repeated drawings can be compared. n must be at least
// 1, since back() is taken from the labels.
TableGraphic tableOf(int n) {
    TableGraphic g;
    g.selection.objectCount = n;
    g.selection.descriptorCount = 6;
    for (int i = 0; i < n; ++i) g.selection.labels.push_back("line " + std::to_string(i + 1));
    g.selection.maxLabelLength = static_cast<int>(g.selection.labels.back().size());
    g.transformed = *HugeArray::matrix(6, n);
    // Values run from 0 to 6: descriptor 1 of object 2 gives (10 + 3) % 7 = 6. The range is taken
    // after this fill, since it depends on the values.
    for (int d = 0; d < 6; ++d)
        for (int o = 0; o < n; ++o) g.transformed.At(d, o) = static_cast<float>((o * 5 + d * 3) % 7);
    findValueRange(g.transformed, 6, n, g.valueMin, g.valueMax);
    return g;
}

}  // namespace

// Qt Test runs the private slots as tests, in the order declared. Q_OBJECT in a source file is why
// the generated .moc is included at the end.
class PaintRecordTest : public QObject {
    Q_OBJECT

private slots:
    void replayDrawsTheRecordedCalls();
    void anyChangedArgumentRecordsDifferently();
    void replayedLayoutShowsTheSamePixels();
};

void PaintRecordTest::replayDrawsTheRecordedCalls() {
    // A script of every call, and a layout that asks the canvas for its font's metrics: the
    // recorder answers from its query canvas in the font selected at that point.
    const Script script;
    const TableGraphic table = tableOf(40);
    const std::function<void(Canvas&)> drawings[] = {
        [&](Canvas& c) { script.draw(c); },
        [&](Canvas& c) {
            for (const Layout layout : {Layout::Classic, Layout::Readable}) {
                DrawRequest request{DisplayMode::kFit, PageRect{}, PixelSize{900, 500}};
                request.layout = layout;
                request.screenPaint = true;
                drawTableGraphic(table, request, makeLabelFont(FontSetting{}), FontSetting{}, c);
            }
        },
    };
    // Each drawing runs three times: straight to a canvas, through a recorder, and through
    // recordOf.
    for (const auto& draw : drawings) {
        RecordingCanvas direct;
        draw(direct);
        RecordingCanvas query;
        PaintRecord record;
        {
            PaintRecorder recorder(query, record);
            draw(recorder);
        }
        // Metrics may be asked of the query canvas, but nothing may be drawn on it: in a window it
        // stands on the very image being painted.
        QVERIFY(query.drawingCalls().empty());
        RecordingCanvas replayed;
        record.replay(replayed);
        // Two empty logs would compare equal and prove nothing.
        QVERIFY(!direct.drawingCalls().empty());
        const QString difference = differenceOf(direct, replayed);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // A second recording with its own canvas and recorder must compare equal, or an unchanged
        // window would never get its image back.
        QVERIFY(recordOf(draw) == record);
    }
}

void PaintRecordTest::anyChangedArgumentRecordsDifferently() {
    struct Case {
        const char* name;
        std::function<void(Script&)> change;
    };
    // Each change touches one member of a fresh Script. Besides values, some alter a length: a
    // longer label, a further point, an empty list of rectangles.
    const Case cases[] = {
        {"font height", [](Script& s) { s.font.height = -36; }},
        {"font width", [](Script& s) { s.font.width = 0; }},
        {"escapement", [](Script& s) { s.font.escapement = 0; }},
        {"orientation", [](Script& s) { s.font.orientation = 0; }},
        {"weight", [](Script& s) { s.font.weight = 400; }},
        {"italic", [](Script& s) { s.font.italic = 0; }},
        {"underline", [](Script& s) { s.font.underline = 0; }},
        {"strike-out", [](Script& s) { s.font.strikeOut = 0; }},
        {"character set", [](Script& s) { s.font.charSet = 0; }},
        {"output precision", [](Script& s) { s.font.outPrecision = 0; }},
        {"clip precision", [](Script& s) { s.font.clipPrecision = 0; }},
        {"quality", [](Script& s) { s.font.quality = 0; }},
        {"pitch and family", [](Script& s) { s.font.pitchAndFamily = 0x21; }},
        {"face name", [](Script& s) { s.font.faceName = "Serif"; }},
        {"alignment", [](Script& s) { s.align = TextAlign::kTop | TextAlign::kRight; }},
        {"background", [](Script& s) { s.background = BackgroundMode::Opaque; }},
        {"pen style", [](Script& s) { s.pen.style = PenStyle::Dash; }},
        {"pen colour", [](Script& s) { s.pen.color.b = 31; }},
        {"brush style", [](Script& s) { s.brush.style = BrushStyle::Solid; }},
        {"brush colour", [](Script& s) { s.brush.color.r = 41; }},
        {"raster operation", [](Script& s) { s.rasterOp = RasterOp::CopyPen; }},
        {"text colour", [](Script& s) { s.textColor.g = 81; }},
        {"text x", [](Script& s) { s.text.x = -299; }},
        {"text y", [](Script& s) { s.text.y = 1201; }},
        {"text", [](Script& s) { s.label = "\xC3\xA9lan 8"; }},
        {"text split otherwise", [](Script& s) { s.label = "\xC3\xA9lan 7a"; }},
        {"a point of the line", [](Script& s) { s.line[2].x = -4; }},
        {"one point more",
         [](Script& s) {
             // The earlier points stay as they are, so the number of points has to count in the
             // comparison.
             s.line.push_back({0, 0});
         }},
        {"move", [](Script& s) { s.move.y = 9; }},
        {"line to", [](Script& s) { s.to.x = 10; }},
        {"rectangle", [](Script& s) { s.rect.bottom = 15; }},
        {"one of the rectangles", [](Script& s) { s.rects[1].left = -20; }},
        {"no rectangles", [](Script& s) { s.rects.clear(); }},
        {"a point of the polylines", [](Script& s) { s.brackets[3].x = -26; }},
        {"the polylines in twos", [](Script& s) { s.each = 2; }},
    };
    const Script base;
    const PaintRecord baseRecord = recordOf([&](Canvas& c) { base.draw(c); });
    for (const Case& c : cases) {
        Script changed;
        c.change(changed);
        // The first case that fails ends the test and is named in the message.
        QVERIFY2(!(recordOf([&](Canvas& canvas) { changed.draw(canvas); }) == baseRecord), c.name);
    }
    // The last label's bytes moved into the one before: the same bytes, other texts.
    const PaintRecord split = recordOf([](Canvas& c) {
        // Joined, both pairs read "abc"; only the lengths, 2 and 1 against 1 and 2, keep them
        // apart.
        c.drawText(0, 0, "ab");
        c.drawText(0, 0, "c");
    });
    QVERIFY(!(split == recordOf([](Canvas& c) {
                  c.drawText(0, 0, "a");
                  c.drawText(0, 0, "bc");
              })));
}

// Compares real pixels: one image is drawn directly, the other only by replaying a record made
// over it.
void PaintRecordTest::replayedLayoutShowsTheSamePixels() {
    // The recorder's metrics come from a canvas on the image it would draw on, as a window's are.
    const TableGraphic table = tableOf(3000);
    for (const Layout layout : {Layout::Classic, Layout::Readable}) {
        DrawRequest request{DisplayMode::kFit, PageRect{}, PixelSize{800, 600}};
        request.layout = layout;
        request.screenPaint = true;
        const ScrollMapping mapping = applyScrollMapping(DisplayMode::kFit, PageRect{});
        // All three canvases share this transform and mapping, so a differing pixel can only come
        // from the recording or the replay.
        const QTransform t = screenTransform(mapping, QSize(800, 600), QPoint(), 96, 96);
        QImage direct(800, 600, QImage::Format_ARGB32_Premultiplied);
        direct.fill(Qt::white);
        // The copy shares its pixels until one of the two is painted on; QPainter then detaches
        // that image, so the direct drawing does not reach this one.
        QImage replayed = direct;
        PaintRecord record;
        {
            // Each painter ends with its block, because an image takes one painter at a time and
            // must be finished before its pixels are read.
            QPainter painter(&direct);
            QPainterCanvas canvas(painter, t, windowForMapping(mapping));
            drawTableGraphic(table, request, makeLabelFont(FontSetting{}), FontSetting{}, canvas);
        }
        {
            QPainter painter(&replayed);
            QPainterCanvas query(painter, t, windowForMapping(mapping));
            PaintRecorder recorder(query, record);
            drawTableGraphic(table, request, makeLabelFont(FontSetting{}), FontSetting{}, recorder);
        }
        // Samples the centre pixel before the replay. Had the recorder drawn as well, the final
        // comparison might still pass, with the same picture painted twice.
        QVERIFY(replayed.pixel(400, 300) == QColor(Qt::white).rgb());  // recording drew nothing
        {
            QPainter painter(&replayed);
            QPainterCanvas canvas(painter, t, windowForMapping(mapping));
            record.replay(canvas);
        }
        // QImage compares contents here, with no tolerance: one differing pixel fails the test.
        QVERIFY(replayed == direct);
    }
}

// Supplies main() with the application object that Qt needs before fonts can be used.
QTEST_MAIN(PaintRecordTest)
#include "paint_record_test.moc"
