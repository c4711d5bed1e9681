#pragma once

namespace gles {

class IGlesContext;

// One validation failure: an ERROR log line "GLES: (function line) message",
// the same text posted as a KHR_debug message (id 0x2011, MEDIUM) and the GL
// error recorded without override.
void glErrorAndLog(IGlesContext& context, unsigned int error, const char* message, const char* function, int line);

} // namespace gles
