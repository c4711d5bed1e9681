#pragma once
#include "gles/GLESTypes.h"
#include "gles/TextureStateGeneration.h"

#include <memory>

namespace gles {

// Tells the host texture backend that some parameter changed since it last
// sent the whole block to the host texture.
class CoarseModificationTracker {
public:
    virtual ~CoarseModificationTracker() = default;

    bool isModified() const { return m_modified; }
    void setModified(bool modified)
    {
        if (modified) {
            markModified();
        } else {
            m_modified = false;
        }
    }
    // The generation of the share group whose contexts can bind the texture;
    // null (every group's) for a texture that an EGL image shows in other
    // groups too.
    void setGeneration(TextureGeneration* generation) { m_generation = generation; }

protected:
    // Only a block that was sent moves the generation: a commit that left
    // the flag set had the texture in none of its units, and binding it
    // there ends that commit's stamp anyway.
    void markModified()
    {
        if (!m_modified) {
            m_modified = true;
            if (m_generation) {
                m_generation->move();
            } else {
                TextureGeneration::moveEverywhere();
            }
        }
    }

private:
    bool m_modified = true;
    TextureGeneration* m_generation = nullptr;
};

// A texture's parameter block.
class ITextureParameters : public CoarseModificationTracker {
public:
    static std::unique_ptr<ITextureParameters> create();

    ~ITextureParameters() override = default;

    // Base and max level are clamped to the storage of immutable textures.
    virtual GLuint getTextureBaseLevel() const = 0;
    virtual GLenum getTextureCompareFunc() const = 0;
    virtual GLenum getTextureCompareMode() const = 0;
    virtual GLenum getTextureMagFilter() const = 0;
    virtual GLuint getTextureMaxLevel() const = 0;
    virtual float getTextureMaxLod() const = 0;
    virtual GLenum getTextureMinFilter() const = 0;
    virtual float getTextureMinLod() const = 0;
    virtual GLenum getTextureSwizzleA() const = 0;
    virtual GLenum getTextureSwizzleB() const = 0;
    virtual GLenum getTextureSwizzleG() const = 0;
    virtual GLenum getTextureSwizzleR() const = 0;
    virtual GLenum getTextureWrapR() const = 0;
    virtual GLenum getTextureWrapS() const = 0;
    virtual GLenum getTextureWrapT() const = 0;
    virtual bool isImmutableFormat() const = 0;
    virtual GLuint getImmutableLevels() const = 0;
    virtual GLenum getDepthStencilTextureMode() const = 0;
    virtual void setTextureBaseLevel(GLuint value) = 0;
    virtual void setTextureCompareFunc(GLenum value) = 0;
    virtual void setTextureCompareMode(GLenum value) = 0;
    virtual void setTextureMagFilter(GLenum value) = 0;
    virtual void setTextureMaxLevel(GLuint value) = 0;
    virtual void setTextureMaxLod(float value) = 0;
    virtual void setTextureMinFilter(GLenum value) = 0;
    virtual void setTextureMinLod(float value) = 0;
    virtual void setTextureSwizzleA(GLenum value) = 0;
    virtual void setTextureSwizzleB(GLenum value) = 0;
    virtual void setTextureSwizzleG(GLenum value) = 0;
    virtual void setTextureSwizzleR(GLenum value) = 0;
    virtual void setTextureWrapR(GLenum value) = 0;
    virtual void setTextureWrapS(GLenum value) = 0;
    virtual void setTextureWrapT(GLenum value) = 0;
    virtual void setImmutableLevels(GLuint levels) = 0;
    virtual void setDepthStencilTextureMode(GLenum value) = 0;
    // These two do not mark the block modified.
    virtual void setImageFormatCompatibilityType(GLenum value) = 0;
    virtual GLenum getImageFormatCompatibilityType() const = 0;
    virtual void setBorderColorEXT(const float* color) = 0;
    virtual void getBorderColorEXT(float (&color)[4]) const = 0;
};

} // namespace gles
