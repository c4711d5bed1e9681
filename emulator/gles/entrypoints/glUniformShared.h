#pragma once
#include "gles/GLESTypes.h"
#include "gles/HostBackendHooks.h"
#include "gles/ISharedContext.h"
#include "platform/CriticalSection.h"

#include <memory>

namespace gles {

class IGlesContext;
class IUniformProperties;

bool _is_uniform_sampler_type(GLenum type);
bool _is_uniform_image_type(GLenum type);

// The glUniform* rule for no program in use: the error and its message.
void reportNoProgramInUse(IGlesContext& context);
// The uniform at location of program that a setter of count values may set,
// null (with the error or message given) when there is none. Called with the
// share group's section held.
// The description of the uniform at location, or null with the error
// recorded; valid while the group's lock is held.
IUniformProperties* settableUniform(IGlesContext& context, GLuint program, GLint location, GLsizei count);

// The checks shared by the glUniform* value setters; runs action on the
// uniform at location of the program in use when they pass. A template, so
// that the most frequent calls of a frame pay for no function object.
template <typename Action>
void do_uniform1x(IGlesContext& context, GLint location, GLsizei count, Action&& action)
{
    hostBackendCommitChanges(context);
    const GLuint program = context.getUsedProgramObjectID();
    if (program == 0) {
        reportNoProgramInUse(context);
        return;
    }
    // Held through the action, so that a relink on another context cannot
    // replace the description between the lookup and the desktop call.
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    if (IUniformProperties* uniform = settableUniform(context, program, location, count))
        action(*uniform);
}

// The glUniform1i rule: a sampler's value must name a texture unit. False
// (with the error recorded) when it does not.
bool checkSamplerValue(IGlesContext& context, const IUniformProperties& uniform, GLint value, const char* function,
                       int line);

} // namespace gles
