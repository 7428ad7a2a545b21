// The cluster window as a user meets it: every strategy from the Graph menu with a distance and
// a similarity, the captions of the work and the window's title, the geometry a paint leaves,
// the cut line dragged with the mouse, the press that activates a window, the zoom on a branch,
// the Facts reports (the Result report byte for byte as tamix-batch writes it), the windows
// opened from a cluster window, and windows, documents and the program closed while a large
// analysis runs.
//
// With TAMIX_CLUSTER_SCREENSHOT set to a path, screenshotOfIris saves a picture of a cluster
// window on the iris example with a cut line there (run it under xvfb-run with
// QT_QPA_PLATFORM=xcb to see what a user sees).
#include <cmath>

#include <QMenu>
#include <QPrinter>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "core/cluster/agglomerate.h"
#include "gui/cluster/class_view.h"
#include "core/cluster/cluster_pipeline.h"
#include "core/document/selection_ops.h"
#include "gui/document/tamix_doc.h"
#include "core/base/coord.h"
#include "support/batch_runs.h"
#include "support/caption_script.h"
#include "support/shell_session.h"
#include "gui/tableview/tamix_view.h"

using namespace tamix;
using C = CommandId;

namespace {

using tamix::test::generatedTable;

// Eight objects by four descriptors. d1 places A..E at 1, 2, 4, 7, 11 and F..H at 100, 101,
// 103; d2 and d4 are 0 for A..E only; d3 is 1 everywhere. Euclidean distances: A-B 1, B-C 2,
// C-D 3, D-E 4, F-G 1, G-H 2, and E-F sqrt(89^2 + 5^2 + 1) = 89.15 between the groups. Single
// linkage cut at any height between 4 and 89 leaves the five-leaf branch A..E, whose zoom
// keeps d1 and d3.
constexpr char kBranches[] =
    "8\t4\r\n\r\n\td1\td2\td3\td4\t\r\n"
    "A\t1\t0\t1\t0\t\r\nB\t2\t0\t1\t0\t\r\nC\t4\t0\t1\t0\t\r\nD\t7\t0\t1\t0\t\r\nE\t11\t0\t1\t0\t\r\n"
    "F\t100\t5\t1\t1\t\r\nG\t101\t5\t1\t1\t\r\nH\t103\t5\t1\t1\t\r\n";

// n objects by m descriptors of small pseudo-random integers.
CClassView* clusterView(AnalysisView* v) { return qobject_cast<CClassView*>(v); }

// Every caption the main window shows, in order.
class CaptionLog : public QObject {
public:
    explicit CaptionLog(QWidget* w) : m_window(w) { w->installEventFilter(this); }
    ~CaptionLog() override {
        if (m_window) m_window->removeEventFilter(this);
    }
    QStringList seen;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::WindowTitleChange) seen << static_cast<QWidget*>(o)->windowTitle();
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

QString openTable(ShellSession& s, const QString& name, const QByteArray& text) {
    const QString path = s.path(name);
    ShellSession::writeFile(path, text);
    return path;
}

// Opens a cluster window with the strategy; the flexible strategy's value dialog is confirmed.
CClassView* openCluster(ShellSession& s, C strategy) {
    if (strategy == C::FlexibleStrategy) s.ui->onDialog([](QDialog& d) { ScriptedUi::clickOk(d); });
    s.run(strategy);
    return clusterView(s.activeView());
}

void paint(AnalysisView* v) {
    v->viewport()->repaint();
    QCoreApplication::processEvents();
}

// The viewport pixel of a logical point, and the logical point the view reads there.
QPoint devicePoint(const AnalysisView* v, double x, double y) {
    return v->deviceTransform().map(QPointF(x, y)).toPoint();
}
Point logicalAt(const AnalysisView* v, QPoint p) {
    const QPointF l = v->deviceTransform().inverted().map(QPointF(p));
    return Point{roundHalfAway(l.x()), roundHalfAway(l.y())};
}

// The viewport pixel in the middle of the tree's height at the logical x.
QPoint treePoint(const CClassView* v, double x) {
    const DendrogramGeometry& g = v->geometry();
    return devicePoint(v, x, (g.leafTop + g.axisY) / 2.0);
}

// The columns in which two pictures differ; empty when they are the same.
QList<int> differingColumns(const QImage& a, const QImage& b) {
    QList<int> columns;
    for (int x = 0; x < a.width(); ++x)
        for (int y = 0; y < a.height(); ++y)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                columns << x;
                break;
            }
    return columns;
}

void showWindow(ShellSession& s) {
    s.frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.frame()));
}

}  // namespace

