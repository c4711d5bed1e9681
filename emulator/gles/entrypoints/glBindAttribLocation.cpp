/*
 * Ties a vertex attribute index to a name by checking the request and then forwarding it to the
 * desktop GL. The tests run in a fixed order, index range, reserved prefix, then program lookup,
 * and the first to fail records its error and returns, so a call with several mistakes reports
 * just the earliest.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/IImplementationDependentValues.h"
#include "gles/entrypoints/ProgramsShared.h"

#include <cstring>

namespace gles {

void GLES32Api::glBindAttribLocation(GLuint program, GLuint index, const GLchar* name)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glBindAttribLocation(program=[%d] index=[%d] name=[%s])", __func__, __LINE__,
               int(program), int(index), textOrNull(name));
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (GLint(index) >= m_context.getImplementationDependentConstants().getMaxVertexAttribs()) {
        VORN_REPORT(ERROR, m_context, 9538, MEDIUM, "GLES: (%s %i) Index is >= GL_MAX_VERTEX_ATTRIBUTES [%d]", __func__,
                    __LINE__, int(index));
        recordError(m_context, GL_INVALID_VALUE);
        return;
    }
    // The null test has to come before strlen, which cannot take null. A name of three or more
    // characters can match: gl_ itself and gl_Position are refused, gl passes. Other context types
    // skip this test.
    if (m_context.getType() == CONTEXT_TYPE_GLES20 && name && std::strlen(name) > 2
        && std::strncmp(name, "gl_", 3) == 0) {
        VORN_REPORT(ERROR, m_context, 9744, MEDIUM, "GLES: (%s %i) Name is forbidden to start with gl_ [%s]", __func__,
                    __LINE__, name);
        recordError(m_context, GL_INVALID_OPERATION);
        return;
    }
    if (!m_context.getSharedContext()->getProgramObject(program)) {
        VORN_REPORT(ERROR, m_context, 9989, MEDIUM, "GLES: (%s %i) Program [%d] is invalid", __func__, __LINE__,
                    int(program));
        recordError(m_context, programNameErrorLiveShader(m_context, program));
        return;
    }
    m_context.glProxy()->glBindAttribLocation(program, index, name);
}

} // namespace gles
