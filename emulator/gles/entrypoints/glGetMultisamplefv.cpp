/*
 * Forwards a multisample state query to the host driver for ES 3.1 and newer contexts, and refuses
 * it with GL_INVALID_OPERATION below type 31.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/TextureFormatPredicates.h"
#include "gles/entrypoints/FramebufferShared.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glGetMultisamplefv(GLenum pname, GLuint index, GLfloat* val)
{
    if (int(m_context.getType()) < 31) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_OPERATION, 9281,
                           "GLES: (%s %i) glGetMultisamplefv is unsupported for contexts older than GLES3.1", __func__,
                           __LINE__);
        return;
    }
    // Reached after the version check, so a refused call commits nothing. pname, index and val go
    // to the driver as given.
    hostBackendCommitChanges(m_context);
    m_context.glProxy()->glGetMultisamplefv(pname, index, val);
}

} // namespace gles
