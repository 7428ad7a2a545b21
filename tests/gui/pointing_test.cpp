// Pointing and finding in the three windows on the iris example, both layouts: the pointer
// resting on an object, leaf or line puts its text in the status bar (and the idle prompt comes
// back over nothing), Find Object marks and counts the matches, Find Again walks them and
// scrolls, Esc and an empty find clear them, and the marks stay off the window's copy.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QHelpEvent>

#include "core/cluster/dendrogram_hit.h"
#include "core/ordination/axes_report.h"
#include "core/ordination/scatter_hit.h"
#include "gui/cluster/class_view.h"
#include "gui/ordination/ord_view.h"
#include "gui/services/dialogs.h"
#include "gui/tableview/tamix_view.h"
#include "support/shell_session.h"

using namespace tamix;
using C = CommandId;

namespace {

QString irisPath() { return QStringLiteral(TAMIX_EXAMPLES "/iris.tab"); }

// Opens iris in `layout` and its window of `command` (the table window when none), shown with a
// client area of 700 x 450 pixels and painted; a scatter window as a biplot with `descriptors`.
AnalysisView* openShown(ShellSession& s, Layout layout, std::optional<C> command, bool descriptors = false) {
    s.start();
    s.settings().classicLayout = layout == Layout::Classic ? 1 : 0;
    s.settings().showDescriptors = descriptors ? 1 : 0;
    s.ui->answerFile(irisPath());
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

// The pointer comes to rest at p with no button down.
void rest(QWidget* viewport, QPointF p) {
    QMouseEvent e(QEvent::MouseMove, p, viewport->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &e);
}

QString status(const ShellSession& s) { return s.frame().messagePane()->text(); }

void find(ShellSession& s, const QString& text) {
    s.ui->onDialog([text](QDialog& d) {
        ScriptedUi::type(d, 108, text);
        ScriptedUi::clickOk(d);
    });
    s.run(C::FindObject);
}

QByteArray clipboardPicture() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? data->data(QStringLiteral("image/svg+xml")) : QByteArray();
}

}  // namespace

class PointingTest : public QObject {
    Q_OBJECT
private slots:
    void restingOnAnObjectNamesItInTheStatusBar();
    void findMarksCountsWalksAndClears();
    void groupsAreNamedWhereTheWindowColoursThem();
    void restingOnAnArrowNamesItsDescriptor();
};

void PointingTest::restingOnAnObjectNamesItInTheStatusBar() {
    const QString idle = QStringLiteral("For Help, press F1");
    for (const Layout layout : {Layout::Readable, Layout::Classic}) {
        const char* name = layout == Layout::Readable ? "readable" : "classic";
        {
            // The scatter window: an object's point, then the empty corner above the plot.
            ShellSession s;
            auto* v = qobject_cast<COrdView*>(openShown(s, layout, C::PrincipalComponents));
            QVERIFY2(v && v->built(), name);
            const ScatterViewData& d = v->data();
            int k = 0;
            for (int i = 0; i < d.selection.objectCount; ++i)
                if (d.selection.labels[i] == "setosa 42") k = i;
            ScatterScreen screen{&v->screenGeometry(), layout, nullptr, nullptr, {}};
            const std::optional<ScatterPlace> place = scatterObjectPlace(d, screen, k);
            QVERIFY2(place, name);
            rest(v->viewport(), v->deviceTransform().map(QPointF(place->x, place->y)));
            QCOMPARE(status(s), QString::fromStdString(scatterObjectText(d, k)));
            QVERIFY2(status(s).startsWith(QStringLiteral("setosa 42: axis 1 ")), qPrintable(status(s)));
            // Resting there longer, the tooltip says the same.
            const QPoint at = v->deviceTransform().map(QPointF(place->x, place->y)).toPoint();
            QHelpEvent tip(QEvent::ToolTip, at, v->viewport()->mapToGlobal(at));
            QApplication::sendEvent(v->viewport(), &tip);
            QCOMPARE(QToolTip::text(), status(s));
            rest(v->viewport(), QPointF(2, 2));
            QCOMPARE(status(s), idle);
        }
        {
            // The cluster window: a leaf's label, then the tree's last merge.
            ShellSession s;
            auto* v = qobject_cast<CClassView*>(openShown(s, layout, C::Ward));
            QVERIFY2(v && v->built(), name);
            const DendrogramGeometry& g = v->geometry();
            const int n = v->data().selection.objectCount;
            const QPointF label = v->deviceTransform().map(QPointF(g.axisLeft - 3, *leafLineY(g, n, 0)));
            rest(v->viewport(), label - QPointF(0, layout == Layout::Classic ? 1 : 0));
            QCOMPARE(status(s),
                     QStringLiteral("%1: leaf 1 of 150").arg(QString::fromStdString(v->data().selection.labels[0])));
            // The last merge joins the 50 setosa flowers at the top to the other 100: its line
            // passes between the 50th and 51st leaf, far right of every other line. The readable
            // tree is scrolled to there first.
            const auto between = [&] {
                return (*leafLineY(v->geometry(), n, 49) + *leafLineY(v->geometry(), n, 50)) / 2;
            };
            v->verticalScrollBar()->setValue(static_cast<int>(v->deviceTransform().map(QPointF(0, between())).y()) -
                                             200);
            v->viewport()->repaint();
            const MergeStep& root = v->data().dendrogram.merges.back();
            rest(v->viewport(), v->deviceTransform().map(QPointF(heightToX(v->geometry(), root.height), between())));
            QCOMPARE(status(s), QString::fromStdString(mergeText(root, 150)));
            // Below the axis: nothing.
            rest(v->viewport(), QPointF(v->viewport()->width() / 2.0, v->viewport()->height() - 1.0));
            QCOMPARE(status(s), idle);
        }
        {
            // The table window: the first line's first bar, and the label column of the second.
            ShellSession s;
            auto* v = qobject_cast<CTamixView*>(openShown(s, layout, std::nullopt));
            QVERIFY2(v && v->built(), name);
            const TableLayoutInfo& info = v->screenLayoutInfo();
            const QPointF bar = v->deviceTransform().map(
                QPointF(info.barsLeft + info.columnWidth / 2, info.firstLineTop + info.lineStep / 2));
            rest(v->viewport(), bar);
            QCOMPARE(status(s), QStringLiteral("setosa 1: Sepal.Length 5.1"));
            const QPointF label = v->deviceTransform().map(QPointF(2, info.firstLineTop + info.lineStep * 1.5));
            rest(v->viewport(), label);
            QCOMPARE(status(s), QStringLiteral("setosa 2"));
            // Leaving the window puts the prompt back.
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(v->viewport(), &leave);
            QCOMPARE(status(s), idle);
        }
    }
}

