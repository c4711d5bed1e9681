#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glHint(GLenum target, GLenum mode)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glHint(target=[0x%x] mode=[0x%x])", __func__, __LINE__, target, mode);
    hostBackendCommitChanges(m_context);
    if (mode != GL_DONT_CARE && mode != GL_FASTEST && mode != GL_NICEST) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 0x3058, "GLES: (%s %i) Unsupported hint argument value [%d]",
                           __func__, __LINE__, int(mode));
        return;
    }
    if (target == GL_GENERATE_MIPMAP_HINT) {
        m_context.setGenerateMipmapHint(mode);
    } else if (target == GL_FRAGMENT_SHADER_DERIVATIVE_HINT) {
        m_context.setFragmentShaderDerivativeHint(mode);
        m_context.glProxy()->glHint(GL_FRAGMENT_SHADER_DERIVATIVE_HINT, mode);
    } else {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 0x3136, "GLES: (%s %i) Unsupported target [%d] requested",
                           __func__, __LINE__, int(target));
    }
}

} // namespace gles
