#include "gles3x_proxy/GLES32Api.h"

#include "egl/imagekhr/IImageKHRInstance.h"
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/EGLImage.h"
#include "gles/Astc.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureParameters.h"
#include "gles/LogAndPost.h"
#include "gles/LoggingManager.h"
#include "gles/Shared.h"
#include "gles/TexEntrypointsShared.h"
#include "gles/entrypoints/FramebufferShared.h"
#include "gles/entrypoints/glTexImageShared.h"
#include "gles/gl33backend/FormatMapping.h"
#include "platform/CriticalSection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace gles {

namespace {

const char* const CHECKS = "areArgumentsValid";

bool refuse(IGlesContext& context, GLenum error)
{
    if (error != GL_NO_ERROR) {
        context.getErrorStack().addCallResult(error, false);
    }
    return false;
}

bool isEtc2Eac(GLenum f) { return f >= GL_COMPRESSED_R11_EAC && f <= GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC; }

bool updateFormatAccepted(ContextType type, GLenum format)
{
    if (type == 20) {
        return format == GL_ETC1_RGB8_OES;
    }
    if (type == 30 || type == 31 || type == 32) {
        return format == GL_ETC1_RGB8_OES || isEtc2Eac(format) || _shared_is_astc_internalformat(format);
    }
    return false;
}

struct Footprint {
    unsigned width = 4;
    unsigned height = 4;
    unsigned depth = 1;
};

Footprint footprintOf(GLenum internalformat)
{
    Footprint f;
    int x = 0;
    int y = 0;
    int z = 0;
    if (_shared_is_astc_internalformat(internalformat) && _astc_get_blocksize(internalformat, &x, &y, &z)) {
        f.width = unsigned(x);
        f.height = unsigned(y);
        f.depth = unsigned(z);
    }
    return f;
}

} // namespace

