#pragma once
#include "gles/GLESTypes.h"

#include <memory>

namespace gles {

class IBufferObject;
class IGlesContext;

// The buffer the context has bound to a target; for GL_ELEMENT_ARRAY_BUFFER
// the bound vertex array's element buffer. Empty when nothing is bound.
std::shared_ptr<IBufferObject> contextBoundBuffer(IGlesContext& context, GLenum target);

} // namespace gles
