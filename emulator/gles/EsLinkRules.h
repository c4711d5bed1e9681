#pragma once
#include <string>

namespace gles {

// Link rules of the ES shading languages that a desktop linker does not
// apply, judged on the ES texts of a vertex and a fragment shader. Returns
// the program info log of the first rule broken, or an empty text.
std::string findEsLinkRuleViolation(const std::string& vertexEsText, const std::string& fragmentEsText);

} // namespace gles
