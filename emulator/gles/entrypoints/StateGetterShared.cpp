#include "gles/entrypoints/StateGetterShared.h"

#include "gles/ErrorStack.h"
#include "gles/IGlesContext.h"
#include "gles/LogAndPost.h"

namespace gles {

void refuseStatePname(IGlesContext& context, const char* function, int line, uint32_t id, const char* text,
                      GLenum pname, bool override)
{
    VORN_REPORT(ERROR, context, id, MEDIUM, text, function, line, int(pname));
    context.getErrorStack().addCallResult(GL_INVALID_ENUM, override);
}

} // namespace gles
