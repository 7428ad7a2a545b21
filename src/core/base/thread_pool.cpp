#include "core/base/thread_pool.h"

#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tamix {

namespace {

// Tells the processor that this thread is waiting for another one, so that it draws less
// power and leaves the core's resources to its sibling thread.
inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Calls done() again and again, relaxing in between, for at most ThreadPool::kWatch; whether it
// came true.
template <typename Done>
bool watch(Done done) {
    const auto until = std::chrono::steady_clock::now() + ThreadPool::kWatch;
    while (true) {
        for (int i = 0; i < 32; ++i) {
            if (done()) return true;
            relax();
        }
        if (std::chrono::steady_clock::now() >= until) return done();
    }
}

}  // namespace

ThreadPool::ThreadPool(int helpers) {
    m_threads.reserve(static_cast<std::size_t>(helpers > 0 ? helpers : 0));
    for (int h = 0; h < helpers; ++h) {
        try {
            m_threads.emplace_back([this, h](std::stop_token stop) { serve(stop, h + 1); });
        } catch (const std::system_error&) {
            break;  // fewer helpers than asked
        }
    }
}

ThreadPool::~ThreadPool() {
    // The stop wakes every helper from its sleep and ends its watch; the jthreads then join.
    for (std::jthread& t : m_threads) t.request_stop();
    m_threads.clear();
}

void ThreadPool::post(void* context, Call call) {
    if (m_threads.empty()) return;
    // The previous round is over and no helper is inside one (finish saw m_busy at 0), so
    // nothing reads these now.
    m_context = context;
    m_call = call;
    m_state.store((m_state.load() & ~1u) + 3u);  // the next round, open
    // A helper counts itself a sleeper before it last looks at m_state, so one that did not
    // see this round is counted here, and the mutex makes sure it is waiting when notified.
    if (m_sleepers.load() > 0) {
        { std::lock_guard<std::mutex> lock(m_mutex); }
        m_posted.notify_all();
    }
}

void ThreadPool::finish(void* context, WaitCall call, std::chrono::milliseconds interval) {
    if (m_threads.empty()) return;
    m_state.store(m_state.load() & ~1u);  // closed: no helper joins any more
    // Helpers that joined hold a chunk of work each at most; usually they are done at once.
    if (watch([this] { return m_busy.load() == 0; })) return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finishing.store(true);
    while (m_busy.load() > 0) {
        if (!call) {
            m_finished.wait(lock, [this] { return m_busy.load() == 0; });
        } else if (!m_finished.wait_for(lock, interval, [this] { return m_busy.load() == 0; })) {
            lock.unlock();
            call(context);
            lock.lock();
        }
    }
    m_finishing.store(false);
}

void ThreadPool::serve(const std::stop_token& stop, int part) {
    unsigned joined = m_state.load() & ~1u;  // the last round this helper has looked at
    const auto posted = [&] {
        const unsigned s = m_state.load();
        return (s & 1u) != 0 && s != joined;
    };
    while (true) {
        if (!watch([&] { return posted() || stop.stop_requested(); })) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_sleepers.fetch_add(1);
            m_posted.wait(lock, stop, posted);
            m_sleepers.fetch_sub(1);
        }
        if (stop.stop_requested()) return;
        const unsigned s = m_state.load();
        if ((s & 1u) == 0 || s == joined) continue;
        joined = s;
        // Counted busy before looking again: a round seen still open here is one whose
        // calling thread, closing it, sees this helper busy and waits for it.
        m_busy.fetch_add(1);
        if (m_state.load() == s) m_call(m_context, part);
        if (m_busy.fetch_sub(1) == 1 && m_finishing.load()) {
            { std::lock_guard<std::mutex> lock(m_mutex); }
            m_finished.notify_one();
        }
    }
}

}  // namespace tamix
