#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/EGLImage.h"
#include "gles/EntrypointsShared.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IContextModifiers.h"
#include "gles/IFramebufferAttachmentPoint.h"
#include "gles/IFramebufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/ISystemFBO.h"
#include "gles/ITextureObject.h"
#include "gles/LogAndPost.h"
#include "gles/entrypoints/FramebufferShared.h"
#include "platform/CriticalSection.h"

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace gles {

namespace {

// A texture level specified with an unsized format holds the sized format
// its data type implies (RGBA with unsigned bytes is RGBA8); blits compare
// formats by that one, as OpenGL ES does.
bool blitFormat(const IFramebufferAttachmentPoint* point, IGlesContext& context, GLenum* format)
{
    if (!_shared_get_ap_internalformat(point, context, format)) {
        return false;
    }
    if (point->getAttachedObjectType() != GL_TEXTURE || (*format != GL_RGBA && *format != GL_RGB)) {
        return true;
    }
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    const auto texture = point->getAttachedTexture();
    if (!texture) {
        return true;
    }
    const GLenum type = texture->getMipLevelByTarget(texture->getTextureTarget(), 0).getDatatype();
    const bool rgba = *format == GL_RGBA;
    switch (type) {
    case GL_UNSIGNED_BYTE: *format = rgba ? GL_RGBA8 : GL_RGB8; break;
    case GL_UNSIGNED_SHORT_4_4_4_4: *format = rgba ? GL_RGBA4 : *format; break;
    case GL_UNSIGNED_SHORT_5_5_5_1: *format = rgba ? GL_RGB5_A1 : *format; break;
    case GL_UNSIGNED_SHORT_5_6_5: *format = rgba ? *format : GL_RGB565; break;
    case GL_HALF_FLOAT:
    case GL_HALF_FLOAT_OES: *format = rgba ? GL_RGBA16F : GL_RGB16F; break;
    case GL_FLOAT: *format = rgba ? GL_RGBA32F : GL_RGB32F; break;
    default: break;
    }
    return true;
}

void refuse(IGlesContext& context, GLenum error, const char* text, int line)
{
    glErrorAndLog(context, error, text, "glBlitFramebuffer", line);
}

} // namespace

bool _do_fbo_compatibility_check(const IFramebufferObject& draw, IGlesContext& context,
                                 const std::function<bool(unsigned)>& first,
                                 const std::function<bool(unsigned)>& second, GLenum readFormat)
{
    for (size_t i = 0; i < draw.getNumDrawBuffers(); ++i) {
        const GLenum buffer = draw.getDrawBuffer(i);
        if (buffer == GL_NONE || !draw.hasAttachment(buffer)) {
            continue;
        }
        GLenum format = 0;
        if (!blitFormat(draw.getAttachment(buffer), context, &format)) {
            VORN_REPORT(ERROR, context, 0x2440, MEDIUM,
                        "GLES: (%s %i) Could not determine internal format of draw framebuffer's draw buffer "
                        "attachment point",
                        __func__, __LINE__);
            continue;
        }
        if (!first(format) && !(second && second(format))) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "At least one of the draw buffer uses an internal format [%d] that is incompatible with "
                          "read buffer's internal format [%d].",
                          int(format), int(readFormat));
            glErrorAndLog(context, GL_INVALID_OPERATION, text, __func__, __LINE__);
            return false;
        }
    }
    return true;
}

