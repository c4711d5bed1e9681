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

// The capability table.
extern const CapabilityEntry CAPABILITIES[13];

// The table's entries by (cap ^ cap >> 3) & 31, which tells its
// capabilities apart; null in the other slots.
extern const CapabilityEntry* const CAPABILITY_SLOTS[32];

// The entry of an ES capability, null when cap is none of the set's. Inline
// and without branches on cap: glIsEnabled and glEnable/glDisable are among
// the most frequent calls. The entry's own cap confirms a match.
inline const CapabilityEntry* findCapability(GLenum cap)
{
    const CapabilityEntry* entry = CAPABILITY_SLOTS[(cap ^ (cap >> 3)) & 31];
    return entry != nullptr && entry->cap == cap ? entry : nullptr;
}

// glEnable/glDisable of a capability of the table: refuses one unknown or
// too new for the context, otherwise switches the desktop capability and the
// mode set when the set disagrees. function names the caller in messages.
void switchCapability(IGlesContext& context, GLenum cap, bool enable, const char* function);
// The same, with the context's own implementation when it is the library's
// (impl non-null): its getters and desktop calls are then direct.
class ContextImpl;
void switchCapability(ContextImpl* impl, IGlesContext& context, GLenum cap, bool enable, const char* function);
// glEnable (enable true) or glDisable over the library's own context, once
// the caller has traced and committed: the common switch, with the
// refusals out of line. Messages name glEnable or glDisable. common: the
// error proxy's inline path (GLErrorProxyInline::commonPath) as the caller
// answered it before anything that makes the compiler read it again (an
// acquire load), or false to have it asked at the desktop call.
template <bool enable>
void switchOwnCapability(ContextImpl& context, GLenum cap, bool common);
extern template void switchOwnCapability<true>(ContextImpl& context, GLenum cap, bool common);
extern template void switchOwnCapability<false>(ContextImpl& context, GLenum cap, bool common);

// Desktop capability that carries out GL_PRIMITIVE_RESTART_FIXED_INDEX.
constexpr GLenum DESKTOP_PRIMITIVE_RESTART = 0x8F9D;

} // namespace gles
