#pragma once
// The user guide that Help shows: docs/guide.md, built into the program with its figures
// (qrc:/tamix/guide.md, qrc:/tamix/figures/...) and shown from its Markdown. Every heading gets
// the anchor that Markdown pages give it (lower case, blanks as '-', other punctuation left out:
// "Zoom and cut" is #zoom-and-cut), so the guide's own links work in the help window as on a
// web page, and Help can open it at a section.
//
// Links are followed by mouse (a click) and keyboard (Tab to a link, Return): a link to a
// heading scrolls there, also within the page that shows; a link to another page of the guide
// shows that page; a link to anything else (a web page, a file of another kind) is opened by
// the desktop's own program for it.
#include <QString>
#include <QTextBrowser>

class QTextDocument;

namespace tamix {

inline constexpr const char* kGuideUrl = "qrc:/tamix/guide.md";

class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit HelpBrowser(QWidget* parent = nullptr);

protected:
    void doSetSource(const QUrl& url, QTextDocument::ResourceType type) override;

private:
    void showAnchor(const QString& name);
};

// Shows the guide in browser, now and whenever the browser loads it again.
void showGuide(QTextBrowser& browser);

// The anchor of a heading's text.
QString headingAnchor(const QString& heading);
// Gives every heading of the document its anchor.
void addHeadingAnchors(QTextDocument& document);

}  // namespace tamix
