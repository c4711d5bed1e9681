#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IProgramObject.h"
#include "gles/IProgramResources.h"
#include "gles/ISharedContext.h"
#include "gles/IVertexArrayObject.h"
#include "gles/entrypoints/BufferShared.h"
#include "platform/CriticalSection.h"

namespace gles {

void GLES32Api::glEnableVertexAttribArray(GLuint index)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glEnableVertexAttribArray(index=[%d])", __func__, __LINE__, index);
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    const GLint limit = m_context.getImplementationDependentConstants().getMaxVertexAttribs();
    if (limit <= 0 || index >= GLuint(limit)) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 8328, __func__,
                    "Cannot enable vertex attribute array at index [%d]: Larger than GL_MAX_VERTEX_ATTRIBS",
                    int(index));
        return;
    }
    m_context.glProxy()->glEnableVertexAttribArray(index);
    if (m_context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    static const char* const kSuccess = "_on_successful_gl_enable_vertex_attrib_array";
    const GLuint vertexArrayName = m_context.getBoundVertexArrayObjectId();
    auto vertexArray = m_context.getVertexArrayObject(vertexArrayName);
    if (!vertexArray) {
        VORN_REPORT(FATAL, m_context, 9557, HIGH,
                    "GLES: (%s %i) Internal representation tells a non-existing VAO [%d] is currently bound!", kSuccess,
                    __LINE__, int(vertexArrayName));
        return;
    }
    auto record = vertexArray->getVertexAttributeData(index);
    if (!record) {
        VORN_REPORT(ERROR, m_context, 8517, MEDIUM, "GLES: (%s %i) Could not find VA descriptor at index [%d]",
                    kSuccess, __LINE__, int(index));
        return;
    }
    record->setEnabled(true);
    m_context.getSharedContext()->visitProgramObjects([&](GLuint, IProgramObject& program) {
        program.allocatedProgramObjectVAOBinding(vertexArray).setAttributeDisabled(index, false);
        return true;
    });
}

} // namespace gles
