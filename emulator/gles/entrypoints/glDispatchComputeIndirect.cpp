/*
 * Checks an indirect compute dispatch against the bound indirect buffer and the current program or
 * pipeline, then sends it to the desktop. Offset errors are noted first but end the call only
 * after the buffer binding has been looked at, so one call can make several reports.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/IProgramObject.h"
#include "gles/IProgramPipelineObject.h"
#include "gles/entrypoints/Es31Shared.h"

namespace gles {

void GLES32Api::glDispatchComputeIndirect(GLintptr indirect)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDispatchComputeIndirect(indirect=[%d])", __func__, __LINE__, int(indirect));
    hostBackendCommitChanges(m_context);
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2387, __func__,
                    "glDispatchComputeIndirect is unsupported for contexts older than GLES3.1");
        return;
    }
    const bool negative = indirect < 0;
    // No return here: an offset of -2 is reported as negative and, just below, as misaligned too.
    if (negative) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2650, __func__, "Offset [%d] is less than 0", int(indirect));
    }
    // The two low bits are clear for multiples of 4, negative ones included.
    const bool aligned = (indirect & 3) == 0;
    if (!aligned) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2651, __func__, "Offset [%d] is not a multiple of 4", int(indirect));
    }
    auto buffer = m_context.getBufferObjectTargetBinding(GL_DISPATCH_INDIRECT_BUFFER);
    if (!buffer) {
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        VORN_REPORT(ERROR, m_context, 0x2274, MEDIUM, "GLES: (%s %i) GL_DISPATCH_INDIRECT_BUFFER has no buffer bound",
                    __func__, __LINE__);
        return;
    }
    // From here on the offset is known to be zero or more, which the unsigned sum in the size test
    // relies on.
    if (!aligned || negative) {
        return;
    }
    const GLuint programId = m_context.getUsedProgramObjectID();
    const GLuint pipelineId = m_context.getBoundProgramPipelineObjectID();
    if (programId == 0 && pipelineId == 0) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2618, __func__, "No active program for compute shader");
        return;
    }
    auto& shared = *m_context.getSharedContext();
    // Held through the desktop call, since the program and the pipeline come from the store shared
    // by the group.
    platform::CriticalSection::Lock lock(shared.getCriticalSection());
    auto program = programId != 0 ? shared.getProgramObject(programId) : nullptr;
    auto pipeline = shared.getProgramPipelineObject(pipelineId);
    // Either source is enough: a program in use with a compute shader, or a bound pipeline with a
    // compute stage.
    const bool hasCompute = (program && program->getComputeShaderId() != 0) ||
                            (pipeline && pipeline->getComputeShaderStageProgramID() != 0);
    if (!hasCompute) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2023, __func__, "Active program has no compute shader");
        return;
    }
    // The three group counts take 12 bytes. In a 16-byte buffer offset 4 just fits (4 + 12 = 16),
    // while offset 8 would need 20 bytes and is refused.
    if (uint64_t(buffer->getSize()) < uint64_t(indirect) + 12u) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2652, __func__,
                    "Offset [%d] is too big for buffer [%d] (Note: 3 integers need to be read)", int(indirect),
                    int(buffer->getSize()));
        return;
    }
    m_context.glProxy()->glDispatchComputeIndirect(indirect);
    if (m_context.getErrorStack().lastResult() != GL_NO_ERROR) {
        VORN_REPORT(ERROR, m_context, 0x2886, MEDIUM, "GLES: (%s %i) Underlying GL returned an unexpected error",
                    __func__, __LINE__);
    }
}

} // namespace gles
