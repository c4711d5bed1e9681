/*
 * Answers a query about one active uniform from the properties kept in the program record, without
 * asking the driver. Every check comes before the first write, so a refused call leaves the
 * application's outputs untouched. Each output pointer may be null and is then skipped.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/IProgramResources.h"
#include "gles/entrypoints/ProgramsShared.h"

#include <algorithm>
#include <cstring>

namespace gles {

void GLES32Api::glGetActiveUniform(GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size,
                                   GLenum* type, GLchar* name)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glGetActiveUniform(program=[%d] index=[%d] bufSize=[%d] length=[%p] size=[%p] type=[%p] "
               "name=[%p])",
               __func__, __LINE__, int(program), int(index), int(bufSize), static_cast<void*>(length),
               static_cast<void*>(size), static_cast<void*>(type), static_cast<void*>(name));
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    auto object = m_context.getSharedContext()->getProgramObject(program);
    if (!object) {
        VORN_REPORT(ERROR, m_context, 10006, MEDIUM, "GLES: (%s %i) Program is not a program object.", __func__,
                    __LINE__);
        recordError(m_context, programNameErrorLiveShader(m_context, program));
        return;
    }
    if (index >= GLuint(object->getNumberOfActiveUniforms())) {
        VORN_REPORT(ERROR, m_context, 9524, MEDIUM,
                    "GLES: (%s %i) Index [%d] is >= amount of active uniforms for the program. (%d)", __func__,
                    __LINE__, int(index), object->getNumberOfActiveUniforms());
        recordError(m_context, GL_INVALID_VALUE);
        return;
    }
    if (bufSize < 0) {
        recordError(m_context, GL_INVALID_VALUE);
        return;
    }
    // An index within the count may still have no properties; that is reported as GL_INVALID_VALUE
    // too, before anything is dereferenced.
    auto uniform = object->getUniformPropertiesIndex(GLint(index));
    if (!uniform) {
        VORN_REPORT(ERROR, m_context, 9522, MEDIUM, "GLES: (%s %i) Index [%d] could not be recognized", __func__,
                    __LINE__, int(index));
        recordError(m_context, GL_INVALID_VALUE);
        return;
    }
    const std::string& uniformName = uniform->getName();
    // One byte is kept for the terminator. For the name "uColor" and a bufSize of 4, n is min(6,
    // 3) = 3, so the application gets "uCo" and a length of 3. A bufSize of 0 needs its own case,
    // as the subtraction would give -1.
    const GLsizei n = bufSize == 0 ? 0 : std::min<GLsizei>(GLsizei(uniformName.size()), bufSize - 1);
    if (bufSize > 0 && name) {
        std::memcpy(name, uniformName.data(), size_t(n));
        name[n] = '\0';
    }
    // The length is that of the shortened name without its terminator, and is reported even when
    // the name pointer is null.
    if (length) {
        *length = n;
    }
    if (size) {
        *size = uniform->getSize();
    }
    if (type) {
        *type = uniform->getType();
    }
}

} // namespace gles
