/*
 * Implements the GL texture object: its level records, parameters and EGL image link, and the
 * rules that decide whether it is complete. The constructor fixes the number of levels and faces
 * from the target and the context's size limits, but the records appear only when the mutable
 * level accessor is first called. Completeness checks read them through levelsOf, which supplies
 * unspecified levels until then, and combine them with filter settings from the texture or a
 * sampler. A cube map must pass a test for each face and then a comparison across all six.
 */
#include "gles/ITextureObject.h"

#include "egl/imagekhr/IImageKHRInstance.h"
#include "gles/EglImageTarget.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/ISamplerObject.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureParameters.h"
#include "gles/NamePool.h"
#include "gles/TextureFormatPredicates.h"

#include <algorithm>
#include <cmath>

namespace gles {

// Listed in the order of the enum values, so that index i here is also the index of that face's
// vector in m_levels. The completeness loop relies on both orders agreeing.
const std::array<GLenum, 6> CubeMapFaces = {
    GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
    GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
};

bool IsCubeMapFace(GLenum target)
{
    return target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
}

namespace {

// Rounds down, so 5 gives 2; both 0 and 1 give 0.
GLuint floorLog2(GLuint value)
{
    GLuint result = 0;
    while (value > 1) {
        value >>= 1;
        ++result;
    }
    return result;
}

GLuint halved(GLuint size, GLuint times)
{
    // A level never shrinks below 1. Shifting a 32-bit value by 32 or more is undefined in C++, so
    // such counts are treated as a size of 0 before the lower limit applies.
    return std::max<GLuint>(1, times >= 32 ? 0 : size >> times);
}

// Depth formats have no row in the sized colour table, so the filterable lookup cannot judge them
// and the completeness test needs this list.
bool isDepthFormat(GLenum format)
{
    switch (format) {
    case GL_DEPTH_COMPONENT16:
    case GL_DEPTH_COMPONENT24:
    case GL_DEPTH_COMPONENT32F:
    case GL_DEPTH24_STENCIL8:
    case GL_DEPTH32F_STENCIL8:
        return true;
    default:
        return false;
    }
}

// GL_NEAREST_MIPMAP_LINEAR does not count as nearest, because it blends between two levels.
bool isNearestFiltering(GLenum minFilter, GLenum magFilter)
{
    return magFilter == GL_NEAREST && (minFilter == GL_NEAREST || minFilter == GL_NEAREST_MIPMAP_NEAREST);
}

// Levels per vector for a target, from the context's size limits.
GLuint levelCount(GLint limit)
{
    // Before the limits are read they are 0; such a texture still has one level.
    return limit < 1 ? 1 : floorLog2(static_cast<GLuint>(limit)) + 1;
}

} // namespace

// Judges one vector of levels, either a whole texture or a single cube face. Sizes are checked
// first, then whether the base level's format allows the chosen filtering.
bool isTextureCompleteImpl(GLenum target, const MipmapLevels& levels, GLuint baseLevel, GLuint maxLevel,
                           GLenum minFilter, GLenum magFilter, GLenum compareMode, bool immutable)
{
    if (baseLevel >= levels.size()) {
        return false;
    }
    const MipmapProperties& base = levels[baseLevel];
    // Immutable textures skip the size checks altogether; the filtering rules further down still
    // apply to them.
    if (!immutable) {
        const GLuint w = base.getWidth();
        const GLuint h = base.getHeight();
        const GLuint d = base.getDepth();
        if (w == 0 || h == 0 || d == 0) {
            return false;
        }
        // Only a mipmapping min filter reads beyond the base level, so with GL_NEAREST or
        // GL_LINEAR the other levels may be missing or mismatched.
        if (minFilter != GL_NEAREST && minFilter != GL_LINEAR) {
            if (baseLevel > maxLevel) {
                return false;
            }
            // An array's depth is its layer count, which no level halves.
            const bool layered = target == GL_TEXTURE_2D_ARRAY;
            GLuint largest = std::max(w, h);
            if (!layered) {
                largest = std::max(largest, d);
            }
            // An 8x4 base needs three more levels, 4x2, 2x1 and 1x1, because floorLog2(8) is 3. A
            // lower maximum level ends the chain earlier.
            const GLuint last = std::min(baseLevel + floorLog2(largest), maxLevel);
            for (GLuint level = baseLevel + 1; level <= last; ++level) {
                if (level >= levels.size()) {
                    return false;
                }
                const GLuint k = level - baseLevel;
                const MipmapProperties& mip = levels[level];
                if (mip.getWidth() != halved(w, k) || mip.getHeight() != halved(h, k)
                    || mip.getDepth() != (layered ? d : halved(d, k))
                    || mip.getInternalFormat() != base.getInternalFormat()) {
                    return false;
                }
            }
        }
    }
    // Nearest filtering works with every format, so this returns before the format rules.
    if (isNearestFiltering(minFilter, magFilter)) {
        return true;
    }
    const GLenum format = base.getInternalFormat();
    // The order of the two calls matters: the filterable query throws for a format that is not in
    // the sized table.
    if (isSizedTextureInternalFormat(format) && !isSizedTextureInternalFormatTextureFilterable(format)) {
        return false;
    }
    if (isDepthFormat(format)) {
        // Depth data filtered other than by nearest is complete only when comparison is on.
        return compareMode != GL_NONE;
    }
    return true;
}

// Compares a single level across the faces. The sizes of all six vectors are checked first, so the
// indexing below stays in range.
bool isCubeCompleteImpl(GLuint level, const std::array<MipmapLevels, 6>& faces)
{
    for (const MipmapLevels& face : faces) {
        if (level >= face.size()) {
            return false;
        }
    }
    const MipmapProperties& first = faces[0][level];
    if (!first.hasBeenSpecified() || first.getHeight() != first.getWidth()) {
        return false;
    }
    // The first face is known to be square here, so comparing both width and height with its
    // height is enough to make all faces square and equal.
    for (size_t i = 1; i < faces.size(); ++i) {
        const MipmapProperties& face = faces[i][level];
        if (!face.hasBeenSpecified() || face.getHeight() != first.getHeight() || face.getWidth() != first.getHeight()
            || face.getInternalFormat() != first.getInternalFormat()) {
            return false;
        }
    }
    return true;
}

class TextureObject : public ITextureObject {
public:
    TextureObject(IGlesContext& context, GLuint name, GLenum target)
        : m_glesName(name), m_target(target), m_parameters(ITextureParameters::create())
    {
        context.getSharedContext()->getNamePool().get(NamePool::TEXTURE_UNIQUE_ID, 1, &m_uniqueId);
        // Hands over the address of the shared context's counter, not a copy of its value, so the
        // counter has to outlive its use by the parameters.
        m_parameters->setGeneration(&context.getSharedContext()->textureGeneration());

        const IImplementationDependentValues& limits = context.getImplementationDependentConstants();
        switch (target) {
        case GL_TEXTURE_2D:
        case GL_TEXTURE_2D_MULTISAMPLE:
        case GL_TEXTURE_2D_MULTISAMPLE_ARRAY:
        case GL_TEXTURE_2D_ARRAY:
            // A limit of 4096 gives 13 levels, from 4096 down to 1.
            m_levelCount = levelCount(limits.getMaxTextureSize());
            break;
        case GL_TEXTURE_3D:
            m_levelCount = levelCount(limits.getMax3dTextureSize());
            break;
        case GL_TEXTURE_CUBE_MAP:
        case GL_TEXTURE_CUBE_MAP_ARRAY:
            m_levelCount = levelCount(limits.getMaxCubeMapTextureSize());
            // Both cube targets keep one vector per face; other targets use only the first.
            m_faceCount = m_levels.size();
            break;
        case GL_TEXTURE_BUFFER:
        case GL_TEXTURE_EXTERNAL_OES:
            m_levelCount = 1;
            break;
        // An unlisted target keeps a level count of 0, so the completeness queries return false
        // for it.
        default:
            break;
        }

        // This target has a single level, so its min filter must start as one that does not ask
        // for mipmaps.
        if (target == GL_TEXTURE_EXTERNAL_OES) {
            m_parameters->setTextureMinFilter(GL_LINEAR);
            m_parameters->setTextureWrapS(GL_CLAMP_TO_EDGE);
            m_parameters->setTextureWrapT(GL_CLAMP_TO_EDGE);
        }
    }

