#include "gles/entrypoints/glCopyTexSubImage3D-shared.h"

#include "egl/imagekhr/IImageKHRInstance.h"
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/EGLImage.h"
#include "gles/ErrorStack.h"
#include "gles/IFramebufferAttachmentPoint.h"
#include "gles/IFramebufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureUnit.h"
#include "gles/LogAndPost.h"
#include "gles/LoggingManager.h"
#include "gles/Shared.h"
#include "gles/TexEntrypointsShared.h"
#include "gles/entrypoints/FramebufferShared.h"
#include "gles/entrypoints/glTexImageShared.h"
#include "platform/CriticalSection.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace gles {

IFramebufferAttachmentPoint* copySourceAttachment(IFramebufferObject& framebuffer)
{
    const GLenum buffer = framebuffer.getReadBuffer();
    if (buffer == GL_NONE || !framebuffer.hasAttachment(buffer)) {
        return nullptr;
    }
    return framebuffer.getAttachment(buffer);
}

GLenum copyBaseFormat(GLenum internalformat)
{
    GLenum base = 0;
    _shared_get_texture_format_internalformat_data(internalformat, &base);
    return base;
}

GLenum specifiedInternalFormat(const ITextureObject& texture, GLenum target, GLint level)
{
    if (level < 0 || static_cast<size_t>(level) >= texture.getNumMipLevels()) {
        return 0;
    }
    const IMipmapProperties& record = texture.getMipLevelByTarget(target, GLuint(level));
    return record.hasBeenSpecified() ? record.getInternalFormat() : 0;
}

bool isSrgbCopyDestination(GLenum f)
{
    return f == GL_SRGB8 || f == GL_SRGB8_ALPHA8 || f == GL_COMPRESSED_SRGB8_ETC2
           || f == GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2 || f == GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC;
}

bool copyEncodingAllowed(IGlesContext& context, GLenum sourceEncoding, GLenum destinationFormat, const char* name)
{
    if (sourceEncoding == GL_LINEAR && isSrgbCopyDestination(destinationFormat)) {
        VORN_REPORT(ERROR, context, 0x2811, MEDIUM,
                    "GLES: (%s %i) Source attachment point uses linear color encoding and target texture object "
                    "descriptor is srgb8-based [internalformat=%d] - this is not allowed",
                    name, __LINE__, destinationFormat);
        context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return false;
    }
    if (sourceEncoding == GL_SRGB && !isSrgbCopyDestination(destinationFormat)) {
        VORN_REPORT(ERROR, context, 0x2812, MEDIUM,
                    "GLES: (%s %i) Source attachment point uses srgb color encoding and target texture object "
                    "descriptor is linear-based [internalformat=%d] - this is not allowed",
                    name, __LINE__, destinationFormat);
        context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return false;
    }
    return true;
}

