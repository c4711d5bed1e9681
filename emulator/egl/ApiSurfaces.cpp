#include "egl/Api.h"
#include "egl/Config.h"
#include "egl/Context.h"
#include "egl/Display.h"
#include "egl/Surface.h"
#include "egl/linux/Platform.h"
#include "egl/linux/PlatformContext.h"
#include "egl/linux/PlatformDisplay.h"
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/CurrentContext.h"
#include "gles/IGlesContext.h"
#include "gles/Imports.h"
#include "gles/LoggingManager.h"
#include "gles/SafeMemoryBlock.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace egl {

const std::set<int> VALID_CREATE_WINDOW_SURFACE_ATTRIBUTES = {EGL_RENDER_BUFFER};
const std::set<int> VALID_CREATE_PIXMAP_SURFACE_ATTRIBUTES = {};

const Attribute::Table VALID_CREATE_PBUFFER_SURFACE_ATTRIBUTES = {
    {EGL_HEIGHT, Attribute(AttribType::UNSIGNED_INTEGER, AttribMatch::AT_LEAST, AttribSort::SMALLER, 0)},
    {EGL_WIDTH, Attribute(AttribType::UNSIGNED_INTEGER, AttribMatch::AT_LEAST, AttribSort::SMALLER, 0)},
    {EGL_LARGEST_PBUFFER, Attribute(AttribType::BOOLEAN, AttribMatch::EXACT, AttribSort::SMALLER, 0)},
    {EGL_MIPMAP_TEXTURE, Attribute(AttribType::BOOLEAN, AttribMatch::EXACT, AttribSort::SMALLER, 0)},
    {EGL_TEXTURE_FORMAT, Attribute({EGL_NO_TEXTURE, EGL_TEXTURE_RGB, EGL_TEXTURE_RGBA}, AttribMatch::EXACT,
                                   AttribSort::SMALLER, EGL_NO_TEXTURE)},
    {EGL_TEXTURE_TARGET,
     Attribute({EGL_NO_TEXTURE, EGL_TEXTURE_2D}, AttribMatch::EXACT, AttribSort::SMALLER, EGL_NO_TEXTURE)},
};

// ---- creation and destruction

std::map<int, int> Api::convertSimpleAttributesListToMap(const std::set<int>& allowed, const EGLint* list)
{
    std::map<int, int> map;
    if (list == nullptr)
        return map;
    for (const EGLint* p = list; p[0] != EGL_NONE; p += 2) {
        if (!validateAttribute(allowed, p[0]))
            throw std::out_of_range("Invalid attribute value");
        map[p[0]] = p[1];
    }
    return map;
}

bool Api::isNativeWindowUsedByAnotherSurface(unsigned long window)
{
    platform::CriticalSection::Lock lock(surfacesLock);
    for (auto& entry : surfaces) {
        std::shared_ptr<Surface> surface = entry.second.lock();
        if (surface && surface->asWindowSurface() && surface->asWindowSurface()->isSameWindow(window))
            return true;
    }
    return false;
}

bool Api::isNativePixmapUsedByAnotherSurface(unsigned long pixmap)
{
    platform::CriticalSection::Lock lock(surfacesLock);
    for (auto& entry : surfaces) {
        std::shared_ptr<Surface> surface = entry.second.lock();
        if (surface && surface->asPixmapSurface() && surface->asPixmapSurface()->isSamePixmap(pixmap))
            return true;
    }
    return false;
}

void Api::registerSurface(Display& display, const std::shared_ptr<Surface>& surface)
{
    display.addSurfaceObject(surface);
    platform::CriticalSection::Lock lock(surfacesLock);
    surfaces[surface->getEGLSurface()] = surface;
}

