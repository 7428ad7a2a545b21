#pragma once
// The progress of a long computation as the main window's caption ("TAMIX: Resemblance 25%"),
// and the message pump that keeps menus, repaints and other windows alive meanwhile. The
// computation is cancelled once the guarded object (the view it computes for) is destroyed, or
// after cancel().
//
//   QPointer<CClassView> self(this);
//   CaptionProgress progress(app.mainWindow(), this);
//   auto r = computeResemblance(selectionCopy, settings, &progress);
//   if (!self) return;            // the window was closed while the events ran
#include <string>

#include <QPointer>

#include "output/progress.h"

class QObject;
class QWidget;

namespace tamix {

class CaptionProgress : public Progress {
public:
    CaptionProgress(QWidget* mainWindow, QObject* guard);

    bool caption(const std::string& text) override;
    bool pump() override;
    void cancel() { m_cancelled = true; }
    bool cancelled() const;

private:
    QPointer<QWidget> m_window;
    QPointer<QObject> m_guard;
    bool m_guarded = false;
    bool m_cancelled = false;
};

}  // namespace tamix