class ClassViewTest : public QObject {
    Q_OBJECT
private slots:
    void everyStrategyWithADistanceAndASimilarity();
    void takesTheSettingsAsTheyWereWhenItOpened();
    void tooFewObjectsLeaveAnEmptyWindow();
    void dragsTheCutLine();
    void thePressThatActivatesAWindowStartsNoDrag();
    void zoomsOnTheBranchUnderThePointer();
    void writesTheReportsInLeafOrder();
    void opensTableWindowsInLeafOrder();
    void printsAndCopiesTheDendrogram();
    void closingDuringAnAnalysisCancelsIt();
    void screenshotOfIris();
};

void ClassViewTest::everyStrategyWithADistanceAndASimilarity() {
    ShellSession s;
    s.start();
    showWindow(s);
    QVERIFY(s.app->openDocumentFile(QStringLiteral(TAMIX_EXAMPLES "/dune.tab")));
    struct Coefficient {
        C id;
        const char* code;
        bool similarity;
    };
    const Coefficient coefficients[] = {{C::Euclidic, "Eu", false}, {C::PercentageSimilarity, "Ps", true}};
    const C strategies[] = {C::SingleLinkage, C::CompleteLinkage, C::AverageLinkage, C::WeightedAverage,
                            C::Centroid,      C::Median,          C::Ward,           C::FlexibleStrategy};
    const char* codes[] = {"Si", "Co", "Av", "Aw", "Ce", "Me", "Wa", "Fl"};
    AnalysisView* table = s.activeView();
    for (const Coefficient& c : coefficients) {
        s.run(c.id);
        QCOMPARE(commandOf(s.settings().resemblance), c.id);
        for (int i = 0; i < 8; ++i) {
            // Centroid, median, Ward and flexible need distances: grey with a similarity.
            if (c.similarity && i >= 4) {
                const int windows = s.windows().size();
                QVERIFY(!s.enabled(strategies[i]));
                s.run(strategies[i]);
                QCOMPARE(s.windows().size(), windows);
                continue;
            }
            const QString name = QStringLiteral("dune:r%1%2").arg(QLatin1String(codes[i]), QLatin1String(c.code));
            s.frame().mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(table->parentWidget()));
            CaptionLog captions(&s.frame());
            CClassView* v = openCluster(s, strategies[i]);
            QVERIFY2(v, qPrintable(name));
            QVERIFY2(v->built(), qPrintable(name));
            QCOMPARE(s.activeTitle(), name);
            QCOMPARE(s.frame().windowTitle(), QStringLiteral("TAMIX"));
            // The resemblance's captions, then the agglomeration's, then "TAMIX".
            const QStringList& seen = captions.seen;
            QVERIFY2(seen.size() > 3, qPrintable(name));
            QCOMPARE(seen.first(), QStringLiteral("TAMIX: Resemblance 0%"));
            QCOMPARE(seen.last(), QStringLiteral("TAMIX"));
            const qsizetype agglomeration = seen.indexOf(QStringLiteral("TAMIX: Agglomeration 0%"));
            QVERIFY2(agglomeration > 0, qPrintable(name));
            for (qsizetype k = 0; k + 1 < seen.size(); ++k)
                QVERIFY2(seen[k].startsWith(k < agglomeration ? QStringLiteral("TAMIX: Resemblance ")
                                                              : QStringLiteral("TAMIX: Agglomeration ")),
                         qPrintable(seen[k]));

            // The same analysis made by the core with the same settings.
            OptionSettings settings = s.settings();
            auto full = makeFullSelection(v->document().table(), settings);
            QVERIFY(full);
            auto expected = runClusterAnalysis(*full, settings, nullptr);
            QVERIFY(expected);
            QCOMPARE(v->data().dendrogram.merges, expected->dendrogram.merges);
            QCOMPARE(v->data().dendrogram.leafOrder, expected->dendrogram.leafOrder);
            QCOMPARE(v->data().selection.labels, expected->selection.labels);
            QCOMPARE(v->selection().objectCount, 30);
            QCOMPARE(v->selection().similarity, std::int16_t(c.similarity ? 1 : 0));
            QCOMPARE(v->selection().level, 0.0);

            paint(v);
            const DendrogramGeometry& g = v->geometry();
            const auto& merges = v->data().dendrogram.merges;
            QCOMPARE(g.frame, (DrawingFrame{0, 0, 1000, 1800}));
            QCOMPARE(v->lastFrame(), g.frame);
            QCOMPARE(g.similarity, std::int16_t(c.similarity ? 1 : 0));
            QCOMPARE(g.axisMin, c.similarity ? merges.back().height : merges.front().height);
            QCOMPARE(g.axisMax, c.similarity ? merges.front().height : merges.back().height);
            QCOMPARE(g.treeRight, heightToX(g, merges.back().height));
            QVERIFY(g.axisLeft > 0 && g.axisLeft < g.treeRight && g.treeRight <= g.axisRight);
            QVERIFY(g.leafTop > 0 && g.leafTop < g.axisY && g.axisY < 1000);
            QCOMPARE(g.cutX, Coord{0});
            // The first merge lies at the left, one margin from the axis's start.
            QCOMPARE(heightToX(g, merges.front().height),
                     Coord(g.axisLeft + roundHalfAway(g.axisScale * g.axisMargin)));
        }
    }
    QCOMPARE(s.windows().size(), 13);
    QCOMPARE(s.ui->unexpected, 0);
}

