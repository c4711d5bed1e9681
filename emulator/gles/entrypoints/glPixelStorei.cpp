#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/IPixelStoreProperties.h"
#include "gles/LogAndPost.h"
#include "gles/entrypoints/TexturesShared.h"

namespace gles {

void _on_successful_gl_pixel_storei(IGlesContext& context, GLenum pname, GLint param)
{
    IPixelStoreProperties& store = context.getPixelStoreProperties();
    const auto value = static_cast<uint32_t>(param);
    const char* function = "_on_successful_gl_pixel_storei";
#define VORN_STORE(setter, id, name)                                                                             \
    store.setter(value);                                                                                         \
    VORN_REPORT(INFO, context, id, NOTIFICATION, "GLES: (%s %i) Set " name " value to [%d]", function, __LINE__, \
                param);                                                                                          \
    break
    switch (pname) {
    case GL_PACK_ALIGNMENT: VORN_STORE(setPackAlignment, 0x2789, "pack_alignment");
    case GL_PACK_ROW_LENGTH: VORN_STORE(setPackRowLength, 0x2790, "pack_row_length");
    case GL_PACK_SKIP_PIXELS: VORN_STORE(setPackSkipPixels, 0x2791, "pack_skip_pixels");
    case GL_PACK_SKIP_ROWS: VORN_STORE(setPackSkipRows, 0x2792, "pack_skip_rows");
    case GL_UNPACK_ALIGNMENT: VORN_STORE(setUnpackAlignment, 0x2793, "unpack_alignment");
    case GL_UNPACK_IMAGE_HEIGHT: VORN_STORE(setUnpackImageHeight, 0x2794, "unpack_image_height");
    case GL_UNPACK_ROW_LENGTH: VORN_STORE(setUnpackRowLength, 0x2795, "unpack_row_length");
    case GL_UNPACK_SKIP_IMAGES: VORN_STORE(setUnpackSkipImages, 0x2796, "unpack_skip_images");
    case GL_UNPACK_SKIP_PIXELS: VORN_STORE(setUnpackSkipPixels, 0x2797, "unpack_skip_pixels");
    case GL_UNPACK_SKIP_ROWS: VORN_STORE(setUnpackSkipRows, 0x2798, "unpack_skip_rows");
    default:
        break;
    }
#undef VORN_STORE
}

void GLES32Api::glPixelStorei(GLenum pname, GLint param)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glPixelStorei(pname=[%x] param=[%d])", __func__, __LINE__, pname, param);
    hostBackendCommitChanges(m_context);
    const char* function = "glPixelStorei";
    if (m_context.getType() == 20 && pname != GL_PACK_ALIGNMENT && pname != GL_UNPACK_ALIGNMENT) {
        VORN_REPORT(ERROR, m_context, 0x2685, MEDIUM, "GLES: (%s %i) pname [%d] is not supported for GLES2.0 context",
                    function, __LINE__, pname);
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    switch (pname) {
    case GL_UNPACK_ROW_LENGTH:
    case GL_UNPACK_SKIP_ROWS:
    case GL_UNPACK_SKIP_PIXELS:
    case GL_PACK_ROW_LENGTH:
    case GL_PACK_SKIP_ROWS:
    case GL_PACK_SKIP_PIXELS:
    case GL_UNPACK_SKIP_IMAGES:
    case GL_UNPACK_IMAGE_HEIGHT:
        if (param < 0) {
            VORN_REPORT(ERROR, m_context, 0x3122, MEDIUM, "GLES: (%s %i) Unsupported param [%i]", function, __LINE__,
                        param);
            m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
            return;
        }
        break;
    case GL_UNPACK_ALIGNMENT:
    case GL_PACK_ALIGNMENT:
        if (param != 1 && param != 2 && param != 4 && param != 8) {
            VORN_REPORT(ERROR, m_context, 0x3120, MEDIUM, "GLES: (%s %i) Unsupported param [%d]", function, __LINE__,
                        param);
            m_context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
            return;
        }
        break;
    default:
        VORN_REPORT(ERROR, m_context, 0x3126, MEDIUM, "GLES: (%s %i) Unsupported pname [%i]", function, __LINE__, pname);
        m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    m_context.glProxy()->glPixelStorei(pname, param);
    if (m_context.getErrorStack().lastResult() == GL_NO_ERROR) {
        _on_successful_gl_pixel_storei(m_context, pname, param);
    }
}

} // namespace gles
