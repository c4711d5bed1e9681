#include "gles/LoggingManager.h"
#include "VornExport.h"

uintptr_t libVornEmulatorHandle = 0;

extern "C" __attribute__((constructor)) void library_init()
{
    LoggingManager::initialize();
    libVornEmulatorHandle = reinterpret_cast<uintptr_t>(&libVornEmulatorHandle);
}
