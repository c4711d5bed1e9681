#include "gles3x_proxy/GLES32Api.h"

#include "gles/EGLImage.h"
#include "gles/EntrypointsShared.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureUnit.h"
#include "gles/LoggingManager.h"
#include "gles/PixelFormatTables.h"
#include "gles/TexEntrypointsShared.h"
#include "gles/entrypoints/glTexImageShared.h"
#include "gles/gl33backend/IAPIBackend.h"
#include "platform/CriticalSection.h"

#include <algorithm>

namespace gles {

namespace {

bool contains(const InternalFormatList& list, GLenum f)
{
    return std::find(list.begin(), list.end(), f) != list.end();
}

bool acceptedCompressedFormat(ContextType type, GLenum f)
{
    if (f == GL_ETC1_RGB8_OES || contains(validOES_compressed_paletted_textureInternalFormats, f)) {
        return true;
    }
    return type > 29
           && (contains(validGLES30CompressedInternalFormats, f)
               || contains(validKHR_texture_compression_astc_ldrInternalFormats, f));
}

const char* const IMAGE_SIZE_TEXT = "imageSize is not consistent with the format, dimensions and contents of the "
                                    "specfied compressed image data";

bool negativesValid(IGlesContext& context, GLint border, GLint level, GLsizei width, GLsizei height, GLsizei depth)
{
    const struct {
        bool bad;
        const char* text;
    } checks[] = {{border != 0, "Border must be zero"},
                  {level < 0, "Level must be zero or positive"},
                  {width < 0, "Width cannot be less than zero"},
                  {height < 0, "Height cannot be less than zero"},
                  {depth < 0, "Depth cannot be less than zero"}};
    for (const auto& c : checks) {
        if (c.bad) {
            glErrorAndLog(context, GL_INVALID_VALUE, c.text, "areArgumentsValid", __LINE__);
            return false;
        }
    }
    return true;
}

} // namespace

void GLES32Api::glCompressedTexImage2D(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                                       GLsizei height, GLint border, GLsizei imageSize, const GLvoid* data)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glCompressedTexImage2D(target=[%x] level=[%d] internalformat=[%x] width=[%d] "
               "height=[%d] border=[%d] imageSize=[%d] data=[%p])",
               __func__, __LINE__, target, level, internalformat, width, height, border, imageSize, data);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    const char* checks = "areArgumentsValid";
    const bool face = isCubeMapFaceTarget(target);
    if (target != GL_TEXTURE_2D && !face) {
        glErrorAndLog(m_context, GL_INVALID_ENUM, "Target is invalid", checks, __LINE__);
        return;
    }
    if (!negativesValid(m_context, border, level, width, height, 0)) {
        return;
    }
    const bool es2 = m_context.getType() <= 29;
    if (!acceptedCompressedFormat(m_context.getType(), internalformat)) {
        glErrorAndLog(m_context, GL_INVALID_ENUM, "Internalformat is invalid",
                      es2 ? "areArgumentsValidForGLES20" : "areArgumentsValidForGLES30", __LINE__);
        return;
    }
    if (!es2
        && !isValidBoundPixelUnpackBufferForCompressedImageSize(m_context, imageSize, data,
                                                                "areArgumentsValidForGLES30", __LINE__)) {
        return;
    }
    if (!isImageSizeValidForDimensionsAndCompressedInternalFormat(internalformat, unsigned(width), unsigned(height), 1,
                                                                  imageSize)) {
        glErrorAndLog(m_context, GL_INVALID_VALUE, IMAGE_SIZE_TEXT, checks, __LINE__);
        return;
    }
    const std::shared_ptr<ITextureObject> texture = boundTextureForImageTarget(m_context, target);
    if (!texture) {
        return;
    }
    if (texture->isImmutable()) {
        glErrorAndLog(m_context, GL_INVALID_OPERATION, "Texture is immutable", checks, __LINE__);
        return;
    }
    if (static_cast<std::size_t>(level) >= texture->getNumMipLevels()) {
        glErrorAndLog(m_context, GL_INVALID_VALUE, "Specified mip level is too high", checks, __LINE__);
        return;
    }
    const GLuint maximum = texture->getMaxTextureSizeAtLevel(static_cast<GLuint>(level));
    if (GLuint(height) > maximum || GLuint(width) > maximum) {
        glErrorAndLog(m_context, GL_INVALID_VALUE, "Texture dimensions are too large for specified mip level", checks,
                      __LINE__);
        return;
    }
    if (face && width != height) {
        glErrorAndLog(m_context, GL_INVALID_VALUE, "Cubemap height must match width", checks, __LINE__);
        return;
    }
    // A target of an EGL image leaves it with a copy of its picture.
    IEGLImage::instance()->orphanTextureTarget(m_context, texture);
    const GLenum result = runBackendHook(m_context, [&] {
        return IAPIBackend::instance()->onGLESCompressedTexImage2D(m_context, target, level, internalformat, width,
                                                                   height, 0, imageSize, data);
    });
    if (result != GL_NO_ERROR) {
        reportUploadFailure(m_context, result, "onGLESCompressedTexImage2D", true);
        return;
    }
    texture->getMipLevelByTarget(target, static_cast<GLuint>(level))
        .set(1, GLuint(height), GLuint(width), internalformat, 0, 0);
    m_context.areFramebuffersComplete();
}

