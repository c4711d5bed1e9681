/*
 * Checks what GLNativeProxy writes to the log and hands to the driver, with a fake library whose
 * planted functions note their arguments in the global got. The fixture builds a proxy over that
 * library with native tracing on, and each test captures the GL-PROXY logger while it makes calls.
 * Log levels and got are process-wide, so the fixture sets them before a test and puts the levels
 * back after it. The last test stacks a GLErrorProxy on top and compares its behaviour under three
 * trace settings.
 */
#include "gl_error_proxy/GLErrorProxy.h"
#include "gl_native_proxy/GLNativeProxy.h"
#include "gles/ErrorStack.h"
#include "gles/LoggingManager.h"

#include "FakeGLLibrary.h"
#include "GuardedBytes.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the planted "driver" functions received.
struct Received {
    // A double holds every 32-bit integer and float exactly, so one vector serves these argument
    // types. A wider value such as (1 << 32) + 16 also survives whole, as it needs fewer than 53
    // bits.
    std::vector<double> values;
    std::vector<const void*> pointers;
    std::string text;
} got;

extern "C" {
void fakeEnable(GLenum cap) { got.values = {double(cap)}; }
void fakeTranslatef(GLfloat x, GLfloat y, GLfloat z) { got.values = {x, y, z}; }
void fakeVertex2s(GLshort x, GLshort y) { got.values = {double(x), double(y)}; }
void fakeBufferSubData(GLenum, GLintptr offset, GLsizeiptr size, const void* data)
{
    got.values = {double(offset), double(size)};
    got.pointers = {data};
}
// Reports an error on every call and leaves got alone, so a query made after another call does not
// wipe the arguments that call left there.
GLenum fakeGetError() { return GL_INVALID_OPERATION; }
GLint fakeGetUniformLocation(GLuint, const GLchar* name)
{
    got.text = name;
    return 7;
}
void fakeShaderSource(GLuint, GLsizei, const GLchar* const* strings, const GLint*) { got.pointers = {strings}; }
// Copies at most bufSize bytes, so the 8-byte guarded buffer is filled to its end and not beyond.
// The length is optional because the test passes null for it.
void fakeGetShaderInfoLog(GLuint, GLsizei bufSize, GLsizei* length, GLchar* log)
{
    const char text[] = "driver log";
    std::memcpy(log, text, std::min<std::size_t>(bufSize, sizeof text));
    if (length)
        *length = sizeof text - 1;
}
void fakeObjectLabel(GLenum, GLuint, GLsizei, const GLchar* label) { got.pointers = {label}; }
void fakeDebugMessageCallback(GLDEBUGPROC cb, const void*) { got.pointers = {reinterpret_cast<const void*>(cb)}; }
GLenum fakeClientWaitSync(GLsync, GLbitfield, GLuint64 timeout)
{
    got.values = {double(timeout)};
    return GL_ALREADY_SIGNALED;
}
GLboolean fakeIsEnabledi(GLenum, GLuint) { return GL_TRUE; }
}

// Tests depend on glScissor, glFenceSync and glPushDebugGroup being absent from this table: calls
// to them must end in std::bad_function_call. Planting one of them here would break those tests.
std::shared_ptr<vorn::test::FakeGLLibrary> plantedLibrary()
{
    auto lib = std::make_shared<vorn::test::FakeGLLibrary>("libFakeGL.so", false);
    lib->planted = {
        {"glEnable", reinterpret_cast<void*>(&fakeEnable)},
        {"glTranslatef", reinterpret_cast<void*>(&fakeTranslatef)},
        {"glVertex2s", reinterpret_cast<void*>(&fakeVertex2s)},
        {"glBufferSubData", reinterpret_cast<void*>(&fakeBufferSubData)},
        {"glGetError", reinterpret_cast<void*>(&fakeGetError)},
        {"glGetUniformLocation", reinterpret_cast<void*>(&fakeGetUniformLocation)},
        {"glShaderSource", reinterpret_cast<void*>(&fakeShaderSource)},
        {"glGetShaderInfoLog", reinterpret_cast<void*>(&fakeGetShaderInfoLog)},
        {"glObjectLabel", reinterpret_cast<void*>(&fakeObjectLabel)},
        {"glDebugMessageCallback", reinterpret_cast<void*>(&fakeDebugMessageCallback)},
        {"glClientWaitSync", reinterpret_cast<void*>(&fakeClientWaitSync)},
        {"glIsEnabledi", reinterpret_cast<void*>(&fakeIsEnabledi)},
    };
    return lib;
}

