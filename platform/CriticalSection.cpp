#include "platform/CriticalSection.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace platform {

CriticalSection::CriticalSection() : m_mutex(new pthread_mutex_t)
{
    std::memset(m_mutex, 0, sizeof *m_mutex);
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int rc = pthread_mutex_init(m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0) {
        delete m_mutex;
        m_mutex = nullptr;
        throw std::runtime_error("Could not create mutex");
    }
}

CriticalSection::~CriticalSection()
{
    pthread_mutex_destroy(m_mutex);
    delete m_mutex;
    m_mutex = nullptr;
}

void CriticalSection::enter()
{
    if (pthread_mutex_lock(m_mutex) != 0)
        throw std::runtime_error("Unable to lock critical section");
}

void CriticalSection::leave()
{
    if (pthread_mutex_unlock(m_mutex) != 0)
        throw std::runtime_error("Unable to unlock critical section");
}

CriticalSection::Lock::Lock(CriticalSection& section) : m_section(&section), m_released(false)
{
    if (pthread_mutex_lock(section.m_mutex) != 0) {
        m_section = nullptr;
        throw std::runtime_error("Unable to lock critical section");
    }
}

CriticalSection::Lock::Lock(Lock&& other) noexcept : m_section(other.m_section), m_released(other.m_released)
{
    other.m_section = nullptr;
}

CriticalSection::Lock::~Lock()
{
    // Cannot throw from here; a lock we cannot give back is unrecoverable.
    if (m_section && !m_released && pthread_mutex_unlock(m_section->m_mutex) != 0)
        std::abort();
}

void CriticalSection::Lock::leave()
{
    if (!m_section)
        return;
    if (pthread_mutex_unlock(m_section->m_mutex) != 0)
        throw std::runtime_error("Unable to unlock critical section");
    m_released = true;
}

void CriticalSection::Lock::reenter()
{
    if (!m_section)
        return;
    if (pthread_mutex_lock(m_section->m_mutex) != 0)
        throw std::runtime_error("Unable to lock critical section");
    m_released = false;
}

} // namespace platform
