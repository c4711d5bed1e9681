/*
 * Allocates renderbuffer storage with the requested sample count through the shared body, once
 * host changes are committed. It passes core as false, so GLES 2.0 contexts may use it too.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/FramebufferShared.h"

namespace gles {

void GLES32Api::glRenderbufferStorageMultisampleEXT(GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glRenderbufferStorageMultisampleEXT(target=[0x%x] samples=[%d] internalformat=[0x%x] width=[%d] height=[%d])", __func__, __LINE__, target, samples, internalformat, width, height);
    hostBackendCommitChanges(m_context);
    shared_glRenderbufferStorageMultisample(m_context, target, samples, internalformat, width, height, false, false);
}

} // namespace gles