void onGLESCompressedTexImage3D(IGlesContext& context, GLenum target, GLint level, GLenum internalformat,
                                GLsizei width, GLsizei height, GLsizei depth, GLint border, GLsizei imageSize,
                                const void* data)
{
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    const char* checks = "areArgumentsValid";
    if (!negativesValid(context, border, level, width, height, depth)) {
        return;
    }
    if (context.getType() < 30) {
        glErrorAndLog(context, GL_INVALID_ENUM,
                      target == GL_TEXTURE_3D ? "Internalformat is invalid" : "Target is invalid",
                      "areArgumentsValidForGLES20", __LINE__);
        return;
    }
    const char* es3 = "areArgumentsValidForGLES30";
    if (target != GL_TEXTURE_3D && target != GL_TEXTURE_2D_ARRAY && target != GL_TEXTURE_CUBE_MAP_ARRAY) {
        glErrorAndLog(context, GL_INVALID_ENUM, "Target is invalid", es3, __LINE__);
        return;
    }
    if (target == GL_TEXTURE_3D) {
        glErrorAndLog(context, GL_INVALID_OPERATION, "GL_TEXTURE_3D - No compressed texture support", es3, __LINE__);
        return;
    }
    if (!acceptedCompressedFormat(context.getType(), internalformat)) {
        glErrorAndLog(context, GL_INVALID_ENUM, "Internalformat is invalid", es3, __LINE__);
        return;
    }
    if (!isValidBoundPixelUnpackBufferForCompressedImageSize(context, imageSize, data, es3, __LINE__)) {
        return;
    }
    if (!isImageSizeValidForDimensionsAndCompressedInternalFormat(internalformat, unsigned(width), unsigned(height),
                                                                  unsigned(depth), imageSize)) {
        glErrorAndLog(context, GL_INVALID_VALUE, IMAGE_SIZE_TEXT, checks, __LINE__);
        return;
    }
    const std::shared_ptr<ITextureObject> texture = context.getActiveTextureUnit().getBoundTexture(target);
    if (!texture) {
        return;
    }
    if (texture->isImmutable()) {
        glErrorAndLog(context, GL_INVALID_OPERATION, "Texture is immutable", checks, __LINE__);
        return;
    }
    if (static_cast<std::size_t>(level) >= texture->getNumMipLevels()) {
        glErrorAndLog(context, GL_INVALID_VALUE, "Specified mip level is too high", checks, __LINE__);
        return;
    }
    const GLuint maximum = texture->getMaxTextureSizeAtLevel(static_cast<GLuint>(level));
    if (GLuint(height) > maximum || GLuint(width) > maximum) {
        glErrorAndLog(context, GL_INVALID_VALUE, "Texture dimensions are too large for specified mip level", checks,
                      __LINE__);
        return;
    }
    if (target == GL_TEXTURE_2D_ARRAY
        && depth > context.getImplementationDependentConstants().getMaxArrayTextureLayers()) {
        glErrorAndLog(context, GL_INVALID_VALUE, "2D Array texture depth cannot be greater than MAX_ARRAY_TEXTURE_LAYERS",
                      checks, __LINE__);
        return;
    }
    const GLenum result = runBackendHook(context, [&] {
        return IAPIBackend::instance()->onGLESCompressedTexImage3D(context, target, level, internalformat, width,
                                                                   height, depth, 0, imageSize, data);
    });
    if (result != GL_NO_ERROR) {
        reportUploadFailure(context, result, "onGLESCompressedTexImage3D", true);
        return;
    }
    texture->getMipLevelByTarget(target, static_cast<GLuint>(level))
        .set(GLuint(depth), GLuint(height), GLuint(width), internalformat, 0, 0);
    context.areFramebuffersComplete();
}

void GLES32Api::glCompressedTexImage3D(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                                       GLsizei height, GLsizei depth, GLint border, GLsizei imageSize,
                                       const GLvoid* data)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glCompressedTexImage3D(target=[%x] level=[%d] internalformat=[%x] width=[%d] "
               "height=[%d] depth=[%d] border=[%d] imageSize=[%d] data=[%p])",
               __func__, __LINE__, target, level, internalformat, width, height, depth, border, imageSize, data);
    onGLESCompressedTexImage3D(m_context, target, level, internalformat, width, height, depth, border, imageSize,
                               data);
}

void GLES32Api::glCompressedTexImage3DOES(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                                          GLsizei height, GLsizei depth, GLint border, GLsizei imageSize,
                                          const void* data)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glCompressedTexImage3DEXT(target=[%x] level=[%d] internalformat=[%x] width=[%d] "
               "height=[%d] depth=[%d] border=[%d] imageSize=[%d] data=[%p])",
               __func__, __LINE__, target, level, internalformat, width, height, depth, border, imageSize, data);
    if (m_context.getType() != 20) {
        glErrorAndLog(m_context, GL_INVALID_OPERATION,
                      "glCompressedTexImage3DOES is only supported in GLES 2.0 contexts with the OES_texture_3D "
                      "extension",
                      "glCompressedTexImage3DOES", __LINE__);
        return;
    }
    onGLESCompressedTexImage3D(m_context, target, level, internalformat, width, height, depth, border, imageSize,
                               data);
}

} // namespace gles
