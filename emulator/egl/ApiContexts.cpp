#include "egl/Api.h"
#include "egl/Config.h"
#include "egl/Context.h"
#include "egl/Display.h"
#include "egl/Surface.h"
#include "egl/linux/PlatformContext.h"
#include "egl/linux/PlatformDisplay.h"
#include "gles/CurrentContext.h"
#include "gles/IGlesContext.h"
#include "gles/khrdebug/DebugOutput.h"

namespace egl {

const std::set<int> EGL_CONTEXT_FLAGS_KHR_VALID_BITS = {0, 1, 2, 4};

const Attribute::Table VALID_CREATE_CONTEXT_ATTRIBUTES = {
    {EGL_CONTEXT_CLIENT_VERSION, Attribute(AttribType::INTEGER, AttribMatch::SPECIAL, AttribSort::NONE, 0)},
    {EGL_CONTEXT_MINOR_VERSION_KHR, Attribute(AttribType::INTEGER, AttribMatch::SPECIAL, AttribSort::NONE, 0)},
    {EGL_CONTEXT_FLAGS_KHR, Attribute(EGL_CONTEXT_FLAGS_KHR_VALID_BITS, AttribMatch::MASK, AttribSort::NONE, 0)},
    {EGL_CONTEXT_OPENGL_DEBUG, Attribute(AttribType::BOOLEAN, AttribMatch::EXACT, AttribSort::NONE, 0)},
    {EGL_CONTEXT_OPENGL_ROBUST_ACCESS, Attribute(AttribType::BOOLEAN, AttribMatch::EXACT, AttribSort::NONE, 0)},
};

namespace {

const int DEBUG_BIT = EGL_CONTEXT_OPENGL_DEBUG_BIT_KHR;
const int ROBUST_BIT = EGL_CONTEXT_OPENGL_ROBUST_ACCESS_BIT_KHR;

// The ES version a context asks for. A map without a client version (not
// made by eglCreateContext) follows the configuration's renderable type.
std::pair<int, int> getRequestedGLESVersion(const Config& config, const AttributeMap& attributes)
{
    auto major = attributes.find(EGL_CONTEXT_CLIENT_VERSION);
    if (major == attributes.end()) {
        const int renderable = config.getAttribute(EGL_RENDERABLE_TYPE);
        if (renderable & EGL_OPENGL_ES_BIT)
            return {1, 0};
        if (renderable & EGL_OPENGL_ES2_BIT)
            return {2, 0};
        if (renderable & EGL_OPENGL_ES3_BIT_KHR)
            return {3, 0};
        return {0, 0};
    }
    auto minor = attributes.find(EGL_CONTEXT_MINOR_VERSION_KHR);
    return {major->second, minor != attributes.end() ? minor->second : 0};
}

struct VersionRow {
    int major, minor;
    gles::ContextType type;
};
const VersionRow CONTEXT_TYPES[] = {
    {2, 0, gles::CONTEXT_TYPE_GLES20},
    {3, 0, gles::CONTEXT_TYPE_GLES30},
    {3, 1, gles::CONTEXT_TYPE_GLES31},
    {3, 2, gles::CONTEXT_TYPE_GLES32},
};

// EGL_SUCCESS with the type, or the error of an unsupported version.
int contextTypeFor(std::pair<int, int> version, gles::ContextType& type)
{
    for (const auto& row : CONTEXT_TYPES) {
        if (row.major == version.first && row.minor == version.second) {
            type = row.type;
            return EGL_SUCCESS;
        }
    }
    if (version.first == 1 && (version.second == 0 || version.second == 1))
        return EGL_BAD_CONFIG;
    return EGL_BAD_MATCH;
}

} // namespace

EGLContext Api::eglCreateContext(EGLDisplay dpy, EGLConfig config, EGLContext share_context, const EGLint* attrib_list)
{
    std::shared_ptr<Display> display = validateDisplayAndSetError(dpy);
    if (!display)
        return EGL_NO_CONTEXT;
    std::shared_ptr<Config> cfg = validateConfigAndSetError(*display, config);
    if (!cfg)
        return EGL_NO_CONTEXT;
    std::shared_ptr<Context> share;
    if (share_context != EGL_NO_CONTEXT) {
        share = validateContextAndSetError(*display, share_context, true);
        if (!share)
            return EGL_NO_CONTEXT;
    }
    auto attributes = Attribute::createAttributesMapFromAttributesList(VALID_CREATE_CONTEXT_ATTRIBUTES, attrib_list);
    if (attributes.first != EGL_SUCCESS) {
        setError(attributes.first);
        return EGL_NO_CONTEXT;
    }
    const int flags = attributes.second[EGL_CONTEXT_FLAGS_KHR];
    if (flags & ~(DEBUG_BIT | ROBUST_BIT)) {
        setError(EGL_BAD_ATTRIBUTE);
        return EGL_NO_CONTEXT;
    }
    gles::ContextType type = gles::CONTEXT_TYPE_GLES20;
    const int versionStatus = contextTypeFor(getRequestedGLESVersion(*cfg, attributes.second), type);
    if (versionStatus != EGL_SUCCESS) {
        setError(versionStatus);
        return EGL_NO_CONTEXT;
    }
    std::shared_ptr<IPlatformContext> sharePlatform = share ? share->getPlatformContextPtr() : nullptr;
    const bool robust = (flags & ROBUST_BIT) != 0 || attributes.second[EGL_CONTEXT_OPENGL_ROBUST_ACCESS] != 0;
    std::shared_ptr<IPlatformContext> platformContext = IPlatformContext::createOpenGLContext(
        display->getPlatformDisplayPtr(), cfg->getPlatformConfig(), sharePlatform, type, robust);
    if (!platformContext) {
        setError(EGL_BAD_ALLOC);
        return EGL_NO_CONTEXT;
    }
    std::shared_ptr<Context> context = Context::create(*display, *cfg, share.get(), platformContext);
    if (!context) {
        setError(EGL_BAD_ALLOC);
        return EGL_NO_CONTEXT;
    }
    display->addContextObject(context);
    void* handle = context->getEGLContext();
    {
        platform::CriticalSection::Lock lock(contextsLock);
        contexts[handle] = context;
    }
    const bool debug = (flags & DEBUG_BIT) != 0 || attributes.second[EGL_CONTEXT_OPENGL_DEBUG] != 0;
    if (debug)
        context->getGLESContext().filterControl().enable();
    return handle;
}

EGLBoolean Api::eglDestroyContext(EGLDisplay dpy, EGLContext ctx)
{
    std::shared_ptr<Display> display = validateDisplayAndSetError(dpy);
    if (!display)
        return EGL_FALSE;
    std::shared_ptr<Context> context = validateContextAndSetError(*display, ctx, false);
    if (!context)
        return EGL_FALSE;
    display->eraseContext(ctx);
    {
        platform::CriticalSection::Lock lock(contextsLock);
        contexts.erase(ctx);
    }
    return EGL_TRUE;
}

EGLBoolean Api::eglQueryContext(EGLDisplay dpy, EGLContext ctx, EGLint attribute, EGLint* value)
{
    std::shared_ptr<Display> display = validateDisplayAndSetError(dpy);
    if (!display)
        return EGL_FALSE;
    std::shared_ptr<Context> context = validateContextAndSetError(*display, ctx, false);
    if (!context)
        return EGL_FALSE;
    if (value == nullptr) {
        setError(EGL_BAD_PARAMETER);
        return EGL_FALSE;
    }
    const gles::ContextType type = context->getGLESContext().getType();
    switch (attribute) {
    case EGL_CONFIG_ID:
        *value = context->getConfigObject().getAttribute(EGL_CONFIG_ID);
        break;
    case EGL_RENDER_BUFFER: {
        const Surface* draw = context->getDrawSurfaceObject();
        *value = draw == nullptr ? EGL_NONE : (draw->getType() == Surface::PIXMAP ? EGL_SINGLE_BUFFER : EGL_BACK_BUFFER);
        break;
    }
    case EGL_CONTEXT_CLIENT_TYPE:
        *value = EGL_OPENGL_ES_API;
        break;
    case EGL_CONTEXT_CLIENT_VERSION:
        *value = type == gles::CONTEXT_TYPE_GLES20 ? 2 : 3;
        break;
    case EGL_CONTEXT_MINOR_VERSION_KHR:
        *value = type == gles::CONTEXT_TYPE_GLES31 ? 1 : (type == gles::CONTEXT_TYPE_GLES32 ? 2 : 0);
        break;
    default:
        setError(EGL_BAD_ATTRIBUTE);
        return EGL_FALSE;
    }
    return EGL_TRUE;
}

EGLBoolean Api::eglMakeCurrent(EGLDisplay dpy, EGLSurface draw, EGLSurface read, EGLContext ctx)
{
    platform::CriticalSection::Lock lock(makeCurrentLock);
    std::shared_ptr<Display> display = validateDisplayAndSetError(dpy);
    if (!display)
        return EGL_FALSE;
    std::shared_ptr<Surface> drawSurface, readSurface;
    if (draw != EGL_NO_SURFACE && !(drawSurface = validateSurfaceAndSetError(*display, draw)))
        return EGL_FALSE;
    if (read != EGL_NO_SURFACE && !(readSurface = validateSurfaceAndSetError(*display, read)))
        return EGL_FALSE;
    std::shared_ptr<Context> context;
    if (ctx != EGL_NO_CONTEXT && !(context = validateContextAndSetError(*display, ctx, false)))
        return EGL_FALSE;
    const bool bothSurfaces = drawSurface && readSurface;
    const bool noSurface = !drawSurface && !readSurface;
    if ((context && !bothSurfaces) || (!context && !noSurface)) {
        setError(EGL_BAD_MATCH);
        return EGL_FALSE;
    }
    if (context) {
        if (isContextActiveInAnotherThread(*context) || surfaceUsedByThread(*drawSurface) ||
            surfaceUsedByThread(*readSurface)) {
            setError(EGL_BAD_ACCESS);
            return EGL_FALSE;
        }
    }
    if (drawSurface && !validateSurfaceStillValid(*drawSurface))
        return EGL_FALSE;
    if (readSurface && !validateSurfaceStillValid(*readSurface))
        return EGL_FALSE;
    if (!IPlatformContext::makeContextCurrent(display->getPlatformDisplay(),
                                              context ? context->getPlatformContextPtr().get() : nullptr,
                                              drawSurface ? drawSurface->getPlatformSurface() : nullptr,
                                              readSurface ? readSurface->getPlatformSurface() : nullptr)) {
        setError(EGL_BAD_ALLOC);
        return EGL_FALSE;
    }
    ThreadLocalData& record = threadLocalDataStore.current();
    if (Context* previous = record.getCurrentContext()) {
        previous->setNotCurrent();
        record.setCurrentContext(nullptr, nullptr);
    }
    if (context)
        record.setCurrentContext(display, context);
    gles::setContextCurrentOnThisThread(context ? &context->getGLESContext() : nullptr);
    if (context && !context->isMadeCurrent(drawSurface, readSurface)) {
        setError(EGL_CONTEXT_LOST);
        return EGL_FALSE;
    }
    return EGL_TRUE;
}

EGLContext Api::eglGetCurrentContext()
{
    Context* context = getCurrentContext();
    return context != nullptr ? context->getEGLContext() : EGL_NO_CONTEXT;
}

EGLSurface Api::eglGetCurrentSurface(EGLint readdraw)
{
    Context* context = getCurrentContext();
    if (context == nullptr)
        return EGL_NO_SURFACE;
    const Surface* surface;
    if (readdraw == EGL_READ)
        surface = context->getReadSurfaceObject();
    else if (readdraw == EGL_DRAW)
        surface = context->getDrawSurfaceObject();
    else {
        setError(EGL_BAD_PARAMETER);
        return EGL_NO_SURFACE;
    }
    return surface != nullptr ? surface->getEGLSurface() : EGL_NO_SURFACE;
}

EGLDisplay Api::eglGetCurrentDisplay()
{
    Context* context = getCurrentContext();
    return context != nullptr ? context->getDisplayObject().getEGLDisplay() : EGL_NO_DISPLAY;
}

// Takes the make-current lock as well: another thread's eglMakeCurrent
// reads this thread's record and its context's surfaces.
EGLBoolean Api::eglReleaseThread()
{
    platform::CriticalSection::Lock lock(makeCurrentLock);
    ThreadLocalData& record = threadLocalDataStore.current();
    if (Context* context = record.getCurrentContext()) {
        if (!IPlatformContext::makeContextCurrent(context->getDisplayObject().getPlatformDisplay(), nullptr, nullptr,
                                                  nullptr)) {
            setError(EGL_CONTEXT_LOST);
            return EGL_FALSE;
        }
        context->setNotCurrent();
        gles::setContextCurrentOnThisThread(nullptr);
    }
    threadLocalDataStore.resetCurrent();
    return EGL_TRUE;
}

EGLBoolean Api::eglBindAPI(EGLenum api)
{
    if (api == EGL_OPENGL_ES_API)
        return EGL_TRUE;
    setError(EGL_BAD_PARAMETER);
    return EGL_FALSE;
}

EGLenum Api::eglQueryAPI()
{
    return EGL_OPENGL_ES_API;
}

EGLBoolean Api::eglWaitClient()
{
    return eglWaitGL();
}

EGLBoolean Api::waitFor(bool native)
{
    Context* context = getCurrentContext();
    if (context == nullptr)
        return EGL_TRUE;
    Surface* draw = context->getDrawSurfaceObject();
    if (draw != nullptr && draw->isStillValid()) {
        if (native)
            context->getPlatformContext().waitNative();
        else
            context->getPlatformContext().wait();
        if (draw->getPlatformSurface()->flushContents())
            return EGL_TRUE;
    }
    setError(EGL_BAD_CURRENT_SURFACE);
    return EGL_FALSE;
}

EGLBoolean Api::eglWaitGL()
{
    return waitFor(false);
}

EGLBoolean Api::eglWaitNative(EGLint engine)
{
    if (engine != EGL_CORE_NATIVE_ENGINE) {
        setError(EGL_BAD_PARAMETER);
        return EGL_FALSE;
    }
    return waitFor(true);
}

} // namespace egl
