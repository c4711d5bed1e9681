#include "egl/ThreadLocalData.h"

#include "egl/EGLTypes.h"
#include "platform/Thread.h"

namespace egl {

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
}

const std::pair<std::shared_ptr<Display>, std::shared_ptr<Context>>& ThreadLocalData::getCurrentContextAndDisplay()
    const
{
    return m_current;
}

ThreadLocalDataStore::ThreadLocalDataStore()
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
    const uint64_t id = platform::Thread::getCurrentThreadID();
    platform::CriticalSection::Lock lock(m_storeLock);
    auto it = m_records.find(id);
    if (it == m_records.end()) {
        it = m_records.emplace(id, ThreadLocalData()).first;
        // Arms the clean-up that runs when this thread ends.
        if (m_hasExitKey)
            pthread_setspecific(m_exitKey, this);
    }
    return it->second;
}

const ThreadLocalData& ThreadLocalDataStore::current() const
{
    return const_cast<ThreadLocalDataStore*>(this)->current();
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
