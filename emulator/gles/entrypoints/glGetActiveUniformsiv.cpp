/*
 * Reads one property for a list of uniforms. The program, the indices and the property name are
 * checked against the emulator's own knowledge, and the driver then fills the whole result array
 * in one call. Nothing is written to params before the checks have passed.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

void GLES32Api::glGetActiveUniformsiv(GLuint program, GLsizei uniformCount, const GLuint* uniformIndices,
                                      GLenum pname, GLint* params)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glGetActiveUniformsiv(program=[%d] uniformCount=[%d] uniformIndices=[%p] pname=[%x] "
               "params=[%p])",
               __func__, __LINE__, int(program), int(uniformCount), static_cast<const void*>(uniformIndices), pname,
               static_cast<void*>(params));
    hostBackendCommitChanges(m_context);
    if (m_context.getType() < 30) {
        VORN_REPORT(ERROR, m_context, 9267, MEDIUM,
                    "GLES: (%s %i) glGetActiveUniformsiv() not supported for GLES2.0 contexts", __func__, __LINE__);
        recordError(m_context, GL_INVALID_OPERATION);
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    auto object = m_context.getSharedContext()->getProgramObject(program);
    if (!object) {
        VORN_REPORT(ERROR, m_context, 10006, MEDIUM, "GLES: (%s %i) Program is not a program object.", __func__,
                    __LINE__);
        recordError(m_context, programNameErrorLiveShader(m_context, program));
        return;
    }
    // A null list or a count that is not positive skips this loop and reaches the driver as given,
    // provided pname is valid.
    if (uniformIndices && uniformCount > 0) {
        for (GLsizei i = 0; i < uniformCount; ++i) {
            // One bad index refuses the whole call. With four active uniforms, the list 0, 3, 4
            // stops at 4, and no values are returned for 0 and 3 either.
            if (uniformIndices[i] >= GLuint(object->getNumberOfActiveUniforms())) {
                VORN_REPORT(ERROR, m_context, 12310, MEDIUM,
                            "GLES: (%s %i) Uniform id [%d] is >= amount of active uniforms for the program. (%d)",
                            __func__, __LINE__, int(uniformIndices[i]), object->getNumberOfActiveUniforms());
                recordError(m_context, GL_INVALID_VALUE);
                return;
            }
        }
    }
    // The uniform property enums run without a gap from GL_UNIFORM_TYPE (0x8A37) to
    // GL_UNIFORM_IS_ROW_MAJOR (0x8A3E), so two comparisons cover them. Being last, this test
    // yields to a bad index: a call with both faults records GL_INVALID_VALUE.
    if (pname < GL_UNIFORM_TYPE || pname > GL_UNIFORM_IS_ROW_MAJOR) {
        VORN_REPORT(ERROR, m_context, 12579, MEDIUM, "GLES: (%s %i) Unsupported pname [%d]", __func__, __LINE__,
                    int(pname));
        recordError(m_context, GL_INVALID_ENUM);
        return;
    }
    m_context.glProxy()->glGetActiveUniformsiv(program, uniformCount, uniformIndices, pname, params);
}

} // namespace gles
