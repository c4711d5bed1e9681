#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/ProgramsShared.h"

namespace gles {

static void _on_successful_gl_create_shader_call(IGlesContext& context, GLuint name, GLenum type)
{
    auto& store = context.getSharedContext();
    auto shader = IShaderObject::create(name, type);
    if (store->getShaderObject(name)) {
        VORN_REPORT(WARNING, context, 10247, LOW,
                    "GLES: (%s %i) Shader object [%d] already created, overriding internal representation", __func__,
                    __LINE__, int(name));
    }
    store->setShaderObject(name, shader);
}

GLuint GLES32Api::glCreateShader(GLenum type)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glCreateShader(type=[%x])", __func__, __LINE__, type);
    const bool es31 = m_context.getType() > 30;
    const bool accepted = type == GL_VERTEX_SHADER || type == GL_FRAGMENT_SHADER
                          || (es31 && (type == GL_COMPUTE_SHADER || type == GL_GEOMETRY_SHADER
                                       || type == GL_TESS_CONTROL_SHADER || type == GL_TESS_EVALUATION_SHADER));
    if (!accepted) {
        VORN_REPORT(ERROR, m_context, 12593, MEDIUM, "GLES: (%s %i) Unsupported shader object type [%d]", __func__,
                    __LINE__, int(type));
        recordError(m_context, GL_INVALID_ENUM);
        return 0;
    }
    hostBackendCommitChanges(m_context);
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    const GLuint name = m_context.glProxy()->glCreateShader(type);
    if (!hostSucceeded(m_context)) {
        return name;
    }
    if (name == 0) {
        VORN_REPORT(ERROR, m_context, 10361, MEDIUM,
                    "GLES: (%s %i) Underlying GL implementation refused to create id for shader object type [%d]",
                    __func__, __LINE__, int(type));
        return 0;
    }
    _on_successful_gl_create_shader_call(m_context, name, type);
    return name;
}

} // namespace gles
