/*
 * Gives the bound renderbuffer new storage: validates the request, passes it to the desktop, then
 * mirrors the outcome in the renderbuffer's record. The checks run in a fixed order and the first
 * failure is the one reported. The record is written only after the desktop has accepted the call,
 * partly from the request and partly from sizes the desktop is asked for. Pending host changes are
 * not committed here, so an entry point does that before it calls in.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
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
#include "gles/LogAndPost.h"
#include "gles/entrypoints/FramebufferShared.h"
#include "gles/TextureFormatPredicates.h"
#include "platform/CriticalSection.h"

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#include <cstdio>

namespace gles {

namespace {

// Formats up to two integers into the message and reports it with the error. snprintf cuts a text
// longer than 255 characters, and a format with one placeholder leaves b unused. As it returns
// void, a caller can report and leave in one return statement.
void refuse(IGlesContext& context, GLenum error, const char* format, int a, int b = 0)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a, b);
    glErrorAndLog(context, error, text, "shared_glRenderbufferStorageMultisample", __LINE__);
}

} // namespace

// core set to true makes a checked GLES 2.0 context refuse the call. With the checks switched off
// by the modifiers, the arguments go to the desktop unexamined, and only a missing renderbuffer or
// a desktop error ends the call early.
void shared_glRenderbufferStorageMultisample(IGlesContext& context, GLenum target, GLsizei samples,
                                             GLenum internalformat, GLsizei width, GLsizei height, bool plain,
                                             bool core)
{
    (void)plain;
    const bool checks = context.getModifiers().shouldExecuteGlRenderbufferStorageApiChecks();
    const ContextType type = context.getType();
    if (checks && type == CONTEXT_TYPE_GLES20 && core) {
        glErrorAndLog(context, GL_INVALID_OPERATION,
                      "glRenderbufferStorageMultisample() is not supported for GLES2.0 contexts", __func__, __LINE__);
        context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return;
    }
    // Held until the function returns by whichever path, so that the desktop storage and the
    // record change as one step for others that take the same lock.
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    const IImplementationDependentValues& limits = context.getImplementationDependentConstants();
    const GLint maxSize = limits.getMaxRenderbufferSize();
    const GLint maxSamples = limits.getMaxSamples();
    if (checks) {
        if (target != GL_RENDERBUFFER) {
            return refuse(context, GL_INVALID_ENUM, "Target [%d] is invalid", int(target));
        }
        if (width < 0 || width > maxSize || height < 0 || height > maxSize) {
            return refuse(context, GL_INVALID_VALUE,
                          "Either width [%d] or height [%d] (or both) are larger than max allowed value", width,
                          height);
        }
        const bool renderable = _shared_is_texture_internalformat_color_renderable(internalformat, 0, type) ||
                                _shared_is_texture_internalformat_depth_renderable(internalformat, type) ||
                                _shared_is_texture_internalformat_stencil_renderable(internalformat, type);
        if (!_shared_is_sized_internalformat(internalformat) || !renderable) {
            return refuse(context, GL_INVALID_ENUM, "Internalformat [%x] is not color/depth/stencil-renderable.",
                          int(internalformat));
        }
        // A negative count is no request the desktop can honour.
        if (samples < 0) {
            return refuse(context, GL_INVALID_VALUE, "Requested number of samples [%d] is negative", samples);
        }
        // Integer formats take no multisampling here: GL_RGBA8UI passes with 0 samples and is
        // refused with 1, even where the maximum below would allow it.
        if (_shared_is_texture_internalformat_signed_unsigned_integer(internalformat) && samples > 0) {
            return refuse(context, GL_INVALID_OPERATION,
                          "Samples [%d] is larger than zero for a signed/unsigned integer internalformat [%d]", samples,
                          int(internalformat));
        }
        if (samples > maxSamples) {
            // The error depends on the context: with a maximum of 4, a request for 8 gives
            // GL_INVALID_VALUE on GLES 2.0 and GL_INVALID_OPERATION on later ones.
            return refuse(context, type == CONTEXT_TYPE_GLES20 ? GL_INVALID_VALUE : GL_INVALID_OPERATION,
                          "Requested number of samples [%d] is larger than the maximum supported number [%d]", samples,
                          maxSamples);
        }
    }
    const bool es2Compatible = context.supportsExtension(IGlesContext::ES2_COMPATIBILITY);
    GLenum desktopFormat = internalformat;
    // Desktop GL gets GL_RGB565 as a renderbuffer format with ES2 compatibility, so without it, or
    // on ATI drivers, GL_RGB8 is allocated instead. internalformat itself stays as asked, because
    // the record is filled from it.
    if (internalformat == GL_RGB565 && (limits.areAtiDriversUsed() || !es2Compatible)) {
        desktopFormat = GL_RGB8;
    }
    const std::shared_ptr<IRenderbufferObject> renderbuffer = context.getBoundRenderbuffer();
    if (!renderbuffer) {
        // With no renderbuffer bound nothing reaches the desktop. Only a checked GLES 2.0 context
        // gets a GL error for it; the other cases are just reported.
        if (type == CONTEXT_TYPE_GLES20 && checks) {
            glErrorAndLog(context, GL_INVALID_OPERATION, "RBO 0 is bound - this is an error for a GLES2.0 context",
                          __func__, __LINE__);
        } else {
            VORN_REPORT(ERROR, context, 0x2420, MEDIUM,
                        "GLES: (%s %i) RBO 0 is bound - this isn't an error for a GLES3.0 context (even though it "
                        "should be) but this call will literally do nothing, so we're aborting now",
                        __func__, __LINE__);
        }
        return;
    }
    // The renderbuffer has to be parted from an EGL image before the desktop call, since the new
    // storage is meant for it alone and not for the image's other users.
    if (renderbuffer->getEGLImageAttachedTo() && !renderbuffer->cloneAndReleaseEGLImageTarget(context)) {
        VORN_REPORT(ERROR, context, 0x2421, MEDIUM,
                    "GLES: (%s %i) Could not orphan and rebind a renderbuffer object EGL target", __func__, __LINE__);
    }
    auto gl = context.getGLFunctionProxy();
    // GL lets storage have more samples than asked, so a positive request is raised to the
    // maximum: with a maximum of 8, asking for 2 allocates 8, while 0 stays single-sampled.
    gl->glRenderbufferStorageMultisample(target, samples == 0 ? 0 : maxSamples, desktopFormat, width, height);
    // After a refusal the recorded size, format and sample count must go on describing the storage
    // from before, so the setters below are skipped.
    if (desktopCallFailed(context)) {
        return;
    }
    renderbuffer->setHeight(GLuint(height));
    // The record keeps the format and sample count the application asked for, not desktopFormat or
    // the raised count.
    renderbuffer->setInternalFormat(GLint(internalformat));
    renderbuffer->setSamples(samples);
    renderbuffer->setWidth(GLuint(width));
    // Asks the desktop for one property of the new storage. The query goes through the
    // GL_RENDERBUFFER binding, so the same renderbuffer must still be bound; value starts at 0 in
    // case the query writes nothing.
    const auto channel = [&gl](GLenum pname) {
        GLint value = 0;
        gl->glGetRenderbufferParameteriv(GL_RENDERBUFFER, pname, &value);
        return value;
    };
    // Here the storage is really GL_RGB8, for which the desktop would report its own channel
    // sizes, so the 5, 6 and 5 bits of the requested format are recorded by hand.
    if (!es2Compatible && internalformat == GL_RGB565) {
        renderbuffer->setRedSize(5);
        renderbuffer->setGreenSize(6);
        renderbuffer->setBlueSize(5);
    } else {
        renderbuffer->setRedSize(channel(GL_RENDERBUFFER_RED_SIZE));
        renderbuffer->setGreenSize(channel(GL_RENDERBUFFER_GREEN_SIZE));
        renderbuffer->setBlueSize(channel(GL_RENDERBUFFER_BLUE_SIZE));
    }
    renderbuffer->setAlphaSize(channel(GL_RENDERBUFFER_ALPHA_SIZE));
    renderbuffer->setDepthSize(channel(GL_RENDERBUFFER_DEPTH_SIZE));
    renderbuffer->setStencilSize(channel(GL_RENDERBUFFER_STENCIL_SIZE));
    // New storage can change whether a framebuffer holding this renderbuffer is complete, so
    // completeness is asked for again; the answer itself is not used here.
    context.areFramebuffersComplete();
}

} // namespace gles
