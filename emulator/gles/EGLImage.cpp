/*
 * Ties OpenGL ES textures, renderbuffers and framebuffers to the EGL images that feed them.
 * Attaching links a target to an image; from then on writes reach the image as dirty marks, an
 * update of its siblings comes before reads, and orphaning swaps the link for a private copy. The
 * framebuffer hooks find images through the attachment points and return early while the
 * process-wide live count is zero. The implementation object has no fields: its state sits in the
 * context, the targets and the images.
 */
#include "gles/EGLImage.h"

#include "egl/imagekhr/IImageKHRInstance.h"
#include "gles/ErrorStack.h"
#include "gles/IFramebufferAttachmentPoint.h"
#include "gles/IFramebufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureUnit.h"
#include "gles/LogAndPost.h"
#include "gles/TextureObjectContainer.h"
#include "gles3x_proxy/GLES32ApiInterface.h"
#include "platform/CriticalSection.h"

#include <mutex>

namespace gles {

namespace {

// Used by both the single-object and the framebuffer paths, so each report must pass the function
// name, the line and the image pointer in this order to match %s, %i and %p.
const char* const TEXTURE_DIRTY = "GLES: (%s %i) Could not mark an IEGLImage [%p] as dirty (source: 2d texture sibling)";
const char* const RENDERBUFFER_DIRTY =
    "GLES: (%s %i) Could not mark an IEGLImage [%p] as dirty (source: renderbuffer sibling)";

class EGLImageImpl : public virtual IEGLImage {
public:
    void externalInit(IGlesContext& context) override;
    void externalDeinit(IGlesContext& context) override;
    bool attachRenderbuffer(IGlesContext& context, const std::shared_ptr<IRenderbufferObject>& renderbuffer,
                            const ImagePtr& image) override;
    bool attachTexture2d(IGlesContext& context, const std::shared_ptr<ITextureObject>& texture,
                         const ImagePtr& image) override;
    bool markDirty(IGlesContext& context, const ImagePtr& image,
                   const std::shared_ptr<IRenderbufferObject>& renderbuffer) override;
    bool markDirty(IGlesContext& context, const ImagePtr& image, const std::shared_ptr<ITextureObject>& texture) override;
    bool markFBOAttachmentsDirty(IGlesContext& context, const DirtyFlags& flags) override;
    bool orphanRenderbufferTarget(IGlesContext& context,
                                  const std::shared_ptr<IRenderbufferObject>& renderbuffer) override;
    bool orphanTextureTarget(IGlesContext& context, const std::shared_ptr<ITextureObject>& texture) override;
    bool updateFBOAttachments(IGlesContext& context, bool draw, bool read) override;
    bool updateFBOAttachment(IGlesContext& context, const IFramebufferObject& framebuffer);
};

// Builds a 1x1 texture for the context and stores it there as the default. The texel is {0, 0, 0,
// 255}, opaque black. Calls after the first do nothing while the texture or the in-progress mark
// is set.
void EGLImageImpl::externalInit(IGlesContext& context)
{
    static const unsigned char DEFAULT_TEXTURE_DATA[4] = {0x00, 0x00, 0x00, 0xFF};
    if (context.getEGLImageDefaultTextureObject() || context.isEGLImageDefaultTextureBeingInitialized()) {
        return;
    }
    // Set before any GL work, so that a nested call during the setup below returns at the check
    // above instead of making a second texture.
    context.setEGLImageDefaultTextureBeingInitialized();
    auto shared = context.getSharedContext();
    platform::CriticalSection::Lock lock(shared->getCriticalSection());
    auto previous = context.getActiveTextureUnit().getBoundTexture2D();
    // An empty unit gives 0, and binding 0 later puts back the default texture binding.
    const GLuint previousName = previous ? previous->getGLESid() : 0;
    auto& api = context.getGlesApi();
    const GLuint name = shared->getTextureObjectContainer().addEmptyHelperTextureObject();
    // Rebinds the caller's texture on every way out of the function, the failed lookup included.
    // It is declared after the lock and so destroyed before it, which means the binding is
    // restored while the critical section is still held.
    struct Restore {
        GLES32ApiInterface& api;
        GLuint name;
        ~Restore() { api.glBindTexture(GL_TEXTURE_2D, name); }
    } restore{api, previousName};
    api.glBindTexture(GL_TEXTURE_2D, name);
    api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, DEFAULT_TEXTURE_DATA);
    // The container hands out only a name; the context needs the shared pointer, which keeps the
    // object reachable for externalDeinit.
    if (auto texture = shared->getTextureObject(name)) {
        context.setEGLImageDefaultTextureObject(texture);
    } else {
        VORN_REPORT(ERROR, context, 8564, MEDIUM,
                    "GLES: (%s %i) Could not retrieve GL id for the default external texture 2D texture representation",
                    __func__, __LINE__);
    }
}

void EGLImageImpl::externalDeinit(IGlesContext& context)
{
    auto texture = context.getEGLImageDefaultTextureObject();
    if (!texture) {
        return;
    }
    const GLuint name = texture->getGLESid();
    context.getGlesApi().glDeleteTextures(1, &name);
    // Must follow the delete: a default texture left in the context would make a later
    // externalInit return early with a deleted name.
    context.clearEGLImageDefaultTextureObject();
}

// Makes the renderbuffer a target of the image under the share group's lock. The renderbuffer must
// not be null, while a null image takes the failure path: a report, GL_INVALID_OPERATION and
// false.
bool EGLImageImpl::attachRenderbuffer(IGlesContext& context, const std::shared_ptr<IRenderbufferObject>& renderbuffer,
                                      const ImagePtr& image)
{
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    // The old link goes first, since clearing after the attach would remove the new one. A failed
    // attach therefore does not bring the former image back.
    renderbuffer->clearIsEGLImageTarget(context);
    if (image && image->attachRenderbufferObject(context, renderbuffer)) {
        // Stored only once the image has accepted the target, so a refused renderbuffer never
        // points at an image that does not know it.
        renderbuffer->setIsEGLImageTarget(image);
        return true;
    }
    VORN_REPORT(ERROR, context, 8563, MEDIUM,
                "GLES: (%s %i) Could not retrieve faked renderbuffer source for specified IEGLImage instance [%p]",
                __func__, __LINE__, static_cast<void*>(image.get()));
    context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
    return false;
}

bool EGLImageImpl::attachTexture2d(IGlesContext& context, const std::shared_ptr<ITextureObject>& texture,
                                   const ImagePtr& image)
{
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    texture->clearIsEGLImageTarget(context);
    if (image && image->attachTextureObject(context, texture)) {
        texture->setIsEGLImageTarget(image);
        return true;
    }
    VORN_REPORT(ERROR, context, 8562, MEDIUM,
                "GLES: (%s %i) Could not retrieve faked 2D texture source for specified IEGLImage instance [%p]",
                __func__, __LINE__, static_cast<void*>(image.get()));
    // Recorded without override, so an earlier error that has not been popped stays the one
    // glGetError returns.
    context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
    return false;
}

// Forwards to the image, which must not be null. A refusal is reported and returned as false, with
// no result added to the error stack here.
bool EGLImageImpl::markDirty(IGlesContext& context, const ImagePtr& image,
                             const std::shared_ptr<IRenderbufferObject>& renderbuffer)
{
    if (image->markDirty(context, renderbuffer)) {
        return true;
    }
    VORN_REPORT(ERROR, context, 8534, MEDIUM, RENDERBUFFER_DIRTY, __func__, __LINE__, static_cast<void*>(image.get()));
    return false;
}

bool EGLImageImpl::markDirty(IGlesContext& context, const ImagePtr& image, const std::shared_ptr<ITextureObject>& texture)
{
    if (image->markDirty(context, texture)) {
        return true;
    }
    VORN_REPORT(ERROR, context, 8533, MEDIUM, TEXTURE_DIRTY, __func__, __LINE__, static_cast<void*>(image.get()));
    return false;
}

// Marks the images behind the draw framebuffer's attachments that a write has touched. One failed
// mark is reported and the loop goes on, so the result is true in every case.
bool EGLImageImpl::markFBOAttachmentsDirty(IGlesContext& context, const DirtyFlags& flags)
{
    if (!anyImageAlive()) {
        return true;
    }
    IFramebufferObject* framebuffer = context.getBoundDrawFramebuffer();
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    const auto points = framebuffer->getAttachmentPoints();
    for (IFramebufferAttachmentPoint* point : points) {
        const GLenum type = point->getAttachmentType();
        // Any type other than depth or stencil counts as colour. With flags {DIRTY_COLOR,
        // DIRTY_DEPTH}, GL_COLOR_ATTACHMENT0 and GL_DEPTH_ATTACHMENT take part and
        // GL_STENCIL_ATTACHMENT is skipped.
        const bool takesPart = (flags.count(DIRTY_COLOR) && type != GL_DEPTH_ATTACHMENT && type != GL_STENCIL_ATTACHMENT) ||
                               (flags.count(DIRTY_DEPTH) && type == GL_DEPTH_ATTACHMENT) ||
                               (flags.count(DIRTY_STENCIL) && type == GL_STENCIL_ATTACHMENT);
        if (!takesPart) {
            continue;
        }
        switch (point->getAttachedObjectType()) {
        case GL_NONE:
        case GL_FRAMEBUFFER_DEFAULT: break;
        case GL_TEXTURE: {
            auto texture = point->getAttachedTexture();
            ImagePtr image = texture ? texture->getEGLImageAttachedTo() : nullptr;
            if (image && !image->markDirty(context, texture)) {
                VORN_REPORT(ERROR, context, 8533, MEDIUM, TEXTURE_DIRTY, __func__, __LINE__,
                            static_cast<void*>(image.get()));
            }
            break;
        }
        case GL_RENDERBUFFER: {
            auto renderbuffer = point->getAttachedRenderbuffer();
            ImagePtr image = renderbuffer ? renderbuffer->getEGLImageAttachedTo() : nullptr;
            if (image && !image->markDirty(context, renderbuffer)) {
                VORN_REPORT(ERROR, context, 8534, MEDIUM, RENDERBUFFER_DIRTY, __func__, __LINE__,
                            static_cast<void*>(image.get()));
            }
            break;
        }
        default:
            VORN_REPORT(ERROR, context, 12324, MEDIUM, "GLES: (%s %i) Unrecognized attachment point type [%x]",
                        __func__, __LINE__, point->getAttachedObjectType());
            break;
        }
    }
    return true;
}

// Brings the images behind one framebuffer's attachments up to date. Unlike the marking above it
// stops at the first failure, so attachments after that one are not updated.
bool EGLImageImpl::updateFBOAttachment(IGlesContext& context, const IFramebufferObject& framebuffer)
{
    const auto points = framebuffer.getAttachmentPoints();
    for (IFramebufferAttachmentPoint* point : points) {
        ImagePtr image;
        switch (point->getAttachedObjectType()) {
        case GL_NONE:
        // Here continue moves the loop to the next attachment, whereas the break in the cases
        // below leaves only the switch and reaches the update.
        case GL_FRAMEBUFFER_DEFAULT: continue;
        case GL_TEXTURE: {
            auto texture = point->getAttachedTexture();
            image = texture ? texture->getEGLImageAttachedTo() : nullptr;
            break;
        }
        case GL_RENDERBUFFER: {
            auto renderbuffer = point->getAttachedRenderbuffer();
            image = renderbuffer ? renderbuffer->getEGLImageAttachedTo() : nullptr;
            break;
        }
        default:
            VORN_REPORT(ERROR, context, 12326, MEDIUM, "GLES: (%s %i) Unrecognized attachment type [%x]", __func__,
                        __LINE__, point->getAttachedObjectType());
            return false;
        }
        if (image && !image->updateSiblings(context, 0)) {
            VORN_REPORT(ERROR, context, 8568, MEDIUM,
                        "GLES: (%s %i) Could not update IEGLImage sibling which is attached to framebuffer object's "
                        "attachment point.",
                        __func__, __LINE__);
            return false;
        }
    }
    return true;
}

// Updates the draw framebuffer, the read framebuffer or both, and succeeds only if each requested
// one does. With neither requested the answer is true.
bool EGLImageImpl::updateFBOAttachments(IGlesContext& context, bool draw, bool read)
{
    if (!anyImageAlive()) {
        return true;
    }
    bool result = true;
    if (draw) {
        result = updateFBOAttachment(context, *context.getBoundDrawFramebuffer());
    }
    if (read) {
        // The call stands left of && so that the read framebuffer is updated even after the draw
        // one failed; the other way round, a false result would skip it.
        result = updateFBOAttachment(context, *context.getBoundReadFramebuffer()) && result;
    }
    return result;
}

// False means either that there was no image to leave or that the copy failed, so callers cannot
// tell the two apart by the result.
bool EGLImageImpl::orphanRenderbufferTarget(IGlesContext& context,
                                            const std::shared_ptr<IRenderbufferObject>& renderbuffer)
{
    if (!renderbuffer || !renderbuffer->getEGLImageAttachedTo()) {
        return false;
    }
    return renderbuffer->cloneAndReleaseEGLImageTarget(context);
}

bool EGLImageImpl::orphanTextureTarget(IGlesContext& context, const std::shared_ptr<ITextureObject>& texture)
{
    // EglImageTarget::cloneAndRelease uses its image without a null test, so an object with no
    // image has to be turned away before the clone.
    if (!texture || !texture->getEGLImageAttachedTo()) {
        return false;
    }
    return texture->cloneAndReleaseEGLImageTarget(context);
}

// Owns the object behind instance(); callers get a plain pointer that they must not delete.
std::unique_ptr<IEGLImage> eglImageSingleton;

} // namespace

// A function-local static exists from its first use, whatever the order of static initialization.
// It is returned by reference so that code outside this class can change the count; nothing here
// does.
std::atomic<int>& IEGLImage::liveImages()
{
    static std::atomic<int> count{0};
    return count;
}

IEGLImage* IEGLImage::instance()
{
    static std::once_flag once;
    // Threads that arrive together wait until one has built the object, so none of them gets a
    // null pointer from the line below.
    std::call_once(once, [] { eglImageSingleton.reset(new EGLImageImpl); });
    return eglImageSingleton.get();
}

} // namespace gles
