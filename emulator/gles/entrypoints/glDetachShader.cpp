#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

static void _on_successful_gl_detach_shader_call(IGlesContext& context, const std::shared_ptr<IProgramObject>& program,
                                                 const std::shared_ptr<IShaderObject>& shader)
{
    const GLuint name = shader->getGlesId();
    const int shaderArg = int(name);
    const int programArg = int(program->getGlesId());
    if (program->getFragmentShaderId() == name) {
        VORN_REPORT(INFO, context, 8711, NOTIFICATION,
                    "GLES: (%s %i) Detaching fragment shader [%d] from program object [%d]", __func__, __LINE__,
                    shaderArg, programArg);
        program->setFragmentShader(nullptr);
        program->setFragmentShaderId(0);
    } else if (program->getVertexShaderId() == name) {
        VORN_REPORT(INFO, context, 8712, NOTIFICATION, "GLES: (%s %i) Detaching vertex shader [%d] from program object [%d]",
                    __func__, __LINE__, shaderArg, programArg);
        program->setVertexShader(nullptr);
        program->setVertexShaderId(0);
    } else if (program->getComputeShaderId() == name) {
        VORN_REPORT(INFO, context, 8712, NOTIFICATION, "GLES: (%s %i) Detaching shader [%d] from program object [%d]",
                    __func__, __LINE__, shaderArg, programArg);
        program->setComputeShader(nullptr);
        program->setComputeShaderId(0);
    } else if (program->getGeometryShaderId() == name) {
        VORN_REPORT(INFO, context, 8712, NOTIFICATION, "GLES: (%s %i) Detaching shader [%d] from program object [%d]",
                    __func__, __LINE__, shaderArg, programArg);
        program->setGeometryShader(nullptr);
    } else if (program->getTessControlShaderId() == name) {
        VORN_REPORT(INFO, context, 8712, NOTIFICATION, "GLES: (%s %i) Detaching shader [%d] from program object [%d]",
                    __func__, __LINE__, shaderArg, programArg);
        program->setTessControlShader(nullptr);
    } else if (program->getTessEvaluationShaderId() == name) {
        VORN_REPORT(INFO, context, 8712, NOTIFICATION, "GLES: (%s %i) Detaching shader [%d] from program object [%d]",
                    __func__, __LINE__, shaderArg, programArg);
        program->setTessEvaluationShader(nullptr);
    }
    context.getSharedContext()->releaseShaderObject(context, shader);
}

void GLES32Api::glDetachShader(GLuint program, GLuint shader)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDetachShader(program=[%d] shader=[%d])", __func__, __LINE__, int(program),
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
    const bool attached = shader == programObject->getVertexShaderId() || shader == programObject->getFragmentShaderId()
                          || shader == programObject->getComputeShaderId()
                          || shader == programObject->getGeometryShaderId()
                          || shader == programObject->getTessControlShaderId()
                          || shader == programObject->getTessEvaluationShaderId();
    if (!attached) {
        VORN_REPORT(ERROR, m_context, 10242, MEDIUM, "GLES: (%s %i) Shader [%d] is not attached to program object [%d]",
                    __func__, __LINE__, int(shader), int(program));
        recordError(m_context, GL_INVALID_OPERATION);
        return;
    }
    m_context.glProxy()->glDetachShader(program, shader);
    if (hostSucceeded(m_context)) {
        _on_successful_gl_detach_shader_call(m_context, programObject, shaderObject);
    }
}

} // namespace gles
