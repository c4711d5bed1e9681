/*
 * Keeps the state behind one EGL display handle: the platform connection, the configurations read
 * from it, and maps from handle to context and surface. initialize() fills the configuration list;
 * contexts and surfaces are then added, looked up and erased by handle under one lock. Lookups
 * return shared pointers, so an object that is erased just after it was found stays alive until
 * its user lets go.
 */
#include "egl/Display.h"

#include "egl/Context.h"
#include "egl/Surface.h"
#include "egl/linux/PlatformConfig.h"
#include "egl/linux/PlatformDisplay.h"

namespace egl {

std::shared_ptr<Display> Display::create(void* handle, const std::shared_ptr<IPlatformDisplay>& platformDisplay,
                                         bool ownsConnection)
{
    return std::shared_ptr<Display>(new EGLDisplayObjectImpl(handle, platformDisplay, ownsConnection));
}

EGLDisplayObjectImpl::EGLDisplayObjectImpl(void* handle, const std::shared_ptr<IPlatformDisplay>& platformDisplay,
                                           bool ownsConnection)
    : m_initialized(false), m_deleted(false), m_ownsConnection(ownsConnection), m_handle(handle),
      m_platformDisplay(platformDisplay)
{
}

// Contexts go before surfaces, and the platform display last: each context
// and drawable holds its own reference to the connection.
EGLDisplayObjectImpl::~EGLDisplayObjectImpl()
{
    m_contexts.clear();
    m_surfaces.clear();
    // Surfaces hold plain references to their Config, so the list is dropped only after the
    // surface map.
    m_configs.clear();
    m_platformDisplay.reset();
}

std::shared_ptr<Context> EGLDisplayObjectImpl::getContextObjectFor(void* handle) const
{
    // The lock is held until the shared pointer has been copied out, so a concurrent erase cannot
    // free the context in between. An unknown handle gives null.
    platform::CriticalSection::Lock lock(m_lock);
    auto it = m_contexts.find(handle);
    return it != m_contexts.end() ? it->second : nullptr;
}

std::shared_ptr<Context> EGLDisplayObjectImpl::getContextObjectFor(void* handle)
{
    // The cast picks the const overload; without it this call would resolve to itself and recurse
    // without end.
    return static_cast<const EGLDisplayObjectImpl*>(this)->getContextObjectFor(handle);
}

std::shared_ptr<Surface> EGLDisplayObjectImpl::getSurfaceObjectFor(void* handle) const
{
    platform::CriticalSection::Lock lock(m_lock);
    auto it = m_surfaces.find(handle);
    return it != m_surfaces.end() ? it->second : nullptr;
}

std::shared_ptr<Surface> EGLDisplayObjectImpl::getSurfaceObjectFor(void* handle)
{
    return static_cast<const EGLDisplayObjectImpl*>(this)->getSurfaceObjectFor(handle);
}

bool EGLDisplayObjectImpl::hasSurfaceBoundToGLESTexture(int) const
{
    return false;
}

bool EGLDisplayObjectImpl::initialize()
{
    platform::CriticalSection::Lock lock(m_lock);
    if (m_initialized)
        return true;
    // m_initialized is set only after both platform steps succeed, so a call after a failure runs
    // them again.
    if (!m_platformDisplay->initialize())
        return false;
    if (!IPlatformConfig::getAllConfigs(*m_platformDisplay, m_configs))
        return false;
    Config::sortConfigsInPlace(m_configs, nullptr);
    m_initialized = true;
    return true;
}

void EGLDisplayObjectImpl::setDeleted()
{
    platform::CriticalSection::Lock lock(m_lock);
    m_deleted = true;
}

std::shared_ptr<Config> EGLDisplayObjectImpl::getConfigObject(void* handle) const
{
    for (const auto& config : m_configs)
        if (config->getEGLConfig() == handle)
            return config;
    return nullptr;
}

std::shared_ptr<Config> EGLDisplayObjectImpl::getConfigObject(void* handle)
{
    return static_cast<const EGLDisplayObjectImpl*>(this)->getConfigObject(handle);
}

void EGLDisplayObjectImpl::addContextObject(const std::shared_ptr<Context>& context)
{
    platform::CriticalSection::Lock lock(m_lock);
    // Keyed by the context's own handle; an entry already under that handle is replaced. The
    // context must not be null.
    m_contexts[context->getEGLContext()] = context;
}

void EGLDisplayObjectImpl::addSurfaceObject(const std::shared_ptr<Surface>& surface)
{
    platform::CriticalSection::Lock lock(m_lock);
    m_surfaces[surface->getEGLSurface()] = surface;
}

void EGLDisplayObjectImpl::eraseSurface(void* handle)
{
    // Declared before the lock and therefore destroyed after it: if this is the last reference,
    // the surface is torn down once the lock has been left.
    std::shared_ptr<Surface> released;
    platform::CriticalSection::Lock lock(m_lock);
    auto it = m_surfaces.find(handle);
    if (it != m_surfaces.end()) {
        released = it->second;
        m_surfaces.erase(it);
    }
}

void EGLDisplayObjectImpl::eraseContext(void* handle)
{
    std::shared_ptr<Context> released;
    platform::CriticalSection::Lock lock(m_lock);
    auto it = m_contexts.find(handle);
    if (it != m_contexts.end()) {
        released = it->second;
        m_contexts.erase(it);
    }
}

bool EGLDisplayObjectImpl::operator==(const Display& other) const
{
    // Displays are equal when their handles are, even if they are two different objects.
    return other.getEGLDisplay() == m_handle;
}

bool EGLDisplayObjectImpl::operator!=(const Display& other) const
{
    return !(*this == other);
}

} // namespace egl