bool areArgumentsValid(IGlesContext& context, bool twoDimensional, GLenum target, GLint level, GLint xoffset,
                       GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLsizei imageSize,
                       const GLvoid* data, GLint zoffset, GLsizei depth)
{
    if (format >= GL_PALETTE4_RGB8_OES && format <= GL_PALETTE8_RGB5_A1_OES) {
        VORN_REPORT(ERROR, context, 0x2669, MEDIUM,
                    "GLES: (%s %i) Palette textures are not supported by CompressedTexSubImage2D(3D)() - format [%x]",
                    CHECKS, __LINE__, format);
        return refuse(context, GL_INVALID_OPERATION);
    }
    if (target == GL_TEXTURE_EXTERNAL_OES) {
        VORN_REPORT(ERROR, context, 0x2225, MEDIUM,
                    "GLES: (%s %i) External textures are not allowed to be used for glCompressedTexSubImage*D().",
                    CHECKS, __LINE__);
        return refuse(context, GL_INVALID_ENUM);
    }
    const bool targetValid =
        twoDimensional ? (target == GL_TEXTURE_2D || isCubeMapFaceTarget(target))
                       : (target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY);
    if (!targetValid) {
        VORN_REPORT(ERROR, context, 0x2822, MEDIUM, "GLES: (%s %i) Target [%d] is invalid", CHECKS, __LINE__, target);
        return refuse(context, GL_INVALID_ENUM);
    }
    const std::shared_ptr<ITextureObject> texture = boundTextureForImageTarget(context, target);
    if (!texture) {
        VORN_REPORT(ERROR, context, 0x2159, MEDIUM, "GLES: (%s %i) Could not obtain texture object iterator.", CHECKS,
                    __LINE__);
        return refuse(context, GL_INVALID_OPERATION);
    }
    // A base level past the records has no size: only level 0 is valid then.
    const GLuint baseLevel = texture->getParameters().getTextureBaseLevel();
    GLuint largest = 0;
    GLuint baseDepth = 0;
    if (baseLevel < texture->getNumMipLevels()) {
        const IMipmapProperties& base = texture->getMipLevelByTarget(target, baseLevel);
        largest = std::max({base.getWidth(), base.getHeight(), base.getDepth()});
        baseDepth = base.getDepth();
    }
    const GLint highest = largest == 0 ? 0 : GLint(std::log(double(largest)) / std::log(2.0));
    if (level < 0 || level > highest || static_cast<size_t>(level) >= texture->getNumMipLevels()) {
        VORN_REPORT(ERROR, context, 0x2587, MEDIUM, "GLES: (%s %i) Level [%d] is invalid", CHECKS, __LINE__, level);
        return refuse(context, GL_INVALID_VALUE);
    }
    const IMipmapProperties& record = texture->getMipLevelByTarget(target, GLuint(level));
    const GLenum levelFormat = record.getInternalFormat();
    if (levelFormat == GL_ETC1_RGB8_OES) {
        VORN_REPORT(ERROR, context, 0x2566, MEDIUM,
                    "GLES: (%s %i) Invalid glCompressedTexSubImage*() call - target texture object uses "
                    "GL_ETC1_RGB8_OES internalformat",
                    CHECKS, __LINE__);
        return refuse(context, GL_INVALID_ENUM);
    }
    const bool zBad = !twoDimensional && (depth < 0 || zoffset < 0 || int64_t(zoffset) + depth > baseDepth);
    if (width < 0 || xoffset < 0 || height < 0 || yoffset < 0 || zBad) {
        VORN_REPORT(ERROR, context, 0x2762, MEDIUM,
                    "GLES: (%s %i) Requested dimensions or offsets are negative or exceed the size of the texture.",
                    CHECKS, __LINE__);
        return refuse(context, GL_INVALID_VALUE);
    }
    const Footprint footprint = footprintOf(levelFormat);
    if (!_shared_is_astc_internalformat(levelFormat)) {
        const bool unaligned = (width % 4 != 0 && int64_t(xoffset) + width != int64_t(record.getWidth()))
                               || (height % 4 != 0 && int64_t(yoffset) + height != int64_t(record.getHeight()))
                               || xoffset % 4 != 0 || yoffset % 4 != 0;
        if (unaligned) {
            if (context.getType() == 20) {
                VORN_REPORT(ERROR, context, 0x2841, MEDIUM,
                            "GLES: (%s %i) Texture dimensions or offsets do not fulfill requirements specified for "
                            "GLES2.0 contexts",
                            CHECKS, __LINE__);
                return refuse(context, GL_INVALID_VALUE);
            }
            VORN_REPORT(ERROR, context, 0x2842, MEDIUM,
                        "GLES: (%s %i) Texture dimensions or offsets requested do not match compressed "
                        "format-specific requirements.",
                        CHECKS, __LINE__);
            return refuse(context, GL_INVALID_OPERATION);
        }
    }
    if (!updateFormatAccepted(context.getType(), format)) {
        VORN_REPORT(ERROR, context, 0x3054, MEDIUM, "GLES: (%s %i) Unsupported format = %x !",
                    "_compressed_tex_image_shared_is_internal_format_valid", __LINE__, format);
        VORN_REPORT(ERROR, context, 0x2231, MEDIUM, "GLES: (%s %i) Format [%d] is invalid", CHECKS, __LINE__, format);
        return refuse(context, GL_INVALID_ENUM);
    }
    // A level holding decoded texels has no block size of its own: the data
    // is sized by the compressed format it comes in.
    const GLenum sizedBy = isCompressedInternalFormat(levelFormat) ? levelFormat : format;
    const Footprint sizing = isCompressedInternalFormat(levelFormat) ? footprint : footprintOf(format);
    const unsigned expected = _shared_get_compressed_internalformat_data_size(
        sizedBy, sizing.width, sizing.height, sizing.depth, unsigned(width), unsigned(height), unsigned(depth));
    if (imageSize < 0 || unsigned(imageSize) != expected) {
        VORN_REPORT(ERROR, context, 0x2522, MEDIUM,
                    "GLES: (%s %i) imageSize: [%d] is incorrect given the width: [%d], height: [%d] and "
                    "internalformat: [%d]",
                    CHECKS, __LINE__, imageSize, width, height, format);
        return refuse(context, GL_INVALID_VALUE);
    }
    if (!_shared_do_tex_image_bo_checks(context, reinterpret_cast<GLsizeiptr>(data), imageSize, nullptr)) {
        VORN_REPORT(ERROR, context, 0x2321, MEDIUM,
                    "GLES: (%s %i) GL_PIXEL_UNPACK_BUFFER target has a buffer bound but is in invalid state. Bailing "
                    "out.",
                    CHECKS, __LINE__);
        return false;
    }
    GLint decoded = 0;
    if (!_shared_get_decompressed_internalformat_from_compressed_internalformat(context.getType(), format, &decoded)) {
        decoded = 0;
    }
    const bool matches = levelFormat == format || (twoDimensional && levelFormat == GLenum(decoded));
    if (!matches) {
        VORN_REPORT(ERROR, context, 0x2764, MEDIUM,
                    "GLES: (%s %i) Requested format [%d] does not match the one used for TO data storage [%d]", CHECKS,
                    __LINE__, format, levelFormat);
        return refuse(context, GL_INVALID_OPERATION);
    }
    return true;
}

