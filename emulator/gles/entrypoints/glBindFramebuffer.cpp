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
#include "gles/SharedContext.h"
#include "gles/LogAndPost.h"
#include "gles/entrypoints/FramebufferShared.h"
#include "platform/CriticalSection.h"

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

namespace gles {

namespace {

// The desktop calls: through the interface, or over the library's own
// context straight to its error proxy, without the virtual calls. The bind
// answers whether the desktop call failed.
inline bool desktopBind(IGlesContext& context, bool, GLenum target, GLuint name)
{
    context.glProxy()->glBindFramebuffer(target, name);
    return desktopCallFailed(context);
}

// The error proxy's common path inline: a bind makes two desktop calls, each
// with its error read, and their calls into the proxy were a good part of
// what the emulation adds to a bind. The proxy's own answer of the last
// result is known to be 0 after a successful call, so it costs no test.
// 'common': the proxy's commonPath, as the start of the call found it.
inline bool desktopBind(ContextImpl& context, bool common, GLenum target, GLuint name)
{
    GLErrorProxyInline gl(*context.errorProxy(), common);
    gl.glBindFramebuffer(target, name);
    return gl.lastResult() != GL_NO_ERROR;
}

inline void setFramebufferSrgb(IGlesContext& context, bool, bool enable)
{
    _shared_set_framebuffer_srgb(context, enable);
}

// The same two desktop calls as _shared_set_framebuffer_srgb.
inline void setFramebufferSrgb(ContextImpl& context, bool common, bool enable)
{
    constexpr GLenum DESKTOP_FRAMEBUFFER_SRGB = 0x8DB9;
    GLErrorProxyInline gl(*context.errorProxy(), common);
    if (enable) {
        gl.glEnable(DESKTOP_FRAMEBUFFER_SRGB);
    } else {
        gl.glDisable(DESKTOP_FRAMEBUFFER_SRGB);
    }
}

inline void resolveCheck(IGlesContext& context)
{
    mrtt_do_a_bindframebuffer_call_resolve_check(context);
}

// Over the library's own share group the common answer, no multisampled
// render-to-texture record to resolve, is one read without a call.
inline void resolveCheck(ContextImpl& context)
{
    const SharedContext* own = context.ownSharedContext();
    if (own != nullptr && !own->SharedContext::hasTextureToMultisampledRTTMappings()) {
        return;
    }
    mrtt_do_a_bindframebuffer_call_resolve_check(context);
}

// A name bound for the first time: its desktop framebuffer and its object,
// null when the desktop refused. Out of line, so that the usual bind, which
// finds its object, keeps fewer registers.
template <typename Context>
[[gnu::noinline, gnu::cold]] IFramebufferObject* newFramebufferObject(Context& context, GLuint framebuffer)
{
    GLuint desktopName = 0;
    context.glProxy()->glGenFramebuffers(1, &desktopName);
    if (desktopCallFailed(context)) {
        VORN_REPORT(FATAL, context, 10384, HIGH,
                    "GLES: (%s %i) Underlying glGenFramebuffers failed. This should never happen.", "bindFramebuffer",
                    __LINE__);
        return nullptr;
    }
    return context.addFramebufferObject(framebuffer, desktopName);
}

template <typename Context>
[[gnu::always_inline]] inline void bindFramebuffer(Context& context, bool common, GLenum target, GLuint framebuffer)
{
    // GL_FRAMEBUFFER is valid in every context type: the usual bind asks
    // neither the switch nor the type.
    if (target != GL_FRAMEBUFFER && context.getModifiers().shouldExecuteGlBindFramebufferApiChecks()) {
        if (context.getType() == CONTEXT_TYPE_GLES20) {
            if (target != GL_FRAMEBUFFER) {
                glErrorAndLog(context, GL_INVALID_ENUM, "Target is not valid", "areArgumentsValidForGLES20", __LINE__);
                return;
            }
        } else if (target != GL_DRAW_FRAMEBUFFER && target != GL_READ_FRAMEBUFFER && target != GL_FRAMEBUFFER) {
            glErrorAndLog(context, GL_INVALID_ENUM, "Target is not valid", "areArgumentsValidForGLES30", __LINE__);
            return;
        }
    }
    IFramebufferObject* object = context.getFramebufferObject(framebuffer);
    if (object == nullptr) {
        object = newFramebufferObject(context, framebuffer);
        if (object == nullptr) {
            return;
        }
    }
    resolveCheck(context);
    if (desktopBind(context, common, target, object->desktopName())) {
        VORN_REPORT(FATAL, context, 10375, HIGH,
                    "GLES: (%s %i) Underlying glBindFramebuffer failed. This should never happen.", __func__, __LINE__);
        return;
    }
    object->markBound();
    // GL_FRAMEBUFFER, the usual target, asked first.
    if (__builtin_expect(target == GL_FRAMEBUFFER, 1)) {
        context.bindDrawFramebuffer(*object);
        context.bindReadFramebuffer(*object);
        setFramebufferSrgb(context, common, object->esName() != 0);
    } else if (target == GL_DRAW_FRAMEBUFFER) {
        context.bindDrawFramebuffer(*object);
        setFramebufferSrgb(context, common, object->esName() != 0);
    } else if (target == GL_READ_FRAMEBUFFER) {
        context.bindReadFramebuffer(*object);
    }
    // Most binds find the verdict of the last one still holding.
    if (!object->completeVerdictHolds()) {
        object->updateCompletenessStatus(context);
    }
}

[[gnu::noinline]] void commonBindFramebuffer(IGlesContext& context, ContextImpl& impl, GLenum target,
                                             GLuint framebuffer)
{
    hostBackendCommitChanges(context);
    bindFramebuffer(impl, true, target, framebuffer);
}

// Every bind but the common one: traced, through the proxy's own members.
[[gnu::noinline]] void otherBindFramebuffer(IGlesContext& context, ContextImpl* impl, GLenum target,
                                            GLuint framebuffer)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glBindFramebuffer(target=[0x%x] framebuffer=[%u])", "glBindFramebuffer",
               __LINE__, target, framebuffer);
    hostBackendCommitChanges(context);
    if (impl != nullptr) {
        bindFramebuffer(*impl, false, target, framebuffer);
    } else {
        bindFramebuffer(context, false, target, framebuffer);
    }
}

} // namespace

void onGLESBindFramebuffer(IGlesContext& context, GLenum target, GLuint framebuffer)
{
    bindFramebuffer(context, false, target, framebuffer);
}

void GLES32Api::glBindFramebuffer(GLenum target, GLuint framebuffer)
{
    // Over the library's own context with the error proxy's common path the
    // TRACE line is off too, and the bind's desktop calls test nothing.
    // Small, so that the entry wrapper takes it in and a hit of its cache,
    // which answers both tests, leaves only the call.
    if (__builtin_expect(m_impl != nullptr && GLErrorProxyInline::commonPath(*m_impl->errorProxy()), 1)) {
        commonBindFramebuffer(m_context, *m_impl, target, framebuffer);
        return;
    }
    otherBindFramebuffer(m_context, m_impl, target, framebuffer);
}

} // namespace gles
