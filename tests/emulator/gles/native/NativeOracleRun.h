#pragma once
// The start both comparisons share: one scenario on the native driver, then
// through the library, which compiles through the tests' compiler library.
#include "NativeOracle.h"
#include "Skip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace nativeoracle {

// The package's own compiler library where it is built: it checks every
// shader before the desktop driver sees it.
#ifdef VORN_REAL_COMPILER_MANAGER_DIR
inline const char* const kCompilerManagerDir = VORN_REAL_COMPILER_MANAGER_DIR;
#else
inline const char* const kCompilerManagerDir = VORN_TEST_COMPILER_MANAGER_DIR;
#endif

// Fills both results; the library compiles through the compiler library of
// the directory given (the tests' stub by default). Without a native context the test is skipped (failed
// under CI); a library run that failed is a fatal failure. Callers return when
// the test is skipped or has failed fatally.
inline void runOnBoth(int version, bool debug, Scenario scenario, Result* native, Result* library,
                      const char* compilerManagerDir = VORN_TEST_COMPILER_MANAGER_DIR,
                      const SurfaceRequest& surface = {})
{
    setenv("VORN_EMULATOR_COMPILER_MANAGER_PATH", compilerManagerDir, 1);
    *native = run(Driver::Native, version, debug, scenario, surface);
    if (!native->failure.empty()) {
        VORN_SKIP_OR_FAIL("the native driver gives no ES " << version << " context: " << native->failure);
    }
    *library = run(Driver::Library, version, debug, scenario, surface);
    ASSERT_EQ("", library->failure);
    ASSERT_FALSE(native->lines.empty());
    EXPECT_EQ(native->lines.size(), library->lines.size());
}

inline bool runEnded()
{
    return ::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure();
}

// Line by line, native first. Where every case is one the driver must link,
// a case it refused is reported too: the comparison would prove nothing.
inline void expectSameLines(const Result& native, const Result& library, bool everyCaseLinks = false)
{
    if (everyCaseLinks) {
        for (const std::string& line : native.lines) {
            EXPECT_EQ(std::string::npos, line.find("linked 0")) << "the driver refused a case: " << line;
        }
    }
    for (size_t i = 0; i < native.lines.size() && i < library.lines.size(); ++i) {
        EXPECT_EQ(native.lines[i], library.lines[i]) << "line " << i << " (native first)";
    }
}

// Links a program of the two stages; attribute 0 is "position", attribute 1
// `secondAttribute` when given. Writes whether it linked.
inline GLuint buildProgram(Gl& gl, Observations& seen, const char* vertex, const char* fragment,
                           const char* secondAttribute = nullptr)
{
    const GLuint program = ORACLE_GL(gl, glCreateProgram)();
    for (const auto& stage : {std::make_pair(GLenum(GL_VERTEX_SHADER), vertex), {GL_FRAGMENT_SHADER, fragment}}) {
        const GLuint shader = ORACLE_GL(gl, glCreateShader)(stage.first);
        ORACLE_GL(gl, glShaderSource)(shader, 1, &stage.second, nullptr);
        ORACLE_GL(gl, glCompileShader)(shader);
        ORACLE_GL(gl, glAttachShader)(program, shader);
        ORACLE_GL(gl, glDeleteShader)(shader);
    }
    ORACLE_GL(gl, glBindAttribLocation)(program, 0, "position");
    if (secondAttribute != nullptr)
        ORACLE_GL(gl, glBindAttribLocation)(program, 1, secondAttribute);
    ORACLE_GL(gl, glLinkProgram)(program);
    GLint linked = 0;
    ORACLE_GL(gl, glGetProgramiv)(program, GL_LINK_STATUS, &linked);
    seen.add("program linked %d", linked);
    return program;
}

// Draws a quad covering the viewport from client memory through attribute 0.
inline void drawQuad(Gl& gl)
{
    static const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    ORACLE_GL(gl, glBindBuffer)(GL_ARRAY_BUFFER, 0);
    ORACLE_GL(gl, glVertexAttribPointer)(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    ORACLE_GL(gl, glEnableVertexAttribArray)(0);
    ORACLE_GL(gl, glDrawArrays)(GL_TRIANGLE_STRIP, 0, 4);
    ORACLE_GL(gl, glDisableVertexAttribArray)(0);
}

// Reads a width x height block of the bound read framebuffer as RGBA bytes,
// one line per 16 pixels of a row, then the read's error.
inline void readBlock(Gl& gl, Observations& seen, const char* what, int width, int height)
{
    std::vector<unsigned char> pixels(size_t(width * height * 4));
    ORACLE_GL(gl, glReadPixels)(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (int y = 0; y < height; ++y) {
        for (int first = 0; first < width; first += 16) {
            std::string row;
            for (int x = first; x < width && x < first + 16; ++x) {
                const unsigned char* p = &pixels[size_t((y * width + x) * 4)];
                row += " " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + " " +
                       std::to_string(p[3]) + " |";
            }
            seen.add("%s row %d from %d:%s", what, y, first, row.c_str());
        }
    }
    seen.add("%s read: error 0x%x", what, ORACLE_GL(gl, glGetError)());
}

// Compares the lines of the two runs word by word: whole numbers may differ by
// `tolerance` (the rounding of two paths through the same rasteriser), other
// words not at all. Reports the first 40 lines that differ.
inline void expectLinesWithin(const Result& native, const Result& library, int tolerance)
{
    int reported = 0;
    for (size_t i = 0; i < native.lines.size() && i < library.lines.size() && reported < 40; ++i) {
        std::istringstream a(native.lines[i]);
        std::istringstream b(library.lines[i]);
        std::string x;
        std::string y;
        bool same = true;
        while (same) {
            const bool moreA = static_cast<bool>(a >> x);
            const bool moreB = static_cast<bool>(b >> y);
            if (!moreA || !moreB) {
                same = moreA == moreB;
                break;
            }
            char* endX = nullptr;
            char* endY = nullptr;
            const long nx = std::strtol(x.c_str(), &endX, 10);
            const long ny = std::strtol(y.c_str(), &endY, 10);
            if (*endX == '\0' && *endY == '\0' && !x.empty() && !y.empty()) {
                same = std::labs(nx - ny) <= tolerance;
            } else {
                same = x == y;
            }
        }
        if (!same) {
            ++reported;
            ADD_FAILURE() << "line " << i << "\n  native:  " << native.lines[i] << "\n  library: " << library.lines[i];
        }
    }
}

// How one scenario is compared: the tolerance of numbers, the context and
// surface asked for, and texts that must appear in no native line (a program
// the driver did not link, a read it refused: the scenario measures nothing).
struct Comparison {
    int tolerance = 0;
    bool debug = false;
    SurfaceRequest surface;
    std::vector<const char*> absentOnNative;
};

inline void expectSameAsNative(int version, Scenario scenario, const Comparison& how)
{
    Result native;
    Result library;
    runOnBoth(version, how.debug, scenario, &native, &library, VORN_TEST_COMPILER_MANAGER_DIR, how.surface);
    if (runEnded())
        return;
    for (const std::string& line : native.lines) {
        for (const char* text : how.absentOnNative) {
            EXPECT_EQ(std::string::npos, line.find(text)) << line;
        }
    }
    expectLinesWithin(native, library, how.tolerance);
}

} // namespace nativeoracle
