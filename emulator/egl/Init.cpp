#include "gles/LoggingManager.h"
#include "VornExport.h"
#include "egl/ApiProvider.h"

uintptr_t libVornEmulatorHandle = 0;

extern "C" __attribute__((constructor)) void library_init()
{
    LoggingManager::initialize();
    libVornEmulatorHandle = reinterpret_cast<uintptr_t>(&libVornEmulatorHandle);
}

// Releases every EGL object while the static tables they use still exist.
extern "C" __attribute__((destructor)) void library_exit()
{
    egl::ApiProvider::release();
}
