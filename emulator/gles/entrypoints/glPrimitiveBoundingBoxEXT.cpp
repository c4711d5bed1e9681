#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glPrimitiveBoundingBoxEXT(GLfloat minX, GLfloat minY, GLfloat minZ, GLfloat minW, GLfloat maxX,
                                          GLfloat maxY, GLfloat maxZ, GLfloat maxW)
{
    if (int(m_context.getType()) <= 30) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_OPERATION, 0x2565,
                           "GLES: (%s %i) Invalid function call for context types lesser thatn 3.1.", __func__,
                           __LINE__);
        return;
    }
    const float box[8] = {minX, minY, minZ, minW, maxX, maxY, maxZ, maxW};
    m_context.setPrimitiveBoundingBox(box);
}

} // namespace gles
