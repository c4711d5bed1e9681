/*
 * Checks a glProgramUniform call and, when it passes, runs the caller's hostCall. The checks keep
 * a fixed order: context version, program, count, location, uniform type. The first that fails
 * records its error and ends the call, so the desktop never sees a refused one.
 */
#include "gles/entrypoints/glProgramUniform-shared.h"

#include "gles/HostBackendHooks.h"
#include "gles/IProgramObject.h"
#include "gles/IProgramResources.h"
#include "gles/entrypoints/Es31Shared.h"
#include "gles/entrypoints/glUniformShared.h"

namespace gles {

namespace {

// These refusals log without a KHR_debug message.
void refuse(IGlesContext& context, GLenum error, int line, const char* text)
{
    // The line is passed in because __LINE__ here would give the same number for every refusal.
    VORN_ERROR(LOG_GLES, "GLES: (%s %i) %s", "do_programUniform_v", line, text);
    context.getErrorStack().addCallResult(error, false);
}

} // namespace

void do_programUniform_v(GLuint program, GLint location, GLsizei count, IGlesContext& context,
                         const std::function<void()>& hostCall, const char* entryPoint)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) %s(program=[%d] location=[%d] )", __func__, __LINE__, entryPoint,
               int(program), location);
    hostBackendCommitChanges(context);
    if (!isEs31Context(context)) {
        VORN_ERROR(LOG_GLES, "GLES: (%s %i) %s is not supported for contexts older than GLES3.1", __func__, __LINE__,
                   entryPoint);
        context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    auto& shared = *context.getSharedContext();
    platform::CriticalSection::Lock lock(shared.getCriticalSection());
    // Both descriptions are used only under the lock: no share is taken.
    const IProgramObject* object = shared.findProgramObject(program);
    if (!object) {
        refuse(context, GL_INVALID_VALUE, __LINE__, "calling on program that is invalid or deleted.");
        return;
    }
    // The scalar setters pass 0 and go through; a negative count is refused before the location is
    // even looked up.
    if (count < 0) {
        refuse(context, GL_INVALID_VALUE, __LINE__, "count argument is invalid.");
        return;
    }
    const IUniformProperties* uniform = object->findUniformPropertiesLocation(location);
    if (!uniform) {
        refuse(context, GL_INVALID_OPERATION, __LINE__, "Cannot find internal uniform properties.");
        return;
    }
    // In GLES3.1 an image uniform gets its unit from the shader's binding layout, so value setters
    // may not write it.
    if (_is_uniform_image_type(uniform->getType())) {
        refuse(context, GL_INVALID_OPERATION, __LINE__, "Uniform is image object.");
        return;
    }
    // Runs before the lock leaves scope, so the checked program is still the one being written.
    hostCall();
}

} // namespace gles