void ClassViewTest::takesTheSettingsAsTheyWereWhenItOpened() {
    ShellSession s;
    s.start();
    QVERIFY(s.app->openDocumentFile(openTable(s, QStringLiteral("gen.tab"), generatedTable(200, 5))));
    s.run(C::Euclidic);
    // While the analysis lets events run, the user chooses another coefficient, orientation
    // and strategy; they belong to the next window.
    bool changedDuringTheWork = false;
    QTimer::singleShot(0, &s.frame(), [&] {
        changedDuringTheWork = s.frame().windowTitle().startsWith(QStringLiteral("TAMIX: "));
        s.run(C::Correlation);
        s.run(C::ColumnAnalysis);
        applyStrategyCommand(s.settings(), C::CompleteLinkage);
    });
    CClassView* v = openCluster(s, C::AverageLinkage);
    QVERIFY(changedDuringTheWork);
    QVERIFY(v && v->built());
    QCOMPARE(s.activeTitle(), QStringLiteral("gen:rAvEu"));
    QCOMPARE(v->selection().objectCount, 200);
    QCOMPARE(v->selection().similarity, std::int16_t(0));
    QCOMPARE(s.settings().resemblance, Coefficient::Correlation);
}

void ClassViewTest::tooFewObjectsLeaveAnEmptyWindow() {
    ShellSession s;
    s.start();
    showWindow(s);
    QVERIFY(s.app->openDocumentFile(testData("batch_1x2.tab")));
    CClassView* v = openCluster(s, C::SingleLinkage);
    QVERIFY(v);
    QVERIFY(!v->built());
    QCOMPARE(s.ui->messages.size(), std::size_t(1));
    QCOMPARE(s.ui->messages.back().text, QString::fromLatin1(kTooFewObjects));
    QCOMPARE(s.ui->messages.back().caption, QStringLiteral("TAMIX"));
    QCOMPARE(s.windows().size(), 2);
    QCOMPARE(s.frame().windowTitle(), QStringLiteral("TAMIX"));
    // Nothing is drawn: the picture is the empty window's, and nothing is there to report.
    const QImage before = v->viewport()->grab().toImage();
    paint(v);
    QCOMPARE(v->geometry().axisY, Coord{0});
    QVERIFY(!s.enabled(C::ResultReport));
    QTest::mouseClick(v->viewport(), Qt::RightButton, {}, QPoint(100, 100));
    QCOMPARE(s.windows().size(), 2);
    QCOMPARE(differingColumns(before, v->viewport()->grab().toImage()).size(), 0);
    QVERIFY(before.pixel(10, 10) == qRgb(255, 255, 255));
}

