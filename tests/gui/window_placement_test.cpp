// Where new windows land in the main window's workspace: every window that a Graph command, New
// Window or a zoom opens is wholly inside the workspace, active, and at least half the
// workspace's width and height; after a maximised window the new one is maximised too. Cascade
// and Tile arrange the windows at useful sizes. With TAMIX_WINDOWS_SCREENSHOT set to a path, a
// picture of the main window with three analysis windows opened one after another is saved
// there.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>

#include "support/shell_session.h"

using namespace tamix;
using C = CommandId;

namespace {

QRect workspace(ShellSession& s) { return s.frame().mdiArea()->viewport()->rect(); }

// The active window is the one just opened, wholly visible and at a useful size.
void expectNewWindowPlaced(ShellSession& s, QMdiSubWindow* newest, const char* what) {
    QMdiArea* mdi = s.frame().mdiArea();
    QVERIFY2(newest, what);
    QCOMPARE(mdi->currentSubWindow(), newest);
    QCOMPARE(mdi->subWindowList(QMdiArea::StackingOrder).last(), newest);
    const QRect area = workspace(s);
    const QRect g = newest->geometry();
    QVERIFY2(area.contains(g), qPrintable(QStringLiteral("%1: %2,%3 %4x%5 outside %6x%7")
                                              .arg(QLatin1String(what))
                                              .arg(g.x())
                                              .arg(g.y())
                                              .arg(g.width())
                                              .arg(g.height())
                                              .arg(area.width())
                                              .arg(area.height())));
    QVERIFY2(g.width() >= area.width() / 2 && g.height() >= area.height() / 2, what);
    // Nothing of the workspace needs scrolling to reach it.
    QVERIFY2(!mdi->horizontalScrollBar()->isVisible() && !mdi->verticalScrollBar()->isVisible(), what);
}

}  // namespace

class WindowPlacementTest : public QObject {
    Q_OBJECT
private slots:
    void newWindowsAreVisibleActiveAndLarge();
    void afterAMaximisedWindowTheNextIsMaximised();
    void cascadeAndTileKeepUsefulSizes();
    void filesOpenedAtStartAreVisible();
};

void WindowPlacementTest::newWindowsAreVisibleActiveAndLarge() {
    ShellSession s;
    s.start();
    QVERIFY(QTest::qWaitForWindowExposed(&s.frame()));
    QVERIFY(s.app->openDocumentFile(QStringLiteral(TAMIX_EXAMPLES "/iris.tab")));
    expectNewWindowPlaced(s, s.frame().activeFrame(), "table window");
    const struct {
        C command;
        const char* what;
    } steps[] = {
        {C::PrincipalComponents, "scatter window"}, {C::SingleLinkage, "cluster window"},
        {C::TableGraphic, "table graphic"},         {C::WindowNew, "new window"},
        {C::Ward, "second cluster window"},         {C::PrincipalComponents, "second scatter window"},
    };
    for (const auto& step : steps) {
        const qsizetype before = s.windows().size();
        s.run(step.command);
        QCOMPARE(s.windows().size(), before + 1);
        expectNewWindowPlaced(s, s.frame().activeFrame(), step.what);
        // Each window stands apart from the one before it, so that both titles show.
        const QList<QMdiSubWindow*> order = s.frame().mdiArea()->subWindowList(QMdiArea::StackingOrder);
        QVERIFY2(order[order.size() - 2]->geometry().topLeft() != order.last()->geometry().topLeft(), step.what);
    }

    if (const QString shot = qEnvironmentVariable("TAMIX_WINDOWS_SCREENSHOT"); !shot.isEmpty()) {
        ShellSession t;
        t.start();
        t.frame().resize(1024, 720);
        QVERIFY(QTest::qWaitForWindowExposed(&t.frame()));
        QVERIFY(t.app->openDocumentFile(QStringLiteral(TAMIX_EXAMPLES "/iris.tab")));
        for (C command : {C::PrincipalComponents, C::AverageLinkage, C::Ward}) t.run(command);
        QTest::qWait(200);
        QVERIFY(t.frame().grab().save(shot));
    }
}

