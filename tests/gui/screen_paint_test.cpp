// The window's own paint may join what the screen shows alike: the classic table graphic draws
// the overlapping bars of one column as one rectangle there. The pixels must be those of the
// drawing made bar by bar, for tables of a few to many lines, windows of several sizes and both
// screen mappings; prints and files never join anything (the golden SVG test holds them).
// A window also draws its labels from glyphs laid out once (TextRunCache) and leaves out those
// outside the part it repaints: every view in both layouts must show the pixels drawText gives.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "core/base/parallel.h"
#include "core/cluster/dendrogram_layout.h"
#include "core/ordination/scatter_layout.h"
#include "core/tableview/table_layout.h"
#include "gui/output/direct_glyphs.h"
#include "gui/output/filled_boxes.h"
#include "gui/output/hairline_runs.h"
#include "gui/output/qpainter_canvas.h"
#include "gui/output/text_run_cache.h"
#include "support/recording_canvas.h"

using namespace tamix;

namespace {

// nonFinite: some values are NaN or infinite, which draw no bar.
TableGraphic makeTable(int n, int descriptors, bool nonFinite = false) {
    TableGraphic g;
    g.selection.objectCount = n;
    g.selection.descriptorCount = descriptors;
    for (int i = 0; i < n; ++i) g.selection.labels.push_back("line " + std::to_string(i + 1));
    g.selection.maxLabelLength = static_cast<int>(g.selection.labels.back().size());
    g.transformed = *HugeArray::matrix(descriptors, n);
    // Values with runs and gaps, so that bars both touch and stand apart.
    for (int d = 0; d < descriptors; ++d)
        for (int o = 0; o < n; ++o) g.transformed.At(d, o) = static_cast<float>(((o / 3) * 7 + d * 13) % 11);
    if (nonFinite)
        for (int d = 0; d < descriptors; ++d)
            for (int o = d % 5; o < n; o += 7)
                g.transformed.At(d, o) = o % 3 == 0   ? std::numeric_limits<float>::quiet_NaN()
                                         : o % 3 == 1 ? std::numeric_limits<float>::infinity()
                                                      : -std::numeric_limits<float>::infinity();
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

// Labels of many kinds: plain, accented, Greek and Cyrillic, spaces at the ends, kerned pairs,
// ligatures, and (the seventh of 7 kinds) a Hebrew one that only drawText lays out. Without it,
// thousands of labels are drawn in one go, in bands.
std::string labelOf(int i, int kinds) {
    static const char* const kKinds[] = {"object ",          "\xC3\xA9lan ", "\xCE\xA9\xCE\xBC ",
                                         " AVATAR To ",      "office fi ",   "\xD0\x96\xD1\x83\xD0\xBA ",
                                         "\xD7\xA9\xD7\x9C "};
    return kKinds[i % kinds] + std::to_string(i + 1) + (i % 5 == 0 ? "  " : "");
}

Selection labelled(int n, int kinds) {
    Selection s;
    s.objectCount = n;
    for (int i = 0; i < n; ++i) s.labels.push_back(labelOf(i, kinds));
    s.maxLabelLength = 16;
    return s;
}

Dendrogram treeOf(int n) {
    Dendrogram d;
    for (int i = 0; i < n; ++i) d.leafOrder.push_back(static_cast<std::int16_t>(i));
    int level = 1;
    for (int step = 1; step < n; step *= 2, ++level)
        for (int p = 0; p + step < n; p += 2 * step)
            d.merges.push_back(MergeStep{static_cast<std::int16_t>(p), static_cast<std::int16_t>(p + step),
                                         static_cast<float>(level)});
    return d;
}

ScatterViewData scatterOf(int n, int kinds) {
    ScatterViewData v;
    v.selection = labelled(n, kinds);
    v.ordination = *allocateOrdination(2, n);
    std::mt19937 random(7);
    std::normal_distribution<float> first(0.0f, 2.0f), second(0.0f, 0.8f);
    for (int k = 0; k < n; ++k) {
        v.ordination.scores[0][k] = first(random);
        v.ordination.scores[1][k] = second(random);
    }
    findScoreRange(v.ordination, 0);
    findScoreRange(v.ordination, 1);
    v.ordination.eigenvalue[0] = 4.0f;
    v.ordination.eigenvalue[1] = 0.64f;
    v.ordination.trace = 5.0;
    return v;
}

// A tree whose merges are those of a random single linkage: each joins two clusters picked at
// random, at heights that rise with ties among them (zero-length bracket arms) and, once in a
// while, fall back (inversions, arms drawn leftward).
Dendrogram randomTree(int n, unsigned seed) {
    std::mt19937 random(seed);
    Dendrogram d;
    std::vector<std::int16_t> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) order[i] = static_cast<std::int16_t>(i);
    std::shuffle(order.begin(), order.end(), random);
    d.leafOrder = order;
    // Clusters are named by the leaf position of their first object; neighbours join.
    std::vector<int> alive(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) alive[i] = i;
    float height = 0.0f;
    while (alive.size() > 1) {
        const std::size_t k = std::uniform_int_distribution<std::size_t>(0, alive.size() - 2)(random);
        const int kind = static_cast<int>(random() % 10);
        if (kind >= 3) height += static_cast<float>(random() % 1000) / 997.0f;
        else if (kind == 0) height -= 0.3f;
        d.merges.push_back(
            MergeStep{static_cast<std::int16_t>(alive[k]), static_cast<std::int16_t>(alive[k + 1]), height});
        alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(k) + 1);
    }
    return d;
}

