#include "egl/ThreadLocalData.h"

#include "egl/CurrentContext.h"
#include "egl/EGLTypes.h"
#include "platform/Thread.h"

namespace egl {

namespace {

// Generation 0 is never issued: a thread that has cached nothing misses.
std::atomic<uint64_t> lastGeneration{0};

uint64_t newGeneration()
{
    return lastGeneration.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The calling thread's record in the store of the given generation.
// Trivially destructible, so it is still readable from the thread-exit
// clean-up, which runs after the thread's C++ objects are gone.
struct CachedRecord {
    uint64_t generation;
    ThreadLocalData* record;
};
thread_local CachedRecord cachedRecord = {0, nullptr};

} // namespace

int ThreadLocalData::getAndClearError()
{
    const int error = m_currentError;
    m_currentError = EGL_SUCCESS;
    return error;
}

void ThreadLocalData::setCurrentError(int error, bool force)
{
    if (m_currentError == EGL_SUCCESS || force)
        m_currentError = error;
}

Context* ThreadLocalData::getCurrentContext() const
{
    return m_current.second.get();
}

void ThreadLocalData::setCurrentContext(const std::shared_ptr<Display>& display, const std::shared_ptr<Context>& context)
{
    auto previous = std::move(m_current);
    m_current = std::make_pair(display, context);
    // Records change only on their own thread, so the caller's cached API
    // object is the one that may now be wrong.
    forgetCachedGlesApi();
}

const std::pair<std::shared_ptr<Display>, std::shared_ptr<Context>>& ThreadLocalData::getCurrentContextAndDisplay()
    const
{
    return m_current;
}

ThreadLocalDataStore::ThreadLocalDataStore() : m_generation(newGeneration())
{
    m_hasExitKey = pthread_key_create(&m_exitKey, &ThreadLocalDataStore::onThreadExit) == 0;
}

ThreadLocalDataStore::~ThreadLocalDataStore()
{
    if (m_hasExitKey)
        pthread_key_delete(m_exitKey);
    clear();
}

ThreadLocalData& ThreadLocalDataStore::current()
{
    const CachedRecord& cached = cachedRecord;
    if (cached.generation == m_generation.load(std::memory_order_acquire))
        return *cached.record;
    return lookUpCurrent();
}

const ThreadLocalData& ThreadLocalDataStore::current() const
{
    const CachedRecord& cached = cachedRecord;
    if (cached.generation == m_generation.load(std::memory_order_acquire))
        return *cached.record;
    return lookUpCurrent();
}

ThreadLocalData& ThreadLocalDataStore::lookUpCurrent() const
{
    const uint64_t id = platform::Thread::getCurrentThreadID();
    platform::CriticalSection::Lock lock(m_storeLock);
    auto it = m_records.find(id);
    if (it == m_records.end()) {
        it = m_records.emplace(id, ThreadLocalData()).first;
        // Arms the clean-up that runs when this thread ends.
        if (m_hasExitKey)
            pthread_setspecific(m_exitKey, const_cast<ThreadLocalDataStore*>(this));
    }
    cachedRecord = {m_generation.load(std::memory_order_relaxed), &it->second};
    return it->second;
}

void ThreadLocalDataStore::resetCurrent()
{
    const uint64_t id = platform::Thread::getCurrentThreadID();
    ThreadLocalData released;
    {
        platform::CriticalSection::Lock lock(m_storeLock);
        auto it = m_records.find(id);
        if (it == m_records.end())
            return;
        if (cachedRecord.record == &it->second)
            cachedRecord = {0, nullptr};
        forgetCachedGlesApi();
        released = std::move(it->second);
        m_records.erase(it);
    }
    // The references go outside the lock: releasing a context may reach
    // the desktop driver.
}

void ThreadLocalDataStore::clear()
{
    std::map<uint64_t, ThreadLocalData> released;
    platform::CriticalSection::Lock lock(m_storeLock);
    released.swap(m_records);
    // Every thread's cached pointer into the old records now misses.
    m_generation.store(newGeneration(), std::memory_order_release);
    invalidateCachedGlesApis();
    lock.leave();
    released.clear();
    lock.reenter();
}

void ThreadLocalDataStore::for_each(const Visitor& fn) const
{
    platform::CriticalSection::Lock lock(m_storeLock);
    for (const auto& record : m_records)
        if (!fn(record.first, record.second))
            break;
}

void ThreadLocalDataStore::onThreadExit(void* value)
{
    auto* store = static_cast<ThreadLocalDataStore*>(value);
    const uint64_t id = platform::Thread::getCurrentThreadID();
    bool present;
    {
        platform::CriticalSection::Lock lock(store->m_storeLock);
        present = store->m_records.count(id) != 0;
    }
    if (!present)
        return;
    if (store->m_exitHook)
        store->m_exitHook(store->current());
    store->resetCurrent();
    pthread_setspecific(store->m_exitKey, nullptr);
}

} // namespace egl
