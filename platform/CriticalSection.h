#pragma once
#include <pthread.h>

namespace platform {

// The library's one lock type: a recursive POSIX mutex, so code holding a
// share group's lock may call code that takes it again.
class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void enter();
    void leave();

    // Scoped holder. leave()/reenter() do not look at the released mark:
    // callers alternate them, starting with leave().
    class Lock {
    public:
        explicit Lock(CriticalSection& section);
        Lock(Lock&& other) noexcept;
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        Lock& operator=(Lock&&) = delete;

        void leave();
        void reenter();

    private:
        // Kept in the holder itself: a lock is taken on most entry points,
        // and the holder must not cost a heap allocation. Null when moved
        // from.
        CriticalSection* m_section;
        bool m_released;
    };

private:
    pthread_mutex_t* m_mutex;
};

} // namespace platform
