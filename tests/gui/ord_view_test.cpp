// The scatter window as a user meets it: "&Principal Components" on the iris example with its
// title, captions, object order and Result report (the same bytes as tamix-batch pca), the
// rectangle zoom with the right button (both directions, released outside, a click, an empty
// rectangle, a rectangle without width, a zoom of a zoom, a window that is not the active one),
// the reports and views opened from it in its order, printing and copying, and closing a
// window while its analysis runs.
#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPrinter>
#include <QScreen>
#include <QTest>

#include "gui/document/tamix_doc.h"
#include "gui/ordination/ord_view.h"
#include "gui/output/qpainter_canvas.h"
#include "support/batch_runs.h"
#include "support/caption_script.h"
#include "support/gui_steps.h"
#include "support/shell_session.h"
#include "gui/tableview/tamix_view.h"

using namespace tamix;
using C = CommandId;

namespace {

QString irisPath() { return QStringLiteral(TAMIX_EXAMPLES "/iris.tab"); }

COrdView* ordView(AnalysisView* v) { return qobject_cast<COrdView*>(v); }

void openIris(ShellSession& s) {
    s.ui->answerFile(irisPath());
    s.run(C::FileOpen);
    QCOMPARE(s.windows().size(), 1);
}

// Resizes the active window so that its view's client area is w x h pixels and paints it, so
// that the view holds the geometry of a screen drawing.
void showAt(ShellSession& s, int w, int h) {
    s.frame().show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.frame()));
    QMdiSubWindow* f = s.frame().activeFrame();
    AnalysisView* v = s.activeView();
    f->move(0, 0);
    for (int i = 0; i < 3; ++i) {
        const QSize extra = f->size() - v->viewport()->size();
        f->resize(QSize(w, h) + extra);
        QCoreApplication::processEvents();
    }
    QCOMPARE(v->viewport()->size(), QSize(w, h));
    v->viewport()->repaint();
}

void mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A right-button drag from a over the points of `path` to its last point, released there.
void rightDrag(QWidget* viewport, QPoint a, std::initializer_list<QPoint> path) {
    mouse(viewport, QEvent::MouseButtonPress, a, Qt::RightButton, Qt::RightButton);
    QPoint last = a;
    for (QPoint p : path) {
        mouse(viewport, QEvent::MouseMove, p, Qt::NoButton, Qt::RightButton);
        last = p;
    }
    mouse(viewport, QEvent::MouseButtonRelease, last, Qt::RightButton, Qt::NoButton);
}

// The client pixel of a score pair in the view's latest screen drawing.
QPointF pixelOf(const COrdView& v, float s1, float s2) {
    const PlotMapping m = plotMapping(v.screenGeometry());
    const Ordination& o = v.data().ordination;
    const double x = m.plotLeft + (static_cast<double>(s1) - o.scoreMin[0]) * m.xScale;
    const double y = m.plotBottom - (static_cast<double>(s2) - o.scoreMin[1]) * m.yScale;
    return v.deviceTransform().map(QPointF(x, y));
}

bool zoomRequestClear(const ShellSession& s) {
    const ZoomRequest& z = s.app->zoomRequest;
    return z.startX == 0 && z.startY == 0 && z.endX == 0 && z.endY == 0;
}

QByteArray batchPca(const QStringList& options, const QString& table = irisPath()) {
    return test::batchReport(QStringList{QStringLiteral("pca"), table} + options);
}

// Opens iris with centred columns and its scatter window shown at 600 x 400 pixels, in the
// page mode (0.1 mm, y upward, scrolled) when `scrolling`, drawn in `layout`.
COrdView* centredIrisScatter(ShellSession& s, bool scrolling = false, Layout layout = Layout::Classic) {
    s.start();
    s.settings().scrolling = scrolling ? 1 : 0;
    s.settings().classicLayout = layout == Layout::Classic ? 1 : 0;
    openIris(s);
    s.run(C::CenterColumns);
    s.run(C::PrincipalComponents);
    COrdView* v = ordView(s.activeView());
    if (!v) return nullptr;
    showAt(s, 600, 400);
    return v;
}

