#include "gles/entrypoints/glUniformMatrixShared.h"

#include "gles/IProgramResources.h"
#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

void reportNoMatrixProgram(IGlesContext& context, const char* function)
{
    VORN_REPORT(ERROR, context, 9782, MEDIUM, "GLES: (%s %i) No program being currently used!", function, __LINE__);
    recordError(context, GL_INVALID_OPERATION);
}

bool matrixArgumentsAccepted(IGlesContext& context, MatrixShape shape, GLint location, GLsizei count,
                             GLboolean transpose, const char* function)
{
    const bool square = shape != MatrixShape::NON_SQUARE;
    auto transposed = [&]() {
        if (square && transpose != GL_FALSE && context.getType() == CONTEXT_TYPE_GLES20) {
            VORN_REPORT(ERROR, context, 10356, MEDIUM,
                        "GLES: (%s %i) transpose must be set to false for GLES2.0 contexts", function, __LINE__);
            recordError(context, GL_INVALID_VALUE);
            return true;
        }
        return false;
    };
    auto ignoredLocation = [&]() {
        if (location == -1) {
            VORN_REPORT(WARNING, context, 9620, LOW, "GLES: (%s %i) Location is equal to -1 - ignoring", function,
                        __LINE__);
            return true;
        }
        return false;
    };
    if (shape == MatrixShape::SQUARE_LOCATION_FIRST ? (ignoredLocation() || transposed())
                                                    : (transposed() || ignoredLocation())) {
        return false;
    }
    if (square && count < 0) {
        recordError(context, GL_INVALID_VALUE);
        return false;
    }
    return true;
}

const IUniformProperties* settableMatrixUniform(IGlesContext& context, const ISharedContext& group, GLuint program,
                                                GLint location, GLsizei count, const char* function)
{
    const IProgramObject* object = group.findProgramObject(program);
    if (!object) {
        VORN_REPORT(ERROR, context, 8551, MEDIUM, "GLES: (%s %i) Could not retrieve descriptor for bound program object",
                    function, __LINE__);
        return nullptr;
    }
    const IUniformProperties* uniform = object->findUniformPropertiesLocation(location);
    if (!uniform) {
        VORN_REPORT(ERROR, context, 9619, MEDIUM, "GLES: (%s %i) Location [%d] was not recognized", function, __LINE__,
                    int(location));
        recordError(context, GL_INVALID_OPERATION);
        return nullptr;
    }
    if (uniform->getSize() == 1 && count > 1) {
        VORN_REPORT(ERROR, context, 10104, MEDIUM, "GLES: (%s %i) Requested uniform size [%d] is invalid!", function,
                    __LINE__, int(uniform->getSize()));
        recordError(context, GL_INVALID_OPERATION);
        return nullptr;
    }
    if (count < 0) {
        VORN_REPORT(ERROR, context, 8578, MEDIUM, "GLES: (%s %i) Count [%d] is negative", function, __LINE__,
                    int(count));
        recordError(context, GL_INVALID_VALUE);
        return nullptr;
    }
    return uniform;
}

} // namespace gles
