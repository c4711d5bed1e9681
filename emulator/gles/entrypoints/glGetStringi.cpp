/*
 * Returns one extension name by index, from the table that belongs to the context's type. The
 * context version, the name and the index are checked in that order, and each failure records its
 * own error and returns null.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/ContextTables.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LogAndPost.h"
#include "gles/LoggingManager.h"

namespace gles {

const GLubyte* GLES32Api::glGetStringi(GLenum name, GLuint index)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetStringi(name=[0x%x] index=[%u])", __func__, __LINE__, name, index);
    hostBackendCommitChanges(m_context);
    if (m_context.getType() < 30) {
        VORN_REPORT(ERROR, m_context, 9300, MEDIUM, "GLES: (%s %i) glGetStringi() not supported for GLES2.0 contexts",
                    __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return nullptr;
    }
    if (name != GL_EXTENSIONS) {
        VORN_REPORT(ERROR, m_context, 12343, MEDIUM, "GLES: (%s %i) Unrecognized name [%d]", __func__, __LINE__,
                    int(name));
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return nullptr;
    }
    const auto& names = embeddedExtensions(m_context.getType());
    // The index is unsigned, so one upper bound is enough. With 3 names, 0 to 2 are valid and 3
    // gives GL_INVALID_VALUE.
    if (index >= names.size()) {
        m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return nullptr;
    }
    return reinterpret_cast<const GLubyte*>(names[index]);
}

} // namespace gles