    void setLabel(const std::string& label) override { m_label = khrdebug::truncateLabel(label); }
    const std::string& getLabel() const override { return m_label; }
    GLuint getUniqueID() const override { return m_uniqueId; }
    void setIsEGLImageTarget(const ImagePtr& image) override { m_image.set(image); }
    const ImagePtr& getEGLImageAttachedTo() const override { return m_image.get(); }
    void clearIsEGLImageTarget(IGlesContext& context) override { m_image.clear(context, *this); }
    bool cloneAndReleaseEGLImageTarget(IGlesContext& context) override
    {
        return m_image.cloneAndRelease(context, *this);
    }

    GLuint getGLESid() const override { return m_glesName; }
    ITextureParameters& getParameters() override { return *m_parameters; }
    const ITextureParameters& getParameters() const override { return *m_parameters; }
    GLenum getTextureTarget() const override { return m_target; }

    void setImmutableAndClearAllMipMaps(GLuint levels) override
    {
        m_parameters->setImmutableLevels(levels);
        for (MipmapLevels& face : m_levels) {
            // Overwrites the records in place. Vectors that have not been made yet are empty and
            // stay so, which means this call does not create any level records.
            std::fill(face.begin(), face.end(), MipmapProperties());
        }
        noteCompletenessInputChanged();
    }

