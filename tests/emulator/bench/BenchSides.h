#pragma once
// What the table programs share about running one side: the native
// libraries or the package's, and telling afterwards which one a run loaded.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

// Starts `program` on the system's libraries ("" path) or on the package's,
// its standard error dropped or written to `errorFile`; the caller reads its
// output and pcloses it.
inline FILE* openSide(const std::string& program, const std::string& libraryPath, const std::string& arguments,
                      const std::string& errorFile = "/dev/null")
{
    const std::string command = (libraryPath.empty() ? std::string("env -u LD_LIBRARY_PATH ")
                                                     : "env LD_LIBRARY_PATH='" + libraryPath + "' ") +
                                "'" + program + "' " + arguments + " 2>'" + errorFile + "'";
    return popen(command.c_str(), "r");
}

// The directory of the library a run reports, symbolic links resolved.
inline std::string directoryOf(const std::string& path)
{
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return "";
    std::string s = resolved;
    return s.substr(0, s.rfind('/'));
}
