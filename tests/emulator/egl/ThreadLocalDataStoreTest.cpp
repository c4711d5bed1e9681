// The per-thread EGL record store: each thread reaches its own record
// without the lock, yet the map keyed by thread id stays the one truth that
// the cross-thread walks see.
#include "egl/ThreadLocalData.h"

#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <optional>
#include <thread>
#include <vector>

namespace {

using egl::ThreadLocalData;
using egl::ThreadLocalDataStore;

constexpr int SUCCESS = 0x3000;
constexpr int BAD_ACCESS = 0x3002;
constexpr int BAD_PARAMETER = 0x300C;

std::map<uint64_t, const ThreadLocalData*> listed(const ThreadLocalDataStore& store)
{
    std::map<uint64_t, const ThreadLocalData*> records;
    store.for_each([&](uint64_t id, const ThreadLocalData& record) {
        records[id] = &record;
        return true;
    });
    return records;
}

uint64_t self()
{
    return platform::Thread::getCurrentThreadID();
}

// What the calling thread is handed must be exactly the record that the
// map holds under its id, whatever happened to the store before.
void expectOwnRecordIsListed(const ThreadLocalDataStore& store)
{
    const ThreadLocalData* own = &store.current();
    const auto records = listed(store);
    auto it = records.find(self());
    ASSERT_NE(records.end(), it);
    EXPECT_EQ(own, it->second);
}

TEST(ThreadLocalDataStore, RecordIsMadeOnceAndListedUnderTheThreadId)
{
    ThreadLocalDataStore store;
    EXPECT_TRUE(listed(store).empty());
    ThreadLocalData& first = store.current();
    EXPECT_EQ(&first, &store.current());
    EXPECT_EQ(1u, listed(store).size());
    expectOwnRecordIsListed(store);
    first.setCurrentError(BAD_ACCESS, true);
    const ThreadLocalDataStore& constant = store;
    EXPECT_EQ(&first, &constant.current());
    EXPECT_EQ(BAD_ACCESS, store.current().getAndClearError());
}

// Each way a record can go behind the thread's back or in front of it;
// the next question must make a fresh record that the map lists.
TEST(ThreadLocalDataStore, GoneRecordIsReplacedByAFreshListedOne)
{
    struct Case {
        const char* name;
        void (*drop)(ThreadLocalDataStore&);
    } cases[] = {
        {"resetCurrent", [](ThreadLocalDataStore& s) { s.resetCurrent(); }},
        {"clear", [](ThreadLocalDataStore& s) { s.clear(); }},
        {"clear on another thread", [](ThreadLocalDataStore& s) { std::thread([&] { s.clear(); }).join(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThreadLocalDataStore store;
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            store.current().setCurrentError(BAD_PARAMETER, true);
            c.drop(store);
            EXPECT_TRUE(listed(store).empty());
            EXPECT_EQ(SUCCESS, store.current().getAndClearError());
            EXPECT_EQ(nullptr, store.current().getCurrentContext());
            EXPECT_EQ(1u, listed(store).size());
            expectOwnRecordIsListed(store);
        }
    }
}

TEST(ThreadLocalDataStore, ResetOfAnotherStoreLeavesThisOneAlone)
{
    ThreadLocalDataStore a, b;
    a.current().setCurrentError(BAD_ACCESS, true);
    b.current().setCurrentError(BAD_PARAMETER, true);
    b.resetCurrent();
    EXPECT_EQ(BAD_ACCESS, a.current().getAndClearError());
    EXPECT_EQ(SUCCESS, b.current().getAndClearError());
    expectOwnRecordIsListed(a);
    expectOwnRecordIsListed(b);
}

// Stores never share a record, also when one takes the place (and the
// address) of another that is gone.
TEST(ThreadLocalDataStore, StoresKeepTheirOwnRecords)
{
    ThreadLocalDataStore other;
    std::optional<ThreadLocalDataStore> store;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        store.emplace();
        EXPECT_EQ(SUCCESS, store->current().getAndClearError());
        expectOwnRecordIsListed(*store);
        store->current().setCurrentError(BAD_ACCESS, true);
        other.current().setCurrentError(BAD_PARAMETER, true);
        EXPECT_EQ(BAD_ACCESS, store->current().getAndClearError());
        EXPECT_EQ(BAD_PARAMETER, other.current().getAndClearError());
        store->current().setCurrentError(BAD_ACCESS, true); // left behind
        store.reset();
    }
    expectOwnRecordIsListed(other);
}

TEST(ThreadLocalDataStore, EndingThreadHandsItsRecordToTheHookAndLeaves)
{
    ThreadLocalDataStore store;
    std::vector<int> seen;
    store.setThreadExitHook([&](ThreadLocalData& record) { seen.push_back(record.getAndClearError()); });
    store.current();
    uint64_t ended = 0;
    std::thread([&] {
        ended = self();
        store.current().setCurrentError(BAD_PARAMETER, true);
        EXPECT_EQ(2u, listed(store).size());
    }).join();
    EXPECT_EQ(std::vector<int>{BAD_PARAMETER}, seen);
    EXPECT_EQ(0u, listed(store).count(ended));
    // A thread that released its record itself has nothing left to hand over.
    std::thread([&] {
        store.current().setCurrentError(BAD_ACCESS, true);
        store.resetCurrent();
    }).join();
    EXPECT_EQ(1u, seen.size());
    EXPECT_EQ(1u, listed(store).size());
    expectOwnRecordIsListed(store);
}

// Threads use, drop and remake their records while others walk the map;
// every thread keeps seeing its own values and its own listed record.
TEST(ThreadLocalDataStore, ThreadsWorkSideBySideWithWalks)
{
    ThreadLocalDataStore store;
    constexpr int THREADS = 4, ROUNDS = 3000;
    std::atomic<int> wrong{0};
    std::atomic<bool> done{false};
    std::thread walker([&] {
        while (!done) {
            store.for_each([&](uint64_t, const ThreadLocalData& record) {
                if (record.getCurrentContext() != nullptr)
                    ++wrong;
                return true;
            });
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            const int mine = 0x3001 + t;
            for (int r = 0; r < ROUNDS; ++r) {
                store.current().setCurrentError(mine, false);
                if (store.current().getAndClearError() != mine)
                    ++wrong;
                if (r % 64 == 0) {
                    store.current().setCurrentError(mine, true);
                    store.resetCurrent();
                    if (store.current().getAndClearError() != SUCCESS)
                        ++wrong;
                    bool found = false;
                    const ThreadLocalData* own = &store.current();
                    store.for_each([&](uint64_t id, const ThreadLocalData& record) {
                        found = found || (id == self() && &record == own);
                        return true;
                    });
                    if (!found)
                        ++wrong;
                }
            }
            store.resetCurrent();
        });
    for (auto& thread : threads)
        thread.join();
    done = true;
    walker.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_TRUE(listed(store).empty());
}

} // namespace
