#pragma once

namespace gles {

class IGlesContext;

// The whole behaviour of an entry point of an unsupported extension: one
// FATAL line naming the function and the extension, and GL_INVALID_OPERATION
// in the context's error slot (without override). No debug message.
void _gles20_stub_handle(IGlesContext& context, const char* extension, const char* function);

} // namespace gles