void ClassViewTest::dragsTheCutLine() {
    ShellSession s;
    s.start();
    // On the screen whole, so that the screen's pixels can be read back.
    s.frame().move(0, 0);
    s.frame().resize(780, 560);
    showWindow(s);
    QVERIFY(s.app->openDocumentFile(QStringLiteral(TAMIX_EXAMPLES "/dune.tab")));
    // The pixels of the line alone: the classic layout, where a cut colours no groups.
    s.run(C::ClassicLayout);
    QVERIFY(s.settings().classicLayout != 0);
    for (const C coefficient : {C::Euclidic, C::PercentageSimilarity}) {
        const bool similarity = coefficient == C::PercentageSimilarity;
        s.run(coefficient);
        QCOMPARE(commandOf(s.settings().resemblance), coefficient);
        s.frame().mdiArea()->setActiveSubWindow(s.windows().first());
        CClassView* v = openCluster(s, C::AverageLinkage);
        QVERIFY(v && v->built());
        s.frame().activeFrame()->move(0, 0);
        paint(v);
        const DendrogramGeometry g0 = v->geometry();
        const QImage plain = v->viewport()->grab().toImage();

        // The first press in the new window starts a drag, and the line follows the pointer
        // over the tree only.
        const QPoint a = treePoint(v, g0.axisLeft + (g0.treeRight - g0.axisLeft) * 0.3);
        const QPoint b = treePoint(v, g0.axisLeft + (g0.treeRight - g0.axisLeft) * 0.6);
        QTest::mousePress(v->viewport(), Qt::LeftButton, {}, a);
        QVERIFY(v->dragging());
        QCOMPARE(v->geometry().cutX, logicalAt(v, a).x);
        QTest::mouseMove(v->viewport(), b);
        QCOMPARE(v->geometry().cutX, logicalAt(v, b).x);
        const QList<int> moved = differingColumns(plain, v->viewport()->grab().toImage());
        QVERIFY(!moved.isEmpty());
        for (int x : moved) QVERIFY2(std::abs(x - b.x()) <= 1, "one line, at the pointer");

        // Below the axis: no line at all; back over the tree: one line again.
        const QPoint below = devicePoint(v, logicalAt(v, b).x, g0.axisY + 20);
        QTest::mouseMove(v->viewport(), below);
        QCOMPARE(v->geometry().cutX, Coord{0});
        QCOMPARE(differingColumns(plain, v->viewport()->grab().toImage()).size(), 0);
        QTest::mouseMove(v->viewport(), b);
        QCOMPARE(v->geometry().cutX, logicalAt(v, b).x);

        // Releasing over the tree fixes the level under the pointer.
        QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, b);
        QVERIFY(!v->dragging());
        const Coord bx = logicalAt(v, b).x;
        const double level = v->selection().level;
        QCOMPARE(level, xToHeight(v->geometry(), bx));
        QVERIFY(std::abs(heightToX(v->geometry(), level) - bx) <= 1);
        // Heights grow to the right for distances and shrink for similarities.
        const double atA = xToHeight(v->geometry(), logicalAt(v, a).x);
        QCOMPARE(v->selection().similarity, std::int16_t(similarity ? 1 : 0));
        QVERIFY(similarity ? atA > level : atA < level);
        if (similarity) QVERIFY(level < g0.axisMax && level > g0.axisMin);
        paint(v);
        QVERIFY(std::abs(v->geometry().cutX - bx) <= 1);
        const QList<int> fixed = differingColumns(plain, v->viewport()->grab().toImage());
        QVERIFY(!fixed.isEmpty());
        for (int x : fixed) QVERIFY(std::abs(x - b.x()) <= 1);

        // What the screen shows, of which only the strips the line left and entered were
        // repainted: one line, and nothing left behind.
        const auto screen = [&] {
            QCoreApplication::processEvents();
            const QPoint at = v->viewport()->mapTo(&s.frame(), QPoint(0, 0));
            return s.frame().screen()->grabWindow(s.frame().winId()).toImage().copy(QRect(at, v->viewport()->size()));
        };
        const QImage shownFixed = screen();
        QTest::mousePress(v->viewport(), Qt::LeftButton, {}, a);
        for (const QPoint& p : {b, below, a, treePoint(v, g0.axisLeft + 2), b}) {
            QTest::mouseMove(v->viewport(), p);
            QCoreApplication::processEvents();  // each move painted by itself, as a user's are
        }
        QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, b);
        QCOMPARE(screen().convertToFormat(QImage::Format_RGB32),
                 v->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32));
        QCOMPARE(screen().convertToFormat(QImage::Format_RGB32), shownFixed.convertToFormat(QImage::Format_RGB32));

        // A drag released outside the tree clears the cut.
        QTest::mousePress(v->viewport(), Qt::LeftButton, {}, a);
        QTest::mouseMove(v->viewport(), below);
        QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, below);
        QCOMPARE(v->selection().level, 0.0);
        paint(v);
        QCOMPARE(v->geometry().cutX, Coord{0});
        QCOMPARE(differingColumns(plain, v->viewport()->grab().toImage()).size(), 0);
    }
}

