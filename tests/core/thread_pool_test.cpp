// The thread pool: every item of a round is done exactly once whoever joins, rounds follow one
// another without a helper running a stale round's work, and the calling thread reports while
// it waits. Run under ThreadSanitizer by the tsan preset.
#include "core/base/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace tamix {
namespace {

TEST(ThreadPool, EveryItemOnceInManyShortRounds) {
    for (int helpers : {0, 1, 3, 7}) {
        SCOPED_TRACE(helpers);
        ThreadPool pool(helpers);
        EXPECT_EQ(pool.size(), helpers + 1);
        std::vector<int> hits(257);
        std::vector<int> parts(static_cast<std::size_t>(pool.size()));
        for (int round = 0; round < 2000; ++round) {
            // Rounds of one item up to 257: most are over before a helper has woken.
            const int items = 1 + round % 257;
            std::atomic<int> next{0};
            auto work = [&](int part) {
                ASSERT_GE(part, 0);
                ASSERT_LT(part, pool.size());
                for (int i = next.fetch_add(1); i < items; i = next.fetch_add(1)) {
                    hits[static_cast<std::size_t>(i)] += round;
                    ++parts[static_cast<std::size_t>(part)];
                }
            };
            pool.run(work);
        }
        // Item i was part of every round whose item count exceeded it.
        for (int i = 0; i < 257; ++i) {
            long expected = 0;
            for (int round = 0; round < 2000; ++round)
                if (1 + round % 257 > i) expected += round;
            EXPECT_EQ(hits[static_cast<std::size_t>(i)], expected) << "item " << i;
        }
        long total = 0;
        for (int p : parts) total += p;
        long items = 0;
        for (int round = 0; round < 2000; ++round) items += 1 + round % 257;
        EXPECT_EQ(total, items);
    }
}

TEST(ThreadPool, TheCallerReportsWhileHelpersFinish) {
    ThreadPool pool(2);
    std::atomic<int> started{0};
    std::atomic<bool> release{false};
    int reports = 0;
    auto work = [&](int part) {
        if (part == 0) return;
        started.fetch_add(1);
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    // The caller's part returns at once; the helpers that joined hold the round open until the
    // reports have been seen.
    auto report = [&] {
        ++reports;
        if (reports >= 3) release.store(true);
    };
    pool.run(work, report, std::chrono::milliseconds(2));
    EXPECT_TRUE(release.load() || started.load() == 0);
    EXPECT_TRUE(started.load() == 0 || reports >= 3);
}

TEST(ThreadPool, HelpersSleepOnceNoMoreRoundsCome) {
    // Helpers watch for the next round only briefly: without rounds, each is soon asleep, also
    // after a burst of rounds, and a round posted then still reaches them.
    ThreadPool pool(3);
    const auto allAsleep = [&] {
        for (int wait = 0; wait < 5000 && pool.sleepingHelpers() < 3; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return pool.sleepingHelpers() == 3;
    };
    EXPECT_TRUE(allAsleep());
    for (int burst = 0; burst < 3; ++burst) {
        std::atomic<int> done{0};
        for (int round = 0; round < 200; ++round) {
            std::atomic<int> next{0};
            auto work = [&](int) {
                for (int i = next.fetch_add(1); i < 64; i = next.fetch_add(1)) done.fetch_add(1);
            };
            pool.run(work);
        }
        EXPECT_EQ(done.load(), 200 * 64);
        EXPECT_TRUE(allAsleep());
    }
}

}  // namespace
}  // namespace tamix
