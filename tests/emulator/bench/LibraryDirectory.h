#pragma once
// Which side a benchmark run loaded is told by the directory of the library
// it reports, symbolic links resolved.
#include <climits>
#include <cstdlib>
#include <string>

inline std::string directoryOf(const std::string& path)
{
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return "";
    std::string s = resolved;
    return s.substr(0, s.rfind('/'));
}
