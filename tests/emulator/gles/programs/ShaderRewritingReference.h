// The first, plain version of the shader rewriting, kept by the tests as
// the measure of the one in use.
#pragma once
#include "gles/IShaderSource.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>

namespace gles {

class IGlesContext;

namespace reference {

class Processor {
public:
    enum ExtensionState : int32_t {
        DISABLE = 0,
        ENABLE = 1,
        REQUIRE = 2,
        WARN = 3,
    };

    struct ValidationResult {
        bool valid;
        std::string message;
        std::string processedSource;
    };

    static const std::string MACRO_PREFIX;

    static std::string mergeShaderSourceStrings(int count, const char* const* strings, const int* lengths);
    // The source with line ends normalised to newlines, continuation lines
    // joined, comments removed and every run of blanks made one space.
    static std::string removeCommentsAndExcessWhiteSpace(std::string source);
    // Blank, form feed, tab and vertical tab; not newline or carriage return.
    static bool isWhiteSpace(char c);
    static IShaderSource::ESSLVersion detectESSLVersion(const std::string& text, size_t* position, size_t* length);
    static std::string replaceESSLWithGLSLVersion(std::string text, IShaderSource::ESSLVersion& version);
    static std::string removePrecisionDirective(std::string text);
    // Every stage of a desktop 4.30 text that passes gl_PerVertex on gets the
    // same redeclarations of it, in place of the application's own: the
    // desktop linker refuses blocks that differ between stages.
    static std::string insertGlPerVertexBlock(const std::string& text,
                                              IShaderSource::ShaderType type = IShaderSource::VERTEX_SHADER);
    // The bounding-box outputs of a tessellation control text, which the
    // desktop language lacks, become an ordinary patch output.
    static std::string declareBoundingBoxOutput(const std::string& text);
    // An ESSL 3.00 vertex text's own outputs lose `invariant`: the desktop
    // language of that version refuses to link them to fragment inputs, which
    // ES 3.00 never lets be invariant. gl_Position and gl_PointSize keep it.
    static std::string removeOutputInvariance(const std::string& text);
    // `smooth` goes from ESSL 3.00 and later texts: it is the interpolation
    // that an unqualified input or output has, and desktop linkers before
    // GLSL 4.40 refuse a stage that names it against one that does not.
    static std::string removeSmoothQualifier(const std::string& text);
    static std::string replaceMissingConstants(const std::string& text);
    static std::string replaceIconrrectlyReportedConstants(const std::string& text, const int* workGroupSize,
                                                           unsigned int uniformComponents,
                                                           unsigned int combinedAtomicCounters);
    static std::string insertAdditionalFunctions(const std::string& text, const std::string& functions);
    static std::list<std::string> getUsedExtensions(const std::string& text);
    static std::string makeRenamedMacro(const std::string& prefix, const std::string& name);
    static std::string replaceMacro(std::string text, const std::string& name, const std::string& value);
    static std::string insertExtension(const std::string& text, const std::string& name, ExtensionState state);
    // Checks the preprocessor directives and rewrites the #extension lines;
    // atSourceTime is true for the run inside the rewriting, false for the
    // one of glCompileShader.
    static ValidationResult validateSource(const IGlesContext& context, std::string source, bool atSourceTime);
};

struct Rewritten {
    IShaderSource::ESSLVersion version;
    std::string original;
    std::string processed;
};

Rewritten rewrite(IGlesContext& context, int count, IShaderSource::ShaderType type, const char* const* strings,
                  const int* lengths);

}} // namespace gles::reference
