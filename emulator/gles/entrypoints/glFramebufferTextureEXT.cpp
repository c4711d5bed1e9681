#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IFramebufferAttachmentPoint.h"
#include "gles/IFramebufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/LogAndPost.h"
#include "gles/entrypoints/FramebufferShared.h"
#include "platform/CriticalSection.h"

#include <GLES3/gl32.h>

namespace gles {

// A layered attachment: the desktop framebuffer takes the whole texture. The
// emulated point records the texture's first layer (the first face of a cube
// map), which is what completeness and the attachment queries look at.
void GLES32Api::glFramebufferTextureEXT(GLenum target, GLenum attachment, GLuint texture, GLint level)
{
    hostBackendCommitChanges(m_context);
    std::shared_ptr<ITextureObject> object;
    GLuint desktopName = 0;
    if (texture != 0) {
        object = m_context.getSharedContext()->getTextureObject(texture);
        if (!object) {
            // Passing the desktop name 0 on would detach the desktop point
            // and report success while the emulated point keeps its image.
            VORN_REPORT(ERROR, m_context, 8513, MEDIUM,
                        "GLES: (%s %i) Could not find texture descriptor for texture [%d]", __func__, __LINE__,
                        int(texture));
            m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
            return;
        }
        desktopName = hostBackendTextureGLid(m_context, object);
    }
    m_context.glProxy()->glFramebufferTexture(target, attachment, desktopName, level);
    if (desktopCallFailed(m_context)) {
        return;
    }
    IFramebufferObject& framebuffer = framebufferForTarget(m_context, target);
    if (texture == 0) {
        for (IFramebufferAttachmentPoint* point : attachmentPoints(framebuffer, attachment)) {
            if (point != nullptr) {
                point->detachObject(m_context);
            }
        }
    } else {
        if (level >= 0 && size_t(level) < object->getNumMipLevels()) {
            const GLenum textarget = object->getTextureTarget() == GL_TEXTURE_CUBE_MAP
                                         ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X)
                                         : object->getTextureTarget();
            platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
            for (IFramebufferAttachmentPoint* point : attachmentPoints(framebuffer, attachment)) {
                if (point != nullptr) {
                    point->attachTexture(m_context, object, textarget, level, 0);
                }
            }
        }
        framebuffer.setNumSamples(0);
    }
    framebuffer.updateCompletenessStatus(m_context);
}

} // namespace gles