bool _shared_do_tex_sub_image_checks(_do_tex_sub_image_call_type kind, GLenum target, GLint level, GLint xoffset,
                                     GLint yoffset, GLint zoffset, GLint x, GLint y, GLsizei width, GLsizei height,
                                     GLsizei depth, IGlesContext& context, GLenum /*format*/, GLenum /*type*/,
                                     const GLvoid* /*pixels*/)
{
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    const char* const name = "_shared_do_tex_sub_image_checks";
    IErrorStack& errors = context.getErrorStack();
    const GLint maxSize = context.getImplementationDependentConstants().getMaxTextureSize();
    for (const GLsizei side : {width, height, depth}) {
        if (side < 0 || side > maxSize) {
            VORN_REPORT(ERROR, context, 0x2517, MEDIUM,
                        "GLES: (%s %i) Height [%d] or width [%d] is invalid (is less than zero or greater than "
                        "max_texture_size [%d]",
                        name, __LINE__, height, width, maxSize);
            errors.addCallResult(GL_INVALID_VALUE, false);
            return false;
        }
    }
    // Levels end where the largest texture the context allows ends; the
    // region check below keeps the copy inside the level itself.
    const GLint highest = highestMipLevel(maxSize);
    if (level < 0 || level > highest) {
        VORN_REPORT(ERROR, context, 0x2588, MEDIUM, "GLES: (%s %i) Level [%d] is invalid (<%d or >%d)", name, __LINE__,
                    level, 0, highest);
        errors.addCallResult(GL_INVALID_VALUE, false);
        return false;
    }
    const std::shared_ptr<ITextureObject> texture = boundTextureForImageTarget(context, target);
    if (!texture) {
        VORN_REPORT(ERROR, context, 0x2177, MEDIUM,
                    "GLES: (%s %i) Could not retrieve texture object descriptor for target [%d] - zero TO bound?",
                    name, __LINE__, target);
        errors.addCallResult(GL_INVALID_OPERATION, false);
        return false;
    }
    GLint toWidth = 0;
    GLint toHeight = 0;
    GLint toDepth = 0;
    GLenum internalformat = 0;
    if (static_cast<size_t>(level) < texture->getNumMipLevels()) {
        const IMipmapProperties& record = texture->getMipLevelByTarget(target, GLuint(level));
        toWidth = GLint(record.getWidth());
        toHeight = GLint(record.getHeight());
        toDepth = GLint(record.getDepth());
        internalformat = record.getInternalFormat();
    }
    // Sums in 64 bits: offsets near the top of the range must not wrap. A
    // copy writes one layer even where it passes no depth.
    const auto beyond = [](GLint offset, GLsizei size, GLint limit) {
        return offset < 0 || int64_t(offset) + size > limit;
    };
    if (beyond(xoffset, width, toWidth) || beyond(yoffset, height, toHeight)
        || (kind == COPY_TEX_SUB_IMAGE_3D && beyond(zoffset, std::max<GLsizei>(depth, 1), toDepth))) {
        VORN_REPORT(ERROR, context, 0x2544, MEDIUM,
                    "GLES: (%s %i) Inequality check failure [x=%d y=%d width=%d height=%d to_width=%d to_height=%d]",
                    name, __LINE__, x, y, width, height, toWidth, toHeight);
        errors.addCallResult(GL_INVALID_VALUE, false);
        return false;
    }
    if (internalformat == GL_RGB9_E5) {
        VORN_REPORT(ERROR, context, 0x2865, MEDIUM,
                    "GLES: (%s %i) TO's internalformat is GL_RGB98_E5 which is not allowed", name, __LINE__);
        errors.addCallResult(GL_INVALID_OPERATION, false);
        return false;
    }
    IFramebufferObject* read = context.getBoundReadFramebuffer();
    if (!read || read->getGLESid() == 0) {
        return true;
    }
    if (!read->isComplete()) {
        VORN_REPORT(ERROR, context, 0x2742, MEDIUM, "GLES: (%s %i) Read framebuffer [%d] is incomplete", name,
                    __LINE__, read->getGLESid());
        errors.addCallResult(GL_INVALID_FRAMEBUFFER_OPERATION, false);
        return false;
    }
    if (read->getNumSamples() != 0) {
        VORN_REPORT(ERROR, context, 0x2745, MEDIUM,
                    "GLES: (%s %i) Reading from a multisampled frame-buffer is not allowed.", name, __LINE__);
        errors.addCallResult(GL_INVALID_OPERATION, false);
        return false;
    }
    const IFramebufferAttachmentPoint* source = copySourceAttachment(*read);
    if (!source || source->getAttachedObjectType() == GL_NONE) {
        VORN_REPORT(ERROR, context, 0x2634, MEDIUM, "GLES: (%s %i) No image attached to read buffer.", name,
                    __LINE__);
        errors.addCallResult(GL_INVALID_OPERATION, false);
        return false;
    }
    return true;
}

namespace {

bool copy3DTargetValid(ContextType type, GLenum target)
{
    if (type == 20) {
        return target == GL_TEXTURE_3D;
    }
    if (target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY) {
        return type > 29;
    }
    return target == GL_TEXTURE_CUBE_MAP_ARRAY && type > 30;
}

bool conversionAllowed(GLenum source, GLenum destination)
{
    const auto in = [destination](std::initializer_list<GLenum> allowed) {
        return std::find(allowed.begin(), allowed.end(), destination) != allowed.end();
    };
    switch (source) {
    case GL_DEPTH_COMPONENT: return in({GL_DEPTH_COMPONENT});
    case GL_DEPTH_STENCIL: return in({GL_DEPTH_COMPONENT, GL_DEPTH_STENCIL});
    case GL_ALPHA: return in({GL_ALPHA});
    case GL_LUMINANCE: return in({GL_RED, GL_LUMINANCE});
    case GL_LUMINANCE_ALPHA: return in({GL_ALPHA, GL_LUMINANCE, GL_LUMINANCE_ALPHA});
    case GL_RED: return in({GL_RED});
    case GL_RG: return in({GL_RED, GL_RG});
    case GL_RGB: return in({GL_RED, GL_RG, GL_RGB});
    case GL_RGBA: return in({GL_RED, GL_RG, GL_RGB, GL_RGBA});
    case GL_RED_INTEGER: return in({GL_RED_INTEGER});
    case GL_RG_INTEGER: return in({GL_RED_INTEGER, GL_RG_INTEGER});
    case GL_RGB_INTEGER: return in({GL_RED_INTEGER, GL_RG_INTEGER, GL_RGB_INTEGER});
    case GL_RGBA_INTEGER: return in({GL_RED_INTEGER, GL_RG_INTEGER, GL_RGB_INTEGER, GL_RGBA_INTEGER});
    default: return false;
    }
}

} // namespace

