#include "gles3x_proxy/GLES32Api.h"

#include "gl_error_proxy/GLErrorProxyInline.h"
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ContextImpl.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

namespace {

// The refusals out of line, so that the common call keeps its arguments in
// the registers they came in.
[[gnu::cold, gnu::noinline]] void refuseWidth(IGlesContext& context, GLsizei width)
{
    VORN_SETTER_REFUSE(context, GL_INVALID_VALUE, 0x3147, "GLES: (%s %i) Unsupported width [%d].", "glScissor",
                       __LINE__, width);
}

[[gnu::cold, gnu::noinline]] void refuseHeight(IGlesContext& context, GLsizei height)
{
    VORN_SETTER_REFUSE(context, GL_INVALID_VALUE, 0x3057, "GLES: (%s %i) Unsupported height [%d].", "glScissor",
                       __LINE__, height);
}

// The desktop call and the record: over the library's own context the
// error proxy's common path inline and plain stores, over any other one
// the interface's virtual calls.
void setBox(IGlesContext& context, GLint x, GLint y, GLsizei width, GLsizei height, bool)
{
    context.glProxy()->glScissor(x, y, width, height);
    if (desktopAccepted(context)) {
        context.setScissorBoxXY(float(x), float(y));
        context.setScissorBoxSize(float(width), float(height));
    }
}

// The box is kept on the stack across the desktop call (the empty asm keeps
// it there), so that the call saves no registers for the four arguments; in
// the order of the context's record, size first, so that after the call one
// conversion of all four fills it without a shuffle. common: the error proxy's inline path
// as the caller answered it, or false to ask at the call.
[[gnu::always_inline]] inline void setBox(ContextImpl& context, GLint x, GLint y, GLsizei width, GLsizei height,
                                          bool common)
{
    GLint box[4] = {width, height, x, y};
    asm("" : "+m"(box));
    GLErrorProxyInline gl(*context.errorProxy(), common);
    gl.glScissor(x, y, width, height);
    if (gl.lastResult() == GL_NO_ERROR) {
        context.ContextImpl::setScissorBoxSize(float(box[0]), float(box[1]));
        context.ContextImpl::setScissorBoxXY(float(box[2]), float(box[3]));
    }
}

template <typename Context>
[[gnu::always_inline]] inline void checkAndSet(Context& context, IGlesContext& refusing, GLint x, GLint y,
                                               GLsizei width, GLsizei height, bool common = false)
{
    if (width < 0)
        return refuseWidth(refusing, width);
    if (height < 0)
        return refuseHeight(refusing, height);
    setBox(context, x, y, width, height, common);
}

template <typename Context>
[[gnu::always_inline]] inline void scissor(Context& context, IGlesContext& refusing, GLint x, GLint y, GLsizei width,
                                           GLsizei height)
{
    hostBackendCommitChanges(refusing);
    checkAndSet(context, refusing, x, y, width, height);
}

// A commit to make, out of line: the common call then keeps nothing across
// a call before its desktop one.
[[gnu::cold, gnu::noinline]] void commitThenSet(ContextImpl& context, IGlesContext& refusing, GLint x, GLint y,
                                                GLsizei width, GLsizei height)
{
    hostBackendCommitChangesRegistered(refusing);
    checkAndSet(context, refusing, x, y, width, height);
}

// The traced call, and any over a context that is not the library's own.
[[gnu::cold, gnu::noinline]] void scissorInGeneral(ContextImpl* impl, IGlesContext& context, GLint x, GLint y,
                                                   GLsizei width, GLsizei height)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glScissor(x=[%d] y=[%d] width=[%d] height=[%d])", "glScissor", __LINE__, x,
               y, width, height);
    if (impl != nullptr)
        scissor(*impl, context, x, y, width, height);
    else
        scissor(context, context, x, y, width, height);
}

} // namespace

void GLES32Api::glScissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (__builtin_expect(m_impl == nullptr || LoggingManager::enabled(LOG_GLES, log4cplus::TRACE_LOG_LEVEL), 0))
        return scissorInGeneral(m_impl, m_context, x, y, width, height);
    // Asked before the commit test: after its acquire load the compiler
    // would read the proxy and the levels again, where the wrapper's cache
    // hit answers them here.
    const bool common = GLErrorProxyInline::commonPath(*m_impl->errorProxy());
    if (__builtin_expect(!hostBackendCommitted(m_context), 0))
        return commitThenSet(*m_impl, m_context, x, y, width, height);
    checkAndSet(*m_impl, m_context, x, y, width, height, common);
}

} // namespace gles
