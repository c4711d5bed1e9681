/*
 * Gives window, pixmap and pbuffer surfaces one common interface, so that EGL code can hold any of
 * them as a Surface and ask for the specific kind when it needs to. Each subclass is built through
 * its static create(), owns its platform object and hands it out as a plain pointer. The base
 * class stores the references to display and config and the settings shared by all kinds. Setters
 * only record or forward values; getAttribute() is where they come back out.
 */
#pragma once
#include "egl/EGLTypes.h"
#include "egl/linux/PlatformSurface.h"

#include <memory>

namespace egl {

class Config;
class Display;
class EGLWindowSurfaceObject;
class EGLPixmapSurfaceObject;
class EGLPbufferSurfaceObject;

// The object behind one EGLSurface; its handle is its own address.
class Surface {
public:
    // Internal values, not EGL enums: commonAttribute() translates them to the EGL constants when
    // queried.
    enum MultisampleResolve { MULTISAMPLE_RESOLVE_DEFAULT = 0, MULTISAMPLE_RESOLVE_BOX = 1 };
    enum Type { WINDOW = 0, PIXMAP = 1, PBUFFER = 2 };

    virtual ~Surface() = default;
    virtual void* getEGLSurface() const = 0;
    virtual const IPlatformSurface* getPlatformSurface() const = 0;
    virtual IPlatformSurface* getPlatformSurface() = 0;
    virtual const Display& getDisplayObject() const = 0;
    virtual Display& getDisplayObject() = 0;
    virtual const Config& getConfigObject() const = 0;
    virtual Config& getConfigObject() = 0;
    virtual int getType() const = 0;
    // Tells whether the native object behind the surface still exists; the Surface itself can
    // outlive a window or pixmap.
    virtual bool isStillValid() const = 0;
    // Typed access without a cast: the one that matches getType() returns this and the other two
    // return null, so callers must test the result.
    virtual EGLWindowSurfaceObject* asWindowSurface() = 0;
    virtual EGLPixmapSurfaceObject* asPixmapSurface() = 0;
    virtual EGLPbufferSurfaceObject* asPbufferSurface() = 0;
    // There is no error result: an attribute that is not handled leaves value unchanged.
    virtual void getAttribute(int attribute, int& value) const = 0;
    // Has an effect on pbuffers alone; windows and pixmaps ignore the call.
    virtual void setMipmapLevel(unsigned int level) = 0;
    virtual void setMultisampleResolve(MultisampleResolve resolve) = 0;
    virtual void setSwapBehaviorIsPreserved(bool preserved) = 0;

protected:
    // Protected, since only the subclasses can supply the platform object that makes a surface
    // usable.
    Surface(Display& display, Config& config);
    void* m_handle;
    // A reference, so the surface does not keep its display alive. A shared pointer here would
    // form a cycle, because the display's map already owns its registered surfaces.
    Display& m_display;
    Config& m_config;
    // What eglSurfaceAttrib accepted, so that eglQuerySurface reports it.
    bool m_swapPreserved = false;
    // Recorded for queries; the setters do not pass it to the platform object.
    MultisampleResolve m_resolve = MULTISAMPLE_RESOLVE_DEFAULT;
    void commonAttribute(int attribute, int& value) const;
};

// A surface that draws to a native window, and the only kind that reports real resolution and
// aspect ratio values.
class EGLWindowSurfaceObject : public Surface {
public:
    static std::shared_ptr<Surface> create(Display& display, Config& config,
                                           std::unique_ptr<IPlatformWindow>&& window);
    void* getEGLSurface() const override { return m_handle; }
    // The pointer stays owned by the surface and is valid only as long as the surface is.
    const IPlatformSurface* getPlatformSurface() const override { return m_window.get(); }
    IPlatformSurface* getPlatformSurface() override { return m_window.get(); }
    const Display& getDisplayObject() const override { return m_display; }
    Display& getDisplayObject() override { return m_display; }
    const Config& getConfigObject() const override { return m_config; }
    Config& getConfigObject() override { return m_config; }
    int getType() const override { return WINDOW; }
    bool isStillValid() const override;
    EGLWindowSurfaceObject* asWindowSurface() override { return this; }
    EGLPixmapSurfaceObject* asPixmapSurface() override { return nullptr; }
    EGLPbufferSurfaceObject* asPbufferSurface() override { return nullptr; }
    void getAttribute(int attribute, int& value) const override;
    void setMipmapLevel(unsigned int) override {}
    void setMultisampleResolve(MultisampleResolve resolve) override { m_resolve = resolve; }
    void setSwapBehaviorIsPreserved(bool preserved) override { m_swapPreserved = preserved; }
    // Takes a native window id, which lets a caller find out whether a window already has this
    // surface.
    virtual bool isSameWindow(unsigned long window) const;

private:
    EGLWindowSurfaceObject(Display& display, Config& config, std::unique_ptr<IPlatformWindow>&& window);
    // Sole owner, so the platform window goes with the surface. It must not be null: validity
    // checks and size queries dereference it untested.
    std::unique_ptr<IPlatformWindow> m_window;
};

// A surface over a native pixmap. Its validity check goes through the display's platform
// connection, so the display must still exist when it is called.
class EGLPixmapSurfaceObject : public Surface {
public:
    static std::shared_ptr<Surface> create(Display& display, Config& config,
                                           std::unique_ptr<IPlatformPixmap>&& pixmap);
    void* getEGLSurface() const override { return m_handle; }
    const IPlatformSurface* getPlatformSurface() const override { return m_pixmap.get(); }
    IPlatformSurface* getPlatformSurface() override { return m_pixmap.get(); }
    const Display& getDisplayObject() const override { return m_display; }
    Display& getDisplayObject() override { return m_display; }
    const Config& getConfigObject() const override { return m_config; }
    Config& getConfigObject() override { return m_config; }
    int getType() const override { return PIXMAP; }
    bool isStillValid() const override;
    EGLWindowSurfaceObject* asWindowSurface() override { return nullptr; }
    EGLPixmapSurfaceObject* asPixmapSurface() override { return this; }
    EGLPbufferSurfaceObject* asPbufferSurface() override { return nullptr; }
    void getAttribute(int attribute, int& value) const override;
    void setMipmapLevel(unsigned int) override {}
    void setMultisampleResolve(MultisampleResolve resolve) override { m_resolve = resolve; }
    void setSwapBehaviorIsPreserved(bool preserved) override { m_swapPreserved = preserved; }
    bool isSamePixmap(unsigned long pixmap) const;

private:
    EGLPixmapSurfaceObject(Display& display, Config& config, std::unique_ptr<IPlatformPixmap>&& pixmap);
    // Owns the platform wrapper and, like the window's, is dereferenced without a null check.
    std::unique_ptr<IPlatformPixmap> m_pixmap;
};

// An off-screen surface, and the only kind that can be bound as a texture. Size and texture format
// come from the settings held by its platform pbuffer.
class EGLPbufferSurfaceObject : public Surface {
public:
    static std::shared_ptr<Surface> create(Display& display, Config& config,
                                           std::unique_ptr<IPlatformPBuffer>&& pbuffer);
    void* getEGLSurface() const override { return m_handle; }
    const IPlatformSurface* getPlatformSurface() const override { return m_pbuffer.get(); }
    IPlatformSurface* getPlatformSurface() override { return m_pbuffer.get(); }
    const Display& getDisplayObject() const override { return m_display; }
    Display& getDisplayObject() override { return m_display; }
    const Config& getConfigObject() const override { return m_config; }
    Config& getConfigObject() override { return m_config; }
    int getType() const override { return PBUFFER; }
    // No native window or pixmap of the application stands behind a pbuffer, so there is nothing
    // that could vanish separately.
    bool isStillValid() const override { return true; }
    EGLWindowSurfaceObject* asWindowSurface() override { return nullptr; }
    EGLPixmapSurfaceObject* asPixmapSurface() override { return nullptr; }
    EGLPbufferSurfaceObject* asPbufferSurface() override { return this; }
    void getAttribute(int attribute, int& value) const override;
    void setMipmapLevel(unsigned int level) override;
    void setMultisampleResolve(MultisampleResolve resolve) override { m_resolve = resolve; }
    void setSwapBehaviorIsPreserved(bool preserved) override { m_swapPreserved = preserved; }
    virtual bool isBoundTexImage() const { return m_bound; }
    // Returns EGL_SUCCESS or the platform's error code; it does not set the EGL error itself,
    // which is left to the caller.
    virtual int bindTexImage();
    virtual int releaseTexImage();

private:
    EGLPbufferSurfaceObject(Display& display, Config& config, std::unique_ptr<IPlatformPBuffer>&& pbuffer);
    std::unique_ptr<IPlatformPBuffer> m_pbuffer;
    // Follows the last successful bindTexImage() or releaseTexImage(); failed calls do not change
    // it.
    bool m_bound = false;
    // The last level set, or 0 if none was.
    unsigned int m_mipmapLevel = 0;
};

} // namespace egl
