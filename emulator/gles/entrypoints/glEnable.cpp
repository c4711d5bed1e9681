#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/CapabilitiesShared.h"
#include "gles/khrdebug/MessageStore.h"

namespace gles {

namespace {

// The traced call, and any over a context that is not the library's own,
// out of line: the common one is then a jump to the switch.
[[gnu::cold, gnu::noinline]] void enableInGeneral(ContextImpl* impl, IGlesContext& context, GLenum cap)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glEnable(cap=[0x%x])", "glEnable", __LINE__, cap);
    switchCapability(impl, context, cap, true, "glEnable");
}

} // namespace

// No backend commit here: switching a capability touches no texture state.
void GLES32Api::glEnable(GLenum cap)
{
    if (__builtin_expect(m_impl == nullptr || LoggingManager::enabled(LOG_GLES, log4cplus::TRACE_LOG_LEVEL), 0))
        return enableInGeneral(m_impl, m_context, cap);
    // GL_DEBUG_OUTPUT and GL_DEBUG_OUTPUT_SYNCHRONOUS are handled where the
    // capability table does not know the cap. Nothing before the desktop
    // call makes the compiler read the proxy again, so it is asked there.
    switchOwnCapability<true>(*m_impl, cap, false);
}

} // namespace gles
