#include "platform/CriticalSection.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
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
