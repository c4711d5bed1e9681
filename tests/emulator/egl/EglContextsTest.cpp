// Contexts: versions, attributes, binding to threads and surfaces.
#include "EglTestSupport.h"

#include "egl/ApiProvider.h"
#include "egl/Context.h"
#include "egl/IApi.h"
#include "gles/IGlesContext.h"
#include "gles/khrdebug/DebugOutput.h"

#include <GL/glx.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <ostream>

namespace {

using egltest::EglTest;

// These tests make contexts through the EGL entry points and check the handles, errors and thread
// bindings that come back. Two tables drive the parameterized suites: one pairs ES versions with
// the desktop GL beneath them, the other pairs attribute lists with the error each must give. The
// remaining tests bind pbuffers and contexts on the main thread and on helper threads, and look
// behind a handle through ApiProvider where EGL itself has no query. Pending errors are per thread
// and are cleared by reading, so the place of each eglGetError call matters.
typedef void (*GetIntegerv)(unsigned int, int*);

// Looks the function up through GLX, so it asks the desktop driver and not the ES layer on top of
// it. The answers describe whichever context is current on the calling thread, so call it only
// after eglMakeCurrent has succeeded.
GetIntegerv desktopGetIntegerv()
{
    return reinterpret_cast<GetIntegerv>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glGetIntegerv")));
}

struct VersionCase {
    const char* name;
    // googletest finds this friend by argument-dependent lookup and prints the row's name in
    // reports instead of dumping the raw bytes of the struct.
    friend void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }
    EGLint major, minor;
    EGLint reportedMajor, reportedMinor;
    // A lower bound, not an exact match: for 43, a desktop context of version 4.6 gives 4 * 10 + 6
    // = 46 and passes, while 4.2 gives 42 and fails.
    int desktopLevel;    // major * 10 + minor, at least
    bool compatibility;  // the compatibility profile is asked for
};

class ContextVersion : public EglTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(ContextVersion, RunsOnTheDesktopVersionOfItsType)
{
    const VersionCase& c = GetParam();
    EGLConfig config = egltest::allSurfacesConfig(dpy);
    EGLContext context = egltest::makeContext(dpy, config, c.major, c.minor);
    ASSERT_NE(EGL_NO_CONTEXT, context) << std::hex << EGL::eglGetError();
    // One variable takes every query result in turn, so each value has to be checked before the
    // next query overwrites it.
    EGLint value = 0;
    EXPECT_EQ(EGL_TRUE, EGL::eglQueryContext(dpy, context, EGL_CONTEXT_CLIENT_VERSION, &value));
    EXPECT_EQ(c.reportedMajor, value);
    EXPECT_EQ(EGL_TRUE, EGL::eglQueryContext(dpy, context, EGL_CONTEXT_MINOR_VERSION_KHR, &value));
    EXPECT_EQ(c.reportedMinor, value);
    EXPECT_EQ(EGL_TRUE, EGL::eglQueryContext(dpy, context, EGL_CONTEXT_CLIENT_TYPE, &value));
    EXPECT_EQ(EGL_OPENGL_ES_API, value);
    // The render buffer depends on the bound surface. Before the context is current there is none,
    // so the answer is EGL_NONE; the same query is repeated once the pbuffer is bound and must
    // then give EGL_BACK_BUFFER.
    EXPECT_EQ(EGL_TRUE, EGL::eglQueryContext(dpy, context, EGL_RENDER_BUFFER, &value));
    EXPECT_EQ(EGL_NONE, value);

    EGLSurface pbuffer = egltest::makePbuffer(dpy, config);
    // The desktop queries below need a current context, so a failure here has to end the test and
    // not merely be noted.
    ASSERT_EQ(EGL_TRUE, EGL::eglMakeCurrent(dpy, pbuffer, pbuffer, context)) << std::hex << EGL::eglGetError();
    int major = 0, minor = 0, profile = 0;
    desktopGetIntegerv()(0x821B /* GL_MAJOR_VERSION */, &major);
    desktopGetIntegerv()(0x821C /* GL_MINOR_VERSION */, &minor);
    // Profiles arrived with desktop GL 3.2. On an older context this query is an error and leaves
    // profile at 0, which is harmless for the Es20 row because it doesn't look at the mask.
    desktopGetIntegerv()(0x9126 /* GL_CONTEXT_PROFILE_MASK */, &profile);
    EXPECT_GE(major * 10 + minor, c.desktopLevel);
    // Bit 0x2 of the mask is the compatibility profile bit; a core context has 0x1 set instead.
    // Only rows that ask for the compatibility profile test it.
    if (c.compatibility)
        EXPECT_TRUE(profile & 0x2) << "profile mask " << profile;
    EXPECT_EQ(EGL_TRUE, EGL::eglQueryContext(dpy, context, EGL_RENDER_BUFFER, &value));
    EXPECT_EQ(EGL_BACK_BUFFER, value);
    EXPECT_EQ(context, EGL::eglGetCurrentContext());
    EXPECT_EQ(dpy, EGL::eglGetCurrentDisplay());
    EXPECT_EQ(pbuffer, EGL::eglGetCurrentSurface(EGL_DRAW));
    EXPECT_EQ(pbuffer, EGL::eglGetCurrentSurface(EGL_READ));

