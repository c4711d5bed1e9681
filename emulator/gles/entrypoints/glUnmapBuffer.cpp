/*
 * Ends the mapping of the buffer bound to a target. The bound record is looked up under the share
 * group's lock, its full size is uploaded if the mapping allowed writing, and only then is the
 * mapping state cleared. Contexts of type 29 and below are turned away before the lock is taken.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/BufferShared.h"
#include "platform/CriticalSection.h"

namespace gles {

GLboolean GLES32Api::glUnmapBuffer(GLenum target)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUnmapBuffer(target=[%x])", __func__, __LINE__, target);
    hostBackendCommitChanges(m_context);
    if (m_context.getType() <= 29) {
        VORN_REPORT(ERROR, m_context, 9473, MEDIUM,
                    "GLES: (%s %i) glUnmapBuffer() is not supported for GLES2.0 contexts", __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return GL_TRUE;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    auto buffer = _shared_get_bound_buffer(m_context, target);
    if (!buffer) {
        VORN_REPORT(ERROR, m_context, 9779, MEDIUM, "GLES: (%s %i) No GLES buffer object bound to target [%d].",
                    __func__, __LINE__, int(target));
        return GL_TRUE;
    }
    if (!buffer->isMappingActive()) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 8345, __func__, "Cannot unmap buffer which is unmapped");
        return GL_FALSE;
    }
    // Either family's write mapping is uploaded; a read mapping is not.
    const GLbitfield access = buffer->getMappingAccessFlags();
    // GL_WRITE_ONLY_OES is an enum value, 0x88B9, in which bit 0x2 (GL_MAP_WRITE_BIT) is clear.
    // The bit test alone would miss such a mapping, and what was written through it would not be
    // uploaded here.
    if ((access & GL_MAP_WRITE_BIT) != 0 || access == GL_WRITE_ONLY_OES) {
        uploadBufferRange(m_context, *buffer, target, 0, int64_t(buffer->getSize()));
    }
    buffer->clearMapping();
    return GL_TRUE;
}

} // namespace gles
