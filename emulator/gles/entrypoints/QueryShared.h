#pragma once
#include "gles/GLESTypes.h"

namespace gles {

class IGlesContext;

// The bodies that each query entry point shares with its EXT twin.
void shared_glGenQueries(IGlesContext& context, GLsizei n, GLuint* ids);
void shared_glDeleteQueries(IGlesContext& context, GLsizei n, const GLuint* ids);
GLboolean shared_glIsQuery(IGlesContext& context, GLuint id);
void shared_glBeginQuery(IGlesContext& context, GLenum target, GLuint id);
void shared_glEndQuery(IGlesContext& context, GLenum target);
void shared_glGetQueryiv(IGlesContext& context, GLenum target, GLenum pname, GLint* params);
void shared_glGetQueryObjectuiv(IGlesContext& context, GLuint id, GLenum pname, GLuint* params);

// The 2.0 refusal of a 3.x query entry point; true when it refused.
bool refuseQueryOnEs2(IGlesContext& context, const char* function, unsigned id, const char* text);

} // namespace gles
