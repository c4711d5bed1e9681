#pragma once
#include <memory>

namespace gles {

class IGlesContext;
class IShaderObject;
namespace glessl {
class IShaderCompiler;
}

// Has the offline compiler judge a shader's ES text and records the verdict
// and the messages in the shader object.
class VornOfflineShaderCompilerIntegration {
public:
    explicit VornOfflineShaderCompilerIntegration(glessl::IShaderCompiler& compiler);
    virtual ~VornOfflineShaderCompilerIntegration() = default;

    bool vorn_check_shader(const std::shared_ptr<IShaderObject>& shader, IGlesContext& context);

private:
    glessl::IShaderCompiler& m_compiler;
};

} // namespace gles
