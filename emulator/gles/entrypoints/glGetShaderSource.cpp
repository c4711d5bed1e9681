/*
 * Copies a shader's source text, as kept by its emulator object, into the caller's buffer. The
 * shader name is resolved first and the buffer size is judged afterwards, all under the shared
 * context's lock.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

void GLES32Api::glGetShaderSource(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* source)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetShaderSource(shader=[%d] bufSize=[%d] length=[%p] source=[%p]",
               __func__, __LINE__, int(shader), int(bufSize), static_cast<void*>(length), static_cast<void*>(source));
    hostBackendCommitChanges(m_context);
    // Lives until the method returns, so the text is still covered by the lock while copyOut reads
    // it.
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    auto object = m_context.getSharedContext()->getShaderObject(shader);
    if (!object) {
        VORN_REPORT(ERROR, m_context, 10241, MEDIUM, "GLES: (%s %i) Shader [%d] is not a valid shader", __func__,
                    __LINE__, int(shader));
        // A program name passed as a shader gives GL_INVALID_OPERATION; a name that is neither
        // gives GL_INVALID_VALUE.
        recordError(m_context,
                    m_context.getSharedContext()->getProgramObject(shader) ? GL_INVALID_OPERATION : GL_INVALID_VALUE);
        return;
    }
    const std::string& text = object->getShaderSourceFromGles();
    // Checked after the lookup, so an unknown shader combined with a negative bufSize reports the
    // shader error only.
    if (bufSize < 0) {
        VORN_REPORT(ERROR, m_context, 8297, MEDIUM, "GLES: (%s %i) Bufsize is less than 0 [%d]", __func__, __LINE__,
                    int(bufSize));
        recordError(m_context, GL_INVALID_VALUE);
        return;
    }
    if (bufSize == 0) {
        VORN_REPORT(WARNING, m_context, 10067, LOW,
                    "GLES: (%s %i) Redundant glGetShaderSource() call (bufsize == 0) detected!", __func__, __LINE__);
        if (length) {
            *length = GLsizei(text.size() + 1);
        }
        return;
    }
    // The count of characters actually copied: the ES rules, not the full
    // text length, so an application never reads past what was written.
    const GLsizei written = copyOut(text, bufSize, source);
    if (length) {
        *length = written;
    }
}

} // namespace gles
