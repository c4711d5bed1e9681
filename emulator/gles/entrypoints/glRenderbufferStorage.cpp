/*
 * Allocates renderbuffer storage without multisampling, by committing host changes and handing
 * over to the shared multisample body.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/FramebufferShared.h"

namespace gles {

void GLES32Api::glRenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width, GLsizei height)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glRenderbufferStorage(target=[0x%x] internalformat=[0x%x] width=[%d] height=[%d])", __func__, __LINE__, target, internalformat, width, height);
    hostBackendCommitChanges(m_context);
    // Zero samples asks for single-sampled storage, and core as false keeps GLES 2.0 contexts from
    // being turned away.
    shared_glRenderbufferStorageMultisample(m_context, target, 0, internalformat, width, height, true, false);
}

} // namespace gles