// The positions of the setosa flowers in a view's order, and the x pixel half way between the
// largest setosa axis-1 score and the smallest of the others (the iris groups are apart there).
struct SetosaGap {
    std::vector<std::int16_t> objects;
    int x = 0;
};
SetosaGap setosaGap(const COrdView& v) {
    const ScatterViewData& d = v.data();
    float setosaMax = -1e30f, otherMin = 1e30f;
    SetosaGap g;
    for (int k = 0; k < d.selection.objectCount; ++k) {
        const float s1 = d.ordination.scores[0][k];
        if (d.selection.labels[k].rfind("setosa", 0) == 0) {
            setosaMax = std::max(setosaMax, s1);
            g.objects.push_back(d.selection.objectIndex[k]);
        } else {
            otherMin = std::min(otherMin, s1);
        }
    }
    const double a = pixelOf(v, setosaMax, 0).x(), b = pixelOf(v, otherMin, 0).x();
    g.x = static_cast<int>((a + b) / 2);
    return g;
}

// The zoom window of the setosa objects, which a right drag from the plot's top left corner to
// the gap opens in a window shown at 600 x 400 pixels; nullptr when no zoom window opened.
COrdView* zoomSetosa(ShellSession& s, COrdView& source) {
    rightDrag(source.viewport(), QPoint(2, 2), {QPoint(setosaGap(source).x, 398)});
    COrdView* zoom = ordView(s.activeView());
    return zoom && zoom->isZoom() ? zoom : nullptr;
}

}  // namespace

class OrdViewTest : public QObject {
    Q_OBJECT
    void zoomInto(ShellSession& s, bool scrolling, Layout layout);
private slots:
    void principalComponentsOnIris();
    void wideTableMatchesTheBatchTool();
    void fewerThanTwoObjectsLeaveAnEmptyWindow();
    void undefinedAxesAreExplainedInTheStatusBar();
    void rectangleZoomTakesTheObjectsInside();
    void rubberBandShowsOnlyInside();
    void dragsThatOpenNoZoom();
    void zoomOfAZoom();
    void reportsAndViewsFollowTheOrdinationOrder();
    void printCopyAndFontKeepTheScreenGeometry();
    void closingDuringTheAnalysisCancelsIt();
    void drawsLegibleLabelsInTwoGroups();
    void descriptorArrowsFollowTheOption();
};

void OrdViewTest::principalComponentsOnIris() {
    struct Case {
        const char* name;
        std::vector<C> commands;  // option commands chosen before Graph > Principal Components
        const char* title;
        QStringList batchOptions;
        int resemblanceSteps;  // distinct "TAMIX: Resemblance %d%%" captions, d * 100 / n for d < n - 1
    };
    const Case kCases[] = {
        {"rows", {}, "iris:rPC", {}, 3},
        {"columns", {C::ColumnAnalysis}, "iris:cPC", {"--orientation", "columns"}, 99},
        {"centred", {C::CenterColumns}, "iris:rPC-Cc", {"--transform", "Cc"}, 3},
        {"standardised", {C::StandardizeColumns}, "iris:rPC-Sc", {"--transform", "Sc"}, 3},
    };
    for (const Case& c : kCases) {
        qInfo("case %s", c.name);
        ShellSession s;
        s.start();
        openIris(s);
        for (C id : c.commands) s.run(id);
        QStringList captions;
        connect(&s.frame(), &QWidget::windowTitleChanged, &s.frame(), [&](const QString& t) { captions << t; });

        s.run(C::PrincipalComponents);
        QCOMPARE(s.windows().size(), 2);
        COrdView* v = ordView(s.activeView());
        QVERIFY(v && v->built() && !v->isZoom());
        QCOMPARE(s.activeTitle(), QString::fromLatin1(c.title));
        QCOMPARE(s.frame().windowTitle(), QStringLiteral("TAMIX"));
        QVERIFY(s.ui->messages.empty());

        // Progress: the cross products per descriptor, then the iterations numbered by axis 0 and 1.
        QCOMPARE(captions.filter(QStringLiteral("TAMIX: Resemblance ")).size(), c.resemblanceSteps);
        QCOMPARE(captions.first(), QStringLiteral("TAMIX: Resemblance 0%"));
        QVERIFY(captions.contains(QStringLiteral("TAMIX: Iteration 1/0")));
        QVERIFY(captions.contains(QStringLiteral("TAMIX: Iteration 1/1")));
        QVERIFY(captions.indexOf(QStringLiteral("TAMIX: Iteration 1/0")) <
                captions.indexOf(QStringLiteral("TAMIX: Iteration 1/1")));
        QCOMPARE(captions.last(), QStringLiteral("TAMIX"));

        // Objects in ascending axis-1 score, each with its own label.
        const ScatterViewData& d = v->data();
        const int objects = c.commands == std::vector<C>{C::ColumnAnalysis} ? 4 : 150;
        QCOMPARE(d.selection.objectCount, objects);
        QVERIFY(std::is_sorted(d.ordination.scores[0].begin(), d.ordination.scores[0].end()));
        const DataTable& table = v->document().table();
        for (int k = 0; k < objects; ++k) {
            const int o = d.selection.objectIndex[k];
            const std::string expected = objects == 4 ? table.columnLabels[o] : table.rowLabels[o];
            QCOMPARE(QString::fromStdString(d.selection.labels[k]), QString::fromStdString(expected));
        }

        // The Result report is the batch tool's, byte for byte.
        const QString report = s.path(QStringLiteral("result.txt"));
        s.ui->answerFile(report);
        s.run(C::ResultReport);
        const QByteArray written = ShellSession::readFile(report);
        QVERIFY(written.startsWith(QByteArray(c.title) + "\r\n"));
        QVERIFY(!written.endsWith("\n"));
        QCOMPARE(written, batchPca(c.batchOptions));
        QCOMPARE(s.ui->unexpected, 0);
    }
}

