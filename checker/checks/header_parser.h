#pragma once
#include <map>
#include <string>
#include <vector>

namespace check {

// What a C header of the EGL/GLES family declares, as compared by the
// header check.
struct HeaderFile {
    std::map<std::string, std::string> defines;  // macro -> replacement words
    std::map<std::string, std::string> types;    // typedef name -> rest
    std::map<std::string, std::string> symbols;  // declared name -> rest
};

// Reads relativePath from the first directory that has it into *header.
// Returns the path read, or "" (header untouched) when none has it.
std::string parseHeaderFile(const std::string& relativePath, std::vector<std::string> directories,
                            HeaderFile* header);

// The same reader over text already in memory.
void parseHeaderText(const std::string& text, HeaderFile* header);

} // namespace check
