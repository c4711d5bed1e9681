/*
 * Reports one failed check through the log, KHR_debug and the context's error stack.
 */
#include "gles/EntrypointsShared.h"

#include "gles/ErrorStack.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/khrdebug/KhrDebugLog.h"

namespace gles {

void glErrorAndLog(IGlesContext& context, unsigned int error, const char* message, const char* function, int line)
{
    VORN_ERROR(LOG_GLES, "GLES: (%s %i) %s", function, line, message);
    logMessageKhr(context, 0x2011, khrdebug::MEDIUM, "GLES: (%s %i) %s", function, line, message);
    // With GL_INVALID_ENUM already stuck, GL_INVALID_VALUE changes only the last result.
    context.getErrorStack().addCallResult(error, false);
}

} // namespace gles
