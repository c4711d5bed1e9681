#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

void GLES32Api::glGetUniformIndices(GLuint program, GLsizei uniformCount, const GLchar* const* uniformNames,
                                    GLuint* uniformIndices)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glGetUniformIndices(program=[%d] uniformCount=[%d] uniformNames=[%p] uniformIndices=[%p])",
               __func__, __LINE__, int(program), int(uniformCount), static_cast<const void*>(uniformNames),
               static_cast<void*>(uniformIndices));
    hostBackendCommitChanges(m_context);
    if (m_context.getType() < 30) {
        VORN_REPORT(ERROR, m_context, 9312, MEDIUM,
                    "GLES: (%s %i) glGetUniformIndices() not supported for GLES2.0 contexts", __func__, __LINE__);
        recordError(m_context, GL_INVALID_OPERATION, true);
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    auto object = m_context.getSharedContext()->getProgramObject(program);
    if (!object) {
        VORN_REPORT(ERROR, m_context, 9880, MEDIUM, "GLES: (%s %i) Program [%d] has not been found", __func__, __LINE__,
                    int(program));
        recordError(m_context, GL_INVALID_VALUE);
        return;
    }
    if (!object->glLinkWasCalled()) {
        VORN_REPORT(ERROR, m_context, 10020, MEDIUM,
                    "GLES: (%s %i) Program object needs to have been linked before you can requested uniform indices "
                    "information.",
                    __func__, __LINE__);
        recordError(m_context, GL_INVALID_OPERATION);
        return;
    }
    m_context.glProxy()->glGetUniformIndices(program, uniformCount, uniformNames, uniformIndices);
}

} // namespace gles
