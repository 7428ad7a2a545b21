// View > Fit to Window on a table of 2,000 objects in four groups: the readable table and tree
// drawn whole in the window as the paper drawing of a page of the window's size (shaded rows,
// blocks, thinned labels and their note), without scroll bars; off again the window scrolls
// from where it was, with the same pixels. Each window keeps its own choice. In a fitted window
// the pointer names blocks and shaded rows, Find marks the blocks and rows that hold a match, a
// right click zooms a block, a drag sets the cut, a resize fits the picture again, and Copy
// gives the paper drawing of the window's size.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include "core/cluster/cluster_groups.h"
#include "core/cluster/dendrogram_hit.h"
#include "core/output/number_format.h"
#include "gui/cluster/class_view.h"
#include "gui/output/page_file.h"
#include "gui/output/qpainter_canvas.h"
#include "gui/services/dialogs.h"
#include "gui/tableview/tamix_view.h"
#include "support/gui_steps.h"
#include "support/shell_session.h"
#include "support/svg_texts.h"

using namespace tamix;
using C = CommandId;

namespace {

constexpr int kObjects = 2000;

// Four groups of 500 objects, interleaved in the file's order, each spread evenly around its own
// centre (a fixed sequence of pseudo-random values), so that Ward's tree falls into four groups
// whose lower trees have heights of their own.
QString writeFixture(const ShellSession& s) {
    return test::writeObjectTable(s.path(QStringLiteral("t2000.tab")), kObjects, [](int i) {
        std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(i) * 2654435761u;
        const auto next = [&x] {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            return (x % 10000) / 1000.0;
        };
        const int g = i % 4;
        const double a = g * 12 + next(), b = (3 - g) * 9 + next(), c = 10 + (g % 2) * 8 + next();
        return QByteArray::number(a, 'f', 3) + '\t' + QByteArray::number(b, 'f', 3) + '\t' +
               QByteArray::number(c, 'f', 3);
    });
}

// Opens the fixture and the window of `command` (the table window when none), its client area
// 700 x 450 pixels, painted.
AnalysisView* openShown(ShellSession& s, std::optional<C> command) {
    s.start();
    s.ui->answerFile(writeFixture(s));
    s.run(C::FileOpen);
    if (command) s.run(*command);
    s.frame().show();
    if (!QTest::qWaitForWindowExposed(&s.frame())) return nullptr;
    QMdiSubWindow* f = s.frame().activeFrame();
    AnalysisView* v = s.activeView();
    f->move(0, 0);
    for (int i = 0; i < 3; ++i) {
        f->resize(QSize(700, 450) + f->size() - v->viewport()->size());
        QCoreApplication::processEvents();
    }
    v->viewport()->repaint();
    return v;
}

void mouse(QWidget* viewport, QEvent::Type type, QPointF p, Qt::MouseButton button) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, p, viewport->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                  Qt::NoModifier);
    QApplication::sendEvent(viewport, &e);
}

QString status(const ShellSession& s) { return s.frame().messagePane()->text(); }

QByteArray clipboardSvg() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? data->data(QString::fromLatin1(kSvgMimeType)) : QByteArray();
}

void find(ShellSession& s, const QString& text) {
    s.ui->onDialog([text](QDialog& d) {
        ScriptedUi::type(d, 108, text);
        ScriptedUi::clickOk(d);
    });
    s.run(C::FindObject);
}

// The widest block of the fitted tree with more than two and fewer than all objects.
const LeafBlock* widestBlock(const DendrogramGeometry& g, int n) {
    const LeafBlock* best = nullptr;
    for (const LeafBlock& b : g.blocks)
        if (b.count() > 2 && b.count() < n && (!best || b.right > best->right)) best = &b;
    return best;
}

// The client pixel at the middle of a block's shading.
QPointF blockMiddle(const CClassView& v, const LeafBlock& b) {
    const DendrogramGeometry& g = v.geometry();
    return v.deviceTransform().map(
        QPointF((g.axisLeft + b.right) / 2.0, g.leafOrigin + (b.firstRow + b.lastRow) / 2.0 * g.leafStep));
}

