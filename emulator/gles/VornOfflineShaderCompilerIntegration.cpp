/*
 * Runs the ES source of a vertex, fragment or compute shader through the offline compiler and
 * stores the verdict and the log in the shader object. Before compiling, it compares the
 * extensions the source uses with a fixed list and with what the compiler supports; a listed one
 * that the compiler lacks makes it skip the compile with a warning. Skipped and empty shaders
 * count as accepted, so a result of true does not prove that the text was compiled.
 */
#include "gles/VornOfflineShaderCompilerIntegration.h"

#include "gles/GLESTypes.h"
#include "gles/IShaderObject.h"
#include "gles/LogAndPost.h"
#include "gles/ShaderCompiler.h"
#include "gles/ShaderSourceProcessor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace gles {

// Keeps only a reference, so the compiler must outlive this object.
VornOfflineShaderCompilerIntegration::VornOfflineShaderCompilerIntegration(glessl::IShaderCompiler& compiler)
    : m_compiler(compiler)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) VornOfflineShaderCompilerIntegration created.", __func__, __LINE__);
}

bool VornOfflineShaderCompilerIntegration::vorn_check_shader(const std::shared_ptr<IShaderObject>& shader,
                                                             IGlesContext& context)
{
    static const std::map<GLenum, glessl::ShaderType> shaderTypeMapping = {
        {GL_VERTEX_SHADER, glessl::VERTEX}, {GL_FRAGMENT_SHADER, glessl::FRAGMENT}, {GL_COMPUTE_SHADER, glessl::COMPUTE}};
    static const std::vector<std::string> aepExtensions = {
        "GL_OES_read_format", "GL_EXT_shader_io_blocks", "GL_EXT_gpu_shader5", "GL_EXT_geometry_shader",
        "GL_EXT_tessellation_shader", "GL_KHR_blend_equation_advanced", "GL_OES_sample_variables",
        "GL_OES_sample_shading", "GL_EXT_primitive_bounding_box", "GL_EXT_draw_buffers_indexed", "GL_EXT_copy_image",
        "GL_OES_texture_storage_multisample_2d_array", "GL_OES_shader_multisample_interpolation",
        "GL_OES_shader_image_atomic", "GL_EXT_texture_border_clamp", "GL_EXT_texture_buffer",
        "GL_OES_texture_stencil8", "GL_EXT_texture_cube_map_array", "GL_KHR_debug"};

    VORN_TRACE(LOG_GLES, "GLES: (%s %i) vorn_check_shader()", __func__, __LINE__);
    glessl::CompilationResult result(true, std::string());
    // Clears the earlier log first, so that the early return for other shader types does not leave
    // a stale one behind.
    if (shader->getGlesId() != 0) {
        shader->setShaderInfoLogFromVornOsc(std::string());
    }
    const auto mapped = shaderTypeMapping.find(shader->getType());
    // Other stages return true here with no verdict recorded in the shader.
    if (mapped == shaderTypeMapping.end()) {
        return true;
    }
    const std::string& source = shader->getShaderSourceFromGles();
    if (source.empty()) {
        VORN_REPORT(WARNING, context, 0x2248, LOW, "GLES: (%s %i) GL ES shader source is empty. ", __func__,
                    __LINE__);
    } else {
        const std::list<std::string> used = ShaderSourceProcessor::getUsedExtensions(source);
        // Points into the static list, so it stays valid after the loop.
        const std::string* blocking = nullptr;
        // Only a listed extension that the shader uses can stop the compile:
        // without one, the compiler's list (a copy, and at first a probe
        // of the compiler) is not needed.
        const bool usesListed = std::any_of(used.begin(), used.end(), [](const std::string& name) {
            return std::find(aepExtensions.begin(), aepExtensions.end(), name) != aepExtensions.end();
        });
        if (usesListed) {
            const std::list<std::string> supported = m_compiler.supportedExtensions();
            // The order of the fixed list picks the name in the warning: if a shader uses
            // GL_KHR_debug and GL_EXT_copy_image and neither is supported, GL_EXT_copy_image is
            // reported. A used extension outside the list goes on to the compiler.
            for (const std::string& name : aepExtensions) {
                if (std::find(supported.begin(), supported.end(), name) == supported.end()
                    && std::find(used.begin(), used.end(), name) != used.end()) {
                    blocking = &name;
                    break;
                }
            }
        }
        if (blocking) {
            VORN_REPORT(WARNING, context, 0x4000, LOW,
                        "GLES: (%s %i) The offline compiler does not support extension %s; shader not checked.",
                        __func__, __LINE__, blocking->c_str());
        } else {
            result = m_compiler.compileShader(source, mapped->second);
        }
    }
    // Prints 0 also when nothing was compiled, since result still holds its initial success.
    VORN_REPORT(INFO, context, 0x2102, NOTIFICATION, "GLES: (%s %i) Compiler exit code: [%lu]", __func__, __LINE__,
                static_cast<unsigned long>(result.success ? 0 : 1));
    shader->setShaderInfoLogFromVornOsc(result.log);
    shader->setAcceptedByVornOfflineShaderCompiler(result.success);
    return result.success;
}

} // namespace gles
