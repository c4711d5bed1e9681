#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/GLExtensionStringParser.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBlendingInfo.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/entrypoints/StateSetterShared.h"

#include <string>

namespace gles {

void GLES32Api::glBlendBarrierKHR()
{
    hostBackendCommitChanges(m_context);
    if (m_context.getType() < 30) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_OPERATION, 0x3056,
                           "GLES: (%s %i) Unsupported function call to glBlendBarrierKHR for context version lesser "
                           "than 3.0",
                           __func__, __LINE__);
        return;
    }
    // A desktop driver with the coherent KHR extension but not the NV one
    // blends in draw order already (ES contexts never turn coherence off) and
    // has no barrier to call.
    static const std::string nvBarrier = "GL_NV_blend_equation_advanced";
    static const std::string coherent = "GL_KHR_blend_equation_advanced_coherent";
    const GLExtensionStringParser& desktop = m_context.getImplementationDependentConstants().getGLExtensions();
    if (!desktop.isExtensionSupported(nvBarrier) && desktop.isExtensionSupported(coherent)) {
        return;
    }
    m_context.glProxy()->glBlendBarrierNV();
}

} // namespace gles
