#pragma once
#include "gl_error_proxy/GLErrorProxyInline.h"
#include "gles/ContextImpl.h"
#include "gles/GLESTypes.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IProgramObject.h"
#include "gles/IProgramResources.h"
#include "gles/ISharedContext.h"
#include "gles/SectionHold.h"
#include "gles/SharedContext.h"
#include "gles/entrypoints/ProgramsShared.h"
#include "platform/CriticalSection.h"

#include <memory>

namespace gles {

// Inline, like the image test: glUniform1i asks it on every call.
inline bool _is_uniform_sampler_type(GLenum type)
{
    switch (type) {
    case GL_SAMPLER_2D:
    case GL_SAMPLER_3D:
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_2D_SHADOW:
    case GL_SAMPLER_2D_ARRAY:
    case GL_SAMPLER_2D_ARRAY_SHADOW:
    case GL_SAMPLER_CUBE_SHADOW:
    case GL_INT_SAMPLER_2D:
    case GL_INT_SAMPLER_3D:
    case GL_INT_SAMPLER_CUBE:
    case GL_INT_SAMPLER_2D_ARRAY:
    case GL_UNSIGNED_INT_SAMPLER_2D:
    case GL_UNSIGNED_INT_SAMPLER_3D:
    case GL_UNSIGNED_INT_SAMPLER_CUBE:
    case GL_UNSIGNED_INT_SAMPLER_2D_ARRAY:
        return true;
    default:
        return false;
    }
}
// Inline: every glUniform* value setter asks it.
inline bool _is_uniform_image_type(GLenum type)
{
    switch (type) {
    case GL_IMAGE_2D:
    case GL_IMAGE_3D:
    case GL_IMAGE_CUBE:
    case GL_IMAGE_2D_ARRAY:
    case GL_INT_IMAGE_2D:
    case GL_INT_IMAGE_3D:
    case GL_INT_IMAGE_CUBE:
    case GL_INT_IMAGE_2D_ARRAY:
    case GL_UNSIGNED_INT_IMAGE_2D:
    case GL_UNSIGNED_INT_IMAGE_3D:
    case GL_UNSIGNED_INT_IMAGE_CUBE:
    case GL_UNSIGNED_INT_IMAGE_2D_ARRAY:
        return true;
    default:
        return false;
    }
}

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
    const ISharedContext& group = *context.getSharedContext();
    platform::CriticalSection::Lock lock(group.getCriticalSection());
    // The common call passes every check here; any other goes through the
    // checks in their order, which report the refusal.
    const IProgramObject* object = group.findProgramObject(program);
    IUniformProperties* uniform = object ? object->findUniformPropertiesLocation(location) : nullptr;
    if (__builtin_expect(!uniform || count < 0 || _is_uniform_image_type(uniform->getType()), 0)) {
        uniform = settableUniform(context, program, location, count);
        if (!uniform)
            return;
    }
    action(*uniform);
}

// The same checks over a context that may be the library's own (impl, the
// context's implementation, null when it is not): the program in use, the
// lock and the program are reached without virtual calls, and
// action(uniform, gl) gets the context's error proxy with its common path
// inline. Elsewhere gl is the context's desktop interface. Out of line: the
// common call never comes here.
template <typename Action>
[[gnu::noinline]] void do_uniform1x_full(IGlesContext& context, ContextImpl* impl, GLint location, GLsizei count,
                                         Action action)
{
    SharedContext* const group = impl != nullptr ? impl->ownSharedContext() : nullptr;
    if (__builtin_expect(group == nullptr, 0)) {
        do_uniform1x(context, location, count,
                     [&](IUniformProperties& uniform) { action(uniform, *context.glProxy()); });
        return;
    }
    hostBackendCommitChanges(context);
    const GLuint program = impl->getUsedProgramObjectID();
    if (program == 0) {
        reportNoProgramInUse(context);
        return;
    }
    // A plain hold: nothing here leaves the section before the end.
    SectionHold hold(sectionOf(*group));
    const IProgramObject* object = programOf(*group, program);
    IUniformProperties* uniform = object ? object->findUniformPropertiesLocation(location) : nullptr;
    if (__builtin_expect(!uniform || count < 0 || _is_uniform_image_type(uniform->getType()), 0)) {
        uniform = settableUniform(context, program, location, count);
        if (!uniform)
            return;
    }
    GLErrorProxyInline gl(*impl->errorProxy());
    action(*uniform, gl);
}

