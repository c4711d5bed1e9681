#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IContextModifiers.h"
#include "gles/IFramebufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glInvalidateFramebuffer(GLenum target, GLsizei numAttachments, const GLenum* attachments)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glInvalidateFramebuffer(target=[0x%x] numAttachments=[%d] attachments=[%p])",
               __func__, __LINE__, target, numAttachments, static_cast<const void*>(attachments));
    hostBackendCommitChanges(m_context);
    glInvalidateSubFramebuffer(target, numAttachments, attachments, 0, 0, 0, 0);
}

} // namespace gles