void WindowPlacementTest::afterAMaximisedWindowTheNextIsMaximised() {
    ShellSession s;
    s.start();
    QVERIFY(QTest::qWaitForWindowExposed(&s.frame()));
    QVERIFY(s.app->openDocumentFile(QStringLiteral(TAMIX_EXAMPLES "/iris.tab")));
    s.frame().activeFrame()->showMaximized();
    for (C command : {C::PrincipalComponents, C::SingleLinkage, C::WindowNew}) {
        s.run(command);
        QMdiSubWindow* newest = s.frame().activeFrame();
        QVERIFY(newest->isMaximized());
        QCOMPARE(newest->geometry(), workspace(s));
        QCOMPARE(s.frame().mdiArea()->currentSubWindow(), newest);
    }
}

void WindowPlacementTest::cascadeAndTileKeepUsefulSizes() {
    ShellSession s;
    s.start();
    QVERIFY(QTest::qWaitForWindowExposed(&s.frame()));
    QVERIFY(s.app->openDocumentFile(QStringLiteral(TAMIX_EXAMPLES "/iris.tab")));
    for (C command : {C::PrincipalComponents, C::SingleLinkage, C::TableGraphic}) s.run(command);
    QMdiArea* mdi = s.frame().mdiArea();
    QMdiSubWindow* active = mdi->currentSubWindow();
    const QRect area = workspace(s);

    s.run(C::WindowCascade);
    const QList<QMdiSubWindow*> windows = s.windows();
    QCOMPARE(windows.size(), 4);
    for (QMdiSubWindow* w : windows) {
        QVERIFY(area.contains(w->geometry()));
        QVERIFY(w->width() >= area.width() / 2 && w->height() >= area.height() / 2);
    }
    // Each title bar shows below the one before; the active window stays active, in front.
    const QList<QMdiSubWindow*> stack = mdi->subWindowList(QMdiArea::StackingOrder);
    for (qsizetype i = 1; i < stack.size(); ++i) {
        QVERIFY(stack[i]->y() > stack[i - 1]->y());
        QVERIFY(stack[i]->x() > stack[i - 1]->x());
    }
    QCOMPARE(mdi->currentSubWindow(), active);
    QCOMPARE(stack.last(), active);

    // Tile shares the workspace among the windows, none overlapping.
    s.run(C::WindowTileHorz);
    int covered = 0;
    for (QMdiSubWindow* w : windows) {
        QVERIFY(area.contains(w->geometry()));
        covered += w->width() * w->height();
        for (QMdiSubWindow* other : windows)
            if (other != w) QVERIFY(!w->geometry().intersects(other->geometry()));
    }
    QVERIFY(covered >= area.width() * area.height() * 9 / 10);
    QCOMPARE(mdi->currentSubWindow(), active);
}

void WindowPlacementTest::filesOpenedAtStartAreVisible() {
    ShellSession s;
    s.start(QByteArray(), {QStringLiteral(TAMIX_EXAMPLES "/iris.tab"), QStringLiteral(TAMIX_EXAMPLES "/dune.tab")});
    QVERIFY(QTest::qWaitForWindowExposed(&s.frame()));
    QCOMPARE(s.windows().size(), 2);
    for (QMdiSubWindow* w : s.windows()) {
        QVERIFY(workspace(s).contains(w->geometry()));
        QVERIFY(w->width() >= workspace(s).width() / 2 && w->height() >= workspace(s).height() / 2);
    }
    s.run(C::PrincipalComponents);
    expectNewWindowPlaced(s, s.frame().activeFrame(), "scatter window after the start");
}

QTEST_MAIN(WindowPlacementTest)
#include "window_placement_test.moc"
