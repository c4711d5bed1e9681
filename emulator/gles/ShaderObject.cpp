#include "gles/IShaderObject.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostTextLoader.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <vector>

namespace gles {

class ShaderObject : public virtual IShaderObject {
public:
    ShaderObject(GLuint name, GLenum type) : m_name(name), m_type(type) {}

    GLuint getGlesId() const override { return m_name; }
    GLenum getType() const override { return m_type; }
    bool isAcceptedByVornOfflineShaderCompiler() const override { return m_accepted; }
    bool isWasCompiled() const override { return m_wasCompiled; }
    bool isDeleted() const override { return m_deleted; }
    GLboolean isCompileStatus() const override { return m_compileStatus; }
    GLboolean isDeleteStatus() const override { return m_deleteStatus; }
    const std::string& getShaderInfoLogFromGl() const override { return m_logFromGl; }
    const std::string& getShaderInfoLogFromVornOsc() const override { return m_logFromCompiler; }
    const std::string& getShaderSourceForGl() const override { return m_sourceForGl; }
    const std::string& getShaderSourceFromGles() const override { return m_sourceFromGles; }
    void setAcceptedByVornOfflineShaderCompiler(bool accepted) override { m_accepted = accepted; }
    void setCompileStatus(GLboolean status) override { m_compileStatus = status; }
    void setDeleted(bool deleted) override { m_deleted = deleted; }
    void setDeleteStatus(GLboolean status) override { m_deleteStatus = status; }
    void setShaderInfoLogFromGl(const std::string& log) override { m_logFromGl = log; }
    void setShaderInfoLogFromVornOsc(const std::string& log) override { m_logFromCompiler = log; }
    void setShaderSourceForGl(const std::string& source) override { m_sourceForGl = source; }
    void setShaderSourceFromGles(const std::string& source) override { m_sourceFromGles = source; }
    void setWasCompiled(bool compiled) override { m_wasCompiled = compiled; }
    Variable::Precision findVariablePrecisionQualifier(VariableKind kind, const std::string& name) const override;
    bool declaresFlat(VariableKind kind, const std::string& name) const override;
    std::string findBlockMemberType(VariableKind kind, const std::string& name) const override;

    void setLabel(const std::string& label) override { m_label = khrdebug::truncateLabel(label); }
    const std::string& getLabel() const override { return m_label; }

private:
    GLuint m_name;
    GLenum m_type;
    bool m_wasCompiled = false;
    bool m_deleted = false;
    bool m_accepted = false;
    GLboolean m_compileStatus = GL_FALSE;
    GLboolean m_deleteStatus = GL_FALSE;
    std::string m_logFromGl;
    std::string m_logFromCompiler;
    std::string m_sourceForGl;
    std::string m_sourceFromGles;
    std::string m_label;
};

std::shared_ptr<IShaderObject> IShaderObject::create(GLuint name, GLenum type)
{
    return std::make_shared<ShaderObject>(name, type);
}

std::string IShaderObject::loadShaderInfoLog(IGlesContext& context, GLuint shader, GLint* length)
{
    static const HostTextQuery query = {&GLApiInterface::glGetShaderiv, GL_INFO_LOG_LENGTH,
                                        &GLApiInterface::glGetShaderInfoLog};
    return loadHostText(context, query, shader, length);
}

std::string IShaderObject::loadShaderSource(IGlesContext& context, GLuint shader, GLint* length)
{
    static const HostTextQuery query = {&GLApiInterface::glGetShaderiv, GL_SHADER_SOURCE_LENGTH,
                                        &GLApiInterface::glGetShaderSource};
    return loadHostText(context, query, shader, length);
}

namespace {

using PrecisionTable = std::map<std::string, Variable::Precision>;

void addRows(PrecisionTable& table, std::initializer_list<const char*> words, Variable::Precision precision)
{
    for (const char* word : words) {
        table[word] = precision;
    }
}

// The defaults a shader of this type starts with.
PrecisionTable defaultPrecisions(GLenum shaderType)
{
    PrecisionTable table;
    addRows(table, {"atomic_uint"}, Variable::HIGHP);
    addRows(table, {"sampler2D", "samplerCube"}, Variable::LOWP);
    if (shaderType == GL_FRAGMENT_SHADER) {
        addRows(table, {"int", "ivec2", "ivec3", "ivec4", "uint"}, Variable::MEDIUMP);
    } else if (shaderType == GL_VERTEX_SHADER || shaderType == GL_COMPUTE_SHADER) {
        addRows(table,
                {"float", "vec2", "vec3", "vec4", "mat2", "mat3", "mat4", "mat2x3", "mat3x2", "mat2x4", "mat4x2",
                 "mat3x4", "mat4x3", "int", "ivec2", "ivec3", "ivec4", "uint"},
                Variable::HIGHP);
    }
    return table;
}

Variable::Precision precisionOf(const std::string& word)
{
    if (word == "mediump") {
        return Variable::MEDIUMP;
    }
    if (word == "highp") {
        return Variable::HIGHP;
    }
    if (word == "lowp") {
        return Variable::LOWP;
    }
    return Variable::NO_PRECISION;
}

bool isKind(const std::string& word, IShaderObject::VariableKind kind)
{
    return (word == "in" && kind == IShaderObject::INPUT) || (word == "out" && kind == IShaderObject::OUTPUT);
}

// "lights[4]" names "lights" and "lights[0]"; a plain word names itself only.
bool namesVariable(const std::string& word, const std::string& name)
{
    const size_t bracket = word.find('[');
    if (bracket == std::string::npos) {
        return word == name;
    }
    return word.substr(0, bracket) == name.substr(0, name.find('['));
}

std::vector<std::string> declarationWords(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    auto flush = [&]() {
        if (!word.empty() && word != "flat" && word != "smooth") {
            words.push_back(word == "uint" ? "int" : word);
        }
        word.clear();
    };
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
            flush();
        } else {
            word += c;
        }
    }
    flush();
    return words;
}

