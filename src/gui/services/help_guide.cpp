#include "gui/services/help_guide.h"

#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace tamix {

QString headingAnchor(const QString& heading) {
    QString anchor;
    for (const QChar c : heading.trimmed().toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            anchor += c;
        else if (c.isSpace())
            anchor += QLatin1Char('-');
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
