#include "gles/EsLinkRules.h"

#include "gles/ShaderSourceProcessor.h"

#include <cctype>
#include <map>
#include <set>
#include <vector>

namespace gles {

namespace {

// What one shader's text says about the rules below. Tokens, not grammar:
// declarations are read at the outermost scope only, and a name counts as
// used wherever it appears in a function body.
struct ShaderFacts {
    bool essl100 = true;
    bool essl300 = false;
    bool conditional = false; // the text holds #if, #ifdef or #ifndef
    std::set<std::string> stageVariables; // vertex outputs, or fragment inputs
    bool allInvariant = false;
    std::set<std::string> invariantNames;
    std::map<std::string, std::string> uniformPrecisions; // name -> lowp/mediump/highp
    std::map<std::string, int> mentions;                  // identifier -> uses outside declarations
};

bool isIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::vector<std::string> tokenize(const std::string& text)
{
    std::vector<std::string> tokens;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (isIdentifierChar(c)) {
            size_t j = i;
            while (j < text.size() && isIdentifierChar(text[j])) {
                ++j;
            }
            tokens.push_back(text.substr(i, j - i));
            i = j;
        } else {
            tokens.emplace_back(1, c);
            ++i;
        }
    }
    return tokens;
}

bool isPrecision(const std::string& word)
{
    return word == "lowp" || word == "mediump" || word == "highp";
}

bool isFloatType(const std::string& type)
{
    return type == "float" || type.rfind("vec", 0) == 0 || type.rfind("mat", 0) == 0;
}

bool isIntType(const std::string& type)
{
    return type == "int" || type == "uint" || type.rfind("ivec", 0) == 0 || type.rfind("uvec", 0) == 0;
}

// The default-precision row a type falls under.
std::string precisionClass(const std::string& type)
{
    if (isFloatType(type)) {
        return "float";
    }
    if (isIntType(type)) {
        return "int";
    }
    return type;
}

// The names of a declaration list from `first` on: name[size][, name[size]]...
template <typename Visit>
void forEachDeclaredName(const std::vector<std::string>& words, size_t first, Visit visit)
{
    int bracket = 0;
    bool expectName = true;
    for (size_t k = first; k < words.size(); ++k) {
        if (words[k] == "[") {
            ++bracket;
        } else if (words[k] == "]") {
            --bracket;
        } else if (bracket == 0 && words[k] == ",") {
            expectName = true;
        } else if (bracket == 0 && expectName) {
            visit(words[k]);
            expectName = false;
        }
    }
}

ShaderFacts readFacts(const std::string& esText, bool vertex)
{
    ShaderFacts facts;
    std::map<std::string, std::string> defaults;
    if (vertex) {
        defaults = {{"float", "highp"}, {"int", "highp"}};
    } else {
        defaults = {{"int", "mediump"}};
    }
    defaults["sampler2D"] = "lowp";
    defaults["samplerCube"] = "lowp";

    // Preprocessor lines: the version and the invariance pragma matter here.
    const std::string clean = ShaderSourceProcessor::removeCommentsAndExcessWhiteSpace(esText);
    std::string body;
    size_t start = 0;
    while (start < clean.size()) {
        size_t end = clean.find('\n', start);
        if (end == std::string::npos) {
            end = clean.size();
        }
        const std::string line = clean.substr(start, end - start);
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && line[first] == '#') {
            const std::vector<std::string> words = tokenize(line.substr(first + 1));
            if (!words.empty() && words[0] == "version" && words.size() > 1 && words[1] != "100") {
                facts.essl100 = false;
                facts.essl300 = words[1] == "300";
            }
            if (!words.empty() && (words[0] == "if" || words[0] == "ifdef" || words[0] == "ifndef")) {
                facts.conditional = true;
            }
            if (words.size() >= 6 && words[0] == "pragma" && words[1] == "STDGL" && words[2] == "invariant"
                && words[4] == "all") {
                facts.allInvariant = true;
            }
        } else {
            body += line;
            body += '\n';
        }
        start = end + 1;
    }