// One member declaration of an input or output block.
struct BlockMember {
    std::string precision; // the member's own precision word, or empty
    std::string type;      // its type word: a basic type or a structure's name
    bool flat = false;     // the member or its block declared flat
    size_t blockAt = 0;    // where the block's declaration starts in the tokens
};

bool isMemberName(const std::string& name)
{
    return name.find('.') != std::string::npos;
}

// Words and the punctuation that shapes declarations; comments and
// preprocessor lines dropped.
std::vector<std::string> tokens(const std::string& source)
{
    std::vector<std::string> out;
    std::string word;
    auto flush = [&]() {
        if (!word.empty()) {
            out.push_back(word);
        }
        word.clear();
    };
    bool lineStart = true;
    for (size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        if (lineStart && c == '#') {
            while (i < source.size() && source[i] != '\n') {
                ++i;
            }
            flush();
            continue;
        }
        if (c == '/' && i + 1 < source.size() && (source[i + 1] == '/' || source[i + 1] == '*')) {
            flush();
            const bool line = source[i + 1] == '/';
            const size_t end = source.find(line ? "\n" : "*/", i + 2);
            i = end == std::string::npos ? source.size() : (line ? end - 1 : end + 1);
            continue;
        }
        if (c == '\n') {
            lineStart = true;
        } else if (c != ' ' && c != '\t' && c != '\r') {
            lineStart = false;
        }
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            word += c;
        } else {
            flush();
            if (!std::isspace(static_cast<unsigned char>(c))) {
                out.push_back(std::string(1, c));
            }
        }
    }
    flush();
    return out;
}

bool isQualifier(const std::string& word)
{
    static const char* const words[] = {"flat", "smooth", "centroid", "sample", "noperspective",
                                        "invariant", "precise", "patch", "in", "out", "highp", "mediump",
                                        "lowp", "const"};
    for (const char* w : words) {
        if (word == w) {
            return true;
        }
    }
    return false;
}

