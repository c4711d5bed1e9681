/*
 * Builds the texts and paths that the library checks share: the loader path hint, the package root
 * behind a library, the sample program's architecture and the conditional recording of an error.
 */
#include "checker/checks/utils.h"

#include "platform/Shared.h"

namespace check {

const std::string ZRV_VENDOR = "ZRV Limited";
const std::string LIBEGL_NAME = "EGL";
const std::string LIBGLESV2_NAME = "GLESv2";
const std::string LIBVORNEMULATOR_NAME = "VornEmulator";

std::string setLibraryPathMessage(const std::string& root)
{
    return "Consider setting LD_LIBRARY_PATH to contain " + root + "/lib/" + "vorn-opengl-es-emulator";
}

bool getErrorAndWriteToResults(std::shared_ptr<CheckResults> results, const std::string& error,
                               const std::string& resolution)
{
    if (error.empty())
        return false;
    results->addResult(CheckResults::ERROR, error, resolution);
    return true;
}

std::string packageRootFromLibraryPath(const std::string& libraryPath)
{
    if (libraryPath.empty())
        return "/";
    // A path without a separator makes find_last_of return npos, so the whole name is kept:
    // "libEGL.so" gives "libEGL.so/../..".
    return libraryPath.substr(0, libraryPath.find_last_of("/\\")) + "/../..";
}

std::string getEmulatorArchitectureName(const std::string& root)
{
    return shared::getArchitectureName(root + "/bin/vorn-cube");
}

} // namespace check
