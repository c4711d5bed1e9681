#include "gles3x_proxy/GLES32Api.h"

#include "gl_error_proxy/GLErrorProxyInline.h"
#include "gles/ContextImpl.h"
#include "gles/SectionHold.h"
#include "gles/SharedContext.h"
#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

GLint GLES32Api::glGetUniformLocation(GLuint program, const GLchar* name)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetUniformLocation(program=[%d] name=[%s])", __func__, __LINE__,
               int(program), textOrNull(name));
    hostBackendCommitChanges(m_context);
    // Over the library's own context and share group, the lock, the lookup
    // and the desktop call are direct.
    const SharedContext* const own = m_impl != nullptr ? m_impl->ownSharedContext() : nullptr;
    const ISharedContext* const group = own != nullptr ? nullptr : m_context.getSharedContext().get();
    SectionHold hold(own != nullptr ? sectionOf(*own) : sectionOf(*group));
    // Used only under the lock, so no share of the program is taken.
    IProgramObject* object = own != nullptr ? programOf(*own, program) : programOf(*group, program);
    if (!object) {
        VORN_REPORT(ERROR, m_context, 10007, MEDIUM, "GLES: (%s %i) Program not found.", __func__, __LINE__);
        recordError(m_context, programNameErrorLiveShader(m_context, program));
        return -1;
    }
    // A name of at least three characters that starts with "gl_", read
    // without measuring the whole name.
    if (name && name[0] == 'g' && name[1] == 'l' && name[2] == '_') {
        VORN_REPORT(ERROR, m_context, 9745, MEDIUM, "GLES: (%s %i) name starts with gl_", __func__, __LINE__);
        return -1;
    }
    if (object->getLinkStatus() == 0) {
        VORN_REPORT(ERROR, m_context, 9321, MEDIUM, "GLES: (%s %i) glLinkProgram has not been called for a program [%d]",
                    __func__, __LINE__, int(program));
        recordError(m_context, GL_INVALID_OPERATION);
        return -1;
    }
    if (!object->glLinkWasCalled()) {
        VORN_REPORT(ERROR, m_context, 9984, MEDIUM, "GLES: (%s %i) Program [%d] has not been linked", __func__,
                    __LINE__, int(program));
        recordError(m_context, GL_INVALID_OPERATION);
        return -1;
    }
    if (own != nullptr)
        return GLErrorProxyInline(*m_impl->errorProxy()).glGetUniformLocation(program, name);
    return m_context.glProxy()->glGetUniformLocation(program, name);
}

} // namespace gles