// A wide table, few objects by many descriptors: the window is built, every object sorted, and
// its Result report is the batch tool's.
void OrdViewTest::wideTableMatchesTheBatchTool() {
    ShellSession s;
    s.start();
    const QString wide = s.path(QStringLiteral("wide.tab"));
    ShellSession::writeFile(wide, tamix::test::generatedTable(25, 5000));
    QVERIFY(s.app->openDocumentFile(wide));
    s.run(C::PrincipalComponents);
    COrdView* v = ordView(s.activeView());
    QVERIFY(v && v->built());
    QCOMPARE(s.activeTitle(), QStringLiteral("wide:rPC"));
    QCOMPARE(v->data().selection.objectCount, 25);
    QCOMPARE(v->data().ordination.descriptorCount(), 5000);
    QVERIFY(std::is_sorted(v->data().ordination.scores[0].begin(), v->data().ordination.scores[0].end()));
    const QString report = s.path(QStringLiteral("result.txt"));
    s.ui->answerFile(report);
    s.run(C::ResultReport);
    QCOMPARE(ShellSession::readFile(report), batchPca({}, wide));
    QVERIFY(s.ui->messages.empty());
}

// A table whose values are all 0 has no axes to find: the window is made as the report is
// (its figures are not numbers), and the status bar says why.
void OrdViewTest::undefinedAxesAreExplainedInTheStatusBar() {
    ShellSession s;
    s.start();
    const QString zero = s.path(QStringLiteral("zero.tab"));
    ShellSession::writeFile(zero, "2\t2\r\n\r\n\tA\tB\t\r\nr1\t0\t0\t\r\nr2\t0\t0\t\r\n");
    QVERIFY(s.app->openDocumentFile(zero));
    s.run(C::PrincipalComponents);
    QVERIFY(ordView(s.activeView()) && ordView(s.activeView())->built());
    QCOMPARE(s.frame().messagePane()->text(),
             QStringLiteral("The principal axes are undefined: every value analysed is 0 (after the "
                            "transformations), so there is no variation to find axes in."));
    QVERIFY(s.ui->messages.empty());
    // One descriptor: the second axis only.
    const QString one = s.path(QStringLiteral("one.tab"));
    ShellSession::writeFile(one, "3\t1\r\n\r\n\tA\t\r\nr1\t1\t\r\nr2\t2\t\r\nr3\t4\t\r\n");
    QVERIFY(s.app->openDocumentFile(one));
    s.run(C::PrincipalComponents);
    QCOMPARE(s.frame().messagePane()->text(),
             QStringLiteral("The second principal axis is undefined: a single descriptor gives only one axis."));
}

void OrdViewTest::fewerThanTwoObjectsLeaveAnEmptyWindow() {
    ShellSession s;
    s.start();
    const QString one = s.path(QStringLiteral("one.tab"));
    ShellSession::writeFile(one, "1\t3\r\n\r\n\tA\tB\tC\t\r\nr1\t1\t2\t3\t\r\n");
    s.ui->answerFile(one);
    s.run(C::FileOpen);
    s.run(C::PrincipalComponents);
    QCOMPARE(s.windows().size(), 2);
    COrdView* v = ordView(s.activeView());
    QVERIFY(v && !v->built());
    QCOMPARE(s.ui->messages.size(), std::size_t(1));
    QCOMPARE(s.ui->messages[0].text, QStringLiteral("At least two objects are needed for principal components."));
    QCOMPARE(s.ui->messages[0].icon, UiServices::Icon::Warning);
    QCOMPARE(s.frame().windowTitle(), QStringLiteral("TAMIX"));
    // The empty window paints and copies nothing and still answers its commands.
    showAt(s, 300, 200);
    QCOMPARE(v->lastFrame(), DrawingFrame{});
    const QString report = s.path(QStringLiteral("empty.txt"));
    s.ui->answerFile(report);
    s.run(C::ResultReport);
    QVERIFY(QFile::exists(report));
    // A drag over it opens nothing.
    rightDrag(v->viewport(), QPoint(20, 20), {QPoint(100, 100), QPoint(200, 150)});
    QCOMPARE(s.windows().size(), 2);
}

