#include "platform/CriticalSection.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <ctime>
#include <linux/futex.h>
#include <linux/membarrier.h>
#include <mutex>
#include <sched.h>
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

// 2000 pauses unless asked otherwise (0 turns the spin off), so that the spin
// can be weighed on a given machine.
int spinsBeforeSleep()
{
    static const int spins = [] {
        const char* asked = std::getenv("VORN_CRITICAL_SECTION_SPINS");
        return asked && *asked ? std::max(0, std::atoi(asked)) : 2000;
    }();
    return spins;
}

long futex(std::atomic<int>& word, int operation, int value, const timespec* timeout)
{
    return syscall(SYS_futex, reinterpret_cast<int*>(&word), operation, value, timeout, nullptr, 0);
}

} // namespace

CriticalSection::CriticalSection()
    : m_fencelessExit(barriersAvailable()), m_exchangeForSure(!m_fencelessExit), m_spins(spinsBeforeSleep())
{
}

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

void CriticalSection::yieldProcessor()
{
    sched_yield();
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

#ifdef VORN_SECTION_PROFILE
namespace sectionprofile {
namespace {

struct Site {
    std::atomic<const void*> site{nullptr};
    std::atomic<long long> entries{0};
    std::atomic<long long> waits{0};
    std::atomic<long long> waitedNs{0};
    std::atomic<long long> heldNs{0};
};
constexpr size_t kSites = 4096;
Site sites[kSites];

Site* siteOf(const void* site)
{
    size_t i = (reinterpret_cast<uintptr_t>(site) >> 2) * 0x9E3779B97F4A7C15ull % kSites;
    for (size_t probe = 0; probe < kSites; ++probe, i = (i + 1) % kSites) {
        const void* seen = sites[i].site.load(std::memory_order_acquire);
        if (seen == site)
            return &sites[i];
        if (seen == nullptr && sites[i].site.compare_exchange_strong(seen, site))
            return &sites[i];
        if (seen == site)
            return &sites[i];
    }
    return nullptr;
}

// The sections this thread holds, innermost last.
struct Holding {
    const void* section;
    Site* site;
    long long since;
};
thread_local Holding holding[16];
thread_local int holdingCount = 0;

// Written when the library is unloaded: one line per site, the library's
// file and the site's offset in it, for a symboliser.
struct Writer {
    ~Writer()
    {
        const char* path = std::getenv("VORN_SECTION_PROFILE_FILE");
        FILE* out = path ? std::fopen(path, "a") : nullptr;
        if (!out)
            return;
        for (const Site& s : sites) {
            const void* site = s.site.load();
            Dl_info info{};
            if (!site || !dladdr(site, &info) || !info.dli_fname)
                continue;
            std::fprintf(out, "%s 0x%lx %lld %lld %lld %lld\n", info.dli_fname,
                         static_cast<unsigned long>(static_cast<const char*>(site) -
                                                    static_cast<const char*>(info.dli_fbase)),
                         s.entries.load(), s.waits.load(), s.waitedNs.load(), s.heldNs.load());
        }
        std::fclose(out);
    }
} writer;

} // namespace

long long now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

void held(const void* section, const void* site, long long asked, bool waited)
{
    const long long got = now();
    Site* s = siteOf(site);
    if (s) {
        s->entries.fetch_add(1, std::memory_order_relaxed);
        if (waited) {
            s->waits.fetch_add(1, std::memory_order_relaxed);
            s->waitedNs.fetch_add(got - asked, std::memory_order_relaxed);
        }
    }
    if (holdingCount < 16)
        holding[holdingCount] = {section, s, got};
    ++holdingCount;
}

void released(const void* section)
{
    const long long left = now();
    for (int i = std::min(holdingCount, 16) - 1; i >= 0; --i) {
        if (holding[i].section != section)
            continue;
        if (holding[i].site)
            holding[i].site->heldNs.fetch_add(left - holding[i].since, std::memory_order_relaxed);
        for (int j = i; j + 1 < std::min(holdingCount, 16); ++j)
            holding[j] = holding[j + 1];
        break;
    }
    --holdingCount;
}

} // namespace sectionprofile
#endif

void CriticalSection::throwLockFailure()
{
    throw std::runtime_error("Unable to lock critical section");
}

void CriticalSection::throwUnlockFailure()
{
    throw std::runtime_error("Unable to unlock critical section");
}

} // namespace platform
