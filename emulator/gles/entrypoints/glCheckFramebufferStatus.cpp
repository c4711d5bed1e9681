#include "gles3x_proxy/GLES32Api.h"

#include "gl_error_proxy/GLErrorProxy.h"
#include "gl_error_proxy/GLErrorProxyInline.h"
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ContextImpl.h"
#include "gles/EntrypointsShared.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IContextModifiers.h"
#include "gles/IFramebufferAttachmentPoint.h"
#include "gles/IFramebufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/LogAndPost.h"
#include "gles/entrypoints/FramebufferShared.h"
#include "platform/CriticalSection.h"

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#include <type_traits>
namespace gles {

namespace {

// The trace and the refusal live out of line, so that the common answer
// keeps no registers of its own.
[[gnu::cold, gnu::noinline]] void traceCheckFramebufferStatus(GLenum target)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glCheckFramebufferStatus(target=[0x%x])", "glCheckFramebufferStatus",
               __LINE__, target);
}

[[gnu::cold, gnu::noinline]] GLenum refuseTarget(IGlesContext& context, GLenum target)
{
    VORN_REPORT(ERROR, context, 12598, MEDIUM, "GLES: (%s %i) Unsupported target [%d] requested",
                "glCheckFramebufferStatus", __LINE__, int(target));
    context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
    return 0;
}

GLenum askDesktop(IGlesContext& context, GLenum target)
{
    return context.glProxy()->glCheckFramebufferStatus(target);
}

// The error proxy's common path inline: the driver's two calls straight
// from here.
[[gnu::always_inline]] inline GLenum askDesktop(ContextImpl& context, GLenum target)
{
    return GLErrorProxyInline(*context.errorProxy()).glCheckFramebufferStatus(target);
}

// Over the library's own context (Context = ContextImpl) every getter is a
// plain read; over any other one, the interface's virtual calls.
template <typename Context>
[[gnu::always_inline]] inline GLenum checkStatus(Context& context, GLenum target)
{
    const IFramebufferObject* framebuffer = nullptr;
    const bool es2 = context.getType() == CONTEXT_TYPE_GLES20;
    // GL_FRAMEBUFFER, by far the most asked, is tested first.
    if (__builtin_expect(target == GL_FRAMEBUFFER, 1)) {
        if (es2) {
            framebuffer = context.getBoundReadFramebuffer();
        } else {
            target = GL_DRAW_FRAMEBUFFER;
            framebuffer = context.getBoundDrawFramebuffer();
        }
    } else if (!es2) {
        if (target == GL_DRAW_FRAMEBUFFER) {
            framebuffer = context.getBoundDrawFramebuffer();
        } else if (target == GL_READ_FRAMEBUFFER) {
            framebuffer = context.getBoundReadFramebuffer();
        }
    }
    if (framebuffer == nullptr)
        return refuseTarget(context, target);
    if (std::is_same<Context, ContextImpl>::value) {
        // The library's own framebuffers: plain reads, so that the common
        // call keeps no registers across a call and ends in a jump.
        if (!framebuffer->completeVerdict()) {
            return framebuffer->incompletenessVerdict();
        }
    } else if (!framebuffer->isComplete()) {
        return framebuffer->getIncompletenessReason();
    }
    return askDesktop(context, target);
}

[[gnu::noinline]] GLenum checkStatusThroughInterface(IGlesContext& context, GLenum target)
{
    return checkStatus(context, target);
}

inline GLenum checkStatus(IGlesContext& context, ContextImpl* impl, GLenum target)
{
    return impl != nullptr ? checkStatus(*impl, target) : checkStatusThroughInterface(context, target);
}

// The traced call as a whole out of line, so that the common one needs no
// frame of its own.
[[gnu::cold, gnu::noinline]] GLenum tracedCheckStatus(IGlesContext& context, ContextImpl* impl, GLenum target)
{
    traceCheckFramebufferStatus(target);
    return checkStatus(context, impl, target);
}

} // namespace

GLenum GLES32Api::glCheckFramebufferStatus(GLenum target)
{
    if (__builtin_expect(LoggingManager::enabled(LOG_GLES, log4cplus::TRACE_LOG_LEVEL), 0))
        return tracedCheckStatus(m_context, m_impl, target);
    return checkStatus(m_context, m_impl, target);
}

} // namespace gles
