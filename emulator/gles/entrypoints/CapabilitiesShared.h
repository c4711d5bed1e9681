#pragma once
#include "gles/IGlesContext.h"
#include "gles/khrdebug/KhrDebugLog.h"

#include <GLES3/gl32.h>

namespace gles {

// One capability of a context's enabled-mode set, the desktop capability
// that carries it out, the lowest context types on which glIsEnabled and
// glEnable/glDisable accept it, and how the latter two refuse it.
struct CapabilityEntry {
    GLenum cap;
    IGlesContext::Mode mode;
    GLenum desktopCap;
    int queryableFrom;
    int switchableFrom;
    khrdebug::MessageId enableRefusalId;
    const char* enableRefusal;
    khrdebug::MessageId disableRefusalId;
    const char* disableRefusal;
};

// The capability table, in the order capabilityIndex gives.
extern const CapabilityEntry CAPABILITIES[13];

// Position of an ES capability in the table, -1 when cap is none of the
// set's. A switch rather than a walk, and inline: glIsEnabled and
// glEnable/glDisable are among the most frequent calls.
inline int capabilityIndex(GLenum cap)
{
    switch (cap) {
    case GL_PRIMITIVE_RESTART_FIXED_INDEX: return 0;
    case GL_CULL_FACE: return 1;
    case GL_BLEND: return 2;
    case GL_DITHER: return 3;
    case GL_STENCIL_TEST: return 4;
    case GL_DEPTH_TEST: return 5;
    case GL_SCISSOR_TEST: return 6;
    case GL_POLYGON_OFFSET_FILL: return 7;
    case GL_SAMPLE_ALPHA_TO_COVERAGE: return 8;
    case GL_SAMPLE_COVERAGE: return 9;
    case GL_RASTERIZER_DISCARD: return 10;
    case GL_SAMPLE_MASK: return 11;
    case GL_SAMPLE_SHADING: return 12;
    default: return -1;
    }
}

// The entry of an ES capability, null when cap is none of the set's.
inline const CapabilityEntry* findCapability(GLenum cap)
{
    const int index = capabilityIndex(cap);
    return index < 0 ? nullptr : &CAPABILITIES[index];
}

// glEnable/glDisable of a capability of the table: refuses one unknown or
// too new for the context, otherwise switches the desktop capability and the
// mode set when the set disagrees. function names the caller in messages.
void switchCapability(IGlesContext& context, GLenum cap, bool enable, const char* function);

// Desktop capability that carries out GL_PRIMITIVE_RESTART_FIXED_INDEX.
constexpr GLenum DESKTOP_PRIMITIVE_RESTART = 0x8F9D;

} // namespace gles
