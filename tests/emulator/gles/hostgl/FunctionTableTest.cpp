/*
 * Builds GLNativeProxy over a FakeGLLibrary and checks how its function table reacts to missing
 * functions. Construction first looks up every address and then runs the version and extension
 * checks, which log what is absent and mark the versions and extensions that depend on it. Tests
 * therefore set up the fake, the log threshold and the LogCapture before they create the proxy,
 * and query hasVersion and hasExtension afterwards. Other tests cover lookup order, exceptions
 * during construction, unknown names and a library that offers nothing.
 */
#include "gl_native_proxy/GLNativeProxy.h"
#include "gles/LoggingManager.h"

#include "FakeGLLibrary.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <log4cplus/appender.h>

#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Versions are coded as major * 10 + minor, so 4.3 is 43.
const std::vector<int> ALL_VERSIONS = {10, 11, 12, 13, 14, 15, 20, 21, 30, 31, 32, 33, 40, 41, 42, 43, 44, 45};
const std::vector<std::string> ALL_EXTENSIONS = {
    "GL_EXT_framebuffer_object", "GL_EXT_multisampled_render_to_texture", "GL_ARB_get_program_binary",
    "GL_ARB_robustness",         "GL_EXT_direct_state_access",            "GL_ARB_transform_feedback2",
    "GL_ARB_internalformat_query", "GL_ARB_texture_storage",              "GL_ARB_ES2_compatibility",
    "GL_NV_blend_equation_advanced"};

// Lists the given version and all later ones, which is what a missing core function takes away:
// from(41) gives 41, 42, 43, 44 and 45.
std::vector<int> from(int first)
{
    std::vector<int> v;
    for (int x : ALL_VERSIONS)
        if (x >= first)
            v.push_back(x);
    return v;
}

// The expected text for a function that a GL version requires. The 2455 in it is also the line
// number the log record must carry.
std::string versionLine(const std::string& fn, const std::string& lib = "libFakeGL.so")
{
    return "GLES: (checkMissingVersions 2455) Couldn't find symbol '" + fn + "' in '" + lib +
           "' (required for version of GL)!";
}

std::string extensionLine(const std::string& fn, const std::string& lib = "libFakeGL.so")
{
    return "GLES: (checkMissingExtensions 2467) Couldn't find symbol '" + fn + "' in '" + lib +
           "' (required for extension of GL)!";
}

struct Case {
    // Also used as the test name, so it needs to be unique and free of punctuation.
    const char* name;
    std::set<std::string> lacking;
    std::vector<int> missingVersions;
    std::set<std::string> missingExtensions;
    // Order matters here, since the whole list is compared with the captured messages.
    std::vector<std::string> messages; // with "libGLESv2" at ERROR
};

class FunctionTableMissing : public ::testing::TestWithParam<Case> {
protected:
    // At 40000 both kinds of message get through: version messages are FATAL (50000) and extension
    // messages are ERROR (40000).
    void SetUp() override { LoggingManager::expectedLevel = 40000; }
    void TearDown() override { LoggingManager::expectedLevel = 50000; }
};

TEST_P(FunctionTableMissing, RecordsExactlyTheVersionsAndExtensionsThatLoseAFunction)
{
    const Case& c = GetParam();
    auto lib = std::make_shared<vorn::test::FakeGLLibrary>();
    lib->lacking = c.lacking;
    // The capture has to exist before the proxy, because the checks write their messages inside
    // the constructor.
    vorn::test::LogCapture log("libGLESv2");
    GLNativeProxy proxy(lib);

    // Every known version is checked, not just the missing ones, so a function that takes away too
    // much fails the test as well.
    for (int v : ALL_VERSIONS) {
        bool missing = std::find(c.missingVersions.begin(), c.missingVersions.end(), v) != c.missingVersions.end();
        EXPECT_EQ(!missing, proxy.hasVersion(v)) << "version " << v;
    }
    for (const std::string& e : ALL_EXTENSIONS)
        EXPECT_EQ(!c.missingExtensions.count(e), proxy.hasExtension(e)) << e;

    EXPECT_EQ(c.messages, log.messages());
    for (const auto& r : log.records()) {
        bool isVersion = r.message.find("version of GL") != std::string::npos;
        // The level follows from the kind of requirement, which is why raising the threshold to
        // 50000 hides extension messages but keeps version messages.
        EXPECT_EQ(isVersion ? log4cplus::FATAL_LOG_LEVEL : log4cplus::ERROR_LOG_LEVEL, r.level) << r.message;
        EXPECT_EQ("build/emulator/gen/generated/gl_native_proxy", r.file);
        EXPECT_EQ(isVersion ? 2455 : 2467, r.line);
    }
}