namespace {

bool blitOnDesktop(IGlesContext& context, GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0,
                   GLint dstY0, GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter)
{
    auto gl = context.getGLFunctionProxy();
    if (!context.isModeEnabled(IGlesContext::MODE_SCISSOR_TEST)) {
        gl->glBlitFramebuffer(srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter);
        return !desktopCallFailed(context);
    }
    // The scissor box limits what is written: the destination. Its clip is
    // carried back to the source through the blit's scale on each axis.
    const double left = std::trunc(context.getScissorBoxXY(0));
    const double bottom = std::trunc(context.getScissorBoxXY(1));
    const double right = std::trunc(double(context.getScissorBoxXY(0)) + context.getScissorBoxSize(0));
    const double top = std::trunc(double(context.getScissorBoxXY(1)) + context.getScissorBoxSize(1));
    double sx0 = srcX0, sx1 = srcX1, sy0 = srcY0, sy1 = srcY1;
    double dx0 = dstX0, dx1 = dstX1, dy0 = dstY0, dy1 = dstY1;
    const auto clipAxis = [](double& d0, double& d1, double& s0, double& s1, double low, double high) {
        if (d0 == d1) {
            return false;
        }
        const double scale = (s1 - s0) / (d1 - d0);
        const double lo = std::max(std::min(d0, d1), low);
        const double hi = std::min(std::max(d0, d1), high);
        if (lo >= hi) {
            return false;
        }
        const double n0 = d0 < d1 ? lo : hi;
        const double n1 = d0 < d1 ? hi : lo;
        s0 = s0 + (n0 - d0) * scale;
        s1 = s1 + (n1 - d1) * scale;
        d0 = n0;
        d1 = n1;
        return true;
    };
    if (!clipAxis(dx0, dx1, sx0, sx1, left, right) || !clipAxis(dy0, dy1, sy0, sy1, bottom, top)) {
        return true;
    }
    const auto whole = [](double v) { return GLint(std::lround(v)); };
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glBlitFramebuffer(whole(sx0), whole(sy0), whole(sx1), whole(sy1), whole(dx0), whole(dy0), whole(dx1),
                          whole(dy1), mask, filter);
    const bool accepted = !desktopCallFailed(context);
    gl->glEnable(GL_SCISSOR_TEST);
    return accepted;
}

bool isSrgb(const IFramebufferAttachmentPoint* point)
{
    return point != nullptr && point->getColorEncoding() == GL_SRGB;
}

// Colour between the surface and an sRGB framebuffer object: the first pass
// copies the read buffer whole into a linear desktop renderbuffer, the second
// blits from there as asked, each with the desktop sRGB switch as given, so
// that only the object's side is converted.
bool blitThroughLinearCopy(IGlesContext& context, GLsizei width, GLsizei height, GLenum copyFormat,
                           bool firstSwitch, bool secondSwitch, GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1,
                           GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1, GLenum filter)
{
    auto gl = context.getGLFunctionProxy();
    GLint readFramebuffer = 0;
    GLint drawFramebuffer = 0;
    GLint renderbufferBinding = 0;
    gl->glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    gl->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    gl->glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbufferBinding);
    GLuint copy = 0;
    GLuint copyFramebuffer = 0;
    gl->glGenRenderbuffers(1, &copy);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, copy);
    gl->glRenderbufferStorage(GL_RENDERBUFFER, copyFormat, width, height);
    gl->glGenFramebuffers(1, &copyFramebuffer);
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFramebuffer);
    gl->glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, copy);
    const bool scissor = context.isModeEnabled(IGlesContext::MODE_SCISSOR_TEST);
    if (scissor) {
        gl->glDisable(GL_SCISSOR_TEST);
    }
    _shared_set_framebuffer_srgb(context, firstSwitch);
    gl->glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    bool accepted = !desktopCallFailed(context);
    if (scissor) {
        gl->glEnable(GL_SCISSOR_TEST);
    }
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, copyFramebuffer);
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
    _shared_set_framebuffer_srgb(context, secondSwitch);
    if (accepted) {
        accepted = blitOnDesktop(context, srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, GL_COLOR_BUFFER_BIT,
                                 filter);
    }
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
    gl->glBindRenderbuffer(GL_RENDERBUFFER, GLuint(renderbufferBinding));
    gl->glDeleteFramebuffers(1, &copyFramebuffer);
    gl->glDeleteRenderbuffers(1, &copy);
    return accepted;
}

} // namespace

