// The package's client libraries: what they export, and an application
// linked with -lEGL -lGLESv2 that runs on them.
#include <gtest/gtest.h>

#include "XDisplay.h"
#include "gles_frame_testing/FrameCases.h"

#include <sys/wait.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// Returns the command's stdout; callers that want stderr add the redirection themselves. The
// status is the raw one from pclose, to be decoded with WIFEXITED and WEXITSTATUS, or -1 if the
// command could not be started.
std::string run(const std::string& command, int* status)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) {
        *status = -1;
        return out;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    *status = pclose(p);
    return out;
}

// Names of the global functions in the library's dynamic symbol table. The status of nm is not
// looked at: if it prints nothing the set is empty, and the callers' expectations fail.
std::set<std::string> exportedFunctions(const std::string& library)
{
    int status = 0;
    std::string listing = run("nm -D --defined-only '" + library + "'", &status);
    std::set<std::string> names;
    // Matches rows such as "0000000000001a30 T glClear" and captures "glClear". Data and weak
    // symbols carry other letters, and a name with a version suffix does not match.
    std::regex row(R"(^[0-9a-f]+ T (\w+)$)");
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        // The last row may lack a newline.
        if (end == std::string::npos)
            end = listing.size();
        std::smatch m;
        // Kept in a named string because the match results point into it.
        std::string line = listing.substr(start, end - start);
        if (std::regex_match(line, m, row))
            names.insert(m[1]);
        start = end + 1;
    }
    return names;
}

TEST(ClientLibraries, ExportEveryFunctionOfTheEmulatorUnderItsOwnName)
{
    std::set<std::string> expected;
    for (const auto& c : gles::test::frameCases())
        expected.insert(c.exportName);
    // Comparing whole sets catches an extra export as well as a missing one.
    EXPECT_EQ(expected, exportedFunctions(VORN_CLIENTLIB_DIR "/libGLESv2.so.2"));

    std::set<std::string> egl = exportedFunctions(VORN_CLIENTLIB_DIR "/libEGL.so.1");
    // The exact count guards against additions and losses; the names below are only samples. A new
    // EGL export has to change this number.
    EXPECT_EQ(46u, egl.size());
    for (const char* name : {"eglGetProcAddress", "eglCreateImageKHR", "eglMakeCurrent", "eglGetError"})
        EXPECT_EQ(1u, egl.count(name)) << name;
}

TEST(ClientLibraries, PlainApplicationRunsOnThem)
{
    // The display must be there before the child process starts.
    ASSERT_FALSE(vorn::test::ensureXDisplay().empty());
    int status = 0;
    std::string out = run("LD_LIBRARY_PATH='" VORN_CLIENTLIB_DIR "' VORN_EMULATOR_APP_VERBOSITY=ERROR '" VORN_CLIENT_PROGRAM
                          "' 2>&1",
                          &status);
    // The exit code means something only if the program was not ended by a signal, so this is
    // checked first.
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(0, WEXITSTATUS(status)) << out;
    // The program prints the path each library was loaded from, which proves that the package's
    // copies were used and not the system's.
    EXPECT_NE(std::string::npos, out.find("libEGL " VORN_CLIENTLIB_DIR "/libEGL.so.1\n")) << out;
    EXPECT_NE(std::string::npos, out.find("libGLESv2 " VORN_CLIENTLIB_DIR "/libGLESv2.so.2\n")) << out;
    EXPECT_NE(std::string::npos, out.find("initialized 1.4\n")) << out;
    EXPECT_NE(std::string::npos, out.find("made current\n")) << out;
    EXPECT_NE(std::string::npos, out.find("done\n")) << out;
    // The program clears to red and reads one pixel back over a marker.
    EXPECT_NE(std::string::npos, out.find("error 0x0 pixel ff0000ff")) << out;
}

// Counts occurrences that do not overlap: "aa" occurs twice in "aaaa". The part must not be empty,
// since the search advances by its length.
std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Tracing asked for when the application starts: each of the program's
// glEnable, glDisable and glCheckFramebufferStatus calls (two of each) is
// traced by the frame, by its entry point and, reaching the driver, by the
// desktop interface; the first calls of a thread no more than the later ones.
TEST(ClientLibraries, TraceEveryCallOfTheApplication)
{
    ASSERT_FALSE(vorn::test::ensureXDisplay().empty());
    // Each case turns on one kind of tracing alone and lists the text that must then appear
    // exactly twice. The values are the client program's arguments: 0xbe2 is GL_BLEND and 0x8d40
    // is GL_FRAMEBUFFER.
    struct Case {
        const char* environment;
        std::vector<std::string> lines;
    } cases[] = {
        {"VORN_EMULATOR_APP_VERBOSITY=TRACE",
         {"CALLING glEnable (glEnable ", "CALLING glDisable (glDisable ",
          "CALLING glCheckFramebufferStatus (glCheckFramebufferStatus ", "glEnable(cap=[0xbe2])",
          "glCheckFramebufferStatus(target=[0x8d40])"}},
        {"VORN_EMULATOR_GL_VERBOSITY=TRACE",
         {"NATIVE CALL GL::glEnable (be2)", "NATIVE CALL GL::glDisable (be2)", "NATIVE CALL GL::glCheckFramebufferStatus "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment);
        int status = 0;
        std::string out =
            run("LD_LIBRARY_PATH='" VORN_CLIENTLIB_DIR "' " + std::string(c.environment) + " '" VORN_CLIENT_PROGRAM "' 2>&1",
                &status);
        ASSERT_TRUE(WIFEXITED(status)) << out;
        ASSERT_EQ(0, WEXITSTATUS(status)) << out;
        // 0x8cd5 is GL_FRAMEBUFFER_COMPLETE: the traced call must still hand back its real result.
        EXPECT_NE(std::string::npos, out.find("framebuffer 0x8cd5\n")) << out;
        for (const std::string& line : c.lines)
            EXPECT_EQ(2u, count(out, line)) << line;
    }
}

} // namespace
