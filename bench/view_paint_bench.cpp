// One repaint of a window's visible part, as the screen makes it: the dendrogram, the table
// graphic and the scatter plot drawn through QPainterCanvas on a 1000 x 700 pixel image in the
// fit mode, in either layout, for trees and tables of many objects. The readable layout paints
// only the rows in view of a window scrolled to the middle of its content; the classic layout
// draws everything squeezed into the window. The readable scatter places its labels anew in
// every repaint, as the window does. Like a window's image, each keeps the glyphs of its labels
// from one repaint to the next (TextRunCache) and draws the readable scatter's markers as the
// union of their pixels; the counter first_ms is the first paint, which lays the glyphs out, and
// the NewFont cases lay them out in every repaint in a font met for the first time (Qt's font
// engines and their glyph caches dropped too, where Qt's private headers are there).
// BM_WindowRepaint is a changed window's repaint: the layout into the window's record, then the
// record drawn (record_ms is the first part); its NewFont cases are the first paint after the
// window's height changed. BM_DendrogramChained is the classic
// dendrogram of the tree single linkage makes of scattered objects, whose lines run far across
// the window, repainted whole or in part. A window also shows the image of its latest repaint
// again, without drawing, when nothing changed (interface_bench times that). BM_BlendCoverage is
// the blending of glyphs' coverage alone, the direct way and the engine's.
//
//   build/bench/view_paint_bench [--benchmark_filter=Readable]
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QElapsedTimer>
#include <QPainter>
#include <random>
#include <string>
#include <vector>

#include "core/cluster/dendrogram_layout.h"
#include "core/ordination/scatter_layout.h"
#include "core/tableview/table_layout.h"
#include "gui/output/direct_glyphs.h"
#include "gui/output/paint_record.h"
#include "gui/output/qpainter_canvas.h"
#include "gui/output/text_run_cache.h"

#if defined(TAMIX_QT_PRIVATE)
#include <QtGui/private/qfont_p.h>
#endif

using namespace tamix;

namespace {

// A font the program has not drawn in yet, as after a window's height changed: the window's own
// runs are gone, and so are Qt's font engines with their glyphs' alpha maps and shaping caches,
// since the new size has engines of its own.
void forgetFonts(TextRunCache& runs) {
    runs.clear();
#if defined(TAMIX_QT_PRIVATE)
    QFontCache::instance()->clear();
#endif
}

constexpr int kWidth = 1000;
constexpr int kHeight = 700;

// A balanced tree over n leaves in their own order: at each level a cluster joins the one
// `step` positions on, its height the level.
Dendrogram balancedTree(int n) {
    Dendrogram d;
    d.leafOrder.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) d.leafOrder[i] = static_cast<std::int16_t>(i);
    int level = 1;
    for (int step = 1; step < n; step *= 2, ++level)
        for (int p = 0; p + step < n; p += 2 * step)
            d.merges.push_back(MergeStep{static_cast<std::int16_t>(p), static_cast<std::int16_t>(p + step),
                                         static_cast<float>(level)});
    return d;
}

// The chaining tree single linkage makes of scattered objects: one cluster takes the objects in
// turn, at heights that rise, so that every object's line runs far across the window.
Dendrogram chainedTree(int n) {
    Dendrogram d;
    d.leafOrder.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) d.leafOrder[i] = static_cast<std::int16_t>(i);
    std::mt19937 random(2026);
    float height = 1.0f;
    for (int k = 1; k < n; ++k) {
        height += static_cast<float>(random() % 100) / 1000.0f;
        d.merges.push_back(MergeStep{0, static_cast<std::int16_t>(k), height});
    }
    return d;
}

Selection labelled(int n) {
    Selection s;
    s.objectCount = n;
    for (int i = 0; i < n; ++i) s.labels.push_back("object " + std::to_string(i + 1));
    s.maxLabelLength = static_cast<int>(s.labels.back().size());
    return s;
}

