// A cluster window on a large table: while its analysis runs the program keeps answering (timers
// fire, a menu opens, another window repaints), and closing the window in the middle of the
// agglomeration ends the analysis and leaves the program as it was. How long each wait is
// gets printed but not judged here: bench/interface_bench measures it.
//
// The steps are played from the main window's caption, as in the window stress test: once the
// running analysis has shown a few progress captions, the next step is posted and comes out of
// the event loop as the user's next click would.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "gui/cluster/class_view.h"
#include "support/caption_script.h"
#include "support/gui_steps.h"
#include "support/shell_session.h"

using namespace tamix;
using C = CommandId;

namespace {

using tamix::test::CaptionScript;
using tamix::test::generatedTable;

// The sanitizers make every pair many times dearer; a smaller table keeps that build quick and
// still gives an analysis that runs for many progress captions.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kObjects = 6000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr int kObjects = 6000;
#else
constexpr int kObjects = 20000;
#endif
#else
constexpr int kObjects = 20000;
#endif
constexpr int kDescriptors = 5;

// Calls back on every paint of the watched widget.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* widget, std::function<void()> painted) : m_painted(std::move(painted)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) m_painted();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_painted;
};

AnalysisView* viewOf(QMdiSubWindow* w) {
    auto* f = qobject_cast<CTamixFrame*>(w);
    return f ? f->view() : nullptr;
}
bool computing(QMdiSubWindow* w) {
    auto* c = qobject_cast<CClassView*>(viewOf(w));
    return c && c->computing();
}

// One round of "does the program still answer": a zero timer, a menu opening and a repaint of
// another window, each asked for at once and each timed until it comes.
struct Probe {
    QElapsedTimer asked;
    qint64 timerMs = -1;
    qint64 menuMs = -1;
    qint64 paintMs = -1;
    bool timerWhileComputing = false;
    bool menuWhileComputing = false;
    bool paintWhileComputing = false;

    void check(test::Faults& faults, const char* when) const {
        const QString w = QLatin1String(when);
        faults.expect(timerMs >= 0 && timerWhileComputing,
                      QStringLiteral("%1: zero timer after %2 ms").arg(w).arg(timerMs));
        faults.expect(menuMs >= 0 && menuWhileComputing,
                      QStringLiteral("%1: menu shown after %2 ms").arg(w).arg(menuMs));
        faults.expect(paintMs >= 0 && paintWhileComputing,
                      QStringLiteral("%1: other window painted after %2 ms").arg(w).arg(paintMs));
    }
};

void activate(ShellSession& s, QMdiSubWindow* w) { s.frame().mdiArea()->setActiveSubWindow(w); }

}  // namespace

class LargeClusterTest : public QObject {
    Q_OBJECT
private slots:
    void clusterWindowAnswersAndClosesDuringALargeAnalysis();
};

