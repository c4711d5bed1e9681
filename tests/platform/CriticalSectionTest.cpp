#include "platform/CriticalSection.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

// A second thread that tries to take the section; tells whether it got it
// while the test thread still holds whatever it holds.
class Contender {
public:
    explicit Contender(platform::CriticalSection& cs) : m_cs(cs)
    {
        m_thread = platform::Thread::createThread(
            [](void* p) -> void* {
                auto* self = static_cast<Contender*>(p);
                self->m_cs.enter();
                self->m_got = true;
                self->m_cs.leave();
                return nullptr;
            },
            this);
    }
    bool gotWithin(int ms)
    {
        for (int i = 0; i < ms && !m_got; ++i)
            usleep(1000);
        return m_got;
    }
    ~Contender() { platform::Thread::waitForThreadToTerminate(m_thread); }

private:
    platform::CriticalSection& m_cs;
    std::atomic<bool> m_got{false};
    platform::ThreadID m_thread;
};

TEST(CriticalSection, NestedLocksFreeOnlyAfterBoth)
{
    platform::CriticalSection cs;
    auto* a = new platform::CriticalSection::Lock(cs);
    auto* b = new platform::CriticalSection::Lock(cs); // same thread: no block
    Contender c(cs);
    delete b;
    EXPECT_FALSE(c.gotWithin(50));
    delete a;
    EXPECT_TRUE(c.gotWithin(2000));
}

TEST(CriticalSection, LeaveThenDestroyUnlocksOnce)
{
    platform::CriticalSection cs;
    cs.enter(); // an outer hold that must survive the Lock
    {
        platform::CriticalSection::Lock l(cs);
        l.leave();
    }
    Contender c(cs);
    EXPECT_FALSE(c.gotWithin(50));
    cs.leave();
    EXPECT_TRUE(c.gotWithin(2000));
}

TEST(CriticalSection, LeaveReenterThenDestroyFrees)
{
    platform::CriticalSection cs;
    {
        platform::CriticalSection::Lock l(cs);
        l.leave();
        {
            Contender c(cs);
            EXPECT_TRUE(c.gotWithin(2000));
        }
        l.reenter();
        Contender c(cs);
        EXPECT_FALSE(c.gotWithin(50));
        l.leave();
        EXPECT_TRUE(c.gotWithin(2000));
        l.reenter();
    }
    Contender c(cs);
    EXPECT_TRUE(c.gotWithin(2000));
}

TEST(CriticalSection, MovedFromLockDoesNothing)
{
    platform::CriticalSection cs;
    {
        platform::CriticalSection::Lock a(cs);
        platform::CriticalSection::Lock b(std::move(a));
        a.leave();
        a.reenter();
        Contender c(cs);
        EXPECT_FALSE(c.gotWithin(50));
        b.leave();
        EXPECT_TRUE(c.gotWithin(2000));
        b.reenter();
    }
    Contender c(cs);
    EXPECT_TRUE(c.gotWithin(2000));
}

// Threads that each enter twice (the owner re-entering) and check that no
// other thread is inside meanwhile; the plain counter is only right if the
// section excluded them all along.
TEST(CriticalSection, ThreadsExcludeEachOtherWhileOwnersReenter)
{
    struct Shared {
        platform::CriticalSection cs;
        std::atomic<int> inside{0};
        std::atomic<int> overlaps{0};
        long counter = 0;
    } shared;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    auto body = [](void* p) -> void* {
        auto* s = static_cast<Shared*>(p);
        for (int i = 0; i < kRounds; ++i) {
            platform::CriticalSection::Lock outer(s->cs);
            if (s->inside.fetch_add(1) != 0)
                s->overlaps.fetch_add(1);
            {
                platform::CriticalSection::Lock inner(s->cs);
                const long seen = s->counter;
                if (i % 64 == 0)
                    sched_yield(); // let a contender try while the count is read
                s->counter = seen + 1;
            }
            s->inside.fetch_sub(1);
        }
        return nullptr;
    };
    platform::ThreadID threads[kThreads];
    for (auto& t : threads)
        t = platform::Thread::createThread(body, &shared);
    for (auto t : threads)
        platform::Thread::waitForThreadToTerminate(t);
    EXPECT_EQ(shared.overlaps.load(), 0);
    EXPECT_EQ(shared.counter, long(kThreads) * kRounds);
    Contender c(shared.cs);
    EXPECT_TRUE(c.gotWithin(2000));
}

