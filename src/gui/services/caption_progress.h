#pragma once
// The progress of a long computation as the main window's caption ("TAMIX: Resemblance 25%"),
// also shown with a bar and a Cancel button in the main window's ProgressPane while it runs,
// and the message pump that keeps menus, repaints and other windows alive meanwhile. The
// computation is cancelled once the guarded object (the view it computes for) is destroyed,
// when a signal named with cancelWhen() comes (the view's window closing), or after cancel().
// The computation works on copies (the selection, the table held through a shared pointer),
// since events may destroy the view before the computation returns.
//
//   QPointer<CClassView> self(this);
//   CaptionProgress progress(app.mainWindow(), this);
//   progress.cancelWhen(this, &AnalysisView::closing);
//   auto r = computeResemblance(selectionCopy, settings, &progress);
//   if (!self) return;            // the window was closed while the events ran
#include <string>

#include <QObject>
#include <QPointer>

#include "core/base/progress.h"

class QWidget;

namespace tamix {

class ProgressPane;

class CaptionProgress : public Progress {
public:
    CaptionProgress(QWidget* mainWindow, QObject* guard);
    ~CaptionProgress() override;
    CaptionProgress(const CaptionProgress&) = delete;
    CaptionProgress& operator=(const CaptionProgress&) = delete;

    bool caption(const std::string& text) override;
    bool pump() override;
    void cancel() { m_cancelled = true; }
    bool cancelled() const;

    template <typename Sender, typename Signal>
    void cancelWhen(const Sender* sender, Signal signal) {
        QObject::connect(sender, signal, &m_context, [this] { m_cancelled = true; });
    }

private:
    QObject m_context;  // the connections of cancelWhen end with the progress
    QPointer<QWidget> m_window;
    QPointer<ProgressPane> m_pane;  // where this computation shows, once it has a caption
    QPointer<QObject> m_guard;
    bool m_guarded = false;
    bool m_cancelled = false;
};

}  // namespace tamix
