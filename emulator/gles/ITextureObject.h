/*
 * Describes textures for the ES side: a plain record for each mipmap level, and the interface
 * through which a texture's parameters, levels, EGL image and completeness are reached. A level
 * starts unspecified and is filled by one set() call, which also announces that an input of the
 * completeness rules changed. The free completeness functions take level lists and filter values
 * as arguments, so they can be asked without a texture object. Cube textures use six such lists,
 * in the order of CubeMapFaces.
 */
#pragma once
#include "gles/CompletenessInputs.h"
#include "gles/EglImagePtr.h"
#include "gles/GLESTypes.h"
#include "gles/khrdebug/ILabelable.h"

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace gles {

class IGlesContext;
class ISamplerObject;
class ITextureParameters;

// What is known of one mipmap level of one face.
class IMipmapProperties {
public:
    virtual GLuint getDepth() const = 0;
    virtual GLuint getHeight() const = 0;
    virtual GLuint getWidth() const = 0;
    virtual GLenum getInternalFormat() const = 0;
    virtual GLenum getFormat() const = 0;
    virtual GLenum getDatatype() const = 0;
    virtual bool hasBeenSpecified() const = 0;
    // Depth first, width third.
    virtual void set(GLuint depth, GLuint height, GLuint width, GLenum internalFormat, GLenum format,
                     GLenum datatype) = 0;
    virtual ~IMipmapProperties() = default;
};

// MipmapLevels holds these by value, so a freshly added element starts with zero sizes and formats
// and counts as unspecified until set() runs on it.
class MipmapProperties : public IMipmapProperties {
public:
    GLuint getDepth() const override { return m_depth; }
    GLuint getHeight() const override { return m_height; }
    GLuint getWidth() const override { return m_width; }
    GLenum getInternalFormat() const override { return m_internalFormat; }
    GLenum getFormat() const override { return m_format; }
    GLenum getDatatype() const override { return m_datatype; }
    // Separates a level that was never given from one given with zero size: after set(0, 0, 0,
    // ...) this is true although every dimension still reads 0.
    bool hasBeenSpecified() const override { return m_specified; }
    void set(GLuint depth, GLuint height, GLuint width, GLenum internalFormat, GLenum format,
             GLenum datatype) override
    {
        m_depth = depth;
        m_height = height;
        m_width = width;
        m_internalFormat = internalFormat;
        m_format = format;
        m_datatype = datatype;
        m_specified = true;
        // Comes after all the fields are stored and runs on every call, even when the new values
        // equal the old ones. A new setter for any of these fields needs the same call, or the
        // change goes unannounced.
        noteCompletenessInputChanged();
    }

private:
    GLuint m_depth = 0;
    GLuint m_height = 0;
    GLuint m_width = 0;
    GLenum m_internalFormat = 0;
    GLenum m_format = 0;
    GLenum m_datatype = 0;
    // Nothing in this class turns it back to false; a level becomes unspecified again only when a
    // fresh object takes its place.
    bool m_specified = false;
};

using MipmapLevels = std::vector<MipmapProperties>;

// The six face targets; face vector i of a texture belongs to entry i.
extern const std::array<GLenum, 6> CubeMapFaces;

bool IsCubeMapFace(GLenum target);

// Completeness of one level chain under the given filters.
bool isTextureCompleteImpl(GLenum target, const MipmapLevels& levels, GLuint baseLevel, GLuint maxLevel,
                           GLenum minFilter, GLenum magFilter, GLenum compareMode, bool immutable);

// Cube completeness of the six faces at one level.
bool isCubeCompleteImpl(GLuint level, const std::array<MipmapLevels, 6>& faces);

// The record of one texture: parameters and level descriptions, never texels.
class ITextureObject : public khrdebug::ILabelable {
public:
    using ImagePtr = EglImagePtr;

    static std::shared_ptr<ITextureObject> create(IGlesContext& context, GLuint name, GLenum target);

    ~ITextureObject() override = default;

    virtual GLuint getUniqueID() const = 0;
    virtual void setIsEGLImageTarget(const ImagePtr& image) = 0;
    virtual const ImagePtr& getEGLImageAttachedTo() const = 0;
    virtual void clearIsEGLImageTarget(IGlesContext& context) = 0;
    virtual bool cloneAndReleaseEGLImageTarget(IGlesContext& context) = 0;
    virtual GLuint getGLESid() const = 0;
    virtual ITextureParameters& getParameters() = 0;
    virtual const ITextureParameters& getParameters() const = 0;
    virtual GLenum getTextureTarget() const = 0;
    virtual void setImmutableAndClearAllMipMaps(GLuint levels) = 0;
    virtual bool isImmutable() const = 0;
    virtual GLuint getImmutableLevels() const = 0;
    virtual size_t getNumMipLevels() const = 0;
    // Hands out a reference to the level record, so a caller describes a level by calling set() on
    // the result.
    virtual IMipmapProperties& getMipLevelByTarget(GLenum target, GLuint level) = 0;
    virtual const IMipmapProperties& getMipLevelByTarget(GLenum target, GLuint level) const = 0;
    virtual bool isTextureComplete(const std::shared_ptr<const ISamplerObject>& sampler) const = 0;
    virtual ITextureParameters& getParamsofInternalTex2DofTexExtOES() = 0;
    virtual bool isCubeComplete() const = 0;
    virtual GLuint getMaxTextureSizeAtLevel(GLuint level) const = 0;
    virtual GLuint getNumSamples() const = 0;
    virtual void setNumSamples(GLuint samples) = 0;
};

} // namespace gles