void ClassViewTest::thePressThatActivatesAWindowStartsNoDrag() {
    ShellSession s;
    s.start();
    showWindow(s);
    QVERIFY(s.app->openDocumentFile(QStringLiteral(TAMIX_EXAMPLES "/dune.tab")));
    CClassView* first = openCluster(s, C::SingleLinkage);
    s.frame().mdiArea()->setActiveSubWindow(s.windows().first());
    CClassView* second = openCluster(s, C::CompleteLinkage);
    QVERIFY(first && second && first != second);
    paint(first);
    paint(second);
    const auto middle = [](CClassView* v) {
        const DendrogramGeometry& g = v->geometry();
        return treePoint(v, (g.axisLeft + g.treeRight) / 2.0);
    };

    // The newly opened window: its first press drags.
    QTest::mousePress(second->viewport(), Qt::LeftButton, {}, middle(second));
    QVERIFY(second->dragging());
    QTest::mouseRelease(second->viewport(), Qt::LeftButton, {}, middle(second));
    QVERIFY(second->selection().level != 0.0);

    // The press that brings the other window to the front does not; the next one does.
    QTest::mousePress(first->viewport(), Qt::LeftButton, {}, middle(first));
    QCOMPARE(s.frame().activeFrame(), first->parentWidget());
    QVERIFY(!first->dragging());
    QTest::mouseRelease(first->viewport(), Qt::LeftButton, {}, middle(first));
    QCOMPARE(first->selection().level, 0.0);
    QTest::mousePress(first->viewport(), Qt::LeftButton, {}, middle(first));
    QVERIFY(first->dragging());
    QTest::mouseRelease(first->viewport(), Qt::LeftButton, {}, middle(first));
    QVERIFY(first->selection().level != 0.0);

    // A window brought to the front from the Window menu leaves the flag set: the next press
    // in a cluster window starts no drag, and only that one.
    s.frame().mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(second->parentWidget()));
    QVERIFY(s.app->suppressNextClick);
    QTest::mousePress(second->viewport(), Qt::LeftButton, {}, middle(second));
    QVERIFY(!second->dragging());
    QTest::mouseRelease(second->viewport(), Qt::LeftButton, {}, middle(second));
    QTest::mousePress(second->viewport(), Qt::LeftButton, {}, middle(second));
    QVERIFY(second->dragging());
    QTest::mouseRelease(second->viewport(), Qt::LeftButton, {}, middle(second));
}

