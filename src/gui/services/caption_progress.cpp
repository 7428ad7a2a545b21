/*
 * Shows each progress text in the main window's title and progress pane, then runs pending events,
 * whose handlers may cancel the computation.
 */
#include "gui/services/caption_progress.h"

#include <QCoreApplication>
#include <QWidget>

#include "gui/services/progress_pane.h"

namespace tamix {

CaptionProgress::CaptionProgress(QWidget* mainWindow, QObject* guard)
    : m_window(mainWindow), m_guard(guard), m_guarded(guard != nullptr) {}

CaptionProgress::~CaptionProgress() {
    if (m_pane) m_pane->remove(this);
}

// A null m_guard alone decides nothing, since the caller may have given no guard; m_guarded tells
// that case from a guard destroyed since.
bool CaptionProgress::cancelled() const { return m_cancelled || (m_guarded && !m_guard); }

bool CaptionProgress::caption(const std::string& text) {
    if (m_window) {
        const QString caption = QString::fromStdString(text);
        m_window->setWindowTitle(caption);
        if (!m_pane) m_pane = ProgressPane::of(m_window);
        if (m_pane) m_pane->show(this, caption);
    }
    return pump();
}

bool CaptionProgress::pump() {
    if (cancelled()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !cancelled();
}

}  // namespace tamix