void OrdViewTest::rectangleZoomTakesTheObjectsInside() {
    // The hit test reads the latest drawing's geometry, whichever layout made it.
    for (Layout layout : {Layout::Classic, Layout::Readable})
        for (bool scrolling : {false, true}) {
            qInfo("%s mode, %s layout", scrolling ? "page" : "fit", layout == Layout::Classic ? "classic" : "readable");
            ShellSession s;
            zoomInto(s, scrolling, layout);
            if (QTest::currentTestFailed()) return;
        }
}

void OrdViewTest::zoomInto(ShellSession& s, bool scrolling, Layout layout) {
    COrdView* source = centredIrisScatter(s, scrolling, layout);
    QVERIFY(source);
    QCOMPARE(source->displayMode(), scrolling ? 1 : 0);
    const SetosaGap gap = setosaGap(*source);
    QVERIFY(gap.x > 10 && gap.x < 590);
    QCOMPARE(gap.objects.size(), std::size_t(50));
    const int h = source->viewport()->height();
    const QPoint topLeft(2, 2), bottomRight(gap.x, h - 2);

    struct Case {
        const char* name;
        QPoint from;
        QPoint to;
    };
    const Case kCases[] = {
        {"upper left to lower right", topLeft, bottomRight},
        {"lower right to upper left", bottomRight, topLeft},
        {"lower left to upper right", QPoint(topLeft.x(), bottomRight.y()), QPoint(bottomRight.x(), topLeft.y())},
    };
    QPointer<COrdView> guard(source);
    for (const Case& c : kCases) {
        qInfo("case %s", c.name);
        QVERIFY(guard);
        s.frame().mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(source->parentWidget()));
        const int before = s.windows().size();
        const QPoint mid = (c.from + c.to) / 2;
        rightDrag(source->viewport(), c.from, {mid, c.to});
        QCOMPARE(s.windows().size(), before + 1);
        QVERIFY(zoomRequestClear(s));
        QVERIFY(!source->zoomDragging());

        COrdView* zoom = ordView(s.activeView());
        QVERIFY(zoom && zoom != source && zoom->built() && zoom->isZoom());
        QCOMPARE(s.activeTitle(), QStringLiteral("iris:rPC-Cc(Zoom)"));
        const ScatterViewData& z = zoom->data();
        QCOMPARE(z.selection.objectCount, 50);
        QCOMPARE(std::vector<std::int16_t>(z.selection.objectIndex.begin(), z.selection.objectIndex.end()),
                 gap.objects);
        // The scores are the source's, in its order, with the ranges of the objects taken.
        for (int i = 0; i < 50; ++i) {
            const auto at = std::find(source->data().selection.objectIndex.begin(),
                                      source->data().selection.objectIndex.end(), z.selection.objectIndex[i]);
            const auto k = at - source->data().selection.objectIndex.begin();
            QCOMPARE(z.ordination.scores[0][i], source->data().ordination.scores[0][k]);
            QCOMPARE(z.ordination.scores[1][i], source->data().ordination.scores[1][k]);
        }
        QCOMPARE(z.ordination.scoreMax[0],
                 *std::max_element(z.ordination.scores[0].begin(), z.ordination.scores[0].end()));
        QCOMPARE(z.selection.descriptorCount, 4);
        // No progress and no change of the main window's caption for a zoom.
        QCOMPARE(s.frame().windowTitle(), QStringLiteral("TAMIX"));
    }
}