// The readable biplot: each arrow's label and tip name the descriptor and its loadings, in the
// status bar and the tooltip alike.
void PointingTest::restingOnAnArrowNamesItsDescriptor() {
    ShellSession s;
    auto* v = qobject_cast<COrdView*>(openShown(s, Layout::Readable, C::PrincipalComponents, true));
    QVERIFY(v && v->built());
    const ScatterLabelPlacement& placed = v->screenLabels().placement;
    QCOMPARE(placed.descriptorTexts.size(), std::size_t{4});
    QCOMPARE(placed.descriptorTips.size(), std::size_t{4});
    const DrawingFrame& frame = v->screenGeometry().frame;
    const double sign = frame.height < 0 ? -1.0 : 1.0;
    for (std::size_t i = 0; i < placed.descriptorTexts.size(); ++i) {
        const ScatterLabelPlacement::Label& l = placed.descriptorTexts[i];
        const QString want = QString::fromStdString(scatterDescriptorText(v->data(), l.index));
        QVERIFY(want.startsWith(QStringLiteral("descriptor ")));
        const QPointF label(frame.originX + (l.box.left + l.box.right) / 2.0,
                            frame.originY + sign * (l.box.top + l.box.bottom) / 2.0);
        rest(v->viewport(), v->deviceTransform().map(label));
        QCOMPARE(status(s), want);
        const QPoint at = v->deviceTransform().map(label).toPoint();
        QHelpEvent tip(QEvent::ToolTip, at, v->viewport()->mapToGlobal(at));
        QApplication::sendEvent(v->viewport(), &tip);
        QCOMPARE(QToolTip::text(), want);
    }
    // The loadings as the Axes report writes them: "Petal.Length\t4.0330\t1.0310".
    const auto report = axesReportText(v->data());
    QVERIFY(report.has_value());
    for (int d = 0; d < 4; ++d) {
        const QString text = QString::fromStdString(scatterDescriptorText(v->data(), d));
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^descriptor (.+): loadings axis 1 (\\S+), axis 2 (\\S+)$")).match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        const QString line = m.captured(1) + '\t' + m.captured(2) + '\t' + m.captured(3) + '\n';
        QVERIFY2(QString::fromStdString(*report).contains(line), qPrintable(line));
    }
}

