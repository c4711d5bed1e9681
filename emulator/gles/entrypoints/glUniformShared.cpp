#include "gles/entrypoints/glUniformShared.h"

#include "gles/IProgramResources.h"
#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

// The messages name the shared check, as they did when it was one function.
void reportNoProgramInUse(IGlesContext& context)
{
    VORN_REPORT(ERROR, context, 9782, MEDIUM, "GLES: (%s %i) No program being currently used!", "do_uniform1x",
                __LINE__);
    recordError(context, GL_INVALID_OPERATION);
}

IUniformProperties* settableUniform(IGlesContext& context, GLuint program, GLint location, GLsizei count)
{
    const IProgramObject* object = context.getSharedContext()->findProgramObject(program);
    if (!object) {
        return nullptr;
    }
    IUniformProperties* uniform = object->findUniformPropertiesLocation(location);
    if (!uniform) {
        VORN_REPORT(ERROR, context, 12312, MEDIUM, "GLES: (%s %i) Uniform location [%d] was not recognized",
                    "do_uniform1x", __LINE__, int(location));
        return nullptr;
    }
    if (_is_uniform_image_type(uniform->getType())) {
        VORN_REPORT(ERROR, context, 12311, MEDIUM, "GLES: (%s %i) Uniform is image object.", "do_uniform1x", __LINE__);
        recordError(context, GL_INVALID_OPERATION);
        return nullptr;
    }
    if (count < 0) {
        VORN_REPORT(ERROR, context, 8580, MEDIUM, "GLES: (%s %i) Count less than zero.", "do_uniform1x", __LINE__);
        recordError(context, GL_INVALID_VALUE);
        return nullptr;
    }
    return uniform;
}

bool refuseSamplerValue(IGlesContext& context, GLint value, GLint max, const char* function, int line)
{
    VORN_REPORT(ERROR, context, 10118, MEDIUM,
                "GLES: (%s %i) Sampler's value [%d] is outside of allowed range (0 to "
                "GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, which is %d)!",
                function, line, int(value), int(max - 1));
    recordError(context, GL_INVALID_VALUE);
    return false;
}

} // namespace gles
