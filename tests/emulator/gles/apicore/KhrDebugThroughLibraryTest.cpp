// KHR_debug as an application sees it: through the library's exports, on a
// debug context of the machine's driver, under X.
#include "XDisplay.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>

namespace {

// Opens the emulator library at run time, looks its EGL and GL exports up by name and checks what
// the debug log and the debug callback deliver. One Exports object is shared by the whole test
// run, while the fixture builds a debug context for the ES version given as the test parameter.
// SetUp has to finish with the context current and the log drained, because the tests compare the
// complete list of texts they read back. A test posts messages through the exports and then reads
// them with drain, or receives them in a callback that writes into a local Received.
template <typename F>
F symbol(void* library, const char* name)
{
    return reinterpret_cast<F>(dlsym(library, name));
}

// The exports this test calls, looked up by name as a client library would.
struct Exports {
    // Stays null when dlopen fails, and then no pointer below is assigned. SetUp therefore checks
    // it before calling through any of them.
    void* library = nullptr;
    EGLDisplay (*getDisplay)(EGLNativeDisplayType);
    EGLBoolean (*initialize)(EGLDisplay, EGLint*, EGLint*);
    EGLBoolean (*chooseConfig)(EGLDisplay, const EGLint*, EGLConfig*, EGLint, EGLint*);
    EGLSurface (*createPbuffer)(EGLDisplay, EGLConfig, const EGLint*);
    EGLContext (*createContext)(EGLDisplay, EGLConfig, EGLContext, const EGLint*);
    EGLBoolean (*makeCurrent)(EGLDisplay, EGLSurface, EGLSurface, EGLContext);
    EGLBoolean (*destroyContext)(EGLDisplay, EGLContext);
    EGLBoolean (*bindApi)(EGLenum);
    void (*insert)(GLenum, GLenum, GLuint, GLenum, GLsizei, const GLchar*);
    // Same signature as insert but looked up under the name without the KHR suffix, so the two
    // names can be tested apart.
    void (*insertCore)(GLenum, GLenum, GLuint, GLenum, GLsizei, const GLchar*);
    GLuint (*getLog)(GLuint, GLsizei, GLenum*, GLenum*, GLuint*, GLenum*, GLsizei*, GLchar*);
    void (*callback)(GLDEBUGPROCKHR, const void*);
    void (*push)(GLenum, GLuint, GLsizei, const GLchar*);
    void (*pop)();

    Exports()
    {
        // RTLD_NOW makes an unresolved symbol fail here instead of at a later call. RTLD_LOCAL
        // keeps the library's symbols from resolving references in libraries loaded afterwards.
        library = dlopen(VORN_EMULATOR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        // The cast type comes from the field itself, so a signature is written once, in the
        // declaration above.
        getDisplay = symbol<decltype(getDisplay)>(library, "emulEGL_eglGetDisplay");
        initialize = symbol<decltype(initialize)>(library, "emulEGL_eglInitialize");
        chooseConfig = symbol<decltype(chooseConfig)>(library, "emulEGL_eglChooseConfig");
        createPbuffer = symbol<decltype(createPbuffer)>(library, "emulEGL_eglCreatePbufferSurface");
        createContext = symbol<decltype(createContext)>(library, "emulEGL_eglCreateContext");
        makeCurrent = symbol<decltype(makeCurrent)>(library, "emulEGL_eglMakeCurrent");
        destroyContext = symbol<decltype(destroyContext)>(library, "emulEGL_eglDestroyContext");
        bindApi = symbol<decltype(bindApi)>(library, "emulEGL_eglBindAPI");
        insert = symbol<decltype(insert)>(library, "emulGLESv2_glDebugMessageInsertKHR");
        insertCore = symbol<decltype(insertCore)>(library, "emulGLESv2_glDebugMessageInsert");
        getLog = symbol<decltype(getLog)>(library, "emulGLESv2_glGetDebugMessageLogKHR");
        callback = symbol<decltype(callback)>(library, "emulGLESv2_glDebugMessageCallbackKHR");
        push = symbol<decltype(push)>(library, "emulGLESv2_glPushDebugGroupKHR");
        pop = symbol<decltype(pop)>(library, "emulGLESv2_glPopDebugGroupKHR");
    }
};

Exports& exports()
{
    // Built on the first call and then reused, so the tests share one loaded library.
    static Exports e;
    return e;
}

// The parameter packs the ES version as major times ten plus minor, so 31 means ES 3.1.
struct LibraryDebugContext : ::testing::TestWithParam<int> {
    EGLDisplay display = EGL_NO_DISPLAY;
    // Keeps this value until creation succeeds. TearDown also runs after a failed assertion in
    // SetUp and uses it to tell whether there is a context to destroy.
    EGLContext context = EGL_NO_CONTEXT;

