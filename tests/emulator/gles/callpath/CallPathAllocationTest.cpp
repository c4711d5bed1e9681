// An OpenGL ES call with tracing off allocates nothing: every malloc of the
// calling thread is counted around a loop of calls on a real context, in a
// child process so the replaced allocator sees only this one context.
#include <gtest/gtest.h>

#include "egl_proxy/egl_proxy.h"
#include "gles/LoggingManager.h"
#include "gles3x_proxy/gles3x_proxy.h"

#include "XDisplay.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include "Skip.h"

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);

namespace {
// Only the counting thread counts: the desktop driver's own threads allocate
// as they please. Plain thread-locals of the executable need no allocation.
thread_local bool t_counting = false;
thread_local long t_allocations = 0;

inline void noteAllocation()
{
    if (t_counting)
        ++t_allocations;
}
} // namespace

// Replacing malloc catches operator new as well (it allocates through malloc)
// and every allocation of the libraries the process loads.
extern "C" void* malloc(size_t size)
{
    noteAllocation();
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* pointer, size_t size)
{
    noteAllocation();
    return __libc_realloc(pointer, size);
}
extern "C" void* memalign(size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}
extern "C" int posix_memalign(void** out, size_t alignment, size_t size)
{
    noteAllocation();
    *out = __libc_memalign(alignment, size);
    return *out ? 0 : 12; // ENOMEM
}
extern "C" void* aligned_alloc(size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}

namespace {

struct CallCase {
    const char* name;
    void (*call)();
};

const CallCase CALL_CASES[] = {
    {"GetError", [] { GLES::glGetError(); }},
    {"EnableDisableDesktopCapability",
     [] {
         GLES::glEnable(GL_BLEND);
         GLES::glDisable(GL_BLEND);
     }},
    {"IsEnabled", [] { GLES::glIsEnabled(GL_BLEND); }},
    {"GetString", [] { GLES::glGetString(GL_VERSION); }},
};

const CallCase* currentCase = nullptr;

// Exit status: 0 no allocation; 1 allocations (count on stdout); 2 and up
// set-up failures.
int countAllocations(void*)
{
    unsetenv("VORN_EMULATOR_APP_VERBOSITY");
    unsetenv("VORN_EMULATOR_GL_VERBOSITY");
    LoggingManager::initialize();
    // A set-up that fails says at which step and with what, so that a rare
    // failure can be told apart from a fault of the calls counted.
    const char* const name = std::getenv("DISPLAY");
    EGLDisplay display = EGL::eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY) {
        std::printf("eglGetDisplay found no display on DISPLAY=%s\n", name ? name : "(unset)");
        return 2;
    }
    if (!EGL::eglInitialize(display, nullptr, nullptr)) {
        std::printf("eglInitialize failed with 0x%x on DISPLAY=%s\n", unsigned(EGL::eglGetError()),
                    name ? name : "(unset)");
        return 2;
    }
    const EGLint request[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!EGL::eglChooseConfig(display, request, &config, 1, &count) || count < 1) {
        std::printf("eglChooseConfig found %d configurations (error 0x%x)\n", int(count), unsigned(EGL::eglGetError()));
        return 3;
    }
    const EGLint size[] = {EGL_WIDTH, 4, EGL_HEIGHT, 4, EGL_NONE};
    EGLSurface surface = EGL::eglCreatePbufferSurface(display, config, size);
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = EGL::eglCreateContext(display, config, EGL_NO_CONTEXT, version);
    if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT ||
        !EGL::eglMakeCurrent(display, surface, surface, context)) {
        std::printf("no current context (error 0x%x)\n", unsigned(EGL::eglGetError()));
        return 4;
    }

    // The first calls may build what is kept for later ones.
    for (int i = 0; i < 16; ++i)
        currentCase->call();
    GLES::glGetError();
    t_counting = true;
    for (int i = 0; i < 1000; ++i)
        currentCase->call();
    t_counting = false;
    std::printf("%ld allocations in 1000 calls\n", t_allocations);
    std::fflush(stdout);
    return t_allocations == 0 ? 0 : 1;
}

class CallPathAllocation : public ::testing::TestWithParam<CallCase> {};

TEST_P(CallPathAllocation, NoneWithTracingOff)
{
    if (vorn::test::ensureXDisplay().empty())
        VORN_SKIP_OR_FAIL("no X display");
    currentCase = &GetParam();
    std::string output;
    EXPECT_EQ(0, vorn::test::runInChild(countAllocations, nullptr, &output)) << output;
}

INSTANTIATE_TEST_SUITE_P(Calls, CallPathAllocation, ::testing::ValuesIn(CALL_CASES),
                         [](const ::testing::TestParamInfo<CallCase>& info) { return info.param.name; });

// The counter itself works: a call that does allocate is seen.
int countOneAllocation(void*)
{
    t_counting = true;
    void* volatile p = malloc(24);
    std::string* volatile s = new std::string(100, 'x');
    t_counting = false;
    free(p);
    delete s;
    return t_allocations >= 2 ? 0 : 1;
}

TEST(CallPathAllocationCounter, SeesMallocAndNew)
{
    EXPECT_EQ(0, vorn::test::runInChild(countOneAllocation, nullptr));
}

} // namespace
