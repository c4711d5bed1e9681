#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

void GLES32Api::glGetTransformFeedbackVarying(GLuint program, GLuint index, GLsizei bufSize, GLsizei* length,
                                              GLsizei* size, GLenum* type, GLchar* name)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glGetTransformFeedbackVarying(program=[%d] index=[%d] bufSize=[%d] length=[%p] size=[%p] "
               "type=[%p] name=[%p])",
               __func__, __LINE__, int(program), int(index), int(bufSize), static_cast<void*>(length),
               static_cast<void*>(size), static_cast<void*>(type), static_cast<void*>(name));
    hostBackendCommitChanges(m_context);
    if (m_context.getType() < 30) {
        VORN_REPORT(ERROR, m_context, 9304, MEDIUM,
                    "GLES: (%s %i) glGetTransformFeedbackVaryings() not supported for GLES2.0 contexts", __func__,
                    __LINE__);
        recordError(m_context, GL_INVALID_OPERATION, true);
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    auto object = m_context.getSharedContext()->getProgramObject(program);
    if (!object) {
        reportNotAProgram(m_context, program, __func__, __LINE__);
        return;
    }
    if (index >= object->getNumberOfTransformFeedbackVaryings()) {
        VORN_REPORT(ERROR, m_context, 9526, MEDIUM,
                    "GLES: (%s %i) Index [%d] is greater or equal to the value of GL_TRANSFORM_FEEDBACK_VARYINGS [%d]!",
                    __func__, __LINE__, int(index), int(object->getNumberOfTransformFeedbackVaryings()));
        recordError(m_context, GL_INVALID_VALUE);
        return;
    }
    m_context.glProxy()->glGetTransformFeedbackVarying(program, index, bufSize, length, size, type, name);
}

} // namespace gles
