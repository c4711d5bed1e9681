/*
 * Puts a GLX window over an X window that the application owns, and answers questions about its
 * size and pixel density. Sizes come from GLX with the X window as fallback, and densities from
 * the default screen of the connection. The destructor destroys the GLX window alone and leaves
 * the X window in place.
 */
#include "egl/linux/Platform.h"
#include "egl/linux/PlatformConfig.h"
#include "egl/linux/PlatformDisplay.h"
#include "egl/linux/PlatformSurface.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

namespace egl {

namespace {
// Used when the server reports no physical screen size (about 96 dpi).
const double FALLBACK_PIXELS_PER_METRE = 3776.223776224;

// The factor 1000 turns millimetres into metres: 1920 pixels over 480 mm give 4000 pixels per
// metre. The result is above zero on both paths, which getPixelAspectRatio() needs for its
// division.
double pixelsPerMetre(double pixels, double millimetres)
{
    if (pixels < 1.0 || millimetres <= 0.0)
        return FALLBACK_PIXELS_PER_METRE;
    return pixels * 1000.0 / millimetres;
}

// GLX's size of the drawable, or the X window's when GLX has none to tell.
int drawableSize(::Display* dpy, GLXWindow glxWindow, Window window, int glxAttribute,
                 int XWindowAttributes::*windowField)
{
    // Stays 0 when GLX supplies no value, which selects the fallback.
    unsigned int value = 0;
    glXQueryDrawable(dpy, glxWindow, glxAttribute, &value);
    if (value != 0)
        return static_cast<int>(value);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(dpy, window, &attributes) == 0)
        return 0;
    // The member pointer chooses width or height, and must name the same dimension as
    // glxAttribute.
    return attributes.*windowField;
}
} // namespace

bool IPlatformWindow::isValidNativeWindow(const IPlatformDisplay& display, unsigned long window)
{
    // Zero is no window id, so it is turned down without asking the server.
    if (window == 0)
        return false;
    XWindowAttributes attributes;
    return XGetWindowAttributes(display.getNativeHandle(), window, &attributes) != 0;
}

std::unique_ptr<IPlatformWindow> IPlatformWindow::createSurface(const std::shared_ptr<IPlatformDisplay>& display,
                                                                const IPlatformConfig& config, unsigned long window)
{
    ::Display* dpy = display->getNativeHandle();
    const GLXWindow glxWindow =
        Platform::createDrawable(dpy, [&] { return glXCreateWindow(dpy, config.getNativeHandle(), window, nullptr); });
    if (glxWindow == 0)
        return nullptr;
    return std::unique_ptr<IPlatformWindow>(new PlatformWindow(display, window, glxWindow));
}

PlatformWindow::PlatformWindow(const std::shared_ptr<IPlatformDisplay>& display, unsigned long window,
                               unsigned long glxWindow)
    : m_display(display), m_window(window), m_handle(glxWindow)
{
}

PlatformWindow::~PlatformWindow()
{
    if (!m_display->isConnectionClosed())
        glXDestroyWindow(m_display->getNativeHandle(), m_handle);
}

bool PlatformWindow::isValidNativeWindow() const
{
    // The class name is needed, since the member function hides the static one of the same name.
    return IPlatformWindow::isValidNativeWindow(*m_display, m_window);
}

int PlatformWindow::getWidth() const
{
    return drawableSize(m_display->getNativeHandle(), m_handle, m_window, GLX_WIDTH, &XWindowAttributes::width);
}

int PlatformWindow::getHeight() const
{
    return drawableSize(m_display->getNativeHandle(), m_handle, m_window, GLX_HEIGHT, &XWindowAttributes::height);
}

// Describes the whole default screen, wherever the window is and whatever its size.
double PlatformWindow::getHorizontalResolution() const
{
    ::Display* dpy = m_display->getNativeHandle();
    const int screen = XDefaultScreen(dpy);
    return pixelsPerMetre(XDisplayWidth(dpy, screen), XDisplayWidthMM(dpy, screen));
}

double PlatformWindow::getVerticalResolution() const
{
    ::Display* dpy = m_display->getNativeHandle();
    const int screen = XDefaultScreen(dpy);
    return pixelsPerMetre(XDisplayHeight(dpy, screen), XDisplayHeightMM(dpy, screen));
}

// Horizontal over vertical density: 4000 and 2000 pixels per metre give 2.0, and square pixels
// give 1.0.
double PlatformWindow::getPixelAspectRatio() const
{
    return getHorizontalResolution() / getVerticalResolution();
}

} // namespace egl
