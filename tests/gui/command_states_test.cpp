// How every item of the menus, the toolbar and the keys shows in each kind of window: which
// commands are grey and which carry a mark, with no window, a table window, a cluster window
// with and without a dendrogram, and a scatter window. The routing of the states (view, then
// document, then main window, then application) is what this pins down; the rules the settings
// give are tested beside the option commands.
#include <algorithm>
#include <functional>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "gui/cluster/class_view.h"
#include "gui/ordination/ord_view.h"
#include "gui/services/command_table.h"
#include "support/shell_session.h"

using namespace tamix;
using C = CommandId;

namespace {

QStringList names(const std::vector<C>& ids) {
    QStringList out;
    for (C id : ids) out << QString::fromLatin1(commandInfo(id).text);
    return out;
}

// The items as the menus show them now, in the order of the command table.
struct Shown {
    std::vector<C> grey;
    std::vector<C> marked;
};

Shown shownStates(const ShellSession& s) {
    s.frame().updateActions();
    Shown shown;
    for (const CommandInfo& info : allCommands()) {
        QAction* a = s.action(info.id);
        if (!a->isEnabled()) shown.grey.push_back(info.id);
        if (a->isChecked()) shown.marked.push_back(info.id);
    }
    return shown;
}

// In the order of the command table, as shownStates() lists them.
std::vector<C> inTableOrder(std::vector<C> ids) {
    std::vector<C> ordered;
    for (const CommandInfo& info : allCommands())
        if (std::find(ids.begin(), ids.end(), info.id) != ids.end()) ordered.push_back(info.id);
    return ordered;
}

// Grey in every window: the commands without a handler, Paste with an empty clipboard, the
// presence/absence coefficients without the presence/absence transformation, and Find Again
// before a find has marked anything.
const std::vector<C> kAlwaysGrey = {C::FileNew, C::EditUndo, C::EditCut, C::EditPaste, C::Sneath,   C::Rogers,
                                    C::Pirktl,  C::Jaccard,  C::Sokal,   C::Soerensen, C::FindAgain};
const std::vector<C> kMarked = {C::RowAnalysis, C::SquaredEuclidic, C::ViewToolbar, C::ViewStatusBar};
// The three recent-file items after the one file opened.
const std::vector<C> kUnusedRecent = {C::FileMru2, C::FileMru3, C::FileMru4};
// What needs a dendrogram, and what needs an ordination with loadings.
const std::vector<C> kClusterOnly = {C::ResultReport, C::GroupsReport,      C::GroupProfiles, C::CutLevels,
                                     C::Silhouettes,  C::CompareStrategies, C::CutAtGroups,   C::CutAtHeight};
// The cluster windows below have no cut, and the profiles and silhouettes of the groups need one.

std::vector<C> join(std::initializer_list<std::vector<C>> parts) {
    std::vector<C> all;
    for (const std::vector<C>& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

}  // namespace

class CommandStatesTest : public QObject {
    Q_OBJECT
private slots:
    void everyCommandInEachWindowKind();
};

void CommandStatesTest::everyCommandInEachWindowKind() {
    ShellSession s;
    s.start();
    QGuiApplication::clipboard()->clear();
    const QString dune = QStringLiteral(TAMIX_EXAMPLES "/dune.tab");
    struct Case {
        const char* name;
        std::function<void()> open;  // makes the window of the case the active one
        std::vector<C> grey;
        std::vector<C> marked;
    };
    const Case kCases[] = {
        {"no window", [] {},
         join({kAlwaysGrey,
               {C::FileClose, C::FileSave, C::FileSaveAs, C::FilePrint, C::FilePrintPreview, C::FileMru1, C::FileMru2,
                C::FileMru3, C::FileMru4, C::EditCopy, C::Font, C::FindObject},
               {C::SingleLinkage, C::CompleteLinkage, C::AverageLinkage, C::WeightedAverage, C::Centroid, C::Median,
                C::Ward, C::FlexibleStrategy, C::PrincipalComponents, C::TableGraphic},
               {C::FrequencyReport, C::ResemblanceReport, C::Axes},
               kClusterOnly,
               {C::WindowNew, C::WindowCascade, C::WindowTileHorz, C::WindowArrange, C::NextPane, C::PrevPane,
                C::CloseChildWindow, C::ChildSystemMenu, C::FitToWindow}}),
         kMarked},
        {"table window", [&] { QVERIFY(s.app->openDocumentFile(dune)); },
         join({kAlwaysGrey, kUnusedRecent, kClusterOnly, {C::Axes}}), kMarked},
        {"cluster window",
         [&] {
             s.run(C::Ward);
             QVERIFY(qobject_cast<CClassView*>(s.activeView())->built());
         },
         join({kAlwaysGrey, kUnusedRecent, {C::GroupProfiles, C::Silhouettes, C::Axes}}), kMarked},
        // Show Descriptors is for the readable layout only.
        {"cluster window, classic layout", [&] { s.run(C::ClassicLayout); },
         join({kAlwaysGrey,
               kUnusedRecent,
               {C::GroupProfiles, C::Silhouettes, C::Axes, C::ShowDescriptors, C::FitToWindow}}),
         join({kMarked, {C::ClassicLayout}})},
        {"scatter window",
         [&] {
             s.run(C::ClassicLayout);
             s.run(C::PrincipalComponents);
             QVERIFY(qobject_cast<COrdView*>(s.activeView())->built());
         },
         join({kAlwaysGrey,
               kUnusedRecent,
               {C::GroupsReport, C::GroupProfiles, C::CutLevels, C::Silhouettes, C::CompareStrategies, C::CutAtGroups,
                C::CutAtHeight, C::FitToWindow}}),
         kMarked},
        // Too few objects: the window stays empty and has no merges to report or cut.
        {"empty cluster window",
         [&] {
             QVERIFY(s.app->openDocumentFile(testData("batch_1x2.tab")));
             s.run(C::Ward);
             QVERIFY(!qobject_cast<CClassView*>(s.activeView())->built());
         },
         join({kAlwaysGrey, {C::FileMru3, C::FileMru4}, kClusterOnly, {C::Axes, C::FindObject, C::FitToWindow}}),
         kMarked},
    };
    for (const Case& c : kCases) {
        c.open();
        const Shown shown = shownStates(s);
        if (shown.grey != inTableOrder(c.grey) || shown.marked != inTableOrder(c.marked)) qWarning() << c.name;
        QCOMPARE(names(shown.grey), names(inTableOrder(c.grey)));
        QCOMPARE(names(shown.marked), names(inTableOrder(c.marked)));
    }
}

QTEST_MAIN(CommandStatesTest)
#include "command_states_test.moc"
