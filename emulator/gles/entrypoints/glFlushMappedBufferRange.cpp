#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/BufferShared.h"
#include "platform/CriticalSection.h"

namespace gles {

namespace {

bool isFlushTarget(ContextType type, GLenum target)
{
    switch (target) {
    case GL_ARRAY_BUFFER:
    case GL_ELEMENT_ARRAY_BUFFER:
    case GL_COPY_READ_BUFFER:
    case GL_COPY_WRITE_BUFFER:
    case GL_PIXEL_PACK_BUFFER:
    case GL_PIXEL_UNPACK_BUFFER:
    case GL_TRANSFORM_FEEDBACK_BUFFER:
    case GL_UNIFORM_BUFFER:
        return true;
    case GL_DRAW_INDIRECT_BUFFER:
        return type > 30;
    default:
        return false;
    }
}

} // namespace

// The flushed range is relative to the start of the mapping, as OpenGL ES
// defines it.
void GLES32Api::glFlushMappedBufferRange(GLenum target, GLintptr offset, GLsizeiptr length)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glFlushMappedBufferRange(target=[%x] offset=[%d] length=[%d])", __func__,
               __LINE__, target, int(offset), int(length));
    hostBackendCommitChanges(m_context);
    if (m_context.getType() <= 29) {
        VORN_REPORT(ERROR, m_context, 9249, MEDIUM,
                    "GLES: (%s %i) glFlushMappedBufferRange() not supported for GLES2.0 contexts", __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (!isFlushTarget(m_context.getType(), target)) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 12597, __func__, "Unsupported target [%d]", int(target));
        return;
    }
    auto buffer = _shared_get_bound_buffer(m_context, target);
    if (offset < 0) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 9813, __func__, "Offset is negative [%lld]",
                    static_cast<long long>(offset));
        return;
    }
    if (length < 0) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 9606, __func__, "Length is negative [%lld]",
                    static_cast<long long>(length));
        return;
    }
    if (!buffer || !buffer->isMappingActive()) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 9763, __func__, "No buffer is mapped to target [%d]", int(target));
        return;
    }
    const int64_t mappingOffset = buffer->getMappingOffset();
    const int64_t mappingLength = buffer->getMappingLength();
    if (uint64_t(offset) + uint64_t(length) > uint64_t(mappingLength)) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 9801, __func__,
                    "offset [%lld] + length [%lld] exceeds the size of the mapping (offset: [%lld], length: [%lld])",
                    static_cast<long long>(offset), static_cast<long long>(length),
                    static_cast<long long>(mappingOffset), static_cast<long long>(mappingLength));
        return;
    }
    if ((buffer->getMappingAccessFlags() & GL_MAP_FLUSH_EXPLICIT_BIT) == 0) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 8835, __func__,
                    "GL_MAP_FLUSH_EXPLICIT_BIT flag is not set for the mapping (flags: [%x])",
                    buffer->getMappingAccessFlags());
        return;
    }
    uploadBufferRange(m_context, *buffer, target, mappingOffset + offset, length);
}

} // namespace gles
