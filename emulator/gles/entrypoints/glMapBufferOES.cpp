#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/BufferShared.h"
#include "platform/CriticalSection.h"

namespace gles {

void on_successful_gl_map_buffer_range_call(const std::shared_ptr<IBufferObject>& buffer, GLenum target,
                                            GLintptr offset, GLsizeiptr length, GLbitfield access);

GLvoid* GLES32Api::glMapBufferOES(GLenum target, GLenum access)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glMapBufferOES(target=[%x] access=[%x])", __func__, __LINE__, target, access);
    hostBackendCommitChanges(m_context);
    if (target != GL_ARRAY_BUFFER) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 10274, __func__, "Target [%d] is invalid", int(target));
        return nullptr;
    }
    if (access != GL_WRITE_ONLY_OES) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 8226, __func__, "Access [%d] is invalid", int(access));
        return nullptr;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    auto buffer = _shared_get_bound_buffer(m_context, GL_ARRAY_BUFFER);
    if (!buffer) {
        VORN_REPORT(ERROR, m_context, 9764, MEDIUM, "GLES: (%s %i) No buffer object bound to target [%d]", __func__,
                    __LINE__, int(GL_ARRAY_BUFFER));
        return nullptr;
    }
    if (buffer->isMappingActive()) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 8289, __func__, "Buffer object [%d] is already mapped!",
                    int(buffer->getGlesId()));
        return nullptr;
    }
    GLvoid* result = buffer->getData();
    on_successful_gl_map_buffer_range_call(buffer, GL_ARRAY_BUFFER, 0, GLsizeiptr(buffer->getSize()),
                                           GL_WRITE_ONLY_OES);
    return result;
}

} // namespace gles