// Decodes the region and writes it to the desktop texture.
static void uploadRegion(IGlesContext& context, bool twoDimensional, GLenum target, GLint level, GLint xoffset,
                         GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLsizei imageSize,
                         const GLvoid* data, GLint zoffset, GLsizei depth)
{
    const UnpackBuffer unpack = context.getBufferObjectTargetBinding(GL_PIXEL_UNPACK_BUFFER);
    // Without data there is nothing to write: the desktop level keeps its
    // size and its texels.
    if ((data == nullptr && !unpack) || width == 0 || height == 0 || depth == 0) {
        // The desktop call would have refused a region outside the level;
        // skipping it must not turn that refusal into success.
        const std::shared_ptr<ITextureObject> texture = boundTextureForImageTarget(context, target);
        const IMipmapProperties& record = texture->getMipLevelByTarget(target, GLuint(level));
        if (int64_t(xoffset) + width > int64_t(record.getWidth()) ||
            int64_t(yoffset) + height > int64_t(record.getHeight())) {
            context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        }
        return;
    }
    const std::shared_ptr<GLApiInterface> gl = context.getGLFunctionProxy();
    // The desktop texture holds decoded texels: the region is decoded here
    // and written in the decoder's uncompressed format.
    ConvertedBuffer converted =
        convertCompressedTextureDataIfRequired(*gl, context, format, unpack, width, height, depth, imageSize, data);
    if (!converted) {
        VORN_REPORT(ERROR, context, 0x2199, MEDIUM, "GLES: (%s %i) Decompression failed.",
                    "_compressed_tex_sub_image_handler", __LINE__);
        context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    const GLESTexFormatTuple desktop = getGLTexTupleFromCompressedInternalFormat(format);
    mrtt_do_a_compressedtexsubimage_call_resolve_check(context, target, level);
    setUpGLStateBeforeTextureUpload(*gl, context, converted, unpack);
    if (twoDimensional) {
        gl->glTexSubImage2D(target, level, xoffset, yoffset, width, height, desktop.format, desktop.type,
                            converted->data());
    } else {
        gl->glTexSubImage3D(target, level, xoffset, yoffset, zoffset, width, height, depth, desktop.format,
                            desktop.type, converted->data());
    }
    restoreGLStateAfterTextureUpload(context, *gl, context.getErrorStack(), converted, unpack);
}

void _compressed_tex_sub_image_handler(IGlesContext& context, bool twoDimensional, GLenum target, GLint level,
                                       GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format,
                                       GLsizei imageSize, const GLvoid* data, GLint zoffset, GLsizei depth)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) _compressed_tex_sub_image_handler()", "_compressed_tex_sub_image_handler",
               __LINE__);
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    if (!areArgumentsValid(context, twoDimensional, target, level, xoffset, yoffset, width, height, format, imageSize,
                           data, zoffset, depth)) {
        return;
    }
    uploadRegion(context, twoDimensional, target, level, xoffset, yoffset, width, height, format, imageSize, data,
                 zoffset, depth);
    // Whatever the upload did, the siblings of an EGL image are told.
    if (!IEGLImage::anyImageAlive()) {
        return;
    }
    const std::shared_ptr<ITextureObject> texture = boundTextureForImageTarget(context, target);
    const IEGLImage::ImagePtr image = texture ? texture->getEGLImageAttachedTo() : nullptr;
    if (image && !IEGLImage::instance()->markDirty(context, image, texture)) {
        VORN_REPORT(ERROR, context, 0x2158, MEDIUM, "GLES: (%s %i) Could not mark IEGLImage siblings dirty!",
                    "_compressed_tex_sub_image_handler", __LINE__);
    }
}

void GLES32Api::glCompressedTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                                          GLsizei height, GLenum format, GLsizei imageSize, const GLvoid* data)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glCompressedTexSubImage2D(target=[%x] level=[%d] xoffset=[%d] yoffset=[%d] width=[%d] "
               "height=[%d] format=[%x] imageSize=[%d] data=[%p])",
               __func__, __LINE__, target, level, xoffset, yoffset, width, height, format, imageSize, data);
    hostBackendCommitChanges(m_context);
    _compressed_tex_sub_image_handler(m_context, true, target, level, xoffset, yoffset, width, height, format,
                                      imageSize, data, 0, 1);
}

void GLES32Api::glCompressedTexSubImage3D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset,
                                          GLsizei width, GLsizei height, GLsizei depth, GLenum format,
                                          GLsizei imageSize, const GLvoid* data)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glCompressedTexSubImage3D(target=[%x] level=[%d] xoffset=[%d] yoffset=[%d] zoffset=[%d] "
               "width=[%d] height=[%d] depth=[%d] format=[%x] data=[%p])",
               __func__, __LINE__, target, level, xoffset, yoffset, zoffset, width, height, depth, format, data);
    hostBackendCommitChanges(m_context);
    _compressed_tex_sub_image_handler(m_context, false, target, level, xoffset, yoffset, width, height, format,
                                      imageSize, data, zoffset, depth);
}

void GLES32Api::glCompressedTexSubImage3DOES(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset,
                                             GLsizei width, GLsizei height, GLsizei depth, GLenum format,
                                             GLsizei imageSize, const void* data)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glCompressedTexSubImage3DOES(target=[%x] level=[%d] xoffset=[%d] yoffset=[%d] "
               "zoffset=[%d] width=[%d] height=[%d] depth=[%d] format=[%x] imageSize=[%d] data=[%p])",
               __func__, __LINE__, target, level, xoffset, yoffset, zoffset, width, height, depth, format, imageSize,
               data);
    hostBackendCommitChanges(m_context);
    if (m_context.getType() != 20) {
        VORN_REPORT(ERROR, m_context, 0x2383, MEDIUM, "GLES: (%s %i) glCompressedTexSubImage3DOES() is not supported",
                    "glCompressedTexSubImage3DOES", __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    _compressed_tex_sub_image_handler(m_context, false, target, level, xoffset, yoffset, width, height, format,
                                      imageSize, data, zoffset, depth);
}

} // namespace gles
