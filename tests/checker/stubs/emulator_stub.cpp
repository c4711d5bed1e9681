// A stand-in for libVornEmulator's checker exports, built in variants by the
// tests. The test sets the report and lists it hands out through the
// stub_* functions before it runs a check.
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulator/egl/TestResultKey.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
vorn_emulator::TestResults configured;
// What callers get a pointer to; each test call that returns a report overwrites it with the
// current contents of configured.
vorn_emulator::TestResults handedOut;
std::vector<std::string> names[2];
// Holds pointers into the strings of names at the same index, so the two must be rebuilt together.
// Index 0 serves the 2.0 getter and index 1 the 3.0 getter.
std::vector<const char*> lists[2];
std::string compilerName;
// Tells a null name from an empty one, since compilerName is empty in both cases.
bool haveCompiler = false;
int testCalls = 0;
int extensionCalls[2] = {0, 0};
} // namespace

EXPORT void stub_set_key(int key, const char* value)
{
    configured[static_cast<vorn_emulator::TestResultKey>(key)] = value;
}

EXPORT void stub_set_extensions(int which, const char* const* list, int count)
{
    names[which].assign(list, list + count);
    // Pointers are taken only once names[which] is complete, because a vector that grows moves its
    // strings and could leave earlier c_str() results dangling. A count of 0 gives an empty list,
    // not a null one.
    lists[which].clear();
    for (const auto& name : names[which])
        lists[which].push_back(name.c_str());
}

EXPORT void stub_set_compiler(const char* name)
{
    haveCompiler = name != nullptr;
    compilerName = name ? name : "";
}

EXPORT int stub_test_calls()
{
    return testCalls;
}

EXPORT int stub_extension_calls(int which)
{
    return extensionCalls[which];
}

#ifdef STUB_NULL_ADDRESSES
// Exported with the value null: the loader finds them and reports no error.
asm(".globl vorn_emulator__test_gl\n.set vorn_emulator__test_gl, 0\n"
    ".globl vorn_emulator__get_vorn_shader_compiler_name\n"
    ".set vorn_emulator__get_vorn_shader_compiler_name, 0\n");
#endif

#if !defined(STUB_NO_TEST_GL) && !defined(STUB_NULL_ADDRESSES)
EXPORT vorn_emulator::TestResults* vorn_emulator__test_gl()
{
    // Counted before the throw and the null return, so failed calls show up in stub_test_calls
    // too.
    ++testCalls;
    std::cout << "emulator stub writes to std::cout" << std::endl;
    std::cerr << "emulator stub writes to std::cerr" << std::endl;
#ifdef STUB_TEST_THROWS
    throw std::runtime_error("no X display");
#endif
#ifdef STUB_TEST_GIVES_NO_REPORT
    return nullptr;
#endif
    handedOut = configured;
    return &handedOut;
}
#endif

#define LIST(which) (&lists[which])
using List = std::vector<const char*>;

EXPORT List* vorn_emulator__get_gles_2_0_extensions()
{
    ++extensionCalls[0];
    return LIST(0);
}

#ifndef STUB_NO_GLES30_EXTENSIONS
EXPORT List* vorn_emulator__get_gles_3_0_extensions()
{
    ++extensionCalls[1];
    return LIST(1);
}
#endif

#if !defined(STUB_NO_COMPILER_NAME) && !defined(STUB_NULL_ADDRESSES)
EXPORT const char* vorn_emulator__get_vorn_shader_compiler_name()
{
    return haveCompiler ? compilerName.c_str() : nullptr;
}
#endif
