// Loads the desktop GL library the way the emulator does, in a fresh
// process (the loader reads LD_LIBRARY_PATH only at start), and prints what
// it found.
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/Imports.h"
#include "gles/LoggingManager.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

int main(int argc, char** argv)
{
    LoggingManager::initialize();
    LoggingManager::expectedLevel = 60000; // the fakes lack most functions
    const bool filenameFirst = argc > 1 && std::strcmp(argv[1], "filename-first") == 0;
    std::string filename;
    if (filenameFirst)
        filename = gles::GLES30Imports::getNativeLibraryFilename();
    auto proxy = gles::GLES30Imports::getNativeLibraryHandle();
    auto again = gles::GLES30Imports::getNativeLibraryHandle();
    if (!filenameFirst)
        filename = gles::GLES30Imports::getNativeLibraryFilename();
    std::printf("filename=%s\n", filename.c_str());
    std::printf("same=%d\n", proxy && proxy == again);
    std::printf("version10=%d\n", proxy->hasVersion(10));
    try {
        std::printf("glGetError=%x\n", proxy->glGetError());
    } catch (const std::bad_function_call&) {
        std::printf("glGetError=missing\n");
    }
    return 0;
}
