#include "gles/EglImageTarget.h"

#include "egl/imagekhr/IImageKHRInstance.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ITextureObject.h"
#include "gles/LogAndPost.h"

namespace gles {

namespace {

// The image tells its two kinds of target apart by overload.
template <class Target>
void detach(EglImageTarget::ImagePtr& image, IGlesContext& context, Target& target)
{
    if (image) {
        image->detachTarget(context, target);
        image.reset();
        TextureGeneration::moveEverywhere();
    }
}

template <class Target>
bool cloneAndDrop(EglImageTarget::ImagePtr& stored, IGlesContext& context, Target& target)
{
    EglImageTarget::ImagePtr image = std::move(stored);
    stored.reset();
    TextureGeneration::moveEverywhere();
    // The image forgets the target too: an orphan must not receive later
    // pictures of its former siblings over its own content.
    image->detachTarget(context, target);
    if (image->clone(context, target)) {
        return true;
    }
    // Textures report with the renderbuffer wording too.
    static const char* const message = "GLES: (%s %i) Could not clone source renderbuffer object";
    VORN_REPORT(ERROR, context, 0x2111, MEDIUM, message, "cloneAndReleaseEGLImageTarget", __LINE__);
    return false;
}

} // namespace

void EglImageTarget::clear(IGlesContext& context, ITextureObject& target) { detach(m_image, context, target); }
void EglImageTarget::clear(IGlesContext& context, IRenderbufferObject& target) { detach(m_image, context, target); }

bool EglImageTarget::cloneAndRelease(IGlesContext& context, ITextureObject& target)
{
    return cloneAndDrop(m_image, context, target);
}

bool EglImageTarget::cloneAndRelease(IGlesContext& context, IRenderbufferObject& target)
{
    return cloneAndDrop(m_image, context, target);
}

} // namespace gles
