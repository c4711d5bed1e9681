#include "gles/IShaderSource.h"

#include "gles/ContextTables.h"
#include "gles/GLExtensionStringParser.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/ShaderSourceProcessor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace gles {

const std::map<IShaderSource::ESSLVersion, std::string> REPLACE_VERSION_MACRO_VALUES = {
    {IShaderSource::ESSL_100, "100"}, {IShaderSource::ESSL_120, "120"}, {IShaderSource::ESSL_300, "300"},
    {IShaderSource::ESSL_310, "310"}, {IShaderSource::ESSL_320, "320"},
};

// The ESSL 3.00 packing built-ins for desktop languages without them.
const std::string GLES30_ADDITIONAL_FUNCTIONS = R"(
uint packSnorm2x16(vec2 v)
{
    uvec2 u = uvec2(ivec2(round(clamp(v, -1.0, 1.0) * 32767.0))) & uvec2(0xffffu);
    return u.x | (u.y << 16);
}
vec2 unpackSnorm2x16(uint p)
{
    ivec2 q = ivec2(int(p << 16) >> 16, int(p) >> 16);
    return clamp(vec2(q) / 32767.0, -1.0, 1.0);
}
uint packUnorm2x16(vec2 v)
{
    uvec2 u = uvec2(round(clamp(v, 0.0, 1.0) * 65535.0));
    return u.x | (u.y << 16);
}
vec2 unpackUnorm2x16(uint p)
{
    return vec2(float(p & 0xffffu), float(p >> 16)) / 65535.0;
}
uint packHalf2x16(vec2 v)
{
    uint packed = 0u;
    for (int i = 0; i < 2; ++i) {
        uint b = floatBitsToUint(v[i]);
        uint s = (b >> 16) & 0x8000u;
        uint m = b & 0x7fffffu;
        int e = int((b >> 23) & 0xffu);
        uint h;
        if (e == 255) {
            h = s | 0x7c00u | (m != 0u ? 0x200u : 0u);
        } else if (e - 112 >= 31) {
            h = s | 0x7c00u;
        } else if (e - 112 <= 0) {
            h = (e - 112 < -10) ? s : s | ((m | 0x800000u) >> uint(126 - e));
        } else {
            h = s | (uint(e - 112) << 10) | (m >> 13);
        }
        packed |= h << (16 * i);
    }
    return packed;
}
vec2 unpackHalf2x16(uint v)
{
    vec2 r;
    for (int i = 0; i < 2; ++i) {
        uint h = (v >> (16 * i)) & 0xffffu;
        uint s = (h >> 15) << 31;
        uint e = (h >> 10) & 0x1fu;
        uint m = h & 0x3ffu;
        if (e == 0u) {
            r[i] = (s != 0u ? -1.0 : 1.0) * float(m) / 16777216.0;
        } else if (e == 31u) {
            r[i] = uintBitsToFloat(s | 0x7f800000u | (m << 13));
        } else {
            r[i] = uintBitsToFloat(s | ((e + 112u) << 23) | (m << 13));
        }
    }
    return r;
}
)";

