#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

static void _on_successful_glAttachShader_execution(const std::shared_ptr<IShaderObject>& shader,
                                                    const std::shared_ptr<IProgramObject>& program, GLuint,
                                                    GLuint shaderName, IGlesContext& context)
{
    switch (shader->getType()) {
    case GL_FRAGMENT_SHADER:
        program->setFragmentShaderId(shaderName);
        program->setFragmentShader(shader);
        program->getFragmentShader()->incUsageCount();
        return;
    case GL_VERTEX_SHADER:
        program->setVertexShaderId(shaderName);
        program->setVertexShader(shader);
        program->getVertexShader()->incUsageCount();
        return;
    case GL_COMPUTE_SHADER:
        program->setComputeShaderId(shaderName);
        program->setComputeShader(shader);
        program->getComputeShader()->incUsageCount();
        return;
    case GL_GEOMETRY_SHADER:
        program->setGeometryShader(shader);
        program->getGeometryShader()->incUsageCount();
        return;
    case GL_TESS_CONTROL_SHADER:
        program->setTessControlShader(shader);
        program->getTessControlShader()->incUsageCount();
        return;
    case GL_TESS_EVALUATION_SHADER:
        program->setTessEvaluationShader(shader);
        program->getTessEvaluationShader()->incUsageCount();
        return;
    default:
        VORN_REPORT(FATAL, context, 8213, HIGH, "GLES: (%s %i) _on_successful_glAttachShader_execution unknown type: %x",
                    __func__, __LINE__, shader->getType());
        return;
    }
}

void GLES32Api::glAttachShader(GLuint program, GLuint shader)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glAttachShader(program=[%d] shader=[%d])", __func__, __LINE__, int(program),
               int(shader));
    hostBackendCommitChanges(m_context);
    auto& store = m_context.getSharedContext();
    platform::CriticalSection::Lock lock(store->getCriticalSection());
    auto programObject = store->getProgramObject(program);
    auto shaderObject = store->getShaderObject(shader);
    if (!programObject || !shaderObject) {
        VORN_REPORT(ERROR, m_context, 8483, MEDIUM,
                    "GLES: (%s %i) Could not find either the program object [%d] or shader object [%d]", __func__,
                    __LINE__, int(program), int(shader));
        const bool swapped = store->getShaderObject(program) || store->getProgramObject(shader);
        recordError(m_context, swapped ? GL_INVALID_OPERATION : GL_INVALID_VALUE);
        return;
    }
    const GLenum type = shaderObject->getType();
    if (type == GL_FRAGMENT_SHADER && programObject->getFragmentShader()) {
        VORN_REPORT(WARNING, m_context, 8309, LOW,
                    "GLES: (%s %i) Cannot attach fragment shader- fragment shader already attached to the program!",
                    __func__, __LINE__);
        recordError(m_context, GL_INVALID_OPERATION);
        return;
    }
    if (type == GL_VERTEX_SHADER && programObject->getVertexShader()) {
        VORN_REPORT(WARNING, m_context, 8310, LOW,
                    "GLES: (%s %i) Cannot attach vertex shader - vertex shader already attached to the program!",
                    __func__, __LINE__);
        recordError(m_context, GL_INVALID_OPERATION);
        return;
    }
    if (type == GL_COMPUTE_SHADER && programObject->getComputeShader()) {
        VORN_REPORT(WARNING, m_context, 8308, LOW,
                    "GLES: (%s %i) Cannot attach compute shader - compute shader already attached to the program!",
                    __func__, __LINE__);
        recordError(m_context, GL_INVALID_OPERATION);
        return;
    }
    m_context.glProxy()->glAttachShader(program, shader);
    if (hostSucceeded(m_context)) {
        _on_successful_glAttachShader_execution(shaderObject, programObject, program, shader, m_context);
    }
}

} // namespace gles