// Messages follow the table's slot order, not the sorted order of `lacking`: glBufferSubData is
// reported before glBufferData. A function with both requirements gives two messages, version
// first. Lacking glDepthRangef thus removes 41 to 45 and GL_ARB_ES2_compatibility, while 40 stays
// available.
INSTANTIATE_TEST_SUITE_P(
    Libraries, FunctionTableMissing,
    ::testing::Values(
        Case{"Complete", {}, {}, {}, {}},
        Case{"LacksGL10Function", {"glScissor"}, ALL_VERSIONS, {}, {versionLine("glScissor")}},
        Case{"LacksGlGetError", {"glGetError"}, ALL_VERSIONS, {}, {versionLine("glGetError")}},
        Case{"LacksGL43Function", {"glDispatchComputeIndirect"}, {43, 44, 45}, {},
             {versionLine("glDispatchComputeIndirect")}},
        Case{"LacksDirectStateAccessFunction", {"glNamedFramebufferTexture1DEXT"}, {},
             {"GL_EXT_direct_state_access"}, {extensionLine("glNamedFramebufferTexture1DEXT")}},
        Case{"LacksFunctionWithBothRequirements", {"glDepthRangef"}, from(41), {"GL_ARB_ES2_compatibility"},
             {versionLine("glDepthRangef"), extensionLine("glDepthRangef")}},
        Case{"TwoWithSameRequirements", {"glGenTransformFeedbacks", "glDeleteTransformFeedbacks"}, from(40),
             {"GL_ARB_transform_feedback2"},
             {versionLine("glGenTransformFeedbacks"), extensionLine("glGenTransformFeedbacks"),
              versionLine("glDeleteTransformFeedbacks"), extensionLine("glDeleteTransformFeedbacks")}},
        Case{"SuffixedNameResolvedOnItsOwn", {"glRenderbufferStorageMultisampleEXT"}, {},
             {"GL_EXT_multisampled_render_to_texture"}, {extensionLine("glRenderbufferStorageMultisampleEXT")}},
        Case{"IndexedEXTApartFromCore", {"glGetBooleanIndexedvEXT"}, {}, {"GL_EXT_direct_state_access"},
             {extensionLine("glGetBooleanIndexedvEXT")}},
        Case{"TwoVersionOnlyInSlotOrder", {"glBufferData", "glBufferSubData"}, from(15), {},
             {versionLine("glBufferSubData"), versionLine("glBufferData")}},
        Case{"LacksBlendBarrier", {"glBlendBarrierNV"}, {}, {"GL_NV_blend_equation_advanced"},
             {extensionLine("glBlendBarrierNV")}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Reads the first field of each line of the desktop function list, skipping empty lines and those
// starting with '#'. The order is kept because it is the expected slot order. If the file cannot
// be opened the result is empty, and the caller's size check fails.
std::vector<std::string> listedNames()
{
    std::ifstream in(VORN_GL_DESKTOP_LIST);
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        names.push_back(name);
    }
    return names;
}

// The fake records each query, so the test can prove the order: 1167 address lookups, then one
// name query for each of the 1186 checks. The checks outnumber the functions because some
// functions have both a version and an extension requirement. The name is asked for even when the
// function is present.
TEST(FunctionTable, ResolvesEveryNameInSlotOrderBeforeAskingTheLibraryName)
{
    const std::vector<std::string> names = listedNames();
    ASSERT_EQ(1167u, names.size());
    auto lib = std::make_shared<vorn::test::FakeGLLibrary>();
    GLNativeProxy proxy(lib);
    ASSERT_EQ(1167u + 1186u, lib->queries.size());
    // The " null" ending shows that the table passes no error string to getPointer.
    for (std::size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ("ptr " + names[i] + " null", lib->queries[i]) << "slot " << i + 1;
    for (std::size_t i = names.size(); i < lib->queries.size(); ++i)
        ASSERT_EQ("name", lib->queries[i]);
    // One reference is the local `lib`, the other belongs to the proxy.
    EXPECT_EQ(2, lib.use_count()) << "the table keeps one reference to the library";
}

// Fails as a logging facility might while a check logs.
class FailingAppender : public log4cplus::Appender {
public:
    ~FailingAppender() override { destructorImpl(); }
    void close() override {}

protected:
    void append(const log4cplus::spi::InternalLoggingEvent&) override { throw std::runtime_error("appender failed"); }
};

// Construction can fail in the lookups, when asking for the library name, or while logging. In
// each case the exception must reach the caller and the half-built table must drop its reference
// to the library.
TEST(FunctionTable, ExceptionWhileBuildingReachesTheCallerAndKeepsNoReference)
{
    struct Case {
        const char* name;
        std::string throwOnSymbol;
        bool throwOnName;
        bool loggingFails;
        // The fake records a query before it throws, so the failing one is counted: glGetError is
        // the 1066th lookup. The other two cases finish all 1167 lookups and fail in the first
        // check, after one name query.
        std::size_t queries; // made before the exception
    };
    const Case cases[] = {
        {"address lookup", "glGetError", false, false, 1066},
        {"library name", "", true, false, 1167 + 1},
        {"check's log message", "", false, true, 1167 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto lib = std::make_shared<vorn::test::FakeGLLibrary>();
        lib->throwOnSymbol = c.throwOnSymbol;
        lib->throwOnName = c.throwOnName;
        // glCopyTexImage1D is the first function checked, so its message reaches the failing
        // appender after a single name query.
        if (c.loggingFails)
            lib->lacking = {"glCopyTexImage1D"};
        log4cplus::Logger logger = log4cplus::Logger::getInstance("libGLESv2");
        log4cplus::SharedAppenderPtr appender(new FailingAppender);
        if (c.loggingFails)
            logger.addAppender(appender);
        std::unique_ptr<GLNativeProxy> proxy;
        // The constructor throws before reset is called, so `proxy` stays empty.
        EXPECT_THROW(proxy.reset(new GLNativeProxy(lib)), std::runtime_error);
        logger.removeAppender(appender);
        EXPECT_FALSE(proxy);
        EXPECT_EQ(c.queries, lib->queries.size());
        EXPECT_EQ(1, lib.use_count()) << "the unfinished table released the library";
    }
}

// The threshold affects only what is written. glProgramUniform1iEXT and the extension side of
// glDepthRangef are logged at ERROR and dropped, but both extensions are still marked missing.
TEST(FunctionTable, DefaultThresholdWritesOnlyVersionMessagesButRecordsBoth)
{
    LoggingManager::expectedLevel = 50000;
    auto lib = std::make_shared<vorn::test::FakeGLLibrary>();
    lib->lacking = {"glDepthRangef", "glProgramUniform1iEXT"};
    vorn::test::LogCapture log("libGLESv2");
    GLNativeProxy proxy(lib);
    EXPECT_EQ(std::vector<std::string>{versionLine("glDepthRangef")}, log.messages());
    EXPECT_FALSE(proxy.hasExtension("GL_ARB_ES2_compatibility"));
    EXPECT_FALSE(proxy.hasExtension("GL_EXT_direct_state_access"));
    EXPECT_TRUE(proxy.hasVersion(40));
    EXPECT_FALSE(proxy.hasVersion(41));
}

// The fake offers every function, so a false answer here comes from the name or number being
// unknown. Extension names must match exactly, including the GL_ prefix and the case.
TEST(FunctionTable, UnknownVersionsAndExtensionsAreNeverAvailable)
{
    GLNativeProxy proxy(std::make_shared<vorn::test::FakeGLLibrary>());
    for (int v : {0, 9, 16, 22, 34, 46, 50, -1})
        EXPECT_FALSE(proxy.hasVersion(v)) << v;
    for (const char* e : {"GL_EXT_texture_storage", "ARB_texture_storage", "gl_ext_direct_state_access", ""})
        EXPECT_FALSE(proxy.hasExtension(e)) << e;
}

// With no address available, each of the 1186 checks logs a message, and the empty library name
// appears between the quotes. The proxy is still built, and a call to a missing function throws
// std::bad_function_call with the function's name in its text.
TEST(FunctionTable, NoLibraryLeavesEverythingMissing)
{
    LoggingManager::expectedLevel = 40000;
    auto lib = std::make_shared<vorn::test::FakeGLLibrary>("", false);
    vorn::test::LogCapture log("libGLESv2");
    GLNativeProxy proxy(lib);
    // The checks have finished logging by now, so the level can go back before any expectation
    // runs.
    LoggingManager::expectedLevel = 50000;
    EXPECT_EQ(1186u, log.records().size());
    EXPECT_EQ(versionLine("glCopyTexImage1D", ""), log.messages().front());
    EXPECT_EQ(extensionLine("glVertexArrayBindVertexBufferEXT", ""), log.messages().back());
    for (int v : ALL_VERSIONS)
        EXPECT_FALSE(proxy.hasVersion(v));
    for (const std::string& e : ALL_EXTENSIONS)
        EXPECT_FALSE(proxy.hasExtension(e));
    try {
        proxy.glFlush();
        FAIL() << "a missing function must throw";
    } catch (const std::bad_function_call& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("glFlush")) << e.what();
    }
}

} // namespace
