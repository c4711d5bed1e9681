#pragma once
#include <pthread.h>

#include <atomic>
#include <climits>
#include <cstdlib>

namespace platform {

// The library's one lock type: recursive, so code holding a share group's
// lock may call code that takes it again. Most entry points take a share
// group's lock, so the uncontended paths are inline and cheap: a thread that
// already holds the section only bumps a count, and the first entry and the
// last exit are one atomic exchange each on a futex word. Only a thread that
// has to wait leaves the inline path.
class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void enter()
    {
        const pthread_t self = pthread_self();
        if (m_owner.load(std::memory_order_relaxed) == self) {
            if (__builtin_expect(m_depth == UINT_MAX, 0))
                throwLockFailure();
            ++m_depth;
            return;
        }
        int expected = kFree;
        if (__builtin_expect(!m_word.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                                             std::memory_order_relaxed),
                             0))
            waitFor(expected);
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
    }

    void leave()
    {
        if (__builtin_expect(!release(), 0))
            throwUnlockFailure();
    }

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
        if (__builtin_expect(m_owner.load(std::memory_order_relaxed) != pthread_self(), 0))
            return false;
        if (--m_depth != 0)
            return true;
        m_owner.store(pthread_t(), std::memory_order_relaxed);
        if (__builtin_expect(m_word.exchange(kFree, std::memory_order_release) == kContended, 0))
            wakeOne();
        return true;
    }

    // Blocks until the word is taken for this thread; seen is the value the
    // failed attempt found.
    void waitFor(int seen);
    void wakeOne();
    [[noreturn]] static void throwLockFailure();
    [[noreturn]] static void throwUnlockFailure();

    // The futex word: free, held, or held with threads (maybe) waiting.
    static constexpr int kFree = 0;
    static constexpr int kHeld = 1;
    static constexpr int kContended = 2;
    std::atomic<int> m_word{kFree};
    // The holding thread, 0 when free (no thread's id is 0). Written only by
    // the holder under the mutex; other threads read it only to learn that
    // it is not their own id, which no stale value can be.
    std::atomic<pthread_t> m_owner{pthread_t()};
    // Entries of the holding thread; touched only by it.
    unsigned m_depth = 0;
};

} // namespace platform