bool fbo_blit_execute(IGlesContext& context, GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0,
                      GLint dstY0, GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter)
{
    // The desktop holds the surface's colour buffers as sRGB. With its sRGB
    // switch on (as while a framebuffer object is drawn to) it decodes what it
    // reads from the surface and encodes what it writes there; with the
    // switch off it converts nothing, for sRGB objects neither. The surface
    // holds linear values.
    IFramebufferObject* read = context.getBoundReadFramebuffer();
    IFramebufferObject* draw = context.getBoundDrawFramebuffer();
    const bool colour = (mask & GL_COLOR_BUFFER_BIT) != 0 && read != nullptr && draw != nullptr;
    const bool fromSurface = colour && read->getGLESid() == 0 && draw->getGLESid() != 0;
    const bool toSurface = colour && read->getGLESid() != 0 && draw->getGLESid() == 0;
    bool srgbObject = false;
    GLsizei width = 0;
    GLsizei height = 0;
    if (fromSurface) {
        for (size_t i = 0; i < draw->getNumDrawBuffers(); ++i) {
            const GLenum buffer = draw->getDrawBuffer(i);
            srgbObject = srgbObject || (buffer != GL_NONE && draw->hasAttachment(buffer) &&
                                        isSrgb(draw->getAttachment(buffer)));
        }
        if (const ISystemFBO* surface = context.getSystemFBO()) {
            width = GLsizei(surface->getWidth());
            height = GLsizei(surface->getHeight());
        }
    } else if (toSurface && read->getReadBuffer() != GL_NONE && read->hasAttachment(read->getReadBuffer())) {
        const IFramebufferAttachmentPoint* point = read->getAttachment(read->getReadBuffer());
        srgbObject = isSrgb(point);
        if (srgbObject) {
            attachedSize(context, point, &width, &height);
        }
    }
    if (srgbObject && width > 0 && height > 0) {
        bool accepted = true;
        if (mask != GL_COLOR_BUFFER_BIT) {
            accepted = blitOnDesktop(context, srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1,
                                     mask & ~GLbitfield(GL_COLOR_BUFFER_BIT), filter);
        }
        // Decoded sRGB values keep their precision in floats.
        return blitThroughLinearCopy(context, width, height, fromSurface ? GL_RGBA8 : GL_RGBA32F, !fromSurface,
                                     fromSurface, srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, filter) &&
               accepted;
    }
    if (fromSurface) {
        _shared_set_framebuffer_srgb(context, false);
    }
    const bool accepted = blitOnDesktop(context, srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter);
    if (fromSurface) {
        _shared_set_framebuffer_srgb(context, true);
    }
    return accepted;
}

