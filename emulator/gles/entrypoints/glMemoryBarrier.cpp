#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/Es31Shared.h"
#include "gles/entrypoints/IndexedBufferReadBack.h"

namespace gles {

void GLES32Api::glMemoryBarrier(GLbitfield barriers)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glMemoryBarrier(barriers = [%d])", __func__, __LINE__, int(barriers));
    hostBackendCommitChanges(m_context);
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2468, __func__,
                    "glMemoryBarrier is unsupported for contexts older than GLES3.1");
        return;
    }
    if ((barriers & ~GLbitfield(0x3FEF)) != 0 && barriers != GL_ALL_BARRIER_BITS) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2562, __func__,
                    "Invalid bits set and barriers is not equal to GL_ALL_BARRIER_BITS");
        return;
    }
    m_context.glProxy()->glMemoryBarrier(barriers);
    if ((barriers & GL_BUFFER_UPDATE_BARRIER_BIT) != 0) {
        readBackShaderWrittenBuffers(m_context);
    }
}

} // namespace gles
