#include "gles/khrdebug/DebugOutput.h"

#include "gles/IGlesContext.h"

#include <cstdarg>
#include <cstdio>

void logMessageKhr(const gles::IGlesContext& context, const khrdebug::MessageId& id,
                   const khrdebug::MessageSeverity& severity, const char* format, ...)
{
    // Posting changes the context's message log, not its ES state; the
    // const reference is what every reporting site has at hand.
    auto& mutableContext = const_cast<gles::IGlesContext&>(context);
    if (!mutableContext.filterControl().isEnabled()) {
        return;
    }
    char text[khrdebug::MAX_DEBUG_MESSAGE_LENGTH];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    text[sizeof(text) - 1] = '\0';
    mutableContext.messageStore().pushMessage(
        khrdebug::Message(id, khrdebug::MessageSource::API, khrdebug::MessageType::ERROR, severity, text));
}
