// Help > Index shows the user guide from docs/guide.md: its text, its figures loaded from the
// program's resources, an anchor for every heading that the guide's own links and Help > Using
// Help reach. With TAMIX_HELP_SCREENSHOT set to a path, a picture of the help window open at
// the cluster window's section is saved there.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <set>

#include "gui/services/help_guide.h"
#include "support/shell_session.h"

using namespace tamix;
using C = CommandId;

namespace {

QTextBrowser* helpWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QTextBrowser*>(w); b && b->isVisible()) return b;
    return nullptr;
}

}  // namespace

class HelpGuideTest : public QObject {
    Q_OBJECT
private slots:
    void anchorsOfHeadings();
    void indexShowsTheGuideWithItsFigures();
};

void HelpGuideTest::anchorsOfHeadings() {
    struct Case { const char* heading; const char* anchor; };
    const Case cases[] = {
        {"Zoom and cut", "zoom-and-cut"},
        {"Printing, copying and the label font", "printing-copying-and-the-label-font"},
        {"1. Three groups of iris flowers by Ward's strategy", "1-three-groups-of-iris-flowers-by-wards-strategy"},
        {"  The batch tool ", "the-batch-tool"},
    };
    for (const Case& c : cases) QCOMPARE(headingAnchor(QString::fromUtf8(c.heading)), QString::fromUtf8(c.anchor));
}

void HelpGuideTest::indexShowsTheGuideWithItsFigures() {
    ShellSession s;
    s.start();
    s.run(C::HelpIndex);
    QTextBrowser* help = helpWindow();
    QVERIFY(help);
    QTextDocument* doc = help->document();
    // The guide as the file holds it.
    QFile file(QStringLiteral(":/tamix/guide.md"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("# TAMIX user guide"));
    for (const char* text : {"The table format", "Zoom and cut", "The batch tool", "Worked examples",
                             "Set a cut level first by dragging the cut line."})
        QVERIFY2(help->toPlainText().contains(QString::fromUtf8(text)), text);

    std::set<QString> anchors;
    std::set<QString> links;
    int images = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            for (const QString& name : f.anchorNames()) anchors.insert(name);
            if (f.anchorHref().startsWith(QLatin1Char('#'))) links.insert(f.anchorHref().mid(1));
            if (f.isImageFormat()) {
                const QString name = f.toImageFormat().name();
                const QVariant image = doc->resource(QTextDocument::ImageResource, QUrl(name));
                QVERIFY2(image.isValid() && !qvariant_cast<QImage>(image).isNull(), qPrintable(name));
                ++images;
            }
        }
    QCOMPARE(images, 3);
    QVERIFY(links.size() >= 10);
    for (const QString& link : links) QVERIFY2(anchors.count(link), qPrintable(link));

    // Using Help opens the guide at its last section.
    help->verticalScrollBar()->setValue(0);
    s.run(C::HelpUsing);
    QVERIFY(anchors.count(QStringLiteral("using-help")));
    QVERIFY(help->verticalScrollBar()->value() > 0);

    if (const QString shot = qEnvironmentVariable("TAMIX_HELP_SCREENSHOT"); !shot.isEmpty()) {
        help->scrollToAnchor(QStringLiteral("the-cluster-window"));
        QVERIFY(help->grab().save(shot));
    }
}

QTEST_MAIN(HelpGuideTest)
#include "help_guide_test.moc"