// The classic dendrogram as a window paints it (the brackets' pixels worked out and joined) or
// as prints draw it, bracket by bracket, into an image of a device pixel ratio, clipped or not.
QImage paintTree(const Dendrogram& tree, const Selection& labels, QSize size, std::int16_t mode, bool screenPaint,
                 QRect clip, double ratio, QPoint scroll) {
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    if (!clip.isEmpty()) painter.setClipRect(clip);
    PageRect page;
    const ScrollMapping mapping = applyScrollMapping(mode, page);
    QPainterCanvas canvas(painter, screenTransform(mapping, size, scroll, 96, 96), windowForMapping(mapping));
    DrawRequest request{mode, page, PixelSize{size.width(), size.height()}};
    request.layout = Layout::Classic;
    request.screenPaint = screenPaint;
    Selection s = labels;
    s.level = 0.0;
    drawDendrogram(tree, s, request, makeLabelFont(FontSetting{}), FontSetting{}, 0, canvas);
    return image;
}

enum class View { Table, Dendrogram, Scatter };

struct Views {
    TableGraphic table;
    Dendrogram tree;
    Selection treeLabels;
    ScatterViewData scatter;
};

// One paint of a view as the window makes it (cache given) or as drawText draws every label,
// clipped to `clip` when it is not empty (a partial repaint).
void paintView(QImage& image, const Views& v, View view, Layout layout, TextRunCache* cache, QRect clip) {
    QPainter painter(&image);
    if (!clip.isEmpty()) painter.setClipRect(clip);
    const PageRect page;
    const ScrollMapping mapping = applyScrollMapping(DisplayMode::kFit, page);
    QPainterCanvas canvas(painter, screenTransform(mapping, image.size(), QPoint(0, 0), 96, 96),
                          windowForMapping(mapping));
    // A window's paint tells the canvas the rectangle it repaints, and its painter is clipped
    // to it.
    canvas.useTextRuns(cache, clip);
    if (cache) canvas.joinFilledRects();
    DrawRequest request{DisplayMode::kFit, page, PixelSize{image.width(), image.height()}};
    request.layout = layout;
    request.screenPaint = true;
    request.scrollY = 40.0;
    const FontSetting none;
    switch (view) {
    case View::Table:
        drawTableGraphic(v.table, request, makeLabelFont(none), none, canvas);
        break;
    case View::Dendrogram:
        drawDendrogram(v.tree, v.treeLabels, request, makeLabelFont(none), none, 0, canvas, "Euclidic distance");
        break;
    case View::Scatter:
        drawScatter(v.scatter, request, makeLabelFont(none), none, canvas);
        break;
    }
}

