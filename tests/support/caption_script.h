#pragma once
// Helpers of the QtTests that act while an analysis computes: a generated table, and a script
// of steps played from the progress captions of the main window.
#include <functional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace tamix::test {

// n objects by m descriptors of small pseudo-random integers, in the program's table format.
inline QByteArray generatedTable(int n, int m, unsigned seed = 12345) {
    QByteArray t = QByteArray::number(n) + "\t" + QByteArray::number(m) + "\r\n\r\n\t";
    for (int j = 0; j < m; ++j) t += "d" + QByteArray::number(j + 1) + "\t";
    t += "\r\n";
    unsigned x = seed;
    for (int i = 0; i < n; ++i) {
        t += "o" + QByteArray::number(i + 1) + "\t";
        for (int j = 0; j < m; ++j) {
            x = x * 1103515245u + 12345u;
            t += QByteArray::number((x >> 16) % 50) + "\t";
        }
        t += "\r\n";
    }
    return t;
}

// Plays steps from the captions of the computations that run: a step is posted once `gap`
// progress captions came since the previous one and the latest starts with the step's prefix.
// Steps run from the event loop, like a user's next click, so a step that opens a window runs
// the later steps inside that window's analysis.
class CaptionScript : public QObject {
public:
    explicit CaptionScript(QWidget* mainWindow, int gap = 2) : m_gap(gap) {
        connect(mainWindow, &QWidget::windowTitleChanged, this, &CaptionScript::onCaption);
    }
    // A gap below 0 takes the script's own.
    void add(std::function<void()> step, const char* waitFor = "TAMIX: ", int gap = -1) {
        m_steps.push_back(Step{std::move(step), QString::fromLatin1(waitFor), gap < 0 ? m_gap : gap});
    }
    bool finished() const { return m_next == m_steps.size(); }
    QString progress() const { return QStringLiteral("%1 of %2 steps ran").arg(m_next).arg(m_steps.size()); }

private:
    struct Step {
        std::function<void()> run;
        QString waitFor;
        int gap;
    };
    void onCaption(const QString& caption) {
        if (!caption.startsWith(QStringLiteral("TAMIX: "))) return;
        ++m_seen;
        if (m_posted || finished() || m_seen - m_lastStep < m_steps[m_next].gap) return;
        if (!caption.startsWith(m_steps[m_next].waitFor)) return;
        m_posted = true;
        QTimer::singleShot(0, this, [this] {
            m_posted = false;
            m_lastStep = m_seen;
            // The step may run the rest of the script inside it.
            const std::function<void()> run = m_steps[m_next++].run;
            run();
        });
    }

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    int m_gap;
    int m_seen = 0;
    int m_lastStep = 0;
    bool m_posted = false;
};

}  // namespace tamix::test
