/*
 * Creates, looks up and destroys EGLImages for the whole process, behind one lazily made manager.
 * A creation request passes a chain of checks, each with its own EGL error, then builds the source
 * while a suitable context is current, and finally enters the image in a table under its own
 * address as the handle. The table's shared_ptr keeps an image alive until it is destroyed by
 * handle, and lookups hand out further references. A mutex guards the table but is released while
 * the source is built, so the check for an existing image of the same source runs twice.
 */
#include "egl/imagekhr/ImageManager.h"

#include "egl/ApiProvider.h"
#include "egl/Config.h"
#include "egl/Context.h"
#include "egl/Display.h"
#include "egl/Extensions.h"
#include "egl/IApi.h"
#include "egl/imagekhr/ImageKhrSources.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"

#include <GLES2/gl2.h>
#include <GLES3/gl3.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace egl {
namespace imagekhr {

namespace {

// Makes a context of the image's share group current for the time of the
// source's creation and gives the thread its previous binding back.
class ImageKhrDummyContext {
public:
    // Everything needed for the way back is read before anything changes. The temporary context
    // shares objects with the image's context instead of using that context itself, because a
    // context current on another thread can't be made current here.
    ImageKhrDummyContext(IApi& api, gles::IGlesContext& context) : m_api(api)
    {
        m_previousContext = api.eglGetCurrentContext();
        m_previousDisplay = api.eglGetCurrentDisplay();
        m_previousRead = api.eglGetCurrentSurface(EGL_READ);
        m_previousDraw = api.eglGetCurrentSurface(EGL_DRAW);
        egl::Context& eglContext = context.getEGLContext();
        m_imageContext = eglContext.getEGLContext();
        m_imageConfig = eglContext.getConfigObject().getEGLConfig();
        m_imageDisplay = eglContext.getDisplayObject().getEGLDisplay();
        // The right context is already current, so nothing is made. m_made stays false, which
        // makes ok() true and keeps the destructor from touching the binding.
        if (m_previousContext == m_imageContext) {
            return;
        }
        // The surface only serves to make the context current, so one pixel is enough.
        const EGLint surfaceAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        m_surface = api.eglCreatePbufferSurface(m_imageDisplay, m_imageConfig, surfaceAttributes);
        EGLint major = 0;
        EGLint minor = 0;
        // The new context asks for the client version that the image's context reports, so that
        // the two can share objects.
        api.eglQueryContext(m_imageDisplay, m_imageContext, EGL_CONTEXT_CLIENT_VERSION, &major);
        api.eglQueryContext(m_imageDisplay, m_imageContext, 0x30FB, &minor);
        const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, major, 0x30FB, minor, EGL_NONE};
        m_context = api.eglCreateContext(m_imageDisplay, m_imageConfig, m_imageContext, contextAttributes);
        // Set even if a creation above failed, so that ok() reports the failure and the destructor
        // releases whichever of the two was made.
        m_made = true;
        m_current = m_surface != EGL_NO_SURFACE && m_context != EGL_NO_CONTEXT &&
                    api.eglMakeCurrent(m_imageDisplay, m_surface, m_surface, m_context) == EGL_TRUE;
    }
    ~ImageKhrDummyContext()
    {
        // Has to come first: eglGetError clears the error as it reads it, and the EGL calls below
        // would replace it. This also carries the EGL_BAD_ALLOC that createImageKHR sets just
        // before it leaves the guard's scope.
        const EGLint saved = m_api.eglGetError();
        if (m_made) {
            // If the thread had nothing current, the previous display is EGL_NO_DISPLAY. The
            // image's display then stands in, and the call below, with no surfaces and no context,
            // simply unbinds the temporary ones.
            EGLDisplay display = m_previousDisplay != EGL_NO_DISPLAY ? m_previousDisplay : m_imageDisplay;
            // Restoring comes before destroying, because EGL puts off the destruction of a context
            // or surface that is still current.
            m_api.eglMakeCurrent(display, m_previousDraw, m_previousRead, m_previousContext);
            if (m_context != EGL_NO_CONTEXT) {
                m_api.eglDestroyContext(m_imageDisplay, m_context);
            }
            if (m_surface != EGL_NO_SURFACE) {
                m_api.eglDestroySurface(m_imageDisplay, m_surface);
            }
        }
        // The source's EGL error is the request's answer.
        if (saved != EGL_SUCCESS) {
            m_api.setError(saved);
        }
    }
    // False when a temporary context was needed and could not be made.
    bool ok() const { return !m_made || m_current; }

private:
    IApi& m_api;
    EGLContext m_previousContext = EGL_NO_CONTEXT;
    EGLDisplay m_previousDisplay = EGL_NO_DISPLAY;
    EGLSurface m_previousRead = EGL_NO_SURFACE;
    EGLSurface m_previousDraw = EGL_NO_SURFACE;
    EGLContext m_imageContext = EGL_NO_CONTEXT;
    EGLConfig m_imageConfig = nullptr;
    EGLDisplay m_imageDisplay = EGL_NO_DISPLAY;
    EGLSurface m_surface = EGL_NO_SURFACE;
    EGLContext m_context = EGL_NO_CONTEXT;
    bool m_made = false;
    bool m_current = false;
};

// Relies on the six face values being consecutive, from 0x30B3 for positive X to 0x30B8 for
// negative Z.
bool isFaceTarget(EGLenum target)
{
    return target >= EGL_GL_TEXTURE_CUBE_MAP_POSITIVE_X_KHR && target <= EGL_GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_KHR;
}

// Gives the GL target for an EGL image target, or 0 where there is none, as for
// EGL_NATIVE_PIXMAP_KHR.
GLenum glesTargetOf(EGLenum target)
{
    if (target == EGL_GL_TEXTURE_2D_KHR) {
        return GL_TEXTURE_2D;
    }
    if (isFaceTarget(target)) {
        // Both APIs list the faces in the same order, so the offset carries over: negative Y is
        // 0x30B6 - 0x30B3 = 3, and 0x8515 + 3 = 0x8518 is GL_TEXTURE_CUBE_MAP_NEGATIVE_Y.
        return GL_TEXTURE_CUBE_MAP_POSITIVE_X + (target - EGL_GL_TEXTURE_CUBE_MAP_POSITIVE_X_KHR);
    }
    if (target == EGL_GL_TEXTURE_3D_KHR) {
        return GL_TEXTURE_3D;
    }
    if (target == EGL_GL_RENDERBUFFER_KHR) {
        return GL_RENDERBUFFER;
    }
    return 0;
}

class ImageManager : public virtual IImageManager {
public:
    void* createImageKHR(EGLDisplay display, EGLContext context, EGLenum target, EGLClientBuffer buffer,
                         const EGLint* attributes) override;
    EGLBoolean destroyImageKHR(EGLDisplay display, EGLImageKHR image) override;
    std::shared_ptr<IImageKHRInstance> getImage(EGLDisplay display, EGLImageKHR image) const override;
    std::shared_ptr<IImageKHRInstance> getImage(EGLImageKHR image) const override;

private:
    // The weak group reference lets a share group end while its images are still in the table.
    // Once it has ended, lock() gives null, so the entry no longer matches a live group that
    // happens to use the same name.
    struct Entry {
        std::shared_ptr<IImageKHRInstance> image;
        // The share group the source belongs to; names are per group.
        std::weak_ptr<gles::ISharedContext> group;
    };

