#include "platform/Shared.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace shared {

std::string getFilename(void* address)
{
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return "";
    std::string name = info.dli_fname;
    if (name[0] == '/')
        return name;
    char* cwd = getcwd(nullptr, 0);
    std::string result = std::string(cwd ? cwd : "") + "/" + name;
    free(cwd);
    return result;
}

std::string getPlatformLibraryName(const std::string& name)
{
    return "lib" + name + ".so";
}

unsigned getArchitectureCode(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        throw CantOpenFile("Could not open " + path);
    unsigned char header[20];
    size_t got = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    if (got < 4 || header[0] != 0x7F || header[1] != 'E' || header[2] != 'L' || header[3] != 'F')
        throw BadFileType("No ELF magic number in " + path);
    // A file that ends before e_machine has no machine code to report.
    if (got < sizeof header)
        throw BadFileType("No ELF magic number in " + path);
    unsigned lo = header[18], hi = header[19];
    return header[5] == 1 ? lo + 256u * hi : 256u * lo + hi;
}

std::string getArchitectureName(const std::string& path)
{
    unsigned code = getArchitectureCode(path);
    if (code == 3)
        return "i386";
    if (code == 62)
        return "amd64";
    return std::to_string(code);
}

std::string getUtcTime()
{
    time_t now = time(nullptr);
    struct tm utc;
    gmtime_r(&now, &utc);
    char buf[21];
    strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buf;
}

} // namespace shared
