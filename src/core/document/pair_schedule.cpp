#include "core/document/pair_schedule.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "core/base/thread_pool.h"
#include "core/output/number_format.h"

namespace tamix {

namespace {

// Replays the captions and pumps of the plain loop up to a count of finished pairs. The plain
// loop shows caption i before the first pair of outer position i, which is pair number
// i(n-1) - i(i-1)/2 in its order; it pumps once every `interval` pairs. Here the count of
// finished pairs stands for the plain loop's position, so the same captions come in the same
// order, only their timing follows the parallel work.
class PlainOrderReport {
public:
    PlainOrderReport(int n, ProgressTracker& tracker, const std::string& prefix)
        : m_n(n), m_tracker(tracker), m_prefix(prefix) {
        m_total = static_cast<std::int64_t>(n) * (n - 1) / 2;
        // The plain loop pumps before every pair and the tracker forwards one in 4096; for
        // large matrices one pump in a thousandth of the work keeps the interface as lively.
        m_interval = std::max<std::int64_t>(4096, m_total / 1024);
    }

    // False once the tracker has cancelled.
    bool advance(std::int64_t done) {
        while (true) {
            const bool captionDue = m_nextOuter <= m_n - 2 && outerStart(m_nextOuter) <= done;
            const std::int64_t pumpAt = (m_pumps + 1) * m_interval;
            const bool pumpDue = pumpAt <= done && pumpAt <= m_total;
            if (!captionDue && !pumpDue) return !m_tracker.cancelled();
            if (captionDue && (!pumpDue || outerStart(m_nextOuter) < pumpAt)) {
                const long long percent = 100LL * m_nextOuter / m_n;
                ++m_nextOuter;
                if (!m_tracker.caption(m_prefix + formatInt(percent) + "%")) return false;
            } else {
                ++m_pumps;
                if (!m_tracker.pumpNow()) return false;
            }
        }
    }

    std::int64_t total() const { return m_total; }

private:
    std::int64_t outerStart(int i) const {
        return static_cast<std::int64_t>(i) * (m_n - 1) - static_cast<std::int64_t>(i) * (i - 1) / 2;
    }

    int m_n;
    ProgressTracker& m_tracker;
    std::string m_prefix;
    std::int64_t m_total = 0;
    std::int64_t m_interval = 4096;
    int m_nextOuter = 0;
    std::int64_t m_pumps = 0;
};

}  // namespace

int pairTileThreads(int n, int perPair, const ParallelOptions& options) {
    const double work = static_cast<double>(n) * (n - 1) / 2 * std::max(perPair, 1);
    return static_cast<int>(std::clamp(work / 2e5, 1.0, static_cast<double>(threadCount(options))));
}

bool runPairTiles(int n, int tileCount, const std::function<std::int64_t(int)>& tile, int threads,
                  ProgressTracker& tracker, const std::string& captionPrefix) {
    PlainOrderReport report(n, tracker, captionPrefix);
    if (!report.advance(0)) return false;

    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> done{0};
    // The calling thread reports between its tiles; helpers only work.
    auto work = [&](int part) {
        while (!stop.load(std::memory_order_relaxed)) {
            const int t = next.fetch_add(1, std::memory_order_relaxed);
            if (t >= tileCount) break;
            done.fetch_add(tile(t), std::memory_order_relaxed);
            if (part == 0 && !report.advance(done.load(std::memory_order_relaxed))) stop = true;
        }
    };
    // Then it keeps reporting while the helpers finish their last tiles.
    auto reportWhileWaiting = [&] {
        if (!stop.load(std::memory_order_relaxed) && !report.advance(done.load(std::memory_order_relaxed))) stop = true;
    };
    ThreadPool pool(std::clamp(threads, 1, std::max(1, tileCount)) - 1);
    pool.run(work, reportWhileWaiting, std::chrono::milliseconds(10));
    if (stop) return false;
    return report.advance(report.total());
}

}  // namespace tamix