void ClassViewTest::zoomsOnTheBranchUnderThePointer() {
    ShellSession s;
    s.start();
    showWindow(s);
    QVERIFY(s.app->openDocumentFile(openTable(s, QStringLiteral("branches.tab"), kBranches)));
    s.run(C::Euclidic);
    CClassView* source = openCluster(s, C::SingleLinkage);
    QVERIFY(source && source->built());
    QCOMPARE(s.activeTitle(), QStringLiteral("branches:rSiEu"));
    QCOMPARE(source->selection().labels, (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "H"}));
    paint(source);
    const DendrogramGeometry& g = source->geometry();
    // A point between two leaves' lines: leaf k's row, k from the top.
    const auto rowY = [&g](int k) { return g.leafTop + (k + 0.5) * g.leafStep; };
    const int windows = s.windows().size();

    // Cut at 1.5 next to F: the cluster of F and G, too small to zoom: no window opens.
    QTest::mouseClick(source->viewport(), Qt::RightButton, {}, devicePoint(source, heightToX(g, 1.5), rowY(5)));
    QCOMPARE(s.windows().size(), windows);
    QCOMPARE(s.app->zoomRequest.x, std::int16_t(0));

    // A release that reaches a window that is not the active one zooms nothing.
    s.frame().mdiArea()->setActiveSubWindow(s.windows().first());
    const QPoint atC = devicePoint(source, heightToX(g, 30.0), rowY(2));
    QMouseEvent release(QEvent::MouseButtonRelease, atC, source->viewport()->mapToGlobal(atC), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(source->viewport(), &release);
    QCOMPARE(s.windows().size(), windows);

    // Cut at 30 next to C: the five leaves A..E.
    s.frame().mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(source->parentWidget()));
    QTest::mouseClick(source->viewport(), Qt::RightButton, {}, atC);
    QCOMPARE(s.windows().size(), windows + 1);
    CClassView* zoom = clusterView(s.activeView());
    QVERIFY(zoom && zoom != source && zoom->built());
    QCOMPARE(s.app->zoomRequest.x, std::int16_t(0));
    QCOMPARE(s.activeTitle(), QStringLiteral("branches:rSiEu(Zoom)"));
    QCOMPARE(zoom->data().title, std::string("branches:rSiEu(Zoom)"));
    QCOMPARE(zoom->selection().objectCount, 5);
    QCOMPARE(zoom->selection().labels, (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    QCOMPARE(zoom->data().dendrogram.leafOrder, (std::vector<std::int16_t>{0, 1, 2, 3, 4}));
    QCOMPARE(zoom->data().dendrogram.merges,
             (std::vector<MergeStep>{{0, 1, 1.0f}, {0, 2, 2.0f}, {0, 3, 3.0f}, {0, 4, 4.0f}}));
    // d2 and d4 are zero for all of A..E.
    QCOMPARE(zoom->selection().descriptorCount, 2);
    QCOMPARE(zoom->selection().descriptorIndex, (std::vector<std::int16_t>{0, 2}));
    QCOMPARE(zoom->selection().similarity, std::int16_t(0));
    QCOMPARE(zoom->selection().level, 0.0);
    QCOMPARE(s.frame().windowTitle(), QStringLiteral("TAMIX"));

    // The zoom draws like any cluster window; a zoom of the zoom's A..D branch adds "(Zoom)".
    paint(zoom);
    const DendrogramGeometry& z = zoom->geometry();
    QCOMPARE(z.axisMin, 1.0f);
    QCOMPARE(z.axisMax, 4.0f);
    QTest::mouseClick(zoom->viewport(), Qt::RightButton, {},
                      devicePoint(zoom, heightToX(z, 3.5), z.leafTop + 1.5 * z.leafStep));
    CClassView* zoom2 = clusterView(s.activeView());
    QVERIFY(zoom2 && zoom2 != zoom && zoom2->built());
    QCOMPARE(s.activeTitle(), QStringLiteral("branches:rSiEu(Zoom)(Zoom)"));
    QCOMPARE(zoom2->selection().labels, (std::vector<std::string>{"A", "B", "C", "D"}));
    QCOMPARE(s.ui->unexpected, 0);
}

void ClassViewTest::writesTheReportsInLeafOrder() {
    ShellSession s;
    s.start();
    const QString iris = QStringLiteral(TAMIX_EXAMPLES "/iris.tab");
    QVERIFY(s.app->openDocumentFile(iris));
    s.run(C::StandardizeColumns);
    s.run(C::Euclidic);
    CClassView* v = openCluster(s, C::Ward);
    QVERIFY(v && v->built());
    QCOMPARE(s.activeTitle(), QStringLiteral("iris:rWaEu-Sc"));

    // Result: the same bytes as tamix-batch on the same table and settings.
    const QString result = s.path(QStringLiteral("result.txt"));
    s.ui->answerFile(result);
    QVERIFY(s.enabled(C::ResultReport));
    s.run(C::ResultReport);
    const QString batchOut = s.path(QStringLiteral("batch.txt"));
    QCOMPARE(test::runBatch({QStringLiteral("cluster"), iris, QStringLiteral("-o"), batchOut,
                             QStringLiteral("--method"), QStringLiteral("Wa"), QStringLiteral("--coefficient"),
                             QStringLiteral("Eu"), QStringLiteral("--transform"), QStringLiteral("Sc")})
                 .code,
             0);
    const QByteArray bytes = ShellSession::readFile(result);
    QVERIFY(bytes.startsWith("iris:rWaEu-Sc\r\n"));
    QCOMPARE(bytes.count("\r\n"), 150);
    QCOMPARE(bytes, ShellSession::readFile(batchOut));

    // A cancelled file dialog writes nothing.
    s.ui->answerFile(QString());
    s.run(C::ResultReport);
    QCOMPARE(ShellSession::readFile(result), bytes);

    // Frequency: one line per object in leaf order.
    const QString frequency = s.path(QStringLiteral("frequency.txt"));
    s.ui->answerFile(frequency);
    s.run(C::FrequencyReport);
    const QList<QByteArray> lines = ShellSession::readFile(frequency).split('\n');
    QCOMPARE(lines.size(), 151);
    for (int k = 0; k < 150; ++k)
        QVERIFY(lines[k].startsWith(QByteArray::fromStdString(v->selection().labels[k]) + "\t"));

    // Resemblance with a similarity chosen since: the report follows the leaf order, and the
    // window's heights stay distances.
    s.run(C::Correlation);
    const QString resemblance = s.path(QStringLiteral("resemblance.txt"));
    s.ui->answerFile(resemblance);
    s.run(C::ResemblanceReport);
    const QList<QByteArray> matrix = ShellSession::readFile(resemblance).split('\n');
    QVERIFY(matrix.size() > 4);
    QVERIFY(matrix[2].startsWith("\t" + QByteArray::fromStdString(v->selection().labels[0]) + "\t" +
                                 QByteArray::fromStdString(v->selection().labels[1]) + "\t"));
    QVERIFY(matrix[3].startsWith(QByteArray::fromStdString(v->selection().labels[1]) + "\t"));
    QCOMPARE(v->selection().similarity, std::int16_t(0));
    QCOMPARE(s.frame().windowTitle(), QStringLiteral("TAMIX"));
    QCOMPARE(s.ui->unexpected, 0);
    QVERIFY(s.ui->messages.empty());
}

void ClassViewTest::opensTableWindowsInLeafOrder() {
    ShellSession s;
    s.start();
    QVERIFY(s.app->openDocumentFile(openTable(s, QStringLiteral("branches.tab"), kBranches)));
    s.run(C::Euclidic);
    CClassView* v = openCluster(s, C::CompleteLinkage);
    QVERIFY(v && v->built());
    const std::vector<std::string> leaves = v->selection().labels;

    s.run(C::TableGraphic);
    auto* table = qobject_cast<CTamixView*>(s.activeView());
    QVERIFY(table && table->built());
    QCOMPARE(table->selection().labels, leaves);
    QCOMPARE(table->selection().objectIndex, v->selection().objectIndex);

    // Window > New Window from the cluster window: the document's source is the cluster
    // window now.
    s.frame().mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(v->parentWidget()));
    s.run(C::WindowNew);
    auto* another = qobject_cast<CTamixView*>(s.activeView());
    QVERIFY(another && another != table && another->built());
    QCOMPARE(another->selection().labels, leaves);

    // A cluster window opened from a cluster window analyses the same objects again.
    s.frame().mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(v->parentWidget()));
    CClassView* again = openCluster(s, C::SingleLinkage);
    QVERIFY(again && again->built());
    QCOMPARE(again->selection().objectCount, 8);

    // With the source window closed, a new window starts from the whole table.
    v->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    s.frame().mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(another->parentWidget()));
    s.run(C::WindowNew);
    auto* whole = qobject_cast<CTamixView*>(s.activeView());
    QVERIFY(whole && whole->built());
    QCOMPARE(whole->selection().objectCount, 8);
}

