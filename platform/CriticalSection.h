#pragma once
#include <pthread.h>

#include <atomic>
#include <climits>
#include <cstdlib>

namespace platform {

#ifdef VORN_SECTION_PROFILE
// Only in the benchmarks' measuring copy of the library: each outermost
// entry is timed, from asking to getting and from getting to the last exit,
// and counted by the code that took the section (the address enter returns
// to). The counts are written out at exit (CriticalSection.cpp).
namespace sectionprofile {
long long now();
void held(const void* section, const void* site, long long asked, bool waited);
void released(const void* section);
} // namespace sectionprofile
#define VORN_SECTION_ENTRY __attribute__((noinline))
#else
#define VORN_SECTION_ENTRY
#endif

// The calling thread's pthread_t without a call: on x86-64 glibc a thread's
// handle is the address of its thread control block, which is the thread
// pointer. The section asks for it twice per use, and through the PLT that
// was a good part of an uncontended enter and leave.
inline pthread_t currentThreadHandle()
{
#if defined(__x86_64__) && defined(__GLIBC__)
    return reinterpret_cast<pthread_t>(__builtin_thread_pointer());
#else
    return pthread_self();
#endif
}

// The library's one lock type: recursive, so code holding a share group's
// lock may call code that takes it again. Most entry points take a share
// group's lock, so the uncontended paths are inline and cheap: a thread that
// already holds the section only bumps a count, the first entry is one
// atomic compare-exchange on a futex word, and the last exit a plain store.
// The exit can do without a fence because a thread that has to wait makes
// every other thread pass a full barrier (membarrier) before it looks at the
// word. That barrier interrupts every processor running the process, so the
// first thread that has to wait for a section also turns its exits into
// exchanges for good, after which waiters need no barrier: a section that
// threads contend for pays a fence per exit instead of a barrier per wait.
// Where the kernel offers no barriers, exits are exchanges from the start.
class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    VORN_SECTION_ENTRY void enter()
    {
        const pthread_t self = currentThreadHandle();
        if (m_owner.load(std::memory_order_relaxed) == self) {
            if (__builtin_expect(m_depth == UINT_MAX, 0))
                throwLockFailure();
            ++m_depth;
            return;
        }
#ifdef VORN_SECTION_PROFILE
        const long long asked = sectionprofile::now();
        bool waited = false;
#endif
        int expected = kFree;
        if (__builtin_expect(!m_word.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                                             std::memory_order_relaxed),
                             0)) {
            takeContended();
#ifdef VORN_SECTION_PROFILE
            waited = true;
#endif
        }
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
#ifdef VORN_SECTION_PROFILE
        sectionprofile::held(this, __builtin_return_address(0), asked, waited);
#endif
    }

    void leave()
    {
        if (__builtin_expect(!release(), 0))
            throwUnlockFailure();
    }

    // True once every exit is an exchange: from the start where the kernel
    // offers no barriers, else after the first wait for the section.
    bool exitsExchange() const;

    // Scoped holder. leave()/reenter() do not look at the released mark:
    // callers alternate them, starting with leave().
    class Lock {
    public:
        explicit Lock(CriticalSection& section) : m_section(&section), m_released(false) { section.enter(); }
        Lock(Lock&& other) noexcept : m_section(other.m_section), m_released(other.m_released)
        {
            other.m_section = nullptr;
        }
        ~Lock()
        {
            // Cannot throw from here; a lock we cannot give back is
            // unrecoverable.
            if (m_section && !m_released && !m_section->release())
                std::abort();
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        Lock& operator=(Lock&&) = delete;

        void leave()
        {
            if (!m_section)
                return;
            m_section->leave();
            m_released = true;
        }
        void reenter()
        {
            if (!m_section)
                return;
            m_section->enter();
            m_released = false;
        }

    private:
        // Kept in the holder itself: a lock is taken on most entry points,
        // and the holder must not cost a heap allocation. Null when moved
        // from.
        CriticalSection* m_section;
        bool m_released;
    };

private:
    // One level less; false when the calling thread does not hold the
    // section (as a recursive mutex refuses such an unlock).
    bool release() noexcept
    {
        if (__builtin_expect(m_owner.load(std::memory_order_relaxed) != currentThreadHandle(), 0))
            return false;
        if (--m_depth != 0)
            return true;
#ifdef VORN_SECTION_PROFILE
        sectionprofile::released(this);
#endif
        m_owner.store(pthread_t(), std::memory_order_relaxed);
        if (__builtin_expect(m_fencelessExit.load(std::memory_order_relaxed), 1)) {
            m_word.store(kFree, std::memory_order_release);
            // Only the compiler must keep the store before the load: a
            // waiter's membarrier orders them on the processor.
            std::atomic_signal_fence(std::memory_order_seq_cst);
            if (__builtin_expect(m_waiters.load(std::memory_order_seq_cst) != 0, 0))
                wakeOne(false);
        } else {
            m_word.exchange(kFree, std::memory_order_seq_cst);
            if (m_waiters.load(std::memory_order_seq_cst) != 0)
                wakeOne(true);
        }
        return true;
    }

    // Blocks until the word is taken for this thread. Out of line and cold,
    // so that the uncontended entry has no call whose clobbered registers
    // make every caller save its own on entry. Defined here all the same:
    // it is compiled into the code that includes this, so where that code
    // is built with a thread checker, the checker sees every operation on
    // the word (the acquire and release pairs); only the system calls are
    // in the library's own file.
    __attribute__((noinline, cold)) void takeContended()
    {
        // A spin first, of a few tens of microseconds: holds across a
        // desktop call last that long, while a waiter that sleeps gets the
        // section only once the scheduler runs it again, which on a busy
        // machine takes far longer than the hold, and the group's other
        // waiters queue behind it meanwhile. Measured with eight threads in
        // one group, a spin of a few microseconds left most hand-overs to
        // a wake-up; this one catches most of them, also with the threads
        // outnumbering the processors. A spinner is no waiter: exits need
        // not wake it. After the first pauses the spin gives its processor
        // up between looks: where processors are free the yield comes back
        // at once, and where the desktop driver's own threads wait for one
        // they get it, instead of a waiter burning it (with four groups of
        // two on eight processors a plain spin cost a quarter of the rate).
        for (int spin = 0; spin < m_spins;) {
            if (spin < kPausesBeforeYields) {
                pause();
                ++spin;
            } else {
                yieldProcessor();
                spin += kPausesPerYield;
            }
            if (m_word.load(std::memory_order_relaxed) == kFree) {
                int expected = kFree;
                if (m_word.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                                   std::memory_order_relaxed))
                    return;
            }
        }
        const bool fenced = announceWaiter();
        int expected = kFree;
        while (!m_word.compare_exchange_strong(expected, kHeld, std::memory_order_seq_cst)) {
            sleepWhileHeld(fenced);
            expected = kFree;
        }
        m_waiters.fetch_sub(1, std::memory_order_relaxed);
    }
    // Counts this thread as a waiter and makes sure every exit from now on
    // sees it (turning the section's exits into exchanges if they are not
    // yet); false when it could not, so that the sleeps look again now and
    // then.
    bool announceWaiter();
    void sleepWhileHeld(bool fenced);
    // Wakes a sleeping waiter. After an exchange exit it leaves that to a
    // waiter already woken and not yet back: waking one per exit while a
    // woken one has not run yet only wakes threads that find the section
    // taken again, and on a busy machine every wake-up is costly.
    __attribute__((cold)) void wakeOne(bool exchanged);
    [[noreturn]] static void throwLockFailure();
    [[noreturn]] static void throwUnlockFailure();

    // Gives the calling thread's processor to another runnable thread, if
    // there is one.
    static void yieldProcessor();
    // The spin's pauses before it starts yielding, and what one yield counts
    // for in the spin's length (about its cost where it comes back at once).
    static constexpr int kPausesBeforeYields = 128;
    static constexpr int kPausesPerYield = 32;

    static void pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    // The futex word, and the threads that wait or are about to.
    static constexpr int kFree = 0;
    static constexpr int kHeld = 1;
    std::atomic<int> m_word{kFree};
    std::atomic<int> m_waiters{0};
    // Waiters woken and not yet back from their sleep. A sleep that ends
    // without a wake (value changed, timeout, signal) does not count, so
    // only a rare spurious wake-up can leave it low, which costs at most an
    // extra wake-up.
    std::atomic<int> m_woken{0};
    // How exits leave the word; both flags change at most once. While exits
    // are fenceless (a plain store), waiters fence with a barrier. The first
    // waiter clears it; an exit that read it before may still be under way,
    // so waiters keep fencing until that waiter's barrier has passed and it
    // marks every exit since as an exchange.
    std::atomic<bool> m_fencelessExit;
    std::atomic<bool> m_exchangeForSure;
    // The holding thread, 0 when free (no thread's id is 0). Written only by
    // the holder while it holds the section; other threads read it only to
    // learn that it is not their own id, which no stale value can be.
    std::atomic<pthread_t> m_owner{pthread_t()};
    // Entries of the holding thread; touched only by it.
    unsigned m_depth = 0;
    // Pauses of a waiter's spin before it sleeps.
    const int m_spins;
};

} // namespace platform
