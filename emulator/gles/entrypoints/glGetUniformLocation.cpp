#include "gles3x_proxy/GLES32Api.h"

#include "gl_error_proxy/GLErrorProxyInline.h"
#include "gles/ContextImpl.h"
#include "gles/SectionHold.h"
#include "gles/SharedContext.h"
#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

namespace {

// A name of at least three characters that starts with "gl_", read without
// measuring the whole name.
inline bool reservedName(const GLchar* name) { return name && name[0] == 'g' && name[1] == 'l' && name[2] == '_'; }

// Every call but the common one: the checks in their order, then the
// desktop call. Out of line, so that the common call keeps no registers for
// the refusals.
[[gnu::noinline]] GLint fullUniformLocation(IGlesContext& context, ContextImpl* impl, GLuint program,
                                            const GLchar* name)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetUniformLocation(program=[%d] name=[%s])", "glGetUniformLocation",
               __LINE__, int(program), textOrNull(name));
    hostBackendCommitChanges(context);
    // Over the library's own context and share group, the lock, the lookup
    // and the desktop call are direct.
    const SharedContext* const own = impl != nullptr ? impl->ownSharedContext() : nullptr;
    const ISharedContext* const group = own != nullptr ? nullptr : context.getSharedContext().get();
    SectionHold hold(own != nullptr ? sectionOf(*own) : sectionOf(*group));
    // Used only under the lock, so no share of the program is taken.
    IProgramObject* object = own != nullptr ? programOf(*own, program) : programOf(*group, program);
    if (!object) {
        VORN_REPORT(ERROR, context, 10007, MEDIUM, "GLES: (%s %i) Program not found.", "glGetUniformLocation",
                    __LINE__);
        recordError(context, programNameErrorLiveShader(context, program));
        return -1;
    }
    if (reservedName(name)) {
        VORN_REPORT(ERROR, context, 9745, MEDIUM, "GLES: (%s %i) name starts with gl_", "glGetUniformLocation",
                    __LINE__);
        return -1;
    }
    if (object->getLinkStatus() == 0) {
        VORN_REPORT(ERROR, context, 9321, MEDIUM, "GLES: (%s %i) glLinkProgram has not been called for a program [%d]",
                    "glGetUniformLocation", __LINE__, int(program));
        recordError(context, GL_INVALID_OPERATION);
        return -1;
    }
    if (!object->glLinkWasCalled()) {
        VORN_REPORT(ERROR, context, 9984, MEDIUM, "GLES: (%s %i) Program [%d] has not been linked",
                    "glGetUniformLocation", __LINE__, int(program));
        recordError(context, GL_INVALID_OPERATION);
        return -1;
    }
    if (own != nullptr)
        return GLErrorProxyInline(*impl->errorProxy()).glGetUniformLocation(program, name);
    return context.glProxy()->glGetUniformLocation(program, name);
}

} // namespace

GLint GLES32Api::glGetUniformLocation(GLuint program, const GLchar* name)
{
    // The common call (the library's context, its error proxy's common path,
    // which also means no TRACE line, nothing for the host backend to send, a
    // linked program among the group's last two found, a name of the
    // application's) makes no call before the desktop one.
    SharedContext* const own = m_impl != nullptr ? m_impl->ownSharedContext() : nullptr;
    if (__builtin_expect(own != nullptr && GLErrorProxyInline::commonPath(*m_impl->errorProxy()) &&
                             hostBackendCommitted(m_context) && !reservedName(name),
                         1)) {
        SectionHold hold(sectionOf(*own));
        const IProgramObject* object = own->findRecentProgramObject(program);
        if (__builtin_expect(object != nullptr && object->isKnownLinked(), 1))
            return GLErrorProxyInline(*m_impl->errorProxy(), true).glGetUniformLocation(program, name);
    }
    return fullUniformLocation(m_context, m_impl, program, name);
}

} // namespace gles
