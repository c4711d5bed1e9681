// The proxies over the machine's real desktop GL library and a real context.
#include "gl_error_proxy/GLErrorProxy.h"
#include "gl_error_proxy/GLErrorProxyInline.h"
#include "gl_native_proxy/GLNativeProxy.h"
#include "gles/ErrorStack.h"
#include "gles/Imports.h"
#include "gles/LoggingManager.h"
#include "platform/SharedLibrary.h"

#include "LogCapture.h"
#include <gtest/gtest.h>

#include "GLXContextFixture.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

namespace {

// Holds a native interface to the system library and an error proxy that reports into slot. The
// slot is declared before the proxy, so it also outlives it when the fixture is destroyed.
class RealDriver : public vorn::test::GLXContextTest {
protected:
    void SetUp() override
    {
        GLXContextTest::SetUp();
        // GoogleTest still calls TearDown after a skip or a fatal failure here, so errors may be
        // null there, and reset() accepts that.
        if (IsSkipped() || HasFatalFailure())
            return;
        native = gles::GLES30Imports::getNativeLibraryHandle();
        errors = std::make_unique<GLErrorProxy>(native, slot);
    }
    void TearDown() override
    {
        LoggingManager::expectedLevel = 50000;
        LoggingManager::expectedGlLevel = 50000;
        // The error proxy goes before the base class does its own teardown; native stays until the
        // fixture is destroyed.
        errors.reset();
        GLXContextTest::TearDown();
    }

    std::shared_ptr<GLApiInterface> native;
    gles::OneElementErrorStack slot;
    std::unique_ptr<GLErrorProxy> errors;
};

TEST_F(RealDriver, LibraryOffersEveryKnownVersion)
{
    for (int v : {10, 11, 12, 13, 14, 15, 20, 21, 30, 31, 32, 33, 40, 41, 42, 43, 44, 45})
        EXPECT_TRUE(native->hasVersion(v)) << v;
    // 45 is the highest version the interface knows, so 46 is refused whatever the driver
    // supports.
    EXPECT_FALSE(native->hasVersion(46));
    const char* version = reinterpret_cast<const char*>(native->glGetString(GL_VERSION));
    ASSERT_NE(nullptr, version);
    // Compares the first 27 characters, the length of the expected prefix, so whatever the driver
    // appends may vary. A driver reporting another version fails here.
    EXPECT_EQ(0, std::strncmp(version, "4.5 (Compatibility Profile)", 27)) << version;
}

TEST_F(RealDriver, VersionsAndExtensionsAreThoseWhoseEntryPointsTheLibraryExports)
{
    // Work out from the checked-in list and the loader what must be missing.
    const std::vector<int> known = {10, 11, 12, 13, 14, 15, 20, 21, 30, 31, 32, 33, 40, 41, 42, 43, 44, 45};
    platform::SharedLibrary lib(std::vector<std::string>{"libGL.so.1"});
    std::set<int> missingVersions;
    std::set<std::string> extensions, missingExtensions;
    std::ifstream list(VORN_GL_DESKTOP_LIST);
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        std::string name, req;
        // A line holds a function name followed by the versions or extensions that require it;
        // blank lines and # lines carry no data.
        if (line.empty() || line[0] == '#' || !(fields >> name))
            continue;
        const bool present = lib.getPointer(name, nullptr) != nullptr;
        while (fields >> req) {
            if (std::isdigit(static_cast<unsigned char>(req[0]))) {
                // Reads the digits at positions 0 and 2, so 3.2 becomes 3 * 10 + 2 = 32.
                const int v = (req[0] - '0') * 10 + (req[2] - '0');
                // A later version includes the earlier ones, so a missing function from 3.2 rules
                // out 32, 33 and everything from 40 to 45.
                for (int k : known)
                    if (k >= v && !present)
                        missingVersions.insert(k);
            } else {
                extensions.insert(req);
                // One absent function is enough to rule out the whole extension, even if its
                // others are present.
                if (!present)
                    missingExtensions.insert(req);
            }
        }
    }
    // Also catches a list that could not be opened: extensions would be empty, and the loop over
    // them would check nothing.
    ASSERT_EQ(10u, extensions.size());
    for (int v : known)
        EXPECT_EQ(!missingVersions.count(v), native->hasVersion(v)) << v;
    for (const std::string& e : extensions)
        EXPECT_EQ(!missingExtensions.count(e), native->hasExtension(e)) << e;
}

// The slot tracks two things: the result of the latest call, which a success sets back to 0, and
// the first error not yet fetched. The GL_INVALID_ENUM from the first call therefore outlasts the
// later GL_INVALID_VALUE, and glGetError returns it once, then 0.
TEST_F(RealDriver, DriverErrorsLandInTheSlot)
{
    errors->glEnable(0xFFFF);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), slot.lastResult());
    errors->glEnable(GL_BLEND);
    EXPECT_EQ(0u, slot.lastResult()) << "every call sets the last result";
    EXPECT_EQ(GL_TRUE, errors->glIsEnabled(GL_BLEND));
    errors->glBindBuffer(0x1234, 1);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), slot.lastResult());
    errors->glDeleteShader(987654);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), slot.lastResult());
    EXPECT_EQ(0u, native->glGetError()) << "the proxy consumed the driver's flag";
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), errors->glGetError()) << "the first error sticks";
    EXPECT_EQ(0u, errors->glGetError());

    errors->glEnable(0xFFFF);
    // With true as second argument the new value displaces the pending GL_INVALID_ENUM, which a
    // plain later error would not do.
    slot.addCallResult(GL_INVALID_OPERATION, true);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), errors->glGetError()) << "override replaces";
}

