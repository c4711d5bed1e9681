#include "gles/ContextTables.h"

#include <cstring>

namespace gles {

const std::map<ContextType, int> TYPE_TO_GL_TARGET_LEVEL = {
    {CONTEXT_TYPE_GLES20, 32},
    {CONTEXT_TYPE_GLES30, 33},
    {CONTEXT_TYPE_GLES31, 43},
    {CONTEXT_TYPE_GLES32, 43},
};

const std::map<IGlesContext::Extension, std::set<std::string>> EXTENSION_GL_MAP = {
    {IGlesContext::ES2_COMPATIBILITY, {"GL_ARB_ES2_compatibility"}},
    {IGlesContext::GET_PROGRAM_BINARY, {"ARB_get_program_binary"}},
    {IGlesContext::INTERNALFORMAT_QUERY, {"ARB_internalformat_query"}},
    {IGlesContext::TEXTURE_STORAGE, {"ARB_texture_storage", "GL_EXT_texture_storage"}},
    {IGlesContext::TRANSFORM_FEEDBACK2, {"ARB_transform_feedback2", "GL_ARB_transform_feedback2"}},
    {IGlesContext::MULTISAMPLED_RENDER_TO_TEXTURE, {"GL_EXT_multisampled_render_to_texture"}},
};

const std::vector<const char*> GLES20_EMBEDDED_EXTENSIONS = {
    "GL_OES_depth24",
    "GL_OES_element_index_uint",
    "GL_OES_mapbuffer",
    "GL_OES_rgb8_rgba8",
    "GL_EXT_texture_format_BGRA8888",
    "GL_EXT_blend_minmax",
    "GL_EXT_read_format_bgra",
    "GL_ZRV_rgba8",
    "GL_OES_depth_texture",
    "GL_EXT_texture_rg",
    "GL_OES_vertex_half_float",
    "GL_OES_vertex_array_object",
    "GL_EXT_texture_type_2_10_10_10_REV",
    "GL_OES_packed_depth_stencil",
    "GL_EXT_occlusion_query_boolean",
    "GL_OES_texture_3D",
    "GL_OES_compressed_ETC1_RGB8_texture",
    "GL_OES_texture_npot",
    "GL_OES_fbo_render_mipmap",
    "GL_EXT_multisampled_render_to_texture",
    "GL_EXT_discard_framebuffer",
    "GL_OES_required_internalformat",
    "GL_EXT_texture_storage",
    "GL_OES_standard_derivatives",
    "GL_OES_EGL_image",
    "GL_OES_EGL_image_external",
    "GL_OES_compressed_paletted_texture",
    "GL_OES_read_format",
    "GL_KHR_debug",
};

const std::vector<const char*> GLES30_EMBEDDED_EXTENSIONS = {
    "GL_ZRV_rgba8",
    "GL_EXT_texture_format_BGRA8888",
    "GL_KHR_texture_compression_astc_ldr",
    "GL_OES_compressed_ETC1_RGB8_texture",
    "GL_OES_compressed_paletted_texture",
    "GL_OES_element_index_uint",
    "GL_OES_rgb8_rgba8",
    "GL_OES_vertex_half_float",
    "GL_EXT_read_format_bgra",
    "GL_EXT_discard_framebuffer",
    "GL_EXT_blend_minmax",
    "GL_OES_vertex_array_object",
    "GL_OES_mapbuffer",
    "GL_EXT_multisampled_render_to_texture",
    "GL_EXT_occlusion_query_boolean",
    "GL_EXT_shadow_samplers",
    "GL_EXT_texture_rg",
    "GL_EXT_texture_type_2_10_10_10_REV",
    "GL_OES_depth_texture",
    "GL_OES_EGL_image",
    "GL_OES_EGL_image_external",
    "GL_OES_read_format",
    "GL_EXT_shader_io_blocks",
    "GL_EXT_gpu_shader5",
    "GL_EXT_geometry_shader",
    "GL_EXT_tessellation_shader",
    "GL_KHR_blend_equation_advanced",
    "GL_OES_sample_variables",
    "GL_OES_sample_shading",
    "GL_EXT_primitive_bounding_box",
    "GL_EXT_draw_buffers_indexed",
    "GL_EXT_copy_image",
    "GL_OES_texture_storage_multisample_2d_array",
    "GL_OES_shader_multisample_interpolation",
    "GL_OES_shader_image_atomic",
    "GL_EXT_texture_border_clamp",
    "GL_EXT_texture_buffer",
    "GL_OES_texture_stencil8",
    "GL_EXT_texture_cube_map_array",
    "GL_KHR_debug",
    "GL_OES_draw_elements_base_vertex",
    "GL_EXT_color_buffer_float",
};

namespace {

// What these add (stages, texture targets, image atomics, stencil texturing)
// exists from OpenGL ES 3.1 on, so an ES 3.0 context cannot accept them.
const char* const NEEDS_GLES31[] = {
    "GL_EXT_shader_io_blocks",     "GL_EXT_gpu_shader5",
    "GL_EXT_geometry_shader",      "GL_EXT_tessellation_shader",
    "GL_EXT_primitive_bounding_box", "GL_OES_texture_storage_multisample_2d_array",
    "GL_OES_shader_image_atomic",  "GL_EXT_texture_buffer",
    "GL_OES_texture_stencil8",     "GL_EXT_texture_cube_map_array",
};

std::vector<const char*> withoutGles31Extensions(const std::vector<const char*>& all)
{
    std::vector<const char*> kept;
    for (const char* name : all) {
        bool needs31 = false;
        for (const char* other : NEEDS_GLES31) {
            needs31 = needs31 || std::strcmp(name, other) == 0;
        }
        if (!needs31) {
            kept.push_back(name);
        }
    }
    return kept;
}

} // namespace

const std::vector<const char*> GLES30_CONTEXT_EXTENSIONS = withoutGles31Extensions(GLES30_EMBEDDED_EXTENSIONS);

const std::vector<const char*>& embeddedExtensions(ContextType type)
{
    switch (type) {
    case CONTEXT_TYPE_GLES20: return GLES20_EMBEDDED_EXTENSIONS;
    case CONTEXT_TYPE_GLES30: return GLES30_CONTEXT_EXTENSIONS;
    default: return GLES30_EMBEDDED_EXTENSIONS;
    }
}

} // namespace gles
