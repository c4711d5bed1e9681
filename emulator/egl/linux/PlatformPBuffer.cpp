#include "egl/EGLTypes.h"
#include "egl/linux/Platform.h"
#include "egl/linux/PlatformConfig.h"
#include "egl/linux/PlatformDisplay.h"
#include "egl/linux/PlatformSurface.h"

#include <GL/glx.h>
#include <algorithm>
#include <cstdint>
#include <X11/Xlib.h>

namespace egl {

namespace {

// GLX turns down a pbuffer beyond the configuration's limits only with an
// asynchronous X error, after it has handed out a drawable id, so such a
// request would yield a surface without a drawable. Checked here instead:
// false when the size does not fit; with largest set, the size is cut to
// the limits as GLX would. Limits that cannot be read, and a pixel limit of
// 0 (some drivers leave it unset), are not checked.
bool fitConfigLimits(::Display* dpy, GLXFBConfig config, bool largest, int& width, int& height)
{
    int maxWidth = 0, maxHeight = 0, maxPixels = 0;
    if (glXGetFBConfigAttrib(dpy, config, GLX_MAX_PBUFFER_WIDTH, &maxWidth) != 0 ||
        glXGetFBConfigAttrib(dpy, config, GLX_MAX_PBUFFER_HEIGHT, &maxHeight) != 0 || maxWidth <= 0 ||
        maxHeight <= 0)
        return true;
    if (glXGetFBConfigAttrib(dpy, config, GLX_MAX_PBUFFER_PIXELS, &maxPixels) != 0)
        maxPixels = 0;
    auto fits = [&] {
        return width <= maxWidth && height <= maxHeight &&
               (maxPixels <= 0 || int64_t(width) * int64_t(height) <= int64_t(maxPixels));
    };
    if (fits())
        return true;
    if (!largest)
        return false;
    width = std::min(width, maxWidth);
    height = std::min(height, maxHeight);
    if (maxPixels > 0 && int64_t(width) * int64_t(height) > int64_t(maxPixels))
        height = maxPixels / std::max(width, 1);
    return true;
}

} // namespace

std::unique_ptr<IPlatformPBuffer> IPlatformPBuffer::createSurface(const std::shared_ptr<IPlatformDisplay>& display,
                                                                  const IPlatformConfig& config,
                                                                  const PBufferSettings& settings)
{
    ::Display* dpy = display->getNativeHandle();
    int width = settings.width, height = settings.height;
    if (!fitConfigLimits(dpy, config.getNativeHandle(), settings.largestPbuffer, width, height))
        return nullptr;
    const int attributes[] = {GLX_PBUFFER_WIDTH,     width, GLX_PBUFFER_HEIGHT, height,
                              GLX_LARGEST_PBUFFER,   settings.largestPbuffer ? 1 : 0,
                              GLX_PRESERVED_CONTENTS, 1,     0};
    const GLXPbuffer pbuffer =
        Platform::createDrawable(dpy, [&] { return glXCreatePbuffer(dpy, config.getNativeHandle(), attributes); });
    if (pbuffer == 0)
        return nullptr;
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
    if (!m_display->isConnectionClosed())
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
