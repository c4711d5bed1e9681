/*
 * Finds, loads and drives the offline shader compiler. Settings picks the directory,
 * VornShaderCompiler loads the compiler manager from it and keeps the first suitable compiler, and
 * compileShader turns the manager's outputs into a result with a success flag and a log. The
 * manager's state is shared by the process, so callers hold Services::compilerLock around these
 * calls.
 */
#include "gles/ShaderCompiler.h"

#include "gles/LoggingManager.h"
#include "gles/VornOfflineShaderCompilerIntegration.h"
#include "platform/Shared.h"
#include "vorncm.h"

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <sstream>

namespace gles {

std::unique_ptr<glessl::IShaderCompiler> Services::compilerIntf;
std::unique_ptr<VornOfflineShaderCompilerIntegration> Services::compilerIntegrationInstance;

std::recursive_mutex& Services::compilerLock()
{
    // Created on first use, so it is ready even for static initialisers elsewhere. Being
    // recursive, it lets a thread that already holds it take it again.
    static std::recursive_mutex lock;
    return lock;
}

namespace {

// A directory qualifies when it has an "openglessl" subdirectory; a plain file of that name fails
// the mode test.
bool checkPath(const std::string& directory)
{
    struct stat info {};
    const std::string path = directory + "/openglessl";
    return stat(path.c_str(), &info) == 0 && (info.st_mode & 0040000) != 0;
}

std::string libraryDirectory()
{
    // The address of a symbol inside the emulator library identifies the library's own file.
    const std::string file = shared::getFilename(reinterpret_cast<void*>(&libVornEmulatorHandle));
    const size_t cut = file.find_last_of("/\\");
    return cut == std::string::npos ? file : file.substr(0, cut);
}

} // namespace

std::string Settings::getVornCompilerManagerInstallDir() const
{
    if (const char* configured = std::getenv("VORN_EMULATOR_COMPILER_MANAGER_PATH")) {
        // A configured path that fails the check is passed over silently and the library's
        // directory is used.
        if (checkPath(configured)) {
            return configured;
        }
    }
    return libraryDirectory();
}

namespace glessl {

NoCompilerFound::NoCompilerFound()
    : std::runtime_error("No shader compiler found. Please set the VORN_EMULATOR_COMPILER_MANAGER_PATH environment "
                         "variable to point to 'vorn-compiler-manager' directory.")
{
}

VornCompilationResult::VornCompilationResult(const vornoc_outputs& outputs)
{
    // Appended in place: no temporary text per line.
    for (uint32_t i = 0; i < outputs.error_count; ++i) {
        // A null message still gives a line, "Error: " with nothing after it, so the number of
        // lines matches the count.
        log.append("Error: ").append(outputs.errors[i] ? outputs.errors[i] : "").append("\n");
    }
    for (uint32_t i = 0; i < outputs.warning_count; ++i) {
        log.append("Warning: ").append(outputs.warnings[i] ? outputs.warnings[i] : "").append("\n");
    }
    // Warnings alone do not fail a compilation.
    success = outputs.error_count == 0;
}

const char* CompileManagerIntegration::getStringRepresentation(ShaderType type)
{
    static const std::map<ShaderType, const char*> shaderTypeNames = {
        {VERTEX, "vertex"}, {FRAGMENT, "fragment"}, {COMPUTE, "compute"}};
    const auto row = shaderTypeNames.find(type);
    if (row == shaderTypeNames.end()) {
        throw std::invalid_argument("Unsupported shader type given.");
    }
    return row->second;
}

VornShaderCompiler::VornShaderCompiler(const ISettings& settings)
{
    const std::string directory = settings.getVornCompilerManagerInstallDir();
    vorncm_initialize_libraries(directory.c_str());
    vorncm_get_compilers(&m_ids, &m_count, nullptr, nullptr, nullptr, "openglessl", nullptr, 310);
    if (m_count == 0) {
        delete[] m_ids;
        m_ids = nullptr;
        throw NoCompilerFound();
    }
    m_chosen = m_ids[0];
}

VornShaderCompiler::~VornShaderCompiler()
{
    // The compiler list goes back to the manager before its libraries are unloaded.
    vorncm_release_compilers(&m_ids, m_count);
    vorncm_release_libraries();
    m_extensions.clear();
}

std::string VornShaderCompiler::name() const
{
    vorncm_version version{};
    vorncm_get_manager_version(&version);
    return "Vorn Compiler Manager v" + std::to_string(version.major) + "." + std::to_string(version.minor) + "."
           + std::to_string(version.patch);
}

CompilationResult VornShaderCompiler::compileShader(const std::string& source, ShaderType type)
{
    // Resolved first, so an unsupported type throws before the manager has produced any outputs to
    // release.
    const char* typeText = CompileManagerIntegration::getStringRepresentation(type);
    vornoc_outputs outputs{};
    // False means the compiler could not run. A shader with errors comes back normally, with
    // success false and the errors in the log.
    if (!vorncm_compile(&outputs, source.c_str(), typeText, nullptr, 0, false, false, nullptr, 0, m_chosen)) {
        throw std::runtime_error("Compilation not completed - cannot execute.");
    }
    // The messages are copied into the result's log here, because the next call frees the outputs
    // they live in.
    VornCompilationResult result(outputs);
    vorncm_release_compiler_outputs(&outputs);
    return CompilationResult(result.success, std::move(result.log));
}

std::list<std::string> VornShaderCompiler::supportedExtensions()
{
    // Asked for once and then kept; an empty answer is not remembered, so the next call asks
    // again.
    if (m_extensions.empty()) {
        if (const char* text = vorncm_get_extensions(m_chosen)) {
            std::istringstream words(text);
            std::string word;
            while (words >> word) {
                m_extensions.push_back(word);
            }
        }
    }
    return m_extensions;
}

} // namespace glessl
} // namespace gles
