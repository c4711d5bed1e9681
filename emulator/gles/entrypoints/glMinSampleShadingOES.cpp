#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glMinSampleShadingOES(GLfloat value)
{
    hostBackendCommitChanges(m_context);
    m_context.glProxy()->glMinSampleShading(value);
}

} // namespace gles
