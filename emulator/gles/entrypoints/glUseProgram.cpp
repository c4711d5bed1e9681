#include "gles3x_proxy/GLES32Api.h"

#include "gl_error_proxy/GLErrorProxyInline.h"
#include "gles/ContextImpl.h"
#include "gles/SectionHold.h"
#include "gles/SharedContext.h"
#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

// next: the share group's record of program, looked up by the caller under
// the same hold of the group's lock.
static void _on_successful_gl_use_program_call(IGlesContext& context, GLuint program, IProgramObject* next)
{
    auto& store = context.getSharedContext();
    const GLuint previous = storedUsedProgram(context);
    // The new usage is taken before the old one is given up: re-using the
    // current program after its deletion was requested must not release it.
    if (next) {
        next->incUsageCount();
    } else if (program != 0) {
        VORN_REPORT(ERROR, context, 8338, MEDIUM,
                    "GLES: (%s %i) Cannot find program object [ID=%d] that was going to be used", __func__, __LINE__,
                    int(program));
    }
    if (auto old = store->getProgramObject(previous)) {
        store->releaseProgramObject(context, previous, old);
    } else if (previous != 0) {
        VORN_REPORT(ERROR, context, 8339, MEDIUM,
                    "GLES: (%s %i) Cannot find program object that is currently marked as used! [%d]", __func__,
                    __LINE__, int(previous));
    }
    context.setUsedProgramObjectID(program);
}

// Over the library's own context and share group, a switch to a linked
// program or to none with transform feedback off: the same steps with the
// lookups answered from the group's recent finds, the desktop call through
// the error proxy's inline path, and the usage given back without a second
// lookup while the name still holds one (common: the proxy's inline path as
// the caller answered it). False, with nothing done, for any other call.
[[gnu::always_inline]] static inline bool useLinkedProgram(ContextImpl& context, GLuint program, bool common)
{
    SharedContext* const group = context.ownSharedContext();
    const auto status = context.ContextImpl::getTransformFeedbackStatus();
    if (group == nullptr || (status != 0 && status != 2) || context.ContextImpl::getBoundProgramPipelineObjectID()) {
        return false;
    }
    SectionHold hold(sectionOf(*group));
    // Name 0 is looked up too; a record under it takes the general steps.
    IProgramObject* next = programOf(*group, program);
    if (next == nullptr ? program != 0 : program == 0 || next->getLinkStatus() != 1) {
        return false;
    }
    GLErrorProxyInline(*context.errorProxy(), common).glUseProgram(program);
    if (context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return true;
    }
    // No pipeline is bound: the stored name, without asking for one.
    const GLuint previous = context.usedProgramOfUseProgram();
    if (next != nullptr) next->incUsageCount();
    IProgramObject* old = previous != 0 ? programOf(*group, previous) : nullptr;
    if (old != nullptr && old->getUsageCount() > 1) {
        old->decUsageCount();
    } else if (auto stored = group->SharedContext::getProgramObject(previous)) {
        group->SharedContext::releaseProgramObject(context, previous, stored);
    } else if (previous != 0) {
        VORN_REPORT(ERROR, context, 8339, MEDIUM,
                    "GLES: (%s %i) Cannot find program object that is currently marked as used! [%d]",
                    "_on_successful_gl_use_program_call", __LINE__, int(previous));
    }
    context.setUsedProgramObjectID(program);
    return true;
}
[[gnu::cold, gnu::noinline]]
static void useProgramInGeneral(IGlesContext& context, ContextImpl* impl, GLuint program, bool late)
{
    if (!late) VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUseProgram(program=[%d])", "glUseProgram", __LINE__, int(program));
    if (!late) hostBackendCommitChanges(context);
    if (!late && impl != nullptr && useLinkedProgram(*impl, program, false)) {
        return;
    }
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    // A plain pointer: the record stays in the group's store while its lock
    // is held.
    IProgramObject* object = context.getSharedContext()->findProgramObject(program);
    if (program != 0 && !object) {
        VORN_REPORT(ERROR, context, 8496, MEDIUM,
                    "GLES: (%s %i) Could not find program object [%d] that was requested for usage!", "glUseProgram",
                    __LINE__, int(program));
        recordError(context, programNameError(context, program));
        return;
    }
    const auto status = context.getTransformFeedbackStatus();
    if (status != 0 && status != 2) {
        VORN_REPORT(ERROR, context, 10345, MEDIUM, "GLES: (%s %i) Transform Feedback must either be disabled or paused.",
                    "glUseProgram", __LINE__);
        recordError(context, GL_INVALID_OPERATION);
        return;
    }
    if (program != 0 && object->getLinkStatus() != 1) {
        VORN_REPORT(ERROR, context, 9987, MEDIUM, "GLES: (%s %i) Program [%d] has not been successfully linked",
                    "glUseProgram", __LINE__, int(program));
        recordError(context, GL_INVALID_OPERATION);
        return;
    }
    context.glProxy()->glUseProgram(program);
    if (hostSucceeded(context)) {
        _on_successful_gl_use_program_call(context, program, object);
    }
}

// The lines above keep the records' line numbers. The general steps run in
// full for a traced call, one over a context that is not the library's own
// and one with texture state to commit first ('late' false), and from
// the locked lookup on for a call the quick path turned away. Always
// inline into its wrapper, whose cache hit answers the first two tests; the
// wrapper's size limit alone left it called. Also emitted out of line, for
// the API object's table (hence the warning that it might not be inlinable).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
[[gnu::always_inline]] void GLES32Api::glUseProgram(GLuint program)
{
    if (__builtin_expect(m_impl == nullptr || LoggingManager::enabled(LOG_GLES, log4cplus::TRACE_LOG_LEVEL), 0))
        return useProgramInGeneral(m_context, m_impl, program, false);
    // Asked before the commit test: after its acquire load the compiler
    // would read the proxy and the levels again, where the wrapper's cache
    // hit answers them here.
    const bool common = GLErrorProxyInline::commonPath(*m_impl->errorProxy());
    if (__builtin_expect(!hostBackendCommitted(m_context), 0))
        return useProgramInGeneral(m_context, m_impl, program, false);
    if (!useLinkedProgram(*m_impl, program, common))
        useProgramInGeneral(m_context, m_impl, program, true);
}
#pragma GCC diagnostic pop

} // namespace gles
