#pragma once
#include "gles/GLESTypes.h"

namespace gles {

class IGlesContext;

// The buffer and drawbuffer checks of the glClearBuffer family; false after
// recording the error. function names the entry point in messages.
bool clearBufferArgumentsValid(IGlesContext& context, const char* function, GLenum buffer, GLint drawbuffer);

// After a desktop clear that left no error: the EGL images whose siblings are
// the cleared attachments of the draw framebuffer learn they were written.
void markClearedAttachmentsDirty(IGlesContext& context, GLenum buffer);

} // namespace gles