    // Unbinding comes before the two destroy calls because EGL puts off the destruction of a
    // surface or context that is still current.
    EXPECT_EQ(EGL_TRUE, EGL::eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
    EXPECT_EQ(EGL_NO_CONTEXT, EGL::eglGetCurrentContext());
    EXPECT_EQ(EGL_TRUE, EGL::eglDestroySurface(dpy, pbuffer));
    EXPECT_EQ(EGL_TRUE, EGL::eglDestroyContext(dpy, context));
    // A successful call doesn't clear an earlier error, so this single read at the end covers the
    // EGL calls made since the test began.
    EXPECT_EQ(EGL_SUCCESS, EGL::eglGetError());
}

const VersionCase VERSION_CASES[] = {
    {"Es20", 2, 0, 2, 0, 30, false},
    {"Es30", 3, 0, 3, 0, 33, true},
    {"Es31", 3, 1, 3, 1, 43, true},
    {"Es32", 3, 2, 3, 2, 43, true},
};

INSTANTIATE_TEST_SUITE_P(Table, ContextVersion, ::testing::ValuesIn(VERSION_CASES),
                         [](const ::testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

struct AttributeCase {
    const char* name;
    friend void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.name; }
    // An empty list and a list holding only EGL_NONE are different inputs to eglCreateContext;
    // this table can express only the null pointer, through the empty vector.
    std::vector<EGLint> list; // without the closing EGL_NONE; empty: a null list
    EGLint error;             // EGL_SUCCESS: the context is made
};

class ContextAttributes : public EglTest, public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(ContextAttributes, AreAcceptedOrRefusedWithTheirError)
{
    const AttributeCase& c = GetParam();
    // The parameter is const and shared by the suite, so the terminator is added to a copy.
    std::vector<EGLint> list = c.list;
    list.push_back(EGL_NONE);
    EGLContext context = EGL::eglCreateContext(dpy, egltest::allSurfacesConfig(dpy), EGL_NO_CONTEXT,
                                               c.list.empty() ? nullptr : list.data());
    // Read right after the creation, before any other EGL call can put its own error in place of
    // this one.
    EXPECT_EQ(c.error, EGL::eglGetError());
    // Ties the handle to the error in both directions: success must return a context, and a
    // refusal must return EGL_NO_CONTEXT.
    EXPECT_EQ(c.error == EGL_SUCCESS, context != EGL_NO_CONTEXT);
    if (context != EGL_NO_CONTEXT)
        EGL::eglDestroyContext(dpy, context);
}

// A null list and an explicit version 1 both fail, but with different errors. Flag value 0x5 is
// the debug bit 0x1 plus the robust access bit 0x4, and is accepted, while 0x2 and 0x8 are
// refused. In the last row version 1 alone would give EGL_BAD_CONFIG, so success proves that the
// second entry replaced the first.
const AttributeCase ATTRIBUTE_CASES[] = {
    {"NullListAsksForNoVersion", {}, EGL_BAD_MATCH},
    {"Version1", {EGL_CONTEXT_CLIENT_VERSION, 1}, EGL_BAD_CONFIG},
    {"Version11", {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_CONTEXT_MINOR_VERSION_KHR, 1}, EGL_BAD_CONFIG},
    {"Version21", {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_CONTEXT_MINOR_VERSION_KHR, 1}, EGL_BAD_MATCH},
    {"Version33", {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_CONTEXT_MINOR_VERSION_KHR, 3}, EGL_BAD_MATCH},
    {"Version4", {EGL_CONTEXT_CLIENT_VERSION, 4}, EGL_BAD_MATCH},
    {"ForwardCompatibleFlag", {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_CONTEXT_FLAGS_KHR, 0x2}, EGL_BAD_ATTRIBUTE},
    {"UnknownFlag", {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_CONTEXT_FLAGS_KHR, 0x8}, EGL_BAD_ATTRIBUTE},
    {"DebugNotBoolean", {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_CONTEXT_OPENGL_DEBUG, 2}, EGL_BAD_ATTRIBUTE},
    {"UnknownAttribute", {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_RED_SIZE, 8}, EGL_BAD_ATTRIBUTE},
    {"DebugAndRobustFlags", {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_CONTEXT_FLAGS_KHR, 0x5}, EGL_SUCCESS},
    {"LaterVersionWins", {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_CONTEXT_CLIENT_VERSION, 2}, EGL_SUCCESS},
};

INSTANTIATE_TEST_SUITE_P(Table, ContextAttributes, ::testing::ValuesIn(ATTRIBUTE_CASES),
                         [](const ::testing::TestParamInfo<AttributeCase>& info) { return info.param.name; });

// Debug output can be requested by a flag bit or by an attribute of its own, and both must lead to
// the same switch in the GLES context. The robust bit alone must leave it off, which shows that
// the flags are tested bit by bit and not just for being nonzero.
TEST_F(EglTest, DebugRequestsSwitchOnDebugOutput)
{
    struct Case {
        const char* name;
        std::vector<EGLint> list;
        bool debug;
    } cases[] = {
        {"Plain", {EGL_CONTEXT_CLIENT_VERSION, 3}, false},
        {"DebugFlagBit", {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_CONTEXT_FLAGS_KHR, 0x1}, true},
        {"DebugAttribute", {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_CONTEXT_OPENGL_DEBUG, 1}, true},
        {"RobustOnly", {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_CONTEXT_FLAGS_KHR, 0x4}, false},
    };
    // The rows are taken by non-const reference because the closing EGL_NONE is appended to the
    // list in place.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.list.push_back(EGL_NONE);
        EGLContext handle =
            EGL::eglCreateContext(dpy, egltest::allSurfacesConfig(dpy), EGL_NO_CONTEXT, c.list.data());
        ASSERT_NE(EGL_NO_CONTEXT, handle);
        // EGL has no query for this state, so the handle is turned into the implementation's
        // object and its filter control is asked directly.
        auto context = egl::ApiProvider::instance()->getContextObjectFor(handle);
        ASSERT_TRUE(context);
        EXPECT_EQ(c.debug, context->getGLESContext().filterControl().isEnabled());
        EGL::eglDestroyContext(dpy, handle);
    }
}

// The context that shares asks for ES 2 while the first one is ES 3, so the test also shows that a
// share group may span versions. A third context made without a share argument serves as the
// counterexample.
TEST_F(EglTest, ASharedContextJoinsTheShareGroup)
{
    EGLConfig config = egltest::allSurfacesConfig(dpy);
    EGLContext first = egltest::makeContext(dpy, config, 3);
    const EGLint es2[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext sharing = EGL::eglCreateContext(dpy, config, first, es2);
    EGLContext alone = egltest::makeContext(dpy, config, 3);
    ASSERT_NE(EGL_NO_CONTEXT, sharing);
    egl::IApi* api = egl::ApiProvider::instance();
    const gles::IGlesContext& a = api->getContextObjectFor(first)->getGLESContext();
    EXPECT_TRUE(a.isCompatibleContext(api->getContextObjectFor(sharing)->getGLESContext()));
    EXPECT_FALSE(a.isCompatibleContext(api->getContextObjectFor(alone)->getGLESContext()));
    // Sharing must not pass on the version: the second context keeps the ES 2 type it asked for,
    // although the first is ES 3.
    EXPECT_EQ(gles::CONTEXT_TYPE_GLES20, api->getContextObjectFor(sharing)->getGLESContext().getType());
    for (EGLContext c : {sharing, first, alone})
        EXPECT_EQ(EGL_TRUE, EGL::eglDestroyContext(dpy, c));
}

// The foreign context is valid, only on the wrong display. As a share context it gives
// EGL_BAD_MATCH, but as the context to make current it gives EGL_BAD_CONTEXT, so the two calls
// must not be given one common check.
TEST_F(EglTest, ShareContextOfAnotherDisplayIsAMismatch)
{
    ::Display* other = egltest::openUnderAnotherName();
    ASSERT_NE(nullptr, other);
    EGLDisplay second = EGL::eglGetDisplay(other);
    ASSERT_EQ(EGL_TRUE, EGL::eglInitialize(second, nullptr, nullptr));
    EGLContext foreign = egltest::makeContext(second, egltest::allSurfacesConfig(second), 2);
    ASSERT_NE(EGL_NO_CONTEXT, foreign);
    EGLConfig config = egltest::allSurfacesConfig(dpy);
    const EGLint list[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EXPECT_EQ(EGL_NO_CONTEXT, EGL::eglCreateContext(dpy, config, foreign, list));
    EXPECT_EQ(EGL_BAD_MATCH, EGL::eglGetError());
    EGLSurface pbuffer = egltest::makePbuffer(dpy, config);
    EXPECT_EQ(EGL_FALSE, EGL::eglMakeCurrent(dpy, pbuffer, pbuffer, foreign));
    EXPECT_EQ(EGL_BAD_CONTEXT, EGL::eglGetError());
    EGL::eglDestroySurface(dpy, pbuffer);
    // Terminating the second display also gives up the foreign context, which is why that one
    // isn't destroyed separately. It's done while the X connection is still open.
    EGL::eglTerminate(second);
    XCloseDisplay(other);
}

// Runs in three stages: the main thread holds the context and another thread is refused, the main
// thread may bind it again, and after eglReleaseThread another thread succeeds.
TEST_F(EglTest, AContextIsCurrentOnOneThreadAtATime)
{
    EGLConfig config = egltest::allSurfacesConfig(dpy);
    EGLContext context = egltest::makeContext(dpy, config, 3);
    EGLSurface mine = egltest::makePbuffer(dpy, config);
    EGLSurface theirs = egltest::makePbuffer(dpy, config);
    ASSERT_EQ(EGL_TRUE, EGL::eglMakeCurrent(dpy, mine, mine, context));

    // Starts as EGL_TRUE, the opposite of the expected result, so the check can't pass unless the
    // lambda has written to it.
    EGLBoolean otherResult = EGL_TRUE;
    EGLint otherError = 0, surfaceError = 0;
    egltest::onOtherThread([&] {
        otherResult = EGL::eglMakeCurrent(dpy, theirs, theirs, context);
        // Reading also clears the error, so surfaceError below can only come from the second
        // eglMakeCurrent.
        otherError = EGL::eglGetError();
        // A surface in use by this thread's context is refused as well.
        EGLContext own = egltest::makeContext(dpy, config, 2);
        // The context is new and the draw surface is free; only the read surface is bound on the
        // main thread. One busy surface is therefore enough for EGL_BAD_ACCESS, even when it is
        // used just for reading.
        EGL::eglMakeCurrent(dpy, theirs, mine, own);
        surfaceError = EGL::eglGetError();
        EGL::eglDestroyContext(dpy, own);
        EGL::eglReleaseThread();
    });
    EXPECT_EQ(EGL_FALSE, otherResult);
    EXPECT_EQ(EGL_BAD_ACCESS, otherError);
    EXPECT_EQ(EGL_BAD_ACCESS, surfaceError);
    // On its own thread the context can be made current again.
    EXPECT_EQ(EGL_TRUE, EGL::eglMakeCurrent(dpy, mine, mine, context));

    // Releasing the thread also unbinds its context and surfaces, with no separate eglMakeCurrent
    // to EGL_NO_CONTEXT. The next thread's success depends on this.
    EXPECT_EQ(EGL_TRUE, EGL::eglReleaseThread());
    egltest::onOtherThread([&] {
        otherResult = EGL::eglMakeCurrent(dpy, theirs, theirs, context);
        // Without this the helper would end with the context still current, and the case of a
        // thread ending in that state has its own test.
        EGL::eglReleaseThread();
    });
    EXPECT_EQ(EGL_TRUE, otherResult);
    EGL::eglDestroySurface(dpy, mine);
    EGL::eglDestroySurface(dpy, theirs);
    EGL::eglDestroyContext(dpy, context);
}

// A thread that ends with a context current gives it up: it may be made
// current elsewhere, and a later thread that gets the same thread id does
// not inherit it.
TEST_F(EglTest, AnEndedThreadLeavesNoCurrentContextBehind)
{
    EGLConfig config = egltest::allSurfacesConfig(dpy);
    EGLContext context = egltest::makeContext(dpy, config, 2);
    EGLSurface surface = egltest::makePbuffer(dpy, config);
    EGLBoolean made = EGL_FALSE;
    // The lambda deliberately ends without unbinding or eglReleaseThread, so the cleanup has to
    // come from the end of the thread itself.
    egltest::onOtherThread([&] {
        made = EGL::eglMakeCurrent(dpy, surface, surface, context);
        EGL::eglBindAPI(0); // leaves a pending error too
    });
    ASSERT_EQ(EGL_TRUE, made);
    // A nonzero dummy handle, so that EGL_NO_CONTEXT below can only have been written by the
    // second thread.
    EGLContext inherited = reinterpret_cast<EGLContext>(1);
    EGLint inheritedError = 0;
    egltest::onOtherThread([&] {
        inherited = EGL::eglGetCurrentContext();
        inheritedError = EGL::eglGetError();
    });
    EXPECT_EQ(EGL_NO_CONTEXT, inherited);
    EXPECT_EQ(EGL_SUCCESS, inheritedError);
    // Would fail with EGL_BAD_ACCESS if the ended thread still counted as the holder of the
    // context or surface.
    EXPECT_EQ(EGL_TRUE, EGL::eglMakeCurrent(dpy, surface, surface, context)) << std::hex << EGL::eglGetError();
    EGL::eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    EGL::eglDestroySurface(dpy, surface);
    EGL::eglDestroyContext(dpy, context);
}

// eglReleaseThread and eglMakeCurrent on other threads, over and over:
// the cross-thread checks read records that the releasing thread changes,
// while each thread keeps reading its own record without the store's lock.
TEST_F(EglTest, ReleaseThreadAndMakeCurrentRunSideBySide)
{
    EGLConfig config = egltest::allSurfacesConfig(dpy);
    const int THREADS = 3, ROUNDS = 40;
    std::vector<EGLContext> contexts;
    std::vector<EGLSurface> surfaces;
    // Each thread gets a context and surface of its own, so no refusal is legitimate here: a
    // failing eglMakeCurrent means that one thread's records disturbed another's.
    for (int i = 0; i < THREADS; ++i) {
        contexts.push_back(egltest::makeContext(dpy, config, 2));
        surfaces.push_back(egltest::makePbuffer(dpy, config));
    }
    // Atomic because the threads may count at the same moment. With 3 threads, 40 rounds and 4
    // checks per round it could reach 480.
    std::atomic<int> failures(0);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while earlier threads are already
    // running. Everything else is captured by reference and stays alive because the threads are
    // joined before the function leaves.
    for (int i = 0; i < THREADS; ++i)
        threads.emplace_back([&, i] {
            for (int r = 0; r < ROUNDS; ++r) {
                if (EGL::eglMakeCurrent(dpy, surfaces[i], surfaces[i], contexts[i]) != EGL_TRUE)
                    ++failures;
                if (EGL::eglGetCurrentContext() != contexts[i] || EGL::eglGetCurrentSurface(EGL_DRAW) != surfaces[i])
                    ++failures;
                if (EGL::eglReleaseThread() != EGL_TRUE)
                    ++failures;
                // After the release the thread must look like one that never used EGL: no current
                // context and no pending error.
                if (EGL::eglGetCurrentContext() != EGL_NO_CONTEXT || EGL::eglGetError() != EGL_SUCCESS)
                    ++failures;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(0, failures.load());
    for (int i = 0; i < THREADS; ++i) {
        EGL::eglDestroySurface(dpy, surfaces[i]);
        EGL::eglDestroyContext(dpy, contexts[i]);
    }
}

// Destroying a current context or surface succeeds at once, but the objects live on until they are
// unbound. Meanwhile the handles are still reported as current, yet the surface handle is already
// refused by calls that look it up.
TEST_F(EglTest, DestroyedCurrentContextStaysUsableUntilReleased)
{
    EGLConfig config = egltest::allSurfacesConfig(dpy);
    EGLContext context = egltest::makeContext(dpy, config, 2);
    EGLSurface surface = egltest::makePbuffer(dpy, config);
    ASSERT_EQ(EGL_TRUE, EGL::eglMakeCurrent(dpy, surface, surface, context));
    EXPECT_EQ(EGL_TRUE, EGL::eglDestroyContext(dpy, context));
    EXPECT_EQ(EGL_TRUE, EGL::eglDestroySurface(dpy, surface));
    EXPECT_EQ(context, EGL::eglGetCurrentContext());
    EXPECT_EQ(surface, EGL::eglGetCurrentSurface(EGL_DRAW));
    EGLint value;
    EXPECT_EQ(EGL_FALSE, EGL::eglQuerySurface(dpy, surface, EGL_WIDTH, &value));
    EXPECT_EQ(EGL_BAD_SURFACE, EGL::eglGetError());
    // 0x1234 is neither EGL_DRAW nor EGL_READ. The null result alone could also mean that nothing
    // is bound, so the error is needed to tell the two apart.
    EXPECT_EQ(EGL_NO_SURFACE, EGL::eglGetCurrentSurface(0x1234));
    EXPECT_EQ(EGL_BAD_PARAMETER, EGL::eglGetError());
    // Drops the last use of both objects. No destroy calls follow because both handles were
    // already given up above.
    EXPECT_EQ(EGL_TRUE, EGL::eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
    EXPECT_EQ(EGL_NO_CONTEXT, EGL::eglGetCurrentContext());
}

} // namespace