void cutIntoFourGroups(CClassView& v) {
    const Result<double> level = cutLevelForGroupCount(v.data().dendrogram, 4, v.data().selection.similarity == 1);
    QVERIFY(level);
    v.setCutLevel(*level);
    v.viewport()->repaint();
}

}  // namespace

class FitToWindowTest : public QObject {
    Q_OBJECT
private slots:
    void fittingAndBackKeepsTheScrolledPlace();
    void fittedCopyIsThePaperDrawingOfTheWindowsSize();
    void pointingFindingAndZoomingInAFittedTree();
    void pointingAndFindingInAFittedTable();
};

void FitToWindowTest::fittingAndBackKeepsTheScrolledPlace() {
    for (const std::optional<C> command : {std::optional<C>(), std::optional<C>(C::Ward)}) {
        const char* name = command ? "cluster window" : "table window";
        ShellSession s;
        AnalysisView* v = openShown(s, command);
        QVERIFY2(v && v->built(), name);
        QVERIFY2(s.enabled(C::FitToWindow) && !s.marked(C::FitToWindow), name);
        // Unfitted, 2,000 rows a label high scroll; a place half way down is kept.
        QVERIFY2(v->verticalScrollBar()->maximum() > 10 * v->viewport()->height(), name);
        const int place = v->verticalScrollBar()->maximum() / 2;
        v->verticalScrollBar()->setValue(place);
        v->viewport()->repaint();
        const QImage scrolled = v->viewport()->grab().toImage();

        s.run(C::FitToWindow);
        v->viewport()->repaint();
        QVERIFY2(s.marked(C::FitToWindow) && v->fittedToWindow(), name);
        QCOMPARE(v->verticalScrollBar()->maximum(), 0);
        QVERIFY2(!v->verticalScrollBar()->isVisible(), name);
        // The drawing is the paper one: the shaded table or the tree's blocks, and its page is the
        // window's client area.
        const PageRect page = v->fittedPage();
        QCOMPARE(v->lastFrame().width, static_cast<Coord>(page.right));
        QCOMPARE(v->lastFrame().height, static_cast<Coord>(-page.bottom));
        if (auto* t = qobject_cast<CTamixView*>(v)) QVERIFY(t->screenLayoutInfo().objectsPerRow > 1);
        if (auto* c = qobject_cast<CClassView*>(v)) QVERIFY(c->geometry().leafBlocks > 0);
        // A window opened from it scrolls, as every new window does.
        s.run(C::TableGraphic);
        AnalysisView* other = s.activeView();
        QVERIFY2(other != v && !other->fittedToWindow() && !s.marked(C::FitToWindow), name);
        other->parentWidget()->close();
        test::settle();
        s.frame().mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(v->parentWidget()));
        QVERIFY2(s.marked(C::FitToWindow), name);

        // A resize fits the picture again.
        QMdiSubWindow* f = s.frame().activeFrame();
        f->resize(f->size() + QSize(-100, 120));
        QCoreApplication::processEvents();
        v->viewport()->repaint();
        QCOMPARE(v->lastFrame().width, static_cast<Coord>(v->fittedPage().right));
        QCOMPARE(v->lastFrame().height, static_cast<Coord>(-v->fittedPage().bottom));
        // A window shrunk to a few pixels draws what fits, and the pointer finds nothing amiss.
        const QSize before = f->size();
        for (const QSize tiny : {QSize(3, 2), QSize(60, 1), QSize(1, 40)}) {
            f->resize(tiny + f->size() - v->viewport()->size());
            QCoreApplication::processEvents();
            v->viewport()->repaint();
            (void)v->describeAt(QPointF(v->viewport()->width() / 2.0, v->viewport()->height() / 2.0));
        }
        f->resize(before - QSize(-100, 120));
        QCoreApplication::processEvents();

        // Off again: the scroll bar back where it was and the same pixels.
        s.run(C::FitToWindow);
        v->viewport()->repaint();
        QVERIFY2(!s.marked(C::FitToWindow) && !v->fittedToWindow(), name);
        QCOMPARE(v->verticalScrollBar()->value(), place);
        QVERIFY2(v->viewport()->grab().toImage() == scrolled, name);

        // The classic layout already draws over the whole window: the item is grey there, and a
        // window fitted before draws the classic picture.
        s.run(C::FitToWindow);
        s.run(C::ClassicLayout);
        QVERIFY2(!s.enabled(C::FitToWindow) && !s.marked(C::FitToWindow) && !v->fittedToWindow(), name);
        s.run(C::ClassicLayout);
        QVERIFY2(s.marked(C::FitToWindow) && v->fittedToWindow(), name);
    }
}

