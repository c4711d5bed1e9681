#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"

namespace gles {

// An entry point whose implementation has not landed: the application gets
// GL_INVALID_OPERATION, as for any call the context cannot carry out.
void reportEntryPointNotAvailable(IGlesContext& context, const char* function)
{
    VORN_ERROR(LOG_GLES, "GLES: (%s %i) Function [%s] is not available yet", function, __LINE__, function);
    context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
}

} // namespace gles
