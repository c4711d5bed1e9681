/*
 * Fetches the name of a program resource from the host driver. The context version, program,
 * interface and index are checked here first, and the lookup, checks and driver call share one
 * hold of the shared context's lock.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/Es31Shared.h"
#include "gles/entrypoints/ProgramInterfaceShared.h"

namespace gles {

void GLES32Api::glGetProgramResourceName(GLuint program, GLenum programInterface, GLuint index, GLsizei bufSize,
                                         GLsizei* length, GLchar* name)
{
    // The name buffer is the driver's to fill: only its address is shown.
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glGetProgramResourceName(program=[%d] programInterface=[%d] index=[%d] bufSize=[%d] "
               "length=[%p] name=[%p])",
               __func__, __LINE__, int(program), int(programInterface), int(index), bufSize,
               static_cast<void*>(length), static_cast<void*>(name));
    hostBackendCommitChanges(m_context);
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2447, __func__,
                    "glGetProgramResourceName is unsupported for contexts older than GLES3.1");
        return;
    }
    auto& shared = *m_context.getSharedContext();
    platform::CriticalSection::Lock lock(shared.getCriticalSection());
    auto object = _program_for_resource_query(m_context, program, __func__);
    if (!object || !_is_named_resource_interface(m_context, programInterface, __func__)) {
        return;
    }
    auto description = object->getProgramInterface(programInterface);
    // The count comes from the program object's own description of the interface. Without a
    // description it is 0, which makes every index out of range.
    const GLint active = description ? description->getProperty(GL_ACTIVE_RESOURCES) : 0;
    // The test for active <= 0 comes first so that a negative count cannot turn into a large
    // GLuint. With 3 active resources, indices 0 to 2 pass and 3 is refused.
    if (active <= 0 || index >= GLuint(active)) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2537, __func__,
                    "index [%d] is greater than or equal to the number of entries in the active resource list for the "
                    "program interface",
                    int(index));
        return;
    }
    m_context.glProxy()->glGetProgramResourceName(program, programInterface, index, bufSize, length, name);
    restorePoppedError(m_context, glGetError());
}

} // namespace gles
