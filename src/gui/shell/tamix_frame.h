#pragma once
// The child window that holds one view. It deletes itself (and its view) when closed, and its
// caption is only ever what its view sets: never the document's name.
#include <QMdiSubWindow>

namespace tamix {

class AnalysisView;

class CTamixFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit CTamixFrame(AnalysisView* view, QWidget* parent = nullptr);
    AnalysisView* view() const;

protected:
    // A closed window's view is no longer anybody's source, even before it is deleted.
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace tamix
