#pragma once
#include <cstdint>

namespace gles {

// The OpenGL ES version of a context, written major * 10 + minor. Kept as a
// plain enum so that version thresholds read as comparisons (type > 29).
enum ContextType : int32_t {
    CONTEXT_TYPE_GLES20 = 20,
    CONTEXT_TYPE_GLES30 = 30,
    CONTEXT_TYPE_GLES31 = 31,
    CONTEXT_TYPE_GLES32 = 32,
};

} // namespace gles