    void SetUp() override
    {
        Exports& e = exports();
        ASSERT_NE(nullptr, e.library) << dlerror();
        const std::string name = vorn::test::ensureXDisplay();
        ::Display* x = vorn::test::openXDisplay(name.c_str());
        ASSERT_NE(nullptr, x);
        display = e.getDisplay(x);
        ASSERT_EQ(EGLBoolean(EGL_TRUE), e.initialize(display, nullptr, nullptr));
        const EGLint configAttributes[] = {EGL_RED_SIZE,        8, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                           EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        ASSERT_EQ(EGLBoolean(EGL_TRUE), e.chooseConfig(display, configAttributes, &config, 1, &count));
        // At most one config was asked for, so a count of 1 means a match exists and config was
        // filled in.
        ASSERT_EQ(1, count);
        const EGLint surfaceAttributes[] = {EGL_WIDTH, 4, EGL_HEIGHT, 4, EGL_NONE};
        EGLSurface surface = e.createPbuffer(display, config, surfaceAttributes);
        e.bindApi(EGL_OPENGL_ES_API);
        // For 32 the division gives major 3 and the remainder minor 2; for 20 they give 2 and 0.
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, GetParam() / 10, EGL_CONTEXT_MINOR_VERSION,
                                            GetParam() % 10, EGL_CONTEXT_OPENGL_DEBUG, EGL_TRUE, EGL_NONE};
        context = e.createContext(display, config, EGL_NO_CONTEXT, contextAttributes);
        ASSERT_NE(EGL_NO_CONTEXT, context);
        ASSERT_EQ(EGLBoolean(EGL_TRUE), e.makeCurrent(display, surface, surface, context));
        // The first make-current posts the library's own notes; the debug
        // output was on from the context's creation.
        EXPECT_FALSE(drain().empty());
    }

    void TearDown() override
    {
        if (context != EGL_NO_CONTEXT) {
            // The context is released first, since EGL puts off destroying a context for as long
            // as it is current.
            exports().makeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            exports().destroyContext(display, context);
        }
    }

    // Fetches one message per call, which also removes it from the log, until the call returns
    // something other than 1. The reported length includes the terminating null, so "first" comes
    // back as 6 and 5 characters are kept.
    std::vector<std::string> drain()
    {
        std::vector<std::string> texts;
        char buffer[1024];
        GLsizei lengths[1];
        while (exports().getLog(1, sizeof buffer, nullptr, nullptr, nullptr, nullptr, lengths, buffer) == 1)
            texts.emplace_back(buffer, std::size_t(lengths[0] - 1));
        return texts;
    }
};

struct Received {
    std::vector<std::string> texts;
    std::thread::id thread;
};

// Here the length excludes the terminating null, unlike in drain, so it is used as it is. The
// const_cast is valid because the user pointer given at registration refers to a non-const
// Received.
void GL_APIENTRY receive(GLenum, GLenum, GLuint, GLenum, GLsizei length, const GLchar* text, const void* user)
{
    auto* received = static_cast<Received*>(const_cast<void*>(user));
    received->texts.emplace_back(text, std::size_t(length));
    received->thread = std::this_thread::get_id();
}

} // namespace

TEST_P(LibraryDebugContext, ApplicationMessagesGroupsAndCallback)
{
    Exports& e = exports();
    // A length of -1 means the text ends at its null character.
    e.insert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 1, GL_DEBUG_SEVERITY_HIGH, -1, "first");
    // An unknown source is caught inside the library: nothing is posted.
    e.insert(GL_DONT_CARE, GL_DEBUG_TYPE_MARKER, 2, GL_DEBUG_SEVERITY_HIGH, -1, "lost");
    e.push(GL_DEBUG_SOURCE_THIRD_PARTY, 3, -1, "group");
    e.insert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 4, GL_DEBUG_SEVERITY_HIGH, -1, "inside");
    // Pushing a group posts its own text. "first" is not returned while the group is open,
    // although it has not been read yet.
    EXPECT_EQ((std::vector<std::string>{"group", "inside"}), drain());
    e.pop();
    // After the pop the unread "first" is back, followed by the message of the pop itself, which
    // repeats the group's text.
    EXPECT_EQ((std::vector<std::string>{"first", "group"}), drain());

    Received received;
    e.callback(receive, &received);
    // The explicit length 3 cuts "callback" to "cal".
    e.insert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 5, GL_DEBUG_SEVERITY_HIGH, 3, "callback");
    // Unregistered before received goes out of scope, as the library would otherwise keep a
    // pointer to a dead local.
    e.callback(nullptr, nullptr);
    EXPECT_EQ(std::vector<std::string>{"cal"}, received.texts);
    EXPECT_EQ(std::this_thread::get_id(), received.thread);
    // A message handed to the callback does not also go into the log.
    EXPECT_TRUE(drain().empty());
}

TEST_P(LibraryDebugContext, CoreNameReachesTheEntryPointOnlyIn32)
{
    exports().insertCore(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 6, GL_DEBUG_SEVERITY_HIGH, -1, "core");
    // SetUp left the log empty, so any text found here comes from the call above.
    const auto texts = drain();
    if (GetParam() == 32) {
        EXPECT_EQ(std::vector<std::string>{"core"}, texts);
    } else {
        EXPECT_TRUE(texts.empty());
    }
}

// The generated suffixes are es20, es30, es31 and es32; gtest accepts only letters, digits and
// underscores in them.
INSTANTIATE_TEST_SUITE_P(Versions, LibraryDebugContext, ::testing::Values(20, 30, 31, 32),
                         [](const ::testing::TestParamInfo<int>& info) { return "es" + std::to_string(info.param); });