void GLES32Api::glBlitFramebuffer(GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0,
                                  GLint dstX1, GLint dstY1, GLbitfield mask, GLenum filter)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glBlitFramebuffer(src=[%d %d %d %d] dst=[%d %d %d %d] mask=[0x%x] filter=[0x%x])",
               __func__, __LINE__, srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter);
    hostBackendCommitChanges(m_context);
    IGlesContext& context = m_context;
    const bool checks = context.getModifiers().shouldExecuteGlBlitFramebufferApiChecks();
    if (checks && context.getType() == CONTEXT_TYPE_GLES20) {
        refuse(context, GL_INVALID_OPERATION, "glBlitFramebuffer() not supported for GL ES 2.0 contexts!", __LINE__);
        context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return;
    }
    const GLbitfield all = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    char text[256];
    if (checks && (mask & ~all) != 0) {
        std::snprintf(text, sizeof text, "Invalid mask value [%d]", int(mask));
        return refuse(context, GL_INVALID_VALUE, text, __LINE__);
    }
    if (mask == 0) {
        return;
    }
    if (checks && filter != GL_NEAREST && filter != GL_LINEAR) {
        std::snprintf(text, sizeof text, "Invalid filter argument [%d]", int(filter));
        return refuse(context, GL_INVALID_ENUM, text, __LINE__);
    }
    if (checks && (mask & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)) != 0 && filter != GL_NEAREST) {
        return refuse(context, GL_INVALID_OPERATION, "Nearest filter must be set for depth/stencil buffer blits.",
                      __LINE__);
    }
    const IFramebufferObject& draw = *context.getBoundDrawFramebuffer();
    const IFramebufferObject& read = *context.getBoundReadFramebuffer();
    if (checks && draw.getGLESid() == read.getGLESid()) {
        std::snprintf(text, sizeof text,
                      "Bound draw framebuffer id [%d] is equal to bound read framebuffer id [%d] - that is not "
                      "allowed.",
                      int(draw.getGLESid()), int(read.getGLESid()));
        return refuse(context, GL_INVALID_OPERATION, text, __LINE__);
    }
    if (checks && (!draw.isComplete() || !read.isComplete())) {
        return refuse(context, GL_INVALID_FRAMEBUFFER_OPERATION, "Either read or draw FBO is not fb-complete.",
                      __LINE__);
    }
    if (checks && read.getGLESid() != 0 && read.hasAttachment(read.getReadBuffer())) {
        GLenum readFormat = 0;
        if (!blitFormat(read.getAttachment(read.getReadBuffer()), context, &readFormat)) {
            VORN_REPORT(ERROR, context, 0x2441, MEDIUM,
                        "GLES: (%s %i) Could not determine internal format of read framebuffer's read buffer "
                        "attachment point",
                        __func__, __LINE__);
        } else {
            bool compatible = true;
            const bool unsignedInteger = _shared_is_sized_internalformat_unsigned_integer(readFormat);
            const bool signedInteger = _shared_is_sized_internalformat_signed_integer(readFormat);
            if (draw.getGLESid() != 0) {
                if (_shared_is_sized_internalformat_signed_normalized_fixed_point(readFormat) ||
                    _shared_is_sized_internalformat_unsigned_normalized_fixed_point(readFormat)) {
                    compatible = _do_fbo_compatibility_check(
                        draw, context, _shared_is_sized_internalformat_signed_normalized_fixed_point,
                        _shared_is_sized_internalformat_unsigned_normalized_fixed_point, readFormat);
                }
                if (unsignedInteger && compatible) {
                    compatible = _do_fbo_compatibility_check(
                        draw, context, _shared_is_sized_internalformat_unsigned_integer, {}, readFormat);
                }
                if (compatible && signedInteger) {
                    compatible = _do_fbo_compatibility_check(
                        draw, context, _shared_is_sized_internalformat_signed_integer, {}, readFormat);
                }
            }
            if (!compatible) {
                return;
            }
            if (filter == GL_LINEAR && (signedInteger || unsignedInteger)) {
                return refuse(context, GL_INVALID_OPERATION,
                              "Linear filtering was requested, but read buffer uses signed/unsigned integer data type.",
                              __LINE__);
            }
            if (read.getNumSamples() > 0 && draw.getGLESid() != 0) {
                for (size_t i = 0; i < draw.getNumDrawBuffers(); ++i) {
                    const GLenum buffer = draw.getDrawBuffer(i);
                    GLenum format = 0;
                    if (buffer != GL_NONE && draw.hasAttachment(buffer) &&
                        blitFormat(draw.getAttachment(buffer), context, &format) &&
                        format != readFormat) {
                        return refuse(context, GL_INVALID_OPERATION,
                                      "Read framebuffer is multisampled but read and draw framebuffers' internal "
                                      "formats do not match.",
                                      __LINE__);
                    }
                }
            }
        }
    }
    const auto formatOf = [&context](const IFramebufferAttachmentPoint* point) {
        GLenum format = 0;
        if (!blitFormat(point, context, &format)) {
            format = 0;
        }
        return format;
    };
    if (checks && (mask & GL_DEPTH_BUFFER_BIT) != 0) {
        const GLenum d = formatOf(draw.getDepthAttachment());
        const GLenum e = formatOf(read.getDepthAttachment());
        if (d != e && d != 0 && e != 0) {
            std::snprintf(text, sizeof text,
                          "Depth buffer blit was requested but src and dst's depth formats do not match.* "
                          "draw_fbo_depth_ap_internalformat = %d\n* read_fbo_depth_ap_internalformat = %d",
                          int(d), int(e));
            return refuse(context, GL_INVALID_OPERATION, text, __LINE__);
        }
    }
    if (checks && (mask & GL_STENCIL_BUFFER_BIT) != 0) {
        const GLenum d = formatOf(draw.getStencilAttachment());
        const GLenum e = formatOf(read.getStencilAttachment());
        if (d != e && d != 0 && e != 0) {
            std::snprintf(text, sizeof text,
                          "Stencil buffer blit was requested but src and dst's stencil buffer formats do not match.* "
                          "draw_fbo_stencil_ap_internalformat = %d\n* read_fbo_stencil_ap_internalformat = %d",
                          int(d), int(e));
            return refuse(context, GL_INVALID_OPERATION, text, __LINE__);
        }
    }
    if (checks && read.getNumSamples() > 0 &&
        (srcX0 != dstX0 || srcY0 != dstY0 || srcX1 != dstX1 || srcY1 != dstY1)) {
        return refuse(context, GL_INVALID_OPERATION,
                      "Read framebuffer is multisampled but source and destination rectangles do not match.",
                      __LINE__);
    }
    if (draw.getNumSamples() > 0 && (checks || context.getType() != CONTEXT_TYPE_GLES30)) {
        return refuse(context, GL_INVALID_OPERATION, "SAMPLE_BUFFERS for the draw framebuffer is greater than zero.",
                      __LINE__);
    }
    // EGL image siblings read by the blit show the picture written last;
    // the ones written are marked.
    if (IEGLImage::anyImageAlive() && !IEGLImage::instance()->updateFBOAttachments(context, false, true)) {
        VORN_ERROR(LOG_GLES, "GLES: (%s %i) Could not update IEGLImage siblings of the read framebuffer",
                   "glBlitFramebuffer", __LINE__);
    }
    if (!fbo_blit_execute(context, srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1, mask, filter) ||
        !IEGLImage::anyImageAlive()) {
        return;
    }
    IEGLImage::instance()->markFBOAttachmentsDirty(context, IEGLImage::dirtyFlagsOfMask(mask));
}

} // namespace gles