void OrdViewTest::rubberBandShowsOnlyInside() {
    ShellSession s;
    COrdView* v = centredIrisScatter(s);
    QVERIFY(v);
    QWidget* vp = v->viewport();
    // Inverted dots along the top edge of the outline from (20, 30) to the pointer.
    auto darkOnEdge = [&](const QImage& image) {
        int n = 0;
        for (int x = 22; x < 180; ++x) n += qGray(image.pixel(x, 30)) < 128 ? 1 : 0;
        return n;
    };
    auto picture = [&] { return vp->grab().toImage(); };
    const QImage plain = picture();
    const int before = darkOnEdge(plain);

    mouse(vp, QEvent::MouseButtonPress, QPoint(20, 30), Qt::RightButton, Qt::RightButton);
    QCOMPARE(picture(), plain);  // nothing until the pointer moves
    mouse(vp, QEvent::MouseMove, QPoint(180, 150), Qt::NoButton, Qt::RightButton);
    const QImage outlined = picture();
    QVERIFY2(darkOnEdge(outlined) > before + 50, qPrintable(QString::number(darkOnEdge(outlined))));
    // Dotted: no run of more than two dark pixels that the plot does not have.
    QCOMPARE(qGray(outlined.pixel(100, 30)) < 128 && qGray(outlined.pixel(101, 30)) < 128 &&
                 qGray(outlined.pixel(102, 30)) < 128,
             qGray(plain.pixel(100, 30)) < 128 && qGray(plain.pixel(101, 30)) < 128 &&
                 qGray(plain.pixel(102, 30)) < 128);
    // The pointer outside the window: no outline; back inside: the outline again.
    mouse(vp, QEvent::MouseMove, QPoint(180, -5), Qt::NoButton, Qt::RightButton);
    QCOMPARE(picture(), plain);
    mouse(vp, QEvent::MouseMove, QPoint(180, 150), Qt::NoButton, Qt::RightButton);
    QCOMPARE(picture(), outlined);
    // What the screen shows (only the parts repainted since): the outline follows the pointer
    // in every direction without leaving dots behind.
    auto screen = [&] {
        QCoreApplication::processEvents();
        const QPoint at = vp->mapTo(&s.frame(), QPoint(0, 0));
        return s.frame().screen()->grabWindow(s.frame().winId()).toImage().copy(QRect(at, vp->size()));
    };
    mouse(vp, QEvent::MouseMove, QPoint(180, -5), Qt::NoButton, Qt::RightButton);
    const QImage shownPlain = screen();
    for (QPoint p : {QPoint(180, 150), QPoint(5, 5), QPoint(300, 20), QPoint(10, 200), QPoint(180, 150)})
        mouse(vp, QEvent::MouseMove, p, Qt::NoButton, Qt::RightButton);
    QCOMPARE(screen(), outlined);
    mouse(vp, QEvent::MouseMove, QPoint(180, -5), Qt::NoButton, Qt::RightButton);
    QCOMPARE(screen(), shownPlain);
    mouse(vp, QEvent::MouseMove, QPoint(180, 150), Qt::NoButton, Qt::RightButton);

    // Released outside: gone, and nothing opened.
    mouse(vp, QEvent::MouseMove, QPoint(700, 150), Qt::NoButton, Qt::RightButton);
    mouse(vp, QEvent::MouseButtonRelease, QPoint(700, 150), Qt::RightButton, Qt::NoButton);
    QCOMPARE(picture(), plain);
    QCOMPARE(s.windows().size(), 2);
}

