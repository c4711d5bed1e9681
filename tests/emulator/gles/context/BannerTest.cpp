#include "ContextTestSupport.h"

#include "XDisplay.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gles::test::ScriptedDriver;

// The banner goes to standard output once per process; this program makes
// no other context, so the child is the first to print it.
int twoContextsInOneProcess(void*)
{
    ScriptedDriver driver;
    gles::test::DriverInstallation use(driver);
    gles::test::UnusedEglContext egl;
    auto first = gles::test::makeContext(egl, gles::CONTEXT_TYPE_GLES20);
    first->doOnMakeCurrent();
    auto second = gles::test::makeContext(egl, gles::CONTEXT_TYPE_GLES30);
    second->doOnMakeCurrent();
    return second->hasPreviouslyBeenMadeCurrent() ? 0 : 1;
}

TEST(FirstMakeCurrentBanner, IsPrintedOncePerProcess)
{
    std::string output;
    ASSERT_EQ(0, vorn::test::runInChild(twoContextsInOneProcess, nullptr, &output));
    EXPECT_NE(std::string::npos, output.find("GL renderer: [recording driver]\nGL vendor:[Vorn test vendor]\nGL "
                                             "version: [4.3]\nGL shading language version: [4.30]\n"));
    EXPECT_EQ(output.find("GL renderer:"), output.rfind("GL renderer:"));
}

} // namespace
