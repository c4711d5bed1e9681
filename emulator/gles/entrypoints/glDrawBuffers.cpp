/*
 * Sets the draw buffers of the bound draw framebuffer, first on the desktop and then in the
 * framebuffer's own record. The default framebuffer takes exactly one entry, while a user
 * framebuffer ties each entry to its position in the list. All entries are checked before the
 * desktop is called, so a refused list changes nothing.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IContextModifiers.h"
#include "gles/IFramebufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

namespace {
constexpr GLenum kDesktopDoubleBuffer = 0x0C32;
}

void GLES32Api::glDrawBuffers(GLsizei n, const GLenum* bufs)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDrawBuffers(n=[%d] bufs=[%p])", __func__, __LINE__, n,
               static_cast<const void*>(bufs));
    hostBackendCommitChanges(m_context);
    const GLint maxDrawBuffers = m_context.getImplementationDependentConstants().getMaxDrawBuffers();
    const GLint maxColorAttachments = m_context.getImplementationDependentConstants().getMaxColorAttachments();
    if (n < 0) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_VALUE, 9734, "GLES: (%s %i) n [%d] is negative", __func__, __LINE__, n);
        return;
    }
    // A null list is ignored without an error, but only after a negative n has been reported.
    if (bufs == nullptr) {
        return;
    }
    if (n > maxDrawBuffers) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_VALUE, 9733, "GLES: (%s %i) n [%d] is larger than max_draw_buffers! [%d]",
                           __func__, __LINE__, n, maxDrawBuffers);
        return;
    }
    if (n > maxColorAttachments) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_OPERATION, 9625,
                           "GLES: (%s %i) max_draw_buffers [%d] is greater than max_color_attachments! [%d]", __func__,
                           __LINE__, maxDrawBuffers, maxColorAttachments);
        return;
    }
    IFramebufferObject& framebuffer = *m_context.getBoundDrawFramebuffer();
    auto gl = m_context.getGLFunctionProxy();
    // Name 0 is the default framebuffer.
    if (framebuffer.getGLESid() == 0) {
        if (n != 1) {
            VORN_SETTER_REFUSE(m_context, GL_INVALID_OPERATION, 8704,
                               "GLES: (%s %i) Default draw FBO is bound - n must be equal to 1 but is [%d]", __func__,
                               __LINE__, n);
            return;
        }
        if (bufs[0] != GL_NONE && bufs[0] != GL_BACK) {
            VORN_SETTER_REFUSE(m_context, GL_INVALID_OPERATION, 8705,
                               "GLES: (%s %i) Default draw FBO is bound - requested draw buffer can either be GL_NONE "
                               "or GL_BACK but is [%d]",
                               __func__, __LINE__, int(bufs[0]));
            return;
        }
        // The surface's one colour buffer is the desktop's front buffer when
        // it is single-buffered (pbuffers, pixmaps): the desktop takes
        // GL_BACK there too, but then clears of a draw buffer reach nothing.
        GLenum desktopBuffer = bufs[0];
        if (desktopBuffer == GL_BACK) {
            // Starts as true, so that GL_BACK stays GL_BACK should the query write nothing.
            GLboolean doubleBuffered = GL_TRUE;
            gl->glGetBooleanv(kDesktopDoubleBuffer, &doubleBuffered);
            if (doubleBuffered == GL_FALSE) {
                desktopBuffer = GL_FRONT;
            }
        }
        gl->glDrawBuffer(desktopBuffer);
    } else {
        // Entry i may only be GL_NONE or colour attachment i: attachment 0, GL_NONE, attachment 2
        // passes, while attachment 1 in first place is refused.
        for (GLsizei i = 0; i < n; ++i) {
            if (bufs[i] == GL_NONE || bufs[i] == GL_COLOR_ATTACHMENT0 + GLenum(i)) {
                continue;
            }
            // The token picks the error: a colour attachment in the wrong place, or GL_BACK, is a
            // known value used wrongly and gives GL_INVALID_OPERATION; an unknown token gives
            // GL_INVALID_ENUM.
            if (bufs[i] >= GL_COLOR_ATTACHMENT0 && bufs[i] <= GL_COLOR_ATTACHMENT0 + GLenum(maxColorAttachments)) {
                VORN_SETTER_REFUSE(m_context, GL_INVALID_OPERATION, 8208, "GLES: (%s %i) %d is not an allowed value",
                                   __func__, __LINE__, int(bufs[i]));
            } else if (bufs[i] == GL_BACK) {
                VORN_SETTER_REFUSE(m_context, GL_INVALID_OPERATION, 8816,
                                   "GLES: (%s %i) GL_BACK is not an allowed draw buffer type when a FBO is bound.",
                                   __func__, __LINE__);
            } else {
                VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 12325,
                                   "GLES: (%s %i) Unrecognized attachment type [%d] requested", __func__, __LINE__,
                                   int(bufs[i]));
            }
            return;
        }
        // A single entry goes through the one-buffer call. An n of 0 takes the other branch and
        // turns off all draw buffers.
        if (n == 1) {
            gl->glDrawBuffer(bufs[0]);
        } else {
            gl->glDrawBuffers(n, bufs);
        }
    }
    // The record below may change only when the desktop took the call, or the two would disagree.
    if (!desktopAccepted(m_context)) {
        return;
    }
    // Slots past n become GL_NONE: with n = 2 and 8 slots, slots 2 to 7 are cleared. The
    // application's own token is stored, so GL_BACK is recorded even where the desktop was given
    // GL_FRONT.
    for (size_t j = 0; j < framebuffer.getNumDrawBuffers(); ++j) {
        framebuffer.setDrawBuffer(j, j < size_t(n) ? bufs[j] : GL_NONE);
    }
}

} // namespace gles