template <typename MakeDrawable, typename MakeSurface>
EGLSurface Api::finishSurface(Display& display, MakeDrawable makeDrawable, MakeSurface makeSurface)
{
    const unsigned long xErrors = Platform::xErrorCount();
    auto drawable = makeDrawable();
    if (!drawable) {
        // A drawable the X server refused keeps the error of that refusal.
        setError(Platform::eglErrorOfXErrorsSince(xErrors, EGL_BAD_ALLOC));
        return EGL_NO_SURFACE;
    }
    std::shared_ptr<Surface> surface = makeSurface(std::move(drawable));
    if (!surface) {
        setError(EGL_BAD_ALLOC);
        return EGL_NO_SURFACE;
    }
    registerSurface(display, surface);
    return surface->getEGLSurface();
}

EGLSurface Api::eglCreateWindowSurface(EGLDisplay dpy, EGLConfig config, EGLNativeWindowType win,
                                       const EGLint* attrib_list)
{
    std::shared_ptr<Display> display = validateDisplayAndSetError(dpy);
    if (!display)
        return EGL_NO_SURFACE;
    std::shared_ptr<Config> cfg = validateConfigAndSetError(*display, config);
    if (!cfg)
        return EGL_NO_SURFACE;
    if (!IPlatformWindow::isValidNativeWindow(display->getPlatformDisplay(), win) ||
        isNativeWindowUsedByAnotherSurface(win)) {
        setError(EGL_BAD_NATIVE_WINDOW);
        return EGL_NO_SURFACE;
    }
    try {
        auto attributes = convertSimpleAttributesListToMap(VALID_CREATE_WINDOW_SURFACE_ATTRIBUTES, attrib_list);
        auto renderBuffer = attributes.find(EGL_RENDER_BUFFER);
        if (renderBuffer != attributes.end() && renderBuffer->second != EGL_BACK_BUFFER)
            throw std::out_of_range("Only EGL_BACK_BUFFER is supported");
    } catch (const std::out_of_range&) {
        setError(EGL_BAD_ATTRIBUTE);
        return EGL_NO_SURFACE;
    }
    if (!(cfg->getAttribute(EGL_SURFACE_TYPE) & EGL_WINDOW_BIT)) {
        setError(EGL_BAD_MATCH);
        return EGL_NO_SURFACE;
    }
    return finishSurface(
        *display, [&] { return IPlatformWindow::createSurface(display->getPlatformDisplayPtr(), cfg->getPlatformConfig(), win); },
        [&](auto drawable) { return EGLWindowSurfaceObject::create(*display, *cfg, std::move(drawable)); });
}

EGLSurface Api::eglCreatePixmapSurface(EGLDisplay dpy, EGLConfig config, EGLNativePixmapType pixmap,
                                       const EGLint* attrib_list)
{
    std::shared_ptr<Display> display = validateDisplayAndSetError(dpy);
    if (!display)
        return EGL_NO_SURFACE;
    std::shared_ptr<Config> cfg = validateConfigAndSetError(*display, config);
    if (!cfg)
        return EGL_NO_SURFACE;
    if (!IPlatformPixmap::isValidPixmap(display->getPlatformDisplay(), pixmap) ||
        isNativePixmapUsedByAnotherSurface(pixmap)) {
        setError(EGL_BAD_NATIVE_PIXMAP);
        return EGL_NO_SURFACE;
    }
    try {
        convertSimpleAttributesListToMap(VALID_CREATE_PIXMAP_SURFACE_ATTRIBUTES, attrib_list);
    } catch (const std::out_of_range&) {
        setError(EGL_BAD_ATTRIBUTE);
        return EGL_NO_SURFACE;
    }
    if (!(cfg->getAttribute(EGL_SURFACE_TYPE) & EGL_PIXMAP_BIT) ||
        !IPlatformPixmap::isCompatibleWithConfig(display->getPlatformDisplay(), cfg->getPlatformConfig(), pixmap)) {
        setError(EGL_BAD_MATCH);
        return EGL_NO_SURFACE;
    }
    return finishSurface(
        *display, [&] { return IPlatformPixmap::createSurface(display->getPlatformDisplayPtr(), cfg->getPlatformConfig(), pixmap); },
        [&](auto drawable) { return EGLPixmapSurfaceObject::create(*display, *cfg, std::move(drawable)); });
}

