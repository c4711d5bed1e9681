#include "gles/entrypoints/gles20_extension_stubs/StubHandle.h"

#include "gles/ErrorStack.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"

namespace gles {

void _gles20_stub_handle(IGlesContext& context, const char* extension, const char* function)
{
    // One line, so that the line in the text is the line of the record.
    // clang-format off
    VORN_FATAL(LOG_GLES, "GLES: (%s %i) Function [%s] unavailable - extension [%s] not supported", "_gles20_stub_handle", __LINE__, function, extension);
    // clang-format on
    context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
}

} // namespace gles
