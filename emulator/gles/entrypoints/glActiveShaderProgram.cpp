#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IProgramPipelineObject.h"
#include "gles/entrypoints/Es31Shared.h"

namespace gles {

void GLES32Api::glActiveShaderProgram(GLuint pipeline, GLuint program)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glActiveShaderProgram(pipeline=[%d] program=[%d])", __func__, __LINE__,
               int(pipeline), int(program));
    hostBackendCommitChanges(m_context);
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2362, __func__,
                    "glActiveShaderProgram is unsupported for contexts older than GLES3.1");
        return;
    }
    auto& shared = *m_context.getSharedContext();
    platform::CriticalSection::Lock lock(shared.getCriticalSection());
    if (!shared.getProgramPipelineObject(pipeline)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2678, __func__,
                    "pipeline [%d] is not a valid program pipeline object", int(pipeline));
        return;
    }
    if (program != 0 && !shared.getProgramObject(program)) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2708, __func__, "program [%d] is not a valid program object",
                    int(program));
        return;
    }
    m_context.glProxy()->glActiveShaderProgram(pipeline, program);
    if (!restorePoppedError(m_context, glGetError())) {
        return;
    }
    m_context.setActiveShaderProgramObjectID(program);
    if (auto object = shared.getProgramPipelineObject(pipeline)) {
        object->setActiveShaderProgramID(program);
    }
}

} // namespace gles