EGLSurface Api::eglCreatePbufferSurface(EGLDisplay dpy, EGLConfig config, const EGLint* attrib_list)
{
    std::shared_ptr<Display> display = validateDisplayAndSetError(dpy);
    if (!display)
        return EGL_NO_SURFACE;
    std::shared_ptr<Config> cfg = validateConfigAndSetError(*display, config);
    if (!cfg)
        return EGL_NO_SURFACE;
    auto loaded = Attribute::createAttributesMapFromAttributesList(VALID_CREATE_PBUFFER_SURFACE_ATTRIBUTES, attrib_list);
    if (loaded.first != EGL_SUCCESS) {
        setError(loaded.first);
        return EGL_NO_SURFACE;
    }
    AttributeMap& attributes = loaded.second;
    const bool noFormat = attributes[EGL_TEXTURE_FORMAT] == EGL_NO_TEXTURE;
    const bool noTarget = attributes[EGL_TEXTURE_TARGET] == EGL_NO_TEXTURE;
    if (noFormat != noTarget || !(cfg->getAttribute(EGL_SURFACE_TYPE) & EGL_PBUFFER_BIT)) {
        setError(EGL_BAD_MATCH);
        return EGL_NO_SURFACE;
    }
    PBufferSettings settings;
    settings.width = attributes[EGL_WIDTH];
    settings.height = attributes[EGL_HEIGHT];
    settings.largestPbuffer = attributes[EGL_LARGEST_PBUFFER] != 0;
    settings.mipmapTexture = attributes[EGL_MIPMAP_TEXTURE] != 0;
    settings.textureTarget = attributes[EGL_TEXTURE_TARGET] == EGL_TEXTURE_2D ? 1 : 0;
    const int format = attributes[EGL_TEXTURE_FORMAT];
    settings.textureFormat = format == EGL_TEXTURE_RGBA ? 2 : (format == EGL_TEXTURE_RGB ? 1 : 0);
    return finishSurface(
        *display, [&] { return IPlatformPBuffer::createSurface(display->getPlatformDisplayPtr(), cfg->getPlatformConfig(), settings); },
        [&](auto drawable) { return EGLPbufferSurfaceObject::create(*display, *cfg, std::move(drawable)); });
}

EGLSurface Api::eglCreatePbufferFromClientBuffer(EGLDisplay, EGLenum, EGLClientBuffer, EGLConfig, const EGLint*)
{
    setError(EGL_BAD_MATCH);
    return EGL_NO_SURFACE;
}

EGLBoolean Api::eglDestroySurface(EGLDisplay dpy, EGLSurface surface)
{
    std::shared_ptr<Display> display = validateDisplayAndSetError(dpy);
    if (!display)
        return EGL_FALSE;
    if (!validateSurfaceAndSetError(*display, surface))
        return EGL_FALSE;
    display->eraseSurface(surface);
    platform::CriticalSection::Lock lock(surfacesLock);
    surfaces.erase(surface);
    return EGL_TRUE;
}

// ---- queries, attributes, swapping and copying

EGLBoolean Api::eglQuerySurface(EGLDisplay dpy, EGLSurface surface, EGLint attribute, EGLint* value)
{
    std::shared_ptr<Display> display = validateDisplayAndSetError(dpy);
    if (!display)
        return EGL_FALSE;
    std::shared_ptr<Surface> object = validateSurfaceAndSetError(*display, surface);
    if (!object)
        return EGL_FALSE;
    if (value == nullptr) {
        setError(EGL_BAD_PARAMETER);
        return EGL_FALSE;
    }
    switch (attribute) {
    case EGL_CONFIG_ID:
        *value = object->getConfigObject().getAttribute(EGL_CONFIG_ID);
        break;
    case EGL_HEIGHT:
    case EGL_WIDTH:
    case EGL_LARGEST_PBUFFER:
    case EGL_TEXTURE_FORMAT:
    case EGL_TEXTURE_TARGET:
    case EGL_MIPMAP_TEXTURE:
    case EGL_MIPMAP_LEVEL:
    case EGL_HORIZONTAL_RESOLUTION:
    case EGL_VERTICAL_RESOLUTION:
    case EGL_PIXEL_ASPECT_RATIO:
    case EGL_SWAP_BEHAVIOR:
    case EGL_MULTISAMPLE_RESOLVE:
        object->getAttribute(attribute, *value);
        break;
    case EGL_RENDER_BUFFER:
        *value = object->getType() == Surface::PIXMAP ? EGL_SINGLE_BUFFER : EGL_BACK_BUFFER;
        break;
    default:
        setError(EGL_BAD_ATTRIBUTE);
        return EGL_FALSE;
    }
    return EGL_TRUE;
}

