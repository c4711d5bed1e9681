/*
 * Answers program pipeline queries from the emulator's own pipeline object, without forwarding
 * them to the driver. The value is picked under the shared context's lock and stored in one place
 * at the end.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/HostBackendHooks.h"
#include "gles/IProgramPipelineObject.h"
#include "gles/entrypoints/Es31Shared.h"

namespace gles {

void GLES32Api::glGetProgramPipelineiv(GLuint pipeline, GLenum pname, GLint* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetProgramPipelineiv(pipeline=[%d] pname=[%d] params=[%p])", __func__,
               __LINE__, int(pipeline), int(pname), static_cast<void*>(params));
    hostBackendCommitChanges(m_context);
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2441, __func__,
                    "glGetProgramPipelineiv is unsupported for contexts older than GLES3.1");
        return;
    }
    auto& shared = *m_context.getSharedContext();
    platform::CriticalSection::Lock lock(shared.getCriticalSection());
    auto object = shared.getProgramPipelineObject(pipeline);
    if (!object) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2132, __func__,
                    "Could not find program pipeline object with id [%d]", int(pipeline));
        return;
    }
    // Collecting the answer here first means that an unsupported pname, which returns from the
    // switch, leaves params unwritten.
    GLint value = 0;
    switch (pname) {
    // This and the shader stage cases answer with a program name, not a shader name.
    case GL_ACTIVE_PROGRAM: value = GLint(object->getActiveShaderProgramID()); break;
    case GL_VERTEX_SHADER: value = GLint(object->getVertexShaderStageProgramID()); break;
    case GL_FRAGMENT_SHADER: value = GLint(object->getFragmentShaderStageProgramID()); break;
    case GL_COMPUTE_SHADER: value = GLint(object->getComputeShaderStageProgramID()); break;
    case GL_GEOMETRY_SHADER: value = GLint(object->getGeometryShaderStageProgramID()); break;
    case GL_TESS_CONTROL_SHADER: value = GLint(object->getTessControlShaderStageProgramID()); break;
    case GL_TESS_EVALUATION_SHADER: value = GLint(object->getTessEvaluationShaderStageProgramID()); break;
    case GL_VALIDATE_STATUS: value = object->getValidateStatus() ? 1 : 0; break;
    case GL_INFO_LOG_LENGTH: {
        const size_t length = object->getProgramPipelineInfoLogFromGl().size();
        // The length counts the terminator, but an empty log gives 0 instead of 1. A log of 12
        // characters gives 13.
        value = length == 0 ? 0 : GLint(length + 1);
        break;
    }
    default:
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 0x3124, __func__, "Unsupported pname [%d] requested", int(pname));
        return;
    }
    // A null params is tolerated without an error, though pname has been checked by then.
    if (params != nullptr) {
        *params = value;
    }
}

} // namespace gles
