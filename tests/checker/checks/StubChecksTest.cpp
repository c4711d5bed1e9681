// The checks that load libraries, run against stub libraries built by the
// tests. Each case runs in its own child process: a stub loaded by path
// answers the check's later dlopen by its soname, and stays loaded.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CheckerTestSupport.h"
#include "checker/checks/checker.h"
#include "checker/checks/gl_check.h"
#include "checker/checks/gles_and_egl_check.h"
#include "checker/checks/qov_check.h"

namespace {

using check::CheckResults;
using vorn::checker_test::TempDir;

const std::string STUBS = STUB_DIR;
// Expected advice when the emulator library lacks a function, gives a null address for it or
// returns no report.
const std::string UNSUPPORTED = "This probably means an unsupported version of the emulator was loaded.";

// What the parent process learns about one child. The child's memory is not shared, so results and
// features travel as printed text and are parsed back from out.
struct StubRun {
    int status = -1;
    std::string out;
    std::vector<CheckResults::Result> results;
    std::map<std::string, std::string> features;

    std::string line(const std::string& tag) const
    {
        size_t at = out.find(tag + "\t");
        if (at == std::string::npos)
            return "<none>";
        size_t end = out.find('\n', at);
        return out.substr(at + tag.size() + 1, end - at - tag.size() - 1);
    }
};

using Configure = std::function<void(void* handle)>;
using Make = std::function<std::unique_ptr<check::ISingleCheck>()>;

// Loads the stubs in order, configures the first, then creates and executes the check, all inside
// a child process. Afterwards the child prints what the check found and what the stub counted, and
// the parent parses it. An empty stub list leaves the check to look for the library by itself.
StubRun runCheck(const std::vector<std::string>& stubs, const Configure& configure, const Make& make,
                 const std::string& root)
{
    StubRun run;
    run.status = vorn::checker_test::runChild(
        [&] {
            // Starts from a value the tests do not expect, so reading DEBUG at the end proves that
            // the check changed it.
            setenv("VORN_EMULATOR_APP_VERBOSITY", "OFF", 1);
            void* first = nullptr;
            for (const auto& stub : stubs) {
                // RTLD_NOW makes an unresolved symbol fail here and not in the middle of the
                // check, and RTLD_GLOBAL offers the stub's symbols to libraries loaded later. The
                // handle stays open because the check has to meet this same library.
                void* handle = dlopen((STUBS + "/" + stub).c_str(), RTLD_NOW | RTLD_GLOBAL);
                if (!handle) {
                    std::printf("PRELOAD FAILED %s\n", dlerror());
                    // A status other than 0 lets the tests tell a stub that did not load from a
                    // check that found problems.
                    return 3;
                }
                // Only the first stub is configured and asked for its counters, so the order of
                // the list matters to callers.
                first = first ? first : handle;
            }
            // Must come before execute, which reads what the stub has been told to report.
            if (configure)
                configure(first);
            auto single = make();
            // An exception becomes a THROWN line and the child carries on, so results gathered
            // before the throw are still printed.
            try {
                single->execute(root);
            } catch (const std::exception& e) {
                std::cout << "THROWN\t" << e.what() << std::endl;
            }
            // Reaches the parent only if the check has put std::cout back after capturing it, also
            // when it left by an exception.
            std::cout << "STREAM\tstd::cout works again" << std::endl;
            vorn::checker_test::printResults(*single->getCheckResults());
            if (auto features = single->getFeatures())
                vorn::checker_test::printFeatures(*features);
            if (first) {
                if (auto calls = reinterpret_cast<const char* (*)()>(dlsym(first, "stub_egl_calls")))
                    std::printf("CALLS\t%s\n", calls());
                if (auto tests = reinterpret_cast<int (*)()>(dlsym(first, "stub_test_calls")))
                    std::printf("TESTS\t%d\n", tests());
                if (auto ext = reinterpret_cast<int (*)(int)>(dlsym(first, "stub_extension_calls")))
                    std::printf("EXTENSION_CALLS\t%d %d\n", ext(0), ext(1));
            }
            // Read in the same process after the check, because a change of environment in the
            // child does not show in the parent.
            const char* verbosity = std::getenv("VORN_EMULATOR_APP_VERBOSITY");
            std::printf("VERBOSITY\t%s\n", verbosity ? verbosity : "");
            return 0;
        },
        &run.out);
    run.results = vorn::checker_test::parseResults(run.out);
    run.features = vorn::checker_test::parseFeatures(run.out);
    return run;
}

// Compares number, order and all three fields of the results. The assertions leave just this
// helper, so a caller's later expectations still run after a failure.
void expectResults(const StubRun& run, const std::vector<CheckResults::Result>& expected)
{
    // The child's whole output is attached, since it holds the reason for a failed preload or a
    // crash.
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.results.size(), expected.size()) << run.out;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(run.results[i].type, expected[i].type);
        EXPECT_EQ(run.results[i].message, expected[i].message);
        EXPECT_EQ(run.results[i].resolution, expected[i].resolution);
    }
}

