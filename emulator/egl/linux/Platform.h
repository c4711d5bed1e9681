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

    // The X server may refuse a GLX drawable only with an asynchronous error,
    // after the id was handed out. The drawable constructors sync and look
    // at how many X errors this thread's handler has seen, and the surface
    // entry points record the EGL error that refusal was turned into.
    static unsigned long xErrorCount();
    // The EGL error of the X errors since 'count', or 'otherwise' when there
    // were none or the last one has no EGL equivalent.
    static int eglErrorOfXErrorsSince(unsigned long count, int otherwise);

    // Runs 'create' (a GLX drawable request) and waits for the server's
    // answer: the drawable id, or 0 when the request failed or the server
    // refused it (then there is no drawable behind the id).
    template <class Create>
    static unsigned long createDrawable(::Display* dpy, Create create)
    {
        // Earlier requests' errors first, so that only this request's count.
        XSync(dpy, False);
        const unsigned long errors = xErrorCount();
        const unsigned long drawable = create();
        if (drawable == 0)
            return 0;
        XSync(dpy, False);
        return xErrorCount() == errors ? drawable : 0;
    }
};

extern const std::map<int, const char*> XERROR_MESSAGES;
extern const std::map<int, int> XERROR_CONVERSIONS;

} // namespace egl
