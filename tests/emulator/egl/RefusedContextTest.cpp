// A desktop driver that refuses the requested context version with an X
// error. The test executable puts its own glXGetProcAddressARB in front of
// the driver's so that glXCreateContextAttribsARB can refuse on demand.
#include "EglTestSupport.h"

#include <GL/glx.h>
#include <GL/glxext.h>
#include <dlfcn.h>

#include <ostream>

namespace {

bool refuse = false;
int refusals = 0;
PFNGLXCREATECONTEXTATTRIBSARBPROC realCreate = nullptr;

GLXContext refusingCreate(::Display* dpy, GLXFBConfig config, GLXContext share, Bool direct, const int* attributes)
{
    if (!refuse)
        return realCreate(dpy, config, share, direct, attributes);
    // What a driver does with a version it cannot give: an X error (here
    // one that has an EGL meaning of its own) and no context.
    XMapWindow(dpy, 0x3fffff0);
    ++refusals;
    return nullptr;
}

} // namespace

extern "C" __GLXextFuncPtr glXGetProcAddressARB(const GLubyte* name)
{
    typedef __GLXextFuncPtr (*Lookup)(const GLubyte*);
    static Lookup next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "glXGetProcAddressARB"));
    __GLXextFuncPtr found = next(name);
    if (std::string(reinterpret_cast<const char*>(name)) == "glXCreateContextAttribsARB") {
        realCreate = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(found);
        return reinterpret_cast<__GLXextFuncPtr>(&refusingCreate);
    }
    return found;
}

namespace {

using egltest::EglTest;

struct RefusalCase {
    const char* name;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
    bool refuse;
    bool robust;
    bool made;      // a context results (the fallback rescues non-robust ones)
    EGLint error;   // the thread's error afterwards
};

class RefusedContext : public EglTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedContext, LeavesTheThreadsErrorToTheCaller)
{
    const RefusalCase& c = GetParam();
    EGLConfig config = egltest::allSurfacesConfig(dpy);
    EGL::eglBindAPI(0); // a pending EGL_BAD_PARAMETER
    refuse = c.refuse;
    refusals = 0;
    const EGLint list[] = {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_CONTEXT_OPENGL_ROBUST_ACCESS, c.robust ? 1 : 0, EGL_NONE};
    EGLContext context = EGL::eglCreateContext(dpy, config, EGL_NO_CONTEXT, list);
    refuse = false;
    EXPECT_EQ(c.refuse ? 1 : 0, refusals);
    EXPECT_EQ(c.made, context != EGL_NO_CONTEXT);
    EXPECT_EQ(c.error, EGL::eglGetError());
    if (context != EGL_NO_CONTEXT)
        EGL::eglDestroyContext(dpy, context);
}

const RefusalCase REFUSAL_CASES[] = {
    {"AcceptedKeepsThePendingError", false, false, true, EGL_BAD_PARAMETER},
    {"RefusedFallsBackAndKeepsThePendingError", true, false, true, EGL_BAD_PARAMETER},
    {"RefusedRobustFailsWithAllocNotTheXError", true, true, false, EGL_BAD_ALLOC},
};

INSTANTIATE_TEST_SUITE_P(Table, RefusedContext, ::testing::ValuesIn(REFUSAL_CASES),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

} // namespace