// The declaration of a block member named as the program interface names
// it ("Block.member", "Block[1].member.field"): the block with the storage
// word of kind, then the member's declaration in it. False when the name
// is no block member of this source.
bool findBlockMember(const std::vector<std::string>& t, IShaderObject::VariableKind kind, const std::string& name,
                     BlockMember& found)
{
    const size_t dot = name.find('.');
    if (dot == std::string::npos) {
        return false;
    }
    const std::string block = name.substr(0, std::min(dot, name.find('[')));
    const std::string rest = name.substr(dot + 1);
    const std::string member = rest.substr(0, std::min(rest.find('.'), rest.find('[')));
    size_t start = 0;
    int depth = 0;
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i] == "{") {
            ++depth;
        } else if (t[i] == "}") {
            --depth;
        } else if (t[i] == ";" && depth == 0) {
            start = i + 1;
        }
        if (depth != 0 || t[i] != block || t[i + 1] != "{") {
            continue;
        }
        bool storage = false;
        bool blockFlat = false;
        for (size_t k = start; k < i; ++k) {
            storage = storage || isKind(t[k], kind);
            blockFlat = blockFlat || t[k] == "flat";
        }
        if (!storage) {
            continue;
        }
        // Member declarations up to the closing brace.
        size_t k = i + 2;
        while (k < t.size() && t[k] != "}") {
            BlockMember candidate;
            candidate.flat = blockFlat;
            candidate.blockAt = start;
            bool named = false;
            int parens = 0;
            for (; k < t.size() && t[k] != ";" && t[k] != "}"; ++k) {
                const std::string& w = t[k];
                parens += w == "(" ? 1 : w == ")" ? -1 : 0;
                const bool word = std::isalpha(static_cast<unsigned char>(w[0])) || w[0] == '_';
                if (!word || parens > 0 || w == "layout" || t[k - 1] == "[") {
                    continue;
                }
                if (w == "highp" || w == "mediump" || w == "lowp") {
                    candidate.precision = w;
                }
                candidate.flat = candidate.flat || w == "flat";
                if (isQualifier(w)) {
                    continue;
                }
                if (candidate.type.empty()) {
                    candidate.type = w;
                } else {
                    named = named || w == member;
                }
            }
            if (named) {
                found = candidate;
                return true;
            }
            if (k < t.size() && t[k] == ";") {
                ++k;
            }
        }
    }
    return false;
}
} // namespace

// Scans lines and words, not the shading language: the first line that
// declares the name with the asked storage word decides, and only the
// precision statements above it count.
Variable::Precision ShaderObject::findVariablePrecisionQualifier(VariableKind kind, const std::string& name) const
{
    PrecisionTable table = defaultPrecisions(m_type);
    BlockMember member;
    // Only a dotted name can be a block member; the source is read whole for it.
    const std::vector<std::string> t = isMemberName(name) ? tokens(m_sourceFromGles) : std::vector<std::string>();
    if (findBlockMember(t, kind, name, member)) {
        if (!member.precision.empty()) {
            return precisionOf(member.precision);
        }
        // The default precision statements in force where the block stands.
        for (size_t i = 0; i < member.blockAt && i + 3 < t.size(); ++i) {
            if (t[i] == "precision" && t[i + 3] == ";") {
                table[t[i + 2] == "uint" ? "int" : t[i + 2]] = precisionOf(t[i + 1]);
            }
        }
        auto row = table.find(member.type == "uint" ? "int" : member.type);
        return row == table.end() ? Variable::NO_PRECISION : row->second;
    }
    std::string source = m_sourceFromGles;
    for (char& c : source) {
        if (c == ';') {
            c = '\n';
        }
    }
    std::istringstream lines(source);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("in") == std::string::npos && line.find("out") == std::string::npos
            && line.find("precision") == std::string::npos) {
            continue;
        }
        const std::vector<std::string> t = declarationWords(line);
        const size_t n = t.size();
        if (n == 3 && t[0] == "precision") {
            table[t[2]] = precisionOf(t[1]);
            continue;
        }
        if (n < 3 || !namesVariable(t[n - 1], name)) {
            continue;
        }
        if (isKind(t[n - 3], kind)) {
            auto row = table.find(t[n - 2]);
            return row == table.end() ? Variable::NO_PRECISION : row->second;
        }
        if (n >= 4 && isKind(t[n - 4], kind)) {
            return precisionOf(t[n - 3]);
        }
    }
    return Variable::NO_PRECISION;
}

// The same scan: the first declaration of the name with the storage word
// decides.
bool ShaderObject::declaresFlat(VariableKind kind, const std::string& name) const
{
    BlockMember member;
    if (isMemberName(name) && findBlockMember(tokens(m_sourceFromGles), kind, name, member)) {
        return member.flat;
    }
    std::string source = m_sourceFromGles;
    for (char& c : source) {
        if (c == ';' || c == '{' || c == '}') {
            c = '\n';
        }
    }
    std::istringstream lines(source);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> t;
        for (std::string word; words >> word;) {
            t.push_back(word);
        }
        if (t.size() < 3 || !namesVariable(t.back(), name)) {
            continue;
        }
        bool declared = false;
        bool flat = false;
        for (const std::string& word : t) {
            declared = declared || isKind(word, kind);
            flat = flat || word == "flat";
        }
        if (declared) {
            return flat;
        }
    }
    return false;
}

// A structure's name tells two members of the same shape apart, which the
// desktop interface, naming only their fields, does not.
std::string ShaderObject::findBlockMemberType(VariableKind kind, const std::string& name) const
{
    BlockMember member;
    return isMemberName(name) && findBlockMember(tokens(m_sourceFromGles), kind, name, member) ? member.type
                                                                                              : std::string();
}

} // namespace gles
