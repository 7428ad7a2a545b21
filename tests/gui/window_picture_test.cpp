// A window's whole repaint is drawn in an image of its own, where thousands of labels are drawn
// on several threads, and then copied to the window; a repaint, whole or of a part, that would
// draw the same again shows that image. What the window shows must be the pixels of painting it
// directly: the table graphic, the dendrogram and the scatter plot of a few thousand objects, in
// both layouts, at two window sizes.
#include <QGuiApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QScreen>
#include <QtTest>

#include "gui/output/direct_glyphs.h"
#include "support/caption_script.h"
#include "support/shell_session.h"

using namespace tamix;
using C = CommandId;

namespace {

AnalysisView* viewOf(QMdiSubWindow* w) {
    auto* f = qobject_cast<CTamixFrame*>(w);
    return f ? f->view() : nullptr;
}

// What the screen shows of the view's area after a repaint of `part` (null: all of it) made one
// way or the other.
QImage shown(AnalysisView* view, bool throughPicture, const QRect& part = QRect()) {
    AnalysisView::setPaintThroughPicture(throughPicture);
    if (part.isNull()) view->viewport()->repaint();
    else view->viewport()->repaint(part);
    AnalysisView::setPaintThroughPicture(true);
    QWidget* top = view->window();
    const QPoint at = view->viewport()->mapTo(top, QPoint(0, 0));
    return top->screen()
        ->grabWindow(top->winId(), at.x(), at.y(), view->viewport()->width(), view->viewport()->height())
        .toImage();
}

}  // namespace

class WindowPictureTest : public QObject {
    Q_OBJECT

private slots:
    void pictureShowsTheDirectPixels();
};

void WindowPictureTest::pictureShowsTheDirectPixels() {
    constexpr int kObjects = 3000;
    ShellSession s;
    s.start(QByteArray("[Display]\nClassicLayout=1\n"));
    const QString path = s.path(QStringLiteral("big.tab"));
    ShellSession::writeFile(path, test::generatedTable(kObjects, 6, 7));
    QVERIFY(s.app->openDocumentFile(path));
    QMdiSubWindow* table = s.frame().activeFrame();
    s.run(C::Euclidic);
    s.run(C::SingleLinkage);
    QMdiSubWindow* cluster = s.frame().activeFrame();
    s.frame().mdiArea()->setActiveSubWindow(table);
    s.run(C::PrincipalComponents);
    QMdiSubWindow* scatter = s.frame().activeFrame();
    QVERIFY(cluster != table && scatter != table && scatter != cluster);
    QCoreApplication::processEvents();

    for (const std::int16_t classic : {1, 0}) {
        s.settings().classicLayout = classic;
        for (QMdiSubWindow* w : {table, cluster, scatter}) {
            AnalysisView* view = viewOf(w);
            QVERIFY(view);
            // In front, so that the whole of it is repainted.
            s.frame().mdiArea()->setActiveSubWindow(w);
            for (const bool maximised : {false, true}) {
                if (maximised) w->showMaximized();
                else w->showNormal();
                // The workspace lays its windows out over several events.
                QTest::qWait(50);
                const QString where = QStringLiteral("%1, %2 layout, %3")
                                          .arg(w->windowTitle())
                                          .arg(classic ? "classic" : "readable")
                                          .arg(maximised ? "maximised" : "normal");
                for (const bool reuse : {false, true}) {
                    AnalysisView::setReusePictures(reuse);
                    const QString how = where + (reuse ? ", kept picture" : ", drawn anew");
                    const std::size_t banded = view->labelsDrawnInBands();
                    const std::size_t drawnDirectly = view->labelsDrawnDirectly();
                    const std::size_t reused = view->picturesReused();
                    const QImage direct = shown(view, false);
                    const QImage picture = shown(view, true);
                    QVERIFY2(!direct.isNull() && direct.size() == view->viewport()->size(), qPrintable(how));
                    QVERIFY2(picture == direct, qPrintable(how));
                    // The part a menu closing over the window repaints.
                    const QSize size = view->viewport()->size();
                    const QRect part(size.width() / 7, size.height() / 5, size.width() / 3, size.height() / 4);
                    QVERIFY2(shown(view, true, part) == direct, qPrintable(how + ", a part"));
                    if (reuse) {
                        // Nothing changed since the whole repaint before: both came from its image.
                        QVERIFY2(view->picturesReused() == reused + 2, qPrintable(how));
                    } else {
                        QVERIFY2(view->picturesReused() == reused, qPrintable(how));
                        // The classic layout draws every label: thousands of them went in bands.
                        if (classic) QVERIFY2(view->labelsDrawnInBands() >= banded + kObjects, qPrintable(how));
                        // Where the glyphs' own path is built, the bands drew them that way.
                        if (classic && DirectGlyphs::available())
                            QVERIFY2(view->labelsDrawnDirectly() >= drawnDirectly + kObjects, qPrintable(how));
                    }
                }
                AnalysisView::setReusePictures(true);
            }
        }
    }
    // The readable scatter places its labels anew at a new size; the repaint after that one
    // draws the same and shows the kept image.
    s.settings().classicLayout = 0;
    s.frame().mdiArea()->setActiveSubWindow(scatter);
    scatter->showNormal();
    QTest::qWait(50);
    for (const int shorter : {37, 23}) {
        AnalysisView* view = viewOf(scatter);
        const QSize before = view->viewport()->size();
        // Repainted at once, before the event loop can: this repaint is the first at the size.
        scatter->resize(scatter->width(), scatter->height() - shorter);
        QVERIFY(view->viewport()->size() != before);
        view->viewport()->repaint();
        const std::size_t reused = view->picturesReused();
        view->viewport()->repaint();
        QVERIFY2(view->picturesReused() == reused + 1, "the readable scatter at another size");
        QVERIFY(shown(view, true) == shown(view, false));
    }

    // A change of what the window draws is drawn, not taken from the kept image.
    for (QMdiSubWindow* w : {table, cluster, scatter}) {
        AnalysisView* view = viewOf(w);
        s.frame().mdiArea()->setActiveSubWindow(w);
        QTest::qWait(50);
        for (const std::int16_t classic : {1, 0}) {
            // The image keeps the other layout while the window settles its scroll bars.
            s.settings().classicLayout = classic;
            AnalysisView::setPaintThroughPicture(false);
            view->viewport()->repaint();
            QTest::qWait(50);
            AnalysisView::setPaintThroughPicture(true);
            const std::size_t reused = view->picturesReused();
            const QImage picture = shown(view, true);
            QVERIFY2(view->picturesReused() == reused, qPrintable(w->windowTitle()));
            QVERIFY2(picture == shown(view, false), qPrintable(w->windowTitle()));
        }
    }
    s.quit();
}

QTEST_MAIN(WindowPictureTest)
#include "window_picture_test.moc"
