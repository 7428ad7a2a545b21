#pragma once
// How the long computations speak to their caller: the caption text of their progress
// ("TAMIX: Resemblance 25%") and points where the caller may keep a user interface alive.
// Either may return false to cancel; a cancelled computation returns Error Cancelled promptly
// and leaves no half-made result.
#include <string>

namespace tamix {

class Progress {
public:
    virtual ~Progress() = default;
    // A new caption; called only when the text differs from the last one sent.
    virtual bool caption(const std::string& text) = 0;
    // A point where events may run.
    virtual bool pump() { return true; }
};

// Wraps an optional Progress: sends a caption only when its text changes, spaces out the pump
// calls so that their cost stays negligible, and remembers a cancellation.
class ProgressTracker {
public:
    explicit ProgressTracker(Progress* progress, int pumpInterval = 4096)
        : m_progress(progress), m_interval(pumpInterval) {}

    bool caption(const std::string& text) {
        if (m_cancelled) return false;
        if (!m_progress || text == m_last) return true;
        m_last = text;
        if (!m_progress->caption(text)) m_cancelled = true;
        return !m_cancelled;
    }
    // Called at every pump point of the plain, single-threaded computation (once per pair, once
    // per merge candidate); forwards one call in pumpInterval.
    bool pump() {
        if (m_cancelled) return false;
        if (!m_progress) return true;
        if (++m_count < m_interval) return true;
        m_count = 0;
        if (!m_progress->pump()) m_cancelled = true;
        return !m_cancelled;
    }
    // Forwards at once (between the large steps of a computation).
    bool pumpNow() {
        if (m_cancelled) return false;
        if (m_progress && !m_progress->pump()) m_cancelled = true;
        return !m_cancelled;
    }
    bool cancelled() const { return m_cancelled; }

private:
    Progress* m_progress;
    int m_interval;
    int m_count = 0;
    std::string m_last;
    bool m_cancelled = false;
};

}  // namespace tamix
