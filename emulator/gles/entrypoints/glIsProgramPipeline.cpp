/*
 * Tells whether a name is a program pipeline object, for contexts of GLES 3.1 or newer, from the
 * shared records.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IProgramPipelineObject.h"
#include "gles/entrypoints/Es31Shared.h"

namespace gles {

GLboolean GLES32Api::glIsProgramPipeline(GLuint pipeline)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glIsProgramPipeline(pipeline=[%d])", __func__, __LINE__, int(pipeline));
    hostBackendCommitChanges(m_context);
    // The version check comes before the lock and lookup, so an older context gets
    // GL_INVALID_OPERATION and GL_FALSE.
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2459, __func__,
                    "glIsProgramPipeline is unsupported for contexts older than GLES3.1");
        return GL_FALSE;
    }
    auto& shared = *m_context.getSharedContext();
    platform::CriticalSection::Lock lock(shared.getCriticalSection());
    auto object = shared.getProgramPipelineObject(pipeline);
    // An object not yet initialised gives GL_FALSE.
    return object && object->isInitialised() ? GL_TRUE : GL_FALSE;
}

} // namespace gles
