/*
 * Declares the interface of an EGL context and its one implementation here, which joins a display,
 * a configuration, an ES context and a platform context. Callers obtain it from Context::create
 * and hold it by shared_ptr. The surface getters follow the current state: isMadeCurrent sets what
 * they return and setNotCurrent clears it.
 */
#pragma once
#include "gles/ContextType.h"

#include <memory>

namespace gles {
class IGlesContext;
}

namespace egl {

class Config;
class Display;
class IPlatformContext;
class Surface;

// The object behind one EGLContext (its own address): it owns the OpenGL ES
// context and, while current, holds its draw and read surfaces.
class Context {
public:
    virtual ~Context() = default;
    virtual const gles::IGlesContext& getGLESContext() const = 0;
    virtual gles::IGlesContext& getGLESContext() = 0;
    virtual void* getEGLContext() const = 0;
    virtual const Display& getDisplayObject() const = 0;
    virtual Display& getDisplayObject() = 0;
    virtual const Config& getConfigObject() const = 0;
    virtual Config& getConfigObject() = 0;
    // The surface getters return null before the first isMadeCurrent and after setNotCurrent, so
    // check the result before using it.
    virtual const Surface* getDrawSurfaceObject() const = 0;
    virtual Surface* getDrawSurfaceObject() = 0;
    virtual const Surface* getReadSurfaceObject() const = 0;
    virtual Surface* getReadSurfaceObject() = 0;
    virtual const IPlatformContext& getPlatformContext() const = 0;
    virtual IPlatformContext& getPlatformContext() = 0;
    // Shares ownership, so the platform context can outlive this object; the reference getters
    // above give no such hold.
    virtual std::shared_ptr<IPlatformContext> getPlatformContextPtr() const = 0;
    // Performs a step rather than answering a question: it stores both surfaces and notifies the
    // ES context. False means the host driver cannot carry the context; other exceptions pass
    // through.
    virtual bool isMadeCurrent(const std::shared_ptr<Surface>& draw, const std::shared_ptr<Surface>& read) = 0;
    virtual void setNotCurrent() = 0;
    // Exposes the owning pointer itself, which allocateNewGlesContext passes on for a share
    // context. Resetting it would leave getGLESContext dereferencing null.
    virtual std::unique_ptr<gles::IGlesContext>& getGLESContextPtr() = 0;

    // The share context may be null, in which case the new ES context is created without one.
    static std::shared_ptr<Context> create(Display& display, Config& config, Context* share,
                                           const std::shared_ptr<IPlatformContext>& platformContext);
};

class EGLContextObjectImpl : public Context {
public:
    EGLContextObjectImpl(Display& display, Config& config, Context* share,
                         const std::shared_ptr<IPlatformContext>& platformContext);
    // Defined in the source file, where gles::IGlesContext is complete; unique_ptr cannot delete
    // the type that is only forward declared here.
    ~EGLContextObjectImpl() override;

    const gles::IGlesContext& getGLESContext() const override { return *m_glesContext; }
    gles::IGlesContext& getGLESContext() override { return *m_glesContext; }
    void* getEGLContext() const override { return m_handle; }
    const Display& getDisplayObject() const override { return m_display; }
    Display& getDisplayObject() override { return m_display; }
    const Config& getConfigObject() const override { return m_config; }
    Config& getConfigObject() override { return m_config; }
    const Surface* getDrawSurfaceObject() const override { return m_draw.get(); }
    Surface* getDrawSurfaceObject() override { return m_draw.get(); }
    const Surface* getReadSurfaceObject() const override { return m_read.get(); }
    Surface* getReadSurfaceObject() override { return m_read.get(); }
    const IPlatformContext& getPlatformContext() const override { return *m_platformContext; }
    IPlatformContext& getPlatformContext() override { return *m_platformContext; }
    std::shared_ptr<IPlatformContext> getPlatformContextPtr() const override { return m_platformContext; }
    bool isMadeCurrent(const std::shared_ptr<Surface>& draw, const std::shared_ptr<Surface>& read) override;
    void setNotCurrent() override;
    std::unique_ptr<gles::IGlesContext>& getGLESContextPtr() override { return m_glesContext; }

    static std::unique_ptr<gles::IGlesContext> allocateNewGlesContext(Context& context, Context* share,
                                                                      gles::ContextType type);

private:
    void* m_handle;
    // The configuration and the display are plain references, not owned, so both must outlive this
    // context.
    Config& m_config;
    Display& m_display;
    // Initialised before the three members below, whatever the order in the constructor's list.
    // Code that receives this object during that creation must not use the surfaces or the
    // platform context.
    std::unique_ptr<gles::IGlesContext> m_glesContext;
    std::shared_ptr<Surface> m_draw;
    std::shared_ptr<Surface> m_read;
    std::shared_ptr<IPlatformContext> m_platformContext;
};

} // namespace egl
