#pragma once
#include "gles/IGlesContext.h"

#include <GLES3/gl32.h>

namespace gles {

// One capability of a context's enabled-mode set and the desktop capability
// that carries it out.
struct CapabilityEntry {
    GLenum cap;
    IGlesContext::Mode mode;
    GLenum desktopCap;
};

// The entry of an ES capability, null when cap is none of the set's.
const CapabilityEntry* findCapability(GLenum cap);

// Desktop capability that carries out GL_PRIMITIVE_RESTART_FIXED_INDEX.
constexpr GLenum DESKTOP_PRIMITIVE_RESTART = 0x8F9D;

} // namespace gles
