#pragma once
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/GLESTypes.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/IProgramObject.h"
#include "gles/IProgramResources.h"
#include "gles/ISharedContext.h"
#include "platform/CriticalSection.h"

namespace gles {

using MatrixSetter = void (GLApiInterface::*)(GLint, GLsizei, GLboolean, const GLfloat*);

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

// The checks of the matrix uniform setters, then the desktop call. A
// template, so that the common call passes its arguments in registers and
// calls the desktop setter directly; the rare paths are out of line.
template <MatrixShape shape, MatrixSetter setter>
void do_uniform_matrix(IGlesContext& context, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value,
                       const char* function)
{
    hostBackendCommitChanges(context);
    const GLuint program = context.getUsedProgramObjectID();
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
    // Held through the desktop call, so that a relink on another context
    // cannot replace the description between the lookup and the call.
    const ISharedContext& group = *context.getSharedContext();
    platform::CriticalSection::Lock lock(group.getCriticalSection());
    // The common call passes every check here; any other goes through the
    // checks in their order, which report the refusal.
    const IProgramObject* object = group.findProgramObject(program);
    const IUniformProperties* uniform = object ? object->findUniformPropertiesLocation(location) : nullptr;
    if (__builtin_expect(!uniform || count < 0 || (count > 1 && uniform->getSize() == 1), 0) &&
        !settableMatrixUniform(context, group, program, location, count, function)) {
        return;
    }
    (context.glProxy()->*setter)(location, count, transpose, value);
}

} // namespace gles
