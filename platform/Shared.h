#pragma once
#include <stdexcept>
#include <string>

namespace shared {

class CantOpenFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class BadFileType : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Path of the loaded object holding address; "" when none.
std::string getFilename(void* address);
std::string getPlatformLibraryName(const std::string& name);
// ELF e_machine of the file; throws CantOpenFile or BadFileType.
unsigned getArchitectureCode(const std::string& path);
std::string getArchitectureName(const std::string& path);
// Current time in UTC as "YYYY-MM-DDTHH:MM:SSZ".
std::string getUtcTime();

} // namespace shared
