#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

GLuint GLES32Api::glGetUniformBlockIndex(GLuint program, const GLchar* uniformBlockName)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetUniformBlockIndex(program=[%d] uniformBlockName=[%s])", __func__, __LINE__,
               int(program), textOrNull(uniformBlockName));
    hostBackendCommitChanges(m_context);
    if (m_context.getType() < 30) {
        VORN_REPORT(ERROR, m_context, 9305, MEDIUM,
                    "GLES: (%s %i) glGetUniformBlockIndex() not supported for GLES2.0 contexts", __func__, __LINE__);
        recordError(m_context, GL_INVALID_OPERATION, true);
        return GL_INVALID_INDEX;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    auto object = m_context.getSharedContext()->getProgramObject(program);
    if (!object) {
        VORN_REPORT(ERROR, m_context, 9784, MEDIUM, "GLES: (%s %i) No program object [%d] found", __func__, __LINE__,
                    int(program));
        recordError(m_context, GL_INVALID_VALUE, true);
        return GL_INVALID_INDEX;
    }
    if (!object->glLinkWasCalled()) {
        VORN_REPORT(ERROR, m_context, 9797, MEDIUM, "GLES: (%s %i) Not a linked program object.", __func__, __LINE__);
        recordError(m_context, GL_INVALID_OPERATION);
        return GL_INVALID_INDEX;
    }
    return m_context.glProxy()->glGetUniformBlockIndex(program, uniformBlockName);
}

} // namespace gles