void ClassViewTest::printsAndCopiesTheDendrogram() {
    ShellSession s;
    s.start();
    showWindow(s);
    QVERIFY(s.app->openDocumentFile(QStringLiteral(TAMIX_EXAMPLES "/dune.tab")));
    CClassView* v = openCluster(s, C::AverageLinkage);
    QVERIFY(v && v->built());
    paint(v);
    const DendrogramGeometry screen = v->geometry();

    // Print to PDF: the drawing of the page rectangle; the mouse keeps the screen's geometry.
    const QString pdf = s.path(QStringLiteral("print.pdf"));
    s.ui->answerPrinter([&pdf](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        return true;
    });
    s.run(C::FilePrint);
    QVERIFY(ShellSession::readFile(pdf).startsWith("%PDF"));
    QCOMPARE(v->lastFrame(), (DrawingFrame{0, 0, -1000, 1800}));
    QCOMPARE(v->geometry().axisY, screen.axisY);
    QCOMPARE(v->displayMode(), 0);

    // Copy: the metafile frame of the window's proportions.
    s.run(C::EditCopy);
    QVERIFY(v->lastFrame().width == 16000 || v->lastFrame().height == 16000);
    QCOMPARE(v->geometry().treeRight, screen.treeRight);

    // Preview draws the same page.
    bool previewed = false;
    s.ui->answerPreview([&previewed](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        previewed = true;
        return true;
    });
    s.run(C::FilePrintPreview);
    QVERIFY(previewed);
    QCOMPARE(v->lastFrame(), (DrawingFrame{0, 0, -1000, 1800}));
    QCOMPARE(v->displayMode(), 0);
    QCOMPARE(s.ui->unexpected, 0);
}

