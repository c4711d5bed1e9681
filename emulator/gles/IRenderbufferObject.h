/*
 * Record interface for a renderbuffer: its two names, its size, format and sample count, the bits
 * per channel, and the EGL image it may be a target of. Each storage value has its own setter, so
 * a storage change has to set all of them, or the record mixes old and new storage.
 */
#pragma once
#include "gles/EglImagePtr.h"
#include "gles/GLESTypes.h"
#include "gles/khrdebug/ILabelable.h"

#include <memory>

namespace gles {

class IGlesContext;

// The record of one renderbuffer: its names and storage description.
class IRenderbufferObject : public khrdebug::ILabelable {
public:
    using ImagePtr = EglImagePtr;

    // Both names are GLuint and may differ, unlike those of programs and shaders; swapping the
    // arguments compiles silently.
    static std::shared_ptr<IRenderbufferObject> create(GLuint glName, GLuint glesName);

    ~IRenderbufferObject() override = default;
    virtual void setIsEGLImageTarget(const ImagePtr& image) = 0;
    // A reference, not a copy: code that goes on to clear or replace the image should take its own
    // ImagePtr first.
    virtual const ImagePtr& getEGLImageAttachedTo() const = 0;
    virtual void clearIsEGLImageTarget(IGlesContext& context) = 0;
    virtual bool cloneAndReleaseEGLImageTarget(IGlesContext& context) = 0;
    // Sizes are in bits: for GL_DEPTH24_STENCIL8 the depth size is 24 and the stencil size 8.
    virtual GLint getAlphaSize() const = 0;
    virtual GLint getBlueSize() const = 0;
    virtual GLint getDepthSize() const = 0;
    virtual GLuint getGlId() const = 0;
    virtual GLuint getGlesId() const = 0;
    virtual GLint getGreenSize() const = 0;
    virtual bool hasBeenBound() const = 0;
    virtual GLuint getHeight() const = 0;
    virtual GLint getInternalFormat() const = 0;
    virtual GLint getRedSize() const = 0;
    virtual GLint getSamples() const = 0;
    virtual GLint getStencilSize() const = 0;
    virtual GLuint getWidth() const = 0;
    virtual void setHasBeenBound() = 0;
    virtual void setAlphaSize(GLint size) = 0;
    virtual void setBlueSize(GLint size) = 0;
    virtual void setDepthSize(GLint size) = 0;
    virtual void setGreenSize(GLint size) = 0;
    virtual void setHeight(GLuint height) = 0;
    virtual void setInternalFormat(GLint format) = 0;
    virtual void setRedSize(GLint size) = 0;
    virtual void setSamples(GLint samples) = 0;
    virtual void setStencilSize(GLint size) = 0;
    virtual void setWidth(GLuint width) = 0;
};

} // namespace gles
