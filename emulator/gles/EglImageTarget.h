#pragma once
#include "gles/EglImagePtr.h"
#include "gles/TextureStateGeneration.h"

namespace gles {

class IGlesContext;
class IRenderbufferObject;
class ITextureObject;

// The EGL image that feeds a texture or a renderbuffer, and the two ways
// such an object leaves it.
class EglImageTarget {
public:
    using ImagePtr = EglImagePtr;

    // A unit's desktop 2D binding may follow the image of its external
    // texture: the next commit of every context looks again.
    void set(const ImagePtr& image)
    {
        m_image = image;
        TextureGeneration::moveEverywhere();
    }
    const ImagePtr& get() const { return m_image; }

    // Tells the image that the target leaves it and drops it; nothing
    // happens without an image.
    void clear(IGlesContext& context, ITextureObject& target);
    void clear(IGlesContext& context, IRenderbufferObject& target);

    // Drops the image first and then has it give the target a private copy
    // of its content; the image is not told that the target left. A failed
    // copy is logged and posted.
    bool cloneAndRelease(IGlesContext& context, ITextureObject& target);
    bool cloneAndRelease(IGlesContext& context, IRenderbufferObject& target);

private:
    ImagePtr m_image;
};

} // namespace gles
