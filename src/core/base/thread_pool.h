#pragma once
// The one way the core spreads a computation over threads: a few helper threads that stay with
// one computation and join each round of work it posts. Helpers that wait sleep on a condition
// variable; nothing spins.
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
    // Starts up to helpers threads; where the system gives fewer, the rounds still get done by
    // those there are and by the calling thread.
    explicit ThreadPool(int helpers);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The calling thread and the helpers: parts 0 .. size()-1.
    int size() const { return static_cast<int>(m_threads.size()) + 1; }

    // One round: work(0) on the calling thread and work(part) on every helper that joins while
    // the round is open, each helper with a part of its own (1 ..). Returns when every one of
    // those calls has returned. work must share its items out itself (an atomic counter, say),
    // so that the round is complete whoever joins: a round never waits for a helper that has
    // not joined it, so a helper the system runs late only does less. While the calling thread
    // waits for helpers still at work, it calls whileWaiting every interval (a progress report).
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

    std::mutex m_mutex;
    std::condition_variable_any m_posted;
    std::condition_variable m_finished;
    unsigned m_round = 0;  // counts the rounds posted
    bool m_open = false;   // helpers may still join the current round
    int m_busy = 0;        // helpers inside the current round's work
    void* m_context = nullptr;
    Call m_call = nullptr;
    // Last, so the threads are stopped and joined before the members they use go away.
    std::vector<std::jthread> m_threads;
};

}  // namespace tamix
