/*
 * Reads one property of the bound buffer as a 32-bit integer, from the emulator's own buffer
 * object and without a host query. It serves ES 2.0 contexts too, so the version limits the
 * accepted names instead of refusing the call. Target, pname, null pointer and binding are checked
 * in that order, and params is written after the last check has passed.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/ISharedContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/BufferQueries.h"
#include "gles/entrypoints/BufferShared.h"
#include "platform/CriticalSection.h"

namespace gles {

void GLES32Api::glGetBufferParameteriv(GLenum target, GLenum pname, GLint* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetBufferParameteriv(target=[%x] pname=[%x] params=[%p])", __func__, __LINE__,
               target, pname, static_cast<void*>(params));
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    const ContextType type = m_context.getType();
    if (!isGenericBufferTarget(type, target)) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 12599, __func__, "Unsupported target [%i]", int(target));
        return;
    }
    // The three map-range names need type 30: GL_BUFFER_MAP_LENGTH on an ES 2.0 context is refused
    // with GL_INVALID_ENUM, while GL_BUFFER_MAPPED passes on both.
    const bool pnameAccepted = pname == GL_BUFFER_SIZE || pname == GL_BUFFER_USAGE || pname == GL_BUFFER_ACCESS_OES ||
                               pname == GL_BUFFER_MAPPED ||
                               (type >= 30 && (pname == GL_BUFFER_ACCESS_FLAGS || pname == GL_BUFFER_MAP_LENGTH ||
                                               pname == GL_BUFFER_MAP_OFFSET));
    if (!pnameAccepted) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 12582, __func__, "Unsupported pname [%i]", int(pname));
        return;
    }
    // A null pointer is a warning, not a refusal, and returns before the binding is examined.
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
    *params = GLint(bufferParameterValue(*buffer, pname));
}

} // namespace gles
