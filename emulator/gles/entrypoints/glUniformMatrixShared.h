#pragma once
#include "gl_native_proxy/GLApiInterface.h"
#include "gl_error_proxy/GLErrorProxyInline.h"
#include "gles/ContextImpl.h"
#include "gles/GLESTypes.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/IProgramObject.h"
#include "gles/IProgramResources.h"
#include "gles/ISharedContext.h"
#include "gles/SectionHold.h"
#include "gles/SharedContext.h"
#include "gles/entrypoints/ProgramsShared.h"
#include "platform/CriticalSection.h"

namespace gles {

enum class MatrixShape {
    SQUARE_TRANSPOSE_FIRST, // glUniformMatrix2fv, glUniformMatrix4fv
    SQUARE_LOCATION_FIRST,  // glUniformMatrix3fv
    NON_SQUARE,
};

// The matrix setters' rule for no program in use: the error and its message.
void reportNoMatrixProgram(IGlesContext& context, const char* function);
// The checks made before the share group's lock, in the shape's order:
// false (with the error or message given) when the call stops there.
bool matrixArgumentsAccepted(IGlesContext& context, MatrixShape shape, GLint location, GLsizei count,
                             GLboolean transpose, const char* function);
// The uniform at location of program that count matrices may set, null
// (with the error or message given) when there is none. Called with the
// share group's section held.
const IUniformProperties* settableMatrixUniform(IGlesContext& context, const ISharedContext& group, GLuint program,
                                                GLint location, GLsizei count, const char* function);

// The part of a matrix setter under the share group's lock: the lookups,
// their checks, then the desktop call set(gl, ...). Group is the library's
// SharedContext or the interface.
template <typename Group, typename Set>
void set_uniform_matrix_locked(IGlesContext& context, const Group& group, GLuint program, GLint location, GLsizei count,
                               GLboolean transpose, const GLfloat* value, const char* function, Set&& set)
{
    // Held through the desktop call, so that a relink on another context
    // cannot replace the description between the lookup and the call.
    SectionHold hold(sectionOf(group));
    // The common call passes every check here; any other goes through the
    // checks in their order, which report the refusal.
    const IProgramObject* object = programOf(group, program);
    const IUniformProperties* uniform = object ? object->findUniformPropertiesLocation(location) : nullptr;
    if (__builtin_expect(!uniform || count < 0 || (count > 1 && uniform->getSize() == 1), 0) &&
        !settableMatrixUniform(context, group, program, location, count, function)) {
        return;
    }
    set(location, count, transpose, value);
}

// The checks of the matrix uniform setters, then the desktop call
// set(gl, location, count, transpose, value); the rare paths are out of
// line. impl is the context's own implementation, null when it is not the
// library's: over the library's context and share group the program in
// use, the lock and the program are reached without virtual calls, and gl
// is the context's error proxy with its common path inline. Elsewhere gl is
// the context's desktop interface. Out of line: the common call never comes
// here.
template <MatrixShape shape, typename Set>
[[gnu::noinline]] void do_uniform_matrix_full(IGlesContext& context, ContextImpl* impl, GLint location, GLsizei count,
                                              GLboolean transpose, const GLfloat* value, const char* function, Set set)
{
    SharedContext* const own = impl != nullptr ? impl->ownSharedContext() : nullptr;
    hostBackendCommitChanges(context);
    const GLuint program = own != nullptr ? impl->getUsedProgramObjectID() : context.getUsedProgramObjectID();
    if (__builtin_expect(program == 0, 0)) {
        reportNoMatrixProgram(context, function);
        return;
    }
    constexpr bool square = shape != MatrixShape::NON_SQUARE;
    // Only these arguments can stop the call before the lock.
    if (__builtin_expect((square && (transpose != GL_FALSE || count < 0)) || location == -1, 0) &&
        !matrixArgumentsAccepted(context, shape, location, count, transpose, function)) {
        return;
    }
    if (__builtin_expect(own != nullptr, 1)) {
        GLErrorProxyInline gl(*impl->errorProxy());
        set_uniform_matrix_locked(context, *own, program, location, count, transpose, value, function,
                                  [&](GLint l, GLsizei c, GLboolean t, const GLfloat* v) { set(gl, l, c, t, v); });
        return;
    }
    GLApiInterface& gl = *context.glProxy();
    auto call = [&](GLint l, GLsizei c, GLboolean t, const GLfloat* v) { set(gl, l, c, t, v); };
    set_uniform_matrix_locked(context, *context.getSharedContext(), program, location, count, transpose, value,
                              function, call);
}

// The common call of the matrix setters' checks (the library's context, a
// program of glUseProgram found among the group's last two, nothing for the
// host backend to send, a matrix not transposed where the square shape
// would look at that, a description at a low location, a count of zero or
// one, or more on an array): makes the desktop call and answers true with
// no call before it, so that the arguments stay where they came. False,
// having done nothing, on any other call, which the full checks take from
// the start and report in their order.
template <MatrixShape shape, typename Set>
[[gnu::always_inline]] inline bool try_uniform_matrix(IGlesContext& context, ContextImpl* impl, GLint location,
                                                      GLsizei count, GLboolean transpose, const GLfloat* value,
                                                      Set& set)
{
    constexpr bool square = shape != MatrixShape::NON_SQUARE;
    SharedContext* const group = impl != nullptr ? impl->ownSharedContext() : nullptr;
    // The error proxy's path is asked first: right after the caller's cache
    // hit, which answers it, and before the host backend's acquiring read,
    // after which the levels would be read again.
    if (__builtin_expect(group == nullptr || !GLErrorProxyInline::commonPath(*impl->errorProxy()) ||
                             impl->usedProgramOfUseProgram() == 0 || count < 0 ||
                             (square && transpose != GL_FALSE) || !hostBackendCommitted(context),
                         0))
        return false;
    // Held through the desktop call, so that a relink on another context
    // cannot replace the description between the lookup and the call. Left
    // on each way out by hand: a scoped holder's one exit for both made the
    // compiler keep the answer and the holder in memory across the call.
    platform::CriticalSection& section = sectionOf(*group);
    section.enter();
    const IProgramObject* object = group->findRecentProgramObject(impl->usedProgramOfUseProgram());
    const IProgramObject::LowLocationUniform* slot = object ? object->findLowLocationUniform(location) : nullptr;
    if (__builtin_expect(slot == nullptr || slot->uniform == nullptr || (count > 1 && slot->size == 1), 0)) {
        section.leave();
        return false;
    }
    GLErrorProxyInline gl(*impl->errorProxy(), true);
    try {
        set(gl, location, count, transpose, value);
    } catch (...) {
        section.leave();
        throw;
    }
    section.leave();
    return true;
}

// The matrix setters' checks, then the desktop call.
template <MatrixShape shape, typename Set>
[[gnu::always_inline]] inline void do_uniform_matrix(IGlesContext& context, ContextImpl* impl, GLint location,
                                                     GLsizei count, GLboolean transpose, const GLfloat* value,
                                                     const char* function, Set set)
{
    if (!try_uniform_matrix<shape>(context, impl, location, count, transpose, value, set))
        do_uniform_matrix_full<shape>(context, impl, location, count, transpose, value, function, set);
}

// The desktop setter of one matrix setter, for do_uniform_matrix.
#define VORN_MATRIX_SETTER(name) \
    [](auto& gl, GLint l, GLsizei c, GLboolean t, const GLfloat* v) { gl.name(l, c, t, v); }

} // namespace gles
