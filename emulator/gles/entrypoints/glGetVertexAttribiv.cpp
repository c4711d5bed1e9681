#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/glGetVertexAttrib-shared.h"

namespace gles {

void GLES32Api::glGetVertexAttribiv(GLuint index, GLenum pname, GLint* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetVertexAttribiv(index=[%d] pname=[%x] params=[%p])", __func__, __LINE__,
               index, pname, static_cast<void*>(params));
    hostBackendCommitChanges(m_context);
    _shared_gl_get_vertex_attrib_handler(m_context, HANDLER_INT, index, pname, params);
}

} // namespace gles
