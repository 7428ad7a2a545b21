#pragma once
// The one way the core spreads a computation over threads: a few helper threads that stay with
// one computation and join each round of work it posts. A helper that has finished a round
// watches for the next one for a short, bounded moment (kWatch), so that the back-to-back rounds
// of one computation are joined without waking a sleeping thread each time; after that moment
// it sleeps on a condition variable until a round is posted. No thread waits busily for longer.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace tamix {

class ThreadPool {
public:
    // How long a helper, and the calling thread waiting for helpers at work, look for the
    // state to change before they sleep: well under what a round of shared work takes, and
    // about what waking a sleeping thread takes.
    static constexpr std::chrono::microseconds kWatch{40};

    // Starts up to helpers threads; where the system gives fewer, the rounds still get done by
    // those there are and by the calling thread.
    explicit ThreadPool(int helpers);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The calling thread and the helpers: parts 0 .. size()-1.
    int size() const { return static_cast<int>(m_threads.size()) + 1; }

    // The helpers asleep now, waiting for a round (for tests: once no more rounds come, every
    // helper is asleep soon after kWatch).
    int sleepingHelpers() const { return m_sleepers.load(); }

    // One round: work(0) on the calling thread and work(part) on every helper that joins while
    // the round is open, each helper with a part of its own (1 ..) and at most one call per
    // round. Returns when every one of those calls has returned. work must share its items out
    // itself (an atomic counter, say), so that the round is complete whoever joins: a round
    // never waits for a helper that has not joined it, so a helper the system runs late only
    // does less. While the calling thread waits for helpers still at work, it calls
    // whileWaiting every interval (a progress report).
    template <typename Work, typename Wait>
    void run(Work& work, Wait& whileWaiting, std::chrono::milliseconds interval) {
        post(&work, [](void* context, int part) { (*static_cast<Work*>(context))(part); });
        work(0);
        finish(
            &whileWaiting, [](void* context) { (*static_cast<Wait*>(context))(); }, interval);
    }
    template <typename Work>
    void run(Work& work) {
        post(&work, [](void* context, int part) { (*static_cast<Work*>(context))(part); });
        work(0);
        finish(nullptr, nullptr, std::chrono::milliseconds(0));
    }

private:
    using Call = void (*)(void*, int);
    using WaitCall = void (*)(void*);
    void post(void* context, Call call);
    void finish(void* context, WaitCall call, std::chrono::milliseconds interval);
    void serve(const std::stop_token& stop, int part);

    // Twice the number of rounds posted, plus one while the current round is open: a helper
    // joins a round only while this still reads as it did when the helper found it open.
    std::atomic<unsigned> m_state{0};
    std::atomic<int> m_busy{0};            // helpers that may be inside the current round's work
    std::atomic<int> m_sleepers{0};        // helpers asleep on m_posted, or about to be
    std::atomic<bool> m_finishing{false};  // the calling thread sleeps until m_busy is 0
    // Written only between rounds, read by helpers inside one.
    void* m_context = nullptr;
    Call m_call = nullptr;
    std::mutex m_mutex;
    std::condition_variable_any m_posted;
    std::condition_variable m_finished;
    // Last, so the threads are stopped and joined before the members they use go away.
    std::vector<std::jthread> m_threads;
};

}  // namespace tamix
