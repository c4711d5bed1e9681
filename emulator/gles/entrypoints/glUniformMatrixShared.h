#pragma once
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/GLESTypes.h"

namespace gles {

class IGlesContext;

using MatrixSetter = void (GLApiInterface::*)(GLint, GLsizei, GLboolean, const GLfloat*);

enum class MatrixShape {
    SQUARE_TRANSPOSE_FIRST, // glUniformMatrix2fv, glUniformMatrix4fv
    SQUARE_LOCATION_FIRST,  // glUniformMatrix3fv
    NON_SQUARE,
};

// The checks of the matrix uniform setters, then the desktop call.
void do_uniform_matrix(IGlesContext& context, MatrixShape shape, MatrixSetter setter, GLint location, GLsizei count,
                       GLboolean transpose, const GLfloat* value, const char* function);

} // namespace gles
