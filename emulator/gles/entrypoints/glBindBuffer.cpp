/*
 * Binds a buffer to a generic target, on the desktop GL first and then in the emulator's own
 * records. An unknown non-zero name gets its desktop buffer and its object here, at the first
 * bind. The binding record changes only after the desktop call succeeds; then the previous buffer
 * is released, the new one's usage count is raised and the slot is overwritten.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/BufferShared.h"
#include "platform/CriticalSection.h"

namespace gles {

void GLES32Api::glBindBuffer(GLenum target, GLuint buffer)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glBindBuffer(target=[%x] buffer=[%d])", __func__, __LINE__, target, buffer);
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (!isGenericBufferTarget(m_context.getType(), target)) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 12600, __func__, "Unsupported target [%x]", target);
        return;
    }
    auto& store = *m_context.getSharedContext();
    GLuint desktopName = buffer == 0 ? 0 : m_context.getBufferObjectGLId(buffer);
    if (buffer != 0 && desktopName == 0) {
        if (store.getBufferObject(buffer)) {
            VORN_REPORT(FATAL, m_context, 8600, HIGH,
                        "GLES: (%s %i) Custom buffer object id mapping [buffer id:%x] already exists - overriding! "
                        "Resource leak (or worse) ahead.",
                        __func__, __LINE__, buffer);
        }
        if (!_shared_generate_buffer_for_bind_buffer_purposes(m_context, buffer, &desktopName)) {
            VORN_REPORT(FATAL, m_context, 8521, HIGH, "GLES: (%s %i) Could not generate buffer object.", __func__,
                        __LINE__);
            return;
        }
    }
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) Passing call to glBindBuffer(%x, %x)", __func__, __LINE__, target, desktopName);
    // Looked up after the creation step, so that a name first seen in this call already finds its
    // new object.
    auto object = store.getBufferObject(buffer);
    m_context.glProxy()->glBindBuffer(target, desktopName);
    if (m_context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    static const char* const kSuccess = "_on_successful_glBindBuffer";
    VORN_REPORT(INFO, m_context, 8275, NOTIFICATION, "GLES: (%s %i) Bound buffer object [%d] to target [%d]", kSuccess,
                __LINE__, int(object ? object->getGlesId() : 0), int(target));
    // This reads the old binding, so it has to run before _shared_set_bound_buffer overwrites the
    // slot. If the same buffer is bound again, the shared pointer in object keeps it alive through
    // the release.
    if (auto previous = _shared_get_bound_buffer(m_context, target)) {
        store.releaseBufferObject(m_context, previous);
    } else {
        VORN_REPORT(INFO, m_context, 9798, NOTIFICATION,
                    "GLES: (%s %i) Nothing (or 0 buffer object) has been previously attached to target - no need to "
                    "unbind.",
                    kSuccess, __LINE__);
    }
    if (object) {
        object->bind(target);
        object->incUsageCount();
    }
    // A null object clears the slot.
    _shared_set_bound_buffer(m_context, target, object);
}

} // namespace gles
