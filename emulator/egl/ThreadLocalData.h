#pragma once
#include "platform/CriticalSection.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include <pthread.h>

namespace egl {

class Context;
class Display;

// One thread's EGL state: its pending error and its current context.
class ThreadLocalData {
public:
    ThreadLocalData() = default;
    virtual ~ThreadLocalData() = default;
    virtual int getAndClearError();
    virtual void setCurrentError(int error, bool force);
    virtual Context* getCurrentContext() const;
    virtual void setCurrentContext(const std::shared_ptr<Display>& display, const std::shared_ptr<Context>& context);
    virtual const std::pair<std::shared_ptr<Display>, std::shared_ptr<Context>>& getCurrentContextAndDisplay() const;

private:
    int m_currentError = 0x3000; // EGL_SUCCESS
    std::pair<std::shared_ptr<Display>, std::shared_ptr<Context>> m_current;
};

// The records of every thread that has EGL state, by POSIX thread id. A
// record goes when its thread calls eglReleaseThread or ends, so a later
// thread that gets the same id starts clean.
//
// Every OpenGL ES call asks for its own thread's record, so each thread
// also keeps a pointer to its record, tagged with the store's generation:
// current() follows it without the lock. The generation changes whenever
// records may have gone behind a thread's back (clear(), destruction), and
// generations are never reused, so a tag also names the store it came from.
// The map stays the authority: the cross-thread readers walk it under the
// lock.
class ThreadLocalDataStore {
public:
    typedef std::function<bool(uint64_t, const ThreadLocalData&)> Visitor;
    // Runs on a thread that ends with a record, before the record is erased.
    typedef std::function<void(ThreadLocalData&)> ExitHook;

    ThreadLocalDataStore();
    virtual ~ThreadLocalDataStore();

    ThreadLocalData& current();
    const ThreadLocalData& current() const;
    void resetCurrent();
    void clear();
    void for_each(const Visitor& fn) const;
    void setThreadExitHook(const ExitHook& hook) { m_exitHook = hook; }

private:
    static void onThreadExit(void* store);
    ThreadLocalData& lookUpCurrent() const;

    mutable platform::CriticalSection m_storeLock;
    mutable std::map<uint64_t, ThreadLocalData> m_records;
    pthread_key_t m_exitKey;
    bool m_hasExitKey;
    ExitHook m_exitHook;
    // Written only under m_storeLock.
    std::atomic<uint64_t> m_generation;
};

} // namespace egl
