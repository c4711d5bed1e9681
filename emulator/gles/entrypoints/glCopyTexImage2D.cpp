/*
 * Redefines a texture level from a rectangle of the read framebuffer, after holding the request
 * against the ES rules. The checks form a ladder in which the first failure ends the call, so
 * their order decides which error the application sees, and later checks rely on what earlier ones
 * established about the framebuffer and its attachment. Once the driver has accepted the copy, the
 * level's record is rewritten with the new size and the ES format. The shared context's lock is
 * held across the checks, the copy and that update.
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
#include "gles/IImplementationDependentValues.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/LogAndPost.h"
#include "gles/LoggingManager.h"
#include "gles/Shared.h"
#include "gles/TexEntrypointsShared.h"
#include "gles/entrypoints/FramebufferShared.h"
#include "gles/entrypoints/glCopyTexSubImage3D-shared.h"
#include "gles/entrypoints/glTexImageShared.h"
#include "platform/CriticalSection.h"

#include <algorithm>
#include <initializer_list>

namespace gles {

namespace {

const char* const NAME = "glCopyTexImage2D";

bool in(GLenum value, std::initializer_list<GLenum> list)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Consulted for ES 2.0 contexts only. Later versions skip this list and have their formats judged
// by the comparisons with the source further down.
bool es2CopyFormat(GLenum f)
{
    return in(f, {GL_ALPHA, GL_RGB, GL_RGBA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGBA4, GL_RGB5_A1, GL_RGBA8_OES,
                  GL_RGB10_A2_EXT, GL_RGB565, GL_LUMINANCE4_ALPHA4_OES, GL_LUMINANCE8_ALPHA8_OES, GL_LUMINANCE8_OES,
                  GL_ALPHA8_OES, GL_RGB8_OES, GL_RGB10_EXT, GL_RED_EXT, GL_RG_EXT});
}

bool isIntegerBase(GLenum base)
{
    return in(base, {GL_RED_INTEGER, GL_RG_INTEGER, GL_RGB_INTEGER, GL_RGBA_INTEGER});
}

// Source layout against destination layout; false also for layouts the
// table does not know, which the caller tells apart first.
bool layoutAllowed(GLenum source, GLenum destination)
{
    // A row lists destinations that need no channel the source lacks. GL_RGB to GL_RGBA is refused
    // because there is no alpha to copy, while GL_RGB to GL_LUMINANCE passes because ES takes
    // luminance from red.
    switch (source) {
    case GL_RGBA:
        return in(destination, {GL_ALPHA, GL_RGB, GL_RGBA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RED, GL_RG});
    case GL_RGB: return in(destination, {GL_RED, GL_RGB, GL_RG, GL_LUMINANCE});
    case GL_RG: return in(destination, {GL_RED, GL_RG, GL_LUMINANCE});
    case GL_RED: return in(destination, {GL_RED, GL_LUMINANCE});
    case GL_ALPHA: return in(destination, {GL_ALPHA});
    case GL_LUMINANCE: return in(destination, {GL_LUMINANCE});
    case GL_LUMINANCE_ALPHA: return in(destination, {GL_LUMINANCE, GL_LUMINANCE_ALPHA});
    default: return false;
    }
}

// Affects reporting only. GL_DEPTH and GL_DEPTH_STENCIL are known here but have no row in
// layoutAllowed(), so they are still refused, just without the extra report about an unrecognized
// layout.
bool knownSourceLayout(GLenum layout)
{
    return in(layout, {GL_RGBA, GL_RGB, GL_RG, GL_RED, GL_ALPHA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_DEPTH,
                       GL_DEPTH_STENCIL});
}

// Returns void so that a check can record its error and leave in one return statement. GL_NO_ERROR
// is ignored and records nothing.
void fail(IGlesContext& context, GLenum error)
{
    if (error != GL_NO_ERROR) {
        context.getErrorStack().addCallResult(error, false);
    }
}

} // namespace

void GLES32Api::glCopyTexImage2D(GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width,
                                 GLsizei height, GLint border)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glCopyTexImage2D(target=[%x] level=[%d] internalformat=[%x] x=[%d] y=[%d] width=[%d] "
               "height=[%d] border=[%d])",
               __func__, __LINE__, target, level, internalformat, x, y, width, height, border);
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    IGlesContext& context = m_context;
    if (context.getType() == 20 && !es2CopyFormat(internalformat)) {
        VORN_REPORT(ERROR, context, 0x2552, MEDIUM, "GLES: (%s %i) Internal format not supported for GLES2.0 contexts",
                    NAME, __LINE__);
        return fail(context, GL_INVALID_ENUM);
    }
    // This comes before any look at the target, so a call with both an incomplete framebuffer and
    // an external target gets GL_INVALID_FRAMEBUFFER_OPERATION, not GL_INVALID_ENUM.
    IFramebufferObject* read = context.getBoundReadFramebuffer();
    if (!read || !read->isComplete()) {
        VORN_REPORT(ERROR, context, 0x2057, MEDIUM,
                    "GLES: (%s %i) Bound read framebuffer is not FB-complete. Cannot continue.", NAME, __LINE__);
        return fail(context, GL_INVALID_FRAMEBUFFER_OPERATION);
    }
    if (target == GL_TEXTURE_EXTERNAL_OES) {
        VORN_REPORT(ERROR, context, 0x2226, MEDIUM,
                    "GLES: (%s %i) External textures are not allowed to be used for glCopyTexImage2D().", NAME,
                    __LINE__);
        return fail(context, GL_INVALID_ENUM);
    }
    const bool face = isCubeMapFaceTarget(target);
    if (target != GL_TEXTURE_2D && !face) {
        VORN_REPORT(ERROR, context, 0x2831, MEDIUM, "GLES: (%s %i) Target is not a valid value [%d]", NAME, __LINE__,
                    target);
        return fail(context, GL_INVALID_ENUM);
    }
    // Cube map faces must be square. A copy of 64 by 32 is refused for a face but passes this
    // check for GL_TEXTURE_2D.
    if (face && width != height) {
        VORN_REPORT(ERROR, context, 0x2187, MEDIUM,
                    "GLES: (%s %i) Cube map target [%d] was requested but width [%d] does not match height [%d]", NAME,
                    __LINE__, target, width, height);
        return fail(context, GL_INVALID_VALUE);
    }
    if (border != 0) {
        VORN_REPORT(ERROR, context, 0x2052, MEDIUM, "GLES: (%s %i) Border must be zero [%d]", NAME, __LINE__, border);
        return fail(context, GL_INVALID_VALUE);
    }
    // Id 0 is the default framebuffer, which may come without an attachment point. After the next
    // check, source is set whenever objectFramebuffer is true, and later code dereferences it on
    // that ground.
    const bool objectFramebuffer = read->getGLESid() != 0;
    const IFramebufferAttachmentPoint* source = copySourceAttachment(*read);
    if (objectFramebuffer && !source) {
        VORN_REPORT(ERROR, context, 0x2176, MEDIUM,
                    "GLES: (%s %i) Could not retrieve source attachment point descriptor for bound read fbo id! [%d]",
                    NAME, __LINE__, read->getGLESid());
        return fail(context, GL_INVALID_OPERATION);
    }
    const std::shared_ptr<ITextureObject> texture = boundTextureForImageTarget(context, target);
    if (!texture) {
        VORN_REPORT(ERROR, context, 0x2171, MEDIUM,
                    "GLES: (%s %i) Could not retrieve destination texture object descriptor for target [%d]!", NAME,
                    __LINE__, target);
        return;
    }
    const IImplementationDependentValues& limits = context.getImplementationDependentConstants();
    const GLint highest = highestMipLevel(limits.getMaxTextureSize());
    // Only a cube map in an ES 2.0 context is held to the cube map limit. The target argument
    // names a single face, so the texture object's own target is what identifies a cube map.
    const GLint maxSize = context.getType() == 20 && texture->getTextureTarget() == GL_TEXTURE_CUBE_MAP
                              ? limits.getMaxCubeMapTextureSize()
                              : limits.getMaxTextureSize();
    // A cube map may keep fewer level records than the largest 2D texture.
    if (width < 0 || height < 0 || level < 0 || width > maxSize || height > maxSize || level > highest
        || static_cast<size_t>(level) >= texture->getNumMipLevels()) {
        VORN_REPORT(ERROR, context, 0x3168, MEDIUM, "GLES: (%s %i) Width/height/level is incorrect", NAME, __LINE__);
        return fail(context, GL_INVALID_VALUE);
    }
    // GL does not copy from a multisampled framebuffer into a texture level; the samples have to
    // be resolved first, for instance by a blit.
    if (read->getNumSamples() != 0) {
        VORN_REPORT(ERROR, context, 0x3155, MEDIUM,
                    "GLES: (%s %i) Value of GL_SAMPLE_BUFFERS for the read framebuffer cannot be greater than 0, but "
                    "now the value equals [%d].",
                    NAME, __LINE__, read->getNumSamples());
        return fail(context, GL_INVALID_OPERATION);
    }
    // The order of the operands matters: source may be null for the default framebuffer, and
    // testing objectFramebuffer first keeps it from being dereferenced then.
    if (objectFramebuffer && source->getAttachedObjectType() == GL_NONE) {
        VORN_REPORT(ERROR, context, 0x2813, MEDIUM,
                    "GLES: (%s %i) Source internalformat is one of GL_DEPTH, GL_STENCIL or GL_DEPTH_STENCIL, which is "
                    "not allowed",
                    NAME, __LINE__);
        return fail(context, GL_INVALID_OPERATION);
    }
    // Immutable storage has its size and format fixed for good, and this call would give the level
    // new ones.
    if (texture->isImmutable()) {
        VORN_REPORT(ERROR, context, 0x2523, MEDIUM, "GLES: (%s %i) Immutable texture [%d] cannot be redefined!", NAME,
                    __LINE__, texture->getTextureTarget());
        return fail(context, GL_INVALID_OPERATION);
    }
    // These values stand for the default framebuffer, which is treated as plain RGBA with no known
    // internal format. They are replaced only when a framebuffer object is bound, so the integer
    // source check below cannot refuse the default framebuffer.
    GLenum sourceFormat = 0;
    GLenum sourceBase = GL_RGBA;
    if (objectFramebuffer) {
        if (!_shared_get_ap_internalformat(source, context, &sourceFormat)) {
            return;
        }
        sourceBase = copyBaseFormat(sourceFormat);
    }
    const GLenum destinationBase = copyBaseFormat(internalformat);
    if (isOutOfSpecFormatConversion(sourceFormat, internalformat)) {
        return fail(context, GL_INVALID_OPERATION);
    }
    // Used only in the reports below; the decisions themselves rest on the formats.
    const GLenum componentType = source ? source->getComponentType() : GL_NONE;
    if (destinationBase == GL_RGBA && isIntegerBase(sourceBase)) {
        VORN_REPORT(ERROR, context, 0x2835, MEDIUM,
                    "GLES: (%s %i) Target TO uses floating- or fixed-point RGBA data for internal format [%d] whereas "
                    "source attachment point uses integer [component_type=%d] - this is not allowed",
                    NAME, __LINE__, internalformat, componentType);
        return fail(context, GL_INVALID_OPERATION);
    }
    // An integer copy needs the same signedness on both sides, because GL does no conversion
    // between the two. A GL_RGBA32UI destination with a GL_RGBA32I source makes both flags false
    // and is refused, as is an integer destination with a normalized source such as GL_RGBA8.
    if (isIntegerBase(destinationBase)) {
        const bool bothSigned = _shared_is_sized_internalformat_signed_integer(internalformat)
                                && _shared_is_sized_internalformat_signed_integer(sourceFormat);
        const bool bothUnsigned = _shared_is_sized_internalformat_unsigned_integer(internalformat)
                                  && _shared_is_sized_internalformat_unsigned_integer(sourceFormat);
        if (!bothSigned && !bothUnsigned) {
            VORN_REPORT(ERROR, context, 0x2837, MEDIUM,
                        "GLES: (%s %i) Target TO uses signed RGBA integer data for internal format [%d] whereas "
                        "source attachment point does not use signed integer data[source internal format = %d] - "
                        "this is not allowed",
                        NAME, __LINE__, internalformat, componentType);
            return fail(context, GL_INVALID_OPERATION);
        }
    }
    // The encodings must agree in both directions, so sRGB to linear and linear to sRGB are each
    // refused. Without an attachment point there is no encoding to compare and the step is
    // skipped.
    if (source) {
        const GLenum encoding = source->getColorEncoding();
        const bool srgbDestination = isSrgbCopyDestination(internalformat);
        if (encoding == GL_SRGB && !srgbDestination) {
            VORN_REPORT(ERROR, context, 0x2812, MEDIUM,
                        "GLES: (%s %i) Source attachment point uses srgb color encoding and target texture object "
                        "descriptor is linear-based [internalformat=%d] - this is not allowed",
                        NAME, __LINE__, internalformat);
            return fail(context, GL_INVALID_OPERATION);
        }
        // The second half also refuses an encoding that is neither GL_LINEAR nor GL_SRGB, whatever
        // the destination is.
        if ((encoding == GL_LINEAR && srgbDestination) || (encoding != GL_LINEAR && encoding != GL_SRGB)) {
            VORN_REPORT(ERROR, context, 0x2811, MEDIUM,
                        "GLES: (%s %i) Source attachment point uses linear color encoding and target texture object "
                        "descriptor is srgb8-based [internalformat=%d] - this is not allowed",
                        NAME, __LINE__, internalformat);
            return fail(context, GL_INVALID_OPERATION);
        }
    }
    if (objectFramebuffer) {
        // Despite the name of the helper that fills them, these hold layouts such as GL_RGBA or
        // GL_RG, which is the form layoutAllowed() compares.
        GLenum destinationLayout = 0;
        GLenum sourceLayout = 0;
        const bool haveDestination = _shared_convert_base_internalformat_to_sized_internalformat(internalformat,
                                                                                               &destinationLayout);
        const bool haveSource = _shared_convert_base_internalformat_to_sized_internalformat(sourceFormat, &sourceLayout);
        if (!haveDestination || !haveSource) {
            VORN_REPORT(ERROR, context, 0x2554, MEDIUM,
                        "GLES: (%s %i) Internal format of source [%d] or destination texture [%d] is not allowed.", NAME,
                        __LINE__, sourceFormat, internalformat);
            fail(context, GL_INVALID_VALUE);
            VORN_REPORT(ERROR, context, 0x2100, MEDIUM,
                        "GLES: (%s %i) Combination of source [%d] and destination [%d] internalformat is not "
                        "compatibile",
                        NAME, __LINE__, sourceFormat, internalformat);
            return fail(context, GL_INVALID_OPERATION);
        }
        // A refusal here covers both a known pair that does not fit and a source without a row in
        // the table; the inner test adds a report for layouts nobody recognizes, and both cases
        // end in the same error.
        if (!layoutAllowed(sourceLayout, destinationLayout)) {
            if (!knownSourceLayout(sourceLayout)) {
                VORN_REPORT(ERROR, context, 0x3041, MEDIUM, "GLES: (%s %i) Unrecognized source AP component layout! [%d]",
                            NAME, __LINE__, sourceLayout);
            }
            VORN_REPORT(ERROR, context, 0x2100, MEDIUM,
                        "GLES: (%s %i) Combination of source [%d] and destination [%d] internalformat is not "
                        "compatibile",
                        NAME, __LINE__, sourceFormat, internalformat);
            return fail(context, GL_INVALID_OPERATION);
        }
    }
    // Desktop GL gained GL_RGB565 as an internal format with ES2 compatibility, so without that
    // extension the driver is given GL_RGB8. Only the driver call and the pair check below see the
    // substitute.
    GLenum desktopFormat = internalformat;
    if (internalformat == GL_RGB565 && !context.supportsExtension(IGlesContext::ES2_COMPATIBILITY)) {
        desktopFormat = GL_RGB8;
    }
    // The pair is judged with the substituted format, so a GL_RGB565 request may be compared as
    // GL_RGB8. ES 2.0 contexts and sources without an attachment point skip this check.
    if (context.getType() >= 30 && source
        && !_shared_is_source_and_destination_texture_internalformat_pair_allowed(source->getComponentInternalFormat(),
                                                                                  desktopFormat)) {
        VORN_REPORT(ERROR, context, 0x2553, MEDIUM,
                    "GLES: (%s %i) Internal format of destination texture [%d] is not allowed.", NAME, __LINE__,
                    internalformat);
        return fail(context, GL_INVALID_OPERATION);
    }
    // Placed after the last refusal and before the copy, so a rejected call never gets this far.
    mrtt_do_a_copy_teximage_call_resolve_check(context, target, level);
    // The texture may be the target of an EGL image, and redefining a level must detach it from
    // that image first. A failure to do so is reported but does not stop the copy.
    if (texture->getEGLImageAttachedTo() && !IEGLImage::instance()->orphanTextureTarget(context, texture)) {
        VORN_REPORT(ERROR, context, 0x2161, MEDIUM, "GLES: (%s %i) Could not orphan IEGLImage 2D texture target", NAME,
                    __LINE__);
    }
    context.glProxy()->glCopyTexImage2D(target, level, desktopFormat, x, y, width, height, 0);
    // When the driver refuses the copy the level keeps its old contents, so its record must keep
    // the old size and format too.
    if (context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    GLenum format = 0;
    GLenum type = 0;
    // A format without a known pixel format and type is recorded with zeros for both. The copy
    // itself has already succeeded, so this is not an error.
    if (!_shared_get_format_and_type_compatible_with_internalformat(context.getType(), true, internalformat, &format,
                                                                    &type)) {
        format = 0;
        type = 0;
    }
    // The depth is 1 because the level is two-dimensional. The record takes the application's
    // internalformat and not desktopFormat, so later checks keep seeing GL_RGB565 even where the
    // driver stores GL_RGB8.
    texture->getMipLevelByTarget(target, GLuint(level)).set(1, GLuint(height), GLuint(width), internalformat, format,
                                                            type);
    // The redefined level may be attached to a framebuffer, and its new size or format can change
    // whether that framebuffer is complete.
    context.areFramebuffersComplete();
}

} // namespace gles
