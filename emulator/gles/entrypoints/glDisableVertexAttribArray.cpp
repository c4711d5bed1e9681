/*
 * Disables one vertex attribute array on the desktop and, once that call has succeeded, mirrors
 * the change in the bound vertex array object's record and in that object's binding with the
 * group's programs. The draw path asks those bindings which attributes have no array.
 */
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

void GLES32Api::glDisableVertexAttribArray(GLuint index)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDisableVertexAttribArray(index=[%d])", __func__, __LINE__, index);
    hostBackendCommitChanges(m_context);
    // Taken before the desktop call and held to the end, because the walk over the program objects
    // below reads state shared by the group's contexts.
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    const GLint limit = m_context.getImplementationDependentConstants().getMaxVertexAttribs();
    // The limit's sign is tested first, so the cast cannot turn a negative limit into a huge one.
    // With a limit of 16, index 15 passes and 16 is refused.
    if (limit <= 0 || index >= GLuint(limit)) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 8472, __func__,
                    "Could not disable vertex attribute array [%d] - invalid value passed.", int(index));
        return;
    }
    m_context.glProxy()->glDisableVertexAttribArray(index);
    // After a desktop error the records stay as they were, so they keep agreeing with the driver.
    if (m_context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    const GLuint vertexArrayName = m_context.getBoundVertexArrayObjectId();
    auto vertexArray = m_context.getVertexArrayObject(vertexArrayName);
    if (!vertexArray) {
        VORN_REPORT(ERROR, m_context, 9557, MEDIUM,
                    "GLES: (%s %i) Internal representation tells a non-existing VAO [%d] is currently bound!",
                    "_on_successful_gl_disable_vertex_attrib_array_call", __LINE__, int(vertexArrayName));
        return;
    }
    auto record = vertexArray->getVertexAttributeData(index);
    if (!record) {
        return;
    }
    record->setEnabled(false);
    m_context.getSharedContext()->visitProgramObjects([&](GLuint, IProgramObject& program) {
        program.allocatedProgramObjectVAOBinding(vertexArray).setAttributeDisabled(index, true);
        return true;
    });
}

} // namespace gles
