#include "gles/entrypoints/SyncShared.h"

namespace gles {

bool refuseSyncOnEs2(IGlesContext& context, const char* function, unsigned id, const char* text, bool fatal)
{
    if (context.getType() != CONTEXT_TYPE_GLES20) {
        return false;
    }
    if (fatal) {
        VORN_REPORT(FATAL, context, id, HIGH, "GLES: (%s %i) %s", function, __LINE__, text);
    } else {
        VORN_REPORT(ERROR, context, id, MEDIUM, "GLES: (%s %i) %s", function, __LINE__, text);
    }
    context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
    return true;
}

} // namespace gles
