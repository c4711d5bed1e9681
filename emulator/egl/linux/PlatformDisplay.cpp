#include "egl/linux/PlatformDisplay.h"

#include "gles/GLExtensionStringParser.h"
#include "gles/LoggingManager.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <cstring>

namespace egl {

_XDisplay* IPlatformDisplay::getDefaultDisplay()
{
    return XOpenDisplay(nullptr);
}

bool IPlatformDisplay::isValidNativeDisplay(_XDisplay* display)
{
    return display != nullptr;
}

void IPlatformDisplay::releaseDefaultDisplay(_XDisplay* display)
{
    XCloseDisplay(display);
}

std::shared_ptr<IPlatformDisplay> IPlatformDisplay::createFromNativeHandle(_XDisplay* display, bool ownsConnection)
{
    return std::make_shared<PlatformDisplay>(display, ownsConnection);
}

PlatformDisplay::PlatformDisplay(_XDisplay* display, bool ownsConnection)
    : m_display(display), m_ownsConnection(ownsConnection)
{
}

PlatformDisplay::~PlatformDisplay()
{
    if (m_ownsConnection && m_display != nullptr)
        XCloseDisplay(m_display);
}

bool PlatformDisplay::initialize()
{
    int errorBase = 0, eventBase = 0;
    if (!glXQueryExtension(m_display, &errorBase, &eventBase)) {
        VORN_FATAL(LOG_EGL, "EGL: (%s %u) GLX not supported by the platform.", "initialize", __LINE__);
        return false;
    }
    int major = 0, minor = 0;
    if (!glXQueryVersion(m_display, &major, &minor)) {
        VORN_FATAL(LOG_EGL, "EGL: (%s %u) Failed to get GLX version.", "initialize", __LINE__);
        return false;
    }
    if (major <= 0 || (major == 1 && minor <= 3)) {
        VORN_FATAL(LOG_EGL,
                   "EGL: (%s %u) GLX returned version %i.%i which is unsupported. Minimum required version is 1.4.",
                   "initialize", __LINE__, major, minor);
        return false;
    }
    const char* extensions = glXQueryExtensionsString(m_display, XDefaultScreen(m_display));
    if (extensions == nullptr)
        extensions = "";
    m_extensions = GLExtensionStringParser(extensions).extensions();
    VORN_INFO(LOG_EGL, "EGL: GLX supports the following extensions: %s", extensions);
    return true;
}

bool PlatformDisplay::areSameDisplay(_XDisplay* other) const
{
    if (m_display == nullptr || other == nullptr)
        return m_display == other;
    if (m_display == other)
        return true;
    return std::strcmp(XDisplayString(m_display), XDisplayString(other)) == 0;
}

} // namespace egl
