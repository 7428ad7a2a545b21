// How long the desktop program keeps the user waiting while a large cluster analysis runs. The
// real program's classes run offscreen (or under an X server with QT_QPA_PLATFORM=xcb): a table
// of 20,000 objects by 50 descriptors is opened as File > Open opens it, its table graphic stays
// open beside the analysis (drawn once before it starts), and single linkage on Euclidic
// distances is chosen from the event loop. A 5 ms timer ticks all along, and the Graph menu is opened again and again; reported
// are the longest gap between ticks in each phase of the analysis (from its progress captions)
// and the longest wait for the menu. Then the repaints of the table graphic, the dendrogram and
// a scatter of the same table are timed: a whole repaint of the maximised window, a repaint of
// a part of it, and the first paint after the window's height changed. Each runs in both layouts: Readable, and
// Classic as the setting [Display] ClassicLayout=1 draws it. The phase "start" is the work before
// the first caption (the selection, the transformed copy and the triangle's allocation).
//
// usage: interface_bench [--benchmark_...]   TAMIX_INTERFACE_OBJECTS sets the object count;
// TAMIX_INTERFACE_REDRAW=1 has every repaint draw anew instead of showing the image of the
// latest one when nothing changed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QTimer>

#include "gui/cluster/class_view.h"
#include "support/caption_script.h"
#include "support/shell_session.h"

namespace {

using namespace tamix;
using C = CommandId;

int objectCount() {
    const char* n = std::getenv("TAMIX_INTERFACE_OBJECTS");
    return n && std::atoi(n) > 1 ? std::atoi(n) : 20000;
}

AnalysisView* viewOf(QMdiSubWindow* w) {
    auto* f = qobject_cast<CTamixFrame*>(w);
    return f ? f->view() : nullptr;
}

// Chooses the command from the event loop, as a menu item is chosen, and returns once it is done.
void chooseInEventLoop(ShellSession& s, C command) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        s.run(command);
        loop.quit();
    });
    loop.exec();
}

