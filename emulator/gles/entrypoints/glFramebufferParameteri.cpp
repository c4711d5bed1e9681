#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IFramebufferObject.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/entrypoints/Es31Shared.h"

namespace gles {

void GLES32Api::glFramebufferParameteri(GLenum target, GLenum pname, GLint param)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glFramebufferParameteri(target=[%d] pname=[%d] param=[%d])", __func__,
               __LINE__, int(target), int(pname), param);
    hostBackendCommitChanges(m_context);
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2422, __func__,
                    "glFramebufferparameteri is unsupported for contexts older than GLES3.1");
        return;
    }
    if (target != GL_READ_FRAMEBUFFER && target != GL_DRAW_FRAMEBUFFER && target != GL_FRAMEBUFFER) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 0x2577, __func__, "invalid target[%d]", int(target));
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    IFramebufferObject* framebuffer =
        target == GL_READ_FRAMEBUFFER ? m_context.getBoundReadFramebuffer() : m_context.getBoundDrawFramebuffer();
    if (framebuffer == nullptr || framebuffer->getGLESid() == 0) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2203, __func__, "default framebuffer is currently bound");
        return;
    }
    if (param < 0) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2671, __func__, "param is negative");
        return;
    }
    const auto& limits = m_context.getImplementationDependentConstants();
    auto withinLimit = [&](GLint limit) {
        if (param > limit) {
            VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2670, __func__,
                        "param is greater than implementation-dependent limit");
            return false;
        }
        return true;
    };
    switch (pname) {
    case GL_FRAMEBUFFER_DEFAULT_WIDTH:
        if (!withinLimit(limits.getMaxFramebufferWidth())) {
            return;
        }
        framebuffer->setDefaultWidth(param);
        break;
    case GL_FRAMEBUFFER_DEFAULT_HEIGHT:
        if (!withinLimit(limits.getMaxFramebufferHeight())) {
            return;
        }
        framebuffer->setDefaultHeight(param);
        break;
    case GL_FRAMEBUFFER_DEFAULT_LAYERS: framebuffer->setDefaultLayers(GLuint(param)); break;
    case GL_FRAMEBUFFER_DEFAULT_SAMPLES:
        if (!withinLimit(limits.getMaxFramebufferSamples())) {
            return;
        }
        framebuffer->setDefaultSamples(param);
        break;
    case GL_FRAMEBUFFER_DEFAULT_FIXED_SAMPLE_LOCATIONS: framebuffer->setDefaultFixedSampleLocations(param); break;
    default:
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 0x2682, __func__, "pname [%d] is not recognised", int(pname));
        return;
    }
    framebuffer->updateCompletenessStatus(m_context);
    m_context.glProxy()->glFramebufferParameteri(target, pname, param);
    restorePoppedError(m_context, glGetError());
}

} // namespace gles
