#pragma once
#include <string>
#include <utility>
#include <vector>

namespace gles {

// Link rules of the ES shading languages that a desktop linker does not
// apply, judged on the ES texts of a vertex and a fragment shader. Returns
// the program info log of the first rule broken, or an empty text.
std::string findEsLinkRuleViolation(const std::string& vertexEsText, const std::string& fragmentEsText);

// One attached stage: its name as the info log calls it ("geometry"), and
// its ES text.
using EsStageText = std::pair<const char*, const std::string*>;

// A uniform that several stages declare has one precision in all of them;
// judged on every pair of the stages given, the fragment stage named
// "fragment". Returns the program info log for the first difference, or an
// empty text.
std::string findUniformPrecisionMismatch(const std::vector<EsStageText>& stages);

} // namespace gles