// The ESSL 3.10 mix overloads that the desktop language lacks.
const std::string GLES31_ADDITIONAL_FUNCTIONS = R"(
vec4 mix(vec4 x, vec4 y, bvec4 a) { return vec4(a.x ? y.x : x.x, a.y ? y.y : x.y, a.z ? y.z : x.z, a.w ? y.w : x.w); }
vec3 mix(vec3 x, vec3 y, bvec3 a) { return vec3(a.x ? y.x : x.x, a.y ? y.y : x.y, a.z ? y.z : x.z); }
vec2 mix(vec2 x, vec2 y, bvec2 a) { return vec2(a.x ? y.x : x.x, a.y ? y.y : x.y); }
ivec4 mix(ivec4 x, ivec4 y, bvec4 a) { return ivec4(a.x ? y.x : x.x, a.y ? y.y : x.y, a.z ? y.z : x.z, a.w ? y.w : x.w); }
ivec3 mix(ivec3 x, ivec3 y, bvec3 a) { return ivec3(a.x ? y.x : x.x, a.y ? y.y : x.y, a.z ? y.z : x.z); }
ivec2 mix(ivec2 x, ivec2 y, bvec2 a) { return ivec2(a.x ? y.x : x.x, a.y ? y.y : x.y); }
uvec4 mix(uvec4 x, uvec4 y, bvec4 a) { return uvec4(a.x ? y.x : x.x, a.y ? y.y : x.y, a.z ? y.z : x.z, a.w ? y.w : x.w); }
uvec3 mix(uvec3 x, uvec3 y, bvec3 a) { return uvec3(a.x ? y.x : x.x, a.y ? y.y : x.y, a.z ? y.z : x.z); }
uvec2 mix(uvec2 x, uvec2 y, bvec2 a) { return uvec2(a.x ? y.x : x.x, a.y ? y.y : x.y); }
bvec4 mix(bvec4 x, bvec4 y, bvec4 a) { return bvec4(a.x ? y.x : x.x, a.y ? y.y : x.y, a.z ? y.z : x.z, a.w ? y.w : x.w); }
bvec3 mix(bvec3 x, bvec3 y, bvec3 a) { return bvec3(a.x ? y.x : x.x, a.y ? y.y : x.y, a.z ? y.z : x.z); }
bvec2 mix(bvec2 x, bvec2 y, bvec2 a) { return bvec2(a.x ? y.x : x.x, a.y ? y.y : x.y); }
float mix(float x, float y, float a) { return (1.0 - a) * x + a * y; }
vec2 mix(vec2 x, vec2 y, float a) { return (1.0 - a) * x + a * y; }
vec3 mix(vec3 x, vec3 y, float a) { return (1.0 - a) * x + a * y; }
vec4 mix(vec4 x, vec4 y, float a) { return (1.0 - a) * x + a * y; }
vec2 mix(vec2 x, vec2 y, vec2 a) { return (vec2(1.0) - a) * x + a * y; }
vec3 mix(vec3 x, vec3 y, vec3 a) { return (vec3(1.0) - a) * x + a * y; }
vec4 mix(vec4 x, vec4 y, vec4 a) { return (vec4(1.0) - a) * x + a * y; }
)";

const std::string ESSL_PRECISION_FUNCTIONS = R"(
float max(float a, float b) { return a > b ? a : b; }
vec2 max(vec2 a, vec2 b) { return vec2(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y); }
vec3 max(vec3 a, vec3 b) { return vec3(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z); }
vec4 max(vec4 a, vec4 b) { return vec4(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z, a.w > b.w ? a.w : b.w); }
)";

// The same functions for the desktop languages that the accepted versions
// become (GLSL 1.30 and later), where mix with a boolean vector picks each
// component as the comparisons above do. The desktop compiler optimises
// every function of a text, called or not: these cost it a third less.
const std::string ESSL_PRECISION_FUNCTIONS_SELECT = R"(
float max(float a, float b) { return a > b ? a : b; }
vec2 max(vec2 a, vec2 b) { return mix(b, a, greaterThan(a, b)); }
vec3 max(vec3 a, vec3 b) { return mix(b, a, greaterThan(a, b)); }
vec4 max(vec4 a, vec4 b) { return mix(b, a, greaterThan(a, b)); }
)";

