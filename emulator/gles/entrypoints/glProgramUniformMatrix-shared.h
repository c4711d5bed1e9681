#pragma once
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/GLESTypes.h"
#include "gles/IGlesContext.h"

namespace gles {

using ProgramUniformMatrixCall = void (GLApiInterface::*)(GLuint, GLint, GLsizei, GLboolean, const GLfloat*);

// The checks of the nine glProgramUniformMatrix setters, each reported under
// the calling entry point's own name, then its desktop call.
void do_programUniformMatrix(IGlesContext& context, GLuint program, GLint location, GLsizei count,
                             GLboolean transpose, const GLfloat* value, const char* entryPoint,
                             unsigned int versionMessageId, ProgramUniformMatrixCall call);

} // namespace gles
