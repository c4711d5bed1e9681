#include "gles3x_proxy/GLES32Api.h"

#include "gles/ContextImpl.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LogAndPost.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/CapabilitiesShared.h"
#include "gles/khrdebug/MessageStore.h"

namespace gles {

namespace {

// The trace and the refusals live out of line: the query itself then needs
// no frame of its own and ends in the context's answer.
[[gnu::cold, gnu::noinline]] void traceIsEnabled(GLenum cap)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glIsEnabled(cap=[0x%x])", "glIsEnabled", __LINE__, cap);
}

[[gnu::cold, gnu::noinline]] GLboolean refuseCapability(IGlesContext& context, GLenum cap, bool unknown)
{
    if (unknown) {
        VORN_REPORT(ERROR, context, 12342, MEDIUM, "GLES: (%s %i) Unrecognized mode [%d] requested", "glIsEnabled",
                    __LINE__, int(cap));
    } else {
        VORN_REPORT(ERROR, context, 9238, MEDIUM,
                    "GLES: (%s %i) GLES2.0 contexts do not support GL_PRIMITIVE_RESTART_FIXED_INDEX and "
                    "GL_RASTERIZER_DISCARD pnames for glIsEnabled() calls.",
                    "glIsEnabled", __LINE__);
    }
    context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
    return GL_FALSE;
}

// The answer from the capability's entry. Capabilities newer than 2.0 are
// checked against the context's type out of line, so that the common query
// ends in a tail call without a frame. Over the library's own context
// (Context = ContextImpl) the type and the mode are plain reads.
template <typename Context>
[[gnu::noinline]] GLboolean answerNewerCapability(Context& context, GLenum cap, const CapabilityEntry& entry)
{
    if (int(context.getType()) < entry.queryableFrom)
        return refuseCapability(context, cap, false);
    return context.isModeEnabled(entry.mode) ? GL_TRUE : GL_FALSE;
}

template <typename Context>
GLboolean answer(Context& context, GLenum cap)
{
    const CapabilityEntry* entry = findCapability(cap);
    if (entry == nullptr)
        return refuseCapability(context, cap, true);
    // Every context type is at least 2.0: only newer capabilities ask for it.
    if (entry->queryableFrom > 20)
        return answerNewerCapability(context, cap, *entry);
    return context.isModeEnabled(entry->mode) ? GL_TRUE : GL_FALSE;
}

template <typename Context>
[[gnu::noinline]] GLboolean answerAfterCommit(Context& context, GLenum cap)
{
    hostBackendCommitChangesRegistered(context);
    return answer(context, cap);
}

// Answered from the context's own record; the desktop driver is not asked.
inline GLboolean isEnabled(IGlesContext& context, ContextImpl* impl, GLenum cap)
{
    if (cap == GL_DEBUG_OUTPUT)
        return context.filterControl().isEnabled() ? GL_TRUE : GL_FALSE;
    if (cap == GL_DEBUG_OUTPUT_SYNCHRONOUS)
        return GL_FALSE;
    // The commit happens in the out-of-line branch, so that this path keeps
    // no registers.
    if (!hostBackendCommitted(context))
        return impl != nullptr ? answerAfterCommit(*impl, cap) : answerAfterCommit(context, cap);
    return impl != nullptr ? answer(*impl, cap) : answer(context, cap);
}

// The traced query as a whole out of line, so that the common one needs no
// frame of its own.
[[gnu::cold, gnu::noinline]] GLboolean tracedIsEnabled(IGlesContext& context, ContextImpl* impl, GLenum cap)
{
    traceIsEnabled(cap);
    return isEnabled(context, impl, cap);
}

} // namespace

GLboolean GLES32Api::glIsEnabled(GLenum cap)
{
    if (__builtin_expect(LoggingManager::enabled(LOG_GLES, log4cplus::TRACE_LOG_LEVEL), 0))
        return tracedIsEnabled(m_context, m_impl, cap);
    return isEnabled(m_context, m_impl, cap);
}

} // namespace gles
