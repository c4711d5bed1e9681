/*
 * Works out which depth, stencil and surface sizes the default framebuffer reports.
 * ISystemFBO::create collects the bits of the current EGL configuration and the size of the draw
 * surface, and createFromSizeData checks them against two tables of supported layouts. Only the
 * sizes are kept: the chosen formats are reported by name, and no GL object is made. A layout that
 * is not supported yields an object with all sizes zero, never a null pointer.
 */
#include "gles/SystemFbo.h"

#include "egl/ApiProvider.h"
#include "egl/Config.h"
#include "egl/Context.h"
#include "egl/IApi.h"
#include "gles/IGlesContext.h"
#include "gles/LogAndPost.h"

#include <EGL/egl.h>

namespace gles {

// The bit counts stand in the order alpha, red, green, blue, so GL_RGB565 reads 0, 5, 6, 5. The
// search loops stop at the null name, which must stay in the last row.
const ColourAttachmentItem COLOUR_ATTACHMENT_ITEMS[] = {
    {0, 8, 0, 0, GL_R8, GL_RED, "GL_R8"},
    {0, 8, 8, 0, GL_RG8, GL_RG, "GL_RG8"},
    {0, 8, 8, 8, GL_RGB8, GL_RGB, "GL_RGB8"},
    {8, 8, 8, 8, GL_RGBA8, GL_RGBA, "GL_RGBA8"},
    {0, 5, 6, 5, GL_RGB565, GL_RGB, "GL_RGB565"},
    {4, 4, 4, 4, GL_RGBA4, GL_RGBA, "GL_RGBA4"},
    {1, 5, 5, 5, GL_RGB5_A1, GL_RGBA, "GL_RGB5_A1"},
    {0, 0, 0, 0, 0, 0, nullptr},
};

const DepthStencilAttachmentItem DEPTH_STENCIL_ATTACHMENT_ITEMS[] = {
    {32, 8, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, "GL_DEPTH32F_STENCIL8"},
    {24, 8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, "GL_DEPTH24_STENCIL8"},
    {32, 0, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, "GL_DEPTH_COMPONENT32F"},
    {24, 0, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, "GL_DEPTH_COMPONENT24"},
    {16, 0, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, "GL_DEPTH_COMPONENT16"},
    {0, 0, 0, 0, 0, nullptr},
};

SystemFBO::SystemFBO(GLuint depthSize, GLuint stencilSize, GLuint width, GLuint height)
    : m_depthSize(depthSize), m_stencilSize(stencilSize), m_width(width), m_height(height)
{
}

// Rounds the requested bits to a layout and looks for an exact row. Depth 24 with stencil 1
// becomes 24 and 8, which is GL_DEPTH24_STENCIL8. On false, depth and stencil are left untouched.
bool SystemFBO::configureDepthStencilAttachments(IGlesContext& context, const EGLSizeData& data, GLuint& depth,
                                                 GLuint& stencil)
{
    GLuint wantedDepth = 32;
    if (data.depth < 16) {
        // No row has a depth of 8, so a request below 16 bits finds nothing and is refused.
        wantedDepth = 8;
    } else if (data.depth < 32) {
        // Integer division rounds down to a whole number of bytes: 30 / 8 * 8 gives 24. From 32
        // bits upwards the value stays at 32.
        wantedDepth = data.depth / 8 * 8;
    }
    const GLuint wantedStencil = data.stencil > 0 ? 8 : 0;
    for (const DepthStencilAttachmentItem* item = DEPTH_STENCIL_ATTACHMENT_ITEMS; item->name != nullptr; ++item) {
        // Both values must match, so a depth of 16 with a stencil finds no row.
        if (item->depth == wantedDepth && item->stencil == wantedStencil) {
            VORN_REPORT(INFO, context, 0x3169, NOTIFICATION,
                        "GLES: (%s %i) Will use %s for system FBO's depth+stencil attachment",
                        "configureDepthStencilAttachments", __LINE__, item->name);
            depth = item->depth;
            stencil = item->stencil;
            return true;
        }
    }
    return false;
}

// Compares the four sizes exactly, with no rounding: 8 bits each of red, green and blue with alpha
// 0 give GL_RGB8, while an alpha of 1 beside them matches nothing.
bool SystemFBO::configureColorAttachment(IGlesContext& context, const EGLSizeData& data)
{
    for (const ColourAttachmentItem* item = COLOUR_ATTACHMENT_ITEMS; item->name != nullptr; ++item) {
        if (item->alpha == data.alpha && item->red == data.red && item->green == data.green
            && item->blue == data.blue) {
            VORN_REPORT(INFO, context, 0x3150, NOTIFICATION, "GLES: (%s %i) Using %s for color attachment",
                        "configureColorAttachment", __LINE__, item->name);
            return true;
        }
    }
    return false;
}

std::unique_ptr<ISystemFBO> SystemFBO::createFromSizeData(IGlesContext& context, const EGLSizeData& data)
{
    // Built up front as the shared answer of both failure paths below.
    std::unique_ptr<ISystemFBO> unsupported(new SystemFBO(0, 0, 0, 0));
    GLuint depth = 0;
    GLuint stencil = 0;
    if (data.depth == 0) {
        // A configuration without a depth buffer is a supported one: the
        // default framebuffer then reports no depth (and the configuration's
        // stencil, which needs no row of its own).
        stencil = data.stencil > 0 ? 8 : 0;
    } else if (!configureDepthStencilAttachments(context, data, depth, stencil)) {
        VORN_REPORT(FATAL, context, 0x3046, HIGH,
                    "GLES: (%s %i) Unsupported depth/stencil buffer configuration requested (depth:[%d] stencil:[%d])",
                    "create", __LINE__, static_cast<int>(data.depth), static_cast<int>(data.stencil));
        return unsupported;
    }
    // Checked for configurations without depth as well, so an unsupported colour layout also
    // discards the depth and stencil already chosen.
    if (!configureColorAttachment(context, data)) {
        VORN_REPORT(FATAL, context, 0x3044, HIGH,
                    "GLES: (%s %i) Unsupported color buffer configuration requested (alpha:[%d] blue:[%d] green:[%d] "
                    "red:[%d])",
                    "create", __LINE__, static_cast<int>(data.alpha), static_cast<int>(data.blue),
                    static_cast<int>(data.green), static_cast<int>(data.red));
        return unsupported;
    }
    return std::unique_ptr<ISystemFBO>(new SystemFBO(depth, stencil, data.width, data.height));
}

std::unique_ptr<ISystemFBO> ISystemFBO::create(IGlesContext& context)
{
    // Without EGL there is no configuration to ask, so all sizes are zero and nothing is reported.
    if (!context.isEGLEnabled()) {
        return std::unique_ptr<ISystemFBO>(new SystemFBO(0, 0, 0, 0));
    }
    EGLSizeData data;
    egl::IApi* api = egl::ApiProvider::instance();
    // With no current context the bits keep their default of 0. Depth 0 is accepted, but no colour
    // row is all zeros before the end mark, so the result is the unsupported object.
    if (const egl::Context* current = api->getCurrentContext()) {
        const egl::Config& config = current->getConfigObject();
        data.alpha = static_cast<GLuint>(config.getAttribute(EGL_ALPHA_SIZE));
        data.blue = static_cast<GLuint>(config.getAttribute(EGL_BLUE_SIZE));
        data.depth = static_cast<GLuint>(config.getAttribute(EGL_DEPTH_SIZE));
        data.green = static_cast<GLuint>(config.getAttribute(EGL_GREEN_SIZE));
        data.red = static_cast<GLuint>(config.getAttribute(EGL_RED_SIZE));
        data.stencil = static_cast<GLuint>(config.getAttribute(EGL_STENCIL_SIZE));
    }
    const std::pair<int32_t, int32_t> size = api->getCurrentDrawSurfaceDimensions();
    // A missing or negative size becomes 1, which also keeps a negative number from turning into a
    // huge unsigned one.
    data.width = size.first > 0 ? static_cast<GLuint>(size.first) : 1;
    data.height = size.second > 0 ? static_cast<GLuint>(size.second) : 1;
    return SystemFBO::createFromSizeData(context, data);
}

} // namespace gles
