#pragma once
#include "gles/GLESTypes.h"

namespace gles {

class IGlesContext;

// The stencil cells of the faces that face names, back face first.
void storeStencilFunc(IGlesContext& context, GLenum face, GLenum func, GLint ref, GLuint mask);
void storeStencilOp(IGlesContext& context, GLenum face, GLenum sfail, GLenum dpfail, GLenum dppass);
// Front first, as the write masks have always been stored.
void storeStencilWritemask(IGlesContext& context, GLenum face, GLuint mask);

// The three operation tests in order; false after reporting the first failure.
bool stencilOpsValid(IGlesContext& context, const char* function, GLenum sfail, GLenum dpfail, GLenum dppass);

} // namespace gles
