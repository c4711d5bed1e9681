#include "platform/CriticalSection.h"

#include <linux/futex.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free,
              "the futex word must be a plain int");

CriticalSection::CriticalSection() = default;

CriticalSection::~CriticalSection() = default;

void CriticalSection::waitFor(int seen)
{
    // Mark the word contended before sleeping, so the holder's exit wakes
    // one waiter; whoever takes it after a wait keeps the mark, as other
    // threads may still be sleeping.
    if (seen != kContended)
        seen = m_word.exchange(kContended, std::memory_order_acquire);
    while (seen != kFree) {
        syscall(SYS_futex, reinterpret_cast<int*>(&m_word), FUTEX_WAIT_PRIVATE, kContended, nullptr, nullptr, 0);
        seen = m_word.exchange(kContended, std::memory_order_acquire);
    }
}

void CriticalSection::wakeOne()
{
    syscall(SYS_futex, reinterpret_cast<int*>(&m_word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void CriticalSection::throwLockFailure()
{
    throw std::runtime_error("Unable to lock critical section");
}

void CriticalSection::throwUnlockFailure()
{
    throw std::runtime_error("Unable to unlock critical section");
}

} // namespace platform
