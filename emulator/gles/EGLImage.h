#pragma once
#include "gles/GLESTypes.h"

#include <atomic>
#include <memory>
#include <set>

namespace egl {
namespace imagekhr {
class IImageKHRInstance;
}
} // namespace egl

namespace gles {

class IGlesContext;
class IFramebufferObject;
class IRenderbufferObject;
class ITextureObject;

// What the OpenGL ES entry points tell the EGL-image machinery: targets
// made and orphaned, siblings written and about to be read, and the
// per-context default texture of external samplers.
class IEGLImage {
public:
    enum DirtyFlag : int32_t { DIRTY_COLOR = 0, DIRTY_DEPTH = 1, DIRTY_STENCIL = 2 };
    using DirtyFlags = std::set<DirtyFlag>;
    using ImagePtr = std::shared_ptr<egl::imagekhr::IImageKHRInstance>;

    static IEGLImage* instance();
    // Whether any EGL image lives in the process: the per-draw hooks return
    // at once while none does.
    static bool anyImageAlive() { return liveImages().load(std::memory_order_relaxed) != 0; }
    static std::atomic<int>& liveImages();
    // The attachments a clear or blit of `mask` writes.
    static DirtyFlags dirtyFlagsOfMask(GLbitfield mask)
    {
        DirtyFlags flags;
        if (mask & GL_COLOR_BUFFER_BIT)
            flags.insert(DIRTY_COLOR);
        if (mask & GL_DEPTH_BUFFER_BIT)
            flags.insert(DIRTY_DEPTH);
        if (mask & GL_STENCIL_BUFFER_BIT)
            flags.insert(DIRTY_STENCIL);
        return flags;
    }

    virtual ~IEGLImage() = default;
    virtual void externalInit(IGlesContext& context) = 0;
    virtual void externalDeinit(IGlesContext& context) = 0;
    virtual bool attachRenderbuffer(IGlesContext& context, const std::shared_ptr<IRenderbufferObject>& renderbuffer,
                                    const ImagePtr& image) = 0;
    virtual bool attachTexture2d(IGlesContext& context, const std::shared_ptr<ITextureObject>& texture,
                                 const ImagePtr& image) = 0;
    virtual bool markDirty(IGlesContext& context, const ImagePtr& image,
                           const std::shared_ptr<IRenderbufferObject>& renderbuffer) = 0;
    virtual bool markDirty(IGlesContext& context, const ImagePtr& image,
                           const std::shared_ptr<ITextureObject>& texture) = 0;
    virtual bool markFBOAttachmentsDirty(IGlesContext& context, const DirtyFlags& flags) = 0;
    virtual bool orphanRenderbufferTarget(IGlesContext& context,
                                          const std::shared_ptr<IRenderbufferObject>& renderbuffer) = 0;
    virtual bool orphanTextureTarget(IGlesContext& context, const std::shared_ptr<ITextureObject>& texture) = 0;
    virtual bool updateFBOAttachments(IGlesContext& context, bool draw, bool read) = 0;
};

} // namespace gles
