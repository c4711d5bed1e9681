/*
 * Runs the host backend's commit hook, then hands the caller's offset and size to
 * shared_glBindBufferRange with the base flag off, which turns on the size and existing-object
 * checks.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/BufferShared.h"

namespace gles {

void GLES32Api::glBindBufferRange(GLenum target, GLuint index, GLuint buffer, GLintptr offset, GLsizeiptr size)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glBindBufferRange(target=[%x] index=[%d] buffer=[%d] offset=[%d] size=[%d])",
               __func__, __LINE__, target, index, buffer, int(offset), int(size));
    hostBackendCommitChanges(m_context);
    shared_glBindBufferRange(m_context, target, index, buffer, offset, size, false);
}

} // namespace gles
