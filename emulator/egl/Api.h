#pragma once
#include "egl/Attribute.h"
#include "egl/IApi.h"
#include "egl/ThreadLocalData.h"
#include "platform/CriticalSection.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace egl {

class Config;
class Context;
class Display;
class Extensions;
class Surface;

// The one EGL implementation: handle registries, per-thread state and the
// EGL entry points.
class Api : public IApi {
public:
    Api();
    ~Api() override;

    bool hasVersion(int) const override { return false; }
    bool hasExtension(const std::string&) const override { return false; }

    EGLSurface eglCreatePlatformPixmapSurface(EGLDisplay dpy, EGLConfig config, void* native_pixmap,
                                              const EGLAttrib* attrib_list) override;
    EGLBoolean eglGetConfigAttrib(EGLDisplay dpy, EGLConfig config, EGLint attribute, EGLint* value) override;
    EGLSurface eglCreatePixmapSurface(EGLDisplay dpy, EGLConfig config, EGLNativePixmapType pixmap,
                                      const EGLint* attrib_list) override;
    EGLBoolean eglMakeCurrent(EGLDisplay dpy, EGLSurface draw, EGLSurface read, EGLContext ctx) override;
    EGLSurface eglCreatePlatformWindowSurface(EGLDisplay dpy, EGLConfig config, void* native_window,
                                              const EGLAttrib* attrib_list) override;
    EGLBoolean eglTerminate(EGLDisplay dpy) override;
    EGLBoolean eglDestroyImage(EGLDisplay dpy, EGLImage image) override;
    EGLContext eglGetCurrentContext() override;
    const char* eglQueryString(EGLDisplay dpy, EGLint name) override;
    EGLBoolean eglBindTexImage(EGLDisplay dpy, EGLSurface surface, EGLint buffer) override;
    EGLBoolean eglWaitSync(EGLDisplay dpy, EGLSync sync, EGLint flags) override;
    EGLint eglClientWaitSync(EGLDisplay dpy, EGLSync sync, EGLint flags, EGLTime timeout) override;
    EGLint eglGetError() override;
    EGLSurface eglCreatePbufferSurface(EGLDisplay dpy, EGLConfig config, const EGLint* attrib_list) override;
    EGLBoolean eglDestroySurface(EGLDisplay dpy, EGLSurface surface) override;
    EGLBoolean eglWaitClient() override;
    __eglMustCastToProperFunctionPointerType eglGetProcAddress(const char* procname) override;
    EGLBoolean eglDestroyContext(EGLDisplay dpy, EGLContext ctx) override;
    EGLContext eglCreateContext(EGLDisplay dpy, EGLConfig config, EGLContext share_context,
                                const EGLint* attrib_list) override;
    EGLBoolean eglWaitGL() override;
    EGLBoolean eglSwapInterval(EGLDisplay dpy, EGLint interval) override;
    EGLBoolean eglSwapBuffers(EGLDisplay dpy, EGLSurface surface) override;
    EGLBoolean eglBindAPI(EGLenum api) override;
    EGLSurface eglCreateWindowSurface(EGLDisplay dpy, EGLConfig config, EGLNativeWindowType win,
                                      const EGLint* attrib_list) override;
    EGLBoolean eglReleaseThread() override;
    EGLBoolean eglSurfaceAttrib(EGLDisplay dpy, EGLSurface surface, EGLint attribute, EGLint value) override;
    EGLSurface eglGetCurrentSurface(EGLint readdraw) override;
    EGLImage eglCreateImage(EGLDisplay dpy, EGLContext ctx, EGLenum target, EGLClientBuffer buffer,
                            const EGLAttrib* attrib_list) override;
    EGLBoolean eglInitialize(EGLDisplay dpy, EGLint* major, EGLint* minor) override;
    EGLBoolean eglChooseConfig(EGLDisplay dpy, const EGLint* attrib_list, EGLConfig* configs, EGLint config_size,
                               EGLint* num_config) override;
    EGLBoolean eglReleaseTexImage(EGLDisplay dpy, EGLSurface surface, EGLint buffer) override;
    EGLenum eglQueryAPI() override;
    EGLDisplay eglGetPlatformDisplay(EGLenum platform, void* native_display, const EGLAttrib* attrib_list) override;
    EGLBoolean eglQueryContext(EGLDisplay dpy, EGLContext ctx, EGLint attribute, EGLint* value) override;
    EGLBoolean eglDestroySync(EGLDisplay dpy, EGLSync sync) override;
    EGLBoolean eglGetConfigs(EGLDisplay dpy, EGLConfig* configs, EGLint config_size, EGLint* num_config) override;
    EGLDisplay eglGetCurrentDisplay() override;
    EGLSync eglCreateSync(EGLDisplay dpy, EGLenum type, const EGLAttrib* attrib_list) override;
    EGLDisplay eglGetDisplay(EGLNativeDisplayType display_id) override;
    EGLSurface eglCreatePbufferFromClientBuffer(EGLDisplay dpy, EGLenum buftype, EGLClientBuffer buffer,
                                                EGLConfig config, const EGLint* attrib_list) override;
    EGLBoolean eglCopyBuffers(EGLDisplay dpy, EGLSurface surface, EGLNativePixmapType target) override;
    EGLBoolean eglWaitNative(EGLint engine) override;
    EGLBoolean eglGetSyncAttrib(EGLDisplay dpy, EGLSync sync, EGLint attribute, EGLAttrib* value) override;
    EGLBoolean eglQuerySurface(EGLDisplay dpy, EGLSurface surface, EGLint attribute, EGLint* value) override;

