#pragma once
// Helpers of the shader, program and uniform entry points.
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/GLESTypes.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/IProgramObject.h"
#include "gles/ISharedContext.h"
#include "gles/IShaderObject.h"
#include "gles/LogAndPost.h"
#include "gles/LoggingManager.h"
#include "platform/CriticalSection.h"

#include <memory>

namespace gles {

// GL_INVALID_OPERATION when the name is a shader's, else GL_INVALID_VALUE.
GLenum programNameError(const IGlesContext& context, GLuint name);
// GL_INVALID_OPERATION when the name is a live shader's (delete status not
// set), else GL_INVALID_VALUE.
GLenum programNameErrorLiveShader(const IGlesContext& context, GLuint name);
// For a shader expected: GL_INVALID_OPERATION when a program of that name
// exists and is not waiting to be removed, else GL_INVALID_VALUE.
GLenum shaderNameError(const IGlesContext& context, GLuint name);

// The program that glUseProgram stored, without the pipeline fallback of
// getUsedProgramObjectID.
GLuint storedUsedProgram(IGlesContext& context);

inline void recordError(IGlesContext& context, GLenum error, bool override = false)
{
    context.getErrorStack().addCallResult(error, override);
}

inline bool hostSucceeded(const IGlesContext& context)
{
    return context.getErrorStack().lastResult() == GL_NO_ERROR;
}

// Whether the entry points write their TRACE lines: the uniform setters
// then take their full path, which writes the line first.
inline bool tracingEntryPoints() { return LoggingManager::enabled(LOG_GLES, log4cplus::TRACE_LOG_LEVEL); }

inline const char* textOrNull(const char* text)
{
    return text ? text : "NULL";
}

// The two reports of a name that is no program: "valid object id, but not
// program id" for a live shader's name, "not valid program id" otherwise.
void reportNotAProgram(IGlesContext& context, GLuint program, const char* function, int line);

// The log the application reads: the offline compiler's when it has one.
inline const std::string& reportedShaderInfoLog(const IShaderObject& shader)
{
    return shader.getShaderInfoLogFromVornOsc().empty() ? shader.getShaderInfoLogFromGl()
                                                         : shader.getShaderInfoLogFromVornOsc();
}

// Copies at most bufSize - 1 characters and a terminator; the count written.
GLsizei copyOut(const std::string& text, GLsizei bufSize, GLchar* out);

} // namespace gles