// Milliseconds of one synchronous repaint of the window's view, or of a part of it (the part a
// menu closing over it uncovers).
double repaintMs(QMdiSubWindow* w, bool part = false) {
    AnalysisView* v = viewOf(w);
    if (!v) return -1.0;
    const QSize size = v->viewport()->size();
    QElapsedTimer t;
    t.start();
    if (part) v->viewport()->repaint(QRect(size.width() / 7, size.height() / 5, size.width() / 3, size.height() / 4));
    else v->viewport()->repaint();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The repaints of a window, maximised: whole, of a part, and once its contents changed (the
// window a little lower, which draws its labels in a font of another size: the first paint in
// that font).
void timeRepaints(benchmark::State& state, QMdiSubWindow* w, const std::string& name) {
    w->showMaximized();
    QCoreApplication::processEvents();
    state.counters["repaint_" + name + "_ms"] = repaintMs(w);
    state.counters["part_" + name + "_ms"] = repaintMs(w, true);
    w->showNormal();
    QCoreApplication::processEvents();
    w->resize(w->width(), w->height() - 37);
    state.counters["new_font_" + name + "_ms"] = repaintMs(w);
    w->showMaximized();
    QCoreApplication::processEvents();
}

void BM_ClusterAnalysisStalls(benchmark::State& state, Layout layout) {
    const int n = objectCount();
    for (auto _ : state) {
        ShellSession s;
        s.start(layout == Layout::Classic ? QByteArray("[Display]\nClassicLayout=1\n") : QByteArray());
        const QString path = s.path(QStringLiteral("big.tab"));
        ShellSession::writeFile(path, test::generatedTable(n, 50, 2024));
        if (!s.app->openDocumentFile(path)) {
            state.SkipWithError("the table did not open");
            return;
        }
        QMdiSubWindow* table = s.frame().activeFrame();
        // The table shows as File > Open leaves it before anything else is chosen: drawn once,
        // its labels' glyphs laid out (first_paint_table_ms).
        QElapsedTimer firstPaint;
        firstPaint.start();
        QCoreApplication::processEvents();
        state.counters["first_paint_table_ms"] = static_cast<double>(firstPaint.nsecsElapsed()) / 1e6;
        s.run(C::Euclidic);
        QMenu* graphMenu = s.frame().menu(QStringLiteral("&Graph"));

        // The phase is the head of the latest caption: "Resemblance", "Agglomeration", and
        // "drawing" once the analysis has ended until the command returns.
        std::string phase = "start";
        std::map<std::string, qint64> longestGap;
        QObject::connect(&s.frame(), &QWidget::windowTitleChanged, &s.frame(), [&](const QString& caption) {
            if (caption.startsWith(QStringLiteral("TAMIX: Resemblance"))) phase = "resemblance";
            else if (caption.startsWith(QStringLiteral("TAMIX: Agglomeration"))) phase = "agglomeration";
            else if (phase == "agglomeration") phase = "drawing";
        });
        QElapsedTimer sinceTick;
        std::string tickPhase;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            // A gap counts in the phase it began in: that is where the program stopped serving.
            if (sinceTick.isValid()) longestGap[tickPhase] = std::max(longestGap[tickPhase], sinceTick.elapsed());
            tickPhase = phase;
            sinceTick.start();
        });
        // The menu: asked for, timed until it shows, closed, asked for again.
        QElapsedTimer menuAsked;
        qint64 longestMenu = 0;
        int menus = 0;
        QObject::connect(graphMenu, &QMenu::aboutToShow, [&] {
            if (!menuAsked.isValid()) return;
            longestMenu = std::max(longestMenu, menuAsked.elapsed());
            menuAsked.invalidate();
            ++menus;
            QTimer::singleShot(20, graphMenu, [&] { graphMenu->hide(); });
        });
        QTimer menuOpener;
        menuOpener.setInterval(60);
        QObject::connect(&menuOpener, &QTimer::timeout, [&] {
            if (menuAsked.isValid() || graphMenu->isVisible()) return;
            // Asked for now, served when the event loop next runs.
            menuAsked.start();
            QTimer::singleShot(0, graphMenu, [&] { graphMenu->popup(s.frame().mapToGlobal(QPoint(40, 40))); });
        });

        QElapsedTimer whole;
        whole.start();
        ticker.start();
        menuOpener.start();
        s.frame().mdiArea()->setActiveSubWindow(table);
        chooseInEventLoop(s, C::SingleLinkage);
        ticker.stop();
        menuOpener.stop();
        graphMenu->hide();
        QMdiSubWindow* cluster = s.frame().activeFrame();
        const double analysisSeconds = static_cast<double>(whole.elapsed()) / 1e3;

        state.counters["objects"] = n;
        state.counters["analysis_s"] = analysisSeconds;
        for (const char* p : {"start", "resemblance", "agglomeration", "drawing"})
            state.counters[std::string("gap_") + p + "_ms"] = static_cast<double>(longestGap[p]);
        state.counters["menu_longest_ms"] = static_cast<double>(longestMenu);
        state.counters["menus_shown"] = menus;

        // The repaints of each kind of view, each maximised as the user would look at it.
        timeRepaints(state, table, "table");
        if (cluster && cluster != table) timeRepaints(state, cluster, "dendrogram");
        s.frame().mdiArea()->setActiveSubWindow(table);
        chooseInEventLoop(s, C::PrincipalComponents);
        QMdiSubWindow* scatter = s.frame().activeFrame();
        if (scatter && scatter != table && scatter != cluster) timeRepaints(state, scatter, "scatter");
        s.quit();
    }
}

BENCHMARK_CAPTURE(BM_ClusterAnalysisStalls, Readable, Layout::Readable)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ClusterAnalysisStalls, Classic, Layout::Classic)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (qEnvironmentVariableIntValue("TAMIX_INTERFACE_REDRAW") == 1) AnalysisView::setReusePictures(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