EGLBoolean Api::eglSurfaceAttrib(EGLDisplay dpy, EGLSurface surface, EGLint attribute, EGLint value)
{
    std::shared_ptr<Display> display = validateDisplayAndSetError(dpy);
    if (!display)
        return EGL_FALSE;
    std::shared_ptr<Surface> object = validateSurfaceAndSetError(*display, surface);
    if (!object)
        return EGL_FALSE;
    const int surfaceType = object->getConfigObject().getAttribute(EGL_SURFACE_TYPE);
    switch (attribute) {
    case EGL_SWAP_BEHAVIOR:
        if (value == EGL_BUFFER_DESTROYED) {
            object->setSwapBehaviorIsPreserved(false);
            return EGL_TRUE;
        }
        if (value == EGL_BUFFER_PRESERVED && (surfaceType & EGL_SWAP_BEHAVIOR_PRESERVED_BIT)) {
            object->setSwapBehaviorIsPreserved(true);
            return EGL_TRUE;
        }
        setError(EGL_BAD_MATCH);
        return EGL_FALSE;
    case EGL_MULTISAMPLE_RESOLVE:
        if (value == EGL_MULTISAMPLE_RESOLVE_DEFAULT) {
            object->setMultisampleResolve(Surface::MULTISAMPLE_RESOLVE_DEFAULT);
            return EGL_TRUE;
        }
        if (value == EGL_MULTISAMPLE_RESOLVE_BOX && (surfaceType & EGL_MULTISAMPLE_RESOLVE_BOX_BIT)) {
            object->setMultisampleResolve(Surface::MULTISAMPLE_RESOLVE_BOX);
            return EGL_TRUE;
        }
        setError(EGL_BAD_MATCH);
        return EGL_FALSE;
    case EGL_MIPMAP_LEVEL:
        object->setMipmapLevel(static_cast<unsigned int>(std::max(value, 0)));
        return EGL_TRUE;
    default:
        setError(EGL_BAD_ATTRIBUTE);
        return EGL_FALSE;
    }
}

EGLBoolean Api::bindOrReleaseTexImage(EGLDisplay dpy, EGLSurface surface, EGLint buffer, bool bind)
{
    std::shared_ptr<Display> display = validateDisplayAndSetError(dpy);
    if (!display)
        return EGL_FALSE;
    std::shared_ptr<Surface> object = validateSurfaceAndSetError(*display, surface);
    if (!object)
        return EGL_FALSE;
    EGLPbufferSurfaceObject* pbuffer = object->asPbufferSurface();
    if (pbuffer == nullptr) {
        setError(EGL_BAD_SURFACE);
        return EGL_FALSE;
    }
    if (bind && pbuffer->isBoundTexImage()) {
        setError(EGL_BAD_ACCESS);
        return EGL_FALSE;
    }
    if (!bind && !pbuffer->isBoundTexImage()) {
        setError(EGL_BAD_SURFACE);
        return EGL_FALSE;
    }
    if (buffer != EGL_BACK_BUFFER) {
        setError(EGL_BAD_MATCH);
        return EGL_FALSE;
    }
    int format = EGL_NONE;
    object->getAttribute(EGL_TEXTURE_FORMAT, format);
    const Config& config = object->getConfigObject();
    const bool bindable = (format == EGL_TEXTURE_RGB && config.getAttribute(EGL_BIND_TO_TEXTURE_RGB) != 0) ||
                          (format == EGL_TEXTURE_RGBA && config.getAttribute(EGL_BIND_TO_TEXTURE_RGBA) != 0);
    if (!bindable) {
        setError(EGL_BAD_MATCH);
        return EGL_FALSE;
    }
    if (getCurrentContext() == nullptr)
        return EGL_TRUE;
    const int code = bind ? pbuffer->bindTexImage() : pbuffer->releaseTexImage();
    if (code != EGL_SUCCESS) {
        setError(code);
        return EGL_FALSE;
    }
    return EGL_TRUE;
}