    bool isImmutable() const override { return m_parameters->isImmutableFormat(); }
    GLuint getImmutableLevels() const override { return m_parameters->getImmutableLevels(); }
    size_t getNumMipLevels() const override { return m_levelCount; }

    // Calling this, even just to read, creates the records of all faces. The vectors are sized
    // once and never resized afterwards, so returned references stay valid as long as the texture
    // does. The level must be below getNumMipLevels().
    IMipmapProperties& getMipLevelByTarget(GLenum target, GLuint level) override
    {
        if (!levelsMade()) {
            for (size_t face = 0; face < m_faceCount; ++face) {
                m_levels[face].resize(m_levelCount);
            }
        }
        return m_levels[vectorOf(target)][level];
    }

    const IMipmapProperties& getMipLevelByTarget(GLenum target, GLuint level) const override
    {
        return levelsOf(vectorOf(target))[level];
    }

    bool isTextureComplete(const std::shared_ptr<const ISamplerObject>& sampler) const override
    {
        const GLuint base = m_parameters->getTextureBaseLevel();
        const GLuint max = m_parameters->getTextureMaxLevel();
        // Must come before the format lookup below, which indexes the base level without a range
        // check.
        if (base >= getNumMipLevels()) {
            return false;
        }
        // A sampler replaces the texture's own filters and compare mode together; base and maximum
        // level still come from the texture.
        const GLenum minFilter = sampler ? sampler->getTextureMinFilter() : m_parameters->getTextureMinFilter();
        const GLenum magFilter = sampler ? sampler->getTextureMagFilter() : m_parameters->getTextureMagFilter();
        const GLenum compareMode = sampler ? sampler->getTextureCompareMode() : m_parameters->getTextureCompareMode();
        const bool immutable = isImmutable();

        // Stencil sampling needs nearest filtering of the texture itself,
        // whatever sampler is bound.
        if (getMipLevelByTarget(m_target, base).getFormat() == GL_STENCIL_INDEX
            && !isNearestFiltering(m_parameters->getTextureMinFilter(), m_parameters->getTextureMagFilter())) {
            return false;
        }
        if (m_target != GL_TEXTURE_CUBE_MAP) {
            return isTextureCompleteImpl(m_target, levelsOf(0), base, max, minFilter, magFilter, compareMode,
                                         immutable);
        }
        // The faces are tested one by one for their mipmap chains; whether they agree with each
        // other is left to isCubeCompleteImpl at the base level.
        for (size_t face = 0; face < CubeMapFaces.size(); ++face) {
            if (!isTextureCompleteImpl(CubeMapFaces[face], levelsOf(face), base, max, minFilter, magFilter,
                                       compareMode, immutable)) {
                return false;
            }
        }
        // No face of a texture without level records has been specified.
        return levelsMade() && isCubeCompleteImpl(base, m_levels);
    }