// The emulator stub's report and extension lists.
Configure report(std::map<int, std::string> keys, std::vector<const char*> gles2 = {},
                 std::vector<const char*> gles3 = {})
{
    // Captures by value, because the function runs later, in the child, when the arguments of
    // report are gone. The extension vectors hold plain pointers, so the names themselves must
    // live on, as string literals do.
    return [=](void* handle) {
        // The stub has to export both setters, so use this only with emulator stubs that have
        // them.
        auto setKey = reinterpret_cast<void (*)(int, const char*)>(dlsym(handle, "stub_set_key"));
        auto setExtensions =
            reinterpret_cast<void (*)(int, const char* const*, int)>(dlsym(handle, "stub_set_extensions"));
        for (const auto& [key, value] : keys)
            setKey(key, value.c_str());
        // List 0 is for OpenGL ES 2.0 and list 1 for 3.0. Both are set even when empty, so a test
        // that names no extensions gets a count of 0.
        setExtensions(0, gles2.data(), static_cast<int>(gles2.size()));
        setExtensions(1, gles3.data(), static_cast<int>(gles3.size()));
    };
}

// Gives back a factory and not a check, so that the object is constructed in the child after the
// stubs are loaded.
Make glCheck(bool capture = true)
{
    return [capture] { return std::make_unique<check::GlCheck>(capture); };
}

class GlCheckWithStubs : public ::testing::Test {
protected:
    // The check reads bin/vorn-cube under the root to learn the architecture, so without this
    // program it would end in an error.
    void SetUp() override { vorn::checker_test::makeSampleProgram(root.path()); }
    std::string resolution() const
    {
        return "Consider setting LD_LIBRARY_PATH to contain " + root.path() + "/lib/vorn-opengl-es-emulator";
    }
    TempDir root;
};

TEST_F(GlCheckWithStubs, NoEmulatorLibrary)
{
    // With nothing preloaded the check's own loading must fail, so this test needs a machine where
    // the loader cannot find the library.
    auto run = runCheck({}, nullptr, glCheck(), root.path());
    ASSERT_EQ(run.results.size(), 1u) << run.out;
    EXPECT_EQ(run.results[0].type, CheckResults::ERROR);
    // Just the library name is looked for, which leaves the wording of the loader's message free.
    EXPECT_NE(run.results[0].message.find("libVornEmulator.so"), std::string::npos);
    EXPECT_EQ(run.results[0].resolution, resolution());
    EXPECT_TRUE(run.features.empty());
    // The variable is changed even though the library could not be loaded, so the check sets it
    // before that point.
    EXPECT_EQ(run.line("VERBOSITY"), "DEBUG");
}

TEST_F(GlCheckWithStubs, MissingTestFunction)
{
    auto run = runCheck({"emulator_no_test_gl/libVornEmulator.so"}, nullptr, glCheck(), root.path());
    ASSERT_EQ(run.results.size(), 1u) << run.out;
    EXPECT_EQ(run.results[0].type, CheckResults::ERROR);
    EXPECT_NE(run.results[0].message.find("vorn_emulator__test_gl"), std::string::npos);
    EXPECT_EQ(run.results[0].resolution, UNSUPPORTED);
    EXPECT_TRUE(run.features.empty());
}

