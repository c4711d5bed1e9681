// Loads the emulator library as an application would, leaves a context
// current on a pbuffer and ends the process with exit(), optionally after
// unloading the library, or after closing the application's own X
// connection that the EGL display was made on. Exit status 0 means
// everything was released without harm.
#include <EGL/egl.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// F is the full function pointer type, so each lookup in main yields a typed pointer with no
// further cast. A missing symbol ends the process here with status 20, which main uses for nothing
// else, so callers need no null check.
template <typename F>
F find(void* library, const char* name)
{
    F f = reinterpret_cast<F>(dlsym(library, name));
    if (f == nullptr) {
        fprintf(stderr, "missing %s\n", name);
        exit(20);
    }
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s <library> exit|unload-exit|close-display-exit\n", argv[0]);
        return 2;
    }
    // RTLD_NOW turns an unresolved symbol into a failure here, with status 3, instead of at some
    // later call. RTLD_LOCAL keeps the library's names out of the global scope, which is why the
    // entry points are fetched through find.
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        fprintf(stderr, "%s\n", dlerror());
        return 3;
    }
    auto getDisplay = find<EGLDisplay (*)(EGLNativeDisplayType)>(library, "emulEGL_eglGetDisplay");
    auto initialize = find<EGLBoolean (*)(EGLDisplay, EGLint*, EGLint*)>(library, "emulEGL_eglInitialize");
    auto chooseConfig = find<EGLBoolean (*)(EGLDisplay, const EGLint*, EGLConfig*, EGLint, EGLint*)>(
        library, "emulEGL_eglChooseConfig");
    auto createPbuffer =
        find<EGLSurface (*)(EGLDisplay, EGLConfig, const EGLint*)>(library, "emulEGL_eglCreatePbufferSurface");
    auto createContext =
        find<EGLContext (*)(EGLDisplay, EGLConfig, EGLContext, const EGLint*)>(library, "emulEGL_eglCreateContext");
    auto makeCurrent =
        find<EGLBoolean (*)(EGLDisplay, EGLSurface, EGLSurface, EGLContext)>(library, "emulEGL_eglMakeCurrent");
    auto getError = find<EGLint (*)()>(library, "emulEGL_eglGetError");

    const bool closeDisplay = strcmp(argv[2], "close-display-exit") == 0;
    // Null selects the display named by the DISPLAY environment variable. In the other modes own
    // stays null and EGL_DEFAULT_DISPLAY is used.
    Display* own = closeDisplay ? XOpenDisplay(nullptr) : nullptr;
    if (closeDisplay && own == nullptr)
        return 7;
    EGLDisplay dpy = getDisplay(closeDisplay ? own : EGL_DEFAULT_DISPLAY);
    if (!initialize(dpy, nullptr, nullptr))
        return 4;
    const EGLint request[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    chooseConfig(dpy, request, &config, 1, &count);
    const EGLint size[] = {EGL_WIDTH, 4, EGL_HEIGHT, 4, EGL_NONE};
    EGLSurface surface = createPbuffer(dpy, config, size);
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_NONE};
    EGLContext context = createContext(dpy, config, EGL_NO_CONTEXT, version);
    // The count is tested first, so makeCurrent is not called unless exactly one config came back.
    if (count != 1 || !makeCurrent(dpy, surface, surface, context)) {
        fprintf(stderr, "nothing made current: %x\n", getError());
        return 5;
    }
    // The context is still current when the library goes. The function pointers above dangle after
    // a successful dlclose, so nothing below may call them.
    if (strcmp(argv[2], "unload-exit") == 0 && dlclose(library) != 0)
        return 6;
    if (closeDisplay)
        XCloseDisplay(own);
    // exit runs the atexit handlers and static destructors, including those of a library that is
    // still loaded. Harm done there changes the status the parent process sees.
    exit(0);
}
