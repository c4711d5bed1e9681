#include "gles3x_proxy/GLES32Api.h"

#include "gles/ShaderCompiler.h"
#include "gles/ShaderSourceProcessor.h"
#include "gles/VornOfflineShaderCompilerIntegration.h"
#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

namespace {

// Both objects are made together; a failed creation leaves both as they were
// so that the next compile tries again.
void createCompilerObjects()
{
    Settings settings;
    std::unique_ptr<glessl::IShaderCompiler> compiler(new glessl::VornShaderCompiler(settings));
    std::unique_ptr<glessl::IShaderCompiler> previousCompiler = std::move(Services::compilerIntf);
    Services::compilerIntf = std::move(compiler);
    previousCompiler.reset();
    std::unique_ptr<VornOfflineShaderCompilerIntegration> integration(
        new VornOfflineShaderCompilerIntegration(*Services::compilerIntf));
    std::unique_ptr<VornOfflineShaderCompilerIntegration> previousIntegration =
        std::move(Services::compilerIntegrationInstance);
    Services::compilerIntegrationInstance = std::move(integration);
}

} // namespace

void GLES32Api::glCompileShader(GLuint shader)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glCompileShader(shader=[%d])", __func__, __LINE__, int(shader));
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    auto object = m_context.getSharedContext()->getShaderObject(shader);
    if (!object) {
        VORN_REPORT(ERROR, m_context, 10248, MEDIUM, "GLES: (%s %i) Shader object [%d] is unavailable.", __func__,
                    __LINE__, int(shader));
        recordError(m_context, shaderNameError(m_context, shader));
        return;
    }

    {
        // Share groups do not exclude each other; the process-wide compiler
        // is made and used under a lock of its own.
        std::lock_guard<std::recursive_mutex> compilerGuard(Services::compilerLock());
        if (!Services::compilerIntegrationInstance) {
            createCompilerObjects();
        }
        if (!Services::compilerIntegrationInstance->vorn_check_shader(object, m_context)) {
            VORN_REPORT(ERROR, m_context, 10245, MEDIUM,
                        "GLES: (%s %i) Shader has been reported by Vorn Shader Offline Compiler to be badly formed! "
                        "Log: %s",
                        __func__, __LINE__, object->getShaderInfoLogFromVornOsc().c_str());
            // The new source is refused: a status left from an earlier
            // source would claim a compiled shader that does not exist.
            object->setCompileStatus(GL_FALSE);
            return;
        }
    }

    const ShaderSourceProcessor::ValidationResult validation =
        ShaderSourceProcessor::validateSource(m_context, object->getShaderSourceForGl(), false);
    if (!validation.valid) {
        VORN_REPORT(ERROR, m_context, 10246, MEDIUM,
                    "GLES: (%s %i) Shader has been reported invalid by local validation with following result %s!",
                    __func__, __LINE__, validation.message.c_str());
        object->setShaderInfoLogFromVornOsc(validation.message);
        object->setAcceptedByVornOfflineShaderCompiler(false);
        object->setCompileStatus(GL_FALSE);
        return;
    }

    if (object->getShaderSourceFromGles().find("main") == std::string::npos) {
        object->setCompileStatus(GL_FALSE);
        object->setShaderInfoLogFromGl("EMUL01: missing 'main'function in the shader.");
        return;
    }

    auto gl = m_context.getGLFunctionProxy();
    gl->glCompileShader(shader);
    GLint status = 0;
    gl->glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    object->setCompileStatus(status != 0 ? GL_TRUE : GL_FALSE);
    object->setShaderInfoLogFromGl(IShaderObject::loadShaderInfoLog(m_context, shader, nullptr));
    if (!object->isCompileStatus()) {
        VORN_REPORT(ERROR, m_context, 8449, MEDIUM,
                    "GLES: (%s %i) COMPILATION FAILED: Shader info log:\n>>\n%s\n<<\n\nShader code (GL):\n>>\n%s\n<<\n\n"
                    "Shader code (GLES):\n>>\n%s\n<<\n",
                    __func__, __LINE__, object->getShaderInfoLogFromGl().c_str(),
                    object->getShaderSourceForGl().c_str(), object->getShaderSourceFromGles().c_str());
    }
}

} // namespace gles
