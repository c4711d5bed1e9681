// The EGL entry frame: every wrapper turns an exception of the
// implementation into its zero result and one FATAL record. Each case runs
// in a child process that swaps a throwing implementation in.
#include <gtest/gtest.h>

#include "egl/Api.h"
#include "egl/ApiProvider.h"
#include "egl_proxy/egl_proxy.h"
#include "gles/LoggingManager.h"

#include "XDisplay.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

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

TEST(ApiProvider, ReleaseOfNothingIsHarmless)
{
    EXPECT_EQ(0, vorn::test::runInChild(releaseTwice, nullptr));
}

} // namespace
