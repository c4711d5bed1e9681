#include "gles3x_proxy/GLES32Api.h"

#include "gles/IImplementationDependentValues.h"
#include "gles/entrypoints/ProgramsShared.h"

#include <cstring>

namespace gles {

static void _on_successful_gl_transform_feedback_varyings_call(IGlesContext& context, GLuint program, GLsizei count,
                                                               const GLchar* const* varyings, GLenum bufferMode)
{
    context.setTransformFeedbackOwnerProgramId(program);
    context.setTransformFeedbackNumberOfBindingPointsUsed(count);
    context.setTransformFeedbackOperatingMode(bufferMode);
    auto object = context.getSharedContext()->getProgramObject(program);
    if (!object) {
        VORN_REPORT(ERROR, context, 10008, MEDIUM, "GLES: (%s %i) Program not found: [%d]", __func__, __LINE__,
                    int(program));
        return;
    }
    object->setNumberOfTransformFeedbackVaryings(GLuint(count));
    object->setTransformFeedbackVaryingsMaxLength(0);
    for (GLsizei i = 0; i < count; ++i) {
        const GLuint length = GLuint(std::strlen(varyings[i])) + 1;
        if (length > GLuint(object->getTransformFeedbackVaryingsMaxLength())) {
            object->setTransformFeedbackVaryingsMaxLength(GLint(length));
        }
    }
}

void GLES32Api::glTransformFeedbackVaryings(GLuint program, GLsizei count, const GLchar* const* varyings,
                                            GLenum bufferMode)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glTransformFeedbackVarying(program={%d] count=[%d] varyings=[%p] bufferMode=[%x])",
               __func__, __LINE__, int(program), int(count), static_cast<const void*>(varyings), bufferMode);
    hostBackendCommitChanges(m_context);
    if (m_context.getType() < 30) {
        VORN_REPORT(ERROR, m_context, 9368, MEDIUM,
                    "GLES: (%s %i) glTransformFeedbackVaryings() is not supported for GLES2.0 contexts", __func__,
                    __LINE__);
        recordError(m_context, GL_INVALID_OPERATION, true);
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (!m_context.getSharedContext()->getProgramObject(program)) {
        reportNotAProgram(m_context, program, __func__, __LINE__);
        return;
    }
    const GLint limit = m_context.getImplementationDependentConstants().getMaxTransformFeedbackSeparateAttribs();
    if (bufferMode == GL_SEPARATE_ATTRIBS && count > limit) {
        VORN_REPORT(ERROR, m_context, 8288, MEDIUM,
                    "GLES: (%s %i) Buffer mode is [%d] but count [%d] is greater than the value of "
                    "GL_MAX_TRANSFORM_FEEDBACK_SEPARATE_ATTRIBS [%d]",
                    __func__, __LINE__, int(GL_SEPARATE_ATTRIBS), int(count), int(limit));
        recordError(m_context, GL_INVALID_VALUE);
        return;
    }
    m_context.glProxy()->glTransformFeedbackVaryings(program, count, varyings, bufferMode);
    if (hostSucceeded(m_context)) {
        _on_successful_gl_transform_feedback_varyings_call(m_context, program, count, varyings, bufferMode);
    }
}

} // namespace gles
