#include "egl/EGLTypes.h"
#include "egl/linux/PlatformConfig.h"
#include "egl/linux/PlatformDisplay.h"
#include "egl/linux/PlatformSurface.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

namespace egl {

std::unique_ptr<IPlatformPBuffer> IPlatformPBuffer::createSurface(const std::shared_ptr<IPlatformDisplay>& display,
                                                                  const IPlatformConfig& config,
                                                                  const PBufferSettings& settings)
{
    ::Display* dpy = display->getNativeHandle();
    const int attributes[] = {GLX_PBUFFER_WIDTH,     settings.width, GLX_PBUFFER_HEIGHT, settings.height,
                              GLX_LARGEST_PBUFFER,   settings.largestPbuffer ? 1 : 0,
                              GLX_PRESERVED_CONTENTS, 1,             0};
    GLXPbuffer pbuffer = glXCreatePbuffer(dpy, config.getNativeHandle(), attributes);
    if (pbuffer == 0)
        return nullptr;
    XSync(dpy, False);
    return std::unique_ptr<IPlatformPBuffer>(new PlatformPBuffer(display, settings, pbuffer));
}

PBufferSettings PlatformPBuffer::getUpdatedSettings(const PBufferSettings& requested, const IPlatformDisplay& display,
                                                    unsigned long pbuffer)
{
    unsigned int width = 0, height = 0;
    glXQueryDrawable(display.getNativeHandle(), pbuffer, GLX_WIDTH, &width);
    glXQueryDrawable(display.getNativeHandle(), pbuffer, GLX_HEIGHT, &height);
    PBufferSettings updated = requested;
    updated.width = static_cast<int>(width);
    updated.height = static_cast<int>(height);
    return updated;
}

PlatformPBuffer::PlatformPBuffer(const std::shared_ptr<IPlatformDisplay>& display, const PBufferSettings& requested,
                                 unsigned long pbuffer)
    : m_display(display), m_settings(getUpdatedSettings(requested, *display, pbuffer)), m_handle(pbuffer)
{
}

PlatformPBuffer::~PlatformPBuffer()
{
    glXDestroyPbuffer(m_display->getNativeHandle(), m_handle);
}

// GLX offers no render-to-texture for pbuffers here, so binding is refused.
int PlatformPBuffer::bindTexImage(const IPlatformDisplay&)
{
    return EGL_BAD_SURFACE;
}

int PlatformPBuffer::releaseTexImage(const IPlatformDisplay&)
{
    return EGL_BAD_SURFACE;
}

bool PlatformPBuffer::isMipmapped(const IPlatformDisplay&) const
{
    return false;
}

int PlatformPBuffer::getMipmapLevel(const IPlatformDisplay&) const
{
    return 0;
}

void PlatformPBuffer::setMipmapLevel(const IPlatformDisplay&, unsigned int)
{
}

} // namespace egl
