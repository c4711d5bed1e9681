/*
 * Decides which OpenGL ES features the host's OpenGL driver can carry and, for the others, what it
 * lacks. buildFeatureRequirements produces a table from feature name to alternatives, joining a
 * literal list with version rows that are expanded from a compact form. makeHostCapabilities turns
 * the driver's extension and version texts into one set of names in the same vocabulary.
 * fillFeatures then walks the table for the features the emulator offers and lets evaluateFeature
 * compare each one's alternatives with the host set. An empty outcome means supported; otherwise
 * it holds the smallest sets of missing names.
 */
#include "checker/checks/gl_requirements.h"

#include <climits>
#include <sstream>

namespace check {
namespace gl_requirements {

namespace {

// A version row is every minimal choice of its required names plus one
// option of each of its groups; the rows are expanded from that form
// rather than written out (they hold 32 to 864 alternatives each).
struct VersionRow {
    // Becomes the table key, so it has to be spelled exactly like the version name the caller puts
    // into the emulator's feature set.
    const char* key;
    // Names that appear in every expanded alternative of the row.
    std::vector<std::string> required;
    // One option is taken from each group, and all names of the chosen option are needed together.
    // A group must have at least one option: an empty one would expand the row to no alternatives,
    // which evaluateFeature reads as supported everywhere.
    std::vector<std::vector<std::vector<std::string>>> groups;  // group -> options -> names
};

// Built on the first call and shared by reference afterwards. The number of alternatives a row
// expands to is the product of its groups' option counts: GL_ES_VERSION_2_0 has five groups of
// two, which makes 32, and GL_ES_VERSION_3_2 has 3 * 3 * 8 * 3 * 2 * 2 = 864. Another option in a
// group therefore multiplies the work, it does not just add one alternative.
const std::vector<VersionRow>& versionRows()
{
    static const std::vector<VersionRow> rows = {
        {"GL_ES_VERSION_2_0",
         {"GL_VERSION_1_0", "GL_VERSION_1_1", "GL_VERSION_1_2", "GL_VERSION_1_3", "GL_VERSION_1_4",
          "GL_VERSION_1_5", "GL_VERSION_2_0", "GL_VERSION_3_0"},
         {
             {{"GL_ARB_sync"}, {"GL_VERSION_3_2"}},
             {{"GL_ARB_sampler_objects"}, {"GL_VERSION_3_3"}},
             {{"GL_VERSION_4_1"}, {"GL_ARB_ES2_compatibility", "GL_ARB_separate_shader_objects"}},
             {{"GL_ARB_program_interface_query"}, {"GL_VERSION_4_3"}},
             {{"GL_ARB_imaging"}, {"GL_EXT_blend_color", "GL_EXT_blend_minmax"}},
         }},
        {"GL_ES_VERSION_3_0",
         {"GL_VERSION_1_0", "GL_VERSION_1_1", "GL_VERSION_1_2", "GL_VERSION_1_5", "GL_VERSION_2_0",
          "GL_VERSION_2_1", "GL_VERSION_3_0", "GL_VERSION_3_2", "GL_VERSION_3_3", "GL_VERSION_4_2"},
         {
             {{"GL_VERSION_1_4"},
              {"GL_ARB_imaging", "GL_ARB_shadow", "GL_EXT_texture_lod_bias"},
              {"GL_ARB_shadow", "GL_EXT_blend_minmax", "GL_EXT_texture_lod_bias"}},
             {{"GL_VERSION_3_1"}, {"GL_ARB_copy_buffer", "GL_ARB_uniform_buffer_object", "GL_EXT_texture_snorm"}},
             {{"GL_ARB_transform_feedback2"}, {"GL_VERSION_4_0"}},
             {{"GL_ARB_get_program_binary"}, {"GL_VERSION_4_1"}},
             {{"GL_VERSION_4_3"}, {"GL_ARB_ES3_compatibility", "GL_ARB_texture_view"}},
         }},
        {"GL_ES_VERSION_3_1",
         {"GL_VERSION_1_0", "GL_VERSION_1_1", "GL_VERSION_3_0", "GL_VERSION_4_3"},
         {
             {{"GL_EXT_texture3D"}, {"GL_VERSION_1_2"}},
             {{"GL_ARB_internalformat_query2"}, {"GL_ARB_texture_compression"}, {"GL_VERSION_1_3"}},
             {{"GL_ARB_depth_texture"}, {"GL_VERSION_1_4"}},
             {{"GL_ARB_vertex_buffer_object"}, {"GL_VERSION_1_5"}},
             {{"GL_ARB_texture_multisample"}, {"GL_VERSION_3_2"}},
             {{"GL_VERSION_4_0"}, {"GL_ARB_draw_indirect", "GL_ARB_texture_gather"}},
             {{"GL_ARB_separate_shader_objects"}, {"GL_VERSION_4_1"}},
             {{"GL_VERSION_4_2"}, {"GL_ARB_shader_atomic_counters", "GL_ARB_shader_image_load_store"}},
         }},
        {"GL_ES_VERSION_3_2",
         {"GL_ARB_ES3_2_compatibility", "GL_KHR_blend_equation_advanced", "GL_VERSION_3_0", "GL_VERSION_3_3",
          "GL_VERSION_4_4"},
         {
             {{"GL_ARB_tessellation_shader", "GL_ARB_texture_cube_map_array"},
              {"GL_ARB_tessellation_shader", "GL_VERSION_4_0"},
              {"GL_VERSION_1_1", "GL_VERSION_4_0"}},
             {{"GL_VERSION_3_1"},
              {"GL_ARB_texture_buffer_object", "GL_EXT_gpu_shader4"},
              {"GL_EXT_gpu_shader4", "GL_EXT_texture_buffer_object"}},
             {{"GL_ARB_viewport_array", "GL_VERSION_3_2"},
              {"GL_VERSION_3_2", "GL_VERSION_4_1"},
              {"GL_ARB_geometry_shader4", "GL_ARB_texture_multisample", "GL_ARB_viewport_array"},
              {"GL_ARB_texture_multisample", "GL_ARB_viewport_array", "GL_EXT_geometry_shader4"},
              {"GL_ARB_geometry_shader4", "GL_ARB_provoking_vertex", "GL_ARB_texture_multisample", "GL_VERSION_4_1"},
              {"GL_ARB_geometry_shader4", "GL_ARB_texture_multisample", "GL_EXT_provoking_vertex", "GL_VERSION_4_1"},
              {"GL_ARB_provoking_vertex", "GL_ARB_texture_multisample", "GL_EXT_geometry_shader4", "GL_VERSION_4_1"},
              {"GL_ARB_texture_multisample", "GL_EXT_geometry_shader4", "GL_EXT_provoking_vertex", "GL_VERSION_4_1"}},
             {{"GL_ARB_shader_image_load_store"}, {"GL_EXT_shader_image_load_store"}, {"GL_VERSION_4_2"}},
             {{"GL_VERSION_4_3"}, {"GL_ARB_texture_buffer_range", "GL_KHR_debug"}},
             {{"GL_VERSION_4_5"}, {"GL_ARB_robustness", "GL_KHR_robustness"}},
         }},
    };
    return rows;
}

// Forms the cross product of the groups, one group per pass. For GL_ES_VERSION_3_2 the list grows
// from 1 to 3, 9, 72, 216, 432 and 864 alternatives.
Alternatives expand(const VersionRow& row)
{
    // Starts with a single alternative holding just the required names, so that the first group
    // has something to extend; a row without groups would come out as this one alternative.
    Alternatives alternatives = {row.required};
    for (const auto& options : row.groups) {
        Alternatives next;
        next.reserve(alternatives.size() * options.size());
        for (const auto& partial : alternatives) {
            for (const auto& option : options) {
                // Copied, because the same partial alternative is extended again by the next
                // option. A name that ends up in it twice does no harm, since evaluateFeature
                // gathers missing names in a set.
                auto combined = partial;
                combined.insert(combined.end(), option.begin(), option.end());
                next.push_back(std::move(combined));
            }
        }
        // Replaces the list only after the pass is finished, as the loops above still read the old
        // one.
        alternatives = std::move(next);
    }
    return alternatives;
}

// The numbers are major * 100 + minor * 10, the scale parseHostVersion returns, so 3.3 is 330.
// Both places must keep the same scale. A version name that a requirement uses but this list lacks
// could only be met if the driver listed it as an extension.
const std::vector<std::pair<int, std::string>> glVersionNames = {
    {100, "GL_VERSION_1_0"}, {110, "GL_VERSION_1_1"}, {120, "GL_VERSION_1_2"}, {130, "GL_VERSION_1_3"},
    {140, "GL_VERSION_1_4"}, {150, "GL_VERSION_1_5"}, {200, "GL_VERSION_2_0"}, {210, "GL_VERSION_2_1"},
    {300, "GL_VERSION_3_0"}, {310, "GL_VERSION_3_1"}, {320, "GL_VERSION_3_2"}, {330, "GL_VERSION_3_3"},
    {400, "GL_VERSION_4_0"}, {410, "GL_VERSION_4_1"}, {420, "GL_VERSION_4_2"}, {430, "GL_VERSION_4_3"},
    {440, "GL_VERSION_4_4"}, {450, "GL_VERSION_4_5"}, {460, "GL_VERSION_4_6"},
};

// Also true for equal sets and for an empty small set. evaluateFeature compares the sizes first,
// which makes its use of this a strict subset test.
bool isSubset(const NameSet& small, const NameSet& large)
{
    for (const auto& name : small)
        if (!large.count(name))
            return false;
    return true;
}

} // namespace

// Returns a freshly built table on each call, version rows included, so a caller should keep the
// result instead of calling again.
FeatureRequirements buildFeatureRequirements()
{
    // The outer list of an entry is a choice and each inner list must be met in full.
    // GL_EXT_render_snorm, for instance, needs GL_VERSION_1_1 together with either GL_VERSION_3_1
    // or GL_EXT_texture_snorm. An entry with an empty outer list asks nothing of the host and
    // always counts as supported. The order of names or alternatives does not affect the outcome.
    FeatureRequirements table = {
    {"GL_OES_packed_depth_stencil", {}},
    {"GL_OES_texture_half_float_linear", {}},
    {"GL_KHR_blend_equation_advanced_coherent", {{"GL_KHR_blend_equation_advanced_coherent"}}},
    {"GL_EXT_texture_compression_s3tc", {{"GL_EXT_texture_compression_s3tc"}}},
    {"GL_EXT_draw_buffers_indexed", {{"GL_EXT_blend_equation_separate", "GL_VERSION_3_0", "GL_VERSION_4_0", "GL_VERSION_1_4", "GL_VERSION_1_1"}, {"GL_VERSION_3_0", "GL_EXT_blend_color", "GL_EXT_blend_func_separate", "GL_EXT_blend_subtract", "GL_VERSION_1_1", "GL_EXT_blend_minmax", "GL_VERSION_4_0", "GL_EXT_blend_equation_separate"}, {"GL_VERSION_2_0", "GL_VERSION_3_0", "GL_VERSION_4_0", "GL_VERSION_1_4", "GL_VERSION_1_1"}, {"GL_VERSION_3_0", "GL_VERSION_4_0", "GL_ARB_imaging", "GL_VERSION_2_0", "GL_EXT_blend_func_separate", "GL_VERSION_1_1"}, {"GL_VERSION_3_0", "GL_VERSION_2_0", "GL_EXT_blend_color", "GL_EXT_blend_func_separate", "GL_EXT_blend_subtract", "GL_VERSION_1_1", "GL_EXT_blend_minmax", "GL_VERSION_4_0"}, {"GL_VERSION_3_0", "GL_VERSION_4_0", "GL_ARB_imaging", "GL_EXT_blend_equation_separate", "GL_EXT_blend_func_separate", "GL_VERSION_1_1"}}},
    {"GL_NV_read_depth_stencil", {}},
    {"GL_NV_fill_rectangle", {{"GL_NV_fill_rectangle"}}},
    {"GL_EXT_multisampled_compatibility", {{"GL_EXT_multisample"}, {"GL_ARB_multisample"}, {"GL_VERSION_1_3"}}},
    {"GL_OES_vertex_array_object", {{"GL_ARB_vertex_array_object"}, {"GL_VERSION_3_0"}}},
    {"GL_NV_sample_mask_override_coverage", {}},
    {"GL_APPLE_color_buffer_packed_float", {}},
    {"GL_OES_fbo_render_mipmap", {}},
    {"GL_NV_viewport_array2", {}},
    {"GL_KHR_robustness", {{"GL_ARB_framebuffer_object", "GL_VERSION_1_5", "GL_KHR_robustness", "GL_ARB_robustness"}, {"GL_VERSION_3_0", "GL_VERSION_1_5", "GL_KHR_robustness", "GL_ARB_robustness"}}},
    {"GL_OES_compressed_ETC1_RGB8_sub_texture", {}},
    {"GL_EXT_gpu_shader5", {}},
    {"GL_OES_shader_io_blocks", {}},
    {"GL_OES_compressed_paletted_texture", {{"GL_VERSION_3_3"}}},
    {"GL_EXT_shader_texture_lod", {}},
    {"GL_NV_path_rendering_shared_edge", {{"GL_NV_path_rendering_shared_edge"}}},
    {"GL_OES_texture_float", {{"GL_VERSION_1_1"}, {"GL_ARB_vertex_shader"}}},
    {"GL_NV_read_buffer_front", {}},
    {"GL_EXT_primitive_bounding_box", {}},
    {"GL_EXT_shader_integer_mix", {}},
    {"GL_ANDROID_extension_pack_es31a", {}},
    {"GL_NV_texture_compression_s3tc_update", {}},
    {"GL_OES_texture_float_linear", {}},
    {"GL_OES_fragment_precision_high", {}},
    {"GL_EXT_texture_compression_dxt1", {{"GL_EXT_texture_compression_s3tc"}}},
    {"GL_ANGLE_depth_texture", {{"GL_VERSION_1_1"}}},
    {"GL_KHR_robust_buffer_access_behavior", {}},
    {"GL_EXT_render_snorm", {{"GL_VERSION_3_1", "GL_VERSION_1_1"}, {"GL_EXT_texture_snorm", "GL_VERSION_1_1"}}},
    {"GL_KHR_texture_compression_astc_ldr", {{"GL_VERSION_3_3"}}},
    {"GL_EXT_multisampled_render_to_texture", {{"GL_ARB_framebuffer_object"}, {"GL_VERSION_3_0"}}},
    {"GL_NV_blend_equation_advanced_coherent", {{"GL_NV_blend_equation_advanced_coherent"}}},
    {"GL_EXT_post_depth_coverage", {}},
    {"GL_NV_geometry_shader_passthrough", {}},
    {"GL_EXT_tessellation_point_size", {}},
    {"GL_EXT_color_buffer_half_float", {{"GL_VERSION_3_0"}, {"GL_ARB_framebuffer_object", "GL_ARB_texture_rg", "GL_ARB_texture_float"}}},
    {"GL_OES_geometry_point_size", {}},
    {"GL_OES_stencil4", {{"GL_EXT_framebuffer_object"}, {"GL_ARB_framebuffer_object"}, {"GL_VERSION_3_0"}}},
    {"GL_OES_texture_half_float", {}},
    {"GL_OES_vertex_half_float", {}},
    {"GL_OES_stencil1", {{"GL_ARB_framebuffer_object"}, {"GL_EXT_framebuffer_object"}, {"GL_VERSION_3_0"}}},
    {"GL_EXT_shader_implicit_conversions", {}},
    {"GL_KHR_debug", {{"GL_VERSION_4_3"}, {"GL_KHR_debug"}}},
    {"GL_EXT_sRGB", {{"GL_ARB_framebuffer_object", "GL_EXT_texture_sRGB"}, {"GL_VERSION_3_0", "GL_EXT_texture_sRGB"}, {"GL_VERSION_2_1", "GL_VERSION_3_0"}, {"GL_ARB_framebuffer_object", "GL_VERSION_2_1"}}},
    {"GL_EXT_occlusion_query_boolean", {{"GL_VERSION_3_3", "GL_ARB_ES3_compatibility", "GL_VERSION_1_5"}, {"GL_VERSION_4_3", "GL_VERSION_1_5", "GL_ARB_occlusion_query2"}, {"GL_VERSION_4_3", "GL_VERSION_3_3", "GL_VERSION_1_5"}, {"GL_ARB_ES3_compatibility", "GL_ARB_occlusion_query2", "GL_VERSION_1_5"}}},
    {"GL_OES_tessellation_point_size", {}},
    {"GL_KHR_no_error", {{"GL_KHR_no_error"}}},
    {"GL_OES_depth_texture", {{"GL_VERSION_1_1"}}},
    {"GL_KHR_texture_compression_astc_hdr", {{"GL_VERSION_3_3"}}},
    {"GL_EXT_color_buffer_float", {}},
    {"GL_KHR_blend_equation_advanced", {{"GL_KHR_blend_equation_advanced", "GL_NV_blend_equation_advanced"}}},
    {"GL_OES_surfaceless_context", {{"GL_ARB_framebuffer_object"}, {"GL_VERSION_3_0"}}},
    {"GL_EXT_geometry_point_size", {}},
    {"GL_EXT_unpack_subimage", {{"GL_VERSION_1_1"}}},
    {"GL_OES_texture_npot", {}},
    {"GL_EXT_read_format_bgra", {{"GL_ARB_vertex_array_bgra"}, {"GL_EXT_vertex_array_bgra"}, {"GL_VERSION_1_2"}, {"GL_EXT_bgra"}}},
    {"GL_OES_compressed_ETC1_RGB8_texture", {}},
    {"GL_OES_depth32", {}},
    {"GL_OES_shader_multisample_interpolation", {}},
    {"GL_EXT_shadow_samplers", {{"GL_VERSION_2_0", "GL_ARB_shadow", "GL_VERSION_3_0"}, {"GL_VERSION_3_0", "GL_VERSION_1_4", "GL_ARB_shader_objects"}, {"GL_ARB_shadow", "GL_VERSION_3_0", "GL_ARB_shader_objects"}, {"GL_VERSION_2_0", "GL_VERSION_3_0", "GL_VERSION_1_4"}}},
    {"GL_NV_fragment_shader_interlock", {}},
    {"GL_EXT_shader_io_blocks", {}},
    {"GL_OES_texture_storage_multisample_2d_array", {{"GL_VERSION_4_3", "GL_VERSION_3_2"}, {"GL_VERSION_4_3", "GL_ARB_texture_multisample"}, {"GL_VERSION_3_2", "GL_ARB_texture_storage_multisample"}, {"GL_ARB_texture_multisample", "GL_ARB_texture_storage_multisample"}}},
    {"GL_OES_EGL_image", {}},
    {"GL_APPLE_rgb_422", {{"GL_APPLE_rgb_422"}}},
    {"GL_EXT_texture_sRGB_decode", {{"GL_EXT_texture_sRGB_decode"}}},
    {"GL_NV_texture_npot_2D_mipmap", {}},
    {"GL_OES_sample_variables", {}},
    {"GL_NV_explicit_attrib_location", {}},
    {"GL_NV_read_stencil", {}},
    {"GL_EXT_texture_filter_anisotropic", {{"GL_EXT_texture_filter_anisotropic"}}},
    {"GL_EXT_blend_minmax", {{"GL_ARB_imaging"}, {"GL_EXT_blend_minmax"}, {"GL_VERSION_1_4"}}},
    {"GL_OES_depth24", {}},
    {"GL_EXT_texture_storage", {{"GL_ARB_texture_rg", "GL_ARB_texture_float", "GL_VERSION_1_1"}, {"GL_VERSION_3_0", "GL_ARB_texture_float", "GL_EXT_texture"}, {"GL_VERSION_3_0", "GL_ARB_texture_float", "GL_VERSION_1_1"}, {"GL_ARB_texture_rg", "GL_ARB_texture_float", "GL_EXT_texture"}}},
    {"GL_OES_gpu_shader5", {}},
    {"GL_OES_required_internalformat", {{"GL_VERSION_1_1"}, {"GL_EXT_texture"}}},
    {"GL_EXT_sRGB_write_control", {{"GL_VERSION_3_0"}, {"GL_ARB_framebuffer_sRGB"}, {"GL_EXT_framebuffer_sRGB"}}},
    {"GL_EXT_copy_image", {{"GL_ARB_copy_image"}, {"GL_VERSION_4_3"}}},
    {"GL_OES_element_index_uint", {{"GL_VERSION_1_1"}}},
    {"GL_OES_sample_shading", {{"GL_VERSION_4_0"}}},
    {"GL_OES_rgb8_rgba8", {}},
    {"GL_OES_mapbuffer", {{"GL_VERSION_1_5"}}},
    {"GL_EXT_texture_cube_map_array", {{"GL_ARB_shader_image_load_store", "GL_VERSION_4_0"}, {"GL_EXT_shader_image_load_store", "GL_ARB_texture_cube_map_array"}, {"GL_VERSION_4_2", "GL_VERSION_4_0"}, {"GL_VERSION_4_2", "GL_ARB_texture_cube_map_array"}, {"GL_EXT_shader_image_load_store", "GL_VERSION_4_0"}, {"GL_ARB_shader_image_load_store", "GL_ARB_texture_cube_map_array"}}},
    {"GL_EXT_float_blend", {}},
    {"GL_ZRV_shader_framebuffer_fetch_depth_stencil", {}},
    {"GL_NV_image_formats", {}},
    {"GL_OES_EGL_image_external", {}},
    {"GL_APPLE_texture_format_BGRA8888", {{"GL_ARB_vertex_array_bgra"}, {"GL_EXT_vertex_array_bgra"}, {"GL_VERSION_1_2"}, {"GL_EXT_bgra"}}},
    {"GL_OES_texture_cube_map_array", {{"GL_ARB_shader_image_load_store", "GL_VERSION_4_0"}, {"GL_EXT_shader_image_load_store", "GL_ARB_texture_cube_map_array"}, {"GL_VERSION_4_2", "GL_VERSION_4_0"}, {"GL_VERSION_4_2", "GL_ARB_texture_cube_map_array"}, {"GL_EXT_shader_image_load_store", "GL_VERSION_4_0"}, {"GL_ARB_shader_image_load_store", "GL_ARB_texture_cube_map_array"}}},
    {"GL_OVR_multiview2", {}},
    {"GL_OES_draw_elements_base_vertex", {{"GL_ARB_draw_elements_base_vertex"}, {"GL_VERSION_3_2"}}},
    {"GL_NV_shader_noperspective_interpolation", {}},
    {"GL_EXT_texture_format_BGRA8888", {{"GL_ARB_vertex_array_bgra"}, {"GL_EXT_vertex_array_bgra"}, {"GL_VERSION_1_2"}, {"GL_EXT_bgra"}}},
    {"GL_OES_texture_stencil8", {{"GL_VERSION_4_4"}, {"GL_EXT_framebuffer_object", "GL_VERSION_1_1"}, {"GL_ARB_texture_stencil8"}, {"GL_ARB_framebuffer_object", "GL_VERSION_1_1"}, {"GL_VERSION_3_0", "GL_VERSION_1_1"}}},
    {"GL_EXT_geometry_shader", {{"GL_ARB_viewport_array", "GL_VERSION_3_2", "GL_EXT_transform_feedback"}, {"GL_ARB_viewport_array", "GL_VERSION_3_2", "GL_VERSION_3_0"}, {"GL_VERSION_3_0", "GL_VERSION_3_2", "GL_VERSION_4_1"}, {"GL_VERSION_3_2", "GL_EXT_transform_feedback", "GL_VERSION_4_1"}}},
    {"GL_EXT_texture_norm16", {{"GL_VERSION_3_1", "GL_VERSION_3_0", "GL_EXT_texture"}, {"GL_VERSION_3_0", "GL_VERSION_1_1", "GL_EXT_texture_snorm"}, {"GL_VERSION_3_1", "GL_ARB_texture_rg", "GL_EXT_texture"}, {"GL_EXT_texture_snorm", "GL_ARB_texture_rg", "GL_EXT_texture"}, {"GL_VERSION_3_1", "GL_ARB_texture_rg", "GL_VERSION_1_1"}, {"GL_VERSION_3_0", "GL_EXT_texture", "GL_EXT_texture_snorm"}, {"GL_EXT_texture_snorm", "GL_ARB_texture_rg", "GL_VERSION_1_1"}, {"GL_VERSION_3_1", "GL_VERSION_3_0", "GL_VERSION_1_1"}}},
    {"GL_EXT_texture_rg", {}},
    {"GL_OES_standard_derivatives", {{"GL_ARB_fragment_shader"}, {"GL_VERSION_2_0"}}},
    {"GL_EXT_texture_border_clamp", {{"GL_VERSION_1_0"}}},
    {"GL_OES_shader_image_atomic", {}},
    {"GL_OES_texture_3D", {{"GL_EXT_framebuffer_object", "GL_ARB_framebuffer_object", "GL_VERSION_1_5", "GL_VERSION_1_2", "GL_VERSION_1_1", "GL_ARB_shader_objects"}, {"GL_EXT_framebuffer_object", "GL_VERSION_3_0", "GL_VERSION_2_0", "GL_VERSION_1_5", "GL_VERSION_1_2", "GL_VERSION_1_1"}, {"GL_EXT_framebuffer_object", "GL_ARB_framebuffer_object", "GL_VERSION_2_0", "GL_VERSION_1_5", "GL_VERSION_1_2", "GL_VERSION_1_1"}, {"GL_EXT_framebuffer_object", "GL_VERSION_3_0", "GL_VERSION_1_5", "GL_VERSION_1_2", "GL_VERSION_1_1", "GL_ARB_shader_objects"}}},
    {"GL_ZRV_rgba8", {}},
    {"GL_KHR_texture_compression_astc_sliced_3d", {}},
    {"GL_EXT_tessellation_shader", {{"GL_VERSION_4_0", "GL_VERSION_1_1", "GL_VERSION_4_4"}, {"GL_ARB_tessellation_shader", "GL_VERSION_4_4"}}},
    {"GL_NV_generate_mipmap_sRGB", {}},
    {"GL_OES_EGL_image_external_essl3", {}},
    {"GL_KHR_context_flush_control", {{"GL_VERSION_4_5"}, {"GL_KHR_context_flush_control"}}},
    {"GL_EXT_texture_type_2_10_10_10_REV", {}},
    {"GL_EXT_discard_framebuffer", {}},
    {"GL_NV_read_depth", {}},
    {"GL_EXT_texture_buffer", {{"GL_VERSION_3_1", "GL_VERSION_4_2", "GL_VERSION_4_3"}, {"GL_VERSION_3_1", "GL_ARB_shader_image_load_store", "GL_ARB_texture_buffer_range"}, {"GL_VERSION_3_1", "GL_EXT_shader_image_load_store", "GL_ARB_texture_buffer_range"}, {"GL_VERSION_3_1", "GL_EXT_shader_image_load_store", "GL_VERSION_4_3"}, {"GL_VERSION_3_1", "GL_VERSION_4_2", "GL_ARB_texture_buffer_range"}, {"GL_VERSION_3_1", "GL_ARB_shader_image_load_store", "GL_VERSION_4_3"}}},
    };
    // The literal entries above hold no GL_ES_VERSION keys, so the expanded rows do not collide
    // with them.
    for (const auto& row : versionRows())
        table.emplace(row.key, expand(row));
    return table;
}

// Turns the start of a version text into a comparable number: "4.6.0 Core" gives 460 and "3.3"
// gives 330. A text that does not begin with a digit or dot gives 0, which matches no version
// name.
int parseHostVersion(const std::string& versionText)
{
    // Cuts at the first character that is neither digit nor dot. If there is none, npos makes
    // substr take the whole text.
    std::string leading = versionText.substr(0, versionText.find_first_not_of("0123456789."));
    std::istringstream stream(leading);
    int major = 0, minor = 0;
    char separator = 0;
    // Once one read fails the following ones do nothing, so "4" leaves minor at 0 and gives 400.
    // Anything after the second number, such as the ".0" of "4.6.0", is left unread.
    stream >> major >> separator >> minor;
    // Computed wide so that an absurd version string cannot overflow.
    long long version = static_cast<long long>(major) * 100 + static_cast<long long>(minor) * 10;
    if (version < 0)
        return 0;
    // A major number too big for int is stored by the stream as INT_MAX; times 100 it exceeds the
    // range and is clamped here, so such a host gets every version name.
    return version > INT_MAX ? INT_MAX : static_cast<int>(version);
}

// Puts extension names and version names into one set, so that a requirement can mix both kinds
// and be tested with a plain lookup.
NameSet makeHostCapabilities(const std::string& extensionsText, const std::string& versionText)
{
    NameSet host;
    size_t start = 0;
    for (;;) {
        // Splits at every single blank. Doubled or trailing blanks, or an empty text, put an empty
        // name into the set, which no requirement asks for.
        size_t blank = extensionsText.find(' ', start);
        // No blank is left, so the rest of the text is the last name; without this branch the
        // final extension would be lost.
        if (blank == std::string::npos) {
            host.insert(extensionsText.substr(start));
            break;
        }
        host.insert(extensionsText.substr(start, blank - start));
        start = blank + 1;
    }
    const int hostVersion = parseHostVersion(versionText);
    // Adds the reached version and all lower ones, because requirements name old versions
    // explicitly. A "3.3.0" driver has number 330 and gets the twelve names from GL_VERSION_1_0 to
    // GL_VERSION_3_3. The whole list is compared, so its order does not matter.
    for (const auto& [number, name] : glVersionNames)
        if (number <= hostVersion)
            host.insert(name);
    return host;
}

// Returns an empty set when the host meets some alternative, or when there are none to meet.
// Otherwise it returns the minimal sets of missing names, any one of which would be enough to add.
// The two cases cannot be confused: without support each alternative lacks at least one name, so
// at least one set is kept.
std::set<NameSet> evaluateFeature(const Alternatives& alternatives, const NameSet& host)
{
    bool supported = alternatives.empty();
    std::set<NameSet> kept;
    for (const auto& alternative : alternatives) {
        // Only what the host lacks counts from here on, so alternatives that differ merely in
        // names the host has shrink to the same set.
        NameSet missing;
        for (const auto& name : alternative)
            if (!host.count(name))
                missing.insert(name);
        if (missing.empty()) {
            // From here the answer is settled, and the sets in kept are thrown away at the end.
            supported = true;
            continue;
        }
        // Skips a set when a strictly smaller kept one lies inside it. Take GL_EXT_texture_buffer
        // on a 3.1 host with GL_ARB_shader_image_load_store as its only extension: the second
        // alternative lacks just GL_ARB_texture_buffer_range, so the third, which lacks that and
        // GL_EXT_shader_image_load_store, is dropped.
        bool dominated = false;
        for (const auto& k : kept)
            if (k.size() < missing.size() && isSubset(k, missing)) {
                dominated = true;
                break;
            }
        if (dominated)
            continue;
        // The opposite direction: the new set pushes out larger kept ones that contain it. In the
        // same example the last alternative lacks only GL_VERSION_4_3 and removes the two kept
        // pairs that include it, leaving two sets of one name each. erase returns the next
        // position, so the iterator advances only in the other branch.
        for (auto it = kept.begin(); it != kept.end();) {
            if (it->size() > missing.size() && isSubset(missing, *it))
                it = kept.erase(it);
            else
                ++it;
        }
        // An equal set already in kept is absorbed here, since the size tests above let it
        // through.
        kept.insert(std::move(missing));
    }
    if (supported)
        return {};
    return kept;
}

// Walks the table rather than the emulator's names, so an emulator extension without a table entry
// is left out silently. A table feature the emulator does not offer is skipped too, not reported
// as lacking. Each feature added carries its set of missing choices, empty when the host supports
// it.
void fillFeatures(const FeatureRequirements& table, const NameSet& emulatorFeatures, const NameSet& host,
                  Features& features)
{
    for (const auto& [key, alternatives] : table) {
        if (!emulatorFeatures.count(key))
            continue;
        features.emplace(key, evaluateFeature(alternatives, host));
    }
}

} // namespace gl_requirements
} // namespace check
