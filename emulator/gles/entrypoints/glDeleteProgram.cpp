#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

void GLES32Api::glDeleteProgram(GLuint program)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDeleteProgram(program=[%d])", __func__, __LINE__, int(program));
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (program == 0) {
        VORN_REPORT(INFO, m_context, 8216, NOTIFICATION,
                    "GLES: (%s %i) A request to delete program with id 0 encountered - ignoring.", __func__, __LINE__);
        return;
    }
    auto object = m_context.getSharedContext()->getProgramObject(program);
    if (!object) {
        VORN_REPORT(ERROR, m_context, 8489, MEDIUM, "GLES: (%s %i) Could not find program object [%d]", __func__,
                    __LINE__, int(program));
        recordError(m_context, programNameError(m_context, program));
        return;
    }
    if (object->isDeleteProgramCalled()) {
        return;
    }
    object->setDeleteProgramCalled(true);
    object->setRemoveWhenUnbound(true);
    m_context.getSharedContext()->releaseProgramObject(m_context, program, object);
}

} // namespace gles
