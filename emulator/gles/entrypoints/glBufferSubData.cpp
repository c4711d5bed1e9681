#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/BufferShared.h"
#include "platform/CriticalSection.h"

namespace gles {

void GLES32Api::glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const GLvoid* data)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glBufferSubData(target=[%x] offset=[%d] size=[%d] data=[%p])", __func__,
               __LINE__, target, int(offset), int(size), data);
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (!isGenericBufferTarget(m_context.getType(), target)) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 10278, __func__, "Target [%d] is unsupported", int(target));
        return;
    }
    if (size < 0 || offset < 0) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 9749, __func__, "Negative size [%d] or offset [%d]", int(size),
                    int(offset));
        return;
    }
    auto buffer = _shared_get_bound_buffer(m_context, target);
    if (!buffer) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 8214, __func__, "0 is bound to target");
        return;
    }
    // Both are non-negative, so the unsigned sum cannot wrap.
    const uint64_t end = uint64_t(offset) + uint64_t(size);
    if (end > buffer->getSize()) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 9814, __func__, "offset+size (%lld) extend beyond buffer size (%lld)",
                    static_cast<long long>(end), static_cast<long long>(buffer->getSize()));
        return;
    }
    if (buffer->isMappingActive() &&
        rangesOverlap(offset, size, buffer->getMappingOffset(), buffer->getMappingLength())) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 10100, __func__,
                    "Requested range is being mapped (at least partially)");
        return;
    }
    if (size > 0 && data == nullptr) {
        // Nothing to read the bytes from: the desktop driver keeps its bytes
        // and so does the CPU copy.
        return;
    }
    buffer->setData(static_cast<const char*>(data), size_t(offset), size_t(size));
    m_context.glProxy()->glBufferSubData(target, offset, size, data);
}

} // namespace gles
