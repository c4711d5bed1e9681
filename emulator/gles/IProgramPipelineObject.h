/*
 * Bookkeeping interface for a program pipeline: six stage slots, the active program, and the info
 * log and validation result. The stage setters take the program record itself while the stage
 * getters give back a name only, so a caller that needs the program looks it up in the share group
 * by that name.
 */
#pragma once
#include "gles/GLESTypes.h"
#include "gles/ManualRefcountedObject.h"
#include "gles/khrdebug/ILabelable.h"

#include <memory>
#include <string>

namespace gles {

class IGlesContext;
class IProgramObject;

// The record of one program pipeline; each stage holds a usage count of
// its program.
class IProgramPipelineObject : public ManualRefcountedObject, public khrdebug::ILabelable {
public:
    using ProgramPtr = std::shared_ptr<IProgramObject>;

    static std::shared_ptr<IProgramPipelineObject> create(GLuint name);
    // Being static, it has no record to update: it returns the text, and
    // setProgramPipelineInfoLogFromGl is the call that stores a log.
    static std::string loadProgramPipelineInfoLog(IGlesContext& context, GLuint pipeline, GLint* length);

    ~IProgramPipelineObject() override = default;
    // Passed by value, so a caller that is done with its reference can move it in. A program that
    // fills both the vertex and the fragment slot holds two usage counts, and emptying one slot
    // must give back just one.
    virtual void setVertexShaderStageProgram(ProgramPtr program) = 0;
    virtual void setFragmentShaderStageProgram(ProgramPtr program) = 0;
    virtual void setComputeShaderStageProgram(ProgramPtr program) = 0;
    virtual void setGeometryShaderStageProgram(ProgramPtr program) = 0;
    virtual void setTessEvaluationShaderStageProgram(ProgramPtr program) = 0;
    virtual void setTessControlShaderStageProgram(ProgramPtr program) = 0;
    // Takes a bare name, unlike the stage setters, so no program reference passes through this
    // call.
    virtual void setActiveShaderProgramID(GLuint name) = 0;
    virtual void setProgramPipelineInfoLogFromGl(const std::string& log) = 0;
    virtual void setInitialised(bool initialised) = 0;
    virtual void setValidateStatus(bool status) = 0;
    virtual GLuint getVertexShaderStageProgramID() const = 0;
    virtual GLuint getFragmentShaderStageProgramID() const = 0;
    virtual GLuint getComputeShaderStageProgramID() const = 0;
    virtual GLuint getGeometryShaderStageProgramID() const = 0;
    virtual GLuint getTessEvaluationShaderStageProgramID() const = 0;
    virtual GLuint getTessControlShaderStageProgramID() const = 0;
    virtual GLuint getActiveShaderProgramID() const = 0;
    virtual const std::string& getProgramPipelineInfoLogFromGl() const = 0;
    virtual GLuint getGlesId() const = 0;
    virtual bool isInitialised() const = 0;
    virtual bool getValidateStatus() const = 0;
};

} // namespace gles
