/*
 * State interface for a sampler object, with one getter and setter per parameter. While a sampler
 * is bound to a texture unit, GL uses its values in place of the texture's own, so these have to
 * be read instead of the texture's there. Enum parameters are GLenum and the LOD limits float, so
 * integer entry points convert before calling.
 */
#pragma once
#include "gles/GLESTypes.h"
#include "gles/khrdebug/ILabelable.h"

#include <memory>

namespace gles {

// The sampling state that glSamplerParameter* sets.
class ISamplerObject : public khrdebug::ILabelable {
public:
    static std::shared_ptr<ISamplerObject> create(GLuint name);

    ~ISamplerObject() override = default;
    virtual GLenum getTextureCompareFunc() const = 0;
    virtual GLenum getTextureCompareMode() const = 0;
    virtual GLenum getTextureMagFilter() const = 0;
    virtual GLenum getTextureMinFilter() const = 0;
    virtual GLenum getTextureWrapR() const = 0;
    virtual GLenum getTextureWrapS() const = 0;
    virtual GLenum getTextureWrapT() const = 0;
    virtual float getTextureMaxLod() const = 0;
    virtual float getTextureMinLod() const = 0;
    virtual GLuint getId() const = 0;
    virtual void setTextureCompareFunc(GLenum value) = 0;
    virtual void setTextureCompareMode(GLenum value) = 0;
    virtual void setTextureMagFilter(GLenum value) = 0;
    virtual void setTextureMaxLod(float value) = 0;
    virtual void setTextureMinFilter(GLenum value) = 0;
    virtual void setTextureMinLod(float value) = 0;
    virtual void setTextureWrapR(GLenum value) = 0;
    virtual void setTextureWrapS(GLenum value) = 0;
    virtual void setTextureWrapT(GLenum value) = 0;
    // Takes a bare pointer, so the compiler cannot check that four floats are behind it, as it
    // does for the getter's array reference. The colour matters only where a wrap mode is
    // clamp-to-border.
    virtual void setBorderColorEXT(const float* color) = 0;
    virtual void getBorderColorEXT(float (&color)[4]) const = 0;
};

} // namespace gles
