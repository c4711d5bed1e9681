/*
 * Runs a scenario against one ES driver in a child process and turns the child's printed lines
 * into a Result. run() packs its arguments into a Job for runJob, which opens the driver as a Gl,
 * makes a context current and calls the scenario. Results come back as text: "@@ " starts an
 * observation, "!! " a failure, and run() sorts the captured lines by these marks. Gl::ok must
 * hold before entry points are looked up, and makeCurrent must succeed before the scenario issues
 * GL calls.
 */
#include "NativeOracle.h"

#include "XDisplay.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstring>
#include <sstream>

namespace nativeoracle {

Gl::Gl(Driver driver) : m_driver(driver)
{
    if (driver == Driver::Library) {
        // One library object serves both interfaces, so the two handles are equal and lookup can
        // use m_egl for either kind of name.
        m_egl = m_gles = dlopen(VORN_EMULATOR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    } else {
        m_egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
        m_gles = dlopen("libGLESv2.so.2", RTLD_NOW | RTLD_LOCAL);
    }
}

Gl::~Gl() = default; // the child exits without unloading anything

void* Gl::lookup(const char* name) const
{
    const bool egl = std::strncmp(name, "egl", 3) == 0;
    if (m_driver == Driver::Library) {
        // "eglInitialize" becomes "emulEGL_eglInitialize" and "glClear" becomes
        // "emulGLESv2_glClear".
        const std::string exported = std::string(egl ? "emulEGL_" : "emulGLESv2_") + name;
        return dlsym(m_egl, exported.c_str());
    }
    if (void* found = dlsym(egl ? m_egl : m_gles, name)) {
        return found;
    }
    // Extension functions need not be exported symbols, so a name dlsym does not find is asked of
    // eglGetProcAddress. The result can be null.
    auto getProc = reinterpret_cast<void* (*)(const char*)>(dlsym(m_egl, "eglGetProcAddress"));
    return getProc != nullptr ? getProc(name) : nullptr;
}

bool Gl::makeCurrent(int version, bool debug, const SurfaceRequest& request, std::string* why)
{
    ::Display* x = vorn::test::openXDisplay(nullptr);
    if (x == nullptr) {
        *why = "no X display";
        return false;
    }
    m_display = ORACLE_GL(*this, eglGetDisplay)(reinterpret_cast<EGLNativeDisplayType>(x));
    if (m_display == EGL_NO_DISPLAY || !ORACLE_GL(*this, eglInitialize)(m_display, nullptr, nullptr)) {
        *why = "eglInitialize failed";
        return false;
    }
    ORACLE_GL(*this, eglBindAPI)(EGL_OPENGL_ES_API);
    const EGLint renderable = version >= 30 ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_ES2_BIT;
    static const EGLint usual[] = {EGL_RED_SIZE, 8, EGL_DEPTH_SIZE, 16, EGL_NONE};
    std::vector<EGLint> configAttributes = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, renderable};
    // Attributes come in name and value pairs, hence the step of 2. The terminator is not copied,
    // since it is appended once after the loop.
    for (const EGLint* a = request.configAttributes != nullptr ? request.configAttributes : usual; *a != EGL_NONE;
         a += 2) {
        configAttributes.insert(configAttributes.end(), {a[0], a[1]});
    }
    configAttributes.push_back(EGL_NONE);
    EGLConfig configs[256] = {};
    EGLint count = 0;
    if (!ORACLE_GL(*this, eglChooseConfig)(m_display, configAttributes.data(), configs, request.exactColour ? 256 : 1,
                                           &count) ||
        count == 0) {
        *why = "no pbuffer config";
        return false;
    }
    EGLConfig config = configs[0];
    // eglChooseConfig takes colour sizes as minimums, so a request for 5 bits of red may yield 8.
    // This search keeps the first config whose sizes are equal. It reads request.configAttributes
    // directly, so exactColour requires that list to be set.
    if (request.exactColour) {
        config = nullptr;
        for (EGLint i = 0; i < count && config == nullptr; ++i) {
            bool same = true;
            for (const EGLint* a = request.configAttributes; *a != EGL_NONE; a += 2) {
                if (a[0] == EGL_RED_SIZE || a[0] == EGL_GREEN_SIZE || a[0] == EGL_BLUE_SIZE || a[0] == EGL_ALPHA_SIZE) {
                    EGLint value = -1;
                    ORACLE_GL(*this, eglGetConfigAttrib)(m_display, configs[i], a[0], &value);
                    same = same && value == a[1];
                }
            }
            if (same)
                config = configs[i];
        }
        if (config == nullptr) {
            *why = "no pbuffer config of those colour sizes";
            return false;
        }
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, request.width, EGL_HEIGHT, request.height, EGL_NONE};
    EGLSurface surface = ORACLE_GL(*this, eglCreatePbufferSurface)(m_display, config, surfaceAttributes);
    // The version is written as major times ten plus minor: 32 asks for major 3, minor 2.
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, version / 10, EGL_CONTEXT_MINOR_VERSION,
                                        version % 10, EGL_CONTEXT_OPENGL_DEBUG, debug ? EGL_TRUE : EGL_FALSE,
                                        EGL_NONE};
    EGLContext context = ORACLE_GL(*this, eglCreateContext)(m_display, config, EGL_NO_CONTEXT, contextAttributes);
    if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT ||
        !ORACLE_GL(*this, eglMakeCurrent)(m_display, surface, surface, context)) {
        *why = "no current ES " + std::to_string(version) + " context";
        return false;
    }
    // What the context set up is not what the scenario measures.
    while (ORACLE_GL(*this, glGetError)() != GL_NO_ERROR) {
    }
    return true;
}

