/*
 * Tells whether a sync handle is known to the shared context, once refuseSyncOnEs2 has let the
 * call through.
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

GLboolean GLES32Api::glIsSync(GLsync sync)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glIsSync(sync=[%p])", __func__, __LINE__, static_cast<void*>(sync));
    hostBackendCommitChanges(m_context);
    if (refuseSyncOnEs2(m_context, __func__, 9318, "glIsSync() is not supported for GLES2.0 contexts")) {
        return GL_FALSE;
    }
    ISharedContext& shared = *m_context.getSharedContext();
    platform::CriticalSection::Lock lock(shared.getCriticalSection());
    // The null test comes first and short-circuits, so getSyncObject is not called with a null
    // handle. The lock is still held while the result is turned into the answer.
    return sync != nullptr && shared.getSyncObject(sync) ? GL_TRUE : GL_FALSE;
}

} // namespace gles
