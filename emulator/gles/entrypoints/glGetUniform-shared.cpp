#include "gles/entrypoints/glGetUniform-shared.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

void getUniform(IGlesContext& context, std::function<void(unsigned int, int)> query, unsigned int program,
                int location)
{
    hostBackendCommitChanges(context);
    const ISharedContext& group = *context.getSharedContext();
    platform::CriticalSection::Lock lock(group.getCriticalSection());
    // Used only under the lock, so no share of the program is taken.
    const IProgramObject* object = group.findProgramObject(program);
    if (!object) {
        recordError(context, programNameError(context, program));
        VORN_REPORT(ERROR, context, 10002, MEDIUM, "GLES: (%s %i) Program argument [%d] is invalid", __func__, __LINE__,
                    int(program));
        return;
    }
    if (!object->getLinkStatus()) {
        VORN_REPORT(ERROR, context, 8326, MEDIUM,
                    "GLES: (%s %i) Cannot continue - program [%d] has not been linked successfully", __func__, __LINE__,
                    int(program));
        recordError(context, GL_INVALID_OPERATION);
        return;
    }
    if (location == -1) {
        VORN_REPORT(ERROR, context, 9618, MEDIUM, "GLES: (%s %i) Location (-1) is invalid", __func__, __LINE__);
        recordError(context, GL_INVALID_OPERATION);
        return;
    }
    query(program, location);
}

} // namespace gles
