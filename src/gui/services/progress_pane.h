#pragma once
// The progress of the computation that runs, in the main window's status bar: its caption text
// ("TAMIX: Resemblance 25%"), a bar that fills with the percentage or the iteration count the
// caption names, and a Cancel button that stops that computation as closing its window does.
// The shell puts one pane into the status bar; every CaptionProgress of the main window shows
// itself there while it runs and goes when it ends. Computations run inside each other's
// message pumps (an analysis started while another computes), so the pane shows the latest one
// and, once that has ended, the one it ran inside again.
#include <string>
#include <vector>

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tamix {

// What a window shows whose analysis was stopped.
inline constexpr const char* kCancelledNote = "Cancelled";

class CaptionProgress;

class ProgressPane : public QWidget {
    Q_OBJECT
public:
    explicit ProgressPane(QWidget* parent = nullptr);

    // The pane of the main window, nullptr when it has none.
    static ProgressPane* of(QWidget* mainWindow);

    // A computation's latest caption: it becomes the one shown.
    void show(CaptionProgress* progress, const QString& caption);
    // The computation ended: the one it ran inside shows again, or the pane hides.
    void remove(CaptionProgress* progress);

    QLabel* captionLabel() const { return m_caption; }
    QProgressBar* bar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    struct Running {
        CaptionProgress* progress;
        QString caption;
    };
    void showTop();

    QLabel* m_caption = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    std::vector<Running> m_running;
};

}  // namespace tamix
