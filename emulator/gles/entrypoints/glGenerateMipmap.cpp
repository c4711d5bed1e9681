/*
 * Generates the mipmap chain of the texture bound to the active unit and keeps the emulator's
 * level records in step with it. The entry point checks the target, the bound texture and its base
 * level, detaches the texture from an EGL image where needed, and lets the backend do the work.
 * Once the backend reports success, the sizes and format of the new levels are written into the
 * records. The share group's lock covers the whole sequence.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/EGLImage.h"
#include "gles/EntrypointsShared.h"
#include "gles/IGlesContext.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureParameters.h"
#include "gles/ITextureUnit.h"
#include "gles/LoggingManager.h"
#include "gles/TexEntrypointsShared.h"
#include "gles/entrypoints/glTexImageShared.h"
#include "gles/gl33backend/IAPIBackend.h"
#include "platform/CriticalSection.h"

#include <algorithm>
#include <cmath>

namespace gles {

namespace {

// These formats skip the renderable and filterable tests in glGenerateMipmap, which are asked of
// sized formats.
bool isUnsizedMipmapFormat(GLenum f)
{
    return f == GL_RGB || f == GL_RGBA || f == GL_LUMINANCE_ALPHA || f == GL_LUMINANCE || f == GL_ALPHA;
}

// Records GL_INVALID_ENUM itself on failure, so the caller just returns. The array targets need a
// context type of 30 or more, while GL_TEXTURE_3D passes for every type.
bool mipmapTargetValid(IGlesContext& context, GLenum target)
{
    const bool es2 = context.getType() <= 29;
    const bool valid = target == GL_TEXTURE_2D || target == GL_TEXTURE_CUBE_MAP || target == GL_TEXTURE_3D
                       || (!es2 && (target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY));
    if (!valid) {
        glErrorAndLog(context, GL_INVALID_ENUM, "Target is invalid",
                      es2 ? "areArgumentsValidForGLES20" : "areArgumentsValidForGLES30", __LINE__);
    }
    return valid;
}

// Rebuilds the level sizes by halving from the base level. The caller must have made sure that
// base is below the number of levels and that no dimension is 0: the logarithm of 0 has no usable
// value, and a texture with no levels would wrap the unsigned subtraction.
void recordGeneratedLevels(ITextureObject& texture, GLenum target, GLuint base)
{
    // Levels are looked up by face for cube maps, so the positive X face stands for all six; cube
    // completeness, checked by the caller, means they agree in size and format.
    const GLenum first = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : target;
    const IMipmapProperties& record = texture.getMipLevelByTarget(first, base);
    const GLenum internalformat = record.getInternalFormat();
    GLuint w = record.getWidth();
    GLuint h = record.getHeight();
    GLuint d = record.getDepth();
    GLuint largest = std::max(w, h);
    // Depth adds to the chain length for 3D textures only. In array textures it counts layers,
    // which keep their number on every level.
    if (target == GL_TEXTURE_3D) {
        largest = std::max(largest, d);
    }
    // The level count comes from the largest side. A 256x64 2D texture with base 0 has log2(256) =
    // 8, so last is 8: level 1 is 128x32, level 6 is 4x1 and level 8 is 1x1.
    GLuint last = base + static_cast<GLuint>(std::floor(std::log2(static_cast<double>(largest))));
    // The application's maximum level cuts the chain short. Raising the result back to base covers
    // a maximum below it: last then equals base and the loop writes nothing.
    last = std::max(std::min(last, texture.getParameters().getTextureMaxLevel()), base);
    // Never past the records the texture keeps.
    last = std::min<GLuint>(last, static_cast<GLuint>(texture.getNumMipLevels()) - 1);
    for (GLuint level = base + 1; level <= last; ++level) {
        // Each side stops at 1 while the longer one goes on shrinking; plain halving would turn it
        // into 0.
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        if (target == GL_TEXTURE_3D) {
            d = std::max(1u, d / 2);
        }
        if (target == GL_TEXTURE_CUBE_MAP) {
            // The six face enums are consecutive, which lets the loop count through them.
            for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face) {
                texture.getMipLevelByTarget(face, level).set(d, h, w, internalformat, 0, 0);
            }
        } else {
            texture.getMipLevelByTarget(target, level).set(d, h, w, internalformat, 0, 0);
        }
    }
}

} // namespace

void GLES32Api::glGenerateMipmap(GLenum target)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGenerateMipmap(target=[%x])", __func__, __LINE__, target);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (!mipmapTargetValid(m_context, target)) {
        return;
    }
    const char* checks = "areArgumentsValid";
    const std::shared_ptr<ITextureObject> texture = m_context.getActiveTextureUnit().getBoundTexture(target);
    if (!texture) {
        return;
    }
    if (target == GL_TEXTURE_CUBE_MAP && !texture->isCubeComplete()) {
        glErrorAndLog(m_context, GL_INVALID_OPERATION,
                      "Target is GL_TEXTURE_CUBE_MAP but currently bound texture is not cube complete", checks,
                      __LINE__);
        return;
    }
    // The base level is a texture parameter set by the application, so it is compared with the
    // number of levels before it is used to fetch a record.
    const GLuint base = texture->getParameters().getTextureBaseLevel();
    if (base >= texture->getNumMipLevels()) {
        glErrorAndLog(m_context, GL_INVALID_OPERATION, "Base mip level is too high", checks, __LINE__);
        return;
    }
    const IMipmapProperties& record =
        texture->getMipLevelByTarget(target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : target, base);
    if (!record.hasBeenSpecified()) {
        // Passes GL_NO_ERROR, unlike the checks around it, so an unspecified base level ends the
        // call without an error code.
        glErrorAndLog(m_context, GL_NO_ERROR, "Base level mipmaps have not been specified", checks, __LINE__);
        return;
    }
    const GLenum internalformat = record.getInternalFormat();
    if (isCompressedInternalFormat(internalformat)) {
        glErrorAndLog(m_context, GL_INVALID_OPERATION, "Internal format at base level is compressed", checks,
                      __LINE__);
        return;
    }
    // Unsized formats are accepted as they are. A sized one has to pass two steps: being a known
    // sized format, then being both color-renderable and texture-filterable.
    if (!isUnsizedMipmapFormat(internalformat)) {
        if (!isSizedTextureInternalFormat(internalformat)) {
            glErrorAndLog(m_context, GL_INVALID_OPERATION,
                          "Internal format must either be unsized, or sized, color-renderable and texture-filterable",
                          checks, __LINE__);
            return;
        }
        if (!isSizedTextureInternalFormatColorRenderable(internalformat)
            || !isSizedTextureInternalFormatTextureFilterable(internalformat)) {
            glErrorAndLog(m_context, GL_INVALID_OPERATION,
                          "Sized internal format must be color-renderable and texture-filterable", checks, __LINE__);
            return;
        }
    }
    // An empty base level has nothing to reduce and is no error. Leaving here also keeps a size of
    // 0 away from the logarithm in recordGeneratedLevels.
    if (record.getWidth() == 0 || record.getHeight() == 0 || record.getDepth() == 0) {
        return;
    }
    if (target == GL_TEXTURE_2D || target == GL_TEXTURE_CUBE_MAP) {
        // New levels are new storage: a target of an EGL image leaves it with its picture first.
        IEGLImage::instance()->orphanTextureTarget(m_context, texture);
    }
    const GLenum result =
        runBackendHook(m_context, [&] { return IAPIBackend::instance()->onGLESGenerateMipmap(m_context, target); });
    // On failure the level records stay as they were, because they are written only after this
    // test.
    if (result != GL_NO_ERROR) {
        reportUploadFailure(m_context, result, "onGLESGenerateMipmap", true);
        return;
    }
    recordGeneratedLevels(*texture, target, base);
    // Comes after the records are updated, so that it works with the new levels and not the old
    // ones.
    m_context.areFramebuffersComplete();
}

} // namespace gles