namespace {

class ShaderSourceImpl : public virtual IShaderSource {
public:
    ShaderSourceImpl(ESSLVersion version, std::string original, std::string processed)
        : esslVersion(version), originalSource(std::move(original)), processedSource(std::move(processed))
    {
    }
    ESSLVersion getESSLVersion() override { return esslVersion; }
    const std::string& getOriginalSource() override { return originalSource; }
    const std::string& getProcessedSource() override { return processedSource; }

private:
    ESSLVersion esslVersion;
    std::string originalSource;
    std::string processedSource;
};

// The identifier characters: letters, digits and the underscore.
constexpr struct IdentifierChars {
    bool is[256] = {};
    constexpr IdentifierChars()
    {
        for (int c = 0; c < 256; ++c) {
            is[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        }
    }
} IDENTIFIER_CHARS;

bool isIdentifierChar(char c)
{
    return IDENTIFIER_CHARS.is[static_cast<unsigned char>(c)];
}

// The words of a text that may be one of the names given definitions:
// limits (gl_M...), extensions (GL_...), samplerExternalOES, shadow2D...
// A name changes the text only where it stands as a whole word, and giving
// one name its definition neither adds nor removes another: one scan
// answers for every name, in place of a search of the text for each. No
// such name is shorter than SHORTEST_NAME characters, so shorter words are
// not kept; a text without any word of a kind (gl_M..., GL_...) rules out
// every name of that kind without a comparison.
class NamedWords {
public:
    static constexpr size_t SHORTEST_NAME = 11; // shadow2DEXT

    explicit NamedWords(const std::string& text)
    {
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        for (const char* p = begin; p < end;) {
            if (!isIdentifierChar(*p)) {
                ++p;
                continue;
            }
            const char* q = p + 1;
            while (q < end && isIdentifierChar(*q)) {
                ++q;
            }
            const std::string_view word(p, size_t(q - p));
            const bool extension = word.size() >= 3 && p[0] == 'G' && p[1] == 'L' && p[2] == '_';
            const bool limit = word.size() >= 4 && p[0] == 'g' && p[1] == 'l' && p[2] == '_' && p[3] == 'M';
            limits = limits || limit;
            extensions = extensions || extension;
            if (word.size() >= SHORTEST_NAME && (limit || extension || word[0] == 's')) {
                words.emplace_back(word);
            }
            p = q;
        }
    }
    // False only when the text cannot use the name as a whole word.
    bool mayUse(const char* name) const
    {
        if (!extensions && name[0] == 'G' && name[1] == 'L' && name[2] == '_') {
            return false;
        }
        if (!limits && name[0] == 'g' && name[1] == 'l' && name[2] == '_' && name[3] == 'M') {
            return false;
        }
        const std::string_view wanted(name);
        if (wanted.size() < SHORTEST_NAME) {
            return true; // such words are not kept: the text's own search decides
        }
        for (const std::string& word : words) {
            if (word == wanted) {
                return true;
            }
        }
        return false;
    }

    // Whether any word begins with gl_M, as every limit's name does.
    bool anyLimit() const { return limits; }

private:
    std::vector<std::string> words;
    bool limits = false;
    bool extensions = false;
};

void define(std::string& text, const NamedWords& words, const char* name, const char* value)
{
    if (words.mayUse(name)) {
        text = ShaderSourceProcessor::replaceMacro(std::move(text), name, value);
    }
}

void define(std::string& text, const NamedWords& words, const char* name, int value)
{
    if (words.mayUse(name)) {
        text = ShaderSourceProcessor::replaceMacro(std::move(text), name, std::to_string(value));
    }
}

void addLimits(const IImplementationDependentValues& limits, ContextType type, const NamedWords& words,
               std::string& text);


} // namespace

std::string& addAllDefinedConstants(const IGlesContext& context, IShaderSource::ESSLVersion version, std::string& text)
{
    const IImplementationDependentValues& limits = context.getImplementationDependentConstants();
    const ContextType type = context.getType();
    const NamedWords words(text);
    // Without any gl_M word the limits need not even be read.
    if (words.anyLimit()) {
        addLimits(limits, type, words, text);
    }
    define(text, words, "samplerExternalOES", "sampler2D");
    // Every 3.x context lists GL_EXT_shadow_samplers, so each must take its functions.
    if (type >= 30) {
        const bool modern = version > IShaderSource::ESSL_120;
        define(text, words, "shadow2DEXT", modern ? "texture" : "shadow2D");
        define(text, words, "shadow2DProjEXT", modern ? "textureProj" : "shadow2DProj");
    }
    for (const char* name : embeddedExtensions(type)) {
        if (name && *name && words.mayUse(name)) {
            define(text, words, name, "1");
        }
    }
    return text;
}

namespace {

void addLimits(const IImplementationDependentValues& limits, ContextType type, const NamedWords& words,
               std::string& text)
{
    define(text, words, "gl_MaxVertexUniformVectors", limits.getMaxVertexUniformVectors());
    define(text, words, "gl_MaxFragmentUniformVectors", limits.getMaxFragmentUniformVectors());
    define(text, words, "gl_MaxVaryingVectors", limits.getMaxVaryingVectors());
    // The desktop language has its own, larger count of draw buffers.
    define(text, words, "gl_MaxDrawBuffers", limits.getMaxDrawBuffers());
    if (type > 29) {
        define(text, words, "gl_MaxVertexOutputVectors", limits.getMaxVertexOutputComponents() / 4);
        define(text, words, "gl_MaxFragmentInputVectors", limits.getMaxFragmentInputComponents() / 4);
        define(text, words, "gl_MinProgramTexelOffset", limits.getMinProgramTexelOffset());
        define(text, words, "gl_MaxProgramTexelOffset", limits.getMaxProgramTexelOffset());
    }
    if (type > 30) {
        define(text, words, "gl_MaxCombinedShaderOutputResources", limits.getMaxCombinedShaderOutputResources());
        define(text, words, "gl_MaxVertexImageUniforms", limits.getMaxVertexImageUniforms());
        define(text, words, "gl_MaxFragmentImageUniforms", limits.getMaxFragmentImageUniforms());
        define(text, words, "gl_MaxCombinedImageUniforms", limits.getMaxCombinedImageUniforms());
    }
}

// ES leaves gl_Position undefined when a vertex shader does not write it,
// while the desktop language of ESSL 1.00 texts refuses to link such a
// shader: the application's main runs inside one that writes it first.
std::string giveMainAPositionWrite(const std::string& text)
{
    const std::string renamed = ShaderSourceProcessor::MACRO_PREFIX + "_main";
    return ShaderSourceProcessor::insertAdditionalFunctions(text, "#define main " + renamed + "\n")
           + "\n#undef main\nvoid main() { gl_Position = vec4(0.0); " + renamed + "(); }\n";
}

// The only standard pragma, invariant(all), leaves an ESSL 1.00 fragment
// shader as it is (it has no outputs to make invariant), while the desktop
// language refuses it in a fragment shader: its lines are emptied, so that
// the lines after them keep their numbers.
std::string removeStandardPragmas(std::string text)
{
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        size_t at = text.find_first_not_of(" \t\v\f", start);
        bool standard = at < end && text[at] == '#';
        size_t next = at + 1;
        for (const char* word : {"pragma", "STDGL"}) {
            if (!standard) {
                break;
            }
            at = text.find_first_not_of(" \t\v\f", next);
            standard = at < end && text.compare(at, std::strlen(word), word) == 0;
            next = at + std::strlen(word);
        }
        if (standard) {
            text.erase(start, end - start);
            end = start;
        }
        start = end + 1;
    }
    return text;
}

// The desktop version line replaces the application's (or comes first when
// there was none), and the rewriting inserts definitions behind it: #line
// directives give the application's lines their own numbers again, for
// __LINE__ and the desktop driver's messages. versionAt is where the
// application's version line stood before the header replaced it.
void keepLineNumbers(std::string& text, size_t versionAt)
{
    const size_t header = text.find('\n') + 1;
    if (versionAt == std::string::npos) {
        text.insert(header, "#line 1\n");
        return;
    }
    const size_t before = size_t(std::count(text.begin() + header, text.begin() + header + versionAt, '\n'));
    text.insert(header + versionAt, "#line " + std::to_string(before + 2) + "\n");
    if (before > 0) {
        text.insert(header, "#line 1\n");
    }
}

// An #extension line may be removed or have code inserted behind it: a #line
// directive after each keeps the numbers of the lines that follow.
void keepLineNumbersAfterExtensions(std::string& text)
{
    long number = 0; // of the current line, as the directives seen so far give it
    for (size_t start = 0; start < text.size();) {
        const void* newline = std::memchr(text.data() + start, '\n', text.size() - start);
        if (!newline) {
            break;
        }
        size_t end = size_t(static_cast<const char*>(newline) - text.data());
        size_t at = start;
        while (at < end && ShaderSourceProcessor::isWhiteSpace(text[at])) {
            ++at;
        }
        if (at < end && text[at] == '#') {
            if (text.compare(at, 5, "#line") == 0) {
                char* digitsEnd = nullptr;
                const long next = std::strtol(text.c_str() + at + 5, &digitsEnd, 10);
                if (digitsEnd == text.c_str() + at + 5) {
                    return; // a number given by a macro: no longer known
                }
                number = next - 1;
            } else if (text.compare(at, 10, "#extension") == 0) {
                const std::string line = "#line " + std::to_string(number + 1) + "\n";
                text.insert(end + 1, line);
                end += line.size();
            }
        }
        ++number;
        start = end + 1;
    }
}

} // namespace

