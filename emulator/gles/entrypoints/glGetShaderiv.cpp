/*
 * Answers integer queries about a shader from its emulator object, without a native driver call.
 * The object is looked up under the shared context's lock, and an unknown shader or pname records
 * an error and leaves params unwritten.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

void GLES32Api::glGetShaderiv(GLuint shader, GLenum pname, GLint* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetShaderiv(shader=[%d] pname=[%x] params=[%p])", __func__, __LINE__,
               int(shader), pname, static_cast<void*>(params));
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    auto object = m_context.getSharedContext()->getShaderObject(shader);
    if (!object) {
        VORN_REPORT(ERROR, m_context, 8504, MEDIUM, "GLES: (%s %i) Could not find shader object with id [%d]",
                    __func__, __LINE__, int(shader));
        // The second lookup only picks the error: GL_INVALID_OPERATION for the name of a program,
        // GL_INVALID_VALUE for an unknown name.
        recordError(m_context,
                    m_context.getSharedContext()->getProgramObject(shader) ? GL_INVALID_OPERATION : GL_INVALID_VALUE);
        return;
    }
    switch (pname) {
    case GL_SHADER_TYPE:
        *params = GLint(object->getType());
        return;
    case GL_DELETE_STATUS:
        *params = object->isDeleteStatus() ? 1 : 0;
        return;
    case GL_COMPILE_STATUS:
        *params = object->isCompileStatus() ? 1 : 0;
        return;
    // Uses the same reportedShaderInfoLog text as glGetShaderInfoLog, so size and content agree.
    // The extra 1 is for the terminating null: a 20-character log reports 21.
    case GL_INFO_LOG_LENGTH:
        *params = GLint(reportedShaderInfoLog(*object).size() + 1);
        return;
    // Also counts the terminating null, so a 10-character source reports 11.
    case GL_SHADER_SOURCE_LENGTH:
        *params = GLint(object->getShaderSourceFromGles().size() + 1);
        return;
    default:
        VORN_REPORT(ERROR, m_context, 12345, MEDIUM, "GLES: (%s %i) Unrecognized pname [%d]", __func__, __LINE__,
                    int(pname));
        recordError(m_context, GL_INVALID_ENUM);
        return;
    }
}

} // namespace gles