TEST_F(GlCheckWithStubs, NullTestFunctionOrReportIsAnError)
{
    // Two ways to get nothing: the function is found but its address is null, or it is called and
    // returns no report.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"emulator_null_addresses", "The emulator library gives no address for vorn_emulator__test_gl"},
        {"emulator_no_report", "The emulator library's OpenGL test gave no report"},
    };
    for (const auto& [stub, message] : cases) {
        SCOPED_TRACE(stub);
        // Keys 8 and 9 would give a version and an extensions result. Expecting a single error
        // shows that the check stops before reading them.
        auto run = runCheck({stub + "/libVornEmulator.so"}, report({{9, "GL_KHR_debug"}, {8, "4.5"}}, {}, {}),
                            glCheck(), root.path());
        expectResults(run, {{CheckResults::ERROR, message, UNSUPPORTED}});
        EXPECT_TRUE(run.features.empty());
    }
}

TEST_F(GlCheckWithStubs, ThrowingTestFunctionLeavesStreamsAndBecomesAResultInTheRunner)
{
    // Executed directly, the check lets the exception out. Capture must still be undone on that
    // path, and the stub's own text must not reach the output.
    auto direct = runCheck({"emulator_throws/libVornEmulator.so"}, nullptr, glCheck(), root.path());
    EXPECT_EQ(direct.line("THROWN"), "no X display");
    EXPECT_EQ(direct.line("STREAM"), "std::cout works again");
    EXPECT_EQ(direct.out.find("emulator stub writes"), std::string::npos) << "captured while running";

    std::string out;
    int status = vorn::checker_test::runChild(
        [&] {
            // Loaded by hand here because the runner creates its checks itself and so cannot go
            // through runCheck.
            if (!dlopen((STUBS + "/emulator_throws/libVornEmulator.so").c_str(), RTLD_NOW | RTLD_GLOBAL))
                return 3;
            // The environment check comes after the failing one, so its name in the document
            // proves that the runner went on.
            check::Checker checker({check::Checker::Check::GL, check::Checker::Check::ENVIRONMENT});
            checker.execute(root.path());
            tinyxml2::XMLPrinter printer;
            checker.makeResults()->Print(&printer);
            std::printf("%s", printer.CStr());
            return 0;
        },
        &out);
    ASSERT_EQ(status, 0) << out;
    // The runner turns the exception into a message made of its fixed prefix and the exception's
    // text.
    EXPECT_NE(out.find("<message>" + std::string(check::CHECK_EXCEPTION_MESSAGE) + "no X display</message>"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("<name>environment</name>"), std::string::npos) << "later checks still run";
}

TEST_F(GlCheckWithStubs, DriverStringsInKeyOrderAndFeatures)
{
    // Keys 6 to 9 become results in ascending order. Key 10 equals the sample program's
    // architecture and so adds none.
    auto run = runCheck({"emulator_full/libVornEmulator.so"},
                        report({{9, "GL_ARB_imaging GL_EXT_other"}, {8, "4.5.0 Stub"}, {7, "Renderer"},
                                {6, "Vendor"}, {10, "amd64"}},
                               {"GL_OES_depth24", "GL_OES_vertex_array_object", "GL_OES_read_format"},
                               {"GL_KHR_debug", "GL_OES_vertex_array_object"}),
                        glCheck(), root.path());
    expectResults(run, {{CheckResults::INFO, "OpenGL Vendor: Vendor", ""},
                        {CheckResults::INFO, "OpenGL Renderer: Renderer", ""},
                        {CheckResults::INFO, "OpenGL Version: 4.5.0 Stub", ""},
                        {CheckResults::INFO, "OpenGL Extensions: GL_ARB_imaging GL_EXT_other", ""}});
    // An empty value means that nothing is missing, and names in braces are what the driver lacks.
    // Both lists feed this map: GL_OES_vertex_array_object stands in both but appears once, and
    // GL_OES_read_format is reported by the stub yet is not offered.
    const std::map<std::string, std::string> expected = {
        {"GL_ES_VERSION_2_0", ""},
        {"GL_ES_VERSION_3_0", ""},
        {"GL_ES_VERSION_3_1", ""},
        {"GL_ES_VERSION_3_2", "{GL_ARB_ES3_2_compatibility, GL_KHR_blend_equation_advanced}"},
        {"GL_KHR_debug", ""},
        {"GL_OES_depth24", ""},
        {"GL_OES_vertex_array_object", ""},
    };
    EXPECT_EQ(run.features, expected);
    // One call for each list, so the lists are not fetched again for every feature.
    EXPECT_EQ(run.line("EXTENSION_CALLS"), "1 1");
    EXPECT_EQ(run.out.find("emulator stub writes"), std::string::npos) << "captured";
}

// The lists differ in length and share no name, so a list that was cut short or replaced by the
// other would show up as a missing feature. GL_OES_read_format is the one name expected to be left
// out.
TEST_F(GlCheckWithStubs, ExtensionListsAreCopied)
{
    const std::vector<const char*> four = {"GL_OES_depth24", "GL_OES_vertex_array_object", "GL_OES_read_format",
                                           "GL_EXT_texture_storage"};
    const std::vector<const char*> eight = {"GL_KHR_debug", "GL_OES_texture_3D", "GL_EXT_sRGB", "GL_OES_stencil1",
                                            "GL_OES_stencil4", "GL_EXT_blend_minmax", "GL_OES_mapbuffer",
                                            "GL_OES_depth_texture"};
    {
        auto run = runCheck({"emulator_full/libVornEmulator.so"},
                            report({{8, "2.1"}, {9, "GL_EXT_texture"}, {10, "amd64"}}, four, eight), glCheck(),
                            root.path());
        ASSERT_EQ(run.status, 0) << run.out;
        for (const char* name : four)
            EXPECT_EQ(run.features.count(name), std::string(name) == "GL_OES_read_format" ? 0u : 1u) << name;
        for (const char* name : eight)
            EXPECT_EQ(run.features.count(name), 1u) << name;
        // Each pair of braces is one way to get the feature. Version 2.1 without the extension
        // misses both ways, whereas the 4.5 driver with this extension in the test before misses
        // nothing.
        EXPECT_EQ(run.features.at("GL_KHR_debug"), "{GL_KHR_debug} OR {GL_VERSION_4_3}");
    }
}

TEST_F(GlCheckWithStubs, OutputIsVisibleWithoutCapture)
{
    // Keys 4 and 11 make the check end early, but the stub has written its text by then, which is
    // enough here.
    auto run = runCheck({"emulator_full/libVornEmulator.so"}, report({{4, ""}, {11, "Could not get any configs"}}),
                        glCheck(false), root.path());
    EXPECT_NE(run.out.find("emulator stub writes to std::cout"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("emulator stub writes to std::cerr"), std::string::npos) << run.out;
    EXPECT_EQ(run.line("VERBOSITY"), "DEBUG");
}

TEST_F(GlCheckWithStubs, FailedContextsAndEarlyStops)
{
    struct Case {
        const char* name;
        std::map<int, std::string> keys;
        std::vector<CheckResults::Result> expected;
        // Calls to the 2.0 and the 3.0 extension getter, in that order, as one string.
        std::string extensionCalls;
        std::map<std::string, std::string> features;
    };
    const std::string higher = "Higher version of OpenGL required.";
    // In the first case both contexts failed, so neither getter is called and the 2.0 and 3.0 rows
    // are not offered, while 4.3 still carries 3.1. The other cases stop early and give no
    // features. Key 4 adds an error even when its text is empty. Architectures are compared
    // exactly, so "amd64 " with a blank at the end differs from "amd64". Key 12 is set in one case
    // and must leave no result.
    const std::vector<Case> cases = {
        {"2.0 and 3.0 contexts failed",
         {{1, "Context creation failed"}, {0, "Context creation failed"}, {8, "4.3"}, {9, "GL_ARB_imaging"}, {10, "amd64"}},
         {{CheckResults::ERROR, "OpenGL ES 2.0: Context creation failed", higher},
          {CheckResults::WARN, "OpenGL ES 3.0: Context creation failed", higher},
          {CheckResults::INFO, "OpenGL Version: 4.3", ""},
          {CheckResults::INFO, "OpenGL Extensions: GL_ARB_imaging", ""}},
         "0 0",
         {{"GL_ES_VERSION_3_1", ""},
          {"GL_ES_VERSION_3_2",
           "{GL_ARB_ES3_2_compatibility, GL_ARB_robustness, GL_KHR_blend_equation_advanced, GL_KHR_robustness, "
           "GL_VERSION_4_4} OR {GL_ARB_ES3_2_compatibility, GL_KHR_blend_equation_advanced, GL_VERSION_4_4, "
           "GL_VERSION_4_5}"}}},
        {"no configuration",
         {{4, ""}, {11, "Could not get any configs"}},
         {{CheckResults::ERROR, "", ""},
          {CheckResults::ERROR, "OpenGL check failed becasue: Could not get any configs", ""}},
         "0 0",
         {}},
        {"libGL of another architecture",
         {{6, "V"}, {10, "i386"}, {12, "no template"}},
         {{CheckResults::INFO, "OpenGL Vendor: V", ""},
          {CheckResults::WARN, "This emulator's architecture: amd64 but loaded libGL architecture: i386", ""}},
         "0 0",
         {}},
        {"architecture differing in a trailing blank", {{10, "amd64 "}},
         {{CheckResults::WARN, "This emulator's architecture: amd64 but loaded libGL architecture: amd64 ", ""}},
         "0 0",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = runCheck({"emulator_full/libVornEmulator.so"}, report(c.keys), glCheck(), root.path());
        expectResults(run, c.expected);
        EXPECT_EQ(run.line("EXTENSION_CALLS"), c.extensionCalls);
        EXPECT_EQ(run.features, c.features);
        // The stub's test function runs once, also in the cases that stop early.
        EXPECT_EQ(run.line("TESTS"), "1");
    }
}

TEST_F(GlCheckWithStubs, MissingSampleProgramIsReportedWithOrWithoutKey10)
{
    // A root without bin/vorn-cube. The same error is expected whether or not the report names an
    // architecture, so the program is opened in both cases.
    TempDir bare;
    for (const auto& keys : {std::map<int, std::string>{}, std::map<int, std::string>{{10, "amd64"}}}) {
        auto run = runCheck({"emulator_full/libVornEmulator.so"}, report(keys), glCheck(), bare.path());
        expectResults(run, {{CheckResults::ERROR, "Could not open " + bare.path() + "/bin/vorn-cube", ""}});
    }
}

TEST_F(GlCheckWithStubs, MissingExtensionGetter)
{
    // Both contexts work here, so the 3.0 list is needed. The error follows the version and
    // extensions results, and no feature is offered even though the 2.0 list was available.
    auto needed = runCheck({"emulator_no_gles30/libVornEmulator.so"},
                           report({{8, "4.5"}, {9, "GL_ARB_imaging"}, {10, "amd64"}}, {"GL_OES_depth24"}),
                           glCheck(), root.path());
    ASSERT_EQ(needed.results.size(), 3u) << needed.out;
    EXPECT_EQ(needed.results[2].type, CheckResults::ERROR);
    EXPECT_NE(needed.results[2].message.find("vorn_emulator__get_gles_3_0_extensions"), std::string::npos);
    EXPECT_EQ(needed.results[2].resolution, UNSUPPORTED);
    EXPECT_TRUE(needed.features.empty());

    // Key 1 says that the 3.0 context failed, so the absent getter does no harm: there is a
    // warning and two driver strings, and the features of the 2.0 list remain.
    auto notNeeded = runCheck({"emulator_no_gles30/libVornEmulator.so"},
                              report({{1, "Context creation failed"}, {8, "4.5"}, {9, "GL_ARB_imaging"}, {10, "amd64"}},
                                     {"GL_OES_depth24"}),
                              glCheck(), root.path());
    ASSERT_EQ(notNeeded.results.size(), 3u) << notNeeded.out;
    EXPECT_EQ(notNeeded.results[0].type, CheckResults::WARN);
    EXPECT_EQ(notNeeded.features.count("GL_OES_depth24"), 1u);
    // The row stays out although the driver version is 4.5, because the context itself could not
    // be created.
    EXPECT_EQ(notNeeded.features.count("GL_ES_VERSION_3_0"), 0u);
}

TEST_F(GlCheckWithStubs, FeaturesDocumentFromTheRunner)
{
    std::string out;
    int status = vorn::checker_test::runChild(
        [&] {
            void* handle = dlopen((STUBS + "/emulator_full/libVornEmulator.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
            if (!handle)
                return 3;
            // report returns a function, which is called at once on the handle. The stub must be
            // filled before the runner executes the check.
            report({{0, "Context creation failed"}, {1, "Context creation failed"}, {8, "4.3"}, {9, ""}})(handle);
            check::Checker checker({check::Checker::Check::GL});
            checker.execute(root.path());
            // The second argument selects compact output, without line breaks and indentation.
            tinyxml2::XMLPrinter printer(nullptr, true);
            checker.makeFeatures()->Print(&printer);
            std::printf("%s", printer.CStr());
            return 0;
        },
        &out);
    ASSERT_EQ(status, 0) << out;
    // Only the 3.1 and 3.2 rows are offered: 4.3 carries 3.1; 3.2 misses
    // two ways, each a set of names in byte-wise order.
    tinyxml2::XMLDocument document;
    // Parsing starts at the XML declaration, since the child may have printed other text before
    // it.
    ASSERT_EQ(document.Parse(out.substr(out.find("<?xml")).c_str()), tinyxml2::XML_SUCCESS) << out;
    std::map<std::string, std::vector<std::vector<std::string>>> features;
    for (auto* f = document.RootElement()->FirstChildElement(); f; f = f->NextSiblingElement()) {
        ASSERT_STREQ(f->Name(), "feature");
        // Taking the reference creates the entry, so a feature without dependencies is still
        // recorded, with an empty list. The expected entry for GL_ES_VERSION_3_1 relies on that.
        auto& alternatives = features[f->Attribute("name")];
        for (auto* d = f->FirstChildElement(); d; d = d->NextSiblingElement()) {
            ASSERT_STREQ(d->Name(), "dependencies");
            // Opens a new alternative. The names that follow belong to it until the next
            // dependencies element.
            alternatives.emplace_back();
            for (auto* n = d->FirstChildElement(); n; n = n->NextSiblingElement()) {
                ASSERT_STREQ(n->Name(), "dependency");
                EXPECT_EQ(n->FirstChild(), nullptr);
                alternatives.back().push_back(n->Attribute("name"));
            }
        }
    }
    const std::map<std::string, std::vector<std::vector<std::string>>> expected = {
        {"GL_ES_VERSION_3_1", {}},
        {"GL_ES_VERSION_3_2",
         {{"GL_ARB_ES3_2_compatibility", "GL_ARB_robustness", "GL_KHR_blend_equation_advanced", "GL_KHR_robustness",
           "GL_VERSION_4_4"},
          {"GL_ARB_ES3_2_compatibility", "GL_KHR_blend_equation_advanced", "GL_VERSION_4_4", "GL_VERSION_4_5"}}},
    };
    // The order of alternatives and of names within them counts, because they are vectors. The
    // order of the features does not, because the map sorts them.
    EXPECT_EQ(features, expected);
}

// The EGL/GLES client libraries.
Make glesAndEgl()
{
    return [] { return std::make_unique<check::GlesAndEglCheck>(true); };
}

// Derives from the other fixture for its sample program, root and resolution text. The tests
// written for that fixture are not repeated for this one.
class GlesAndEglWithStubs : public GlCheckWithStubs {
protected:
    // The EGL stub goes first because runCheck takes the call log from the first library. An empty
    // last argument means the fixture's own root.
    StubRun run(const std::string& egl, const std::string& gles, const std::string& at = "")
    {
        return runCheck({egl + "/libEGL.so", gles + "/libGLESv2.so"}, nullptr, glesAndEgl(),
                        at.empty() ? root.path() : at);
    }
    // The message names the full path of the file, which proves that the stub was used and not an
    // installed library.
    std::string loaded(const std::string& dir, const char* file) const { return "Loaded " + STUBS + "/" + dir + "/" + file; }
};

TEST_F(GlesAndEglWithStubs, CorrectPackage)
{
    auto r = run("egl_good", "gles_good");
    expectResults(r, {{CheckResults::INFO, loaded("egl_good", "libEGL.so"), ""},
                      {CheckResults::INFO, loaded("gles_good", "libGLESv2.so"), ""}});
    // The log fixes the exact sequence: the error is read after initialising, a context is created
    // and destroyed, and the display is terminated at the end.
    EXPECT_EQ(r.line("CALLS"),
              "eglGetDisplay;eglInitialize;eglGetError;eglQueryString;eglCreateContext;eglDestroyContext;eglTerminate;");
}

TEST_F(GlesAndEglWithStubs, StopsAtTheFirstProblem)
{
    struct Case {
        const char* name;
        std::string egl, gles;
        // Machine number in the sample program's header: with 62 the check sees amd64 and with 3
        // it sees i386.
        unsigned sampleMachine;
        std::vector<CheckResults::Result> tail;  // after the two "Loaded" results
        // Empty where the check must stop before it calls into EGL.
        std::string calls;
    };
    // Stopping at a problem does not mean one result: the age and the architecture are judged for
    // both libraries before the check ends. When initialising fails, the error is read and nothing
    // further is called, not even eglTerminate.
    const std::vector<Case> cases = {
        {"old emulator", "egl_old", "gles_old", 62,
         {{CheckResults::ERROR, "libEGL is an old verison of the emulator.", "Remove it."},
          {CheckResults::ERROR, "libGLESv2 is an old verison of the emulator.", "Remove it."}},
         ""},
        {"other architecture", "egl_good", "gles_good", 3,
         {{CheckResults::WARN, "This emulator's architecture: i386 but loaded libEGL architecture: amd64", ""},
          {CheckResults::WARN, "This emulator's architecture: i386 but loaded libGLESv2 architecture: amd64", ""}},
         ""},
        {"display not initialised", "egl_init_fails", "gles_good", 62,
         {{CheckResults::ERROR, "Could not initialize display: 12289", ""}},
         "eglGetDisplay;eglInitialize;eglGetError;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the program that SetUp wrote, so a case does not inherit the architecture of
        // the one before.
        vorn::checker_test::makeSampleProgram(root.path(), c.sampleMachine);
        auto r = run(c.egl, c.gles);
        std::vector<CheckResults::Result> expected = {{CheckResults::INFO, loaded(c.egl, "libEGL.so"), ""},
                                                      {CheckResults::INFO, loaded(c.gles, "libGLESv2.so"), ""}};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        expectResults(r, expected);
        EXPECT_EQ(r.line("CALLS"), c.calls);
    }
}

TEST_F(GlesAndEglWithStubs, VendorIsCheckedButTheTestGoesOn)
{
    // A vendor string that is null is shown as "NONE" and treated like a foreign vendor.
    for (const auto& [dir, vendor] : std::vector<std::pair<std::string, std::string>>{
             {"egl_vendor_null", "NONE"}, {"egl_other_vendor", "Mesa Project"}}) {
        SCOPED_TRACE(dir);
        auto r = run(dir, "gles_good");
        ASSERT_EQ(r.results.size(), 3u) << r.out;
        EXPECT_EQ(r.results[2].type, CheckResults::ERROR);
        EXPECT_EQ(r.results[2].message, "Loaded EGL vendor: " + vendor);
        EXPECT_EQ(r.results[2].resolution, resolution());
        // A wrong vendor is an error but not a reason to stop: the context is still tried and the
        // display terminated.
        EXPECT_NE(r.line("CALLS").find("eglCreateContext;eglDestroyContext;eglTerminate;"), std::string::npos);
    }
}

TEST_F(GlesAndEglWithStubs, MissingEntryPointEndsBeforeAnyCall)
{
    // The successful run does not call eglCreateWindowSurface, yet its absence ends the check. The
    // entry points are thus looked up before the first call, which the empty log confirms.
    auto r = run("egl_no_window_surface", "gles_good");
    ASSERT_EQ(r.results.size(), 3u) << r.out;
    EXPECT_EQ(r.results[2].type, CheckResults::ERROR);
    EXPECT_NE(r.results[2].message.find("eglCreateWindowSurface"), std::string::npos);
    EXPECT_EQ(r.results[2].resolution, "");
    EXPECT_EQ(r.line("CALLS"), "");
}

TEST_F(GlesAndEglWithStubs, NullEntryPointIsReportedNotCalled)
{
    // Here the symbol exists but its address is null. The lookup succeeds, so the check has to
    // test the address itself before calling it.
    auto r = run("egl_null_get_display", "gles_good");
    expectResults(r, {{CheckResults::INFO, loaded("egl_null_get_display", "libEGL.so"), ""},
                      {CheckResults::INFO, loaded("gles_good", "libGLESv2.so"), ""},
                      {CheckResults::ERROR, "The EGL library gives no address for eglGetDisplay", ""}});
    EXPECT_EQ(r.line("CALLS"), "");
}

TEST_F(GlesAndEglWithStubs, FilesThatCannotBeNamedOrOpened)
{
    // Without eglGetError the path of the EGL library comes out empty. It is still listed as
    // loaded, and the error appears later, when the file with the empty name is opened.
    auto noGetError = run("egl_no_get_error", "gles_good");
    expectResults(noGetError, {{CheckResults::INFO, "Loaded ", ""},
                               {CheckResults::INFO, loaded("gles_good", "libGLESv2.so"), ""},
                               {CheckResults::ERROR, "Could not open ", ""}});

    TempDir bare;
    // The libraries are fine but the root has no sample program, so the check ends after listing
    // them and before any EGL call.
    auto noSample = run("egl_good", "gles_good", bare.path());
    expectResults(noSample, {{CheckResults::INFO, loaded("egl_good", "libEGL.so"), ""},
                             {CheckResults::INFO, loaded("gles_good", "libGLESv2.so"), ""},
                             {CheckResults::ERROR, "Could not open " + bare.path() + "/bin/vorn-cube", ""}});
    EXPECT_EQ(noSample.line("CALLS"), "");
}

// The shader compiler check.
Make qov()
{
    return [] { return std::make_unique<check::QovCheck>(true); };
}

TEST_F(GlCheckWithStubs, ShaderCompilerCheck)
{
    // Returns a configure function that holds the name pointer. A null pointer makes the stub
    // report no compiler. The stub must export stub_set_compiler, so the variants below are run
    // without it.
    auto setCompiler = [](const char* name) {
        return [name](void* handle) {
            reinterpret_cast<void (*)(const char*)>(dlsym(handle, "stub_set_compiler"))(name);
        };
    };
    auto found = runCheck({"emulator_full/libVornEmulator.so"}, setCompiler("Vorn Compiler Manager v1.2.3"), qov(),
                          root.path());
    expectResults(found, {{CheckResults::INFO, "Shader compiler found: Vorn Compiler Manager v1.2.3", ""}});

    // The library works but names no compiler, so the advice is about the compiler's path and not
    // about the emulator version.
    auto none = runCheck({"emulator_full/libVornEmulator.so"}, setCompiler(nullptr), qov(), root.path());
    expectResults(none, {{CheckResults::ERROR, "No Vorn shader compiler found",
                          "Try setting VORN_EMULATOR_COMPILER_MANAGER_PATH"}});

    // The loader words this message, so just the function name is searched for, whereas the null
    // address below has a fixed text.
    auto missing = runCheck({"emulator_no_compiler_name/libVornEmulator.so"}, nullptr, qov(), root.path());
    ASSERT_EQ(missing.results.size(), 1u) << missing.out;
    EXPECT_NE(missing.results[0].message.find("vorn_emulator__get_vorn_shader_compiler_name"), std::string::npos);
    EXPECT_EQ(missing.results[0].resolution, UNSUPPORTED);

    auto nullAddress = runCheck({"emulator_null_addresses/libVornEmulator.so"}, nullptr, qov(), root.path());
    expectResults(nullAddress, {{CheckResults::ERROR,
                                 "The emulator library gives no address for vorn_emulator__get_vorn_shader_compiler_name",
                                 UNSUPPORTED}});

    // With no library to load, the advice is the same LD_LIBRARY_PATH hint that the OpenGL check
    // gives.
    auto noLibrary = runCheck({}, nullptr, qov(), root.path());
    ASSERT_EQ(noLibrary.results.size(), 1u) << noLibrary.out;
    EXPECT_EQ(noLibrary.results[0].resolution, resolution());
}

} // namespace
