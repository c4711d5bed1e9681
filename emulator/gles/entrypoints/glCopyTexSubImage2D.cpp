/*
 * Replaces part of an existing texture level with pixels from the read framebuffer. The 2D entry
 * point validates the target and region, compares the framebuffer's format with the one recorded
 * for the level, and then takes one of two ways: the driver's own copy, or, for luminance and
 * alpha levels kept in another desktop format, a read back, a conversion on the CPU and an upload.
 * Both ways end by marking the texture dirty. The 3D entry points leave the checks and the copy to
 * one shared function and differ in the context versions they admit.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "egl/imagekhr/IImageKHRInstance.h"
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/EGLImage.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IFramebufferAttachmentPoint.h"
#include "gles/IFramebufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/LogAndPost.h"
#include "gles/LoggingManager.h"
#include "gles/TexEntrypointsShared.h"
#include "gles/entrypoints/FramebufferShared.h"
#include "gles/entrypoints/glCopyTexSubImage3D-shared.h"
#include "gles/entrypoints/glTexImageShared.h"
#include "gles/gl33backend/FormatMapping.h"
#include "gles/IBufferObject.h"
#include "gles/IPixelStoreProperties.h"
#include "platform/CriticalSection.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

namespace gles {

namespace {

bool isIntegerBase(GLenum base)
{
    return base == GL_RGB_INTEGER || base == GL_RGBA_INTEGER || base == GL_RG_INTEGER;
}

// Unlike a closed table, this one lets through sources it has no row for, such as the integer
// bases, which the caller has compared before. GL_RG to GL_RGB is refused for want of blue, while
// GL_RG to GL_LUMINANCE passes because red is enough.
bool layoutAllowed(GLenum source, GLenum destination)
{
    const auto in = [destination](std::initializer_list<GLenum> allowed) {
        return std::find(allowed.begin(), allowed.end(), destination) != allowed.end();
    };
    switch (source) {
    case GL_RED: return in({GL_RED, GL_LUMINANCE});
    case GL_RG: return in({GL_RED, GL_RG, GL_LUMINANCE});
    case GL_RGB: return in({GL_RED, GL_RGB, GL_RG, GL_LUMINANCE});
    case GL_RGBA: return in({GL_RED, GL_RG, GL_ALPHA, GL_RGB, GL_RGBA, GL_LUMINANCE, GL_LUMINANCE_ALPHA});
    default: return true;
    }
}

// The ES format of a luminance or alpha level whose desktop storage spreads
// the value over RGB or RGBA channels; 0 for any other level. A desktop copy
// into such storage would keep the framebuffer's green and blue (or its
// colour under an alpha) where ES takes luminance from red and alpha alone.
GLenum spreadLevelFormat(const ITextureObject& texture, GLenum target, GLint level)
{
    // A level with no recorded format has no properties worth mapping, and the answer 0 sends the
    // caller to the driver's own copy.
    if (specifiedInternalFormat(texture, target, level) == 0) {
        return 0;
    }
    const IMipmapProperties& record = texture.getMipLevelByTarget(target, GLuint(level));
    const GLenum format = record.getFormat();
    if (format != GL_LUMINANCE && format != GL_ALPHA && format != GL_LUMINANCE_ALPHA) {
        return 0;
    }
    // The level's recorded format and type are mapped the way an upload would map them, which
    // shows what the desktop storage looks like. If the mapped format equals the ES one, nothing
    // is spread and the driver can copy directly.
    const GLESTexFormatTuple desktop =
        getGLMappingFromGLESFormat({record.getInternalFormat(), format, record.getDatatype()});
    return desktop.format != format ? format : 0;
}

// Reads the rectangle as RGBA bytes, keeps what the ES conversion keeps (red
// as luminance, alpha) and writes it into the level spread as the upload
// path spreads it.
void copyIntoSpreadLevel(IGlesContext& context, GLenum format, GLenum target, GLint level, GLint xoffset,
                         GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height)
{
    GLApiInterface& gl = *context.glProxy();
    const IPixelStoreProperties& store = context.getPixelStoreProperties();
    const std::shared_ptr<IBufferObject> pack = context.getBufferObjectTargetBinding(GL_PIXEL_PACK_BUFFER);
    // Four bytes are kept for each texel, so a 3 by 2 rectangle takes 24. The casts to size_t come
    // before the multiplication and rely on width and height being non-negative.
    const ConvertedBuffer texels = std::make_unique<std::vector<unsigned char>>(size_t(width) * size_t(height) * 4);
    // The buffer has no room for padding or skipped rows, so the application's pack settings must
    // not apply. With an alignment of 8, a row of 3 texels would grow from 12 to 16 bytes and the
    // read would run past the end of the vector.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl.glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    gl.glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    // While a pack buffer is bound, GL takes the pointer given to glReadPixels as an offset into
    // that buffer and would not write to client memory.
    if (pack) {
        gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
    gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, texels->data());
    // The driver gets back the values the context tracks for the application, so the temporary
    // settings do not leak into its next read. The pack buffer binding is put back below for the
    // same reason.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, store.getPackAlignment());
    gl.glPixelStorei(GL_PACK_ROW_LENGTH, store.getPackRowLength());
    gl.glPixelStorei(GL_PACK_SKIP_PIXELS, store.getPackSkipPixels());
    gl.glPixelStorei(GL_PACK_SKIP_ROWS, store.getPackSkipRows());
    if (pack) {
        gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, pack->getGlId());
    }
    // Converts in place, one RGBA texel at a time. A pixel of (200, 50, 10, 128) becomes (200,
    // 200, 200, 255) for GL_LUMINANCE, (200, 200, 200, 128) for GL_LUMINANCE_ALPHA and (0, 0, 0,
    // 128) for GL_ALPHA.
    for (size_t i = 0; i < texels->size(); i += 4) {
        unsigned char* texel = &(*texels)[i];
        const unsigned char value = format == GL_ALPHA ? 0 : texel[0];
        texel[0] = texel[1] = texel[2] = value;
        // Luminance alone has no alpha of its own and samples as opaque, so the framebuffer's
        // alpha must not survive. The other two formats keep it.
        if (format == GL_LUMINANCE) {
            texel[3] = 0xFF;
        }
    }
    // The application may have an unpack buffer bound, and the upload has to read from texels
    // instead. The same buffer is passed to both helpers, which must stay paired around the
    // upload.
    const UnpackBuffer unpack = context.getBufferObjectTargetBinding(GL_PIXEL_UNPACK_BUFFER);
    setUpGLStateBeforeTextureUpload(gl, context, texels, unpack);
    gl.glTexSubImage2D(target, level, xoffset, yoffset, width, height, GL_RGBA, GL_UNSIGNED_BYTE, texels->data());
    restoreGLStateAfterTextureUpload(context, gl, context.getErrorStack(), texels, unpack);
}

} // namespace

void GLES32Api::glCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y,
                                    GLsizei width, GLsizei height)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glCopyTexSubImage2D(target=[%x] level=[%d] xoffset=[%d] yoffset=[%d] x=[%d] y=[%d] "
               "width=[%d] height=[%d])",
               __func__, __LINE__, target, level, xoffset, yoffset, x, y, width, height);
    hostBackendCommitChanges(m_context);
    // Taken before the bindings and the level's record are read, and held until the texture has
    // been marked dirty.
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    const char* const name = "glCopyTexSubImage2D";
    IErrorStack& errors = m_context.getErrorStack();
    if (target == GL_TEXTURE_EXTERNAL_OES) {
        VORN_REPORT(ERROR, m_context, 0x2227, MEDIUM,
                    "GLES: (%s %i) External textures are not allowed to be used for glCopyTexSubImage2D().", name,
                    __LINE__);
        errors.addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    if (target != GL_TEXTURE_2D && !isCubeMapFaceTarget(target)) {
        VORN_REPORT(ERROR, m_context, 0x2822, MEDIUM, "GLES: (%s %i) Target [%d] is invalid", name, __LINE__, target);
        errors.addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    // On failure the call ends without adding an error of its own, so this entry point leaves the
    // outcome of those checks to the shared function.
    if (!_shared_do_tex_sub_image_checks(COPY_TEX_SUB_IMAGE_2D, target, level, xoffset, yoffset, 0, x, y, width,
                                         height, 0, m_context, 0, 0, nullptr)) {
        return;
    }
    IFramebufferObject* read = m_context.getBoundReadFramebuffer();
    // A missing read framebuffer is handled like the default one: both leave objectFramebuffer
    // false and skip the format comparisons below.
    const bool objectFramebuffer = read && read->getGLESid() != 0;
    const IFramebufferAttachmentPoint* source = read ? copySourceAttachment(*read) : nullptr;
    if (objectFramebuffer && !source) {
        VORN_REPORT(ERROR, m_context, 0x2176, MEDIUM,
                    "GLES: (%s %i) Could not retrieve source attachment point descriptor for bound read fbo id! [%d]",
                    name, __LINE__, read->getGLESid());
        return;
    }
    const std::shared_ptr<ITextureObject> texture = boundTextureForImageTarget(m_context, target);
    if (!texture) {
        VORN_REPORT(ERROR, m_context, 0x2170, MEDIUM,
                    "GLES: (%s %i) Could not retrieve destination texture object descriptor for target [%d] - zero TO "
                    "bound?",
                    name, __LINE__, target);
        return;
    }
    GLenum sourceFormat = 0;
    if (objectFramebuffer && !_shared_get_ap_internalformat(source, m_context, &sourceFormat)) {
        return;
    }
    // The call carries no internal format, so the destination's comes from what was recorded when
    // the level was specified.
    const GLenum destinationFormat = specifiedInternalFormat(*texture, target, level);
    const GLenum destinationBase = copyBaseFormat(destinationFormat);
    const GLenum sourceBase = objectFramebuffer ? copyBaseFormat(sourceFormat) : 0;
    if (isOutOfSpecFormatConversion(sourceFormat, destinationFormat)) {
        errors.addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    // Inside this block source is known to be set, because a framebuffer object without an
    // attachment point has already returned. With the default framebuffer there is no source
    // format to compare.
    if (objectFramebuffer) {
        // GL does not convert integer pixels to normalized or floating-point ones. A GL_RGBA8
        // level therefore cannot be filled from a GL_RGBA8UI attachment, and the next check
        // refuses the reverse.
        if (destinationBase == GL_RGBA && isIntegerBase(sourceBase)) {
            VORN_REPORT(ERROR, m_context, 0x2834, MEDIUM,
                        "GLES: (%s %i) Target TO uses floating- or fixed-point data for internal format [%d] whereas "
                        "source attachment point uses integer [component_type=%d] - this is not allowed",
                        name, __LINE__, destinationFormat, source->getComponentType());
            errors.addCallResult(GL_INVALID_OPERATION, false);
            return;
        }
        if (destinationBase == GL_RGBA_INTEGER && !isIntegerBase(sourceBase)) {
            VORN_REPORT(ERROR, m_context, 0x2836, MEDIUM,
                        "GLES: (%s %i) Target TO uses integer data for internal format [%d] whereas source attachment "
                        "point does not [component_type=%d] - this is not allowed",
                        name, __LINE__, destinationFormat, source->getComponentType());
            errors.addCallResult(GL_INVALID_OPERATION, false);
            return;
        }
        const GLenum encoding = source->getColorEncoding();
        if (!copyEncodingAllowed(m_context, encoding, destinationFormat, name)) {
            return;
        }
        if (!layoutAllowed(sourceBase, destinationBase)) {
            VORN_REPORT(ERROR, m_context, 0x2814, MEDIUM,
                        "GLES: (%s %i) Source/destination texture format combination is not supported.", name,
                        __LINE__);
            errors.addCallResult(GL_INVALID_OPERATION, false);
            return;
        }
    }
    // Runs once the format checks have passed and ahead of both ways of copying, since either of
    // them reads the framebuffer.
    mrtt_do_a_copy_texsubimage_call_resolve_check(m_context, target, level);
    // A nonzero answer is the level's ES format, which tells the conversion which channels to
    // keep. Zero means the driver's own copy gives the right result.
    if (const GLenum spread = spreadLevelFormat(*texture, target, level)) {
        copyIntoSpreadLevel(m_context, spread, target, level, xoffset, yoffset, x, y, width, height);
    } else {
        m_context.glProxy()->glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
    }
    markCopyDestinationDirty(m_context, texture, name);
}

// Works for the core entry point without a version check of its own; pending host changes are
// committed first, and the shared function receives the arguments unchanged.
void GLES32Api::glCopyTexSubImage3D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset, GLint x,
                                    GLint y, GLsizei width, GLsizei height)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glCopyTexSubImage3D(target=[%x] level=[%d] xoffset=[%d] yoffset=[%d] zoffset=[%d] x=[%d] "
               "y=[%d] width=[%d] height=[%d])",
               __func__, __LINE__, target, level, xoffset, yoffset, zoffset, x, y, width, height);
    hostBackendCommitChanges(m_context);
    shared_glCopyTexSubImage3D(m_context, target, level, xoffset, yoffset, zoffset, x, y, width, height);
}

void GLES32Api::glCopyTexSubImage3DOES(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset,
                                       GLint x, GLint y, GLsizei width, GLsizei height)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glCopyTexSubImage3DOES(target=[%x] level=[%d] xoffset=[%d] yoffset=[%d] zoffset=[%d] "
               "x=[%d] y=[%d] width=[%d] height=[%d])",
               __func__, __LINE__, target, level, xoffset, yoffset, zoffset, x, y, width, height);
    hostBackendCommitChanges(m_context);
    // Only ES 2.0 contexts are admitted, since later versions have glCopyTexSubImage3D in core.
    // Past this check both names lead to the same code.
    if (m_context.getType() != 20) {
        VORN_REPORT(ERROR, m_context, 0x2387, MEDIUM, "GLES: (%s %i) glCopyTexSubImage3DOES() is not supported",
                    "glCopyTexSubImage3DOES", __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    shared_glCopyTexSubImage3D(m_context, target, level, xoffset, yoffset, zoffset, x, y, width, height);
}

} // namespace gles