    ITextureParameters& getParamsofInternalTex2DofTexExtOES() override
    {
        // Needs an attached EGL image that has an internal 2D texture, since both are dereferenced
        // directly.
        return m_image.get()->getInternalTexture2D()->getParameters();
    }

    bool isCubeComplete() const override
    {
        GLuint level = m_parameters->getTextureBaseLevel();
        if (isImmutable()) {
            // An immutable texture has no levels beyond its allocated ones: a base level of 5 with
            // 3 immutable levels is checked at level 2.
            level = std::min(level, getImmutableLevels() - 1);
        }
        if (level >= getNumMipLevels()) {
            return false;
        }
        return levelsMade() && isCubeCompleteImpl(level, m_levels);
    }

    GLuint getMaxTextureSizeAtLevel(GLuint level) const override
    {
        if (m_target == GL_TEXTURE_EXTERNAL_OES) {
            return 0;
        }
        // The largest size halves with each level: 13 levels give 4096 at level 0 and 1024 at
        // level 2. The level must be below the level count, as the subtraction is unsigned.
        return 1u << (getNumMipLevels() - 1 - level);
    }

    GLuint getNumSamples() const override { return m_samples; }
    void setNumSamples(GLuint samples) override { m_samples = samples; }

private:
    static size_t vectorOf(GLenum target)
    {
        // The face enums are consecutive, so GL_TEXTURE_CUBE_MAP_NEGATIVE_Y gives 3. Other
        // targets, GL_TEXTURE_CUBE_MAP itself included, map to the first vector.
        return IsCubeMapFace(target) ? target - GL_TEXTURE_CUBE_MAP_POSITIVE_X : 0;
    }

    // Level records are made on the first write through the mutable
    // accessor: most textures of a context, every unit's default ones above
    // all, are never given a level. Until then reads see unspecified levels,
    // and never make them, so readers on other threads write nothing.
    bool levelsMade() const { return m_levels[0].size() == m_levelCount; }
    const MipmapLevels& levelsOf(size_t face) const
    {
        // As many levels as any size limit can give.
        static const MipmapLevels unspecified(32);
        // A face that the target does not have yields its own empty vector, so size checks fail on
        // it instead of finding unspecified levels.
        return levelsMade() || face >= m_faceCount ? m_levels[face] : unspecified;
    }

    GLuint m_uniqueId = 0;
    EglImageTarget m_image;
    GLuint m_glesName;
    GLenum m_target;
    std::unique_ptr<ITextureParameters> m_parameters;
    std::array<MipmapLevels, 6> m_levels;
    size_t m_levelCount = 0;
    size_t m_faceCount = 1;
    GLuint m_samples = 0;
    std::string m_label;
};

std::shared_ptr<ITextureObject> ITextureObject::create(IGlesContext& context, GLuint name, GLenum target)
{
    return std::make_shared<TextureObject>(context, name, target);
}

} // namespace gles