class NativeProxyTrace : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoggingManager::expectedLevel = 60000; // keep the table's own messages out
        // Zero lets the TRACE records of native calls through; 50000 holds them back.
        LoggingManager::expectedGlLevel = 0;
        proxy = std::make_unique<GLNativeProxy>(plantedLibrary());
        got = Received{};
    }
    void TearDown() override
    {
        // Both levels are static and would otherwise leak into whichever test runs next in this
        // process.
        LoggingManager::expectedLevel = 50000;
        LoggingManager::expectedGlLevel = 50000;
    }
    std::unique_ptr<GLNativeProxy> proxy;
};

// Never run: the fake keeps its address and does not call it.
void debugCallback(GLenum, GLenum, GLuint, GLenum, GLsizei, const GLchar*, const void*) {}

TEST_F(NativeProxyTrace, WritesOneRecordBeforeEachCallAndPassesArgumentsWhole)
{
    // Static, so the captureless lambda below can name it and its address is the one formatted
    // into hexAddress.
    static const GLchar* const sources[] = {"void main() {}"};
    char hexAddress[32];
    struct Case {
        const char* name;
        std::function<void(GLNativeProxy&)> call;
        std::string trace;
        std::vector<double> values;
    };
    // The address differs from run to run, so the expected text is built with the same %p form the
    // trace uses.
    snprintf(hexAddress, sizeof hexAddress, "%p", static_cast<const void*>(sources));
    const GLsync sync = reinterpret_cast<GLsync>(uintptr_t(0x123456789abcULL));
    // Integers are expected in hexadecimal, cut to 32 bits: 64 shows as 40, the short -1 widens to
    // ffffffff, and the offset 0x100000010 shows as 10 while the driver still gets 4294967312. The
    // sync handle 0x123456789abc shows as 56789abc. A call without parameters keeps the blank
    // after its name. Rows with an empty value list use fakes that leave got.values untouched.
    const Case cases[] = {
        {"enum", [](GLNativeProxy& p) { p.glEnable(0x0B71); }, "NATIVE CALL GL::glEnable (b71)", {0x0B71}},
        {"floats", [](GLNativeProxy& p) { p.glTranslatef(1.5f, -2.0f, 0.0f); },
         "NATIVE CALL GL::glTranslatef (1.500000, -2.000000, 0.000000)", {1.5, -2.0, 0.0}},
        {"shorts sign-extended", [](GLNativeProxy& p) { p.glVertex2s(-1, 2); }, "NATIVE CALL GL::glVertex2s (ffffffff, 2)",
         {-1, 2}},
        {"64-bit offset shows low 32 bits",
         [](GLNativeProxy& p) { p.glBufferSubData(GL_ARRAY_BUFFER, (GLintptr(1) << 32) + 16, 64, nullptr); },
         "NATIVE CALL GL::glBufferSubData (8892, 10, 40, (nil))", {4294967312.0, 64}},
        {"no parameters", [](GLNativeProxy& p) { EXPECT_EQ(GLenum(GL_INVALID_OPERATION), p.glGetError()); },
         "NATIVE CALL GL::glGetError ", {}},
        {"input text", [](GLNativeProxy& p) { EXPECT_EQ(7, p.glGetUniformLocation(3, "u_color")); },
         "NATIVE CALL GL::glGetUniformLocation (3, u_color)", {}},
        {"array of texts as address", [](GLNativeProxy& p) { p.glShaderSource(1, 1, sources, nullptr); },
         std::string("NATIVE CALL GL::glShaderSource (1, 1, ") + hexAddress + ", (nil))", {}},
        {"sync handle and 64-bit time-out",
         [sync](GLNativeProxy& p) { p.glClientWaitSync(sync, 1, ~GLuint64(0)); },
         "NATIVE CALL GL::glClientWaitSync (56789abc, 1, ffffffff)", {double(~GLuint64(0))}},
        {"boolean result passed back", [](GLNativeProxy& p) { EXPECT_EQ(GL_TRUE, p.glIsEnabledi(GL_BLEND, 2)); },
         "NATIVE CALL GL::glIsEnabledi (be2, 2)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each row means that record 0 can only come from this row's call.
        vorn::test::LogCapture log("GL-PROXY");
        got = Received{};
        c.call(*proxy);
        // Must stop the test on failure, because the next lines index record 0.
        ASSERT_EQ(1u, log.records().size());
        EXPECT_EQ(c.trace, log.records()[0].message);
        EXPECT_EQ(log4cplus::TRACE_LOG_LEVEL, log.records()[0].level);
        EXPECT_EQ("build/emulator/gen/generated/gl_native_proxy", log.records()[0].file);
        EXPECT_EQ(c.values, got.values);
    }
}

// The signature names the return type as __GLsync*, the pointer type behind the GLsync typedef.
// glFenceSync is not planted, yet it must still leave a second record.
TEST_F(NativeProxyTrace, RecordCarriesTheForwardersSignature)
{
    vorn::test::LogCapture log("GL-PROXY");
    proxy->glEnable(GL_BLEND);
    EXPECT_THROW(proxy->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), std::bad_function_call);
    ASSERT_EQ(2u, log.records().size());
    EXPECT_EQ("virtual void GLNativeProxy::glEnable(GLenum)", log.records()[0].function);
    EXPECT_EQ("virtual __GLsync* GLNativeProxy::glFenceSync(GLenum, GLbitfield)", log.records()[1].function);
    EXPECT_EQ("NATIVE CALL GL::glFenceSync (9117, 0)", log.records()[1].message) << "traced before it throws";
}

