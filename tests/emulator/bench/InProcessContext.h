// What the in-process benchmarks share: a real ES 3.0 context made through
// the library on a private surface, and the desktop entry points called
// directly on it as the baselines.
#pragma once

#include "../gles/api/FrameTestSupport.h"

#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles3x_proxy/GLES32Api.h"

#include <dlfcn.h>
#include <memory>

namespace benchscene {

// Makes the context current; false when no context could be made.
inline bool openLibraryContext(std::unique_ptr<frametest::RecordingContext>& surface)
{
    LoggingManager::expectedLevel = 50000;
    surface.reset(new frametest::RecordingContext(nullptr, 3, 0));
    if (!surface->ok())
        return false;
    // Naming the library's API object links it, with its factory, in.
    return dynamic_cast<gles::GLES32Api*>(&frametest::RecordingContext::current().getGlesApi()) != nullptr;
}

// A desktop entry point straight from libGL, bypassing the library.
template <typename Function>
Function desktopEntry(const char* name)
{
    static void* const library = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
    return library ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

} // namespace benchscene
