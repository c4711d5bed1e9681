#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBlendingInfo.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glBlendBarrierKHR()
{
    hostBackendCommitChanges(m_context);
    if (int(m_context.getType()) <= 30) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_OPERATION, 0x3056,
                           "GLES: (%s %i) Unsupported function call to glBlendBarrierKHR for context version lesser "
                           "than 3.1",
                           __func__, __LINE__);
        return;
    }
    m_context.glProxy()->glBlendBarrierNV();
}

} // namespace gles
