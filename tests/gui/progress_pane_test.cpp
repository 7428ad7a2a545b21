// Progress that can be seen and stopped: while an analysis computes, the status bar shows its
// caption text with a bar and a Cancel button; Cancel, or Esc in the computing window, stops
// that analysis as closing the window does, and the window stays open and empty with the note
// "Cancelled". The main window's captions stay as they are.
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "gui/cluster/class_view.h"
#include "gui/ordination/ord_view.h"
#include "gui/services/caption_progress.h"
#include "gui/services/progress_pane.h"
#include "support/caption_script.h"
#include "support/shell_session.h"

using namespace tamix;
using tamix::test::CaptionScript;
using tamix::test::generatedTable;
using C = CommandId;

class ProgressPaneTest : public QObject {
    Q_OBJECT
private slots:
    void cancelStopsALargeAnalysis();
    void escapeInTheComputingWindowStopsIt();
    void barFollowsTheCaptions();
};

void ProgressPaneTest::cancelStopsALargeAnalysis() {
    // The cluster and the scatter window stop alike; so does the scatter window of a wide table
    // (few objects, many descriptors), whose axes take most of its time.
    struct Case {
        const char* name;
        C command;
        const char* caption;  // the computation's captions that the Cancel click waits for
        int objects, descriptors;
    };
    const Case kCases[] = {
        {"cluster window", C::SingleLinkage, "TAMIX: Resemblance ", 4000, 8},
        {"scatter window", C::PrincipalComponents, "TAMIX: Iteration ", 4000, 8},
        {"scatter window of a wide table", C::PrincipalComponents, "TAMIX: Iteration ", 30, 6000},
    };
    for (const Case& c : kCases) {
        qInfo() << c.name;
        ShellSession s;
        s.startShown();
        const QString big = s.path(QStringLiteral("big.tab"));
        ShellSession::writeFile(big, generatedTable(c.objects, c.descriptors));
        QVERIFY(s.app->openDocumentFile(big));
        ProgressPane* pane = s.frame().progressPane();
        QVERIFY(pane && !pane->isVisible());

        bool shown = false, computing = false;
        QString caption, paneText;
        int value = -1;
        CaptionScript script(&s.frame());
        script.add(
            [&] {
                shown = pane->isVisible() && pane->cancelButton()->isVisible() && pane->cancelButton()->isEnabled();
                computing = s.activeView()->computing();
                caption = s.frame().windowTitle();
                paneText = pane->captionLabel()->text();
                value = pane->bar()->value();
                QTest::mouseClick(pane->cancelButton(), Qt::LeftButton);
            },
            c.caption, 3);
        s.run(c.command);
        QVERIFY(script.finished());
        QVERIFY(shown);
        QVERIFY(computing);
        QVERIFY2(caption.startsWith(QLatin1String(c.caption)), qPrintable(caption));
        QCOMPARE(paneText, caption);
        if (c.command == C::SingleLinkage) {
            QVERIFY2(caption.endsWith(QLatin1Char('%')), qPrintable(caption));
            QVERIFY(value >= 0 && value < 100);
        }

        // Stopped: the window stays, empty, with its note; the pane goes, the caption is back.
        QCOMPARE(s.windows().size(), 2);
        AnalysisView* view = s.activeView();
        QVERIFY(view && !view->built() && !view->computing());
        QCOMPARE(view->note(), QStringLiteral("Cancelled"));
        QVERIFY(!pane->isVisible());
        QCOMPARE(s.frame().windowTitle(), QStringLiteral("TAMIX"));
        QVERIFY(s.ui->messages.empty());
    }
}

void ProgressPaneTest::escapeInTheComputingWindowStopsIt() {
    ShellSession s;
    s.startShown();
    const QString big = s.path(QStringLiteral("big.tab"));
    ShellSession::writeFile(big, generatedTable(4000, 8));
    QVERIFY(s.app->openDocumentFile(big));
    QPointer<AnalysisView> computing;
    CaptionScript script(&s.frame());
    script.add(
        [&] {
            computing = s.activeView();
            s.frame().activateWindow();
            computing->setFocus();
            QTest::keyClick(computing, Qt::Key_Escape);
        },
        "TAMIX: Agglomeration", 2);
    s.run(C::AverageLinkage);
    QVERIFY(script.finished());
    QVERIFY(computing);
    auto* view = qobject_cast<CClassView*>(computing.data());
    QVERIFY(view && !view->built());
    QCOMPARE(view->note(), QStringLiteral("Cancelled"));
    QCOMPARE(s.windows().size(), 2);
    QVERIFY(!s.frame().progressPane()->isVisible());
    QCOMPARE(s.frame().windowTitle(), QStringLiteral("TAMIX"));

    // Esc in a window that computes nothing changes nothing; the next analysis runs whole.
    QTest::keyClick(view, Qt::Key_Escape);
    s.frame().mdiArea()->setActiveSubWindow(s.windows().first());
    s.run(C::PrincipalComponents);
    auto* scatter = qobject_cast<COrdView*>(s.activeView());
    QVERIFY(scatter && scatter->built() && scatter->note().isEmpty());
}

void ProgressPaneTest::barFollowsTheCaptions() {
    ProgressPane pane;
    CaptionProgress outer(nullptr, nullptr), inner(nullptr, nullptr);
    struct Case {
        CaptionProgress* progress;
        const char* caption;
        const char* shown;
        int minimum, maximum, value;
    };
    const Case cases[] = {
        {&outer, "TAMIX: Resemblance 25%", "TAMIX: Resemblance 25%", 0, 100, 25},
        // The iterations on axis 1: how many there will be is not known, so the bar is busy.
        {&outer, "TAMIX: Iteration 3/1", "TAMIX: Iteration 3/1", 0, 0, -1},
        // The third of eight agglomerations of a comparison, at 50%: 2.5 of 8 done.
        {&outer, "TAMIX: Agglomeration 50% (Av, 3 of 8)", "TAMIX: Agglomeration 50% (Av, 3 of 8)", 0, 100, 31},
        // An analysis opened while the first computes shows over it ...
        {&inner, "TAMIX: Agglomeration 7%", "TAMIX: Agglomeration 7%", 0, 100, 7},
        // ... and the first one's captions wait until it has ended.
        {&outer, "TAMIX: Iteration 4/1", "TAMIX: Agglomeration 7%", 0, 100, 7},
        {&inner, "TAMIX: Sorting", "TAMIX: Sorting", 0, 0, -1},
    };
    for (const Case& c : cases) {
        pane.show(c.progress, QString::fromLatin1(c.caption));
        QCOMPARE(pane.captionLabel()->text(), QString::fromLatin1(c.shown));
        QCOMPARE(pane.bar()->minimum(), c.minimum);
        QCOMPARE(pane.bar()->maximum(), c.maximum);
        if (c.value >= 0) QCOMPARE(pane.bar()->value(), c.value);
    }
    pane.remove(&inner);
    QCOMPARE(pane.captionLabel()->text(), QStringLiteral("TAMIX: Iteration 4/1"));
    QVERIFY(!pane.isHidden());
    pane.remove(&outer);
    QVERIFY(pane.isHidden());
}

QTEST_MAIN(ProgressPaneTest)
#include "progress_pane_test.moc"
