/*
 * Checks the program name, the attribute index and the buffer size against the emulator's program
 * record, then lets the driver fill in the answer. The share group's lock is held throughout, so
 * the record and the driver are asked under the same lock.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

void GLES32Api::glGetActiveAttrib(GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size,
                                  GLenum* type, GLchar* name)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glGetActiveAttrib(program=[%d] index=[%d] bufsize=[%d] length=[%p] size=[%p] type=[%p] "
               "name=[%p])",
               __func__, __LINE__, int(program), int(index), int(bufSize), static_cast<void*>(length),
               static_cast<void*>(size), static_cast<void*>(type), static_cast<void*>(name));
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    auto object = m_context.getSharedContext()->getProgramObject(program);
    if (!object) {
        recordError(m_context, programNameErrorLiveShader(m_context, program));
        return;
    }
    // The index is unsigned, so a -1 from the application arrives as 4294967295 and fails here.
    // With three active attributes, 0 to 2 pass.
    if (index >= GLuint(object->getNumberOfActiveAttributes()) || bufSize < 0) {
        recordError(m_context, GL_INVALID_VALUE);
        return;
    }
    m_context.glProxy()->glGetActiveAttrib(program, index, bufSize, length, size, type, name);
}

} // namespace gles