void ClassViewTest::closingDuringAnAnalysisCancelsIt() {
    // Destroyed: the window deleted at once, while its analysis is still on the stack.
    enum class Close { Window, Destroyed, Document, Program };
    struct Case {
        const char* name;
        Close what;
    };
    const Case cases[] = {{"window", Close::Window},
                          {"destroyed", Close::Destroyed},
                          {"document", Close::Document},
                          {"program", Close::Program}};
    for (const Case& c : cases) {
        ShellSession s;
        s.start();
        showWindow(s);
        const QString big = openTable(s, QStringLiteral("big.tab"), generatedTable(3000, 4));
        QVERIFY(s.app->openDocumentFile(big));
        QVERIFY(s.app->openDocumentFile(openTable(s, QStringLiteral("branches.tab"), kBranches)));
        AnalysisView* other = s.activeView();
        s.frame().mdiArea()->setActiveSubWindow(s.windows().first());
        PaintCounter paints;
        other->viewport()->installEventFilter(&paints);

        // During the work: the menus open, the other window repaints; then the window goes.
        QString captionSeen;
        bool computing = false;
        bool menuOpened = false;
        int paintsSeen = 0;
        QPointer<CClassView> running;
        CaptionLog captions(&s.frame());
        qsizetype closedAt = -1;
        QTimer::singleShot(0, &s.frame(), [&] {
            running = clusterView(s.activeView());
            QMenu* graph = s.frame().menu(QStringLiteral("&Graph"));
            graph->popup(QPoint(0, 0));
            menuOpened = graph->isVisible();
            graph->hide();
            other->viewport()->update();
            QTimer::singleShot(0, &s.frame(), [&] {
                captionSeen = s.frame().windowTitle();
                paintsSeen = paints.paints;
                computing = running && running->computing();
                closedAt = captions.seen.size();
                if (c.what == Close::Window) running->parentWidget()->close();
                else if (c.what == Close::Destroyed) delete running->parentWidget();
                else if (c.what == Close::Document) s.run(C::FileClose);
                else s.frame().close();
            });
        });
        s.run(C::SingleLinkage);
        QVERIFY2(computing, c.name);
        QVERIFY2(captionSeen.startsWith(QStringLiteral("TAMIX: ")), c.name);
        QVERIFY2(menuOpened, c.name);
        QVERIFY2(paintsSeen > 0, c.name);
        QCOMPARE(s.frame().windowTitle(), QStringLiteral("TAMIX"));
        // The work stopped at once: no progress caption came after the close.
        QVERIFY(closedAt > 0);
        QCOMPARE(captions.seen.mid(closedAt), QStringList{QStringLiteral("TAMIX")});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(!running, c.name);
        QVERIFY(s.ui->messages.empty());

        if (c.what == Close::Program) {
            QVERIFY(s.windows().isEmpty());
            continue;
        }
        // The program goes on: the other document analyses as usual.
        QCOMPARE(s.windows().size(), c.what == Close::Document ? 1 : 2);
        s.frame().mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(other->parentWidget()));
        CClassView* v = openCluster(s, C::SingleLinkage);
        QVERIFY(v && v->built());
        QCOMPARE(s.activeTitle(), QStringLiteral("branches:rSiSq"));
    }
}

void ClassViewTest::screenshotOfIris() {
    const QString out = qEnvironmentVariable("TAMIX_CLUSTER_SCREENSHOT");
    if (out.isEmpty()) QSKIP("TAMIX_CLUSTER_SCREENSHOT names no picture to save");
    ShellSession s;
    s.start();
    showWindow(s);
    s.frame().resize(1100, 800);
    QVERIFY(s.app->openDocumentFile(QStringLiteral(TAMIX_EXAMPLES "/iris.tab")));
    s.run(C::StandardizeColumns);
    s.run(C::Euclidic);
    CClassView* v = openCluster(s, C::Ward);
    QVERIFY(v && v->built());
    s.frame().activeFrame()->showMaximized();
    QTest::qWait(200);
    paint(v);
    const DendrogramGeometry& g = v->geometry();
    const QPoint at = treePoint(v, g.axisLeft + (g.treeRight - g.axisLeft) * 0.55);
    QTest::mousePress(v->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(v->selection().level > 0);
    QTest::qWait(200);
    QVERIFY(s.frame().grab().save(out, "PNG"));

    // And the zoom of the branch of the tenth leaf at a quarter of the tree's width, with a cut.
    const QPoint branch = devicePoint(v, g.axisLeft + (g.treeRight - g.axisLeft) * 0.25, g.leafTop + 9.5 * g.leafStep);
    QTest::mouseClick(v->viewport(), Qt::RightButton, {}, branch);
    CClassView* zoom = clusterView(s.activeView());
    QVERIFY(zoom && zoom != v && zoom->built());
    s.frame().activeFrame()->showMaximized();
    QTest::qWait(200);
    paint(zoom);
    const DendrogramGeometry& z = zoom->geometry();
    const QPoint cut = treePoint(zoom, z.axisLeft + (z.treeRight - z.axisLeft) * 0.4);
    QTest::mousePress(zoom->viewport(), Qt::LeftButton, {}, cut);
    QTest::mouseRelease(zoom->viewport(), Qt::LeftButton, {}, cut);
    QTest::qWait(200);
    QString zoomOut = out;
    zoomOut.replace(QStringLiteral(".png"), QStringLiteral("-zoom.png"));
    QVERIFY(s.frame().grab().save(zoomOut, "PNG"));
}

QTEST_MAIN(ClassViewTest)
#include "class_view_test.moc"
