/*
 * Stores a shader's state and answers questions about the interface its ES source declares, which
 * the desktop GL cannot answer. Two methods scan the source line by line for the precision or
 * flatness of a variable. describeMember instead splits the source into tokens, records global
 * blocks, structures, variables and precision statements, and resolves a dotted name through them.
 * That record is built on first demand, cached in the object and dropped when the ES source is
 * replaced. Everything is matched on words, with no preprocessing or grammar check.
 */
#include "gles/IShaderObject.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostTextLoader.h"

#include <cctype>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace gles {

class ShaderObject : public virtual IShaderObject {
public:
    ShaderObject(GLuint name, GLenum type) : m_name(name), m_type(type) {}
    ~ShaderObject() override;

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
    void setShaderSourceFromGles(const std::string& source) override;
    void setWasCompiled(bool compiled) override { m_wasCompiled = compiled; }
    Variable::Precision findVariablePrecisionQualifier(VariableKind kind, const std::string& name) const override;
    bool declaresFlat(VariableKind kind, const std::string& name) const override;
    bool describeMember(VariableKind kind, const std::string& name, MemberDeclaration& found) const override;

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
    // The text handed to desktop GL is kept apart from the application's ES text. The declaration
    // lookups read the ES text, so changing this one leaves the cached interface valid.
    std::string m_sourceForGl;
    std::string m_sourceFromGles;
    std::string m_label;

public:
    // Public so that readInterface, a free function further down, can name and fill it.
    struct DeclaredInterface;

private:
    // read from m_sourceFromGles on the first link that asks
    mutable std::unique_ptr<DeclaredInterface> m_interface;
};

std::shared_ptr<IShaderObject> IShaderObject::create(GLuint name, GLenum type)
{
    return std::make_shared<ShaderObject>(name, type);
}

// Asks the host GL for the log; the logs stored in a ShaderObject are neither read nor updated.
std::string IShaderObject::loadShaderInfoLog(IGlesContext& context, GLuint shader, GLint* length)
{
    // Pairs the call that gives the length with the call that gives the text, so loadHostText can
    // serve logs and sources alike.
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
        // Assignment, so a later row for the same word replaces an earlier one.
        table[word] = precision;
    }
}

// The defaults a shader of this type starts with.
PrecisionTable defaultPrecisions(GLenum shaderType)
{
    // A fragment shader gets no row for float types, because ESSL defines no default for them
    // there; a lookup then ends in NO_PRECISION unless a precision statement supplies a row.
    // Shader types not named below get just the atomic counter and sampler rows.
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
    // An empty string or any other word lands here, so callers can pass a word without knowing
    // that it is a precision.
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
    // Both sides are cut at their first bracket, so the index is ignored: "lights[4]" also matches
    // "lights[2]".
    return word.substr(0, bracket) == name.substr(0, name.find('['));
}

// Splits at white space into words whose positions can be counted from the end. flat and smooth
// are dropped so they don't shift those positions, and uint becomes int because both follow the
// int precision statement. "flat in uint id" gives "in", "int", "id".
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
    // The last word has no space after it, so it is still pending here.
    flush();
    return words;
}

