/*
 * Moves stored debug messages into the caller's parallel arrays, from the top of the store on, and
 * returns how many were moved. It stops at count messages, at an empty store or at a text that no
 * longer fits. Each output array may be null and is then skipped.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/khrdebug/MessageStore.h"

#include <cstdint>
#include <cstring>

namespace gles {

GLuint GLES32Api::glGetDebugMessageLogKHR(GLuint count, GLsizei bufSize, GLenum* sources, GLenum* types, GLuint* ids,
                                          GLenum* severities, GLsizei* lengths, GLchar* messageLog)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetDebugMessageLogKHR(...)", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    if (bufSize < 0 && messageLog != nullptr) {
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return 0;
    }
    auto& store = m_context.messageStore();
    // A negative size (allowed only without a text buffer) never stops the loop.
    const uint64_t capacity = uint64_t(int64_t(bufSize));
    GLuint returned = 0;
    uint64_t used = 0;
    while (count != 0 && !store.empty()) {
        // Measured before the pop, because popping removes the message. With bufSize 10 and texts
        // of 5 and 4 characters, the first takes 6 bytes; the second would need 6 + 4 + 1 = 11, so
        // it stays in the store for a later call.
        const std::size_t length = store.topmostMessageLength();
        // A text buffer of size 0 holds no message at all.
        const bool bounded = bufSize != 0 || messageLog != nullptr;
        if (bounded && capacity < used + length + 1) {
            break;
        }
        const khrdebug::Message message = store.popMessage();
        if (sources) {
            sources[returned] = khrdebug::toGLenum(message.source);
        }
        if (types) {
            types[returned] = khrdebug::toGLenum(message.type);
        }
        if (ids) {
            ids[returned] = message.id;
        }
        if (severities) {
            severities[returned] = khrdebug::toGLenum(message.severity);
        }
        if (lengths) {
            // Lengths include the terminating zero, which is also copied into the text buffer.
            lengths[returned] = GLsizei(length + 1);
        }
        if (messageLog) {
            std::memcpy(messageLog + used, message.text.c_str(), length + 1);
            used += length + 1;
        }
        ++returned;
        --count;
    }
    return returned;
}

} // namespace gles