void OrdViewTest::dragsThatOpenNoZoom() {
    ShellSession s;
    COrdView* v = centredIrisScatter(s);
    QVERIFY(v);
    QWidget* vp = v->viewport();
    const int w = vp->width(), h = vp->height();

    // Released outside: no window and no request; the outline went when the pointer left.
    mouse(vp, QEvent::MouseButtonPress, QPoint(50, 50), Qt::RightButton, Qt::RightButton);
    QVERIFY(v->zoomDragging());
    mouse(vp, QEvent::MouseMove, QPoint(200, 200), Qt::NoButton, Qt::RightButton);
    QVERIFY(s.app->zoomRequest.rubberBandShown);
    QCOMPARE(v->zoomCorner(), QPoint(200, 200));
    mouse(vp, QEvent::MouseMove, QPoint(w + 30, 200), Qt::NoButton, Qt::RightButton);
    QVERIFY(!s.app->zoomRequest.rubberBandShown);
    QCOMPARE(v->zoomCorner(), QPoint(200, 200));
    QCOMPARE(s.app->zoomRequest.endX, w + 30);
    mouse(vp, QEvent::MouseButtonRelease, QPoint(w + 30, 200), Qt::RightButton, Qt::NoButton);
    QCOMPARE(s.windows().size(), 2);
    QVERIFY(zoomRequestClear(s));
    QVERIFY(!v->zoomDragging());

    // An edge of the client area is outside.
    rightDrag(vp, QPoint(50, 50), {QPoint(w, h / 2)});
    QCOMPARE(s.windows().size(), 2);
    QVERIFY(zoomRequestClear(s));

    // A click without a move.
    rightDrag(vp, QPoint(120, 120), {});
    QCOMPARE(s.windows().size(), 2);
    QVERIFY(zoomRequestClear(s));

    // A rectangle without objects opens nothing and says so.
    rightDrag(vp, QPoint(1, 1), {QPoint(3, 3), QPoint(4, 4)});
    QCOMPARE(s.windows().size(), 2);
    QVERIFY(zoomRequestClear(s));
    QCOMPARE(s.frame().messagePane()->text(), QStringLiteral("No objects in the rectangle"));

    // A press while a drag seems to run (its release went elsewhere) starts a new one.
    mouse(vp, QEvent::MouseButtonPress, QPoint(50, 50), Qt::RightButton, Qt::RightButton);
    mouse(vp, QEvent::MouseMove, QPoint(150, 150), Qt::NoButton, Qt::RightButton);
    mouse(vp, QEvent::MouseButtonPress, QPoint(300, 200), Qt::RightButton, Qt::RightButton);
    QCOMPARE(s.app->zoomRequest.startX, 300);
    QCOMPARE(s.app->zoomRequest.endX, 0);
    QCOMPARE(v->zoomCorner(), QPoint(300, 200));
    mouse(vp, QEvent::MouseButtonRelease, QPoint(300, 200), Qt::RightButton, Qt::NoButton);
    QCOMPARE(s.windows().size(), 2);
    QVERIFY(zoomRequestClear(s));

    // A left drag is no zoom.
    mouse(vp, QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(!v->zoomDragging());
    mouse(vp, QEvent::MouseButtonRelease, QPoint(50, 50), Qt::LeftButton, Qt::NoButton);

    // The next Principal Components computes a whole new ordination.
    s.run(C::PrincipalComponents);
    QCOMPARE(s.windows().size(), 3);
    COrdView* again = ordView(s.activeView());
    QVERIFY(again && again->built() && !again->isZoom());
    QCOMPARE(again->data().selection.objectCount, 150);

    // A drag without width that ends inside opens the ordinary analysis of the source's objects.
    showAt(s, 600, 400);
    rightDrag(again->viewport(), QPoint(100, 40), {QPoint(100, 200), QPoint(100, 300)});
    QCOMPARE(s.windows().size(), 4);
    COrdView* plain = ordView(s.activeView());
    QVERIFY(plain && plain != again && plain->built() && !plain->isZoom());
    QCOMPARE(s.activeTitle(), QStringLiteral("iris:rPC-Cc"));
    QCOMPARE(plain->data().selection.objectCount, 150);
    QVERIFY(zoomRequestClear(s));

    // A press in a window that is not the active one starts no drag.
    QVERIFY(s.frame().activeView() == plain);
    mouse(again->viewport(), QEvent::MouseButtonPress, QPoint(50, 50), Qt::RightButton, Qt::RightButton);
    QVERIFY(!again->zoomDragging());
    mouse(again->viewport(), QEvent::MouseButtonRelease, QPoint(250, 250), Qt::RightButton, Qt::NoButton);
    QCOMPARE(s.windows().size(), 4);
    QCOMPARE(s.ui->unexpected, 0);
}

void OrdViewTest::zoomOfAZoom() {
    ShellSession s;
    COrdView* source = centredIrisScatter(s);
    QVERIFY(source);
    COrdView* zoom = zoomSetosa(s, *source);
    QVERIFY(zoom);
    showAt(s, 600, 400);

    // The zoom fills the plot: its smallest and largest axis-1 scores lie on the plot's edges.
    const ScatterGeometry& g = zoom->screenGeometry();
    QCOMPARE(g.frame, (DrawingFrame{0, 0, 1000, 1800}));
    QCOMPARE(g.unit, 1000 / 50);

    // Everything but the frame's edges: the same 50 objects again.
    rightDrag(zoom->viewport(), QPoint(1, 1), {QPoint(598, 398)});
    QCOMPARE(s.windows().size(), 4);
    COrdView* twice = ordView(s.activeView());
    QVERIFY(twice && twice != zoom && twice->isZoom());
    QCOMPARE(s.activeTitle(), QStringLiteral("iris:rPC-Cc(Zoom)(Zoom)"));
    QCOMPARE(twice->data().selection.objectIndex, zoom->data().selection.objectIndex);
}

void OrdViewTest::reportsAndViewsFollowTheOrdinationOrder() {
    ShellSession s;
    COrdView* source = centredIrisScatter(s);
    QVERIFY(source);
    COrdView* zoom = zoomSetosa(s, *source);
    QVERIFY(zoom);

    for (COrdView* v : {source, zoom}) {
        s.frame().mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(v->parentWidget()));
        QCOMPARE(s.activeView(), v);
        const Selection& sel = v->data().selection;

        // Frequency: one line per object, in the window's order.
        const QString freq = s.path(QStringLiteral("freq.txt"));
        s.ui->answerFile(freq);
        s.run(C::FrequencyReport);
        const QList<QByteArray> lines = ShellSession::readFile(freq).split('\n');
        QVERIFY(lines.size() >= sel.objectCount);
        for (int k = 0; k < sel.objectCount; ++k)
            QVERIFY2(lines[k].startsWith(QByteArray::fromStdString(sel.labels[k]) + '\t'), lines[k].constData());

        // Resemblance: the labels head the matrix in the same order.
        const QString res = s.path(QStringLiteral("res.txt"));
        s.ui->answerFile(res);
        s.run(C::ResemblanceReport);
        const QList<QByteArray> matrix = ShellSession::readFile(res).split('\n');
        QCOMPARE(matrix[0].trimmed(), QByteArray::number(sel.objectCount));
        QVERIFY(matrix[2].startsWith("\t" + QByteArray::fromStdString(sel.labels[0]) + "\t" +
                                     QByteArray::fromStdString(sel.labels[1]) + "\t"));

        // A table graphic and a cluster-free analysis opened from it take its objects in its order.
        s.run(C::TableGraphic);
        auto* table = qobject_cast<CTamixView*>(s.activeView());
        QVERIFY(table && table->built());
        QCOMPARE(table->selection().objectIndex, sel.objectIndex);
        QCOMPARE(table->selection().descriptorIndex, sel.descriptorIndex);
        s.frame().mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(v->parentWidget()));
    }
    // The descriptors of the full view are in ascending axis-1 loading.
    const Ordination& o = source->data().ordination;
    QVERIFY(std::is_sorted(o.loadings[0].begin(), o.loadings[0].end()));
    QCOMPARE(s.ui->unexpected, 0);
}

