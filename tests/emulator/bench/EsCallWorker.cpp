// One side of the ES call table: an application linked with -lEGL -lGLESv2
// whose libraries come from LD_LIBRARY_PATH (the package's or the system's).
// Driven by vorn_bench_es_calls over stdin/stdout:
//   -> "lib <libEGL path>\t<libGLESv2 path>", "renderer <text>",
//      "row <name>\t<ok|why not>" per row, "ready"
//   <- "run <row> <iterations>"  -> "ns <per iteration> err <hex>"
//   <- "quit"
#define _GNU_SOURCE 1
#include "EsCallRows.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <string>

namespace {

// Answers timing requests for a table of GL call loops, one text line in and one out. At startup
// it reports which libraries it was loaded with, makes an ES context current, and tries each row's
// setup once to learn whether the row can run. It then waits for commands until "quit" or end of
// input. Rows share that single context, so setup is repeated and pending GL errors are drained
// before each timed loop.
double nowNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

// dladdr finds the loaded object containing the address, and so names the file the loader really
// picked.
const char* libraryOf(const void* symbol)
{
    Dl_info info;
    return dladdr(symbol, &info) && info.dli_fname ? info.dli_fname : "?";
}

// Returns null on success, otherwise the reason. The display, surface and context are left open on
// success, as the rows need them current until the process ends.
const char* makeContextCurrent()
{
    Display* x = XOpenDisplay(nullptr);
    if (!x)
        return "no X display";
    EGLDisplay display = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(x));
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_ES_API))
        return "eglInitialize failed";
    // ES 3 when the configs offer it, so rows may use ES 3 calls; else ES 2.
    for (EGLint version : {3, 2}) {
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                           version == 3 ? 0x40 /* ES3_BIT */ : EGL_OPENGL_ES2_BIT,
                                           EGL_RED_SIZE, 8, EGL_NONE};
        EGLConfig config;
        EGLint count = 0;
        // No matching config for version 3 moves on to version 2, as does a failed surface,
        // context or make-current below.
        if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
            continue;
        const EGLint size[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
        EGLSurface surface = eglCreatePbufferSurface(display, config, size);
        const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, version, EGL_NONE};
        EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
        if (surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT &&
            eglMakeCurrent(display, surface, surface, context))
            return nullptr;
    }
    return "no ES context";
}

} // namespace

int main()
{
    // Stdout is a pipe here and would be fully buffered by default. Line buffering sends each
    // reply at its newline, while the parent is blocked waiting for it.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("lib %s\t%s\n", libraryOf(reinterpret_cast<void*>(&eglGetDisplay)),
                libraryOf(reinterpret_cast<void*>(&glGetError)));
    if (const char* failure = makeContextCurrent()) {
        std::printf("fail %s\n", failure);
        return 1;
    }
    std::printf("renderer %s | %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    int count = 0;
    const vorn::bench::Row* table = vorn::bench::rows(&count);
    for (int i = 0; i < count; ++i) {
        const char* why = table[i].setup ? table[i].setup() : nullptr;
        // Errors raised by setup are discarded, so they can't be charged to a row later.
        while (glGetError() != GL_NO_ERROR) {
        }
        std::printf("row %s\t%s\n", table[i].name, why ? why : "ok");
    }
    std::printf("ready\n");

    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        int row = 0;
        long iterations = 0;
        // The row is checked against the table before it is used as an index, and a positive count
        // keeps the division below valid.
        if (std::sscanf(line, "run %d %ld", &row, &iterations) == 2 && row >= 0 && row < count && iterations > 0) {
            // Other rows may have run since the last request and changed the context's state. This
            // stays outside the timed span.
            if (table[row].setup)
                table[row].setup();
            while (glGetError() != GL_NO_ERROR) {
            }
            const double start = nowNs();
            table[row].loop(iterations);
            const double perIteration = (nowNs() - start) / static_cast<double>(iterations);
            // The clock has already been read, so glGetError isn't part of the time. It reports
            // one pending error, in hex without a prefix.
            std::printf("ns %.3f err %x\n", perIteration, glGetError());
        } else if (std::strncmp(line, "quit", 4) == 0) {
            break;
        } else {
            // The parent's parser looks for "ns", so this line counts as a failed run there.
            std::printf("fail bad command\n");
        }
    }
    return 0;
}
