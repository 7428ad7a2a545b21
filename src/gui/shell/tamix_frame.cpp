#include "gui/shell/tamix_frame.h"

#include <QCloseEvent>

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
