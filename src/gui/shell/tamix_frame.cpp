#include "gui/shell/tamix_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>

#include "gui/document/analysis_view.h"
#include "gui/document/tamix_doc.h"

namespace tamix {

CTamixFrame::CTamixFrame(AnalysisView* view, QWidget* parent) : QMdiSubWindow(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(view);
    // QMdiSubWindow takes the widget's window title when it has none of its own; give it an
    // empty one of its own so that only the view's caption ever shows.
    setWindowTitle(QString());
    setWindowIcon(QIcon(QStringLiteral(":/tamix/icons/document.png")));
    // The main window's Ctrl+F4 closes the active window; the system menu's own Close key
    // would make that key ambiguous, so that it did nothing. The menu still shows the key.
    if (QMenu* menu = systemMenu()) {
        for (QAction* a : menu->actions()) {
            if (a->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F4))) {
                a->setShortcuts({});
                a->setText(a->text() + QStringLiteral("\tCtrl+F4"));
            }
        }
    }
}

AnalysisView* CTamixFrame::view() const { return qobject_cast<AnalysisView*>(widget()); }

void CTamixFrame::closeEvent(QCloseEvent* event) {
    QMdiSubWindow::closeEvent(event);
    if (!event->isAccepted()) return;
    AnalysisView* v = view();
    if (!v) return;
    if (v->document().sourceView() == v) v->document().setSourceView(nullptr);
    emit v->closing();
}

}  // namespace tamix
