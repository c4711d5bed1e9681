#include "egl/Api.h"
#include "egl_proxy/egl_proxy.h"
#include "gles3x_proxy/ProcTable.h"

#include "egl/Context.h"
#include "egl/Display.h"
#include "egl/Extensions.h"
#include "egl/Surface.h"
#include "egl/linux/PlatformContext.h"
#include "egl/linux/PlatformDisplay.h"
#include "gles/CurrentContext.h"
#include "platform/Thread.h"

#include <vector>

namespace egl {

Api::Api()
    : lastDisplayHandle(0), extensions(Extensions::create()), extensionsString(extensions->getExtensionsString())
{
    threadLocalDataStore.setThreadExitHook([this](ThreadLocalData& record) { onThreadExit(record); });
}

Api::~Api()
{
    // Threads ending from now on must not reach this object.
    threadLocalDataStore.setThreadExitHook(ThreadLocalDataStore::ExitHook());
}

// ---- services

void Api::setError(int error)
{
    threadLocalDataStore.current().setCurrentError(error, true);
}

void Api::addPlatformError(_XDisplay*, int error)
{
    setError(error);
}

Context* Api::getCurrentContext() const
{
    return threadLocalDataStore.current().getCurrentContext();
}

std::pair<int32_t, int32_t> Api::getCurrentDrawSurfaceDimensions() const
{
    Context* context = getCurrentContext();
    const Surface* draw = context != nullptr ? context->getDrawSurfaceObject() : nullptr;
    if (draw == nullptr)
        return {0, 0};
    int width = 0, height = 0;
    draw->getAttribute(EGL_WIDTH, width);
    draw->getAttribute(EGL_HEIGHT, height);
    return {width, height};
}

std::shared_ptr<Display> Api::getDisplayObjectFor(void* handle)
{
    platform::CriticalSection::Lock lock(displaysLock);
    auto it = displays.find(handle);
    return it != displays.end() ? it->second : nullptr;
}

std::shared_ptr<Context> Api::getContextObjectFor(void* handle)
{
    platform::CriticalSection::Lock lock(displaysLock);
    for (auto& entry : displays)
        if (auto context = entry.second->getContextObjectFor(handle))
            return context;
    return nullptr;
}

const Extensions& Api::getEGLExtensions() const
{
    return *extensions;
}

void Api::releaseAll()
{
    threadLocalDataStore.clear();
    {
        platform::CriticalSection::Lock lock(contextsLock);
        contexts.clear();
    }
    {
        platform::CriticalSection::Lock lock(surfacesLock);
        surfaces.clear();
    }
    std::map<void*, std::shared_ptr<Display>> released;
    {
        platform::CriticalSection::Lock lock(displaysLock);
        released.swap(displays);
    }
}

__eglMustCastToProperFunctionPointerType Api::eglGetProcAddress(const char* procname)
{
    if (procname == nullptr) {
        setError(EGL_BAD_PARAMETER);
        return nullptr;
    }
    return lookupProcAddress(procname);
}

// ---- validation

std::shared_ptr<Display> Api::validateDisplayAndSetError(void* dpy)
{
    std::shared_ptr<Display> display = getDisplayObjectFor(dpy);
    if (!display) {
        setError(EGL_BAD_DISPLAY);
        return nullptr;
    }
    if (!display->isInitialized()) {
        setError(EGL_NOT_INITIALIZED);
        return nullptr;
    }
    return display;
}

std::shared_ptr<Config> Api::validateConfigAndSetError(Display& display, void* config)
{
    auto result = display.getConfigObject(config);
    if (!result)
        setError(EGL_BAD_CONFIG);
    return result;
}

std::shared_ptr<Surface> Api::validateSurfaceAndSetError(Display& display, void* surface)
{
    auto result = display.getSurfaceObjectFor(surface);
    if (!result)
        setError(EGL_BAD_SURFACE);
    return result;
}

std::shared_ptr<Context> Api::validateContextAndSetError(Display& display, void* context, bool badMatchForOtherDisplay)
{
    platform::CriticalSection::Lock lock(contextsLock);
    auto it = contexts.find(context);
    std::shared_ptr<Context> result = it != contexts.end() ? it->second.lock() : nullptr;
    if (!result) {
        setError(EGL_BAD_CONTEXT);
        return nullptr;
    }
    if (result->getDisplayObject() != display) {
        setError(badMatchForOtherDisplay ? EGL_BAD_MATCH : EGL_BAD_CONTEXT);
        return nullptr;
    }
    return result;
}

bool Api::validateSurfaceStillValid(const Surface& surface)
{
    if (surface.isStillValid())
        return true;
    if (surface.getType() == Surface::WINDOW)
        setError(EGL_BAD_NATIVE_WINDOW);
    else if (surface.getType() == Surface::PIXMAP)
        setError(EGL_BAD_NATIVE_PIXMAP);
    return false;
}

bool Api::validateAttribute(const std::set<int>& allowed, int attribute)
{
    if (allowed.count(attribute) != 0)
        return true;
    setError(EGL_BAD_ATTRIBUTE);
    return false;
}

// ---- per-thread state

EGLint Api::eglGetError()
{
    return threadLocalDataStore.current().getAndClearError();
}

bool Api::isContextActiveInAnotherThread(const Context& context) const
{
    const uint64_t self = platform::Thread::getCurrentThreadID();
    bool found = false;
    threadLocalDataStore.for_each([&](uint64_t id, const ThreadLocalData& record) {
        if (id != self && record.getCurrentContext() == &context) {
            found = true;
            return false;
        }
        return true;
    });
    return found;
}

bool Api::surfaceUsedByThread(const Surface& surface) const
{
    const uint64_t self = platform::Thread::getCurrentThreadID();
    const void* handle = surface.getEGLSurface();
    bool found = false;
    threadLocalDataStore.for_each([&](uint64_t id, const ThreadLocalData& record) {
        const Context* context = record.getCurrentContext();
        if (id == self || context == nullptr)
            return true;
        const Surface* draw = context->getDrawSurfaceObject();
        const Surface* read = context->getReadSurfaceObject();
        if ((draw != nullptr && draw->getEGLSurface() == handle) ||
            (read != nullptr && read->getEGLSurface() == handle)) {
            found = true;
            return false;
        }
        return true;
    });
    return found;
}

void Api::onThreadExit(ThreadLocalData& record)
{
    platform::CriticalSection::Lock lock(makeCurrentLock);
    Context* context = record.getCurrentContext();
    if (context == nullptr)
        return;
    IPlatformContext::makeContextCurrent(context->getDisplayObject().getPlatformDisplay(), nullptr, nullptr, nullptr);
    context->setNotCurrent();
    record.setCurrentContext(nullptr, nullptr);
    gles::setContextCurrentOnThisThread(nullptr);
}

// ---- EGL 1.5 functions the library does not offer

EGLDisplay Api::eglGetPlatformDisplay(EGLenum, void*, const EGLAttrib*)
{
    return EGL_NO_DISPLAY;
}

EGLSurface Api::eglCreatePlatformWindowSurface(EGLDisplay, EGLConfig, void*, const EGLAttrib*)
{
    return EGL_NO_SURFACE;
}

EGLSurface Api::eglCreatePlatformPixmapSurface(EGLDisplay, EGLConfig, void*, const EGLAttrib*)
{
    return EGL_NO_SURFACE;
}

EGLSync Api::eglCreateSync(EGLDisplay, EGLenum, const EGLAttrib*)
{
    return EGL_NO_SYNC;
}

EGLBoolean Api::eglDestroySync(EGLDisplay, EGLSync)
{
    return EGL_FALSE;
}

EGLint Api::eglClientWaitSync(EGLDisplay, EGLSync, EGLint, EGLTime)
{
    return EGL_FALSE;
}

EGLBoolean Api::eglWaitSync(EGLDisplay, EGLSync, EGLint)
{
    return EGL_FALSE;
}

EGLBoolean Api::eglGetSyncAttrib(EGLDisplay, EGLSync, EGLint, EGLAttrib*)
{
    return EGL_FALSE;
}

// The EGL 1.5 names of the image functions: the attribute list becomes
// the EGLint list of the extension functions.
EGLImage Api::eglCreateImage(EGLDisplay dpy, EGLContext ctx, EGLenum target, EGLClientBuffer buffer,
                             const EGLAttrib* attrib_list)
{
    std::vector<EGLint> attributes;
    for (const EGLAttrib* at = attrib_list; at != nullptr && *at != EGL_NONE; at += 2) {
        attributes.push_back(EGLint(at[0]));
        attributes.push_back(EGLint(at[1]));
    }
    attributes.push_back(EGL_NONE);
    return EGL::eglCreateImageKHR(dpy, ctx, target, buffer, attrib_list ? attributes.data() : nullptr);
}

EGLBoolean Api::eglDestroyImage(EGLDisplay dpy, EGLImage image)
{
    return EGL::eglDestroyImageKHR(dpy, image);
}

} // namespace egl
