#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

void GLES32Api::glProgramBinary(GLuint program, GLenum binaryFormat, const void* binary, GLsizei length)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glProgramBinary(program=[%d] binaryFormat=[%x] binary=[%p] length=[%d])",
               __func__, __LINE__, int(program), binaryFormat, binary, int(length));
    hostBackendCommitChanges(m_context);
    if (m_context.getType() < 30) {
        VORN_REPORT(ERROR, m_context, 9331, MEDIUM, "GLES: (%s %i) glProgramBinary() not supported for GLES2.0 contexts",
                    __func__, __LINE__);
        recordError(m_context, GL_INVALID_OPERATION, true);
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (!m_context.getSharedContext()->getProgramObject(program)) {
        VORN_REPORT(ERROR, m_context, 8489, MEDIUM, "GLES: (%s %i) Could not find program object [%d]", __func__,
                    __LINE__, int(program));
        recordError(m_context, GL_INVALID_OPERATION);
        return;
    }
    const auto status = m_context.getTransformFeedbackStatus();
    if (program == m_context.getUsedProgramObjectID() && (status == 1 || status == 2)) {
        VORN_REPORT(ERROR, m_context, 10313, MEDIUM,
                    "GLES: (%s %i) TF is active or paused for currently bound program which is forbidden", __func__,
                    __LINE__);
        recordError(m_context, GL_INVALID_OPERATION);
        return;
    }
    VORN_REPORT(FATAL, m_context, 8594, HIGH,
                "GLES: (%s %i) Current implementation does not support any program binary formats.", __func__,
                __LINE__);
    recordError(m_context, GL_INVALID_ENUM);
}

} // namespace gles
