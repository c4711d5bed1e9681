#pragma once
#include "gles/IBufferObject.h"
#include "gles/IGlesContext.h"

namespace gles {

// Refills the CPU copies of the buffers on the shader-storage and
// atomic-counter binding points from their desktop stores, which shaders may
// have written. Callers hold the share group's lock or own the buffers.
void readBackShaderWrittenBuffers(IGlesContext& context);

// Refills the CPU copy of one buffer that shaders may have written (it need
// not be bound for them any longer: a later binding on the same point does
// not undo the writes of an earlier dispatch or draw).
void readBackShaderWritableBuffer(IGlesContext& context, IBufferObject& buffer);

} // namespace gles
