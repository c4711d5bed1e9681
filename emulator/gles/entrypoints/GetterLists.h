#pragma once
#include "gles/GLESTypes.h"

namespace gles {

// The pname lists that the boolean, float and 64-bit getters share: integer
// state on every type (A), from 3.0 (B), glGetBooleanv's 3.1 state (C),
// glGetFloatv's 3.1 and 3.2 state (D), the KHR_debug state (K) and the
// 64-bit limits (L).
enum class GetterList { A, B, C, D, K, L };

bool inGetterList(GetterList list, GLenum pname);

// GL_DEBUG_OUTPUT and GL_DEBUG_OUTPUT_SYNCHRONOUS: switches of the context's
// own debug output, which glGetIntegerv answers as glIsEnabled does.
inline bool isDebugOutputSwitch(GLenum pname)
{
    return pname == GL_DEBUG_OUTPUT || pname == GL_DEBUG_OUTPUT_SYNCHRONOUS;
}

} // namespace gles
