// Help > Index shows the user guide from docs/guide.md: its text, its figures loaded from the
// program's resources, an anchor for every heading that the guide's own links and Help > Using
// Help reach. With TAMIX_HELP_SCREENSHOT set to a path, a picture of the help window open at
// the cluster window's section is saved there.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QDesktopServices>
#include <QTest>
#include <QTextCursor>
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
    void contentsLinksMoveTheView();
};

void HelpGuideTest::anchorsOfHeadings() {
    struct Case {
        const char* heading;
        const char* anchor;
    };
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

// The point of the viewport where the text of the link to `href` stands.
// Receives the URLs the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

QPoint linkPoint(QTextBrowser& help, const QString& href) {
    QTextDocument* doc = help.document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorHref() == href) {
                QTextCursor c(doc);
                c.setPosition(it.fragment().position() + 1);
                return help.cursorRect(c).center();
            }
    return QPoint(-1, -1);
}

void HelpGuideTest::contentsLinksMoveTheView() {
    ShellSession s;
    s.start();
    s.run(C::HelpIndex);
    QTextBrowser* help = helpWindow();
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QScrollBar* bar = help->verticalScrollBar();
    QCOMPARE(bar->value(), 0);

    // By mouse: a click on "Zoom and cut" in the contents scrolls to that heading.
    const QPoint p = linkPoint(*help, QStringLiteral("#zoom-and-cut"));
    QVERIFY(help->viewport()->rect().contains(p));
    QTest::mouseClick(help->viewport(), Qt::LeftButton, {}, p);
    QTRY_VERIFY(bar->value() > 0);
    QTextCursor top = help->cursorForPosition(QPoint(4, 4));
    QVERIFY2(top.block().text().contains(QStringLiteral("Zoom and cut")) ||
                 top.block().next().text().contains(QStringLiteral("Zoom and cut")),
             qPrintable(top.block().text()));
    QVERIFY(help->source().toString().startsWith(QString::fromLatin1(kGuideUrl)));

    // By keyboard: Tab moves to the first link, Return follows it.
    bar->setValue(0);
    help->setFocus();
    help->activateWindow();
    QTest::keyClick(help, Qt::Key_Tab);
    QVERIFY(help->textCursor().hasSelection());
    QTest::keyClick(help, Qt::Key_Return);
    QTRY_VERIFY(bar->value() > 0);
    const QTextCursor first = help->cursorForPosition(QPoint(4, 4));
    QVERIFY2(first.block().text().contains(QStringLiteral("Opening a table")) ||
                 first.block().next().text().contains(QStringLiteral("Opening a table")),
             qPrintable(first.block().text()));

    // A link to a file the help window cannot show goes to the desktop; the guide stays.
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    const QUrl example = QUrl::fromLocalFile(QStringLiteral(TAMIX_EXAMPLES "/iris.tab"));
    const QUrl before = help->source();
    help->setSource(example);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.opened, QList<QUrl>{example});
    QCOMPARE(help->source(), before);
    QVERIFY(help->toPlainText().contains(QStringLiteral("Zoom and cut")));
}

QTEST_MAIN(HelpGuideTest)
#include "help_guide_test.moc"
