#include "gles/entrypoints/StencilShared.h"

#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void storeStencilFunc(IGlesContext& context, GLenum face, GLenum func, GLint ref, GLuint mask)
{
    if (face != GL_FRONT) {
        context.setStencilBackFunc(func);
        context.setStencilBackValueMask(mask);
        context.setStencilBackRef(uint32_t(ref));
    }
    if (face != GL_BACK) {
        context.setStencilFunc(func);
        context.setStencilValueMask(mask);
        context.setStencilRef(uint32_t(ref));
    }
}

void storeStencilOp(IGlesContext& context, GLenum face, GLenum sfail, GLenum dpfail, GLenum dppass)
{
    if (face != GL_FRONT) {
        context.setStencilBackFail(sfail);
        context.setStencilBackPassDepthFail(dpfail);
        context.setStencilBackPassDepthPass(dppass);
    }
    if (face != GL_BACK) {
        context.setStencilFail(sfail);
        context.setStencilPassDepthFail(dpfail);
        context.setStencilPassDepthPass(dppass);
    }
}

void storeStencilWritemask(IGlesContext& context, GLenum face, GLuint mask)
{
    if (face != GL_BACK) {
        context.setStencilWritemask(mask);
    }
    if (face != GL_FRONT) {
        context.setStencilBackWritemask(mask);
    }
}

bool stencilOpsValid(IGlesContext& context, const char* function, GLenum sfail, GLenum dpfail, GLenum dppass)
{
    if (!isStencilOperation(sfail)) {
        VORN_SETTER_REFUSE(context, GL_INVALID_ENUM, 0x3130, "GLES: (%s %i) Unsupported sfail [%d].", function,
                           __LINE__, int(sfail));
        return false;
    }
    if (!isStencilOperation(dpfail)) {
        VORN_SETTER_REFUSE(context, GL_INVALID_ENUM, 0x3048, "GLES: (%s %i) Unsupported dpfail [%d].", function,
                           __LINE__, int(dpfail));
        return false;
    }
    if (!isStencilOperation(dppass)) {
        VORN_SETTER_REFUSE(context, GL_INVALID_ENUM, 0x3049, "GLES: (%s %i) Unsupported dppass [%d].", function,
                           __LINE__, int(dppass));
        return false;
    }
    return true;
}

} // namespace gles
