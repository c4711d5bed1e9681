/*
 * Reads one property of the buffer bound to a target as a 64-bit value, for contexts of type 30
 * and up. The request is checked in the order version, target, pname, null pointer and binding,
 * and the first failure ends it with params unwritten. A valid request is also issued to the host,
 * but the value returned to the caller comes from the emulator's own buffer object.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/ISharedContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/BufferQueries.h"
#include "gles/entrypoints/BufferShared.h"
#include "platform/CriticalSection.h"

namespace gles {

void GLES32Api::glGetBufferParameteri64v(GLenum target, GLenum pname, GLint64* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetBufferParameteri64v(target=[%x] pname=[%x] params=[%p])", __func__,
               __LINE__, target, pname, static_cast<void*>(params));
    hostBackendCommitChanges(m_context);
    const ContextType type = m_context.getType();
    if (type <= 29) {
        VORN_REPORT(ERROR, m_context, 9269, MEDIUM,
                    "GLES: (%s %i) glGetBufferParameteri64v() not supported for GLES2.0 contexts", __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return;
    }
    // Covers the binding lookup as well as the later reads from the buffer object.
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (!isGenericBufferTarget(type, target)) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 12599, __func__, "Unsupported target [%i]", int(target));
        return;
    }
    if (pname != GL_BUFFER_SIZE && pname != GL_BUFFER_USAGE && pname != GL_BUFFER_MAPPED &&
        pname != GL_BUFFER_ACCESS_FLAGS && pname != GL_BUFFER_MAP_LENGTH && pname != GL_BUFFER_MAP_OFFSET) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 12582, __func__, "Unsupported pname [%i]", int(pname));
        return;
    }
    // Comes after the target and pname checks, so a bad enum is still refused when params is null.
    // A null pointer with valid enums ends in a warning, before the binding is looked at.
    if (params == nullptr) {
        VORN_REPORT(WARNING, m_context, 9845, LOW, "GLES: (%s %i) Params is null, nothing happens.", __func__,
                    __LINE__);
        return;
    }
    auto buffer = _shared_get_bound_buffer(m_context, target);
    if (!buffer || !buffer->isBound()) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 9762, __func__, "No buffer bound to target [%d]", int(target));
        return;
    }
    // Receives the host's answer and is then dropped. The host call matters for its error result,
    // which decides below whether params is written.
    GLint64 desktopValue = 0;
    m_context.glProxy()->glGetBufferParameteri64v(target, pname, &desktopValue);
    if (m_context.getErrorStack().lastResult() == GL_NO_ERROR) {
        *params = bufferParameterValue(*buffer, pname);
    }
}

} // namespace gles