    const std::vector<std::string> tokens = tokenize(body);
    int depth = 0;
    bool inFunction = false; // the outermost braces are a function body, not a struct or block
    size_t statement = 0;    // first token of the current outermost statement
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        if (t == "{") {
            if (depth == 0) {
                inFunction = i > 0 && tokens[i - 1] == ")";
            }
            ++depth;
        } else if (t == "}") {
            depth = depth > 0 ? depth - 1 : 0;
            if (depth == 0) {
                statement = i + 1;
            }
        } else if (t == ";" && depth == 0) {
            std::vector<std::string> words(tokens.begin() + long(statement), tokens.begin() + long(i));
            statement = i + 1;
            if (words.empty()) {
                continue;
            }
            if (words[0] == "precision" && words.size() == 3) {
                defaults[precisionClass(words[2])] = words[1];
                continue;
            }
            size_t k = 0;
            if (words[0] == "layout") {
                while (k < words.size() && words[k] != ")") {
                    ++k;
                }
                ++k;
            }
            // An output of the vertex stage or an input of the fragment
            // stage: [invariant] [smooth|flat|centroid]... in|out [precision] type name[, name]...
            size_t q = k;
            while (q < words.size()
                   && (words[q] == "invariant" || words[q] == "smooth" || words[q] == "flat" || words[q] == "centroid")) {
                ++q;
            }
            if (q + 2 < words.size() && words[q] == (vertex ? "out" : "in")) {
                ++q;
                if (isPrecision(words[q])) {
                    ++q;
                }
                forEachDeclaredName(words, q + 1, [&](const std::string& name) { facts.stageVariables.insert(name); });
            }
            if (words[0] == "invariant") {
                for (size_t n = 1; n < words.size(); ++n) {
                    if (words[n] != ",") {
                        facts.invariantNames.insert(words[n]);
                    }
                }
                continue;
            }
            // A default-block uniform: [layout(...)] uniform [precision] type name[, name]...
            if (k + 2 >= words.size() || words[k] != "uniform") {
                continue;
            }
            ++k;
            std::string precision;
            if (isPrecision(words[k])) {
                precision = words[k++];
            }
            const std::string type = words[k++];
            if (precision.empty()) {
                const auto row = defaults.find(precisionClass(type));
                if (row == defaults.end()) {
                    continue;
                }
                precision = row->second;
            }
            forEachDeclaredName(words, k, [&](const std::string& name) { facts.uniformPrecisions[name] = precision; });
        } else if (depth > 0 && inFunction && tokens[i - 1] != ".") {
            ++facts.mentions[t];
        }
    }
    return facts;
}

// A uniform of both stages has one precision; ESSL 1.00 tolerates a
// difference unless both stages use it.
std::string uniformPrecisionMismatch(const ShaderFacts& first, const char* firstStage, const ShaderFacts& second,
                                     const char* secondStage)
{
    for (const auto& [name, precision] : first.uniformPrecisions) {
        const auto other = second.uniformPrecisions.find(name);
        if (other == second.uniformPrecisions.end() || other->second == precision) {
            continue;
        }
        const bool usedInBoth = first.mentions.count(name) && second.mentions.count(name);
        if (!(first.essl100 && second.essl100) || usedInBoth) {
            return "Linking failed: uniform " + name + " is declared " + precision + " in the " + firstStage
                   + " shader and " + other->second + " in the " + secondStage + " shader.";
        }
    }
    return std::string();
}

} // namespace

std::string findUniformPrecisionMismatch(const std::vector<EsStageText>& stages)
{
    std::vector<ShaderFacts> facts;
    for (const EsStageText& stage : stages) {
        // every stage but the fragment stage starts with highp defaults
        facts.push_back(readFacts(*stage.second, std::string(stage.first) != "fragment"));
    }
    for (size_t i = 0; i < stages.size(); ++i) {
        for (size_t k = i + 1; k < stages.size(); ++k) {
            const std::string mismatch = uniformPrecisionMismatch(facts[i], stages[i].first, facts[k], stages[k].first);
            if (!mismatch.empty()) {
                return mismatch;
            }
        }
    }
    return std::string();
}

std::string findEsLinkRuleViolation(const std::string& vertexEsText, const std::string& fragmentEsText)
{
    const ShaderFacts vertex = readFacts(vertexEsText, true);
    const ShaderFacts fragment = readFacts(fragmentEsText, false);

    // ESSL 1.00: gl_FragCoord and gl_PointCoord may be invariant only when
    // the vertex outputs they come from are.
    if (vertex.essl100 && fragment.essl100) {
        const std::pair<const char*, const char*> pairs[] = {{"gl_FragCoord", "gl_Position"},
                                                             {"gl_PointCoord", "gl_PointSize"}};
        for (const auto& [input, output] : pairs) {
            if (fragment.invariantNames.count(input)
                && !(vertex.allInvariant || vertex.invariantNames.count(output))) {
                return std::string("Linking failed: ") + input + " is declared invariant in the fragment shader but "
                       + output + " is not invariant in the vertex shader.";
            }
        }
    }

    const std::string uniforms = uniformPrecisionMismatch(vertex, "vertex", fragment, "fragment");
    if (!uniforms.empty()) {
        return uniforms;
    }
    // ESSL 3.00: a fragment input that the fragment shader uses must be an
    // output of the vertex shader. Later versions also match by location and
    // by block, and conditional code may hide either side, which this
    // reading does not see.
    if (vertex.essl300 && fragment.essl300 && !vertex.conditional && !fragment.conditional) {
        for (const std::string& name : fragment.stageVariables) {
            if (fragment.mentions.count(name) && !vertex.stageVariables.count(name)) {
                return "Linking failed: fragment shader input " + name + " is not an output of the vertex shader.";
            }
        }
    }
    return std::string();
}

} // namespace gles
