// What the library exports of the OpenGL ES frame, and the proc-address table.
#include <gtest/gtest.h>

#include "egl_proxy/egl_proxy.h"
#include "gles3x_proxy/ProcTable.h"
#include "gles3x_proxy/gles3x_proxy.h"
#include "gles_frame_testing/FrameCases.h"

#include <cstdio>
#include <set>
#include <string>

namespace {

using gles::test::frameCases;

// Two views of one symbol table: exported C names are looked up in the plain form, namespaces and
// class names in the demangled one.
struct Symbols {
    std::set<std::string> plain; // defined dynamic symbols, as linked
    std::set<std::string> demangled;
};

// Runs nm once for plain and once for demangled names. If it cannot be started, the sets come back
// as far as they were filled, possibly empty, so a caller must check for that before trusting a
// comparison.
Symbols dynamicSymbols(const char* library, const char* options)
{
    Symbols s;
    for (int pass = 0; pass < 2; ++pass) {
        std::string command = std::string("nm -D --defined-only ") + (pass ? "-C " : "") + options + " '" + library + "'";
        FILE* p = popen(command.c_str(), "r");
        if (p == nullptr)
            return s;
        char line[4096];
        while (fgets(line, sizeof line, p)) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            // "<address> <kind> <name>"
            std::size_t a = text.find(' ');
            // Everything after the second space is the name. A demangled name such as "f(int,
            // char)" contains spaces itself and so stays whole. Lines with fewer than two spaces
            // are skipped.
            std::size_t b = a == std::string::npos ? a : text.find(' ', a + 1);
            if (b != std::string::npos)
                (pass ? s.demangled : s.plain).insert(text.substr(b + 1));
        }
        pclose(p);
    }
    return s;
}

// Keeps the names that start with the prefix and cuts it off, so "emulGLESv2_glClear" becomes
// "glClear" and can be compared with the case table.
std::set<std::string> withPrefix(const std::set<std::string>& names, const std::string& prefix)
{
    std::set<std::string> out;
    for (const std::string& n : names)
        if (n.compare(0, prefix.size(), prefix) == 0)
            out.insert(n.substr(prefix.size()));
    return out;
}

// Unlike withPrefix this keeps the prefix in the result. Asking for "gl" does not pick up EGL
// rows, because those start with "e".
std::set<std::string> tableNames(const char* prefix)
{
    std::set<std::string> out;
    for (const auto& row : EGL_PROC_ADDRESS_TABLE)
        if (row.first.compare(0, std::string(prefix).size(), prefix) == 0)
            out.insert(row.first);
    return out;
}

TEST(FrameExports, LibraryExportsEveryListedFunctionAndNoFrameInternals)
{
    Symbols symbols = dynamicSymbols(VORN_EMULATOR_LIBRARY, "");
    ASSERT_FALSE(symbols.plain.empty()) << "nm gave nothing for " << VORN_EMULATOR_LIBRARY;

    std::set<std::string> expectedGles;
    for (const auto& c : frameCases())
        expectedGles.insert(c.exportName);
    EXPECT_EQ(547u, expectedGles.size());
    // Comparing whole sets fails both for a listed function that is not exported and for an
    // exported one that is not listed.
    EXPECT_EQ(expectedGles, withPrefix(symbols.plain, "emulGLESv2_"));

    std::set<std::string> eglExports = withPrefix(symbols.plain, "emulEGL_");
    EXPECT_EQ(46u, eglExports.size());
    EXPECT_EQ(tableNames("egl"), eglExports);

    // The search covers the whole demangled text, so a symbol that only mentions an internal type
    // among its parameters is caught too.
    for (const std::string& name : symbols.demangled) {
        for (const char* internal : {"GLES::", "GLES32Api", "x__versions", "EGL_PROC_ADDRESS_TABLE",
                                     "lookupProcAddress", "_gles20_stub_handle", "reportEntryPointNotAvailable"}) {
            EXPECT_EQ(std::string::npos, name.find(internal)) << name;
        }
    }
}

TEST(ProcTable, HoldsEveryWrapperUnderItsOwnNameOnly)
{
    // The table is the 46 EGL names plus the 541 GL names counted below. With 547 GL exports, six
    // export names are aliases without a row of their own.
    EXPECT_EQ(587u, EGL_PROC_ADDRESS_TABLE.size());
    EXPECT_EQ(46u, tableNames("egl").size());

    std::set<std::string> wrapped;
    for (const auto& c : frameCases()) {
        SCOPED_TRACE(c.exportName);
        // Every row leads to the wrapper of its own name, never to another.
        EXPECT_EQ(reinterpret_cast<__eglMustCastToProperFunctionPointerType>(c.wrapper),
                  egl::lookupProcAddress(c.entryPoint));
        if (std::string(c.exportName) == c.entryPoint) {
            wrapped.insert(c.entryPoint);
        } else {
            // A second export name of a suffixed function has no row.
            EXPECT_EQ(nullptr, egl::lookupProcAddress(c.exportName));
        }
    }
    EXPECT_EQ(541u, wrapped.size());
    // Shows that the table has no GL row beyond those reached through the cases.
    EXPECT_EQ(wrapped, tableNames("gl"));
}

// Near misses must give null: another letter case, a trailing space, a name without its suffix.
// The empty and the null name must do the same.
TEST(ProcTable, LooksNamesUpExactly)
{
    using P = __eglMustCastToProperFunctionPointerType;
    const struct {
        const char* name;
        P expected;
    } cases[] = {
        {"glDrawArrays", reinterpret_cast<P>(&GLES::glDrawArrays)},
        {"glMapBufferOES", reinterpret_cast<P>(&GLES::glMapBufferOES)},
        {"glFramebufferTexture3DOES", reinterpret_cast<P>(&GLES::glFramebufferTexture3DOES)},
        {"eglGetProcAddress", reinterpret_cast<P>(&EGL::eglGetProcAddress)},
        {"eglCreateImageKHR", reinterpret_cast<P>(&EGL::eglCreateImageKHR)},
        {"eglDestroyImageKHR", reinterpret_cast<P>(&EGL::eglDestroyImageKHR)},
        {"gldrawarrays", nullptr},
        {"glDrawArrays ", nullptr},
        {"glBegin", nullptr},
        {"glMapBuffer", nullptr},
        {"glMultiDrawArrays", nullptr},
        {"glMultiDrawElements", nullptr},
        {"glMultiDrawElementsBaseVertex", nullptr},
        {"glTexStorage1D", nullptr},
        {"glFramebufferTexture3D", nullptr},
        {"glProgramUniform1uiEXT", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(c.expected, egl::lookupProcAddress(c.name));
    }
}

TEST(ProcTable, EglGetProcAddressAnswersFromTheTable)
{
    EXPECT_EQ(reinterpret_cast<__eglMustCastToProperFunctionPointerType>(&GLES::glClear),
              EGL::eglGetProcAddress("glClear"));
    // An unknown name is no error, so the code read next is still EGL_SUCCESS. Only the null name
    // below sets EGL_BAD_PARAMETER.
    EXPECT_EQ(nullptr, EGL::eglGetProcAddress("glMultiDrawArrays"));
    EXPECT_EQ(EGL_SUCCESS, EGL::eglGetError());
    EXPECT_EQ(nullptr, EGL::eglGetProcAddress(nullptr));
    EXPECT_EQ(EGL_BAD_PARAMETER, EGL::eglGetError());
}

} // namespace