std::unique_ptr<IShaderSource> IShaderSource::create(IGlesContext& context, int count, ShaderType type,
                                                     const char* const* strings, const int* lengths)
{
    const IImplementationDependentValues& limits = context.getImplementationDependentConstants();
    std::string merged = ShaderSourceProcessor::mergeShaderSourceStrings(count, strings, lengths);
    // One text, rewritten in place throughout, with room for the lines that
    // the steps mostly add (not for the longer function texts: a larger
    // block costs the allocator more than one later growth); a step whose
    // target the text lacks is not run.
    std::string text;
    ShaderSourceProcessor::cleanInto(merged, text, 512);
    size_t versionAt = std::string::npos;
    size_t versionLength = 0;
    const ESSLVersion version = ShaderSourceProcessor::detectESSLVersion(text, &versionAt, &versionLength);
    if (version != ESSL_INVALID) {
        const char* header = version == ESSL_300                            ? "#version 330\n"
                             : version == ESSL_310 || version == ESSL_320 ? "#version 430\n"
                                                                          : "#version 130\n";
        if (versionAt != std::string::npos && versionLength != 0) {
            text.erase(versionAt, versionLength);
        }
        text.insert(0, header);
        keepLineNumbers(text, versionAt);
        if (ShaderSourceProcessor::contains(text, "#extension")) {
            keepLineNumbersAfterExtensions(text);
        }
    }
    if ((version == ESSL_300 || version == ESSL_310 || version == ESSL_320)
        && ShaderSourceProcessor::contains(text, "smooth")) {
        text = ShaderSourceProcessor::removeSmoothQualifier(text);
    }
    if (type == VERTEX_SHADER || type == GEOMETRY_SHADER || type == TESS_CONTROL_SHADER
        || type == TESS_EVALUATION_SHADER) {
        if (ShaderSourceProcessor::contains(text, "#version 430\n")) {
            text = ShaderSourceProcessor::insertGlPerVertexBlock(text, type);
        }
        if (type == TESS_CONTROL_SHADER && ShaderSourceProcessor::contains(text, "gl_BoundingBox")) {
            text = ShaderSourceProcessor::declareBoundingBoxOutput(text);
        }
        if (type == VERTEX_SHADER && version == ESSL_300 && ShaderSourceProcessor::contains(text, "invariant")) {
            text = ShaderSourceProcessor::removeOutputInvariance(text);
        }
    } else if (type == FRAGMENT_SHADER) {
        if (ShaderSourceProcessor::contains(text, "pragma")) {
            text = removeStandardPragmas(std::move(text));
        }
    } else if (type == COMPUTE_SHADER && ShaderSourceProcessor::contains(text, "gl_MaxCom")) {
        text = ShaderSourceProcessor::replaceIconrrectlyReportedConstants(
            text, limits.getMaxComputeWorkGroupSize(), unsigned(limits.getMaxComputeUniformComponents()),
            unsigned(limits.getMaxCombinedAtomicCounters()));
    }
    if (ShaderSourceProcessor::contains(text, "gl_MaxSamples")) {
        text = ShaderSourceProcessor::replaceMissingConstants(text);
    }
    text = ShaderSourceProcessor::replaceMacro(std::move(text), "GL_ES", "1");
    addAllDefinedConstants(context, version, text);
    if (version != ESSL_INVALID) {
        text = ShaderSourceProcessor::replaceMacro(std::move(text), "__VERSION__",
                                                   REPLACE_VERSION_MACRO_VALUES.at(version));
    }
    text = ShaderSourceProcessor::removePrecisionDirective(std::move(text));
    // Only #extension lines make the validation change a text; a fault leaves
    // it as it was, for glCompileShader to find and report.
    if (ShaderSourceProcessor::contains(text, "#extension")) {
        ShaderSourceProcessor::ValidationResult checked = ShaderSourceProcessor::validateSource(context, text, true);
        if (checked.valid) {
            text = std::move(checked.processedSource);
        }
    }
    const ContextType contextType = context.getType();
    if (contextType > 29 && version == ESSL_300) {
        if (limits.getGLExtensions().isExtensionSupported("GL_ARB_shading_language_packing")) {
            text = ShaderSourceProcessor::insertExtension(text, "GL_ARB_shading_language_packing",
                                                          ShaderSourceProcessor::REQUIRE);
        } else {
            text += GLES30_ADDITIONAL_FUNCTIONS;
        }
    }
    if (contextType > 30 && (version == ESSL_310 || version == ESSL_320)) {
        text = ShaderSourceProcessor::insertAdditionalFunctions(text, GLES31_ADDITIONAL_FUNCTIONS);
        // GLSL 4.30 knows gl_HelperInvocation only through the desktop
        // extension that brought the ES 3.1 language's additions.
        // The same goes for the float imageAtomicExchange.
        const bool helper = type == FRAGMENT_SHADER && ShaderSourceProcessor::contains(text, "gl_HelperInvocation");
        const bool exchange = ShaderSourceProcessor::contains(text, "imageAtomicExchange");
        if ((helper || exchange) && limits.getGLExtensions().isExtensionSupported("GL_ARB_ES3_1_compatibility")) {
            text = ShaderSourceProcessor::insertExtension(text, "GL_ARB_ES3_1_compatibility",
                                                          ShaderSourceProcessor::REQUIRE);
        }
    }
    if (type == VERTEX_SHADER && (version == ESSL_100 || version == ESSL_120)
        && !ShaderSourceProcessor::contains(text, "gl_Position")) {
        text = giveMainAPositionWrite(text);
    }
    // A text whose version line was not accepted keeps it, and may be of a
    // desktop language without mix on booleans. A text that never names max,
    // not even by pasting tokens, cannot call them: they would only cost the
    // desktop compiler more than a small shader's own code.
    if (ShaderSourceProcessor::contains(text, "max") || ShaderSourceProcessor::contains(text, "##")) {
        text += version == ESSL_INVALID ? ESSL_PRECISION_FUNCTIONS : ESSL_PRECISION_FUNCTIONS_SELECT;
    }
    return std::make_unique<ShaderSourceImpl>(version, std::move(merged), std::move(text));
}

} // namespace gles
