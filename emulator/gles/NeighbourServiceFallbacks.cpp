// Stand-ins for the shader-source text helpers of the shader rewriting.
// They are weak so that the real definitions replace them wherever those are
// linked; until then sources behave as if they had no comments to remove.
#include "gles/ShaderSourceProcessor.h"

#define VORN_WEAK __attribute__((weak))

namespace gles {

VORN_WEAK std::string ShaderSourceProcessor::removeCommentsAndExcessWhiteSpace(std::string source)
{
    return source;
}

VORN_WEAK bool ShaderSourceProcessor::isWhiteSpace(char c)
{
    return c == ' ' || c == '\f' || c == '\t' || c == '\v';
}

} // namespace gles