TEST_F(NativeProxyTrace, DebugCallbackShownAsLow32BitsOfItsAddress)
{
    vorn::test::LogCapture log("GL-PROXY");
    proxy->glDebugMessageCallback(&debugCallback, nullptr);
    char expected[96];
    // The cast drops the upper half of a 64-bit address, so 0x7f0012345678 would print as
    // 12345678. The driver must still receive the full pointer, which the last check compares.
    snprintf(expected, sizeof expected, "NATIVE CALL GL::glDebugMessageCallback (%x, (nil))",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(&debugCallback)));
    ASSERT_EQ(1u, log.records().size());
    EXPECT_EQ(expected, log.records()[0].message);
    EXPECT_EQ(reinterpret_cast<const void*>(&debugCallback), got.pointers.at(0));
}

TEST_F(NativeProxyTrace, OutputBufferIsShownAsAddressAndNeverReadBeforeTheCall)
{
    // Its bytes sit right before an inaccessible page: reading them as a
    // text would run into it.
    vorn::test::GuardedBytes buffer("XXXXXXXX", 8);
    vorn::test::LogCapture log("GL-PROXY");
    proxy->glGetShaderInfoLog(5, 8, nullptr, buffer.data());
    char expected[96];
    snprintf(expected, sizeof expected, "NATIVE CALL GL::glGetShaderInfoLog (5, 8, (nil), %p)",
             static_cast<void*>(buffer.data()));
    ASSERT_EQ(1u, log.records().size());
    EXPECT_EQ(expected, log.records()[0].message);
}

TEST_F(NativeProxyTrace, LengthDelimitedLabelIsReadOnlyUpToItsLength)
{
    // The three bytes carry no terminator, so the trace has to stop by the length argument; a
    // search for the end would leave the buffer.
    vorn::test::GuardedBytes label("abc", 3);
    vorn::test::LogCapture log("GL-PROXY");
    proxy->glObjectLabel(GL_BUFFER, 4, 3, label.data());
    ASSERT_EQ(1u, log.records().size());
    EXPECT_EQ("NATIVE CALL GL::glObjectLabel (82e0, 4, 3, abc)", log.records()[0].message);
}

