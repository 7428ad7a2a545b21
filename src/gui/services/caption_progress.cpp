#include "gui/services/caption_progress.h"

#include <QCoreApplication>
#include <QWidget>

namespace tamix {

CaptionProgress::CaptionProgress(QWidget* mainWindow, QObject* guard)
    : m_window(mainWindow), m_guard(guard), m_guarded(guard != nullptr) {}

bool CaptionProgress::cancelled() const { return m_cancelled || (m_guarded && !m_guard); }

bool CaptionProgress::caption(const std::string& text) {
    if (m_window) m_window->setWindowTitle(QString::fromStdString(text));
    return pump();
}

bool CaptionProgress::pump() {
    if (cancelled()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !cancelled();
}

}  // namespace tamix
