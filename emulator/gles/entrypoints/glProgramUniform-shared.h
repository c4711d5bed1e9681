#pragma once
#include "gles/GLESTypes.h"
#include "gles/IGlesContext.h"

#include <functional>

namespace gles {

// The checks of the glProgramUniform value setters; hostCall makes the
// desktop call under the share group's lock once they pass.
void do_programUniform_v(GLuint program, GLint location, GLsizei count, IGlesContext& context,
                         const std::function<void()>& hostCall, const char* entryPoint);

} // namespace gles
