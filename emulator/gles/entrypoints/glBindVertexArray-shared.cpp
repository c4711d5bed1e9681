#include "gles/entrypoints/VertexArrayShared.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/IGlesContext.h"
#include "gles/IVertexArrayObject.h"
#include "gles/LogAndPost.h"

namespace gles {

void shared_glBindVertexArray(IGlesContext& context, GLuint array)
{
    auto object = context.getVertexArrayObject(array);
    if (!object && array != 0) {
        VORN_REPORT(ERROR, context, 12641, MEDIUM, "GLES: (%s %i) VAO ID not recognized.", __func__, __LINE__);
        context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    context.glProxy()->glBindVertexArray(array);
    if (context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    context.setBoundVertexArrayObjectId(array);
    if (array != 0) {
        object->setBound(true);
    }
}

GLboolean shared_glIsVertexArray(IGlesContext& context, GLuint array)
{
    if (array == 0) {
        return GL_FALSE;
    }
    auto object = context.getVertexArrayObject(array);
    return object && object->isBound() ? GL_TRUE : GL_FALSE;
}

} // namespace gles