struct Screen {
    QImage image{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
    TextRunCache textRuns;
    ScrollMapping mapping = applyScrollMapping(DisplayMode::kFit, PageRect{});
    QTransform transform = screenTransform(mapping, QSize(kWidth, kHeight), QPoint(), 96, 96);
    DrawRequest request(Layout layout, double scrollY) const {
        DrawRequest r{DisplayMode::kFit, PageRect{}, PixelSize{kWidth, kHeight}};
        r.layout = layout;
        r.scrollY = scrollY;
        r.screenPaint = true;
        return r;
    }
};

void BM_Dendrogram(benchmark::State& state, Layout layout) {
    const int n = static_cast<int>(state.range(0));
    const Dendrogram tree = balancedTree(n);
    const Selection selection = labelled(n);
    Screen screen;
    const FontSetting none;
    const FontSetting labelFont = makeLabelFont(none);
    // The middle of the content: the readable rows are about 11 pixels (a 3 mm font on a 96 dpi
    // screen) of the fit mode's 1000 units over 700 pixels.
    double scroll = 0.0;
    QElapsedTimer first;
    first.start();
    {
        QPainter painter(&screen.image);
        QPainterCanvas canvas(painter, screen.transform, windowForMapping(screen.mapping));
        canvas.useTextRuns(&screen.textRuns);
        canvas.joinFilledRects();
        const DendrogramGeometry g = drawDendrogram(tree, selection, screen.request(layout, 0.0), labelFont, none, 0,
                                                    canvas, "Squared Euclidic distance");
        scroll = g.contentHeight / 2;
    }
    state.counters["first_ms"] = static_cast<double>(first.nsecsElapsed()) / 1e6;
    for (auto _ : state) {
        screen.image.fill(Qt::white);
        QPainter painter(&screen.image);
        QPainterCanvas canvas(painter, screen.transform, windowForMapping(screen.mapping));
        canvas.useTextRuns(&screen.textRuns);
        canvas.joinFilledRects();
        benchmark::DoNotOptimize(drawDendrogram(tree, selection, screen.request(layout, scroll), labelFont, none, 0,
                                                canvas, "Squared Euclidic distance"));
    }
}

// The classic dendrogram of a chaining tree, repainted whole or in the part a menu closing
// over the window repaints (250 x 400 pixels near its top left corner).
void BM_DendrogramChained(benchmark::State& state, bool part) {
    const int n = static_cast<int>(state.range(0));
    const Dendrogram tree = chainedTree(n);
    const Selection selection = labelled(n);
    Screen screen;
    const FontSetting none;
    const FontSetting labelFont = makeLabelFont(none);
    const QRect menu(40, 40, 250, 400);
    const auto paint = [&] {
        QPainter painter(&screen.image);
        if (part) painter.setClipRect(menu);
        QPainterCanvas canvas(painter, screen.transform, windowForMapping(screen.mapping));
        canvas.useTextRuns(&screen.textRuns, part ? menu : QRect());
        benchmark::DoNotOptimize(
            drawDendrogram(tree, selection, screen.request(Layout::Classic, 0.0), labelFont, none, 0, canvas));
    };
    paint();
    for (auto _ : state) {
        screen.image.fill(Qt::white);
        paint();
    }
}

void BM_TableGraphic(benchmark::State& state, Layout layout, bool newFont = false) {
    const int n = static_cast<int>(state.range(0));
    constexpr int kDescriptors = 50;
    TableGraphic g;
    g.selection = labelled(n);
    g.selection.descriptorCount = kDescriptors;
    g.transformed = *HugeArray::matrix(kDescriptors, n);
    for (int d = 0; d < kDescriptors; ++d)
        for (int o = 0; o < n; ++o) g.transformed.At(d, o) = static_cast<float>((o * 7 + d * 13) % 97);
    findValueRange(g.transformed, kDescriptors, n, g.valueMin, g.valueMax);
    Screen screen;
    const FontSetting none;
    const FontSetting labelFont = makeLabelFont(none);
    TableLayoutInfo info;
    QElapsedTimer first;
    first.start();
    {
        QPainter painter(&screen.image);
        QPainterCanvas canvas(painter, screen.transform, windowForMapping(screen.mapping));
        canvas.useTextRuns(&screen.textRuns);
        canvas.joinFilledRects();
        drawTableGraphic(g, screen.request(layout, 0.0), labelFont, none, canvas, &info);
    }
    state.counters["first_ms"] = static_cast<double>(first.nsecsElapsed()) / 1e6;
    for (auto _ : state) {
        if (newFont) forgetFonts(screen.textRuns);
        screen.image.fill(Qt::white);
        QPainter painter(&screen.image);
        QPainterCanvas canvas(painter, screen.transform, windowForMapping(screen.mapping));
        canvas.useTextRuns(&screen.textRuns);
        canvas.joinFilledRects();
        benchmark::DoNotOptimize(
            drawTableGraphic(g, screen.request(layout, info.contentHeight / 2), labelFont, none, canvas));
    }
}

// n objects spread like the scores of a first and a weaker second axis.
ScatterViewData scatterOf(int n) {
    ScatterViewData v;
    v.selection = labelled(n);
    v.ordination = *allocateOrdination(4, n);
    std::mt19937 random(2026);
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

void BM_Scatter(benchmark::State& state, Layout layout, bool newFont = false) {
    const ScatterViewData view = scatterOf(static_cast<int>(state.range(0)));
    Screen screen;
    const FontSetting none;
    const FontSetting labelFont = makeLabelFont(none);
    QElapsedTimer first;
    first.start();
    {
        QPainter painter(&screen.image);
        QPainterCanvas canvas(painter, screen.transform, windowForMapping(screen.mapping));
        canvas.useTextRuns(&screen.textRuns);
        canvas.joinFilledRects();
        drawScatter(view, screen.request(layout, 0.0), labelFont, none, canvas);
    }
    state.counters["first_ms"] = static_cast<double>(first.nsecsElapsed()) / 1e6;
    int shown = 0;
    for (auto _ : state) {
        if (newFont) forgetFonts(screen.textRuns);
        screen.image.fill(Qt::white);
        QPainter painter(&screen.image);
        QPainterCanvas canvas(painter, screen.transform, windowForMapping(screen.mapping));
        canvas.useTextRuns(&screen.textRuns);
        canvas.joinFilledRects();
        shown = drawScatter(view, screen.request(layout, 0.0), labelFont, none, canvas).labelsShown;
    }
    state.counters["labels"] = shown;
}

// A repaint of an unchanged readable scatter window (the rubber band of a zoom being dragged):
// the labels' places come from the window's cache.
void BM_ScatterRepaint(benchmark::State& state) {
    const ScatterViewData view = scatterOf(static_cast<int>(state.range(0)));
    Screen screen;
    const FontSetting none;
    const FontSetting labelFont = makeLabelFont(none);
    ScatterLabelCache cache;
    int shown = 0;
    for (auto _ : state) {
        screen.image.fill(Qt::white);
        QPainter painter(&screen.image);
        QPainterCanvas canvas(painter, screen.transform, windowForMapping(screen.mapping));
        canvas.useTextRuns(&screen.textRuns);
        canvas.joinFilledRects();
        shown = drawScatter(view, screen.request(Layout::Readable, 0.0), labelFont, none, canvas, {}, &cache)
                    .labelsShown;
    }
    state.counters["labels"] = shown;
}

// A repaint of a window whose drawing changed, as the window makes it: the layout runs into a
// recorder whose metrics come from the window's image, then the record is drawn into the image
// filled with the background. What a window does besides (comparing the record with its last
// one, copying the image out) is left out.
enum class View { Table, Dendrogram, Scatter };

void BM_WindowRepaint(benchmark::State& state, View view, Layout layout, bool newFont = false) {
    const int n = static_cast<int>(state.range(0));
    constexpr int kDescriptors = 50;
    TableGraphic table;
    Dendrogram tree;
    ScatterViewData scatter;
    Selection selection = labelled(n);
    if (view == View::Table) {
        table.selection = selection;
        table.selection.descriptorCount = kDescriptors;
        table.transformed = *HugeArray::matrix(kDescriptors, n);
        for (int d = 0; d < kDescriptors; ++d)
            for (int o = 0; o < n; ++o) table.transformed.At(d, o) = static_cast<float>((o * 7 + d * 13) % 97);
        findValueRange(table.transformed, kDescriptors, n, table.valueMin, table.valueMax);
    } else if (view == View::Dendrogram) {
        tree = chainedTree(n);
    } else {
        scatter = scatterOf(n);
    }
    Screen screen;
    const FontSetting none;
    const FontSetting labelFont = makeLabelFont(none);
    ScatterLabelCache labelCache;
    const auto draw = [&](Canvas& canvas) {
        const DrawRequest request = screen.request(layout, 0.0);
        if (view == View::Table) drawTableGraphic(table, request, labelFont, none, canvas);
        else if (view == View::Dendrogram) drawDendrogram(tree, selection, request, labelFont, none, 0, canvas);
        else drawScatter(scatter, request, labelFont, none, canvas, {}, &labelCache);
    };
    double recordNs = 0.0;
    const auto repaint = [&] {
        QElapsedTimer t;
        t.start();
        PaintRecord record;
        {
            QPainter query(&screen.image);
            QPainterCanvas queryCanvas(query, screen.transform, windowForMapping(screen.mapping));
            PaintRecorder recorder(queryCanvas, record);
            draw(recorder);
        }
        recordNs += static_cast<double>(t.nsecsElapsed());
        screen.image.fill(Qt::white);
        QPainter painter(&screen.image);
        QPainterCanvas canvas(painter, screen.transform, windowForMapping(screen.mapping));
        canvas.useTextRuns(&screen.textRuns);
        canvas.joinFilledRects();
        record.replay(canvas);
    };
    repaint();
    recordNs = 0.0;
    for (auto _ : state) {
        if (newFont) {
            state.PauseTiming();
            forgetFonts(screen.textRuns);
            state.ResumeTiming();
        }
        repaint();
    }
    state.counters["record_ms"] = benchmark::Counter(recordNs / 1e6, benchmark::Counter::kAvgIterations);
}

// Glyph coverage blended over an image as the raster engine blends it, four and eight pixels
// at a time (Direct) and one at a time with the engine's own function (Plain): maps of 10 x 16
// pixels, a glyph's at 21 pixels, placed over one another in a column as the classic table
// graphic's labels fall, black over white.
void BM_BlendCoverage(benchmark::State& state, bool direct) {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    constexpr int kMapWidth = 10, kMapHeight = 16, kMapStride = 12, kMaps = 20000;
    std::mt19937 random(2026);
    std::vector<uchar> map(static_cast<std::size_t>(kMapStride * kMapHeight));
    for (uchar& a : map) a = random() % 3 == 0 ? 0 : random() % 3 == 0 ? 255 : static_cast<uchar>(random());
    const qsizetype stride = image.bytesPerLine() / 4;
    for (auto _ : state) {
        image.fill(Qt::white);
        auto* pixels = reinterpret_cast<quint32*>(image.bits());
        for (int k = 0; k < kMaps; ++k) {
            quint32* at = pixels + stride * (k * (kHeight - kMapHeight) / kMaps) + 40 + k % 7;
            if (direct) blendCoverage(at, stride, map.data(), kMapStride, kMapWidth, kMapHeight, 0xff000000u);
            else blendCoveragePlain(at, stride, map.data(), kMapStride, kMapWidth, kMapHeight, 0xff000000u);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kMaps * kMapWidth * kMapHeight);
}

BENCHMARK_CAPTURE(BM_Dendrogram, Readable, Layout::Readable)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Dendrogram, Classic, Layout::Classic)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DendrogramChained, Whole, false)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DendrogramChained, Part, true)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TableGraphic, Readable, Layout::Readable)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TableGraphic, Classic, Layout::Classic)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scatter, Readable, Layout::Readable)
    ->Arg(150)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScatterRepaint)->Arg(150)->Arg(1000)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scatter, Classic, Layout::Classic)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowRepaint, TableClassic, View::Table, Layout::Classic)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowRepaint, DendrogramClassic, View::Dendrogram, Layout::Classic)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowRepaint, ScatterClassic, View::Scatter, Layout::Classic)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowRepaint, ScatterReadable, View::Scatter, Layout::Readable)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
// The first paint in a font the window has not drawn in yet (after its height changed): every
// repaint lays the labels' glyphs out anew.
BENCHMARK_CAPTURE(BM_WindowRepaint, TableClassicNewFont, View::Table, Layout::Classic, true)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowRepaint, DendrogramClassicNewFont, View::Dendrogram, Layout::Classic, true)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowRepaint, ScatterClassicNewFont, View::Scatter, Layout::Classic, true)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TableGraphic, ClassicNewFont, Layout::Classic, true)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scatter, ClassicNewFont, Layout::Classic, true)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Scatter, ReadableNewFont, Layout::Readable, true)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BlendCoverage, Direct, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BlendCoverage, Plain, false)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
