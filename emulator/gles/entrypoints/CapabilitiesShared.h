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

// The entry of an ES capability, null when cap is none of the set's.
const CapabilityEntry* findCapability(GLenum cap);

// glEnable/glDisable of a capability of the table: refuses one unknown or
// too new for the context, otherwise switches the desktop capability and the
// mode set when the set disagrees. function names the caller in messages.
void switchCapability(IGlesContext& context, GLenum cap, bool enable, const char* function);

// Desktop capability that carries out GL_PRIMITIVE_RESTART_FIXED_INDEX.
constexpr GLenum DESKTOP_PRIMITIVE_RESTART = 0x8F9D;

} // namespace gles