void FitToWindowTest::fittedCopyIsThePaperDrawingOfTheWindowsSize() {
    ShellSession s;
    auto* v = qobject_cast<CClassView*>(openShown(s, C::Ward));
    QVERIFY(v && v->built());
    cutIntoFourGroups(*v);
    QGuiApplication::clipboard()->clear();
    s.run(C::EditCopy);
    const QByteArray unfitted = clipboardSvg();

    s.run(C::FitToWindow);
    v->viewport()->repaint();
    QGuiApplication::clipboard()->clear();
    s.run(C::EditCopy);
    const QByteArray fitted = clipboardSvg();
    QVERIFY(!fitted.isEmpty() && fitted != unfitted);

    // The paper drawing of the same data on a page of the window's size, drawn by the layout
    // itself, as a figure file of that page is written.
    const ClusterViewData& d = v->data();
    const FontSetting labelFont = v->labelFont();
    const FontSetting fontSetting = s.app->fontSetting;
    const DrawFunction paper = [&](Canvas& canvas, const DrawRequest& request) {
        DrawRequest r = request;
        r.layout = Layout::Readable;
        drawDendrogram(d.dendrogram, d.selection, r, labelFont, fontSetting, 0, canvas,
                       measureTitle(d.coefficient, d.selection.similarity == 1), measureBounds(d.coefficient));
    };
    const Result<QByteArray> expected = renderPageToBytes(OutputFormat::Svg, paper, v->fittedPage());
    QVERIFY(expected);
    QCOMPARE(fitted, *expected);
    // It is the whole tree: the blocks' note and thinned labels, and the four groups' colours.
    const test::SvgTexts texts = test::parseSvgTexts(fitted);
    QVERIFY(texts.valid);
    bool note = false;
    for (const test::SvgText& t : texts.texts)
        note = note || (t.text.startsWith(QStringLiteral("Lower tree drawn as ")) &&
                        t.text.contains(QStringLiteral("1 label in ")));
    QVERIFY(note);
    QVERIFY2(texts.overlaps().empty(), qPrintable(texts.describe(texts.overlaps())));

    // The table window's fitted copy likewise holds the shaded form's key.
    s.run(C::TableGraphic);
    auto* t = qobject_cast<CTamixView*>(s.activeView());
    QVERIFY(t && t->built());
    s.run(C::FitToWindow);
    t->viewport()->repaint();
    QGuiApplication::clipboard()->clear();
    s.run(C::EditCopy);
    QVERIFY(clipboardSvg().contains("objects a row"));
}