    bool isAcceptableTarget(EGLenum target) const;
    bool areAcceptableAttributes(const EGLint* attributes, unsigned& pairIndex, GLuint& level, bool& levelGiven) const;
    // Callers hold m_mutex.
    bool isSourceEGLImageSibling(EGLenum target, EGLClientBuffer buffer, const gles::ISharedContext* group) const;

    // Mutable so that the const lookups can lock it. It isn't recursive: isSourceEGLImageSibling
    // must not lock it again.
    mutable std::mutex m_mutex;
    // The outer key is the display object's address, the inner one the handle given to the
    // application.
    std::map<egl::Display*, std::map<void*, Entry>> m_table;
};

// Each target depends on its own extension, with 2D textures and cube map faces sharing one. A
// target that isn't named here is refused, and createImageKHR counts on that when it picks the
// source class.
bool ImageManager::isAcceptableTarget(EGLenum target) const
{
    const Extensions& extensions = ApiProvider::instance()->getEGLExtensions();
    if (target == EGL_NATIVE_PIXMAP_KHR) {
        return extensions.isEnabled("EGL_KHR_image_pixmap");
    }
    if (target == EGL_GL_RENDERBUFFER_KHR) {
        return extensions.isEnabled("EGL_KHR_gl_renderbuffer_image");
    }
    if (target == EGL_GL_TEXTURE_2D_KHR || isFaceTarget(target)) {
        return extensions.isEnabled("EGL_KHR_gl_texture_2D_image");
    }
    return false;
}

// Walks name and value pairs up to EGL_NONE; a null list counts as empty. With
// {EGL_IMAGE_PRESERVED_KHR, EGL_TRUE, EGL_GL_TEXTURE_LEVEL_KHR, 2, EGL_NONE} pair 0 is accepted
// unread, pair 1 sets level to 2 and levelGiven to true, and pair 2 ends the walk. If a level is
// given twice, the last one counts. On failure pairIndex stays at the refused pair for the
// caller's log message.
bool ImageManager::areAcceptableAttributes(const EGLint* attributes, unsigned& pairIndex, GLuint& level,
                                           bool& levelGiven) const
{
    static const std::vector<uint32_t> ACCEPTED_ATTRIBUTES = {EGL_NONE, EGL_IMAGE_PRESERVED_KHR};
    if (attributes == nullptr) {
        return true;
    }
    for (pairIndex = 0;; ++pairIndex) {
        const EGLint name = attributes[2 * pairIndex];
        if (name == EGL_NONE) {
            return true;
        }
        const EGLint value = attributes[2 * pairIndex + 1];
        bool accepted = false;
        for (uint32_t each : ACCEPTED_ATTRIBUTES) {
            accepted = accepted || uint32_t(name) == each;
        }
        if (accepted) {
            continue;
        }
        // A negative level is refused here, before the cast could turn it into a huge unsigned
        // one.
        if (name == EGL_GL_TEXTURE_LEVEL_KHR &&
            ApiProvider::instance()->getEGLExtensions().isEnabled("EGL_KHR_gl_texture_2D_image") && value >= 0) {
            level = GLuint(value);
            levelGiven = true;
            continue;
        }
        return false;
    }
}

// Tells whether the table already holds an image of this source. Name, share group and target must
// all agree, since texture 5 and renderbuffer 5 are different objects, as are textures 5 of two
// groups. The mipmap level isn't compared: an image of level 0 also blocks one of level 1 of the
// same texture.
bool ImageManager::isSourceEGLImageSibling(EGLenum target, EGLClientBuffer buffer,
                                           const gles::ISharedContext* group) const
{
    const GLenum mapped = glesTargetOf(target);
    const GLuint name = GLuint(reinterpret_cast<uintptr_t>(buffer) & 0xFFFFFFFFu);
    // Pixmap requests end here, as their buffer is a native handle and not a GL name.
    if (mapped == 0) {
        return false;
    }
    // All displays are searched, not only the one in the request.
    for (const auto& display : m_table) {
        for (const auto& entry : display.second) {
            const auto& image = entry.second.image;
            if (image->getSourceID() != name || entry.second.group.lock().get() != group) {
                continue;
            }
            if ((image->getType() == 1 && mapped == GL_TEXTURE_2D) || image->getSourceTarget() == mapped) {
                return true;
            }
        }
    }
    return false;
}

void* ImageManager::createImageKHR(EGLDisplay display, EGLContext context, EGLenum target, EGLClientBuffer buffer,
                                   const EGLint* attributes)
{
    IApi& api = *ApiProvider::instance();
    if (!api.getEGLExtensions().isEnabled("EGL_KHR_image_base")) {
        VORN_DEBUG(LOG_EGL, "WARNING: EGL_KHR_image_base extension is not supported");
        return nullptr;
    }
    std::shared_ptr<Display> displayObject = api.getDisplayObjectFor(display);
    if (!displayObject) {
        VORN_DEBUG(LOG_EGL, "WARNING: Display [%p] is not recognized", display);
        api.setError(EGL_BAD_DISPLAY);
        return nullptr;
    }
    // As EGL answers every call on a display that is not initialised.
    if (!displayObject->isInitialized()) {
        VORN_DEBUG(LOG_EGL, "WARNING: Display [%p] is not initialized", display);
        api.setError(EGL_NOT_INITIALIZED);
        return nullptr;
    }
    // Pixmap images take no context, so this is a parameter error even if the context is a valid
    // one.
    if (target == EGL_NATIVE_PIXMAP_KHR && context != EGL_NO_CONTEXT) {
        VORN_DEBUG(LOG_EGL, "WARNING: Invalid context [%p]", context);
        api.setError(EGL_BAD_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<Context> contextObject = displayObject->getContextObjectFor(context);
    if (!contextObject) {
        if (context != EGL_NO_CONTEXT) {
            VORN_DEBUG(LOG_EGL, "WARNING: Invalid context [%p]", context);
            api.setError(EGL_BAD_CONTEXT);
            return nullptr;
        }
        // These targets name objects inside a context, so they can't do without one. Any other
        // target goes on without a context: a pixmap is handled below, and an unknown target gets
        // EGL_BAD_PARAMETER from the next check.
        if (target == EGL_GL_RENDERBUFFER_KHR || target == EGL_GL_TEXTURE_2D_KHR || isFaceTarget(target)) {
            VORN_DEBUG(LOG_EGL, "WARNING: Invalid context [%p]", context);
            api.setError(EGL_BAD_MATCH);
            return nullptr;
        }
    }
    if (!isAcceptableTarget(target)) {
        VORN_DEBUG(LOG_EGL, "WARNING: Invalid target [%x]", unsigned(target));
        api.setError(EGL_BAD_PARAMETER);
        return nullptr;
    }
    unsigned pairIndex = 0;
    GLuint level = 0;
    bool levelGiven = false;
    if (!areAcceptableAttributes(attributes, pairIndex, level, levelGiven)) {
        // Reading the list here is fine because a null list was accepted above and never reaches
        // this branch.
        VORN_DEBUG(LOG_EGL, "WARNING: Unrecognized attribute specified in attribList: %x (index %u)",
                   unsigned(attributes[2 * pairIndex]), 2 * pairIndex);
        api.setError(EGL_BAD_PARAMETER);
        return nullptr;
    }
    // GL names travel in the pointer-sized buffer argument, and the low 32 bits are the name: 0x7
    // means object 7. For a pixmap the value is not passed on; its create gets the whole handle.
    const GLuint name = GLuint(reinterpret_cast<uintptr_t>(buffer) & 0xFFFFFFFFu);
    if (target == EGL_GL_TEXTURE_2D_KHR && displayObject->hasSurfaceBoundToGLESTexture(int(name))) {
        VORN_DEBUG(LOG_EGL, "WARNING: The resource requested has an off-screen buffer bound to it [%p]", buffer);
        api.setError(EGL_BAD_ACCESS);
        return nullptr;
    }
    // A pixmap image belongs to the share group of the thread's current context.
    Context* owner = contextObject ? contextObject.get() : api.getCurrentContext();
    // Only a pixmap request can get here without an owner. The handle is tested first, so a bad
    // pixmap is reported as such even when there is no current context either.
    if (owner == nullptr) {
        if (!ImageKHRInstancePixmap::isValidPixmapHandle(*displayObject, buffer)) {
            VORN_DEBUG(LOG_EGL, "WARNING: Buffer is zero which is not allowed.");
            api.setError(EGL_BAD_PARAMETER);
            return nullptr;
        }
        VORN_DEBUG(LOG_EGL, "WARNING: Invalid context [%p]", context);
        api.setError(EGL_BAD_MATCH);
        return nullptr;
    }
    gles::IGlesContext& glesContext = owner->getGLESContext();
    // Held for the rest of the call, so the address compared in both sibling checks can't be freed
    // and reused in between.
    const std::shared_ptr<gles::ISharedContext> group = glesContext.getSharedContext();
    {
        // An early check that spares building a source for a request that is bound to fail. The
        // lock ends with this block and isn't held during the EGL and GL work below.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (isSourceEGLImageSibling(target, buffer, group.get())) {
            VORN_DEBUG(LOG_EGL, "WARNING: Target object is already an IEGLImage sibling");
            api.setError(EGL_BAD_ACCESS);
            return nullptr;
        }
    }
    std::shared_ptr<IImageKHRInstance> image;
    {
        // The block bounds the guard's life: the thread has its old binding and the source's error
        // back before the table is touched.
        ImageKhrDummyContext guard(api, glesContext);
        if (!guard.ok()) {
            api.setError(EGL_BAD_ALLOC);
            return nullptr;
        }
        const GLuint* levelPointer = levelGiven ? &level : nullptr;
        if (target == EGL_NATIVE_PIXMAP_KHR) {
            image = ImageKHRInstancePixmap::create(api, *displayObject, *owner, buffer);
        } else if (target == EGL_GL_RENDERBUFFER_KHR) {
            image = ImageKHRInstanceRenderbuffer::create(api, *displayObject, *owner, name);
        } else if (target == EGL_GL_TEXTURE_2D_KHR) {
            image = ImageKHRInstanceTexture2D::create(api, *displayObject, *owner, name, levelPointer);
        } else {
            // Only cube map faces are left, as isAcceptableTarget has turned away every other
            // target.
            image = ImageKHRInstanceTextureCubemap::create(api, *displayObject, *owner, target, name, levelPointer);
        }
    }
    if (!image) {
        // No error is set here; the one left by the source's create was kept by the guard.
        return nullptr;
    }
    void* handle = static_cast<void*>(image.get());
    std::lock_guard<std::mutex> lock(m_mutex);
    // Another thread may have made an image of the same source meanwhile.
    if (isSourceEGLImageSibling(target, buffer, group.get())) {
        VORN_DEBUG(LOG_EGL, "WARNING: Target object is already an IEGLImage sibling");
        api.setError(EGL_BAD_ACCESS);
        // The lock was declared after the image, so it is released first and the rejected image is
        // dropped outside it.
        return nullptr;
    }
    m_table[displayObject.get()][handle] = Entry{image, group};
    return handle;
}

EGLBoolean ImageManager::destroyImageKHR(EGLDisplay display, EGLImageKHR image)
{
    IApi& api = *ApiProvider::instance();
    if (!api.getEGLExtensions().isEnabled("EGL_KHR_image_base")) {
        VORN_DEBUG(LOG_EGL, "WARNING: EGL_KHR_image_base extension is not supported");
        return EGL_FALSE;
    }
    std::shared_ptr<Display> displayObject = api.getDisplayObjectFor(display);
    if (!displayObject) {
        VORN_DEBUG(LOG_EGL, "WARNING: Display [%p] is not recognized", display);
        api.setError(EGL_BAD_DISPLAY);
        return EGL_FALSE;
    }
    // As EGL answers every call on a display that is not initialised.
    if (!displayObject->isInitialized()) {
        VORN_DEBUG(LOG_EGL, "WARNING: Display [%p] is not initialized", display);
        api.setError(EGL_NOT_INITIALIZED);
        return EGL_FALSE;
    }
    std::shared_ptr<IImageKHRInstance> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto map = m_table.find(displayObject.get());
        // The default iterator only fills the gap when the display has no images. The test below
        // checks the map first and so never compares it.
        auto entry = map == m_table.end() ? decltype(map->second.end())() : map->second.find(image);
        if (map == m_table.end() || entry == map->second.end()) {
            VORN_DEBUG(LOG_EGL, "WARNING: Image [%p] is not recognized", image);
            api.setError(EGL_BAD_PARAMETER);
            return EGL_FALSE;
        }
        // This reference keeps the image alive past the erase, so that its destructor doesn't run
        // under the lock. Users that got the image from getImage keep it valid beyond this call,
        // with the destroy mark set.
        held = entry->second.image;
        held->setDestroyWasCalled();
        map->second.erase(entry);
    }
    // The last reference may go here, outside the table's lock.
    held.reset();
    return EGL_TRUE;
}

// The handle is only compared as a key and never dereferenced, so a stale or null one yields null.
// The returned copy stays usable if another thread destroys the image meanwhile.
std::shared_ptr<IImageKHRInstance> ImageManager::getImage(EGLDisplay display, EGLImageKHR image) const
{
    std::shared_ptr<Display> displayObject = ApiProvider::instance()->getDisplayObjectFor(display);
    if (!displayObject) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    auto map = m_table.find(displayObject.get());
    if (map == m_table.end()) {
        return nullptr;
    }
    auto entry = map->second.find(image);
    return entry == map->second.end() ? nullptr : entry->second.image;
}

// For callers that have no display at hand. The handle is the address of a live object, so it can
// occur under one display at most.
std::shared_ptr<IImageKHRInstance> ImageManager::getImage(EGLImageKHR image) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& display : m_table) {
        auto entry = display.second.find(image);
        if (entry != display.second.end()) {
            return entry->second.image;
        }
    }
    return nullptr;
}

std::unique_ptr<IImageManager> eglImageManagerSingleton;
std::once_flag eglImageManagerOnce;

} // namespace

IImageManager* IImageManager::instance()
{
    // call_once makes concurrent first callers wait until the manager exists, so all of them get
    // the same one.
    std::call_once(eglImageManagerOnce, [] { eglImageManagerSingleton.reset(new ImageManager); });
    return eglImageManagerSingleton.get();
}

} // namespace imagekhr
} // namespace egl
