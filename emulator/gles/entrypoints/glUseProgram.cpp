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

// Over the library's own context and share group, a switch between linked
// programs with transform feedback off: the same steps with the lookups
// answered from the group's recent finds, the desktop call through the
// error proxy's inline path, and the usage given back without a second
// lookup while the name still holds one. False, with nothing done, for any
// other call.
static bool useLinkedProgram(ContextImpl& context, GLuint program)
{
    SharedContext* const group = context.ownSharedContext();
    const auto status = context.ContextImpl::getTransformFeedbackStatus();
    if (group == nullptr || program == 0 || (status != 0 && status != 2) ||
        context.ContextImpl::getBoundProgramPipelineObjectID() != 0) {
        return false;
    }
    SectionHold hold(sectionOf(*group));
    IProgramObject* next = programOf(*group, program);
    if (next == nullptr || next->getLinkStatus() != 1) {
        return false;
    }
    GLErrorProxyInline(*context.errorProxy()).glUseProgram(program);
    if (context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return true;
    }
    // With no pipeline bound the context's answer is the stored name.
    const GLuint previous = context.getUsedProgramObjectID();
    next->incUsageCount();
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

void GLES32Api::glUseProgram(GLuint program)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUseProgram(program=[%d])", __func__, __LINE__, int(program));
    hostBackendCommitChanges(m_context);
    if (m_impl != nullptr && useLinkedProgram(*m_impl, program)) {
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    // A plain pointer: the record stays in the group's store while its lock
    // is held.
    IProgramObject* object = m_context.getSharedContext()->findProgramObject(program);
    if (program != 0 && !object) {
        VORN_REPORT(ERROR, m_context, 8496, MEDIUM,
                    "GLES: (%s %i) Could not find program object [%d] that was requested for usage!", __func__,
                    __LINE__, int(program));
        recordError(m_context, programNameError(m_context, program));
        return;
    }
    const auto status = m_context.getTransformFeedbackStatus();
    if (status != 0 && status != 2) {
        VORN_REPORT(ERROR, m_context, 10345, MEDIUM, "GLES: (%s %i) Transform Feedback must either be disabled or paused.",
                    __func__, __LINE__);
        recordError(m_context, GL_INVALID_OPERATION);
        return;
    }
    if (program != 0 && object->getLinkStatus() != 1) {
        VORN_REPORT(ERROR, m_context, 9987, MEDIUM, "GLES: (%s %i) Program [%d] has not been successfully linked",
                    __func__, __LINE__, int(program));
        recordError(m_context, GL_INVALID_OPERATION);
        return;
    }
    m_context.glProxy()->glUseProgram(program);
    if (hostSucceeded(m_context)) {
        _on_successful_gl_use_program_call(m_context, program, object);
    }
}

} // namespace gles
