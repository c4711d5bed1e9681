/*
 * Separates the display interface that EGL code works with from the class that stores its state.
 * Callers get an instance from Display::create() as a shared pointer to the interface, call
 * initialize() before they rely on the configuration list, and register contexts and surfaces so
 * that they can be found by handle later. The display shares ownership of what is registered until
 * it is erased or the display is destroyed.
 */
#pragma once
#include "egl/Config.h"
#include "platform/CriticalSection.h"

#include <map>
#include <memory>
#include <vector>

namespace egl {

class Context;
class IPlatformDisplay;
class Surface;

// The object behind one EGLDisplay: the X connection wrapper, the
// configurations and the contexts and surfaces made on it.
class Display {
public:
    virtual ~Display() = default;
    // Gives null for a handle that is not registered; otherwise the result shares ownership with
    // the display's map.
    virtual std::shared_ptr<Context> getContextObjectFor(void* handle) const = 0;
    virtual std::shared_ptr<Context> getContextObjectFor(void* handle) = 0;
    virtual std::shared_ptr<Surface> getSurfaceObjectFor(void* handle) const = 0;
    virtual std::shared_ptr<Surface> getSurfaceObjectFor(void* handle) = 0;
    virtual bool hasSurfaceBoundToGLESTexture(int textureName) const = 0;
    virtual void* getEGLDisplay() const = 0;
    // A plain reference, usable only while the display lives; getPlatformDisplayPtr() gives shared
    // ownership to code that may outlast it.
    virtual IPlatformDisplay& getPlatformDisplay() = 0;
    virtual const IPlatformDisplay& getPlatformDisplay() const = 0;
    virtual std::shared_ptr<IPlatformDisplay> getPlatformDisplayPtr() const = 0;
    virtual bool isInitialized() const = 0;
    virtual bool isDeleted() const = 0;
    virtual bool initialize() = 0;
    // Sets a flag only: registered contexts and surfaces stay in place and can still be looked up.
    virtual void setDeleted() = 0;
    virtual Config::List getAllConfigs() const = 0;
    virtual std::shared_ptr<Config> getConfigObject(void* handle) const = 0;
    virtual std::shared_ptr<Config> getConfigObject(void* handle) = 0;
    virtual void addContextObject(const std::shared_ptr<Context>& context) = 0;
    virtual void addSurfaceObject(const std::shared_ptr<Surface>& surface) = 0;
    // Drops the display's own reference; a surface still held elsewhere lives on. An unknown
    // handle is ignored.
    virtual void eraseSurface(void* handle) = 0;
    virtual void eraseContext(void* handle) = 0;
    virtual bool operator==(const Display& other) const = 0;
    virtual bool operator!=(const Display& other) const = 0;

    static std::shared_ptr<Display> create(void* handle, const std::shared_ptr<IPlatformDisplay>& platformDisplay,
                                           bool ownsConnection);
};

class EGLDisplayObjectImpl : public Display {
public:
    EGLDisplayObjectImpl(void* handle, const std::shared_ptr<IPlatformDisplay>& platformDisplay, bool ownsConnection);
    ~EGLDisplayObjectImpl() override;
    std::shared_ptr<Context> getContextObjectFor(void* handle) const override;
    std::shared_ptr<Context> getContextObjectFor(void* handle) override;
    std::shared_ptr<Surface> getSurfaceObjectFor(void* handle) const override;
    std::shared_ptr<Surface> getSurfaceObjectFor(void* handle) override;
    bool hasSurfaceBoundToGLESTexture(int textureName) const override;
    void* getEGLDisplay() const override { return m_handle; }
    IPlatformDisplay& getPlatformDisplay() override { return *m_platformDisplay; }
    const IPlatformDisplay& getPlatformDisplay() const override { return *m_platformDisplay; }
    std::shared_ptr<IPlatformDisplay> getPlatformDisplayPtr() const override { return m_platformDisplay; }
    bool isInitialized() const override { return m_initialized; }
    bool isDeleted() const override { return m_deleted; }
    bool initialize() override;
    void setDeleted() override;
    // Returns a copy of the list, so a caller can filter or reorder it without disturbing the
    // display's own order.
    Config::List getAllConfigs() const override { return m_configs; }
    std::shared_ptr<Config> getConfigObject(void* handle) const override;
    std::shared_ptr<Config> getConfigObject(void* handle) override;
    void addContextObject(const std::shared_ptr<Context>& context) override;
    void addSurfaceObject(const std::shared_ptr<Surface>& surface) override;
    void eraseSurface(void* handle) override;
    void eraseContext(void* handle) override;
    bool operator==(const Display& other) const override;
    bool operator!=(const Display& other) const override;

private:
    // Mutable so that const lookups can take it. It guards both maps and is held throughout
    // initialize().
    mutable platform::CriticalSection m_lock;
    bool m_initialized;
    bool m_deleted;
    bool m_ownsConnection;
    void* m_handle;
    std::shared_ptr<IPlatformDisplay> m_platformDisplay;
    // The key is the handle the context itself reports, and the entry keeps the context alive;
    // m_surfaces works the same way.
    std::map<void*, std::shared_ptr<Context>> m_contexts;
    std::map<void*, std::shared_ptr<Surface>> m_surfaces;
    // Empty until initialize() fills and sorts it.
    Config::List m_configs;
};

} // namespace egl