void LargeClusterTest::clusterWindowAnswersAndClosesDuringALargeAnalysis() {
    qInfo("%d objects by %d descriptors", kObjects, kDescriptors);
    ShellSession s;
    s.start();
    QVERIFY(QTest::qWaitForWindowExposed(&s.frame()));
    // The small table: its window is repainted during the analysis and is analysed afterwards.
    QVERIFY(s.app->openDocumentFile(QStringLiteral(TAMIX_EXAMPLES "/dune.tab")));
    const QPointer<QMdiSubWindow> small = s.frame().activeFrame();
    QVERIFY(small);
    const QString bigPath = s.path(QStringLiteral("big.tab"));
    ShellSession::writeFile(bigPath, generatedTable(kObjects, kDescriptors, 2024));
    QVERIFY(s.app->openDocumentFile(bigPath));
    s.run(C::Euclidic);
    const QPointer<QMdiSubWindow> bigTable = s.frame().activeFrame();
    QVERIFY(bigTable && bigTable != small);
    QMenu* graphMenu = s.frame().menu(QStringLiteral("&Graph"));
    QVERIFY(graphMenu);

    test::Faults faults;
    QPointer<QMdiSubWindow> cluster;
    bool closed = false;
    Probe probes[2];
    Probe* probing = nullptr;

    // Every caption: the progress ones only before the close, and the gaps between them.
    QStringList captionsAfterClose;
    bool sawResemblance = false;
    bool sawAgglomeration = false;
    QElapsedTimer sinceCaption;
    qint64 maxCaptionGap = 0;
    QElapsedTimer sinceClose;
    qint64 closeToIdleMs = -1;
    connect(&s.frame(), &QWidget::windowTitleChanged, this, [&](const QString& caption) {
        if (closed) {
            if (caption == QStringLiteral("TAMIX")) {
                if (closeToIdleMs < 0) closeToIdleMs = sinceClose.elapsed();
            } else {
                captionsAfterClose << caption;
            }
            return;
        }
        // The first progress caption comes from inside the new window's first update.
        if (!cluster) cluster = s.frame().activeFrame();
        if (caption.startsWith(QStringLiteral("TAMIX: Resemblance"))) sawResemblance = true;
        if (caption.startsWith(QStringLiteral("TAMIX: Agglomeration"))) {
            faults.expect(sawResemblance, QStringLiteral("agglomeration before resemblance"));
            sawAgglomeration = true;
        }
        if (sinceCaption.isValid()) maxCaptionGap = std::max(maxCaptionGap, sinceCaption.elapsed());
        sinceCaption.start();
    });

    // A timer that ticks all along: the longest wait between its ticks while the analysis runs
    // is how long the program could have kept the user waiting.
    QTimer ticker;
    ticker.setInterval(10);
    QElapsedTimer sinceTick;
    bool agglomerationTickStarted = false;
    qint64 maxTickGap = 0;
    qint64 maxAgglomerationTickGap = 0;
    int ticksWhileComputing = 0;
    int ticksWhileAgglomerating = 0;
    connect(&ticker, &QTimer::timeout, this, [&] {
        const bool running = !closed && computing(cluster);
        if (running && sinceTick.isValid()) {
            const qint64 gap = sinceTick.elapsed();
            maxTickGap = std::max(maxTickGap, gap);
            ++ticksWhileComputing;
            // A gap that ends in the agglomeration but began in the resemblance counts there.
            if (agglomerationTickStarted) {
                maxAgglomerationTickGap = std::max(maxAgglomerationTickGap, gap);
                ++ticksWhileAgglomerating;
            }
        }
        agglomerationTickStarted = running && sawAgglomeration;
        if (running) sinceTick.start();
        else sinceTick.invalidate();
    });

    connect(graphMenu, &QMenu::aboutToShow, this, [&] {
        if (!probing || probing->menuMs >= 0) return;
        probing->menuMs = probing->asked.elapsed();
        probing->menuWhileComputing = computing(cluster);
    });
    QVERIFY(viewOf(small));
    QWidget* smallViewport = viewOf(small)->viewport();
    PaintWatch paints(smallViewport, [&] {
        if (!probing || probing->paintMs >= 0) return;
        probing->paintMs = probing->asked.elapsed();
        probing->paintWhileComputing = computing(cluster);
    });
    const auto startProbe = [&](Probe& p) {
        probing = &p;
        p.asked.start();
        QTimer::singleShot(0, this, [&p, &cluster] {
            p.timerMs = p.asked.elapsed();
            p.timerWhileComputing = computing(cluster);
        });
        graphMenu->popup(s.frame().mapToGlobal(QPoint(40, 40)));
        smallViewport->update();
    };

    CaptionScript script(&s.frame());
    script.add(
        [&] {
            faults.expect(computing(cluster), QStringLiteral("no cluster window computing"));
            // Window > Tile, so that the small table's window shows beside the cluster window.
            s.run(C::WindowTileHorz);
            faults.expect(smallViewport->isVisible(), QStringLiteral("the small table's window is hidden"));
            startProbe(probes[0]);
        },
        "TAMIX: Resemblance");
    script.add(
        [&] {
            graphMenu->hide();
            faults.expect(computing(cluster), QStringLiteral("the analysis ended before the agglomeration"));
            startProbe(probes[1]);
        },
        "TAMIX: Agglomeration");
    script.add(
        [&] {
            graphMenu->hide();
            probing = nullptr;
            faults.expect(computing(cluster), QStringLiteral("the analysis ended before the close"));
            if (!cluster) return;
            closed = true;
            sinceClose.start();
            cluster->close();
        },
        "TAMIX: Agglomeration", 10);

    ticker.start();
    activate(s, bigTable);
    test::chooseInEventLoop(s, C::SingleLinkage);
    const qint64 commandReturnedMs = sinceClose.isValid() ? sinceClose.elapsed() : -1;
    ticker.stop();

    qInfo("longest wait between ticks while computing: %lld ms (%d ticks)", maxTickGap, ticksWhileComputing);
    qInfo("longest wait between ticks while agglomerating: %lld ms (%d ticks)", maxAgglomerationTickGap,
          ticksWhileAgglomerating);
    qInfo("longest wait between progress captions: %lld ms", maxCaptionGap);
    for (int i = 0; i < 2; ++i)
        qInfo("probe %d: zero timer %lld ms, menu %lld ms, repaint %lld ms", i, probes[i].timerMs, probes[i].menuMs,
              probes[i].paintMs);
    qInfo("close to caption \"TAMIX\": %lld ms, to the command's return: %lld ms", closeToIdleMs, commandReturnedMs);

    QVERIFY2(script.finished(), qPrintable(script.progress()));
    QVERIFY2(faults.seen.isEmpty(), qPrintable(faults.text()));
    QVERIFY(sawResemblance);
    QVERIFY(sawAgglomeration);
    probes[0].check(faults, "during the resemblance");
    probes[1].check(faults, "during the agglomeration");
    QVERIFY2(faults.seen.isEmpty(), qPrintable(faults.text()));
    QVERIFY(ticksWhileComputing > 0);
    QVERIFY(ticksWhileAgglomerating > 0);

    // The close ended the analysis: no progress caption after it, the caption back as it is
    // between analyses, the window gone and nothing else touched.
    QVERIFY2(captionsAfterClose.isEmpty(), qPrintable(captionsAfterClose.join(QStringLiteral(", "))));
    QVERIFY(closeToIdleMs >= 0);
    QCOMPARE(s.frame().windowTitle(), QStringLiteral("TAMIX"));
    test::settle();
    QVERIFY(!cluster);
    QVERIFY(bigTable && small);
    QCOMPARE(s.windows().size(), 2);
    QCOMPARE(s.ui->messages.size(), std::size_t(0));
    QCOMPARE(s.ui->unexpected, 0);
    QVERIFY(!QGuiApplication::overrideCursor());

    // The program goes on: a small analysis on the other document runs to its end.
    activate(s, small);
    test::chooseInEventLoop(s, C::SingleLinkage);
    auto* v = qobject_cast<CClassView*>(s.activeView());
    QVERIFY(v && v->built());
    QCOMPARE(s.activeTitle(), QStringLiteral("dune:rSiEu"));
    QCOMPARE(s.windows().size(), 3);
    QCOMPARE(s.frame().windowTitle(), QStringLiteral("TAMIX"));
    QCOMPARE(s.ui->messages.size(), std::size_t(0));
    QCOMPARE(s.ui->unexpected, 0);
}

QTEST_MAIN(LargeClusterTest)
#include "large_cluster_test.moc"
