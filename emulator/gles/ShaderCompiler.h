#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

struct vornoc_outputs;

namespace gles {

class ISettings {
public:
    virtual ~ISettings() = default;
    virtual std::string getVornCompilerManagerInstallDir() const = 0;
};

// The compiler-manager directory: the configured one, else the emulator
// library's own directory. The current directory is never searched, so a
// stray library there cannot be loaded into the application.
class Settings : public ISettings {
public:
    std::string getVornCompilerManagerInstallDir() const override;
};

namespace glessl {

enum ShaderType : int32_t {
    VERTEX = 0,
    FRAGMENT = 1,
    COMPUTE = 2,
};

struct CompilationResult {
    CompilationResult() = default;
    CompilationResult(bool ok, std::string text) : success(ok), log(std::move(text)) {}
    virtual ~CompilationResult() = default;
    bool success = false;
    std::string log;
};

struct VornCompilationResult : CompilationResult {
    explicit VornCompilationResult(const vornoc_outputs& outputs);
};

class NoCompilerFound : public std::runtime_error {
public:
    NoCompilerFound();
};

class IShaderCompiler {
public:
    virtual ~IShaderCompiler() = default;
    virtual std::string name() const = 0;
    virtual CompilationResult compileShader(const std::string& source, ShaderType type) = 0;
    virtual std::list<std::string> supportedExtensions() = 0;
};

namespace CompileManagerIntegration {
const char* getStringRepresentation(ShaderType type);
}

// The first OpenGL ES compiler of at least ESSL 3.10 that the compiler
// manager finds in the settings' directory.
class VornShaderCompiler : public IShaderCompiler {
public:
    explicit VornShaderCompiler(const ISettings& settings);
    ~VornShaderCompiler() override;
    VornShaderCompiler(const VornShaderCompiler&) = delete;
    VornShaderCompiler& operator=(const VornShaderCompiler&) = delete;

    std::string name() const override;
    CompilationResult compileShader(const std::string& source, ShaderType type) override;
    std::list<std::string> supportedExtensions() override;

private:
    uint32_t m_count = 0;
    unsigned int* m_ids = nullptr;
    uint32_t m_chosen = 0;
    std::list<std::string> m_extensions;
};

} // namespace glessl

class VornOfflineShaderCompilerIntegration;

// The process-wide compiler and its integration. The compiler manager keeps
// one unlocked catalogue per process, so every use of either object, and
// every compiler object made elsewhere, runs under compilerLock().
struct Services {
    static std::unique_ptr<glessl::IShaderCompiler> compilerIntf;
    static std::unique_ptr<VornOfflineShaderCompilerIntegration> compilerIntegrationInstance;
    static std::recursive_mutex& compilerLock();
};

} // namespace gles
