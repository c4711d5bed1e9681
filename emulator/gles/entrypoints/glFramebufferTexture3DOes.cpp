#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IFramebufferAttachmentPoint.h"
#include "gles/IFramebufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/LogAndPost.h"
#include "gles/entrypoints/FramebufferShared.h"
#include "platform/CriticalSection.h"

#include <GLES3/gl32.h>

namespace gles {

void GLES32Api::glFramebufferTexture3DOES(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                                          GLint level, GLint zoffset)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glFramebufferTexture3DOES(target=[0x%x] attachment=[0x%x] textarget=[0x%x] "
               "texture=[%u] level=[%d] zoffset=[%d])",
               __func__, __LINE__, target, attachment, textarget, texture, level, zoffset);
    hostBackendCommitChanges(m_context);
    if (m_context.getType() != CONTEXT_TYPE_GLES20) {
        VORN_REPORT(ERROR, m_context, 9251, MEDIUM,
                    "GLES: (%s %i) glFramebufferTexture3DOES() is only allowed for GLES2.0 contexts", __func__,
                    __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    if (target != GL_FRAMEBUFFER) {
        VORN_REPORT(ERROR, m_context, 10274, MEDIUM, "GLES: (%s %i) Target [%d] is invalid", __func__, __LINE__,
                    int(target));
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    const IImplementationDependentValues& limits = m_context.getImplementationDependentConstants();
    if (!isColorAttachmentBelowLimit(m_context, attachment) && attachment != GL_DEPTH_ATTACHMENT && attachment != GL_STENCIL_ATTACHMENT) {
        VORN_REPORT(ERROR, m_context, 9568, MEDIUM, "GLES: (%s %i) Invalid attachment [%x] requested", __func__,
                    __LINE__, attachment);
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    IFramebufferObject& framebuffer = framebufferForTarget(m_context, GL_DRAW_FRAMEBUFFER);
    if (framebuffer.getGLESid() == 0) {
        VORN_REPORT(ERROR, m_context, 8277, MEDIUM,
                    "GLES: (%s %i) Bound framebuffer is not allowed to be 0 when glFramebufferTexture3DOES() is "
                    "called.",
                    __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    std::shared_ptr<ITextureObject> object;
    if (texture != 0) {
        if (textarget != GL_TEXTURE_3D) {
            VORN_REPORT(ERROR, m_context, 10304, MEDIUM,
                        "GLES: (%s %i) Textarget must be GL_TEXTURE_3D for non-zero textures", __func__, __LINE__);
            m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
            return;
        }
        object = m_context.getSharedContext()->getTextureObject(texture);
        if (!object) {
            VORN_REPORT(ERROR, m_context, 10309, MEDIUM, "GLES: (%s %i) Texture object [%d] is unknown", __func__,
                        __LINE__, int(texture));
            m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
            return;
        }
        if (object->getTextureTarget() != GL_TEXTURE_3D) {
            VORN_REPORT(ERROR, m_context, 10311, MEDIUM, "GLES: (%s %i) Texture target [%x] is invalid", __func__,
                        __LINE__, textarget);
            m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
            return;
        }
    }
    if (zoffset >= limits.getMax3dTextureSize()) {
        VORN_REPORT(ERROR, m_context, 12658, MEDIUM, "GLES: (%s %i) zoffset is invalid [%d]", __func__, __LINE__,
                    int(zoffset));
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    if (level < 0 || level > highestMipLevel(limits.getMax3dTextureSize())) {
        VORN_REPORT(ERROR, m_context, 9585, MEDIUM, "GLES: (%s %i) Invalid mip-map level requested.", __func__,
                    __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    const GLuint desktopName = object ? hostBackendTextureGLid(m_context, object) : 0;
    m_context.glProxy()->glFramebufferTexture3D(GL_FRAMEBUFFER, attachment, textarget, desktopName, level, zoffset);
    if (desktopCallFailed(m_context)) {
        return;
    }
    for (IFramebufferAttachmentPoint* point : attachmentPoints(framebuffer, attachment)) {
        if (point == nullptr) {
            continue;
        }
        if (object) {
            point->attachTexture(m_context, object, textarget, level, zoffset);
        } else {
            point->detachObject(m_context);
        }
    }
    framebuffer.updateCompletenessStatus(m_context);
}

} // namespace gles
