// The shared library's own translation unit. The exported vornoc_ functions
// live in the core archive (vornoc_api.cpp), which is linked in whole so
// that tests can call them without the loader.
#include "api/vornoc.h"

// The library carries its own copy of the C++ run-time, whose emergency
// exception buffer is allocated when the library is loaded and otherwise
// never freed: each load and unload of the library would lose it. Given
// back when the library is unloaded (or the process ends).
namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {
__attribute__((destructor)) void release_runtime_buffers() { __gnu_cxx::__freeres(); }
} // namespace
