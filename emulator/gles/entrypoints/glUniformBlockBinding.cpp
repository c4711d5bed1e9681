#include "gles3x_proxy/GLES32Api.h"

#include "gles/IImplementationDependentValues.h"
#include "gles/IIndexedBindings.h"
#include "gles/IProgramResources.h"
#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

static void _on_successful_gl_uniform_block_binding_call(IGlesContext& context,
                                                         const std::shared_ptr<IProgramObject>& program,
                                                         GLuint uniformBlockIndex, GLuint uniformBlockBinding)
{
    auto block = program->getUniformBlock(uniformBlockIndex);
    auto bindingPoint = context.getUniformBlockBindingPoint(uniformBlockBinding);
    if (block) {
        block->setBindingPoint(GLint(uniformBlockBinding));
    } else {
        VORN_REPORT(ERROR, context, 8721, MEDIUM, "GLES: (%s %i) Did not find a mapping for UBO [%d]", __func__,
                    __LINE__, int(uniformBlockIndex));
    }
    if (!bindingPoint) {
        context.setUniformBlockBindingPoint(uniformBlockBinding, IIndexedBufferObjectBinding::create());
    }
}

void GLES32Api::glUniformBlockBinding(GLuint program, GLuint uniformBlockIndex, GLuint uniformBlockBinding)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUniformBlockBinding()", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    if (m_context.getType() < 30) {
        VORN_REPORT(ERROR, m_context, 9369, MEDIUM,
                    "GLES: (%s %i) glUniformBlockBinding() is not supported for GLES2.0 contexts", __func__, __LINE__);
        recordError(m_context, GL_INVALID_OPERATION, true);
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    const GLint limit = m_context.getImplementationDependentConstants().getMaxUniformBufferBindings();
    if (uniformBlockBinding >= GLuint(limit)) {
        VORN_REPORT(ERROR, m_context, 12307, MEDIUM,
                    "GLES: (%s %i) Uniform block binding index [%d] is >= GL_MAX_UNIFORM_BUFFER_BINDINGS [%d]",
                    __func__, __LINE__, int(uniformBlockBinding), int(limit));
        recordError(m_context, GL_INVALID_VALUE);
        return;
    }
    auto object = m_context.getSharedContext()->getProgramObject(program);
    if (!object) {
        VORN_REPORT(ERROR, m_context, 9992, MEDIUM, "GLES: (%s %i) Program [%d] is not a valid program object", __func__,
                    __LINE__, int(program));
        recordError(m_context, GL_INVALID_VALUE);
        return;
    }
    if (!object->glLinkWasCalled()) {
        VORN_REPORT(ERROR, m_context, 10018, MEDIUM,
                    "GLES: (%s %i) Program object [%d] has not been issued a glLinkProgram() call!", __func__, __LINE__,
                    int(program));
        recordError(m_context, GL_INVALID_OPERATION);
        return;
    }
    if (uniformBlockIndex >= GLuint(object->getNumberOfActiveUniformBlocks())) {
        VORN_REPORT(ERROR, m_context, 12309, MEDIUM,
                    "GLES: (%s %i) Uniform block index [%d] is >== number of active uniform blocks [%d]", __func__,
                    __LINE__, int(uniformBlockIndex), object->getNumberOfActiveUniformBlocks());
        recordError(m_context, GL_INVALID_VALUE);
        return;
    }
    m_context.glProxy()->glUniformBlockBinding(program, uniformBlockIndex, uniformBlockBinding);
    if (hostSucceeded(m_context)) {
        _on_successful_gl_uniform_block_binding_call(m_context, object, uniformBlockIndex, uniformBlockBinding);
    }
}

} // namespace gles
