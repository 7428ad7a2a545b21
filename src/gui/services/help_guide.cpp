#include "gui/services/help_guide.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

namespace tamix {

namespace {

// A page the help window shows itself: the guide's own resources in Markdown or HTML.
bool isGuidePage(const QUrl& url) {
    if (url.scheme() != QLatin1String("qrc")) return false;
    const QString suffix = QFileInfo(url.path()).suffix().toLower();
    return suffix == QLatin1String("md") || suffix == QLatin1String("html") || suffix == QLatin1String("htm");
}

QUrl withoutFragment(const QUrl& url) { return url.adjusted(QUrl::RemoveFragment); }

}  // namespace

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
    // Web pages and mail go to the desktop; everything else comes through doSetSource.
    setOpenExternalLinks(true);
}

void HelpBrowser::doSetSource(const QUrl& url, QTextDocument::ResourceType type) {
    const QUrl target = source().isEmpty() ? url : source().resolved(url);
    if (!target.isRelative() && !isGuidePage(target)) {
        // A file or page the help window cannot show: the desktop opens it.
        QDesktopServices::openUrl(target);
        return;
    }
    const bool samePage = !source().isEmpty() && withoutFragment(target) == withoutFragment(source());
    QTextBrowser::doSetSource(url, type);
    // A new page gets its anchors only once loaded, after the browser has looked for the
    // fragment; and a link followed by a click or Return would be scrolled back to the text
    // cursor when the click ends. So the heading is shown once the event is over, with the
    // cursor on it, from where Tab goes on to the links that follow.
    if (!samePage) addHeadingAnchors(*document());
    if (target.hasFragment()) showAnchor(target.fragment());
}

void HelpBrowser::showAnchor(const QString& name) {
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (!it.fragment().charFormat().anchorNames().contains(name)) continue;
            QTextCursor cursor(document());
            cursor.setPosition(it.fragment().position());
            setTextCursor(cursor);
            QPointer<HelpBrowser> self(this);
            QTimer::singleShot(0, this, [self, name] {
                if (self) self->scrollToAnchor(name);
            });
            scrollToAnchor(name);
            return;
        }
    }
}

QString headingAnchor(const QString& heading) {
    QString anchor;
    for (const QChar c : heading.trimmed().toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) anchor += c;
        else if (c.isSpace()) anchor += QLatin1Char('-');
    }
    return anchor;
}

void addHeadingAnchors(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0 || block.length() <= 1) continue;
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        QTextCharFormat anchor;
        anchor.setAnchor(true);
        anchor.setAnchorNames({headingAnchor(block.text())});
        cursor.mergeCharFormat(anchor);
    }
}

void showGuide(QTextBrowser& browser) {
    // Loading replaces the document, so its anchors are added after every load (Home, Back).
    QObject::connect(&browser, &QTextBrowser::sourceChanged, &browser,
                     [&browser] { addHeadingAnchors(*browser.document()); });
    browser.setSource(QUrl(QString::fromLatin1(kGuideUrl)), QTextDocument::MarkdownResource);
}

}  // namespace tamix
