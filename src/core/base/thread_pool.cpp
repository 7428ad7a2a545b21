#include "core/base/thread_pool.h"

#include <system_error>

namespace tamix {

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
    // The stop wakes every helper from its wait; the jthreads then join.
    for (std::jthread& t : m_threads) t.request_stop();
    m_threads.clear();
}

void ThreadPool::post(void* context, Call call) {
    if (m_threads.empty()) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_context = context;
        m_call = call;
        m_open = true;
        ++m_round;
    }
    m_posted.notify_all();
}

void ThreadPool::finish(void* context, WaitCall call, std::chrono::milliseconds interval) {
    if (m_threads.empty()) return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_open = false;
    while (m_busy > 0) {
        if (!call) {
            m_finished.wait(lock, [this] { return m_busy == 0; });
        } else if (!m_finished.wait_for(lock, interval, [this] { return m_busy == 0; })) {
            lock.unlock();
            call(context);
            lock.lock();
        }
    }
}

void ThreadPool::serve(const std::stop_token& stop, int part) {
    unsigned seen = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        if (!m_posted.wait(lock, stop, [&] { return m_round != seen; })) return;
        seen = m_round;
        // A helper that wakes after its round has closed waits for the next one.
        if (!m_open) continue;
        ++m_busy;
        void* context = m_context;
        const Call call = m_call;
        lock.unlock();
        call(context, part);
        lock.lock();
        if (--m_busy == 0 && !m_open) m_finished.notify_one();
    }
}

}  // namespace tamix