void FitToWindowTest::pointingFindingAndZoomingInAFittedTree() {
    ShellSession s;
    auto* v = qobject_cast<CClassView*>(openShown(s, C::Ward));
    QVERIFY(v && v->built());
    cutIntoFourGroups(*v);
    s.run(C::FitToWindow);
    v->viewport()->repaint();
    const DendrogramGeometry& g = v->geometry();
    const std::vector<std::string>& labels = v->data().selection.labels;
    QVERIFY(g.leafBlocks > 0 && g.blocks.size() == static_cast<std::size_t>(g.leafBlocks));
    // The blocks share out the rows without overlapping.
    std::vector<int> owner(kObjects, -1);
    for (std::size_t i = 0; i < g.blocks.size(); ++i)
        for (int k = g.blocks[i].firstRow; k <= g.blocks[i].lastRow; ++k) {
            QCOMPARE(owner[k], -1);
            owner[k] = static_cast<int>(i);
        }

    // Over a block: its first and last leaf and its size.
    const LeafBlock* b = widestBlock(g, kObjects);
    QVERIFY(b);
    const LeafBlock block = *b;
    QVERIFY(block.right - g.axisLeft > 5);
    const QPointF middle = blockMiddle(*v, block);
    mouse(v->viewport(), QEvent::MouseMove, middle, Qt::NoButton);
    QCOMPARE(status(s),
             QString::fromStdString(blockText(labels[block.firstRow], labels[block.lastRow], block.count())));
    // Over the label column, the leaf whose label is drawn nearest: one label in k is drawn.
    const int every = g.labelsEvery;
    QVERIFY(every > 1);
    // The labelled rows are every / 2, every / 2 + every, ...
    const int shown = 1000 - 1000 % every + every / 2;
    const double leafY = *leafLineY(g, kObjects, 1000);
    const double nearLabel = g.leafOrigin + (shown + 0.4 * every) * g.leafStep;
    mouse(v->viewport(), QEvent::MouseMove, v->deviceTransform().map(QPointF(g.axisLeft - 2, nearLabel)), Qt::NoButton);
    QVERIFY2(status(s).startsWith(QStringLiteral("%1: leaf %2 of 2000, group ")
                                      .arg(QString::fromStdString(labels[shown]))
                                      .arg(shown + 1)),
             qPrintable(status(s)));
    const MergeStep& root = v->data().dendrogram.merges.back();
    const DendrogramHit rootHit = dendrogramHitAt(v->data().dendrogram, g, kObjects,
                                                  PointerAt{heightToX(g, root.height) * 1.0, leafY, 1, 1});
    QCOMPARE(rootHit.kind, DendrogramHit::Kind::Merge);
    QCOMPARE(rootHit.members, kObjects);

    // Find marks the block that holds a match, and the rest of the picture stays as it was.
    const QImage unmarked = v->viewport()->grab().toImage();
    const QString wanted = QString::fromStdString(labels[(block.firstRow + block.lastRow) / 2]);
    find(s, wanted);
    QVERIFY(!v->foundObjects().empty());
    v->viewport()->repaint();
    const QImage marked = v->viewport()->grab().toImage();
    QVERIFY(marked != unmarked);
    const QPoint at = middle.toPoint();
    QVERIFY(marked.pixel(at) != unmarked.pixel(at));
    QTest::keyClick(v, Qt::Key_Escape);
    v->viewport()->repaint();
    QVERIFY(v->viewport()->grab().toImage() == unmarked);

    // A left drag released over the tree sets the cut where it was released.
    const QPointF cutAt = v->deviceTransform().map(QPointF((g.axisLeft + g.treeRight) / 2.0, leafY));
    s.app->suppressNextClick = false;
    mouse(v->viewport(), QEvent::MouseButtonPress, cutAt, Qt::LeftButton);
    mouse(v->viewport(), QEvent::MouseButtonRelease, cutAt, Qt::LeftButton);
    const Point logical = Point{roundHalfAway(v->deviceTransform().inverted().map(cutAt).x()),
                                roundHalfAway(v->deviceTransform().inverted().map(cutAt).y())};
    QCOMPARE(v->data().selection.level, xToHeight(v->geometry(), logical.x));
    cutIntoFourGroups(*v);

    // A right click on the block zooms the whole block.
    const int windows = s.windows().size();
    mouse(v->viewport(), QEvent::MouseButtonPress, middle, Qt::RightButton);
    mouse(v->viewport(), QEvent::MouseButtonRelease, middle, Qt::RightButton);
    QCOMPARE(s.windows().size(), windows + 1);
    auto* zoom = qobject_cast<CClassView*>(s.activeView());
    QVERIFY(zoom && zoom != v && zoom->built());
    QCOMPARE(zoom->data().selection.objectCount, block.count());
    QCOMPARE(zoom->data().selection.labels.front(), labels[block.firstRow]);
    QCOMPARE(zoom->data().selection.labels.back(), labels[block.lastRow]);
    QCOMPARE(zoom->data().dendrogram.merges.size(), static_cast<std::size_t>(block.count() - 1));
}

