/*
 * Reports whether a buffer name counts as a buffer object, from the emulator's own shared records,
 * without asking the driver.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/ISharedContext.h"
#include "gles/LoggingManager.h"
#include "platform/CriticalSection.h"

namespace gles {

GLboolean GLES32Api::glIsBuffer(GLuint buffer)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glIsBuffer(buffer=[%x])", __func__, __LINE__, buffer);
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    auto object = m_context.getSharedContext()->getBufferObject(buffer);
    // A name whose object exists but was not yet bound gives GL_FALSE.
    return object && object->isBound() ? GL_TRUE : GL_FALSE;
}

} // namespace gles
