#pragma once
#include <memory>
#include <string>

#include "checker/checks/check_results.h"

namespace check {

extern const std::string ZRV_VENDOR;
extern const std::string LIBEGL_NAME;
extern const std::string LIBGLESV2_NAME;
extern const std::string LIBVORNEMULATOR_NAME;

// Resolution text for a package library that the loader cannot find.
std::string setLibraryPathMessage(const std::string& root);

// Adds an ERROR with error as message when error is not empty; true then.
bool getErrorAndWriteToResults(std::shared_ptr<CheckResults> results, const std::string& error,
                               const std::string& resolution);

// Package root of a library installed in <root>/lib/<dir>: the library
// file's directory followed by "/../.."; "/" when the path is empty. Both
// "/" and the backslash count as separators; nothing is normalised.
std::string packageRootFromLibraryPath(const std::string& libraryPath);

// Architecture of the package's sample program root + "/bin/vorn-cube".
// Throws shared::CantOpenFile or shared::BadFileType.
std::string getEmulatorArchitectureName(const std::string& root);

} // namespace check