// Words and the punctuation that shapes declarations; comments and
// preprocessor lines dropped.
std::vector<std::string> tokens(const std::string& source)
{
    // "in vec4 a[2];" becomes the seven tokens in, vec4, a, [, 2, ] and ;. No token is empty,
    // which isWord relies on when it reads the first character.
    std::vector<std::string> out;
    std::string word;
    auto flush = [&]() {
        if (!word.empty()) {
            out.push_back(word);
        }
        word.clear();
    };
    // True while nothing but blanks has been seen on the current line. A # counts as a directive
    // only then.
    bool lineStart = true;
    for (size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        if (lineStart && c == '#') {
            // Stops on the newline, which the loop's own increment then skips. lineStart stays
            // true, so a directive on the following line is recognised too.
            while (i < source.size() && source[i] != '\n') {
                ++i;
            }
            flush();
            continue;
        }
        if (c == '/' && i + 1 < source.size() && (source[i + 1] == '/' || source[i + 1] == '*')) {
            // A comment separates words, as a space does.
            flush();
            const bool line = source[i + 1] == '/';
            const size_t end = source.find(line ? "\n" : "*/", i + 2);
            // The loop's increment follows: after a line comment it lands on the newline, which
            // must still be seen to set lineStart, and after a block comment just past the closing
            // slash. An unclosed comment, or a line comment at the end of the text, ends the scan.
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

// Words that can stand before the type in a declaration. readDeclaration takes the first word not
// listed here as the type.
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

bool isPrecisionWord(const std::string& word)
{
    return word == "highp" || word == "mediump" || word == "lowp";
}

bool isWord(const std::string& token)
{
    return std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '_';
}

// The row of the default-precision statements a type falls under: float
// for every float vector and matrix, int for every integer one.
std::string precisionClass(const std::string& type)
{
    // Matching by prefix covers all sizes: "vec3" and "mat2x4" give "float", "uvec2" gives "int",
    // while "sampler2D" is returned as it is and forms its own class.
    const bool isFloat = type == "float" || type.compare(0, 3, "vec") == 0 || type.compare(0, 3, "mat") == 0;
    const bool isInt = type == "int" || type == "uint" || type.compare(0, 4, "ivec") == 0
                       || type.compare(0, 4, "uvec") == 0;
    return isFloat ? "float" : isInt ? "int" : type;
}

// One declared name of a declaration: a variable, or a member of a block
// or a structure.
struct Field {
    std::string precision; // its own precision word, or empty
    std::string type;      // a basic type or a structure's name
    std::string name;
    bool flat = false;
    bool in = false;
    bool out = false;
};

// "[layout(...)] qualifiers... type name[N], name..." in tokens [from, to):
// one field per name.
void readDeclaration(const std::vector<std::string>& t, size_t from, size_t to, std::vector<Field>& fields)
{
    // Collects what all names of the declaration share. Each name then becomes a copy of it, so
    // "flat in highp ivec2 a, b" gives two fields, both flat, input, highp and ivec2.
    Field common;
    int parens = 0;
    for (size_t k = from; k < to; ++k) {
        const std::string& w = t[k];
        // Counts open parentheses so that the contents of layout(location = 1) are not taken for a
        // type or a name. The closing one brings the count back to 0 and is skipped by its own
        // test.
        parens += w == "(" ? 1 : w == ")" ? -1 : 0;
        if (parens > 0 || w == ")" || w == "layout") {
            continue;
        }
        if (w == "[") {
            // array sizes: the desktop interface tells them
            while (k < to && t[k] != "]") {
                // Skips to the closing bracket, so a constant used as array size, as in a[N], does
                // not become a field called N.
                ++k;
            }
            continue;
        }
        if (w == ",") {
            continue;
        }
        if (!isWord(w)) {
            // Fields already added are kept: "float a = 1.0" still yields a.
            return; // an initialiser or anything else that is no declaration list
        }
        if (common.type.empty()) {
            if (isPrecisionWord(w)) {
                common.precision = w;
            }
            common.flat = common.flat || w == "flat";
            common.in = common.in || w == "in";
            common.out = common.out || w == "out";
            if (!isQualifier(w)) {
                common.type = w;
            }
            continue;
        }
        fields.push_back(common);
        fields.back().name = w;
    }
}

// A block or a structure, with its members in order.
struct Aggregate {
    std::string name;
    size_t at = 0; // where its declaration starts: the defaults in force there count
    bool in = false;
    bool out = false;
    bool flat = false;
    std::string instance;      // a block's instance name, or empty
    std::string instanceArray; // the instance's array size as written, or empty
    std::vector<Field> members;
};

// One global statement; at is the index of its first token, compared later with the positions of
// precision statements.
struct Variables {
    size_t at = 0;
    std::vector<Field> fields;
};

// "precision mediump float;" at token `at`, anywhere in the source.
struct DefaultPrecision {
    size_t at;
    std::string typeClass;
    Variable::Precision precision;
};

} // namespace

// The global declarations of the ES source that an interface name can go
// through: input and output blocks, structures and variables. Tokens, not
// grammar; function bodies are skipped.
struct ShaderObject::DeclaredInterface {
    std::vector<DefaultPrecision> defaults; // the precision statements in order
    std::vector<Aggregate> blocks;
    std::vector<Aggregate> structures;
    std::vector<Variables> variables;
};

namespace {

std::unique_ptr<ShaderObject::DeclaredInterface> readInterface(const std::string& source)
{
    // The first pass collects precision statements wherever they stand. The second walks the
    // global level, cutting it at semicolons and braces.
    auto found = std::make_unique<ShaderObject::DeclaredInterface>();
    const std::vector<std::string> t = tokens(source);
    // A statement is four tokens, such as precision, mediump, float and ;, so i + 3 must stay
    // inside the list.
    for (size_t i = 0; i + 3 < t.size(); ++i) {
        if (t[i] == "precision" && t[i + 3] == ";") {
            found->defaults.push_back({i, precisionClass(t[i + 2]), precisionOf(t[i + 1])});
        }
    }
    // Index of the first token of the current global declaration; it moves on after a semicolon or
    // a function body.
    size_t start = 0;
    bool hadBody = false;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == ";") {
            // The semicolon closing a block or structure is passed over, since the brace branch
            // has already recorded that declaration. Other statements are stored even without in
            // or out; describeMember ignores those because hasKind fails.
            if (!hadBody) {
                Variables declared;
                declared.at = start;
                readDeclaration(t, start, i, declared.fields);
                found->variables.push_back(declared);
            }
            start = i + 1;
            hadBody = false;
            continue;
        }
        if (t[i] != "{") {
            continue;
        }
        // Ends on the matching closing brace, with nested braces counted, or at t.size() if the
        // source stops early.
        size_t end = i + 1;
        for (int depth = 1; end < t.size(); ++end) {
            depth += t[end] == "{" ? 1 : t[end] == "}" ? -1 : 0;
            if (depth == 0) {
                break;
            }
        }
        // A block or structure has its name right before the brace. After a closing parenthesis
        // the braces hold a function body, which is skipped whole so that its locals are not
        // mistaken for interface variables.
        if (i == 0 || t[i - 1] == ")" || !isWord(t[i - 1])) {
            // a function body
            i = end;
            start = end + 1;
            continue;
        }
        Aggregate aggregate;
        aggregate.name = t[i - 1];
        aggregate.at = start;
        const bool structure = i >= 2 && t[i - 2] == "struct";
        // Looks at the tokens before the name, so a qualifier on the block itself is found but the
        // name is not tested.
        for (size_t k = start; k + 1 < i; ++k) {
            aggregate.in = aggregate.in || t[k] == "in";
            aggregate.out = aggregate.out || t[k] == "out";
            aggregate.flat = aggregate.flat || t[k] == "flat";
        }
        size_t from = i + 1;
        for (size_t k = from; k < end; ++k) {
            // Each semicolon between the braces ends one member declaration. Declaration order is
            // kept, because a member's position becomes part of the shape.
            if (t[k] == ";") {
                readDeclaration(t, from, k, aggregate.members);
                from = k + 1;
            }
        }
        // A word after the closing brace is the instance name, and the tokens up to the semicolon
        // or comma are its array size: "} l[2];" gives "l" and "[2]".
        if (end + 1 < t.size() && isWord(t[end + 1])) {
            aggregate.instance = t[end + 1];
            for (size_t k = end + 2; k < t.size() && t[k] != ";" && t[k] != ","; ++k) {
                aggregate.instanceArray += t[k];
            }
        }
        // Uniform and buffer blocks carry neither in nor out, so they are dropped here.
        if (structure) {
            found->structures.push_back(aggregate);
        } else if (aggregate.in || aggregate.out) {
            found->blocks.push_back(aggregate);
        }
        // start is left where it is; the semicolon that follows resets it along with this flag.
        hadBody = true;
        i = end;
    }
    return found;
}

bool hasKind(const Field& field, IShaderObject::VariableKind kind)
{
    return kind == IShaderObject::INPUT ? field.in : field.out;
}

bool hasKind(const Aggregate& block, IShaderObject::VariableKind kind)
{
    return kind == IShaderObject::INPUT ? block.in : block.out;
}

// "Block[1].member.field" as {"Block", "member", "field"}.
std::vector<std::string> nameParts(const std::string& name)
{
    // Starting with one empty part means the result is never empty, so parts[0] is valid even for
    // an empty name.
    std::vector<std::string> parts(1);
    int bracket = 0;
    for (char c : name) {
        bracket += c == '[' ? 1 : c == ']' ? -1 : 0;
        if (c == '.' && bracket == 0) {
            parts.emplace_back();
        } else if (bracket == 0 && c != ']') {
            // The closing bracket has already brought the count to 0 when it gets here, so it
            // needs its own test to stay out of the part.
            parts.back() += c;
        }
    }
    return parts;
}

int memberIndex(const std::vector<Field>& members, const std::string& name)
{
    for (size_t i = 0; i < members.size(); ++i) {
        if (members[i].name == name) {
            return int(i);
        }
    }
    return -1;
}
} // namespace