// A coordinate near v as drawings place them: on a whole pixel, a half pixel, a 64th of a pixel
// (the raster engine's own step) or anywhere, each in one case of four.
double onAGrid(std::mt19937& random, double v) {
    switch (random() % 4) {
    case 0:
        return std::round(v);
    case 1:
        return std::round(v * 2) / 2;
    case 2:
        return std::round(v * 64) / 64;
    default:
        return v;
    }
}

}  // namespace

class ScreenPaintTest : public QObject {
    Q_OBJECT

private slots:
    void joinedBarsShowTheSamePixels();
    void joinedBracketsShowTheSamePixels();
    void workedOutPixelsAreTheEngines();
    void cachedLabelsShowTheSamePixels();
    void joinedMarkersShowTheSamePixels();
    void blendedCoverageIsTheEngines();
    void directGlyphsShowTheSamePixels();
    void bandedLabelsShowTheSamePixels();
};

void ScreenPaintTest::joinedBarsShowTheSamePixels() {
    struct Case {
        int n;
        int descriptors;
        bool nonFinite;
    };
    const Case tables[] = {{3, 4, false}, {150, 4, false}, {2000, 12, false}, {2000, 12, true}, {20000, 50, false}};
    const QSize sizes[] = {{1000, 700}, {333, 517}, {1600, 1100}};
    for (const Case& t : tables) {
        const TableGraphic g = makeTable(t.n, t.descriptors, t.nonFinite);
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

void ScreenPaintTest::joinedBracketsShowTheSamePixels() {
    struct Case {
        const char* name;
        int n;
        QSize size;
        std::int16_t mode;
        double ratio;
        QPoint scroll;
    };
    const Case cases[] = {
        {"a few objects", 5, {400, 300}, DisplayMode::kFit, 1.0, {}},
        {"dozens, tall narrow window", 60, {380, 911}, DisplayMode::kFit, 1.0, {}},
        {"hundreds", 700, {1000, 700}, DisplayMode::kFit, 1.0, {}},
        {"more objects than pixel rows", 5000, {1000, 700}, DisplayMode::kFit, 1.0, {}},
        {"maximised, many objects", 20000, {1900, 1000}, DisplayMode::kFit, 1.0, {}},
        {"page mode, scrolled", 3000, {800, 600}, DisplayMode::kPage, 1.0, {140, 260}},
        {"device pixel ratio 2", 2000, {500, 400}, DisplayMode::kFit, 2.0, {}},
        {"device pixel ratio 1.5", 300, {500, 400}, DisplayMode::kFit, 1.5, {}},
    };
    for (const Case& c : cases) {
        for (const unsigned seed : {1u, 2u}) {
            const Dendrogram tree = seed == 1 ? treeOf(c.n) : randomTree(c.n, seed);
            const Selection labels = labelled(c.n, 6);
            // The whole window, and the part a menu closing over it repaints.
            const QRect part(c.size.width() / 5 + 3, c.size.height() / 3 + 1, c.size.width() / 3, c.size.height() / 4);
            for (const QRect& clip : {QRect(), part}) {
                const QString where =
                    QStringLiteral("%1, tree %2%3").arg(c.name).arg(seed).arg(clip.isEmpty() ? "" : ", a part");
                const QImage joined = paintTree(tree, labels, c.size, c.mode, true, clip, c.ratio, c.scroll);
                const QImage plain = paintTree(tree, labels, c.size, c.mode, false, clip, c.ratio, c.scroll);
                QVERIFY2(joined == plain, qPrintable(where));
            }
        }
    }
}

// Single brackets (four points, three arms) at random places of a small image: at whole, half
// and 1/64 pixels and anywhere between, with arms of no length, arms shorter than a pixel, both
// ends at one height, closed ones (both ends at one point) and arms drawn leftward. The pixels worked out must be those the engine
// sets; the few polylines not covered are said to be so.
void ScreenPaintTest::workedOutPixelsAreTheEngines() {
    constexpr int kSide = 40;
    std::mt19937 random(17);
    std::uniform_real_distribution<double> anywhere(2.0, kSide - 3.0);
    const auto pick = [&] {
        const double v = anywhere(random);
        return onAGrid(random, v);
    };
    int covered = 0;
    int closed = 0;
    constexpr int kBrackets = 6000;
    for (int t = 0; t < kBrackets; ++t) {
        double xa = pick(), xb = pick(), mx = pick(), ya = pick(), yb = pick();
        if (random() % 4 == 0) xa = mx;
        if (random() % 4 == 0) xb = mx;
        if (random() % 4 == 0) yb = ya;
        if (random() % 8 == 0) xb = xa;
        if (random() % 3 == 0) yb = ya + static_cast<double>(random() % 100) / 100.0;
        if (random() % 3 == 0) xa = mx - static_cast<double>(random() % 100) / 100.0;
        const QPointF points[] = {{xa, ya}, {mx, ya}, {mx, yb}, {xb, yb}};
        QImage engine(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
        engine.fill(Qt::white);
        QImage worked = engine;
        {
            QPainter painter(&engine);
            QPen pen(Qt::black);
            pen.setWidth(0);
            pen.setCosmetic(true);
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.drawPolyline(points, 4);
        }
        HairlineRuns runs(kSide, kSide);
        if (!runs.add(points, points[0] == points[3])) continue;
        ++covered;
        if (points[0] == points[3]) ++closed;
        {
            QPainter painter(&worked);
            for (const HairlineRuns::Run& r : runs.merged())
                painter.fillRect(QRect(QPoint(r.x0, r.y0), QPoint(r.x1, r.y1)), Qt::black);
        }
        const QString where = QStringLiteral("(%1, %2) (%3, %2) (%3, %4) (%5, %4)")
                                  .arg(xa, 0, 'g', 17)
                                  .arg(ya, 0, 'g', 17)
                                  .arg(mx, 0, 'g', 17)
                                  .arg(yb, 0, 'g', 17)
                                  .arg(xb, 0, 'g', 17);
        QVERIFY2(worked == engine, qPrintable(where));
    }
    // Nearly all are worked out.
    QVERIFY2(covered > kBrackets * 9 / 10, qPrintable(QString::number(covered)));
    QVERIFY2(closed > 50, qPrintable(QString::number(closed)));
}

void ScreenPaintTest::cachedLabelsShowTheSamePixels() {
    const QSize sizes[] = {{1000, 700}, {333, 517}, {1600, 1100}};
    const View views[] = {View::Table, View::Dendrogram, View::Scatter};
    struct Case {
        int n;
        int kinds;
    };
    for (const Case& c : {Case{40, 7}, Case{3000, 7}, Case{3000, 6}}) {
        Views v;
        v.table = makeTable(c.n, 12);
        v.table.selection.labels.clear();
        for (int i = 0; i < c.n; ++i) v.table.selection.labels.push_back(labelOf(i, c.kinds));
        v.tree = treeOf(c.n);
        v.treeLabels = labelled(c.n, c.kinds);
        v.scatter = scatterOf(c.n, c.kinds);
        for (const View view : views)
            for (const Layout layout : {Layout::Classic, Layout::Readable})
                for (const QSize& size : sizes) {
                    const QString where = QStringLiteral("view %1, %2 objects of %3 kinds, %4, %5x%6")
                                              .arg(static_cast<int>(view))
                                              .arg(c.n)
                                              .arg(c.kinds)
                                              .arg(layout == Layout::Classic ? "classic" : "readable")
                                              .arg(size.width())
                                              .arg(size.height());
                    // The part a menu closing over the window would repaint.
                    const QRect part(size.width() / 7, size.height() / 5, size.width() / 3, size.height() / 4);
                    TextRunCache cache;
                    for (const QRect& clip : {QRect(), part, QRect()}) {
                        QImage plain(size, QImage::Format_ARGB32_Premultiplied);
                        plain.fill(Qt::white);
                        QImage cached = plain;
                        paintView(plain, v, view, layout, nullptr, clip);
                        paintView(cached, v, view, layout, &cache, clip);
                        QVERIFY2(cached == plain, qPrintable(where + (clip.isEmpty() ? "" : ", a part")));
                    }
                    // The second whole paint drew from glyphs laid out by the first; the classic
                    // layout's thousands of labels of the kinds a line lays out went in bands,
                    // and the first paint laid them out on several threads where there are
                    // several.
                    QVERIFY2(cache.size() > 0, qPrintable(where));
                    // Where the glyphs' own path is built, the bands drew those labels with it.
                    if (layout == Layout::Classic && c.n >= 3000 && c.kinds < 7 && DirectGlyphs::available())
                        QVERIFY2(cache.directTexts() >= static_cast<std::size_t>(c.n), qPrintable(where));
                    if (layout == Layout::Classic && c.n >= 3000 && c.kinds < 7)
                        QVERIFY2(cache.bandedTexts() >= 2 * static_cast<std::size_t>(c.n), qPrintable(where));
                    if (layout == Layout::Classic && c.n >= 3000 && threadCount(ParallelOptions{}) > 1)
                        QVERIFY2(cache.parallelLayouts() >= static_cast<std::size_t>(c.n), qPrintable(where));
                    // The classic layout's plain Latin labels ("object 12", "\u00e9lan 13") were
                    // laid out from their characters' glyphs and their pairs' distances.
                    if (layout == Layout::Classic)
                        QVERIFY2(cache.quickLayouts() >= static_cast<std::size_t>(c.n) / 7, qPrintable(where));
                }
    }
}

// Filled rectangles outlined in their colour (the readable scatter's markers), joined on a
// window's paint: at whole, half and 1/64 pixels and anywhere between, from under a pixel to
// dozens wide, some reaching past the image's edges, on an image and on a painter whose pixels lie
// whole pixels away (a backing store), in one colour and in several. The pixels must be those of
// drawing them one by one, and nearly all are worked out.
void ScreenPaintTest::joinedMarkersShowTheSamePixels() {
    std::mt19937 random(23);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto pick = [&](double lo, double hi) {
        const double v = lo + (hi - lo) * unit(random);
        return onAGrid(random, v);
    };
    struct Case {
        const char* name;
        QSize size;
        int rects;
        double largest;
        QPoint offset;  // where the painter's pixels lie in the image
        bool colours;
    };
    const Case kCases[] = {
        {"small ones crowded", {120, 90}, 400, 4.0, {0, 0}, false},
        {"all sizes", {200, 150}, 600, 40.0, {0, 0}, false},
        {"whole pixels away", {200, 150}, 600, 12.0, {7, 3}, false},
        {"several colours", {160, 120}, 500, 6.0, {0, 0}, true},
    };
    const Rgb palette[] = {kBlack, Rgb{200, 30, 40}, Rgb{0, 90, 181}};
    int joined = 0, total = 0;
    for (const Case& c : kCases) {
        for (int round = 0; round < 20; ++round) {
            std::vector<std::vector<Canvas::Rect>> calls(c.colours ? 3 : 1);
            std::vector<QRectF> all;
            for (int k = 0; k < c.rects; ++k) {
                const double w = pick(0.0, random() % 3 == 0 ? c.largest : 4.0);
                const double h = pick(0.0, random() % 3 == 0 ? c.largest : 4.0);
                const double x = pick(-3.0, c.size.width() - w + 3.0);
                const double y = pick(-3.0, c.size.height() - h + 3.0);
                all.push_back(QRectF(x, y, w, h));
            }
            QImage drawn(c.size + QSize(c.offset.x(), c.offset.y()), QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::white);
            QImage worked = drawn;
            for (const bool join : {false, true}) {
                QPainter painter(join ? &worked : &drawn);
                painter.translate(c.offset);
                for (std::size_t part = 0; part < calls.size(); ++part) {
                    const QColor colour(palette[part].r, palette[part].g, palette[part].b);
                    std::vector<QRectF> mine;
                    for (std::size_t k = part; k < all.size(); k += calls.size()) mine.push_back(all[k]);
                    QPen pen(colour);
                    pen.setWidth(0);
                    pen.setCosmetic(true);
                    pen.setCapStyle(Qt::FlatCap);
                    painter.setPen(pen);
                    painter.setBrush(colour);
                    if (!join) {
                        for (const QRectF& r : mine) painter.drawRect(r);
                        continue;
                    }
                    FilledBoxes boxes(drawn.width(), drawn.height());
                    for (const QRectF& r : mine) {
                        ++total;
                        if (boxes.add(r.translated(c.offset))) ++joined;
                        else painter.drawRect(r);
                    }
                    painter.save();
                    painter.resetTransform();
                    for (const QRect& r : boxes.merged()) painter.fillRect(r, colour);
                    painter.restore();
                }
            }
            QVERIFY2(worked == drawn, qPrintable(QStringLiteral("%1, round %2").arg(c.name).arg(round)));
        }
    }
    QVERIFY2(joined > total / 2, qPrintable(QStringLiteral("%1 of %2").arg(joined).arg(total)));
}

// Rows of coverage blended over pixels in a colour, four pixels at a time and one at a time with
// the engine's own function: rows of every width up to 19, coverage that is mostly empty, mostly
// full or anything, over pixels of white, of the colour itself (where overlapping labels leave
// them), of anything premultiplied and of any bytes at all (channels above their alpha, whose
// sums the engine carries into the next channel), in colours that keep themselves under every
// blend (black, white, pure primaries, most greys), in one that does not, and in any opaque or
// translucent colour.
void ScreenPaintTest::blendedCoverageIsTheEngines() {
    std::mt19937 random(31);
    const auto anyColour = [&](bool opaque) {
        const QRgb c = static_cast<QRgb>(random());
        return opaque ? (c | 0xff000000u) : qPremultiply(c);
    };
    struct Case {
        const char* name;
        QRgb colour;  // 0: a random opaque one for each row set
        bool translucent;
    };
    const Case kCases[] = {
        {"black", 0xff000000u, false},
        {"white", 0xffffffffu, false},
        {"pure red", 0xffff0000u, false},
        {"grey", 0xff808080u, false},
        {"a grey that blends away from itself", 0xffc4c4c4u, false},
        {"any opaque", 0, false},
        {"translucent", 0, true},
    };
    enum Pixels { White, Colour, Premultiplied, AnyBytes };
    for (const Case& c : kCases) {
        for (int round = 0; round < 400; ++round) {
            const QRgb colour = c.colour ? c.colour : anyColour(!c.translucent);
            const int width = 1 + static_cast<int>(random() % 19);
            const int height = 1 + static_cast<int>(random() % 4);
            const int mapStride = (width + 3) & ~3;
            const int pixelStride = width + static_cast<int>(random() % 5);
            std::vector<uchar> coverage(static_cast<std::size_t>(mapStride * height));
            const int kind = round % 3;
            for (uchar& a : coverage) {
                const unsigned r = random() % 8;
                if (kind == 0) a = r < 6 ? 0 : static_cast<uchar>(random());
                else if (kind == 1) a = r < 6 ? 255 : static_cast<uchar>(random());
                else a = r == 0 ? 0 : r == 1 ? 255 : static_cast<uchar>(random());
            }
            std::vector<quint32> pixels(static_cast<std::size_t>(pixelStride * height));
            const Pixels under = static_cast<Pixels>(round % 4);
            for (quint32& p : pixels) {
                switch (under) {
                case White:
                    p = 0xffffffffu;
                    break;
                case Colour:
                    p = random() % 4 == 0 ? anyColour(true) : colour;
                    break;
                case Premultiplied:
                    p = qPremultiply(static_cast<QRgb>(random()));
                    break;
                case AnyBytes:
                    p = static_cast<quint32>(random());
                    break;
                }
            }
            std::vector<quint32> plain = pixels;
            blendCoverage(pixels.data(), pixelStride, coverage.data(), mapStride, width, height, colour);
            blendCoveragePlain(plain.data(), pixelStride, coverage.data(), mapStride, width, height, colour);
            QVERIFY2(pixels == plain, qPrintable(QStringLiteral("%1, colour %2, %3 x %4, pixels of kind %5")
                                                     .arg(c.name)
                                                     .arg(colour, 8, 16, QLatin1Char('0'))
                                                     .arg(width)
                                                     .arg(height)
                                                     .arg(static_cast<int>(under))));
        }
    }
}

// Labels drawn from the glyphs' own alpha maps into a band of an image's rows, against the
// raster engine drawing the same runs onto an image of those rows: the DejaVu faces, bold,
// italic, unhinted and without antialiasing, from 1 to 90 pixels (the largest are drawn by the
// engine as paths, and the direct path declines them), at whole, half and 64th pixels and
// anywhere, over the band's edges and the image's, overlapping one another, in several colours
// (a translucent one is declined and drawn by the engine), on white, on noise and on images of
// both 32-bit formats. Where the direct path declines a run, the engine draws it, as the bands do.
void ScreenPaintTest::directGlyphsShowTheSamePixels() {
    std::mt19937 random(37);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Face {
        const char* family;
        bool bold;
        bool italic;
        QFont::HintingPreference hinting;
        bool antialiased;
    };
    const Face kFaces[] = {
        {"DejaVu Sans", false, false, QFont::PreferDefaultHinting, true},
        {"DejaVu Serif", true, false, QFont::PreferDefaultHinting, true},
        {"DejaVu Sans Mono", false, true, QFont::PreferDefaultHinting, true},
        {"DejaVu Sans", false, false, QFont::PreferNoHinting, true},
        {"DejaVu Sans", true, true, QFont::PreferDefaultHinting, false},
    };
    const int kSizes[] = {1, 3, 7, 10, 13, 21, 33, 47, 90};
    const QRgb kColours[] = {0xff000000u, 0xffc81e28u, 0xff005ab5u, 0xffffffffu};
    const char kLetters[] = "abcdefghijklmnopqrstuvwxyzAVWTo0123456789.,-_()[]fi '";
    const auto text = [&] {
        QString t;
        const int n = 1 + static_cast<int>(random() % 14);
        for (int i = 0; i < n; ++i) t += QChar::fromLatin1(kLetters[random() % (sizeof(kLetters) - 1)]);
        if (random() % 6 == 0) t += QChar(0x00E9);
        return t;
    };
    std::size_t direct = 0, drawn = 0;
    for (const Face& face : kFaces) {
        for (const int size : kSizes) {
            QFont font(face.family);
            font.setPixelSize(size);
            font.setBold(face.bold);
            font.setItalic(face.italic);
            font.setHintingPreference(face.hinting);
            if (!face.antialiased) font.setStyleStrategy(QFont::NoAntialias);
            for (int round = 0; round < 6; ++round) {
                const QImage::Format format = round % 2 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
                const QSize imageSize(60 + static_cast<int>(random() % 140), 40 + static_cast<int>(random() % 100));
                QImage engine(imageSize, format);
                if (round % 3 == 2) {
                    for (int y = 0; y < engine.height(); ++y)
                        for (int x = 0; x < engine.width(); ++x)
                            engine.setPixel(x, y, qPremultiply(static_cast<QRgb>(random()) | 0xff000000u));
                } else {
                    engine.fill(Qt::white);
                }
                QImage own = engine.copy();
                const int top = static_cast<int>(random() % static_cast<unsigned>(imageSize.height()));
                const int bottom = top + 1 +
                                   static_cast<int>(random() % static_cast<unsigned>(imageSize.height() - top));
                const QPainter::RenderHints hints = random() % 2 ? QPainter::TextAntialiasing
                                                                 : QPainter::TextAntialiasing | QPainter::Antialiasing;
                uchar* const memory = own.bits();
                QImage engineBand(engine.bits() + engine.bytesPerLine() * top, engine.width(), bottom - top,
                                  engine.bytesPerLine(), format);
                QImage ownBand(memory + own.bytesPerLine() * top, own.width(), bottom - top, own.bytesPerLine(),
                               format);
                QPainter onEngine(&engineBand);
                QPainter onOwn(&ownBand);
                for (QPainter* p : {&onEngine, &onOwn}) {
                    p->setRenderHints(hints);
                    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
                }
                const TextRunCache::Run probe = TextRunCache::layOutWhole(font, &own, QStringLiteral("x"));
                QVERIFY(probe.glyphs);
                std::unique_ptr<DirectGlyphs> glyphs;
                if (DirectGlyphs::suits(own, probe.glyphRun().rawFont(), hints))
                    glyphs = std::make_unique<DirectGlyphs>(probe.glyphRun().rawFont());
                if (size <= 47 && DirectGlyphs::available()) QVERIFY2(glyphs, qPrintable(font.toString()));
                if (size > 64) QVERIFY2(!glyphs, qPrintable(font.toString()));
                for (int k = 0; k < 24; ++k) {
                    const TextRunCache::Run run = TextRunCache::layOutWhole(font, &own, text());
                    if (!run.glyphs) continue;
                    const QPointF origin(onAGrid(random, -size + unit(random) * (imageSize.width() + size)),
                                         onAGrid(random, -size + unit(random) * (imageSize.height() + 2 * size)));
                    const QRgb colour = random() % 12 == 0 ? qRgba(200, 30, 40, 128) : kColours[random() % 4];
                    onEngine.setPen(QColor::fromRgba(colour));
                    onEngine.drawGlyphRun(origin - QPointF(0, top), run.glyphRun());
                    ++drawn;
                    if (glyphs && glyphs->draw(memory, own.bytesPerLine(), own.width(), top, bottom, origin,
                                               run.glyphRun(), colour)) {
                        ++direct;
                        continue;
                    }
                    onOwn.setPen(QColor::fromRgba(colour));
                    onOwn.drawGlyphRun(origin - QPointF(0, top), run.glyphRun());
                }
                onEngine.end();
                onOwn.end();
                QVERIFY2(own == engine, qPrintable(QStringLiteral("%1, %2 px, round %3, rows %4 to %5")
                                                       .arg(font.toString())
                                                       .arg(size)
                                                       .arg(round)
                                                       .arg(top)
                                                       .arg(bottom)));
            }
        }
    }
    // Most runs went the direct way where it is built.
    if (DirectGlyphs::available())
        QVERIFY2(direct > drawn / 2, qPrintable(QStringLiteral("%1 of %2").arg(direct).arg(drawn)));
}

// Thousands of labels drawn in bands (as a window's image draws them) against the same runs
// drawn one by one by a QPainter: images from fewer rows than a band to many bands, labels
// reaching past every edge, at any 64th of a pixel, in fonts of several sizes and colours,
// each laid out in a font met for the first time, and once more from the kept runs.
void ScreenPaintTest::bandedLabelsShowTheSamePixels() {
    std::mt19937 random(29);
    std::vector<std::string> texts;
    for (int i = 0; i < 2600; ++i) texts.push_back(labelOf(i, 6));
    const QRgb colours[] = {qRgb(0, 0, 0), qRgb(200, 30, 90), qRgb(0, 0, 255)};
    struct Case {
        int height;
        int pixels;
    };
    for (const Case& c : {Case{5, 11}, Case{31, 8}, Case{47, 15}, Case{700, 11}, Case{1500, 21}}) {
        QImage plain(260, c.height, QImage::Format_ARGB32_Premultiplied);
        plain.fill(Qt::white);
        QFont font;
        font.setPixelSize(c.pixels);
        TextRunCache cache;
        std::vector<std::string_view> views(texts.begin(), texts.end());
        for (int round = 0; round < 2; ++round) {
            const QString where = QStringLiteral("%1 rows, %2 px, round %3").arg(c.height).arg(c.pixels).arg(round);
            const std::vector<const TextRunCache::Run*> runs = cache.layOutAll(font, &plain, views);
            std::vector<TextRunCache::Placed> placed;
            for (const TextRunCache::Run* r : runs) {
                if (!r->glyphs || !r->primaryFont) continue;
                const double x = std::uniform_int_distribution<int>(-60 * 64, 260 * 64)(random) / 64.0;
                const double y = std::uniform_int_distribution<int>(-30 * 64, (c.height + 30) * 64)(random) / 64.0;
                placed.push_back(TextRunCache::Placed{QPointF(x, y), r, colours[random() % 3]});
            }
            QVERIFY2(placed.size() > texts.size() / 2, qPrintable(where));
            QImage oneByOne = plain;
            {
                QPainter painter(&oneByOne);
                painter.setRenderHint(QPainter::TextAntialiasing);
                for (const TextRunCache::Placed& t : placed) {
                    painter.setPen(QColor::fromRgb(t.colour));
                    painter.drawGlyphRun(t.origin, t.run->glyphRun());
                }
            }
            QImage banded = plain;
            QPainter hints(&banded);
            hints.setRenderHint(QPainter::TextAntialiasing);
            const QPainter::RenderHints h = hints.renderHints();
            hints.end();
            cache.drawInBands(banded, placed, font, h);
            QVERIFY2(banded == oneByOne, qPrintable(where));
        }
    }
}

QTEST_MAIN(ScreenPaintTest)
#include "screen_paint_test.moc"