EGLBoolean Api::eglBindTexImage(EGLDisplay dpy, EGLSurface surface, EGLint buffer)
{
    return bindOrReleaseTexImage(dpy, surface, buffer, true);
}

EGLBoolean Api::eglReleaseTexImage(EGLDisplay dpy, EGLSurface surface, EGLint buffer)
{
    return bindOrReleaseTexImage(dpy, surface, buffer, false);
}

EGLBoolean Api::eglSwapBuffers(EGLDisplay dpy, EGLSurface surface)
{
    std::shared_ptr<Display> display = validateDisplayAndSetError(dpy);
    if (!display)
        return EGL_FALSE;
    std::shared_ptr<Surface> object = validateSurfaceAndSetError(*display, surface);
    if (!object)
        return EGL_FALSE;
    if (object->getType() != Surface::WINDOW)
        return EGL_TRUE;
    Context* context = getCurrentContext();
    if (context == nullptr) {
        setError(EGL_BAD_CONTEXT);
        return EGL_FALSE;
    }
    const Surface* draw = context->getDrawSurfaceObject();
    if (draw == nullptr || draw->getEGLSurface() != surface) {
        setError(EGL_BAD_SURFACE);
        return EGL_FALSE;
    }
    if (!Platform::swapBuffers(display->getPlatformDisplay(), *object->getPlatformSurface())) {
        setError(EGL_CONTEXT_LOST);
        return EGL_FALSE;
    }
    return EGL_TRUE;
}

// Swap intervals are not offered: the call always fails, with the error
// that tells the application why.
EGLBoolean Api::eglSwapInterval(EGLDisplay dpy, EGLint)
{
    if (!validateDisplayAndSetError(dpy))
        return EGL_FALSE;
    Context* context = getCurrentContext();
    if (context == nullptr) {
        setError(EGL_BAD_CONTEXT);
        return EGL_FALSE;
    }
    const Surface* draw = context->getDrawSurfaceObject();
    if (draw == nullptr || !draw->isStillValid()) {
        setError(EGL_BAD_SURFACE);
        return EGL_FALSE;
    }
    setError(EGL_BAD_PARAMETER);
    return EGL_FALSE;
}