// Defined here because destroying the unique_ptr needs the complete DeclaredInterface, which the
// class body only declares.
ShaderObject::~ShaderObject() = default;

void ShaderObject::setShaderSourceFromGles(const std::string& source)
{
    m_sourceFromGles = source;
    // The cached interface describes the old text; without the reset, describeMember would keep
    // answering from it.
    m_interface.reset();
}

// Scans lines and words, not the shading language: the first line that
// declares the name with the asked storage word decides, and only the
// precision statements above it count.
Variable::Precision ShaderObject::findVariablePrecisionQualifier(VariableKind kind, const std::string& name) const
{
    PrecisionTable table = defaultPrecisions(m_type);
    std::string source = m_sourceFromGles;
    for (char& c : source) {
        // Puts every statement on a line of its own, so several on one source line are examined
        // separately.
        if (c == ';') {
            c = '\n';
        }
    }
    std::istringstream lines(source);
    std::string line;
    while (std::getline(lines, line)) {
        // A cheap filter before the split. It matches substrings, so "int" passes as well; the
        // word tests below decide.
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
        // Positions count back from the name. In "in vec3 normal" the storage word is third from
        // the end, so the declaration has no precision of its own and the type's row in the table
        // answers.
        if (isKind(t[n - 3], kind)) {
            auto row = table.find(t[n - 2]);
            return row == table.end() ? Variable::NO_PRECISION : row->second;
        }
        // In "out mediump vec4 color" the storage word is fourth from the end and the
        // declaration's own precision stands after it, overriding the table.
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
    std::string source = m_sourceFromGles;
    for (char& c : source) {
        // Braces split too, so a declaration that directly follows one starts on a line of its
        // own.
        if (c == ';' || c == '{' || c == '}') {
            c = '\n';
        }
    }
    std::istringstream lines(source);
    std::string line;
    while (std::getline(lines, line)) {
        // Split by hand rather than with declarationWords, which would drop the very word looked
        // for here.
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
            // The whole line is read before deciding, so flat may stand before or after the
            // storage word.
            declared = declared || isKind(word, kind);
            flat = flat || word == "flat";
        }
        // A line that merely ends in the name, such as an assignment from it, has no storage word
        // and the search goes on.
        if (declared) {
            return flat;
        }
    }
    return false;
}

