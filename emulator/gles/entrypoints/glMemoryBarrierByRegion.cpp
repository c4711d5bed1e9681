#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/Es31Shared.h"

namespace gles {

// The desktop side performs a full barrier.
void GLES32Api::glMemoryBarrierByRegion(GLbitfield barriers)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glMemoryBarrierByRegion(barriers = [%d])", __func__, __LINE__, int(barriers));
    hostBackendCommitChanges(m_context);
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2469, __func__,
                    "glMemoryBarrierByRegion is unsupported for contexts older than GLES3.1");
        return;
    }
    glMemoryBarrier(barriers);
}

} // namespace gles