namespace {

// glReadPixels gives RGBA bytes with the bottom row first; a TrueColor
// pixmap wants 0x00RRGGBB words with the top row first.
void convertReadPixelsToPixmapRows(const SafeMemoryBlock& rgba, SafeMemoryBlock& pixels, uint64_t width,
                                   uint64_t height)
{
    const unsigned char* source = static_cast<const unsigned char*>(rgba.getPointer(0));
    uint32_t* target = static_cast<uint32_t*>(pixels.getPointer(0));
    for (uint64_t y = 0; y < height; ++y) {
        const unsigned char* row = source + (height - 1 - y) * width * 4;
        for (uint64_t x = 0; x < width; ++x) {
            const unsigned char* p = row + x * 4;
            target[y * width + x] = (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        }
    }
}

} // namespace

EGLBoolean Api::eglCopyBuffers(EGLDisplay dpy, EGLSurface surface, EGLNativePixmapType target)
{
    std::shared_ptr<Display> display = validateDisplayAndSetError(dpy);
    if (!display)
        return EGL_FALSE;
    std::shared_ptr<Surface> object = validateSurfaceAndSetError(*display, surface);
    if (!object)
        return EGL_FALSE;
    if (!IPlatformPixmap::isValidPixmap(display->getPlatformDisplay(), target)) {
        setError(EGL_BAD_NATIVE_PIXMAP);
        return EGL_FALSE;
    }
    {
        // Other threads' records change only under this lock.
        platform::CriticalSection::Lock lock(makeCurrentLock);
        if (surfaceUsedByThread(*object)) {
            setError(EGL_BAD_ACCESS);
            return EGL_FALSE;
        }
    }
    Context* current = getCurrentContext();
    if (current != nullptr && current->getDrawSurfaceObject() != nullptr &&
        current->getReadSurfaceObject() != nullptr && current->getReadSurfaceObject()->getEGLSurface() == surface &&
        current->getDrawSurfaceObject()->getEGLSurface() != surface) {
        setError(EGL_BAD_SURFACE);
        return EGL_FALSE;
    }
    int width = 0, height = 0;
    object->getAttribute(EGL_WIDTH, width);
    object->getAttribute(EGL_HEIGHT, height);
    if (width < 1 || height < 1)
        return EGL_TRUE;
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
    SafeMemoryBlock rgba(bytes);
    SafeMemoryBlock pixels(bytes);
    if (!rgba || !pixels) {
        setError(EGL_BAD_ALLOC);
        return EGL_FALSE;
    }
    rgba.fill(0);

    std::shared_ptr<IPlatformContext> temporary = IPlatformContext::createOpenGLContext(
        display->getPlatformDisplayPtr(), object->getConfigObject().getPlatformConfig(), nullptr,
        gles::CONTEXT_TYPE_GLES20, false);
    if (!temporary) {
        setError(EGL_BAD_ALLOC);
        return EGL_FALSE;
    }
    auto restore = [&]() {
        if (current != nullptr)
            return IPlatformContext::makeContextCurrent(
                current->getDisplayObject().getPlatformDisplay(), current->getPlatformContextPtr().get(),
                current->getDrawSurfaceObject() ? current->getDrawSurfaceObject()->getPlatformSurface() : nullptr,
                current->getReadSurfaceObject() ? current->getReadSurfaceObject()->getPlatformSurface() : nullptr);
        return IPlatformContext::makeContextCurrent(display->getPlatformDisplay(), nullptr, nullptr, nullptr);
    };
    if (!IPlatformContext::makeContextCurrent(display->getPlatformDisplay(), temporary.get(),
                                              object->getPlatformSurface(), object->getPlatformSurface())) {
        temporary.reset();
        setError(EGL_BAD_ALLOC);
        return EGL_FALSE;
    }
    std::shared_ptr<GLApiInterface> gl = gles::GLES30Imports::getNativeLibraryHandle();
    if (!gl) {
        restore();
        setError(EGL_BAD_ALLOC);
        return EGL_FALSE;
    }
    gl->glReadBuffer(object->getType() == Surface::WINDOW ? 0x0405 /* GL_BACK */ : 0x0404 /* GL_FRONT */);
    gl->glReadPixels(0, 0, width, height, 0x1908 /* GL_RGBA */, 0x1401 /* GL_UNSIGNED_BYTE */, rgba.getPointer(0));
    const unsigned int error = gl->glGetError();
    gl.reset();
    const bool restored = restore();
    temporary.reset();
    if (!restored) {
        setError(EGL_CONTEXT_LOST);
        return EGL_FALSE;
    }
    if (error != 0) {
        VORN_FATAL(LOG_EGL, "EGL: Failed in eglCopyBuffers as underlying GL returned %x", error);
        setError(EGL_BAD_ALLOC);
        return EGL_FALSE;
    }
    convertReadPixelsToPixmapRows(rgba, pixels, uint64_t(width), uint64_t(height));
    if (!IPlatformPixmap::convertPixmapDataFromRGB8(display->getPlatformDisplay(), target, width, height, pixels)) {
        setError(EGL_BAD_MATCH);
        return EGL_FALSE;
    }
    return EGL_TRUE;
}

} // namespace egl
