#include "gles/khrdebug/DebugOutput.h"

#include "gles/IGlesContext.h"

#include <GLES3/gl32.h>

#include <cstdarg>
#include <cstdio>

namespace khrdebug {

void ContextDebugOutput::insert(const Message& message)
{
    // A full log drops new messages, as the KHR_debug message log does.
    if (m_messages.size() < MAX_MESSAGES) {
        m_messages.push_back(message);
    }
}

bool ContextDebugOutput::pop(Message& message)
{
    if (m_messages.empty()) {
        return false;
    }
    message = std::move(m_messages.front());
    m_messages.pop_front();
    return true;
}

} // namespace khrdebug

void logMessageKhr(const gles::IGlesContext& context, const khrdebug::MessageId& id,
                   const khrdebug::MessageSeverity& severity, const char* format, ...)
{
    // Posting changes the context's message log, not its ES state; the
    // const reference is what every reporting site has at hand.
    auto& mutableContext = const_cast<gles::IGlesContext&>(context);
    if (!mutableContext.filterControl().isEnabled()) {
        return;
    }
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    mutableContext.messageStore().insert({id, GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, severity, text});
}
