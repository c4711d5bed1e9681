#include "gles3x_proxy/GLES32Api.h"

#include "gl_error_proxy/GLErrorProxy.h"
#include "gl_error_proxy/GLErrorProxyInline.h"
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ContextImpl.h"
#include "gles/IContextModifiers.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/IBufferObject.h"
#include "gles/IFramebufferAttachmentPoint.h"
#include "gles/IFramebufferObject.h"
#include "gles/IRenderbufferObject.h"
#include "gles/SectionHold.h"
#include "gles/Shared.h"
#include "gles/SharedContext.h"
#include "gles/entrypoints/ReadPixelsShared.h"

#include <cstdint>

namespace gles {

namespace {

// The common read, in which every check of readPixels passes and the
// rectangle goes to the desktop as asked: checks on, GL_RGBA with
// GL_UNSIGNED_BYTE from a framebuffer object's single-sampled renderbuffer
// of a sized fixed-point format, no pack buffer, no multisampled
// render-to-texture resolve to run, and a rectangle whose first pixel lies
// in the image and whose far edges fit a GLint. Answers false, having done
// nothing, on any other call, which the shared body then takes from the
// start and reports in its order.
bool readCommonPixels(ContextImpl& impl, GLErrorProxy& proxy, GLint x, GLint y, GLsizei width, GLsizei height,
                      GLenum format, GLenum type, GLvoid* pixels)
{
    SharedContext* const group = impl.ownSharedContext();
    if (group == nullptr || format != GL_RGBA || type != GL_UNSIGNED_BYTE || width <= 0 || height <= 0 || x < 0 ||
        y < 0 || !impl.getModifiers().shouldExecuteGlReadPixelsApiChecks() ||
        impl.findBufferObjectTargetBinding(GL_PIXEL_PACK_BUFFER) != nullptr ||
        group->SharedContext::hasTextureToMultisampledRTTMappings())
        return false;
    const IFramebufferObject& framebuffer = *impl.getBoundReadFramebuffer();
    const GLenum readBuffer = framebuffer.getReadBuffer();
    if (readBuffer == GL_NONE || readBuffer == GL_BACK || framebuffer.getGLESid() == 0 ||
        (framebuffer.isComplete() && framebuffer.getNumSamples() > 0) || !framebuffer.hasAttachment(readBuffer))
        return false;
    const IFramebufferAttachmentPoint* const point = framebuffer.getAttachment(readBuffer);
    if (point == nullptr || point->getAttachedObjectType() != GL_RENDERBUFFER)
        return false;
    GLsizei imageWidth = 0;
    GLsizei imageHeight = 0;
    {
        // Another context of the group may give the renderbuffer new storage.
        SectionHold hold(sectionOf(*group));
        const IRenderbufferObject* const renderbuffer = point->attachedRenderbuffer();
        if (renderbuffer == nullptr ||
            !_shared_is_sized_internalformat_unsigned_normalized_fixed_point(GLenum(renderbuffer->getInternalFormat())))
            return false;
        imageWidth = GLsizei(renderbuffer->getWidth());
        imageHeight = GLsizei(renderbuffer->getHeight());
    }
    if (x >= imageWidth || y >= imageHeight || width > INT32_MAX - x || height > INT32_MAX - y)
        return false;
    GLErrorProxyInline(proxy).glReadPixels(x, y, width, height, format, type, pixels);
    return true;
}

} // namespace

void GLES32Api::glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                             GLvoid* pixels)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glReadPixels(x=[%d] y=[%d] width=[%d] height=[%d] format=[0x%x] type=[0x%x] pixels=[%p])",
               __func__, __LINE__, x, y, width, height, format, type, pixels);
    constexpr GLenum UNCHECKED = 0x40000000;
    if ((format & UNCHECKED) != 0) {
        m_context.getModifiers().setExecuteGlReadPixelsApiChecks(false);
        VORN_DEBUG(LOG_GLES, "%s for destination 0x%p", "WARNING: Activated GlReadPixelsApiChecks(false)", pixels);
        format &= ~UNCHECKED;
    }
    if (m_impl != nullptr) {
        // Over the library's own context the error proxy's common path
        // inline, without the virtual call into it.
        GLErrorProxy* proxy = m_impl->errorProxy();
        // The switch is on after the common read, as it was before.
        if (readCommonPixels(*m_impl, *proxy, x, y, width, height, format, type, pixels))
            return;
        readPixels(this, m_context,
                   [proxy](GLint rx, GLint ry, GLsizei w, GLsizei h, GLenum f, GLenum t, void* p) {
                       GLErrorProxyInline(*proxy).glReadPixels(rx, ry, w, h, f, t, p);
                   },
                   x, y, width, height, format, type, pixels);
    } else {
        // The context keeps its proxy for as long as it lives: no share of
        // it is taken on the call path.
        GLApiInterface* desktop = m_context.glProxy();
        readPixels(this, m_context,
                   [desktop](GLint rx, GLint ry, GLsizei w, GLsizei h, GLenum f, GLenum t, void* p) {
                       desktop->glReadPixels(rx, ry, w, h, f, t, p);
                   },
                   x, y, width, height, format, type, pixels);
    }
    m_context.getModifiers().setExecuteGlReadPixelsApiChecks(true);
}

} // namespace gles
