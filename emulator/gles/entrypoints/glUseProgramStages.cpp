/*
 * Attaches a program to chosen stages of a program pipeline, first in the desktop driver and then
 * in the emulator's own pipeline record. All argument checks run before the driver call, and the
 * record is touched only when that call left no error. The share group's lock is held from the
 * stage check to the last record update, so the pipeline and program found by name stay the ones
 * that are updated.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IProgramObject.h"
#include "gles/IProgramPipelineObject.h"
#include "gles/entrypoints/Es31Shared.h"

namespace gles {

// Each bit is tested on its own, so stages 0x3 sets the vertex and fragment slots, and
// GL_ALL_SHADER_BITS sets all six. A null program is stored like any other and empties the chosen
// slots. The pipeline is marked as initialised even when stages is 0 and no slot changes.
void updatePipelineObject(std::shared_ptr<IProgramPipelineObject> pipeline, std::shared_ptr<IProgramObject> program,
                          unsigned int stages)
{
    if (stages & GL_VERTEX_SHADER_BIT) {
        pipeline->setVertexShaderStageProgram(program);
    }
    if (stages & GL_FRAGMENT_SHADER_BIT) {
        pipeline->setFragmentShaderStageProgram(program);
    }
    if (stages & GL_COMPUTE_SHADER_BIT) {
        pipeline->setComputeShaderStageProgram(program);
    }
    if (stages & GL_GEOMETRY_SHADER_BIT) {
        pipeline->setGeometryShaderStageProgram(program);
    }
    if (stages & GL_TESS_CONTROL_SHADER_BIT) {
        pipeline->setTessControlShaderStageProgram(program);
    }
    if (stages & GL_TESS_EVALUATION_SHADER_BIT) {
        pipeline->setTessEvaluationShaderStageProgram(program);
    }
    pipeline->setInitialised(true);
}

void GLES32Api::glUseProgramStages(GLuint pipeline, GLbitfield stages, GLuint program)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glUseProgramStages(pipeline=[%d] stages=[%d] program=[%d])", __func__,
               __LINE__, int(pipeline), int(stages), int(program));
    hostBackendCommitChanges(m_context);
    if (!isEs31Context(m_context)) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2503, __func__,
                    "glUseProgramStages is unsupported for contexts older than GLES3.1");
        return;
    }
    auto& shared = *m_context.getSharedContext();
    platform::CriticalSection::Lock lock(shared.getCriticalSection());
    // 0x3F is the union of the six stage bits updatePipelineObject() handles, 0x1 to 0x20. A value
    // of 0x40 is therefore refused, while GL_ALL_SHADER_BITS (0xFFFFFFFF) has unknown bits too and
    // passes only through the second test.
    if ((stages & ~GLbitfield(0x3F)) != 0 && stages != GL_ALL_SHADER_BITS) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 0x2816, __func__,
                    "stages [%d] contains bits that are not recognised and is not the reserved value "
                    "GL_ALL_SHADER_BITS",
                    int(stages));
        return;
    }
    auto object = shared.getProgramPipelineObject(pipeline);
    if (!object) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2729, __func__, "program pipeline with id [%d] does not exist",
                    int(pipeline));
        return;
    }
    // Stays null for program 0, which skips the existence, link and separable checks and detaches
    // the stages.
    std::shared_ptr<IProgramObject> programObject;
    if (program != 0) {
        programObject = shared.getProgramObject(program);
        if (!programObject) {
            VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2725, __func__,
                        "program object with id [%d] does not exist", int(program));
            return;
        }
        if (programObject->getLinkStatus() == 0) {
            VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2703, __func__,
                        "program [%d] has not been successfully linked", int(program));
            return;
        }
        if (!programObject->isProgramSeparable()) {
            VORN_REFUSE(m_context, GL_INVALID_OPERATION, 0x2701, __func__,
                        "program [%d] has not been linked with GL_PROGRAM_SEPARABLE status set", int(program));
            return;
        }
    }
    m_context.glProxy()->glUseProgramStages(pipeline, stages, program);
    // After a driver error the record must keep its old programs, or it would name a program the
    // driver did not attach.
    if (m_context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    updatePipelineObject(object, programObject, stages);
}

} // namespace gles
