/*
 * Reads the default size, layer, sample and sample-location parameters of the bound framebuffer
 * from the context's own object. Version, target, binding and pname are checked in that order; the
 * first failure records its error and leaves params untouched.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IFramebufferObject.h"
#include "gles/entrypoints/Es31Shared.h"

namespace gles {

void GLES32Api::glGetFramebufferParameteriv(GLenum target, GLenum pname, GLint* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetFramebufferParameteriv(target=[%d] pname=[%d] params=[%p])", __func__,
               __LINE__, int(target), int(pname), static_cast<void*>(params));
    hostBackendCommitChanges(m_context);
    // Comes first, so an older context gets GL_INVALID_OPERATION even when the target is invalid
    // too.
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2439, __func__,
                    "glGetFramebufferparameteriv is unsupported for contexts older than GLES3.1");
        return;
    }
    if (target != GL_READ_FRAMEBUFFER && target != GL_DRAW_FRAMEBUFFER && target != GL_FRAMEBUFFER) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 0x2577, __func__, "invalid target[%d]", int(target));
        return;
    }
    // Needed from here on, where the bound framebuffer is read.
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    // GL_FRAMEBUFFER means the draw binding.
    const IFramebufferObject* framebuffer =
        target == GL_READ_FRAMEBUFFER ? m_context.getBoundReadFramebuffer() : m_context.getBoundDrawFramebuffer();
    // A missing object is treated like framebuffer 0, which has no such parameters to query.
    if (framebuffer == nullptr || framebuffer->getGLESid() == 0) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2203, __func__, "default framebuffer is currently bound");
        return;
    }
    GLint value = 0;
    switch (pname) {
    case GL_FRAMEBUFFER_DEFAULT_WIDTH: value = framebuffer->getDefaultWidth(); break;
    case GL_FRAMEBUFFER_DEFAULT_HEIGHT: value = framebuffer->getDefaultHeight(); break;
    case GL_FRAMEBUFFER_DEFAULT_LAYERS: value = GLint(framebuffer->getDefaultLayers()); break;
    case GL_FRAMEBUFFER_DEFAULT_SAMPLES: value = framebuffer->getDefaultSamples(); break;
    case GL_FRAMEBUFFER_DEFAULT_FIXED_SAMPLE_LOCATIONS: value = framebuffer->getDefaultFixedSampleLocations(); break;
    default:
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 0x2682, __func__, "pname [%d] is not recognised", int(pname));
        return;
    }
    // A null params still gets pname validated above; only the write is skipped.
    if (params != nullptr) {
        params[0] = value;
    }
}

} // namespace gles
