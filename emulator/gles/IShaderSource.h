#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace gles {

class IGlesContext;

// The application's ES shader text and its desktop GLSL rewriting.
class IShaderSource {
public:
    enum ESSLVersion : int32_t {
        ESSL_INVALID = 0,
        ESSL_100 = 1,
        ESSL_120 = 2,
        ESSL_300 = 3,
        ESSL_310 = 4,
        ESSL_320 = 5,
    };
    enum ShaderType : int32_t {
        VERTEX_SHADER = 0,
        FRAGMENT_SHADER = 1,
        COMPUTE_SHADER = 2,
        GEOMETRY_SHADER = 3,
        TESS_CONTROL_SHADER = 4,
        TESS_EVALUATION_SHADER = 5,
    };

    // Joins the strings as glShaderSource receives them and rewrites the
    // result for the desktop driver of the context.
    static std::unique_ptr<IShaderSource> create(IGlesContext& context, int count, ShaderType type,
                                                 const char* const* strings, const int* lengths);

    virtual ~IShaderSource() = default;
    virtual ESSLVersion getESSLVersion() = 0;
    virtual const std::string& getOriginalSource() = 0;
    virtual const std::string& getProcessedSource() = 0;
};

// Rewrites the text in place: the ES built-in constants the desktop language
// lacks become macros with the context's limits.
std::string& addAllDefinedConstants(const IGlesContext& context, IShaderSource::ESSLVersion version,
                                    std::string& text);

extern const std::string GLES30_ADDITIONAL_FUNCTIONS;
extern const std::string GLES31_ADDITIONAL_FUNCTIONS;
extern const std::string ESSL_PRECISION_FUNCTIONS;
extern const std::string ESSL_PRECISION_FUNCTIONS_SELECT;

} // namespace gles
