// Zooms in maximised windows: each kind of analysis window is maximised and zoomed as a user
// does it. The scatter window's right-button rectangle picks the objects drawn inside it on the
// maximised picture (the new window takes the workspace, which restores the source window to a
// smaller size); the cluster window's cut drag sets the height under the pointer and its branch
// zoom shows the branch under the pointer, both in the maximised picture.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTest>

#include "core/base/coord.h"
#include "core/cluster/cluster_zoom.h"
#include "core/cluster/dendrogram_layout.h"
#include "gui/cluster/class_view.h"
#include "gui/ordination/ord_view.h"
#include "support/shell_session.h"

using namespace tamix;
using C = CommandId;

namespace {

void mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Opens iris, runs the command and maximises the new window, painted at its maximised size.
AnalysisView* maximised(ShellSession& s, C command) {
    s.start();
    s.frame().resize(1024, 720);
    s.frame().show();
    if (!QTest::qWaitForWindowExposed(&s.frame())) return nullptr;
    if (!s.app->openDocumentFile(QStringLiteral(TAMIX_EXAMPLES "/iris.tab"))) return nullptr;
    s.run(command);
    QMdiSubWindow* frame = s.frame().activeFrame();
    frame->showMaximized();
    QCoreApplication::processEvents();
    AnalysisView* v = s.activeView();
    v->viewport()->repaint();
    return v;
}

QPoint pixelOf(const COrdView& v, int k) {
    const PlotMapping m = plotMapping(v.screenGeometry());
    const Ordination& o = v.data().ordination;
    const double x = m.plotLeft + (static_cast<double>(o.scores[0][k]) - o.scoreMin[0]) * m.xScale;
    const double y = m.plotBottom - (static_cast<double>(o.scores[1][k]) - o.scoreMin[1]) * m.yScale;
    return v.deviceTransform().map(QPointF(x, y)).toPoint();
}

}  // namespace

class MaximisedZoomTest : public QObject {
    Q_OBJECT
private slots:
    void scatterRectangleInAMaximisedWindow();
    void clusterCutAndBranchInAMaximisedWindow();
};

void MaximisedZoomTest::scatterRectangleInAMaximisedWindow() {
    ShellSession s;
    auto* v = qobject_cast<COrdView*>(maximised(s, C::PrincipalComponents));
    QVERIFY(v && v->built());
    QVERIFY(s.frame().activeFrame()->isMaximized());
    const QSize maximisedSize = v->viewport()->size();

    // A rectangle around four neighbouring objects in the middle of the plot, as drawn now.
    const int n = v->data().selection.objectCount;
    const int k0 = n / 2;
    QRect around;
    for (int k = k0; k < k0 + 4; ++k) around |= QRect(pixelOf(*v, k), QSize(1, 1));
    around.adjust(-2, -2, 2, 2);
    const std::vector<int> inside = v->objectsInRectangle(around.topLeft(), around.bottomRight());
    QVERIFY(inside.size() >= 4);
    std::vector<std::string> expected;
    for (int k : inside) expected.push_back(v->data().selection.labels[static_cast<std::size_t>(k)]);

    QWidget* vp = v->viewport();
    mouse(vp, QEvent::MouseButtonPress, around.topLeft(), Qt::RightButton, Qt::RightButton);
    mouse(vp, QEvent::MouseMove, around.center(), Qt::NoButton, Qt::RightButton);
    mouse(vp, QEvent::MouseMove, around.bottomRight(), Qt::NoButton, Qt::RightButton);
    mouse(vp, QEvent::MouseButtonRelease, around.bottomRight(), Qt::RightButton, Qt::NoButton);

    auto* zoom = qobject_cast<COrdView*>(s.activeView());
    QVERIFY(zoom && zoom != v);
    QVERIFY(zoom->isZoom() && zoom->built());
    QCOMPARE(zoom->selection().labels, expected);
    QVERIFY(s.activeTitle().endsWith(QStringLiteral("(Zoom)")));
    // The zoom takes the workspace as its source did, and is the active window.
    QVERIFY(s.frame().activeFrame()->isMaximized());
    QCOMPARE(s.frame().mdiArea()->currentSubWindow(), s.frame().activeFrame());
    QVERIFY(v->viewport()->size() != maximisedSize);  // the source was restored meanwhile
    QVERIFY(s.ui->messages.empty());
}

void MaximisedZoomTest::clusterCutAndBranchInAMaximisedWindow() {
    ShellSession s;
    auto* v = qobject_cast<CClassView*>(maximised(s, C::Ward));
    QVERIFY(v && v->built());
    const DendrogramGeometry g = v->geometry();
    const auto pixel = [v](double x, double y) { return v->deviceTransform().map(QPointF(x, y)).toPoint(); };

    // The cut: dragged with the left button to a quarter of the tree's width.
    const double x = g.axisLeft + (g.treeRight - g.axisLeft) / 4.0;
    const double yMid = (g.leafTop + g.axisY) / 2.0;
    QWidget* vp = v->viewport();
    const QPoint at = pixel(x, yMid);
    mouse(vp, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    mouse(vp, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    mouse(vp, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    const QPointF logical = v->deviceTransform().inverted().map(QPointF(at));
    const double wanted = xToHeight(g, roundHalfAway(logical.x()));
    QCOMPARE(v->selection().level, wanted);
    QVERIFY(v->selection().level > 0);

    // The branch zoom: a right click at that height beside the first leaf takes the cluster
    // that holds it at the cut, as the maximised picture shows it.
    const QPoint leaf = pixel(x, g.leafTop + 0.5 * g.leafStep);
    const QPointF l = v->deviceTransform().inverted().map(QPointF(leaf));
    Result<std::optional<ClusterViewData>> expected = buildZoom(v->data(), g, roundHalfAway(l.x()),
                                                                roundHalfAway(l.y()));
    QVERIFY(expected && *expected);
    mouse(vp, QEvent::MouseButtonPress, leaf, Qt::RightButton, Qt::RightButton);
    mouse(vp, QEvent::MouseButtonRelease, leaf, Qt::RightButton, Qt::NoButton);
    auto* zoom = qobject_cast<CClassView*>(s.activeView());
    QVERIFY(zoom && zoom != v && zoom->built());
    QCOMPARE(zoom->selection().labels, (*expected)->selection.labels);
    QVERIFY(zoom->selection().objectCount > 2);
    QVERIFY(s.frame().activeFrame()->isMaximized());
    QVERIFY(s.activeTitle().endsWith(QStringLiteral("(Zoom)")));
    QVERIFY(s.ui->messages.empty());
}

QTEST_MAIN(MaximisedZoomTest)
#include "maximised_zoom_test.moc"
