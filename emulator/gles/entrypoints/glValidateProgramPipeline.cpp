/*
 * Validates a program pipeline in two rounds: the emulator's own checks on the vertex and fragment
 * stages, then the desktop driver's verdict, which is stored in the pipeline record together with
 * the info log. The stored status is set to false before the checks begin, so a path that returns
 * early leaves the pipeline not validated. After the driver has answered, the stage combination is
 * looked at once more and can turn a positive verdict into a negative one, but not the reverse.
 * The share group's lock is held throughout, because programs and shaders are reached through its
 * records.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IProgramObject.h"
#include "gles/IProgramPipelineObject.h"
#include "gles/IShaderObject.h"
#include "gles/entrypoints/Es31Shared.h"

#include <string>
#include <vector>

namespace gles {

namespace {

// Where the token's version text starts: the first white space after the
// token, or the length of the source.
std::string::size_type _find_version_number(const std::string& source, const std::string& token)
{
    // For "#version 310 es" and the token "#version" the match is at 0 and the scan starts at 8,
    // where the space is, so 8 is returned. A missing token and a token with no white space after
    // it both give source.size(), which callers must test for before using the result as an index.
    const auto found = source.find(token, 0);
    if (found == std::string::npos) {
        return source.size();
    }
    for (auto i = found + token.size(); i < source.size(); ++i) {
        const char c = source[i];
        // The range 0x09 to 0x0D covers tab, line feed, vertical tab, form feed and carriage
        // return.
        if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
            return i;
        }
    }
    return source.size();
}

} // namespace

void GLES32Api::glValidateProgramPipeline(GLuint pipeline)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glValidateProgramPipeline(pipeline[%d])", __func__, __LINE__, int(pipeline));
    hostBackendCommitChanges(m_context);
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2505, __func__,
                    "glValidateProgramPipeline is unsupported for contexts older than GLES3.1");
        return;
    }
    auto& shared = *m_context.getSharedContext();
    platform::CriticalSection::Lock lock(shared.getCriticalSection());
    auto object = shared.getProgramPipelineObject(pipeline);
    if (!object) {
        VORN_REPORT(ERROR, m_context, 0x2006, MEDIUM, "GLES (%s %i) Program pipeline object with id %d does not exist",
                    __func__, __LINE__, int(pipeline));
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    const GLuint vertexName = object->getVertexShaderStageProgramID();
    const GLuint fragmentName = object->getFragmentShaderStageProgramID();
    // Either lookup may come back empty, so the shaders below are fetched only from a program that
    // was found. A non-null shader therefore implies a non-null program, which the interface check
    // relies on when it uses both programs without testing them again.
    auto vertexProgram = shared.getProgramObject(vertexName);
    auto fragmentProgram = shared.getProgramObject(fragmentName);
    auto vertexShader = vertexProgram ? vertexProgram->getVertexShader() : nullptr;
    auto fragmentShader = fragmentProgram ? fragmentProgram->getFragmentShader() : nullptr;
    // Clears the result of an earlier validation. The returns further down depend on this, as not
    // all of them set the status themselves.
    object->setValidateStatus(false);

    // With only one of the two shaders present these checks are skipped and the driver is asked
    // directly; the stage test at the end of the method then deals with a half-filled pipeline.
    if (vertexShader && fragmentShader) {
        bool goOn = true;
        const std::string& v = vertexShader->getShaderSourceForGl();
        const std::string& f = fragmentShader->getShaderSourceForGl();
        // If either source is empty there is no version text to look for, and the version checks
        // are passed over without a report.
        if (!v.empty() && !f.empty()) {
            const auto vAt = _find_version_number(v, "#version");
            const auto fAt = _find_version_number(f, "#version");
            if (vAt == v.size()) {
                VORN_REPORT(ERROR, m_context, 0x2854, MEDIUM,
                            "GLES: (%s %i) The code for vertex shader attached to the program does not contain "
                            "description of used shader language version or this description is not located in the "
                            "first line of code",
                            __func__, __LINE__);
                goOn = false;
            } else if (fAt == f.size()) {
                VORN_REPORT(ERROR, m_context, 0x2852, MEDIUM,
                            "GLES: (%s %i) The code for fragment shader attached to the program does not contain "
                            "description of used shader language version or this description is not located in the "
                            "first line of code",
                            __func__, __LINE__);
                goOn = false;
            } else {
                for (std::string::size_type i = 0; i < 3; ++i) {
                    if (v.at(vAt + i) != f.at(fAt + i)) {
                        VORN_REPORT(ERROR, m_context, 0x2233, MEDIUM,
                                    "GLES: (%s %i) Fragment and vertex shaders attached to the program do not use "
                                    "the same shader language version",
                                    __func__, __LINE__);
                        break;
                    }
                }
                goOn = true;
            }
        }
        // When both stages come from one program, there is no interface between separate programs
        // to compare. With vertex program 5 and fragment program 7 the outputs of 5 are held
        // against the inputs of 7; with 5 and 5 this block is skipped.
        if (vertexName != fragmentName) {
            const std::vector<Variable>& inputs = fragmentProgram->inputVariables();
            const std::vector<Variable>& outputs = vertexProgram->outputVariables();
            goOn = !inputs.empty() && !outputs.empty();
            // A geometry or tessellation stage between them takes the
            // vertex outputs; only the fragment inputs are looked for then.
            const bool adjacent = object->getGeometryShaderStageProgramID() == 0 &&
                                  object->getTessControlShaderStageProgramID() == 0 &&
                                  object->getTessEvaluationShaderStageProgramID() == 0;
            if (goOn && !interfacesMatch(inputs, outputs, adjacent)) {
                VORN_REPORT(ERROR, m_context, 0x2005, MEDIUM,
                            "GLES (%s %i) Mismatch between vertex shader outputs and fragment shader inputs.",
                            __func__, __LINE__);
                object->setValidateStatus(false);
                goOn = false;
            }
        }
        // The driver is not called for a pipeline rejected here, so its info log and initialised
        // flag keep their earlier values.
        if (!goOn) {
            return;
        }
    }

    m_context.glProxy()->glValidateProgramPipeline(pipeline);
    if (glGetError() != GL_NO_ERROR) {
        VORN_REPORT(ERROR, m_context, 0x2885, MEDIUM,
                    "GLES: (%s %i) Underlying GL returned an error after a call to glValidateProgramPipeline",
                    __func__, __LINE__);
        return;
    }
    const GLuint id = object->getGlesId();
    object->setProgramPipelineInfoLogFromGl(IProgramPipelineObject::loadProgramPipelineInfoLog(m_context, id, nullptr));
    object->setInitialised(true);
    // Starts at 0, so if the query writes nothing, the pipeline is stored as not valid.
    GLint status = 0;
    m_context.glProxy()->glGetProgramPipelineiv(id, GL_VALIDATE_STATUS, &status);
    object->setValidateStatus(status > 0);
    const GLuint fragmentNow = object->getFragmentShaderStageProgramID();
    const GLuint vertexNow = object->getVertexShaderStageProgramID();
    // True when exactly one of the two stages has a program: vertex 5 and fragment 0 is rejected
    // whatever the driver said. With both at 0, as in a pipeline that holds only a compute
    // program, neither branch applies and the driver's verdict stands.
    if ((fragmentNow == 0) != (vertexNow == 0)) {
        object->setValidateStatus(false);
    } else if (fragmentNow != 0 && fragmentNow == vertexNow) {
        // One program serving both stages must still have been made separable to be used in a
        // pipeline. Two different programs do not reach this test.
        auto program = shared.getProgramObject(fragmentNow);
        if (program && !program->isProgramSeparable()) {
            object->setValidateStatus(false);
        }
    }
}

} // namespace gles
