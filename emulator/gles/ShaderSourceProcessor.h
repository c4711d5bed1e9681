#pragma once
#include <string>

namespace gles {

// Text helpers of the shader-source processing.
class ShaderSourceProcessor {
public:
    // The source with line ends normalised to newlines, comments removed and
    // every run of blanks, tabs, vertical tabs and form feeds made one blank.
    static std::string removeCommentsAndExcessWhiteSpace(std::string source);
    // Blank, form feed, tab and vertical tab; not newline or carriage return.
    static bool isWhiteSpace(char c);
};

} // namespace gles
