// Linked windows: a scatter window colours its objects by the groups of the document's cluster
// window whose cut was set most recently, through the Cut at Groups dialog, and is black again
// once that cut is cleared or its window closes; the table window's graphic takes the same
// colours.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <set>

#include "core/cluster/cluster_groups.h"
#include "core/cluster/cluster_zoom.h"
#include "core/output/group_colours.h"
#include "gui/cluster/class_view.h"
#include "gui/document/tamix_doc.h"
#include "gui/ordination/ord_view.h"
#include "gui/tableview/tamix_view.h"
#include "gui/shell/main_frame.h"
#include "support/recording_canvas.h"
#include "support/scripted_ui.h"
#include "support/shell_session.h"

using namespace tamix;
using C = CommandId;
using Op = CanvasCall::Op;

class LinkedColoursTest : public QObject {
    Q_OBJECT
private slots:
    void scatterFollowsTheLatestCut();
};

namespace {

struct Colours {
    std::set<std::uint32_t> markers, labels;  // the colours other than black and white
    bool legend = false;
    std::string legendText;
};

std::uint32_t key(Rgb c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

// The colours of the view's drawing in the readable layout, as the screen draws it or (the
// table graphic, whose screen shows the lines in view) as its copy does.
Colours coloursOf(AnalysisView& view, std::int16_t mode = DisplayMode::kFit) {
    RecordingCanvas canvas(LogicalWindow{0, 0, 1800, 1000});
    DrawRequest request;
    request.displayMode = mode;
    request.client = PixelSize{800, 450};
    view.drawView(canvas, request);
    Colours out;
    for (const CanvasCall& c : canvas.calls(Op::Rectangle))
        if (c.brush.style == BrushStyle::Solid && c.brush.color != kBlack && c.brush.color != kWhite)
            out.markers.insert(key(c.brush.color));
    for (const CanvasCall& c : canvas.calls(Op::Text)) {
        if (c.text.rfind("Groups of ", 0) == 0) {
            out.legend = true;
            out.legendText = c.text;
        }
        if (c.textColor != kBlack) out.labels.insert(key(c.textColor));
    }
    return out;
}

void activate(ShellSession& s, QWidget* view) {
    s.frame().mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(view->parentWidget()));
    QCoreApplication::processEvents();
}

}  // namespace

void LinkedColoursTest::scatterFollowsTheLatestCut() {
    ShellSession s;
    s.startShown();
    QVERIFY(s.app->openDocumentFile(QStringLiteral(TAMIX_EXAMPLES "/iris.tab")));
    AnalysisView* table = s.activeView();
    s.run(C::Ward);
    auto* cluster = qobject_cast<CClassView*>(s.activeView());
    QVERIFY(cluster && cluster->built());
    activate(s, table);
    s.run(C::PrincipalComponents);
    auto* scatter = qobject_cast<COrdView*>(s.activeView());
    QVERIFY(scatter && scatter->built());
    Colours before = coloursOf(*scatter);
    QVERIFY(before.markers.empty() && before.labels.empty() && !before.legend);

    // Three groups through the dialog: the scatter window draws exactly three group colours,
    // each a palette colour, and names its source.
    activate(s, cluster);
    s.ui->onDialog([](QDialog& d) {
        ScriptedUi::type(d, 107, QStringLiteral("3"));
        ScriptedUi::clickOk(d);
    });
    s.run(C::CutAtGroups);
    QCOMPARE(s.ui->unexpected, 0);
    QVERIFY(cluster->selection().level > 0);
    QCOMPARE(scatter->document().groupsSource(), static_cast<AnalysisView*>(cluster));
    const Colours cut = coloursOf(*scatter);
    QCOMPARE(cut.markers.size(), std::size_t{3});
    QCOMPARE(cut.labels, std::set<std::uint32_t>(cut.markers));
    for (int g = 1; g <= 3; ++g) QVERIFY(cut.markers.count(key(groupColour(g))));
    QVERIFY(cut.legend);
    QCOMPARE(cut.legendText, groupsLegend(cluster->data().title, cluster->selection().level));
    QVERIFY(cut.legendText.rfind("Groups of iris:rWaSq at ", 0) == 0);
    // The table window's graphic too: its labels and bars.
    auto* tableView = qobject_cast<CTamixView*>(table);
    QVERIFY(tableView);
    const Colours lines = coloursOf(*tableView, DisplayMode::kMetafile);
    QCOMPARE(lines.markers, cut.markers);
    QCOMPARE(lines.labels, cut.markers);
    QCOMPARE(lines.legendText, cut.legendText);

    // Each object in its group's colour, matched by its table row.
    const ObjectColouring colouring = scatter->document().groupColouring(scatter->data().selection);
    auto groups = clusterNumbersAt(cluster->data().dendrogram, cluster->selection().level, false);
    QVERIFY(groups.has_value());
    for (int k = 0; k < cluster->selection().objectCount; ++k) {
        const int row = cluster->selection().objectIndex[k];
        int inScatter = -1;
        for (int j = 0; j < scatter->data().selection.objectCount; ++j)
            if (scatter->data().selection.objectIndex[j] == row) inScatter = j;
        QVERIFY(inScatter >= 0);
        QCOMPARE(key(colouring.of(inScatter)), key(groupColour((*groups)[k])));
    }

    // Cleared (as a drag released outside the tree clears it): black again, without a legend.
    cluster->setCutLevel(0.0);
    QCoreApplication::processEvents();
    const Colours cleared = coloursOf(*scatter);
    QVERIFY(cleared.markers.empty() && cleared.labels.empty() && !cleared.legend);
    const Colours clearedLines = coloursOf(*tableView, DisplayMode::kMetafile);
    QVERIFY(clearedLines.markers.empty() && clearedLines.labels.empty() && !clearedLines.legend);

    // Set again, then its window closes: black.
    cluster->setCutLevel(*cutForGroupCount(cluster->data().dendrogram, 2, false));
    QCOMPARE(coloursOf(*scatter).markers.size(), std::size_t{2});
    QPointer<CClassView> closing(cluster);
    cluster->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QVERIFY(!closing);
    QVERIFY(coloursOf(*scatter).markers.empty());
}

QTEST_MAIN(LinkedColoursTest)
#include "linked_colours_test.moc"
