#pragma once
// Keys of the host OpenGL test report that the emulator library hands to the
// checker through vorn_emulator__test_gl. Both sides include this header; the
// report crosses the library boundary as a std::map, so both are built with
// the same compiler and standard library.
#include <map>
#include <string>
#include <vector>

namespace vorn_emulator {

enum class TestResultKey : int {
    GLES20_CONTEXT_FAILED = 0,  // "Context creation failed"
    GLES30_CONTEXT_FAILED = 1,
    GLES31_CONTEXT_FAILED = 2,
    GLES32_CONTEXT_FAILED = 3,
    NO_CONFIG = 4,              // empty text
    CONTEXT_NOT_CURRENT = 5,    // empty text
    HOST_VENDOR = 6,            // glGetString(GL_VENDOR)
    HOST_RENDERER = 7,          // glGetString(GL_RENDERER)
    HOST_VERSION = 8,           // glGetString(GL_VERSION)
    HOST_EXTENSIONS = 9,        // glGetString(GL_EXTENSIONS)
    HOST_LIBRARY_ARCHITECTURE = 10,
    TEST_NOT_COMPLETE = 11,     // why the test stopped early
};

using TestResults = std::map<TestResultKey, std::string>;

// The extension lists the two getters hand out: NUL-terminated names.
using ExtensionList = std::vector<const char*>;

// Signatures of the four checker-support exports (C linkage, looked up by name).
using TestGlFunction = TestResults* (*)();
using GetExtensionsFunction = const ExtensionList* (*)();
using GetShaderCompilerNameFunction = const char* (*)();

} // namespace vorn_emulator