bool Gl::hasExtension(const char* name) const
{
    const char* all = reinterpret_cast<const char*>(ORACLE_GL(*this, glGetString)(GL_EXTENSIONS));
    if (all == nullptr) {
        return false;
    }
    // Whole words are compared, because a plain substring search would also accept a name that is
    // merely the beginning of a longer one.
    std::istringstream words(all);
    std::string word;
    while (words >> word) {
        if (word == name) {
            return true;
        }
    }
    return false;
}

namespace {

struct Job {
    Driver driver;
    int version;
    bool debug;
    Scenario scenario;
    SurfaceRequest surface;
};

int runJob(void* arg)
{
    const Job& job = *static_cast<Job*>(arg);
    Gl gl(job.driver);
    if (!gl.ok()) {
        std::printf("!! %s\n", dlerror());
        return 2;
    }
    std::string why;
    if (!gl.makeCurrent(job.version, job.debug, job.surface, &why)) {
        std::printf("!! %s\n", why.c_str());
        return 2;
    }
    Observations seen;
    job.scenario(gl, seen);
    return 0;
}

} // namespace

Result run(Driver driver, int version, bool debug, Scenario scenario, const SurfaceRequest& surface)
{
    Result result;
    if (vorn::test::ensureXDisplay().empty()) {
        result.failure = "no X display";
        return result;
    }
    Job job{driver, version, debug, scenario, surface};
    std::string out;
    const int status = vorn::test::runInChild(runJob, &job, &out);
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // Lines without either mark, such as a driver's own messages, are dropped.
        if (line.rfind("@@ ", 0) == 0) {
            result.lines.push_back(line.substr(3));
        } else if (line.rfind("!! ", 0) == 0) {
            result.failure = line.substr(3);
        }
    }
    // A child that crashed printed no reason, so its status becomes the failure. A reason it did
    // print is kept, as are the lines observed before the end.
    if (status != 0 && result.failure.empty()) {
        result.failure = "child ended with status " + std::to_string(status);
    }
    return result;
}

} // namespace nativeoracle
