#include "gles3x_proxy/GLES32Api.h"

#include "egl/imagekhr/IImageKHRInstance.h"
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
#include "platform/CriticalSection.h"

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>
#include <algorithm>
#include <new>
#include <vector>

namespace gles {

namespace {

void detachFrom(IGlesContext& context, IFramebufferObject& framebuffer, GLuint name)
{
    for (IFramebufferAttachmentPoint* point : framebuffer.getAttachmentPoints()) {
        if (point->getAttachedObjectType() == GL_RENDERBUFFER && point->getAttachedObjectName() == name) {
            point->detachObject(context);
        }
    }
}

} // namespace

void GLES32Api::glDeleteRenderbuffers(GLsizei n, const GLuint* renderbuffers)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDeleteRenderbuffers(n=[%d] renderbuffers=[%p])", __func__, __LINE__, n,
               static_cast<const void*>(renderbuffers));
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (n < 0) {
        VORN_REPORT(ERROR, m_context, 9734, MEDIUM, "GLES: (%s %i) n [%d] is negative", __func__, __LINE__, n);
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    std::vector<GLuint> desktopNames;
    try {
        desktopNames.assign(size_t(n) + 1, 0);
    } catch (const std::bad_alloc&) {
        VORN_REPORT(ERROR, m_context, 9830, MEDIUM, "GLES: (%s %i) Out of memory", __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_OUT_OF_MEMORY, false);
        return;
    }
    ISharedContext& shared = *m_context.getSharedContext();
    bool any = false;
    for (GLsizei i = 0; renderbuffers != nullptr && i < n; ++i) {
        if (renderbuffers[i] == 0) {
            continue;
        }
        if (auto object = shared.getRenderbufferObject(renderbuffers[i])) {
            // A sibling's last picture reaches the others before its desktop
            // storage goes.
            if (object->getEGLImageAttachedTo()) {
                object->getEGLImageAttachedTo()->updateSiblings(m_context, 0);
            }
            // The driver ignores a repeated name; ours goes once.
            if (std::find(desktopNames.begin(), desktopNames.end(), object->getGlId()) == desktopNames.end()) {
                desktopNames[size_t(i)] = object->getGlId();
            }
            any = true;
        }
    }
    if (!any) {
        VORN_REPORT(WARNING, m_context, 9105, LOW,
                    "GLES: (%s %i) glDeleteRenderbuffers() call is redundant (n == 0 or no valid RBO ids found) - "
                    "ignoring",
                    __func__, __LINE__);
        return;
    }
    m_context.glProxy()->glDeleteRenderbuffers(n, desktopNames.data());
    if (desktopCallFailed(m_context)) {
        return;
    }
    for (GLsizei i = 0; i < n; ++i) {
        const GLuint name = renderbuffers[i];
        std::shared_ptr<IRenderbufferObject> object = name ? shared.getRenderbufferObject(name) : nullptr;
        if (!object) {
            continue;
        }
        shared.eraseRenderBufferObject(name);
        if (m_context.getBoundRenderbuffer() == object) {
            m_context.setBoundRenderbuffer(nullptr);
        }
        if (object.use_count() > 1) {
            detachFrom(m_context, *m_context.getBoundDrawFramebuffer(), name);
            detachFrom(m_context, *m_context.getBoundReadFramebuffer(), name);
        }
    }
    m_context.getBoundReadFramebuffer()->updateCompletenessStatus(m_context);
    m_context.getBoundDrawFramebuffer()->updateCompletenessStatus(m_context);
}

} // namespace gles
