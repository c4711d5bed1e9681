#pragma once
#include "gles/IGlesContext.h"

namespace gles {

// Refills the CPU copies of the buffers on the shader-storage and
// atomic-counter binding points from their desktop stores, which shaders may
// have written. Callers hold the share group's lock or own the buffers.
void readBackShaderWrittenBuffers(IGlesContext& context);

} // namespace gles
