// The share group's lock type under the thread checker: threads that take
// it for a moment and give it straight back, so that waiters mostly find it
// free within their first short wait, and some that hold it long enough for
// the others to sleep. Whatever way a waiter gets the section, what the last
// holder wrote must be visible to it (a plain counter, checked by the thread
// checker and against the count of entries), no two threads are inside at
// once, and no waiter is left asleep.
#include "platform/CriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Case {
    const char* name;
    int threads;
    int rounds;
    // Every so many rounds the holder sleeps inside, 0 never.
    int sleepEvery;
    bool nested;
};

class SectionThreads : public ::testing::TestWithParam<Case> {};

TEST_P(SectionThreads, EveryHolderSeesTheLastOnesWritesAndNoneOverlap)
{
    const Case c = GetParam();
    platform::CriticalSection section;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    long counter = 0;        // plain: only the section orders it
    long lastWriter[2] = {}; // written whole by each holder, read by the next
    std::vector<std::thread> threads;
    for (int t = 0; t < c.threads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < c.rounds; ++i) {
                platform::CriticalSection::Lock lock(section);
                if (inside.fetch_add(1, std::memory_order_relaxed) != 0)
                    overlaps.fetch_add(1, std::memory_order_relaxed);
                if (lastWriter[0] != lastWriter[1])
                    overlaps.fetch_add(1, std::memory_order_relaxed); // a torn pair
                if (c.nested) {
                    platform::CriticalSection::Lock again(section);
                    ++counter;
                } else {
                    ++counter;
                }
                lastWriter[0] = t;
                lastWriter[1] = t;
                if (c.sleepEvery && i % c.sleepEvery == 0)
                    usleep(200);
                inside.fetch_sub(1, std::memory_order_relaxed);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(counter, long(c.threads) * c.rounds);
    // Free at the end: another thread gets it at once.
    std::atomic<bool> got{false};
    std::thread last([&] {
        platform::CriticalSection::Lock lock(section);
        got = true;
    });
    last.join();
    EXPECT_TRUE(got.load());
}

INSTANTIATE_TEST_SUITE_P(Cases, SectionThreads,
                         ::testing::Values(Case{"ShortHoldsTwoThreads", 2, 40000, 0, false},
                                           Case{"ShortHoldsEightThreads", 8, 10000, 0, false},
                                           // More threads than processors: some always sleep while others
                                           // come and go between their sleeps.
                                           Case{"ShortHoldsThirtyTwoThreads", 32, 3000, 0, false},
                                           Case{"ShortNestedHolds", 4, 20000, 0, true},
                                           Case{"SomeLongHolds", 6, 4000, 97, false},
                                           Case{"SomeLongNestedHolds", 3, 4000, 31, true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
