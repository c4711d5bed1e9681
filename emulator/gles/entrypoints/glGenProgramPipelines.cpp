#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IProgramPipelineObject.h"
#include "gles/entrypoints/Es31Shared.h"

namespace gles {

void _on_successful_gl_gen_program_pipelines(IGlesContext& context, GLsizei n, const GLuint* pipelines)
{
    if (pipelines == nullptr) {
        VORN_REPORT(ERROR, context, 0x2878, MEDIUM, "GLES: (%s %i) Underlying GL implementation didn't return a valid program id!",
                    __func__, __LINE__);
        return;
    }
    auto& shared = *context.getSharedContext();
    for (GLsizei i = 0; i < n; ++i) {
        if (shared.getProgramPipelineObject(pipelines[i])) {
            VORN_REPORT(ERROR, context, 0x2728, MEDIUM, "GLES: (%s %i) Program pipeline with id [%d] already created",
                        __func__, __LINE__, int(pipelines[i]));
        }
        shared.setProgramPipelineObject(pipelines[i], IProgramPipelineObject::create(pipelines[i]));
    }
}

void GLES32Api::glGenProgramPipelines(GLsizei n, GLuint* pipelines)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGenProgramPipelines(n=[%d] pipelines=[%p])", __func__, __LINE__, n,
               static_cast<void*>(pipelines));
    hostBackendCommitChanges(m_context);
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2425, __func__,
                    "glgenProgramPipelines is unsupported for contexts older than GLES3.1");
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (n < 0) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2850, __func__,
                    "The amount of program pipelines to generate cannot be negative [%d]", n);
        return;
    }
    m_context.glProxy()->glGenProgramPipelines(n, pipelines);
    if (!restorePoppedError(m_context, glGetError())) {
        return;
    }
    _on_successful_gl_gen_program_pipelines(m_context, n, pipelines);
}

} // namespace gles