// The common call of the entry points' checks (the library's context, a
// program of glUseProgram found among the group's last two, nothing for the
// host backend to send, a description at a low location that is no image,
// a count of zero or more): runs the action and answers true with no call
// before the desktop one, so that the arguments stay where they came.
// False, having done nothing, on any other call, which the full checks take
// from the start and report in their order.
template <typename Action>
[[gnu::always_inline]] inline bool try_uniform1x(IGlesContext& context, ContextImpl* impl, GLint location,
                                                 GLsizei count, Action& action)
{
    SharedContext* const group = impl != nullptr ? impl->ownSharedContext() : nullptr;
    // The error proxy's path is asked first: right after the caller's cache
    // hit, which answers it, and before the host backend's acquiring read,
    // after which the levels would be read again.
    if (__builtin_expect(group == nullptr || !GLErrorProxyInline::commonPath(*impl->errorProxy()) ||
                             impl->usedProgramOfUseProgram() == 0 || count < 0 ||
                             !hostBackendCommitted(context),
                         0))
        return false;
    // Held through the action, so that a relink on another context cannot
    // replace the description between the lookup and the call. Left on each
    // way out by hand: a scoped holder's one exit for both made the compiler
    // keep the answer and the holder in memory across the call.
    platform::CriticalSection& section = sectionOf(*group);
    section.enter();
    const IProgramObject* object = group->findRecentProgramObject(impl->usedProgramOfUseProgram());
    const IProgramObject::LowLocationUniform* slot = object ? object->findLowLocationUniform(location) : nullptr;
    if (__builtin_expect(slot == nullptr || slot->uniform == nullptr || _is_uniform_image_type(slot->type), 0)) {
        section.leave();
        return false;
    }
    GLErrorProxyInline gl(*impl->errorProxy(), true);
    try {
        action(*slot->uniform, gl);
    } catch (...) {
        section.leave();
        throw;
    }
    section.leave();
    return true;
}

// The entry points' checks, then the action.
template <typename Action>
[[gnu::always_inline]] inline void do_uniform1x(IGlesContext& context, ContextImpl* impl, GLint location,
                                                GLsizei count, Action&& action)
{
    if (!try_uniform1x(context, impl, location, count, action))
        do_uniform1x_full(context, impl, location, count, action);
}

// Whether the desktop call just made through gl left no error: over the
// error proxy's inline path the slot is read where that call wrote it, so
// that after a success the compiler makes no test at all.
inline bool desktopAccepted(const GLErrorProxyInline& gl, const IGlesContext&)
{
    return gl.lastResult() == GL_NO_ERROR;
}
inline bool desktopAccepted(const GLApiInterface&, const IGlesContext& context) { return hostSucceeded(context); }

// The refusal of a sampler value outside [0, max): the error and its
// message; always false.
[[gnu::cold, gnu::noinline]] bool refuseSamplerValue(IGlesContext& context, GLint value, GLint max,
                                                     const char* function, int line);

// The glUniform1i rule: a sampler's value must name a texture unit. False
// (with the error recorded) when it does not. Inline with the refusal out of
// line, so that an accepted value costs no frame.
inline bool checkSamplerValue(IGlesContext& context, const IUniformProperties& uniform, GLint value,
                              const char* function, int line)
{
    if (!_is_uniform_sampler_type(uniform.getType())) {
        return true;
    }
    const GLint max = context.getImplementationDependentConstants().getMaxCombinedTextureImageUnits();
    if (__builtin_expect(value < 0 || value >= max, 0)) {
        return refuseSamplerValue(context, value, max, function, line);
    }
    return true;
}

} // namespace gles