void OrdViewTest::printCopyAndFontKeepTheScreenGeometry() {
    ShellSession s;
    COrdView* v = centredIrisScatter(s);
    QVERIFY(v);
    const ScatterGeometry screen = v->screenGeometry();
    QCOMPARE(screen.frame, (DrawingFrame{0, 0, 1000, 1800}));
    QCOMPARE(screen.plotLeft, 18);  // u = 1000 div 150 = 6
    QCOMPARE(screen.plotRight, 1782);

    const QString pdf = s.path(QStringLiteral("scatter.pdf"));
    s.ui->answerPrinter([&](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        return true;
    });
    s.run(C::FilePrint);
    QVERIFY(ShellSession::readFile(pdf).startsWith("%PDF"));
    QCOMPARE(v->lastFrame(), (DrawingFrame{0, 0, -1000, 1800}));
    QCOMPARE(v->displayMode(), 0);

    s.ui->answerPreview([](QPrinter&) { return true; });
    s.run(C::FilePrintPreview);
    QCOMPARE(v->displayMode(), 0);

    s.run(C::EditCopy);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QVERIFY(mime && mime->hasFormat(QString::fromLatin1(kSvgMimeType)));
    QCOMPARE(v->lastFrame(), (DrawingFrame{0, 0, 10666, 16000}));
    // The zoom's hit test still reads the screen's layout.
    QCOMPARE(v->screenGeometry().frame, screen.frame);
    QCOMPARE(v->screenGeometry().xScale, screen.xScale);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(9);
    s.ui->answerFont(font);
    s.run(C::Font);
    QCOMPARE(v->labelFont().height, -27);
    QCOMPARE(s.ui->unexpected, 0);
}

