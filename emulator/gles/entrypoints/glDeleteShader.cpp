#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

static void _on_successful_gl_delete_shader(IGlesContext& context, const std::shared_ptr<IShaderObject>& shader)
{
    VORN_REPORT(INFO, context, 10137, NOTIFICATION, "GLES: (%s %i) Setting delete status for shader [%d] to GL_TRUE)",
                __func__, __LINE__, int(shader->getGlesId()));
    shader->setDeleteStatus(GL_TRUE);
    if (!shader->isDeleted()) {
        shader->setDeleted(true);
        context.getSharedContext()->releaseShaderObject(context, shader);
    }
}

void GLES32Api::glDeleteShader(GLuint shader)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDeleteShader(shader=[%d])", __func__, __LINE__, int(shader));
    if (shader == 0) {
        return;
    }
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    auto object = m_context.getSharedContext()->getShaderObject(shader);
    if (!object) {
        recordError(m_context, shaderNameError(m_context, shader));
        return;
    }
    m_context.glProxy()->glDeleteShader(shader);
    if (hostSucceeded(m_context)) {
        _on_successful_gl_delete_shader(m_context, object);
    }
}

} // namespace gles
