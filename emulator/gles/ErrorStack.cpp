/*
 * Records call results, keeping the sticky error apart from the latest result.
 */
#include "gles/ErrorStack.h"

#include "gles/LoggingManager.h"

namespace gles {

void OneElementErrorStack::addCallResult(GLenum result, bool override)
{
    last = result;
    // With override, even a zero result replaces a stuck error.
    if (error == 0 || override)
        error = result;
    if (result != 0)
        VORN_ERROR(LOG_GLES, "GLES: (%s %i) OneElementErrorStack::addCallResult(result = %x, override = %s)",
                   "addCallResult", __LINE__, result, override ? "true" : "false");
}

GLenum OneElementErrorStack::lastResult() const
{
    return last;
}

} // namespace gles
