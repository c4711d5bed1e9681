// A stand-in for the package's libEGL, built in several variants by the
// tests. It records the EGL calls it receives so tests can tell which ran.
#include <cstdint>
#include <string>

namespace {
std::string calls;
}

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT const char* stub_egl_calls()
{
    return calls.c_str();
}

#ifndef STUB_NO_GET_ERROR
EXPORT std::int32_t eglGetError()
{
    calls += "eglGetError;";
#ifdef STUB_INIT_FAILS
    return 0x3001;
#else
    return 0x3000;
#endif
}
#endif

EXPORT const char* eglQueryString(void*, std::int32_t name)
{
    calls += "eglQueryString;";
#ifdef STUB_VENDOR_NULL
    (void)name;
    return nullptr;
#else
    return name == 0x3053 ? STUB_VENDOR : "";
#endif
}

#ifdef STUB_NULL_GET_DISPLAY
// Exported with the value null: the loader finds it and reports no error.
asm(".globl eglGetDisplay\n.set eglGetDisplay, 0\n");
#else
EXPORT void* eglGetDisplay(void*)
{
    calls += "eglGetDisplay;";
    return reinterpret_cast<void*>(1);
}
#endif

EXPORT unsigned eglInitialize(void*, std::int32_t*, std::int32_t*)
{
    calls += "eglInitialize;";
    return 1;
}

EXPORT unsigned eglTerminate(void*)
{
    calls += "eglTerminate;";
    return 1;
}

EXPORT void* eglCreateContext(void*, void*, void*, const std::int32_t*)
{
    calls += "eglCreateContext;";
    return reinterpret_cast<void*>(2);
}

EXPORT unsigned eglDestroyContext(void*, void*)
{
    calls += "eglDestroyContext;";
    return 1;
}

EXPORT unsigned eglMakeCurrent(void*, void*, void*, void*)
{
    calls += "eglMakeCurrent;";
    return 1;
}

#ifndef STUB_NO_WINDOW_SURFACE
EXPORT void* eglCreateWindowSurface(void*, void*, void*, const std::int32_t*)
{
    calls += "eglCreateWindowSurface;";
    return nullptr;
}
#endif

#ifdef STUB_OLD_EMULATOR
extern "C" {
__attribute__((visibility("default"))) int current_gles_version = 2;
}
#endif
