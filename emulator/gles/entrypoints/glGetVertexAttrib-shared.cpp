#include "gles/entrypoints/glGetVertexAttrib-shared.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/IBufferObject.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IVertexArrayObject.h"
#include "gles/entrypoints/BufferShared.h"

namespace gles {

namespace {

// Signed values convert to float as signed numbers, unsigned ones as unsigned.
void writeOne(_handler_type kind, void* params, int64_t value)
{
    if (kind == HANDLER_FLOAT) {
        *static_cast<GLfloat*>(params) = GLfloat(value);
    } else {
        *static_cast<GLint*>(params) = GLint(value);
    }
}

} // namespace

void _shared_gl_get_vertex_attrib_handler(IGlesContext& context, _handler_type kind, GLuint index, GLenum pname,
                                          void* params)
{
    const ContextType type = context.getType();
    if (type == 20 && kind != HANDLER_FLOAT && kind != HANDLER_INT) {
        VORN_REPORT(ERROR, context, 10261, MEDIUM,
                    "GLES: (%s %i) Specific glGetVertexAttrib*() request is not supported for GLES2.0 contexts",
                    __func__, __LINE__);
        context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return;
    }
    const GLint limit = context.getImplementationDependentConstants().getMaxVertexAttribs();
    if (limit <= 0 || index >= GLuint(limit)) {
        VORN_REFUSE(context, GL_INVALID_VALUE, 9523, __func__,
                    "Index [%d] exceeds G_MAX_VERTEX_ATTRIBS parameter value [%d].", int(index), int(limit));
        return;
    }
    const GLuint vertexArrayName = context.getBoundVertexArrayObjectId();
    auto vertexArray = context.getVertexArrayObject(vertexArrayName);
    if (pname == GL_CURRENT_VERTEX_ATTRIB) {
        if (!context.hasGenericVertexAttributeData(index)) {
            VORN_REPORT(ERROR, context, 8486, MEDIUM,
                        "GLES: (%s %i) Could not find generic vertex attribute data descriptor for index [%d]",
                        __func__, __LINE__, int(index));
            if (index == 0) {
                context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
            }
            return;
        }
        const auto& value = *context.getGenericVertexAttributeData(index);
        for (unsigned c = 0; c < 4; ++c) {
            switch (kind) {
            case HANDLER_FLOAT:
                static_cast<GLfloat*>(params)[c] = value.getFloat(c);
                break;
            case HANDLER_INT:
                static_cast<GLint*>(params)[c] = GLint(value.getFloat(c));
                break;
            case HANDLER_INTEGER_INT:
                static_cast<GLint*>(params)[c] = value.getInt(c);
                break;
            case HANDLER_INTEGER_UINT:
                static_cast<GLuint*>(params)[c] = value.getUInt(c);
                break;
            }
        }
        return;
    }
    if (!vertexArray) {
        VORN_REPORT(ERROR, context, 8519, MEDIUM,
                    "GLES: (%s %i) Could not find VAO descriptor for currently bound VAO [%d]", __func__, __LINE__,
                    int(vertexArrayName));
        return;
    }
    auto record = vertexArray->getVertexAttributeData(index);
    if (!record) {
        VORN_REPORT(ERROR, context, 8518, MEDIUM, "GLES: (%s %i) Could not find VA descriptor for index [%d]", __func__,
                    __LINE__, int(index));
        return;
    }
    switch (pname) {
    case GL_VERTEX_ATTRIB_ARRAY_ENABLED:
        return writeOne(kind, params, record->isEnabled() ? 1 : 0);
    case GL_VERTEX_ATTRIB_ARRAY_SIZE:
        return writeOne(kind, params, record->getNumberOfComponents());
    case GL_VERTEX_ATTRIB_ARRAY_STRIDE:
        return writeOne(kind, params, record->getStride());
    case GL_VERTEX_ATTRIB_ARRAY_TYPE:
        return writeOne(kind, params, int64_t(uint32_t(record->getType())));
    case GL_VERTEX_ATTRIB_ARRAY_NORMALIZED:
        return writeOne(kind, params, record->isNormalized() ? 1 : 0);
    case GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING: {
        auto buffer = record->getArrayBufferObjectDescriptor();
        return writeOne(kind, params, buffer ? int64_t(buffer->getGlesId()) : 0);
    }
    case GL_VERTEX_ATTRIB_ARRAY_INTEGER:
        if (type <= 29) {
            VORN_REFUSE(context, GL_INVALID_ENUM, 9048, __func__,
                        "GL_VERTEX_ATTRIB_ARRAY_INTEGER pname is not supported for GLES2.0 contexts");
            return;
        }
        return writeOne(kind, params, record->isInteger() ? 1 : 0);
    case GL_VERTEX_ATTRIB_ARRAY_DIVISOR:
        if (type <= 29) {
            VORN_REFUSE(context, GL_INVALID_ENUM, 9047, __func__,
                        "GL_VERTEX_ATTRIB_ARRAY_DIVISOR pname is not supported for GLES2.0 contexts");
            return;
        }
        return writeOne(kind, params, int64_t(record->getDivisor()));
    case GL_VERTEX_ATTRIB_BINDING:
    case GL_VERTEX_ATTRIB_RELATIVE_OFFSET: {
        if (type <= 30) {
            VORN_REFUSE(context, GL_INVALID_ENUM, 12352, __func__, "Unrecognized pname for this context type. [%d]",
                        int(pname));
            return;
        }
        auto gl = context.getGLFunctionProxy();
        switch (kind) {
        case HANDLER_FLOAT:
            return gl->glGetVertexAttribfv(index, pname, static_cast<GLfloat*>(params));
        case HANDLER_INT:
            return gl->glGetVertexAttribiv(index, pname, static_cast<GLint*>(params));
        case HANDLER_INTEGER_INT:
            return gl->glGetVertexAttribIiv(index, pname, static_cast<GLint*>(params));
        case HANDLER_INTEGER_UINT:
            return gl->glGetVertexAttribIuiv(index, pname, static_cast<GLuint*>(params));
        }
        return;
    }
    default:
        VORN_REFUSE(context, GL_INVALID_ENUM, 12345, __func__, "Unrecognized pname [%d]", int(pname));
        return;
    }
}

} // namespace gles