    void releaseAll() override;
    Context* getCurrentContext() const override;
    std::pair<int32_t, int32_t> getCurrentDrawSurfaceDimensions() const override;
    void setError(int error) override;
    std::shared_ptr<Context> getContextObjectFor(void* handle) override;
    std::shared_ptr<Display> getDisplayObjectFor(void* handle) override;
    const Extensions& getEGLExtensions() const override;
    void addPlatformError(_XDisplay* display, int error) override;

    // Handle validation shared by the entry points; each records the EGL
    // error of the first failing check.
    std::shared_ptr<Display> validateDisplayAndSetError(void* dpy);
    std::shared_ptr<Config> validateConfigAndSetError(Display& display, void* config);
    std::shared_ptr<Surface> validateSurfaceAndSetError(Display& display, void* surface);
    std::shared_ptr<Context> validateContextAndSetError(Display& display, void* context, bool badMatchForOtherDisplay);
    bool validateSurfaceStillValid(const Surface& surface);
    bool validateAttribute(const std::set<int>& allowed, int attribute);

    bool isContextActiveInAnotherThread(const Context& context) const;
    bool surfaceUsedByThread(const Surface& surface) const;

private:
    std::map<int, int> convertSimpleAttributesListToMap(const std::set<int>& allowed, const EGLint* list);
    bool isNativeWindowUsedByAnotherSurface(unsigned long window);
    bool isNativePixmapUsedByAnotherSurface(unsigned long pixmap);
    void registerSurface(Display& display, const std::shared_ptr<Surface>& surface);
    // The common end of the three surface creators: make the platform
    // drawable, wrap it in its surface object and register it.
    template <typename MakeDrawable, typename MakeSurface>
    EGLSurface finishSurface(Display& display, MakeDrawable makeDrawable, MakeSurface makeSurface);
    EGLBoolean waitFor(bool native);
    EGLBoolean bindOrReleaseTexImage(EGLDisplay dpy, EGLSurface surface, EGLint buffer, bool bind);
    // Releases the desktop binding of a thread that ends without
    // eglReleaseThread.
    void onThreadExit(ThreadLocalData& record);

    ThreadLocalDataStore threadLocalDataStore;
    platform::CriticalSection displaysLock;
    std::map<void*, std::shared_ptr<Display>> displays;
    platform::CriticalSection contextsLock;
    std::map<void*, std::weak_ptr<Context>> contexts;
    platform::CriticalSection surfacesLock;
    std::map<void*, std::weak_ptr<Surface>> surfaces;
    uintptr_t lastDisplayHandle;
    std::unique_ptr<Extensions> extensions;
    std::string extensionsString;
    platform::CriticalSection makeCurrentLock;
    platform::CriticalSection displayHandlesLock;
    std::set<void*> displayHandles;
};

// The attribute tables of context and surface creation.
extern const std::set<int> VALID_GET_CONFIG_ATTRIB_VALUES;
extern const std::set<int> EGL_CONTEXT_FLAGS_KHR_VALID_BITS;
extern const std::set<int> VALID_CREATE_WINDOW_SURFACE_ATTRIBUTES;
extern const std::set<int> VALID_CREATE_PIXMAP_SURFACE_ATTRIBUTES;
extern const Attribute::Table VALID_CREATE_CONTEXT_ATTRIBUTES;
extern const Attribute::Table VALID_CREATE_PBUFFER_SURFACE_ATTRIBUTES;

} // namespace egl
