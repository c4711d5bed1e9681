#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glPatchParameteriEXT(GLenum pname, GLint value)
{
    hostBackendCommitChanges(m_context);
    if (pname != GL_PATCH_VERTICES) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 0x2563,
                           "GLES: (%s %i) Invalid enum [%d] passed as pname argument. GL_PATCH_VERTICES_EXT is the only "
                           "supported.",
                           __func__, __LINE__, int(pname));
        return;
    }
    m_context.glProxy()->glPatchParameteri(GL_PATCH_VERTICES, value);
}

} // namespace gles
