#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IProgramPipelineObject.h"
#include "gles/entrypoints/Es31Shared.h"

namespace gles {

void GLES32Api::glDeleteProgramPipelines(GLsizei n, const GLuint* pipelines)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDeleteProgramPipelines(n=[%d] pipelines=[%p])", __func__, __LINE__, n,
               static_cast<const void*>(pipelines));
    hostBackendCommitChanges(m_context);
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2388, __func__,
                    "glDeleteProgramPipelines is not supported for contexts older than GLES3.1");
        return;
    }
    auto& shared = *m_context.getSharedContext();
    platform::CriticalSection::Lock lock(shared.getCriticalSection());
    if (n < 0) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2607, __func__, "n [%d] must be greater than 0", n);
        return;
    }
    m_context.glProxy()->glDeleteProgramPipelines(n, pipelines);
    // A null array has nothing for the emulated side to walk.
    for (GLsizei i = 0; pipelines != nullptr && i < n; ++i) {
        const GLuint name = pipelines[i];
        shared.releaseProgramPipelineObject(m_context, name, shared.getProgramPipelineObject(name));
        if (name != 0 && m_context.getBoundProgramPipelineObjectID() == name) {
            m_context.setBoundProgramPipelineObjectID(0);
        }
    }
}

} // namespace gles
