/*
 * Answers queries about a sync object. Once the context version and the sync handle have passed,
 * the constant properties are answered locally and only the status is fetched from the native
 * driver. The lookup, the driver call and the write all happen under the shared context's lock.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/ISharedContext.h"
#include "gles/ISyncObject.h"
#include "gles/LogAndPost.h"
#include "platform/CriticalSection.h"

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>
#include "gles/entrypoints/SyncShared.h"

namespace gles {

void GLES32Api::glGetSynciv(GLsync sync, GLenum pname, GLsizei bufSize, GLsizei* length, GLint* values)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetSynciv(sync=[%p] pname=[0x%x] bufSize=[%d] length=[%p] values=[%p])",
               __func__, __LINE__, static_cast<void*>(sync), pname, bufSize, static_cast<void*>(length),
               static_cast<void*>(values));
    hostBackendCommitChanges(m_context);
    if (refuseSyncOnEs2(m_context, __func__, 9301, "glGetSynciv() not supported for GLES2.0 contexts")) {
        return;
    }
    ISharedContext& shared = *m_context.getSharedContext();
    platform::CriticalSection::Lock lock(shared.getCriticalSection());
    // The lookup only proves that the handle is known; no property is read from the object.
    if (!shared.getSyncObject(sync)) {
        VORN_REPORT(ERROR, m_context, 8482, MEDIUM, "GLES: (%s %i) Could not find descriptor of a sync object [%p]",
                    __func__, __LINE__, static_cast<void*>(sync));
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    // Fences are the only kind of sync object GL defines, so type, condition and flags are the
    // same for each of them.
    GLint answer = 0;
    switch (pname) {
    case GL_OBJECT_TYPE: answer = GL_SYNC_FENCE; break;
    case GL_SYNC_CONDITION: answer = GL_SYNC_GPU_COMMANDS_COMPLETE; break;
    case GL_SYNC_FLAGS: answer = 0; break;
    // Whether the fence has signalled changes over time, so the driver is asked. It gets bufSize,
    // length and values as they came, and the local size handling below is skipped.
    case GL_SYNC_STATUS:
        m_context.glProxy()->glGetSynciv(sync, GL_SYNC_STATUS, bufSize, length, values);
        return;
    default:
        VORN_REPORT(ERROR, m_context, 12580, MEDIUM, "GLES: (%s %i) Unsupported pname [%d] requested", __func__,
                    __LINE__, int(pname));
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    // The answer goes only where the caller made room for it.
    if (bufSize < 0) {
        VORN_REPORT(ERROR, m_context, 12581, MEDIUM, "GLES: (%s %i) bufSize [%d] is negative", __func__, __LINE__,
                    bufSize);
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    // A bufSize of 0 or a null values pointer is not an error: nothing is stored and length
    // receives 0. With bufSize 4, one value is stored and length receives 1.
    const bool room = bufSize >= 1 && values != nullptr;
    if (room) {
        values[0] = answer;
    }
    if (length != nullptr) {
        *length = room ? 1 : 0;
    }
}

} // namespace gles
