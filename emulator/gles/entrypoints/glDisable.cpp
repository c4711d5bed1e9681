#include "gles3x_proxy/GLES32Api.h"

#include "gl_error_proxy/GLErrorProxyInline.h"
#include "gles/ContextImpl.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/CapabilitiesShared.h"
#include "gles/khrdebug/MessageStore.h"

namespace gles {

namespace {

// The traced call, one with texture state to commit first, and any over a
// context that is not the library's own, out of line: the common one is
// then a jump to the switch.
[[gnu::cold, gnu::noinline]] void disableInGeneral(ContextImpl* impl, IGlesContext& context, GLenum cap)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDisable(cap=[0x%x])", "glDisable", __LINE__, cap);
    hostBackendCommitChanges(context);
    switchCapability(impl, context, cap, false, "glDisable");
}

} // namespace

void GLES32Api::glDisable(GLenum cap)
{
    if (__builtin_expect(m_impl == nullptr || LoggingManager::enabled(LOG_GLES, log4cplus::TRACE_LOG_LEVEL), 0))
        return disableInGeneral(m_impl, m_context, cap);
    // Asked before the commit test: after its acquire load the compiler
    // would read the proxy and the levels again, where the wrapper's cache
    // hit answers them here.
    const bool common = GLErrorProxyInline::commonPath(*m_impl->errorProxy());
    if (__builtin_expect(!hostBackendCommitted(m_context), 0))
        return disableInGeneral(m_impl, m_context, cap);
    // GL_DEBUG_OUTPUT and GL_DEBUG_OUTPUT_SYNCHRONOUS are handled where the
    // capability table does not know the cap.
    switchOwnCapability<false>(*m_impl, cap, common);
}

} // namespace gles
