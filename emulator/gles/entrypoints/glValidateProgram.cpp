/*
 * Validates a program through the desktop driver and copies the resulting status into the
 * emulator's program record. An unknown name, or a record already set to be removed when unbound,
 * is answered with an error before the driver is called. The record is updated only if the driver
 * call succeeded, under the lock taken by the entry point.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/IImplementationDependentValues.h"
#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

// Relies on the caller holding the share group's lock, as it looks the program up again by name.
static void _on_successful_gl_validate_program_call(IGlesContext& context, GLuint program)
{
    auto object = context.getSharedContext()->getProgramObject(program);
    if (!object) {
        VORN_REPORT(ERROR, context, 8770, MEDIUM, "GLES: (%s %i) Given program id [%d] is unknown.", __func__, __LINE__,
                    int(program));
        return;
    }
    // On ATI drivers the info log decides for a program without shaders: the status is stored as 0
    // and the driver's own GL_VALIDATE_STATUS is not asked for.
    if (object->getProgramInfoLogFromGl().find("No shaders attached to current program") != std::string::npos
        && context.getImplementationDependentConstants().areAtiDriversUsed()) {
        object->setValidateStatus(0);
        VORN_REPORT(WARNING, context, 8595, LOW,
                    "GLES: (%s %i) Current program is empty, because it has no attached shader.", __func__, __LINE__);
        return;
    }
    // Starts at 0 so that a query which writes nothing is stored as a failed validation.
    GLint status = 0;
    context.glProxy()->glGetProgramiv(program, GL_VALIDATE_STATUS, &status);
    object->setValidateStatus(status);
}

void GLES32Api::glValidateProgram(GLuint program)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glValidateProgram(program=[%d])", __func__, __LINE__, int(program));
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    auto object = m_context.getSharedContext()->getProgramObject(program);
    if (!object || object->isRemoveWhenUnbound()) {
        VORN_REPORT(ERROR, m_context, 8768, MEDIUM, "GLES: (%s %i) Given name of program [%d] is unknown.", __func__,
                    __LINE__, int(program));
        recordError(m_context, programNameErrorLiveShader(m_context, program));
        return;
    }
    m_context.glProxy()->glValidateProgram(program);
    if (hostSucceeded(m_context)) {
        _on_successful_gl_validate_program_call(m_context, program);
    }
}

} // namespace gles
