#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

static void _on_successful_gl_create_program(IGlesContext& context, GLuint name)
{
    if (name == 0) {
        VORN_REPORT(ERROR, context, 10360, MEDIUM,
                    "GLES: (%s %i) Underlying GL implementation didn't return a valid program id!", __func__, __LINE__);
        return;
    }
    auto& store = context.getSharedContext();
    auto program = IProgramObject::create(name);
    if (store->getProgramObject(name)) {
        VORN_REPORT(WARNING, context, 10009, LOW,
                    "GLES: (%s %i) Program object [%d] already created, overriding internal representation", __func__,
                    __LINE__, int(name));
    }
    store->setProgramObject(name, program);
}

GLuint GLES32Api::glCreateProgram()
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glCreateProgram()", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    const GLuint name = m_context.glProxy()->glCreateProgram();
    if (hostSucceeded(m_context)) {
        _on_successful_gl_create_program(m_context, name);
    }
    return name;
}

} // namespace gles
