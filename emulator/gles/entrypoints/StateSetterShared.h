#pragma once
#include "gles/ErrorStack.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/LogAndPost.h"

#include <cmath>

namespace gles {

// A setter's refusal: ERROR log and KHR_debug message (the text's own id)
// naming the entry point, then the GL error without override.
#define VORN_SETTER_REFUSE(context, error, id, ...)                                          \
    do {                                                                                   \
        VORN_REPORT(ERROR, context, id, MEDIUM, __VA_ARGS__);                              \
        (context).getErrorStack().addCallResult(error, false);                             \
    } while (0)

// Whether the desktop accepted the call just made through the error proxy.
inline bool desktopAccepted(const IGlesContext& context) { return context.getErrorStack().lastResult() == 0; }

// The desktop driver has more draw buffers than a context offers, so its own
// range check lets through indices the context must refuse.
inline bool refuseDrawBufferIndex(IGlesContext& context, GLuint index)
{
    const GLint count = context.getImplementationDependentConstants().getMaxDrawBuffers();
    if (count > 0 && index < GLuint(count)) {
        return false;
    }
    context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
    return true;
}

// Above 1 becomes 1, otherwise below 0 becomes 0; NaN stays.
inline float clampUnit(float value)
{
    if (value > 1.0f) {
        return 1.0f;
    }
    return value < 0.0f ? 0.0f : value;
}

inline bool isComparisonFunction(GLenum func) { return func >= GL_NEVER && func <= GL_ALWAYS; }

inline bool isFace(GLenum face) { return face == GL_FRONT || face == GL_BACK || face == GL_FRONT_AND_BACK; }

inline bool isStencilOperation(GLenum op)
{
    return op == GL_ZERO || op == GL_KEEP || op == GL_REPLACE || op == GL_INCR || op == GL_DECR || op == GL_INVERT ||
           op == GL_INCR_WRAP || op == GL_DECR_WRAP;
}

} // namespace gles

namespace gles {

inline bool isBasicBlendEquation(GLenum mode)
{
    return mode == GL_FUNC_ADD || mode == GL_MIN || mode == GL_MAX || mode == GL_FUNC_SUBTRACT ||
           mode == GL_FUNC_REVERSE_SUBTRACT;
}

inline bool isDestinationFactor(GLenum factor)
{
    return factor == GL_ZERO || factor == GL_ONE || (factor >= GL_SRC_COLOR && factor <= GL_ONE_MINUS_DST_COLOR) ||
           (factor >= GL_CONSTANT_COLOR && factor <= GL_ONE_MINUS_CONSTANT_ALPHA);
}

inline bool isSourceFactor(GLenum factor) { return isDestinationFactor(factor) || factor == GL_SRC_ALPHA_SATURATE; }

} // namespace gles
