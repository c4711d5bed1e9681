/*
 * Returns the address at which the buffer bound to a target is currently mapped, taken from the
 * emulator's buffer object without a host query. A buffer that is not mapped is no error: the
 * caller gets a null pointer. Contexts below type 30 are refused before the shared lock is taken.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/BufferShared.h"
#include "platform/CriticalSection.h"

namespace gles {

void GLES32Api::glGetBufferPointerv(GLenum target, GLenum pname, GLvoid** params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetBufferPointerv(target=[%x] pname=[%x] params=[%p])", __func__, __LINE__,
               target, pname, static_cast<void*>(params));
    hostBackendCommitChanges(m_context);
    const ContextType type = m_context.getType();
    if (type <= 29) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 9270, __func__,
                    "glGetBufferPointerv() is not supported for GLES2.0 contexts");
        return;
    }
    // Held to the end, so the mapping flag and the mapping pointer are read under the same lock.
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (!isGenericBufferTarget(type, target)) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 12599, __func__, "Unsupported target [%i]", int(target));
        return;
    }
    if (pname != GL_BUFFER_MAP_POINTER) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 12582, __func__, "Unsupported pname [%i]", int(pname));
        return;
    }
    auto buffer = _shared_get_bound_buffer(m_context, target);
    if (!buffer) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 9762, __func__, "No buffer bound to target [%d]", int(target));
        return;
    }
    // The last check, so a wrong target, a wrong pname or a missing buffer is refused even when
    // params is null.
    if (params == nullptr) {
        VORN_REPORT(ERROR, m_context, 9847, MEDIUM, "GLES: (%s %i) Params should not be NULL", __func__, __LINE__);
        return;
    }
    *params = buffer->isMappingActive() ? buffer->getMappingPointer() : nullptr;
}

} // namespace gles
