#include "gles/entrypoints/ProgramsShared.h"

#include <algorithm>
#include <cstring>

namespace gles {

GLenum programNameError(const IGlesContext& context, GLuint name)
{
    return context.getSharedContext().getShaderObject(name) ? GL_INVALID_OPERATION : GL_INVALID_VALUE;
}

GLenum programNameErrorLiveShader(const IGlesContext& context, GLuint name)
{
    auto shader = context.getSharedContext().getShaderObject(name);
    return shader && !shader->isDeleteStatus() ? GL_INVALID_OPERATION : GL_INVALID_VALUE;
}

GLenum shaderNameError(const IGlesContext& context, GLuint name)
{
    auto program = context.getSharedContext().getProgramObject(name);
    return program && !program->isRemoveWhenUnbound() ? GL_INVALID_OPERATION : GL_INVALID_VALUE;
}

GLuint storedUsedProgram(IGlesContext& context)
{
    // With no pipeline bound the context answers the stored name alone.
    const GLuint pipeline = context.getBoundProgramPipelineObjectID();
    if (pipeline == 0) {
        return context.getUsedProgramObjectID();
    }
    context.setBoundProgramPipelineObjectID(0);
    const GLuint stored = context.getUsedProgramObjectID();
    context.setBoundProgramPipelineObjectID(pipeline);
    return stored;
}

GLsizei copyOut(const std::string& text, GLsizei bufSize, GLchar* out)
{
    if (bufSize <= 0) {
        return 0;
    }
    const GLsizei n = std::min<GLsizei>(GLsizei(text.size()), bufSize - 1);
    if (out) {
        std::memcpy(out, text.data(), size_t(n));
        out[n] = '\0';
    }
    return n;
}

void reportNotAProgram(IGlesContext& context, GLuint program, const char* function, int line)
{
    if (programNameErrorLiveShader(context, program) == GL_INVALID_OPERATION) {
        VORN_REPORT(ERROR, context, 8212, MEDIUM, "GLES: (%s %i) [%d] is valid object id, but not program id", function,
                    line, int(program));
        recordError(context, GL_INVALID_OPERATION);
    } else {
        VORN_REPORT(ERROR, context, 8211, MEDIUM, "GLES: (%s %i) [%d] is not valid program id", function, line,
                    int(program));
        recordError(context, GL_INVALID_VALUE);
    }
}

} // namespace gles
