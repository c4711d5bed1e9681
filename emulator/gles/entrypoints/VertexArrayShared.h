#pragma once
#include "gles/GLESTypes.h"

namespace gles {

class IGlesContext;

// The bodies shared by the core vertex-array entry points and their
// OES_vertex_array_object twins.
void shared_glGenVertexArrays(IGlesContext& context, GLsizei n, GLuint* arrays);
void shared_glBindVertexArray(IGlesContext& context, GLuint array);
void shared_glDeleteVertexArrays(IGlesContext& context, GLsizei n, const GLuint* arrays);
GLboolean shared_glIsVertexArray(IGlesContext& context, GLuint array);

} // namespace gles
