#pragma once
// Runs one OpenGL ES call sequence twice, each time in a forked child: once
// through the library's exports and once through the machine's own ES driver
// (the system libEGL and libGLESv2). Each run writes what it observed (return
// values, errors, queried values) as lines; the test compares the library's
// lines with the driver's.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace nativeoracle {

enum class Driver { Library, Native };

// The pbuffer a run draws on: the EGL config attributes asked for beyond the
// pbuffer and renderable bits (EGL_NONE-terminated; null for the usual red 8
// and depth 16) and the surface's size. exactColour takes the first config
// whose colour sizes are the ones asked, where EGL's order would put deeper
// colour first.
struct SurfaceRequest {
    const EGLint* configAttributes = nullptr;
    int width = 16;
    int height = 16;
    bool exactColour = false;
};

// The entry points of one driver, looked up by their ES names.
class Gl {
public:
    explicit Gl(Driver driver);
    ~Gl();
    bool ok() const { return m_egl != nullptr && m_gles != nullptr; }
    void* lookup(const char* name) const;
    template <typename F>
    F fn(const char* name) const
    {
        return reinterpret_cast<F>(lookup(name));
    }
    // Makes a context of the version current on a pbuffer of the X display;
    // debug asks for a debug context.
    bool makeCurrent(int version, bool debug, std::string* why) { return makeCurrent(version, debug, {}, why); }
    bool makeCurrent(int version, bool debug, const SurfaceRequest& surface, std::string* why);
    bool hasExtension(const char* name) const;

private:
    Driver m_driver;
    void* m_egl = nullptr;
    void* m_gles = nullptr;
    EGLDisplay m_display = EGL_NO_DISPLAY;
};

// Calls an ES entry point of `gl` by its name, typed by its declaration in
// the system headers.
#define ORACLE_GL(gl, name) (gl).fn<decltype(&::name)>(#name)

// Lines observed by a run, written by the child and read by the parent.
class Observations {
public:
    void add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char text[512];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        std::printf("@@ %s\n", text);
    }
};

using Scenario = void (*)(Gl& gl, Observations& seen);

struct Result {
    std::string failure; // empty when the run got a context and finished
    std::vector<std::string> lines;
};

// Runs the scenario on a context of the version made through the driver.
Result run(Driver driver, int version, bool debug, Scenario scenario, const SurfaceRequest& surface = {});

} // namespace nativeoracle