void OrdViewTest::closingDuringTheAnalysisCancelsIt() {
    // 40 objects by 300 descriptors: enough cross-product captions to close the window at one.
    QByteArray text = "40\t300\r\n\r\n";
    for (int d = 0; d < 300; ++d) text += "\tD" + QByteArray::number(d);
    text += "\t\r\n";
    for (int o = 0; o < 40; ++o) {
        text += "o" + QByteArray::number(o);
        for (int d = 0; d < 300; ++d) text += "\t" + QByteArray::number((o * 7 + d * 13) % 17);
        text += "\t\r\n";
    }
    struct Case {
        const char* name;
        bool wholeDocument;
    };
    for (const Case& c : {Case{"the window", false}, Case{"the document", true}}) {
        qInfo("closing %s", c.name);
        ShellSession s;
        s.start();
        const QString big = s.path(QStringLiteral("big.tab"));
        ShellSession::writeFile(big, text);
        s.ui->answerFile(big);
        s.run(C::FileOpen);
        QStringList captions;
        bool closed = false;
        connect(&s.frame(), &QWidget::windowTitleChanged, &s.frame(), [&](const QString& t) {
            captions << t;
            if (closed || t != QStringLiteral("TAMIX: Resemblance 10%")) return;
            closed = true;
            if (c.wholeDocument) s.run(C::FileClose);
            else s.frame().activeFrame()->close();
        });
        s.run(C::PrincipalComponents);
        QVERIFY(closed);
        test::settle();
        QCOMPARE(s.windows().size(), c.wholeDocument ? 0 : 1);
        QVERIFY(!captions.contains(QStringLiteral("TAMIX: Iteration 1/0")));
        QCOMPARE(s.frame().windowTitle(), QStringLiteral("TAMIX"));
        QVERIFY(s.ui->messages.empty());
    }
}

void OrdViewTest::drawsLegibleLabelsInTwoGroups() {
    // The plain iris ordination: the setosa flowers lie apart from the others, below them on
    // axis 2. TAMIX_SCATTER_SHOT=file.png saves a picture of the main window.
    ShellSession s;
    s.start();
    s.settings().classicLayout = 1;
    openIris(s);
    s.run(C::PrincipalComponents);
    COrdView* v = ordView(s.activeView());
    QVERIFY(v && v->built());
    s.frame().resize(1000, 720);
    showAt(s, 800, 500);
    const QImage image = v->viewport()->grab().toImage();
    if (const QByteArray out = qgetenv("TAMIX_SCATTER_SHOT"); !out.isEmpty())
        QVERIFY(s.frame().grab().save(QString::fromLocal8Bit(out)));

    std::vector<int> dark(image.height(), 0);  // dark pixels per row
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) dark[y] += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    // The base lines of the lowest label of the upper group and the highest setosa label.
    const ScatterViewData& d = v->data();
    int setosaTop = image.height(), othersBottom = 0;
    for (int k = 0; k < d.selection.objectCount; ++k) {
        const int y = static_cast<int>(pixelOf(*v, d.ordination.scores[0][k], d.ordination.scores[1][k]).y());
        if (d.selection.labels[k].rfind("setosa", 0) == 0) setosaTop = std::min(setosaTop, y);
        else othersBottom = std::max(othersBottom, y);
    }
    // Between the groups, below the descenders of the one and above the capitals of the other,
    // the rows are empty: two groups apart.
    const int descent = 5, ascent = 16;
    QVERIFY2(othersBottom + descent < setosaTop - ascent,
             qPrintable(QStringLiteral("%1 %2").arg(othersBottom).arg(setosaTop)));
    for (int y = othersBottom + descent; y < setosaTop - ascent; ++y) QCOMPARE(dark[y], 0);
    // Legible: the setosa labels' text is about as high as their font (15 pixels here).
    int inkedRows = 0;
    for (int y = setosaTop - ascent; y <= setosaTop; ++y) inkedRows += dark[y] > 0 ? 1 : 0;
    QVERIFY2(inkedRows >= 9, qPrintable(QString::number(inkedRows)));
}

// Options > Show Descriptors redraws the open scatter window with the blue arrows of the
// loadings; a zoom window has no loadings and shows none, and the classic layout draws none.
void OrdViewTest::descriptorArrowsFollowTheOption() {
    ShellSession s;
    COrdView* v = centredIrisScatter(s, false, Layout::Readable);
    QVERIFY(v && v->built());
    const auto bluePixels = [](QWidget* w) {
        const QImage image = w->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += QColor(image.pixel(x, y)) == QColor(0, 90, 181);
        return n;
    };
    QCOMPARE(bluePixels(v->viewport()), 0);
    s.run(C::ShowDescriptors);
    QVERIFY(bluePixels(v->viewport()) > 100);

    COrdView* zoom = zoomSetosa(s, *v);
    QVERIFY(zoom);
    showAt(s, 600, 400);
    QCOMPARE(bluePixels(zoom->viewport()), 0);

    s.run(C::ClassicLayout);
    QVERIFY(!s.enabled(C::ShowDescriptors));
    QCOMPARE(bluePixels(v->viewport()), 0);
}

QTEST_MAIN(OrdViewTest)
#include "ord_view_test.moc"
