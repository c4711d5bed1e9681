/*
 * Finds the colour output location of a fragment shader variable in a linked program, on contexts
 * of type 30 and up. The name must belong to a program that has been linked successfully;
 * otherwise an error is recorded and -1 is returned. The host GL supplies the location, with a
 * second try for arrays that are asked for by their bare name.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

#include <cstring>

namespace gles {

GLint GLES32Api::glGetFragDataLocation(GLuint program, const GLchar* name)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetFragDataLocation(program=[%d] name=[%s])", __func__, __LINE__,
               int(program), textOrNull(name));
    if (m_context.getType() < 30) {
        VORN_REPORT(ERROR, m_context, 9272, MEDIUM,
                    "GLES: (%s %i) glGetFragDataLocation() is not supported for GLES2.0 contexts", __func__, __LINE__);
        recordError(m_context, GL_INVALID_OPERATION);
        return -1;
    }
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    auto object = m_context.getSharedContext()->getProgramObject(program);
    if (!object) {
        // Tells two mistakes apart: the name of a shader object gives GL_INVALID_OPERATION, a name
        // that is neither program nor shader gives GL_INVALID_VALUE.
        if (m_context.getSharedContext()->getShaderObject(program)) {
            VORN_REPORT(ERROR, m_context, 9993, MEDIUM,
                        "GLES: (%s %i) Program [%d] is not name of a program object, but it is a name of shader object",
                        __func__, __LINE__, int(program));
            recordError(m_context, GL_INVALID_OPERATION);
        } else {
            VORN_REPORT(ERROR, m_context, 10000, MEDIUM, "GLES: (%s %i) Program [%d] is not name of a program object.",
                        __func__, __LINE__, int(program));
            recordError(m_context, GL_INVALID_VALUE);
        }
        return -1;
    }
    if (!object->glLinkWasCalled()) {
        VORN_REPORT(ERROR, m_context, 9321, MEDIUM, "GLES: (%s %i) glLinkProgram has not been called for a program [%d]",
                    __func__, __LINE__, int(program));
        recordError(m_context, GL_INVALID_OPERATION);
        return -1;
    }
    if (object->getLinkStatus() == 0) {
        VORN_REPORT(ERROR, m_context, 9984, MEDIUM, "GLES: (%s %i) Program [%d] has not been linked", __func__,
                    __LINE__, int(program));
        recordError(m_context, GL_INVALID_OPERATION);
        return -1;
    }
    auto gl = m_context.getGLFunctionProxy();
    const GLint location = gl->glGetFragDataLocation(program, name);
    // An array output may be known to the host by its first element, so a failed lookup of
    // "colors" is repeated as "colors[0]". Names that already contain a bracket are not retried,
    // and the null test protects both strchr and the string built below.
    if (location == -1 && name && !std::strchr(name, '[')) {
        const std::string element = std::string(name) + "[0]";
        return gl->glGetFragDataLocation(program, element.c_str());
    }
    return location;
}

} // namespace gles
