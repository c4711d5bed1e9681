/*
 * Opens a debug group in the context's message store and then inserts the message that announces
 * it. A full stack, an overlong text or a source other than application or third party records an
 * error and returns before the push, so the store's group stack stays as it was.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/khrdebug/MessageStore.h"

#include "gles/entrypoints/KhrDebugShared.h"

#include <string>

namespace gles {

void GLES32Api::glPushDebugGroupKHR(GLenum source, GLuint id, GLsizei length, const GLchar* message)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glPushDebugGroupKHR(...)", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    auto& store = m_context.messageStore();
    if (!store.canPushGroup()) {
        m_context.getErrorStack().addCallResult(GL_STACK_OVERFLOW, false);
        return;
    }
    // The length is checked before the text is read: a length beyond the
    // limit need not describe readable memory.
    const std::size_t textLength = debugTextLength(length, message);
    // The limit is exclusive: a text of exactly this length is already refused.
    if (textLength >= khrdebug::MAX_DEBUG_MESSAGE_LENGTH) {
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    // A negative length means the text ends in a null character; otherwise it need not have one,
    // so the length is given.
    const std::string text = length < 0 ? std::string(message) : std::string(message, textLength);
    const khrdebug::MessageSource messageSource = khrdebug::toSource(source);
    if (messageSource != khrdebug::MessageSource::THIRD_PARTY &&
        messageSource != khrdebug::MessageSource::APPLICATION) {
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    // Taken by value before the push, because actualGroup() then gives the new group, which starts
    // with its parent's filters.
    const khrdebug::FilterSettings parentFilters = store.actualGroup().filters;
    store.pushMessageGroup();
    khrdebug::MessageGroup& group = store.actualGroup();
    group.message = text;
    group.source = source;
    group.id = id;
    group.filters = parentFilters;
    glDebugMessageInsertKHR(source, GL_DEBUG_TYPE_PUSH_GROUP, id, GL_DEBUG_SEVERITY_NOTIFICATION, length, message);
}

} // namespace gles
