/*
 * Copies the info log of a program pipeline object into the caller's buffer. The version and a
 * negative size are checked first, then the pipeline is looked up and the text is read under the
 * shared context's lock.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IProgramPipelineObject.h"
#include "gles/entrypoints/Es31Shared.h"

#include <algorithm>
#include <cstring>

namespace gles {

void GLES32Api::glGetProgramPipelineInfoLog(GLuint pipeline, GLsizei bufsize, GLsizei* length, GLchar* infolog)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetProgramPipelineInfoLog(pipeline=[%d] bufsize=[%d] length=[%p] infolog=[%p])",
               __func__, __LINE__, int(pipeline), bufsize, static_cast<void*>(length), static_cast<void*>(infolog));
    hostBackendCommitChanges(m_context);
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2443, __func__,
                    "glGetProgramPipelineInfoLog is not supported for contexts older than GLES3.1");
        return;
    }
    if (bufsize < 0) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2070, __func__,
                    "bufsize must not be negative. Reporting GL_INVALID_VALUE");
        return;
    }
    auto& shared = *m_context.getSharedContext();
    platform::CriticalSection::Lock lock(shared.getCriticalSection());
    auto object = shared.getProgramPipelineObject(pipeline);
    if (!object) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2727, __func__, "Program pipeline [%d] is not a recognised value",
                    int(pipeline));
        return;
    }
    // Tested after the lookup, so an unknown pipeline is still an error when the size is 0. For a
    // known one the call ends with a warning and writes nothing.
    if (bufsize == 0) {
        VORN_REPORT(WARNING, m_context, 0x2442, LOW,
                    "GLES: (%s %i) glGetProgramPipelineInfoLog called with a buffer size of 0 is redundant and is ignored",
                    __func__, __LINE__);
        return;
    }
    const std::string& log = object->getProgramPipelineInfoLogFromGl();
    const size_t logLength = log.size();
    if (length != nullptr) {
        *length = GLsizei(logLength + 1);
    }
    if (infolog != nullptr) {
        // Capping by both sizes keeps the copy inside the log and the buffer. A log of 5
        // characters with bufsize 20 copies 5 and puts the terminator at index 5.
        const size_t copied = std::min(logLength, size_t(bufsize));
        std::memcpy(infolog, log.data(), copied);
        if (size_t(bufsize) > logLength) {
            infolog[copied] = '\0';
        }
    }
}

} // namespace gles
