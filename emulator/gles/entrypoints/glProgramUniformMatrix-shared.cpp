/*
 * Checks a matrix uniform call on a named program, then makes it through the member pointer handed
 * in, which lets one function serve several matrix shapes. The version and zero-program checks
 * come first, without the lock; the lookup, the location and count checks and the desktop call
 * share one hold of it.
 */
#include "gles/entrypoints/glProgramUniformMatrix-shared.h"

#include "gles/HostBackendHooks.h"
#include "gles/IProgramObject.h"
#include "gles/IProgramResources.h"
#include "gles/entrypoints/Es31Shared.h"

namespace gles {

void do_programUniformMatrix(IGlesContext& context, GLuint program, GLint location, GLsizei count,
                             GLboolean transpose, const GLfloat* value, const char* entryPoint,
                             unsigned int versionMessageId, ProgramUniformMatrixCall call)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) %s(program=[%d] location=[%d] count=[%d] transpose=[%d] value=[%p])",
               entryPoint, __LINE__, entryPoint, int(program), location, count, int(transpose),
               static_cast<const void*>(value));
    hostBackendCommitChanges(context);
    if (!isEs31Context(context)) {
        // This message id comes from the caller, as it differs between entry points; the ids
        // further down are common to them.
        VORN_REPORT(ERROR, context, versionMessageId, MEDIUM,
                    "GLES: (%s %i) %s is not supported for contexts older than GLES3.1", entryPoint, __LINE__,
                    entryPoint);
        context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    if (program == 0) {
        VORN_REFUSE(context, GL_INVALID_OPERATION, 0x2636, entryPoint, "No program being currently used!");
        return;
    }
    auto& shared = *context.getSharedContext();
    platform::CriticalSection::Lock lock(shared.getCriticalSection());
    // Both descriptions are used only under the lock: no share is taken.
    const IProgramObject* object = shared.findProgramObject(program);
    if (!object) {
        VORN_REPORT(ERROR, context, 0x2167, MEDIUM,
                    "GLES: (%s %i) Could not retrieve descriptor for bound program object", entryPoint, __LINE__);
        return;
    }
    const IUniformProperties* uniform = object->findUniformPropertiesLocation(location);
    if (!uniform) {
        VORN_REFUSE(context, GL_INVALID_OPERATION, 0x2593, entryPoint, "Location [%d] was not recognized", location);
        return;
    }
    // A uniform of size 1 takes at most one matrix: count 1 passes, count 2 is refused. For larger
    // arrays count is not compared with the size, as GL ignores elements past an array's end.
    if (uniform->getSize() == 1 && count > 1) {
        VORN_REFUSE(context, GL_INVALID_OPERATION, 0x2778, entryPoint, "Requested uniform size [%d] is invalid!",
                    int(uniform->getSize()));
        return;
    }
    // A negative count gets past the test above, since -1 > 1 is false, and is caught here; 0 goes
    // on to the driver.
    if (count < 0) {
        VORN_REFUSE(context, GL_INVALID_VALUE, 0x2182, entryPoint, "Count [%d] is negative", count);
        return;
    }
    (context.glProxy()->*call)(program, location, count, transpose, value);
}

} // namespace gles