void PointingTest::findMarksCountsWalksAndClears() {
    for (const Layout layout : {Layout::Readable, Layout::Classic}) {
        ShellSession s;
        auto* v = qobject_cast<CClassView*>(openShown(s, layout, C::Ward));
        QVERIFY(v && v->built());
        QVERIFY(!s.enabled(C::FindAgain));
        QGuiApplication::clipboard()->clear();
        s.run(C::EditCopy);
        const QByteArray unmarked = clipboardPicture();
        QVERIFY(!unmarked.isEmpty());

        find(s, QStringLiteral("VIRGINICA 1"));
        QCOMPARE(status(s), QStringLiteral("11 objects match \"VIRGINICA 1\""));
        QCOMPARE(v->foundObjects().size(), std::size_t{11});
        for (int k : v->foundObjects())
            QVERIFY(QString::fromStdString(v->data().selection.labels[k]).startsWith(QStringLiteral("virginica 1")));
        QVERIFY(s.enabled(C::FindAgain));
        // The copy shows the drawing, not the marks.
        QGuiApplication::clipboard()->clear();
        s.run(C::EditCopy);
        QCOMPARE(clipboardPicture(), unmarked);

        // The readable tree scrolls to every match in turn; each is named.
        for (int i = 1; i <= 11; ++i) {
            s.run(C::FindAgain);
            QCOMPARE(v->currentFound(), i % 11);
            const int k = v->foundObjects()[static_cast<std::size_t>(i % 11)];
            QVERIFY2(status(s).startsWith(QStringLiteral("%1 of 11 matching \"VIRGINICA 1\": %2: leaf ")
                                              .arg(i % 11 + 1)
                                              .arg(QString::fromStdString(v->data().selection.labels[k]))),
                     qPrintable(status(s)));
            v->viewport()->repaint();
            const double y = v->deviceTransform().map(QPointF(0, *leafLineY(v->geometry(), 150, k))).y();
            QVERIFY2(y >= 0 && y <= v->viewport()->height(), qPrintable(status(s)));
        }
        if (layout == Layout::Readable) QVERIFY(v->verticalScrollBar()->maximum() > 0);

        // Esc clears the marks; an empty find too.
        QTest::keyClick(v, Qt::Key_Escape);
        QVERIFY(v->foundObjects().empty());
        QVERIFY(!s.enabled(C::FindAgain));
        find(s, QStringLiteral("setosa 2"));
        QCOMPARE(status(s), QStringLiteral("11 objects match \"setosa 2\""));
        find(s, QString());
        QVERIFY(v->foundObjects().empty());
        find(s, QStringLiteral("rose"));
        QCOMPARE(status(s), QStringLiteral("No object matches \"rose\""));
        QVERIFY(!s.enabled(C::FindAgain));
    }
}

void PointingTest::groupsAreNamedWhereTheWindowColoursThem() {
    // Ward's tree of iris cut into three groups; the table and scatter windows colour by them.
    ShellSession s;
    AnalysisView* table = openShown(s, Layout::Readable, std::nullopt);
    QVERIFY(table);
    s.run(C::Ward);
    auto* cluster = qobject_cast<CClassView*>(s.activeView());
    QVERIFY(cluster && cluster->built());
    s.ui->onDialog([](QDialog& d) {
        ScriptedUi::type(d, 107, QStringLiteral("3"));
        ScriptedUi::clickOk(d);
    });
    s.run(C::CutAtGroups);
    s.frame().mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(table->parentWidget()));
    s.run(C::PrincipalComponents);
    auto* scatter = qobject_cast<COrdView*>(s.activeView());
    QVERIFY(scatter && scatter->built());
    scatter->viewport()->repaint();
    cluster->viewport()->repaint();
    table->viewport()->repaint();

    const ScatterViewData& d = scatter->data();
    ScatterScreen screen{&scatter->screenGeometry(), Layout::Readable, nullptr, nullptr, {}};
    int named = 0;
    for (int k = 0; k < d.selection.objectCount; ++k) {
        if (d.selection.labels[k] != "setosa 42") continue;
        ++named;
        const std::optional<ScatterPlace> place = scatterObjectPlace(d, screen, k);
        QVERIFY(place);
        rest(scatter->viewport(), scatter->deviceTransform().map(QPointF(place->x, place->y)));
        QCOMPARE(status(s), QString::fromStdString(scatterObjectText(d, k, 1)));
        QVERIFY(status(s).endsWith(QStringLiteral(", group 1")));
    }
    QCOMPARE(named, 1);
    // The first leaf of the tree, a setosa flower, and the table's first line.
    const int n = cluster->data().selection.objectCount;
    QCOMPARE(cluster->describeAt(cluster->deviceTransform().map(
                 QPointF(cluster->geometry().axisLeft - 3, *leafLineY(cluster->geometry(), n, 0)))),
             QStringLiteral("%1: leaf 1 of 150, group 1")
                 .arg(QString::fromStdString(cluster->data().selection.labels[0])));
    auto* lines = qobject_cast<CTamixView*>(table);
    const TableLayoutInfo& info = lines->screenLayoutInfo();
    QCOMPARE(lines->describeAt(lines->deviceTransform().map(QPointF(2, info.firstLineTop + info.lineStep / 2))),
             QStringLiteral("setosa 1: group 1"));
}

QTEST_MAIN(PointingTest)
#include "pointing_test.moc"
