/*
 * Gives the mapping address of a bound buffer under the OES extension name. Contexts of type 30
 * and up are handed to the core query, and the rest of the function serves ES 2.0 with its
 * narrower set of targets. There too, an unmapped buffer yields a null pointer and no error.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/BufferShared.h"
#include "platform/CriticalSection.h"

namespace gles {

void GLES32Api::glGetBufferPointervOES(GLenum target, GLenum pname, GLvoid** params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetBufferPointervOES(target=[%x] pname=[%x] params=[%p])", __func__, __LINE__,
               target, pname, static_cast<void*>(params));
    // Branches off before the commit and the lock, as the core query does both itself. The pname
    // can pass unchanged because GL_BUFFER_MAP_POINTER_OES and GL_BUFFER_MAP_POINTER have the same
    // value.
    if (m_context.getType() > 29) {
        // The core query under its OES name, as glUnmapBufferOES.
        glGetBufferPointerv(target, pname, params);
        return;
    }
    hostBackendCommitChanges(m_context);
    // ES 2.0 has just these two buffer targets, so the version-dependent target check of the core
    // query is not needed.
    if (target != GL_ARRAY_BUFFER && target != GL_ELEMENT_ARRAY_BUFFER) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 12354, __func__, "Unrecognized target [%d]", int(target));
        return;
    }
    if (pname != GL_BUFFER_MAP_POINTER_OES) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 12345, __func__, "Unrecognized pname [%d]", int(pname));
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    auto buffer = _shared_get_bound_buffer(m_context, target);
    if (!buffer) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 9605, __func__,
                    "It is not allowed to query properties of zero id buffer objects.");
        return;
    }
    if (!buffer->isBound()) {
        VORN_REPORT(ERROR, m_context, 8710, MEDIUM, "GLES: (%s %i) Descriptor of buffer object [%p] was not found",
                    __func__, __LINE__, static_cast<void*>(buffer.get()));
        return;
    }
    if (params == nullptr) {
        VORN_REPORT(ERROR, m_context, 9847, MEDIUM, "GLES: (%s %i) Params should not be NULL", __func__, __LINE__);
        return;
    }
    *params = buffer->isMappingActive() ? buffer->getMappingPointer() : nullptr;
}

} // namespace gles