TEST_F(NativeProxyTrace, TraceOffReadsNoTextArgument)
{
    LoggingManager::expectedGlLevel = 50000;
    vorn::test::LogCapture log("GL-PROXY");
    // Address 16 is not mapped in an ordinary process. The length -1 marks the text as
    // null-terminated, so building the trace would have to scan from there.
    const GLchar* invalid = reinterpret_cast<const GLchar*>(uintptr_t(16));
    EXPECT_EQ(7, proxy->glGetUniformLocation(1, "x"));
    // With TRACE on this would read the text through an invalid pointer.
    EXPECT_THROW(proxy->glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 1, -1, invalid), std::bad_function_call);
    EXPECT_TRUE(log.records().empty());
}

// The second round shows that a failed call leaves the entry in the same throwing state. The
// exception text must name the function, which is why it is caught by hand rather than with
// EXPECT_THROW.
TEST_F(NativeProxyTrace, MissingFunctionThrowsEveryTimeAndOthersKeepWorking)
{
    for (int i = 0; i < 2; ++i) {
        try {
            proxy->glScissor(0, 0, 1, 1);
            FAIL() << "glScissor is not in the library";
        } catch (const std::bad_function_call& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find("glScissor")) << e.what();
        }
    }
    proxy->glEnable(GL_DEPTH_TEST);
    EXPECT_EQ(std::vector<double>{GL_DEPTH_TEST}, got.values);
}

// An error proxy over the native interface itself calls the driver straight
// when nothing is traced; each trace setting must give the same calls,
// results and records as the road through the native proxy's operations.
TEST_F(NativeProxyTrace, ErrorProxyOverItCallsTheDriverAndRecordsItsErrorUnderEveryTraceSetting)
{
    // nativeRecords counts what reaches GL-PROXY. The proxy's own errors go to another logger, so
    // the last row expects zero. Five, not six, because no glGetError follows the glScissor that
    // threw.
    struct Case {
        const char* name;
        int glesLevel, glLevel;
        size_t nativeRecords;
    } const cases[] = {
        {"nothing traced", 50000, 50000, 0},
        {"native calls traced", 50000, 0, 5},
        {"proxy errors traced", 0, 50000, 0},
    };
    // Empties the fixture's pointer; from here the shared pointer keeps the native proxy alive for
    // the error proxy of each row.
    auto native = std::shared_ptr<GLNativeProxy>(std::move(proxy));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoggingManager::expectedLevel = c.glesLevel;
        LoggingManager::expectedGlLevel = c.glLevel;
        vorn::test::LogCapture log("GL-PROXY");
        // Declared before the error proxy that reports into it, so it is destroyed after it.
        gles::OneElementErrorStack slot;
        GLErrorProxy errors(native, slot);
        got = Received{};

        errors.glEnable(GL_BLEND);
        EXPECT_EQ(std::vector<double>{GL_BLEND}, got.values);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), slot.lastResult()) << "the driver's error after the call";
        EXPECT_EQ(GL_TRUE, errors.glIsEnabledi(GL_BLEND, 2));

        // The calls above left GL_INVALID_OPERATION as the last result. Overwriting it with 0
        // makes any result recorded by the throwing call visible.
        slot.addCallResult(0, true);
        try {
            errors.glScissor(0, 0, 1, 1);
            ADD_FAILURE() << "glScissor is not in the library";
        } catch (const std::bad_function_call& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find("glScissor")) << e.what();
        }
        EXPECT_EQ(0u, slot.lastResult()) << "nothing recorded for a call that threw";
        EXPECT_EQ(c.nativeRecords, log.records().size()) << "glEnable, glGetError, glIsEnabledi, glGetError, glScissor";
    }
}

} // namespace
