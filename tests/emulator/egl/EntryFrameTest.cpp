// The EGL entry frame: every wrapper turns an exception of the
// implementation into its zero result and one FATAL record. Each case runs
// in a child process that swaps a throwing implementation in; the parent
// never opens an X connection for a child to share.
#include <gtest/gtest.h>

#include "egl/Api.h"
#include "egl/ApiProvider.h"
#include "egl_proxy/egl_proxy.h"
#include "gles/LoggingManager.h"

#include "XDisplay.h"

#include <GL/glx.h>
#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <ostream>

namespace {

// The driver only marks a context destroyed while current on the calling
// thread, and never frees it.
bool destroyedWhileCurrent = false;

} // namespace

// Stands in front of the driver's, to see what the library destroys.
extern "C" void glXDestroyContext(Display* dpy, GLXContext context)
{
    typedef void (*Destroy)(Display*, GLXContext);
    static Destroy next = reinterpret_cast<Destroy>(dlsym(RTLD_NEXT, "glXDestroyContext"));
    if (context != nullptr && context == glXGetCurrentContext())
        destroyedWhileCurrent = true;
    next(dpy, context);
}

namespace {

class ThrowingApi : public egl::Api {
public:
    EGLBoolean eglMakeCurrent(EGLDisplay, EGLSurface, EGLSurface, EGLContext) override
    {
        throw std::runtime_error("make-current broke");
    }
    const char* eglQueryString(EGLDisplay, EGLint) override { throw 42; }
    EGLint eglGetError() override { throw std::bad_alloc(); }
    EGLenum eglQueryAPI() override { throw 7; }
};

struct FrameCase {
    const char* name;
    friend void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }
    const char* verbosity;
    int (*call)(); // returns 0 when the wrapper returned its zero result
    const char* expectedText; // null: nothing printed
};

int makeCurrentCall()
{
    return EGL::eglMakeCurrent(nullptr, nullptr, nullptr, nullptr) == EGL_FALSE ? 0 : 1;
}
int queryStringCall()
{
    return EGL::eglQueryString(nullptr, EGL_VENDOR) == nullptr ? 0 : 1;
}
int getErrorCall()
{
    return EGL::eglGetError() == 0 ? 0 : 1;
}
int queryApiCall()
{
    return EGL::eglQueryAPI() == 0 ? 0 : 1;
}

const FrameCase* currentCase = nullptr;

int runCase(void*)
{
    setenv("VORN_EMULATOR_APP_VERBOSITY", currentCase->verbosity, 1);
    LoggingManager::initialize();
    eglAPISingleton.reset(new ThrowingApi());
    const int rc = currentCase->call();
    eglAPISingleton.reset();
    return rc;
}

class EntryFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(EntryFrame, GuardsTheCallAndLogsOnce)
{
    currentCase = &GetParam();
    std::string output;
    EXPECT_EQ(0, vorn::test::runInChild(runCase, nullptr, &output)) << output;
    if (GetParam().expectedText == nullptr) {
        EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    } else {
        const size_t at = output.find(GetParam().expectedText);
        EXPECT_NE(std::string::npos, at) << output;
        EXPECT_EQ(std::string::npos, output.find("Exception", at + 1)) << "logged twice: " << output;
    }
}

const FrameCase FRAME_CASES[] = {
    {"StdException", "FATAL", makeCurrentCall, "Exception thrown in egl::IApi::eglMakeCurrent -> make-current broke"},
    {"OtherException", "FATAL", queryStringCall,
     "Exception of unexpected type thrown in egl::IApi::eglQueryString (eglQueryString 166)"},
    {"GetErrorGivesZeroNotSuccess", "FATAL", getErrorCall, "Exception thrown in egl::IApi::eglGetError -> "},
    {"QueryApiGivesZeroNotNone", "FATAL", queryApiCall,
     "Exception of unexpected type thrown in egl::IApi::eglQueryAPI"},
    {"SilentWhenOff", "OFF", makeCurrentCall, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Table, EntryFrame, ::testing::ValuesIn(FRAME_CASES),
                         [](const ::testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

int releaseTwice(void*)
{
    egl::ApiProvider::release();
    egl::ApiProvider::release();
    return eglAPISingleton ? 1 : 0;
}

// What unloading does: release every object while a context is current.
int releaseWithLiveObjects(void*)
{
    if (vorn::test::ensureXDisplay().empty())
        return 10;
    EGLDisplay dpy = EGL::eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (!EGL::eglInitialize(dpy, nullptr, nullptr))
        return 11;
    const EGLint request[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    EGL::eglChooseConfig(dpy, request, &config, 1, &count);
    const EGLint size[] = {EGL_WIDTH, 4, EGL_HEIGHT, 4, EGL_NONE};
    EGLSurface surface = EGL::eglCreatePbufferSurface(dpy, config, size);
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_NONE};
    EGLContext context = EGL::eglCreateContext(dpy, config, EGL_NO_CONTEXT, version);
    if (!EGL::eglMakeCurrent(dpy, surface, surface, context))
        return 12;
    egl::ApiProvider::release();
    if (eglAPISingleton)
        return 13;
    if (destroyedWhileCurrent || glXGetCurrentContext() != nullptr)
        return 15;
    // A later call starts a new implementation in which the old handles
    // are unknown.
    if (EGL::eglInitialize(dpy, nullptr, nullptr) != EGL_FALSE || EGL::eglGetError() != EGL_BAD_DISPLAY)
        return 14;
    return 0;
}

TEST(ApiProvider, ReleaseDropsEveryObject)
{
    std::string output;
    EXPECT_EQ(0, vorn::test::runInChild(releaseWithLiveObjects, nullptr, &output)) << output;
}

TEST(ApiProvider, ReleaseOfNothingIsHarmless)
{
    EXPECT_EQ(0, vorn::test::runInChild(releaseTwice, nullptr));
}

} // namespace
