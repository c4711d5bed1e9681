#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/BufferShared.h"
#include "gles/entrypoints/IndexedBufferReadBack.h"
#include "platform/CriticalSection.h"


namespace gles {

bool areArgumentsValid(IGlesContext& context, std::shared_ptr<IBufferObject> buffer, GLenum target, GLintptr offset,
                       GLsizeiptr length, GLbitfield access)
{
    const ContextType type = context.getType();
    if (type <= 29) {
        VORN_REPORT(ERROR, context, 9329, MEDIUM,
                    "GLES: (%s %i) glMapBufferRange() is not supported for GLES2.0 contexts", __func__, __LINE__);
        context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return false;
    }
    if (!isGenericBufferTarget(type, target)) {
        VORN_REFUSE(context, GL_INVALID_ENUM, 12597, __func__, "Unsupported target [%d]", int(target));
        return false;
    }
    if (!buffer) {
        VORN_REFUSE(context, GL_INVALID_OPERATION, 8262, __func__, "Binding not found for target [%d]", int(target));
        return false;
    }
    if (length < 0) {
        VORN_REFUSE(context, GL_INVALID_VALUE, 9606, __func__, "Length is negative [%lld]",
                    static_cast<long long>(length));
        return false;
    }
    if (offset < 0) {
        VORN_REFUSE(context, GL_INVALID_VALUE, 9813, __func__, "Offset is negative [%lld]",
                    static_cast<long long>(offset));
        return false;
    }
    // Both are non-negative: the unsigned sum cannot wrap.
    const uint64_t end = uint64_t(offset) + uint64_t(length);
    if (end > buffer->getSize()) {
        VORN_REFUSE(context, GL_INVALID_VALUE, 9811, __func__,
                    "offset + length [%lld] is greater than buffer size [%lld]", static_cast<long long>(end),
                    static_cast<long long>(buffer->getSize()));
        return false;
    }
    if ((access & ~GLbitfield(0x3F)) != 0) {
        VORN_REFUSE(context, GL_INVALID_VALUE, 9508, __func__, "Incorrect bit(s) set in access [%x]", access);
        return false;
    }
    if ((access & (GL_MAP_READ_BIT | GL_MAP_WRITE_BIT)) == 0) {
        VORN_REFUSE(context, GL_INVALID_OPERATION, 9750, __func__,
                    "Neither GL_MAP_READ_BIT nor GL_MAP_WRITE_BIT is set for access [%x]", access);
        return false;
    }
    if ((access & GL_MAP_READ_BIT) != 0 && (access & 0x2C) != 0) {
        VORN_REFUSE(context, GL_INVALID_OPERATION, 9751, __func__,
                    "GL_MAP_READ_BIT is set together with an invalidate or unsynchronized bit in access [%x]", access);
        return false;
    }
    if ((access & GL_MAP_FLUSH_EXPLICIT_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0) {
        VORN_REFUSE(context, GL_INVALID_OPERATION, 8836, __func__,
                    "GL_MAP_FLUSH_EXPLICIT_BIT is set and GL_MAP_WRITE_BIT is not set in access [%x]", access);
        return false;
    }
    if (buffer->isMappingActive()) {
        VORN_REFUSE(context, GL_INVALID_OPERATION, 9624, __func__, "Mapping is already active for buffer object [%p]",
                    static_cast<void*>(buffer.get()));
        return false;
    }
    return true;
}

void on_successful_gl_map_buffer_range_call(const std::shared_ptr<IBufferObject>& buffer, GLenum, GLintptr offset,
                                            GLsizeiptr length, GLbitfield access)
{
    buffer->setMapping(access, length, offset);
    if ((access & GL_MAP_WRITE_BIT) != 0) {
        buffer->forEachFixedTypeRegion(
            [](const IBufferObject::RegionKey&, size_t, const IBufferObject::RegionPtr& region) {
                region->setConvertedToGlFloat(false);
                return true;
            });
    }
}

GLvoid* GLES32Api::glMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glMapBufferRange(target=[%x] offset=[%d] length=[%d] access=[%x])", __func__,
               __LINE__, target, int(offset), int(length), access);
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    auto buffer = m_context.getType() > 29 && isGenericBufferTarget(m_context.getType(), target)
                      ? _shared_get_bound_buffer(m_context, target)
                      : nullptr;
    if (!areArgumentsValid(m_context, buffer, target, offset, length, access)) {
        return nullptr;
    }
    if (m_context.getType() > 30) {
        // Shaders may have written these buffers: their CPU copies are
        // refilled before the application looks at any mapping.
        m_context.glProxy()->glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
        readBackShaderWrittenBuffers(m_context);
        readBackShaderWritableBuffer(m_context, *buffer);
    }
    char* base = buffer->getData();
    GLvoid* result = base != nullptr ? base + offset : nullptr;
    on_successful_gl_map_buffer_range_call(buffer, target, offset, length, access);
    return result;
}

} // namespace gles