void FitToWindowTest::pointingAndFindingInAFittedTable() {
    ShellSession s;
    auto* v = qobject_cast<CTamixView*>(openShown(s, std::nullopt));
    QVERIFY(v && v->built());
    s.run(C::FitToWindow);
    v->viewport()->repaint();
    const TableLayoutInfo& info = v->screenLayoutInfo();
    const int per = info.objectsPerRow;
    QVERIFY(per > 1);
    const std::vector<std::string>& labels = v->graphic().selection.labels;

    // Over the cell of descriptor B in the shaded row of object 1,000: the row's objects and the
    // mean its shade shows.
    const RowObjects row = shadedRowObjects(kObjects, per, 1000);
    QVERIFY(row.first <= 1000 && 1000 < row.end && row.end - row.first == per);
    const QPointF cell = v->deviceTransform().map(
        QPointF(info.barsLeft + info.columnWidth * 1.5, info.firstLineTop + info.lineStep * (row.first + per / 2.0)));
    mouse(v->viewport(), QEvent::MouseMove, cell, Qt::NoButton);
    double mean = 0.0;
    QVERIFY(densityRowMean(v->graphic().transformed, 1, row.first, row.end, mean));
    QCOMPARE(status(s), QStringLiteral("%1 to %2 (%3 objects): B mean %4")
                            .arg(QString::fromStdString(labels[row.first]), QString::fromStdString(labels[row.end - 1]))
                            .arg(per)
                            .arg(QString::fromStdString(formatG(mean, 6))));

    // Over the label column, the shaded row of the drawn label nearest to the pointer.
    QVERIFY(info.labelsEvery > 1);
    const int shown = 1000 - 1000 % info.labelsEvery + info.labelsEvery / 2;
    const RowObjects labelled = shadedRowObjects(kObjects, per, shown);
    mouse(v->viewport(), QEvent::MouseMove,
          v->deviceTransform().map(
              QPointF(info.barsLeft / 2.0, info.firstLineTop + info.lineStep * (shown + 0.5 + 0.4 * info.labelsEvery))),
          Qt::NoButton);
    QCOMPARE(status(s),
             QStringLiteral("%1 to %2 (%3 objects)")
                 .arg(QString::fromStdString(labels[labelled.first]), QString::fromStdString(labels[labelled.end - 1]))
                 .arg(labelled.end - labelled.first));

    // Find marks the rows that hold a match: object 1,000's whole row.
    const QImage unmarked = v->viewport()->grab().toImage();
    find(s, QString::fromStdString(labels[1000]));
    QVERIFY(std::find(v->foundObjects().begin(), v->foundObjects().end(), 1000) != v->foundObjects().end());
    v->viewport()->repaint();
    const QImage marked = v->viewport()->grab().toImage();
    for (const int o : {row.first, row.end - 1}) {
        const QPoint p = v->deviceTransform()
                             .map(QPointF(info.barsLeft + info.columnWidth * 3.5,
                                          info.firstLineTop + info.lineStep * (o + 0.5)))
                             .toPoint();
        QVERIFY2(marked.pixel(p) != unmarked.pixel(p), qPrintable(QString::number(o)));
    }
}

QTEST_MAIN(FitToWindowTest)
#include "fit_to_window_test.moc"
