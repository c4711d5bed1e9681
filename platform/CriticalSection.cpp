#include "platform/CriticalSection.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <linux/futex.h>
#include <linux/membarrier.h>
#include <mutex>
#include <stdexcept>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free,
              "the futex word must be a plain int");

namespace {

long membarrier(int command)
{
    return syscall(SYS_membarrier, command, 0u, 0);
}

// Registers the process for private expedited barriers; false when the
// kernel (or a sandbox, or a tool running the process) does not offer them.
bool registerForBarriers()
{
    const long commands = membarrier(MEMBARRIER_CMD_QUERY);
    return commands > 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) &&
           membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
}

bool barriersAvailable()
{
    static std::once_flag once;
    static bool available = false;
    // The exchange exit can be asked for, so that it can be tried where the
    // kernel would offer the barriers.
    std::call_once(once, [] {
        const char* exchange = std::getenv("VORN_CRITICAL_SECTION_EXCHANGE");
        available = !(exchange && std::strcmp(exchange, "1") == 0) && registerForBarriers();
    });
    return available;
}

long futex(std::atomic<int>& word, int operation, int value, const timespec* timeout)
{
    return syscall(SYS_futex, reinterpret_cast<int*>(&word), operation, value, timeout, nullptr, 0);
}

} // namespace

CriticalSection::CriticalSection() : m_fencelessExit(barriersAvailable()), m_exchangeForSure(!m_fencelessExit) {}

CriticalSection::~CriticalSection() = default;

bool CriticalSection::announceWaiter()
{
    m_waiters.fetch_add(1, std::memory_order_seq_cst);
    if (m_exchangeForSure.load(std::memory_order_seq_cst))
        return true;
    m_fencelessExit.store(false, std::memory_order_seq_cst);
    // A holder's fenceless exit may have read the waiter count before the
    // increment while its store of the free word is not yet visible here.
    // After the barrier it is: either that exit saw this waiter, or the
    // word reads free. The barrier also makes every exit that starts after
    // it read the switch, so from then on the exits exchange.
    if (membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0 ||
        // Should the registration have been lost, renew it.
        (membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0 &&
         membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0)) {
        m_exchangeForSure.store(true, std::memory_order_seq_cst);
        return true;
    }
    return false;
}

bool CriticalSection::exitsExchange() const
{
    return m_exchangeForSure.load(std::memory_order_seq_cst);
}

void CriticalSection::sleepWhileHeld(bool fenced)
{
    // Without the barrier a wake-up can be missed: look again now and then.
    static const timespec kRecheck = {0, 1000000};
    // Back before looking at the word: an exit that finds the section taken
    // by then sees this and wakes the next waiter.
    if (futex(m_word, FUTEX_WAIT_PRIVATE, kHeld, fenced ? nullptr : &kRecheck) == 0)
        m_woken.fetch_sub(1, std::memory_order_seq_cst);
}

void CriticalSection::wakeOne(bool exchanged)
{
    // A fenceless exit always wakes: its store may not yet be seen by a
    // woken waiter that looks at the word.
    if (exchanged && m_woken.load(std::memory_order_seq_cst) > 0)
        return;
    const long woken = futex(m_word, FUTEX_WAKE_PRIVATE, 1, nullptr);
    if (woken > 0)
        m_woken.fetch_add(int(woken), std::memory_order_seq_cst);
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
