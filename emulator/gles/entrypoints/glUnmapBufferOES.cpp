#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/BufferShared.h"
#include "platform/CriticalSection.h"

namespace gles {

GLboolean GLES32Api::glUnmapBufferOES(GLenum target)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUnmapBufferOES(target=[%x])", __func__, __LINE__, target);
    if (m_context.getType() > 29) {
        // Beside ES 3 the OES name is the core function under another name:
        // loaders hand it out for glUnmapBuffer, so it serves every target.
        return glUnmapBuffer(target);
    }
    hostBackendCommitChanges(m_context);
    if (target != GL_ARRAY_BUFFER) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 10274, __func__, "Target [%d] is invalid", int(target));
        return GL_TRUE;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    auto buffer = _shared_get_bound_buffer(m_context, GL_ARRAY_BUFFER);
    if (!buffer) {
        VORN_REPORT(ERROR, m_context, 9779, MEDIUM, "GLES: (%s %i) No GLES buffer object bound to target [%d].",
                    __func__, __LINE__, int(GL_ARRAY_BUFFER));
        return GL_TRUE;
    }
    if (!buffer->isMappingActive()) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 8344, __func__, "Cannot unmap buffer which is alreadyunmapped");
        return GL_TRUE;
    }
    // Either family's write mapping is uploaded; a read mapping is not.
    const GLbitfield access = buffer->getMappingAccessFlags();
    if ((access & GL_MAP_WRITE_BIT) != 0 || access == GL_WRITE_ONLY_OES) {
        uploadBufferRange(m_context, *buffer, GL_ARRAY_BUFFER, 0, int64_t(buffer->getSize()));
    }
    buffer->clearMapping();
    return GL_TRUE;
}

} // namespace gles
