#pragma once
#include "gles/GLESTypes.h"

namespace gles {

class IGlesContext;

// Which value query asks, and so the type it writes.
enum _handler_type { HANDLER_FLOAT = 0, HANDLER_INT = 1, HANDLER_INTEGER_INT = 2, HANDLER_INTEGER_UINT = 3 };

void _shared_gl_get_vertex_attrib_handler(IGlesContext& context, _handler_type kind, GLuint index, GLenum pname,
                                          void* params);

} // namespace gles