// The desktop interface names a member of a block with an instance name
// "Block.member", one of a block without "member", and a structure's field
// "variable.field"; a name says nothing of the block's array size, the
// structures' names, the members' order or their precisions, in all of
// which ES stages must agree.
bool ShaderObject::describeMember(VariableKind kind, const std::string& name, MemberDeclaration& found) const
{
    // Parsed on the first call and reused until the ES source is set again, even though the method
    // is const.
    if (!m_interface) {
        m_interface = readInterface(m_sourceFromGles);
    }
    const DeclaredInterface& source = *m_interface;
    const std::vector<std::string> parts = nameParts(name);
    // The walk keeps the field reached so far, the token position that decides which defaults
    // count, the flatness gathered on the way and the shape text; next is the first name part not
    // yet resolved.
    const Field* field = nullptr;
    size_t at = 0;
    bool flat = false;
    std::string shape;
    size_t next = 0;
    for (const Aggregate& block : source.blocks) {
        if (field != nullptr || !hasKind(block, kind)) {
            continue;
        }
        const bool named = !block.instance.empty();
        // The interface name uses the block's name, not its instance name, so an instanced block
        // needs at least "Block.member".
        if (named && (parts.size() < 2 || parts[0] != block.name)) {
            continue;
        }
        const int index = memberIndex(block.members, parts[named ? 1 : 0]);
        if (index >= 0) {
            field = &block.members[size_t(index)];
            at = block.at;
            flat = block.flat;
            // For "out Light { vec3 pos; vec3 dir; } l[2];" the name "Light.dir" gives the shape
            // "Light[2].1", so stages that differ in array size or member order get different
            // texts.
            shape = block.name + block.instanceArray + "." + std::to_string(index);
            next = named ? 2 : 1;
        }
    }
    for (const Variables& declared : source.variables) {
        for (const Field& variable : declared.fields) {
            // Tried only when no block matched, and only for dotted names: a plain variable is not
            // a member, so the method returns false for it.
            if (field == nullptr && parts.size() > 1 && variable.name == parts[0] && hasKind(variable, kind)) {
                field = &variable;
                at = declared.at;
                next = 1;
            }
        }
    }
    if (field == nullptr) {
        return false;
    }
    flat = flat || field->flat;
    for (; next < parts.size(); ++next) {
        const Aggregate* structure = nullptr;
        for (const Aggregate& candidate : source.structures) {
            // Should two structures share a name, the later one is used.
            structure = candidate.name == field->type ? &candidate : structure;
        }
        const int index = structure != nullptr ? memberIndex(structure->members, parts[next]) : -1;
        // Either the current type is no recorded structure, so it has no fields, or the structure
        // lacks this one.
        if (index < 0) {
            return false;
        }
        // With "struct S { float a; vec3 b; };" and "out S s;", the name "s.b" adds " S.1".
        shape += " " + structure->name + "." + std::to_string(index);
        field = &structure->members[size_t(index)];
        // The member was declared inside the structure, so the precision statements above the
        // structure apply, not those above the variable.
        at = structure->at;
        // flat on the block, the variable or any field along the path is enough.
        flat = flat || field->flat;
    }
    Variable::Precision precision = precisionOf(field->precision);
    if (field->precision.empty()) {
        // the stage's defaults, then the precision statements above the
        // declaration
        std::map<std::string, Variable::Precision> defaults = {{"int", Variable::MEDIUMP}};
        // Outside fragment shaders both classes start as highp. A fragment shader has no float row
        // until a statement adds one.
        if (m_type != GL_FRAGMENT_SHADER) {
            defaults = {{"float", Variable::HIGHP}, {"int", Variable::HIGHP}};
        }
        for (const DefaultPrecision& statement : source.defaults) {
            // Statements come in source order, so the last one above the declaration wins; later
            // ones have no effect on it.
            if (statement.at < at) {
                defaults[statement.typeClass] = statement.precision;
            }
        }
        const auto row = defaults.find(precisionClass(field->type));
        precision = row == defaults.end() ? Variable::NO_PRECISION : row->second;
    }
    // found is written only on success; every false return above leaves it as the caller passed
    // it.
    found.precision = precision;
    found.flat = flat;
    found.shape = shape;
    return true;
}

} // namespace gles
