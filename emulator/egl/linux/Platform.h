#pragma once
#include <X11/Xlib.h>
#include <map>

namespace egl {

class IPlatformDisplay;
class IPlatformSurface;

class Platform {
public:
    // Installs x11ErrorHandler as the process's Xlib error handler.
    static void initialize();
    // Logs the X error and turns the listed ones into the calling thread's
    // EGL error; always returns 0 so the process goes on.
    static int x11ErrorHandler(::Display* display, XErrorEvent* event);
    static bool swapBuffers(const IPlatformDisplay& display, IPlatformSurface& surface);
};

extern const std::map<int, const char*> XERROR_MESSAGES;
extern const std::map<int, int> XERROR_CONVERSIONS;

} // namespace egl
