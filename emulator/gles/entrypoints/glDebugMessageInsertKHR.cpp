#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/khrdebug/MessageStore.h"

#include "gles/entrypoints/KhrDebugShared.h"

#include <string>

namespace gles {

void GLES32Api::glDebugMessageInsertKHR(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                        const GLchar* buf)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDebugMessageInsertKHR(...)", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    // An unknown source throws before anything changes.
    const khrdebug::MessageSource messageSource = khrdebug::toSource(source);
    const std::size_t textLength = debugTextLength(length, buf);
    if (messageSource != khrdebug::MessageSource::THIRD_PARTY &&
        messageSource != khrdebug::MessageSource::APPLICATION) {
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    if (textLength >= khrdebug::MAX_DEBUG_MESSAGE_LENGTH) {
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    const std::string text = length < 0 ? std::string(buf) : std::string(buf, textLength);
    const khrdebug::MessageType messageType = khrdebug::toType(type);
    const khrdebug::MessageSeverity messageSeverity = khrdebug::toSeverity(severity);
    m_context.messageStore().pushMessage(khrdebug::Message(id, messageSource, messageType, messageSeverity, text));
}

} // namespace gles