TEST_F(RealDriver, NativeTraceTexts)
{
    LoggingManager::expectedGlLevel = 0;
    vorn::test::LogCapture log("GL-PROXY");
    GLint size = 0;
    native->glEnable(GL_BLEND);
    native->glClearColor(0.25f, 0.5f, -1.0f, 1.0f);
    native->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    // This query goes through the traced interface too, so it adds the fourth record expected
    // below.
    EXPECT_EQ(0u, native->glGetError());
    EXPECT_GT(size, 0);
    char getIntegerv[96];
    snprintf(getIntegerv, sizeof getIntegerv, "NATIVE CALL GL::glGetIntegerv (d33, %p)", static_cast<void*>(&size));
    EXPECT_EQ((std::vector<std::string>{"NATIVE CALL GL::glEnable (be2)",
                                        "NATIVE CALL GL::glClearColor (0.250000, 0.500000, -1.000000, 1.000000)",
                                        getIntegerv, "NATIVE CALL GL::glGetError "}),
              log.messages());
}

TEST_F(RealDriver, ErrorTraceTexts)
{
    LoggingManager::expectedLevel = 0;
    vorn::test::LogCapture log("libGLESv2");
    // Eight characters without a terminator: the trace must stop at the buffer size. The failing
    // call leaves the buffer as it was, so the old text appears in the message.
    char infoLog[8] = {'s', 't', 'a', 'l', 'e', '!', '!', '!'};
    errors->glEnable(0xFFFF);
    errors->glUniform1f(-5, 0.5f); // no program in use
    errors->glGetShaderInfoLog(987654, sizeof infoLog, nullptr, infoLog);
    errors->glClear(0); // succeeds: no message
    // Arguments are in hexadecimal: 987654 is f1206 and the location -5 is fffffffb. The error
    // codes 500, 502 and 501 are hexadecimal as well.
    const std::vector<std::string> traces = {
        "GL PROXY (error = 500, function = glEnable(ffff))",
        "GL PROXY (error = 502, function = glUniform1f(fffffffb, 0.500000))",
        "GL PROXY (error = 501, function = glGetShaderInfoLog(f1206, 8, (nil), stale!!!))",
    };
    std::vector<std::string> got;
    // Keeps the TRACE records alone, so messages of other levels on this logger do not upset the
    // comparison.
    for (const auto& r : log.records())
        if (r.level == log4cplus::TRACE_LOG_LEVEL)
            got.push_back(r.message);
    EXPECT_EQ(traces, got);
    // The last result comes from the successful glClear, while the pop still yields the error of
    // the first call, glEnable(0xFFFF).
    EXPECT_EQ(0u, slot.lastResult());
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), slot.popCallResult());
}

// The inline form of the proxy answers the slot's last result from what it
// recorded: its own path (tracing off) and the proxy's general one (tracing
// on) against the driver's errors. Each call follows a failing one on the
// same object, so that a stale answer shows.
TEST_F(RealDriver, InlineCallsKnowTheLastResult)
{
    struct Case {
        const char* what;
        std::function<void(GLErrorProxyInline&)> call;
        GLenum error;
    };
    const Case cases[] = {
        {"glEnable(0xFFFF)", [](GLErrorProxyInline& gl) { gl.glEnable(0xFFFF); }, GL_INVALID_ENUM},
        {"glEnable(GL_BLEND)", [](GLErrorProxyInline& gl) { gl.glEnable(GL_BLEND); }, GL_NO_ERROR},
        {"glDisable(GL_BLEND)", [](GLErrorProxyInline& gl) { gl.glDisable(GL_BLEND); }, GL_NO_ERROR},
        {"glScissor(0, 0, -1, 4)", [](GLErrorProxyInline& gl) { gl.glScissor(0, 0, -1, 4); }, GL_INVALID_VALUE},
        {"glScissor(0, 0, 4, 4)", [](GLErrorProxyInline& gl) { gl.glScissor(0, 0, 4, 4); }, GL_NO_ERROR},
        {"glIsShader(987654)", [](GLErrorProxyInline& gl) { EXPECT_EQ(GL_FALSE, gl.glIsShader(987654)); },
         GL_NO_ERROR},
        {"glDeleteShader(987654)", [](GLErrorProxyInline& gl) { gl.glDeleteShader(987654); }, GL_INVALID_VALUE},
    };
    vorn::test::LogCapture log("libGLESv2");
    // The level is static, so the second pass sends the same cases down the other path; TearDown
    // restores it.
    for (const int level : {50000, 0}) {
        LoggingManager::expectedLevel = level;
        for (const Case& c : cases) {
            GLErrorProxyInline gl(*errors);
            // Plants GL_INVALID_ENUM first, so a following call that succeeds must actively bring
            // the answer back to 0.
            gl.glBindBuffer(0x1234, 1);
            ASSERT_EQ(GLenum(GL_INVALID_ENUM), gl.lastResult()) << level;
            c.call(gl);
            EXPECT_EQ(c.error, gl.lastResult()) << c.what << " at level " << level;
            EXPECT_EQ(slot.lastResult(), gl.lastResult()) << c.what << " at level " << level;
            // Besides the check, this empties the slot shared by all rows, so no pending error
            // carries over into the next one.
            gl.glGetError();
            EXPECT_EQ(0u, gl.lastResult()) << "the pop empties the slot";
        }
    }
}

} // namespace
