#include "gles3x_proxy/GLES32Api.h"

#include "gles/ContextImpl.h"
#include "gles/ErrorStack.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"

namespace gles {

namespace {

// Out of line, so that the call itself needs no frame.
[[gnu::cold, gnu::noinline]] void traceGetError()
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetError()", "glGetError", __LINE__);
}

[[gnu::cold, gnu::noinline]] GLenum tracedGetError(IGlesContext& context)
{
    traceGetError();
    return context.getErrorStack().popCallResult();
}

// Another implementation's context, out of line: its virtual calls would
// make this entry point too large to be inlined into its wrapper.
[[gnu::noinline]] GLenum popThroughInterface(IGlesContext& context)
{
    return context.getErrorStack().popCallResult();
}

} // namespace

// The one place where the error slot is emptied. No backend commit and no
// desktop query: the desktop interface has already put every driver error
// into the slot.
GLenum GLES32Api::glGetError()
{
    if (__builtin_expect(LoggingManager::enabled(LOG_GLES, log4cplus::TRACE_LOG_LEVEL), 0))
        return tracedGetError(m_context);
    if (__builtin_expect(m_impl != nullptr, 1))
        return m_impl->getErrorStack().popCallResult();
    return popThroughInterface(m_context);
}

} // namespace gles