// The first thread that has to wait turns the section's exits into
// exchanges for good; a section nobody waited for keeps its cheap exits.
// Entries and exits stay exclusive across the switch.
TEST(CriticalSection, AWaitTurnsTheExitsIntoExchanges)
{
    platform::CriticalSection untouched;
    const bool fromTheStart = untouched.exitsExchange();
    {
        platform::CriticalSection::Lock once(untouched);
    }
    EXPECT_EQ(fromTheStart, untouched.exitsExchange());

    platform::CriticalSection cs;
    EXPECT_EQ(fromTheStart, cs.exitsExchange());
    cs.enter();
    {
        Contender c(cs);
        // Long enough for the contender to start waiting.
        usleep(100000);
        EXPECT_FALSE(c.gotWithin(1));
        cs.leave();
        EXPECT_TRUE(c.gotWithin(2000));
    }
    EXPECT_TRUE(cs.exitsExchange());
    Contender again(cs);
    EXPECT_TRUE(again.gotWithin(2000));
}

// The holder gives the section up and takes it straight back, usually
// before the waiter it woke has run; that waiter finds it taken and sleeps
// again, and a later exit must still wake it rather than count on a wake-up
// already spent.
TEST(CriticalSection, AWaiterOvertakenAfterItsWakeUpGetsItLater)
{
    platform::CriticalSection cs;
    cs.enter();
    Contender c(cs);
    usleep(100000); // the contender is asleep by now
    for (int round = 0; round < 5 && !c.gotWithin(0); ++round) {
        cs.leave();
        cs.enter();
        usleep(20000); // held while the woken contender looks
    }
    cs.leave();
    EXPECT_TRUE(c.gotWithin(2000));
}

// Only the holder may leave: another thread's leave is refused with the
// unlock failure, and the holder keeps the section (as with a recursive
// mutex, which refuses an unlock by a thread that does not own it).
TEST(CriticalSection, LeaveByAThreadThatDoesNotHoldItIsRefused)
{
    struct Attempt {
        platform::CriticalSection* cs;
        std::string what;
    };
    auto leaveElsewhere = [](platform::CriticalSection& cs) {
        Attempt a{&cs, ""};
        platform::ThreadID t = platform::Thread::createThread(
            [](void* p) -> void* {
                auto* attempt = static_cast<Attempt*>(p);
                try {
                    attempt->cs->leave();
                } catch (const std::runtime_error& e) {
                    attempt->what = e.what();
                }
                return nullptr;
            },
            &a);
        platform::Thread::waitForThreadToTerminate(t);
        return a.what;
    };
    platform::CriticalSection cs;
    EXPECT_EQ(leaveElsewhere(cs), "Unable to unlock critical section"); // free
    {
        platform::CriticalSection::Lock l(cs);
        EXPECT_EQ(leaveElsewhere(cs), "Unable to unlock critical section"); // held here
        Contender c(cs);
        EXPECT_FALSE(c.gotWithin(50));
        l.leave();
        EXPECT_TRUE(c.gotWithin(2000));
        l.reenter();
    }
    EXPECT_THROW(cs.leave(), std::runtime_error); // this thread no longer holds it
}

// The section's owner mark is the handle that pthread_self gives, on the
// main thread and on every other one.
TEST(CriticalSection, OwnerHandleIsTheThreadsPthreadSelf)
{
    EXPECT_TRUE(pthread_equal(platform::currentThreadHandle(), pthread_self()));
    static std::atomic<bool> same{false};
    static std::atomic<pthread_t> other{pthread_t()};
    platform::ThreadID t = platform::Thread::createThread(
        [](void*) -> void* {
            same = pthread_equal(platform::currentThreadHandle(), pthread_self()) != 0;
            other = platform::currentThreadHandle();
            return nullptr;
        },
        nullptr);
    EXPECT_TRUE(platform::Thread::waitForThreadToTerminate(t));
    EXPECT_TRUE(same.load());
    EXPECT_FALSE(pthread_equal(other.load(), pthread_self()));
}

TEST(Thread, CreateJoinAndIds)
{
    static std::atomic<platform::ThreadID> seen{0};
    platform::ThreadID t = platform::Thread::createThread(
        [](void*) -> void* {
            seen = platform::Thread::getCurrentThreadID();
            return nullptr;
        },
        nullptr);
    EXPECT_TRUE(platform::Thread::waitForThreadToTerminate(t));
    EXPECT_EQ(seen.load(), t);
    EXPECT_NE(platform::Thread::getCurrentThreadID(), t);
}

} // namespace