void shared_glCopyTexSubImage3D(IGlesContext& context, GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                GLint zoffset, GLint x, GLint y, GLsizei width, GLsizei height)
{
    const char* const name = "shared_glCopyTexSubImage3D";
    IErrorStack& errors = context.getErrorStack();
    if (!copy3DTargetValid(context.getType(), target)) {
        VORN_REPORT(ERROR, context, 0x2822, MEDIUM, "GLES: (%s %i) Target [%d] is invalid", name, __LINE__, target);
        errors.addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    if (!_shared_do_tex_sub_image_checks(COPY_TEX_SUB_IMAGE_3D, target, level, xoffset, yoffset, zoffset, x, y, width,
                                         height, 0, context, 0, 0, nullptr)) {
        return;
    }
    // The objects read below are shared; hold the group while they are.
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    IFramebufferObject* read = context.getBoundReadFramebuffer();
    // The window's colour buffer has no attachment point of its own: it is
    // read as linear RGBA of no particular size, as the 2D copies take it.
    const bool window = read && read->getGLESid() == 0;
    const IFramebufferAttachmentPoint* source = read && !window ? copySourceAttachment(*read) : nullptr;
    if (!source && !window) {
        VORN_REPORT(ERROR, context, 0x2176, MEDIUM,
                    "GLES: (%s %i) Could not retrieve source attachment point descriptor for bound read fbo id! [%d]",
                    name, __LINE__, read ? read->getGLESid() : 0u);
        return;
    }
    const std::shared_ptr<ITextureObject> texture = context.getActiveTextureUnit().getBoundTexture(target);
    if (!texture) {
        VORN_REPORT(ERROR, context, 0x2171, MEDIUM,
                    "GLES: (%s %i) Could not retrieve destination texture object descriptor for target [%d]!", name,
                    __LINE__, target);
        return;
    }
    GLenum sourceFormat = 0;
    if (source && !_shared_get_ap_internalformat(source, context, &sourceFormat)) {
        VORN_REPORT(FATAL, context, 0x2165, HIGH, "GLES: (%s %i) Could not retrieve AP internal format.", name,
                    __LINE__);
        return;
    }
    const GLenum destinationFormat = specifiedInternalFormat(*texture, target, level);
    if (isOutOfSpecFormatConversion(sourceFormat, destinationFormat)) {
        errors.addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    const GLenum sourceBase = source ? copyBaseFormat(sourceFormat) : GLenum(GL_RGBA);
    if (!conversionAllowed(sourceBase, copyBaseFormat(destinationFormat))) {
        VORN_REPORT(ERROR, context, 0x2578, MEDIUM, "GLES: (%s %i) Invalid texture conversion requested", name,
                    __LINE__);
        errors.addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    const GLenum encoding = source ? source->getColorEncoding() : GLenum(GL_LINEAR);
    if (!copyEncodingAllowed(context, encoding, destinationFormat, name)) {
        return;
    }
    mrtt_do_a_copy_texsubimage_call_resolve_check(context, target, level);
    context.glProxy()->glCopyTexSubImage3D(target, level, xoffset, yoffset, zoffset, x, y, width, height);
    markCopyDestinationDirty(context, texture, name);
}

void markCopyDestinationDirty(IGlesContext& context, const std::shared_ptr<ITextureObject>& texture, const char* name)
{
    const IEGLImage::ImagePtr& image = texture->getEGLImageAttachedTo();
    if (image && !IEGLImage::instance()->markDirty(context, image, texture)) {
        VORN_REPORT(ERROR, context, 0x2157, MEDIUM, "GLES: (%s %i) Could not mark IEGLImage siblings as dirty", name,
                    __LINE__);
    }
}

} // namespace gles
