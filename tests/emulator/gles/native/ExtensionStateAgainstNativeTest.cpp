// The state an extension adds must be readable wherever the extension is
// listed: each query enum of a listed extension is asked of every getter the
// machine's own ES driver answers it with, and the library must answer too,
// with the driver's values wherever they are not implementation limits.
#include "NativeOracleRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using nativeoracle::Driver;
using nativeoracle::Gl;
using nativeoracle::Observations;
using nativeoracle::kCompilerManagerDir;

namespace {

// Expands with whatever is called gl at the place of use, so it works only in a function that has
// a Gl of that name in scope, as setState and readEveryQuery do.
#define G(name) ORACLE_GL(gl, name)

// readEveryQuery is handed to nativeoracle::run and receives only a Gl and an Observations, so the
// version reaches it through this global. The values are 20, 30, 31 and 32, which lets the version
// checks be plain comparisons.
int g_version = 0; // the version of the running scenario (set before the fork)

// How a query enum is read back.
enum class Via {
    Get,          // glGetBooleanv, glGetIntegerv, glGetInteger64v, glGetFloatv
    IsEnabled,    // glIsEnabled and the four glGet forms
    Indexed,      // glGetIntegeri_v, glGetInteger64i_v, glGetBooleani_v (ES 3.1) at index 0
    IsEnabledi,   // glIsEnablediEXT at index 0
    // The two integer forms are read for the border colour alone; other parameters go through iv
    // and fv.
    TexParameter, // glGetTexParameteriv, fv, IivEXT, IuivEXT of the target's bound texture
    Sampler,      // glGetSamplerParameteriv, fv, IivEXT, IuivEXT of a sampler
    Buffer,       // glGetBufferParameteriv of GL_ARRAY_BUFFER
    Query,        // glGetQueryivEXT of the target
    Renderbuffer, // glGetRenderbufferParameteriv of a multisampled renderbuffer
    // The float form, glGetTexLevelParameterfv, is read as well.
    TexLevel,     // glGetTexLevelParameteriv (ES 3.1) of the target's bound texture, level 0
    Internalformat, // glGetInternalformativ of the target, GL_RGBA8 (ES 3.0)
    Framebuffer,  // glGetFramebufferParameteriv (ES 3.1) of a bound framebuffer
    Pointer,      // glGetPointervKHR: whether it gives back what was set
};

// One row of the table: which extension must be listed, what to ask and how to ask it. The pair of
// extension and name goes into the report line and so into the key by which the two runs are
// matched.
struct Query {
    const char* extension;
    const char* name;
    GLenum pname;
    Via via;
    // Must fit the arrays of the chosen case: up to 8 for Get and IsEnabled, up to 4 for Indexed,
    // TexParameter and Sampler, and 1 where a single variable is read.
    int count;   // values written
    bool limit;  // an implementation-dependent value: only its acceptance is compared
    // Stays 0 for rows made by the macros, which don't pass it. TexParameter, TexLevel, Query and
    // Internalformat use it, so those rows are written out in full.
    GLenum target = 0;
};

// #pname turns the argument into text before it is expanded, so the name column holds "GL_BLEND"
// while the column after it holds the number that GL_BLEND stands for.
#define STATE(ext, pname, via, count) {ext, #pname, pname, Via::via, count, false}
// Covers limits of a single value read through the glGet forms. A limit that needs another getter,
// such as GL_SAMPLES, is a full row with the limit flag set by hand.
#define LIMIT(ext, pname) {ext, #pname, pname, Via::Get, 1, true}

const std::vector<Query>& queries()
{
    // Rows run in this order in a single context, so what one row leaves behind is visible to the
    // next. The binding rows with Via::Get rely on the loop in readEveryQuery unbinding its
    // texture after each row.
    static const std::vector<Query> table = {
        STATE("GL_OES_vertex_array_object", GL_VERTEX_ARRAY_BINDING_OES, Get, 1),
        STATE("GL_OES_texture_3D", GL_TEXTURE_BINDING_3D_OES, Get, 1),
        LIMIT("GL_OES_texture_3D", GL_MAX_3D_TEXTURE_SIZE_OES),
        STATE("GL_OES_EGL_image_external", GL_TEXTURE_BINDING_EXTERNAL_OES, Get, 1),
        {"GL_OES_EGL_image_external", "GL_REQUIRED_TEXTURE_IMAGE_UNITS_OES", GL_REQUIRED_TEXTURE_IMAGE_UNITS_OES,
         Via::TexParameter, 1, false, GL_TEXTURE_EXTERNAL_OES},
        LIMIT("GL_OES_read_format", GL_IMPLEMENTATION_COLOR_READ_TYPE),
        LIMIT("GL_OES_read_format", GL_IMPLEMENTATION_COLOR_READ_FORMAT),
        LIMIT("GL_EXT_multisampled_render_to_texture", GL_MAX_SAMPLES_EXT),
        STATE("GL_OES_standard_derivatives", GL_FRAGMENT_SHADER_DERIVATIVE_HINT_OES, Get, 1),
        STATE("GL_OES_mapbuffer", GL_BUFFER_ACCESS_OES, Buffer, 1),
        STATE("GL_OES_mapbuffer", GL_BUFFER_MAPPED_OES, Buffer, 1),
        {"GL_EXT_texture_storage", "GL_TEXTURE_IMMUTABLE_FORMAT_EXT", GL_TEXTURE_IMMUTABLE_FORMAT_EXT,
         Via::TexParameter, 1, false, GL_TEXTURE_2D},
        STATE("GL_KHR_debug", GL_DEBUG_OUTPUT_KHR, IsEnabled, 1),
        STATE("GL_KHR_debug", GL_DEBUG_OUTPUT_SYNCHRONOUS_KHR, IsEnabled, 1),
        STATE("GL_KHR_debug", GL_DEBUG_GROUP_STACK_DEPTH_KHR, Get, 1),
        STATE("GL_KHR_debug", GL_DEBUG_CALLBACK_USER_PARAM_KHR, Pointer, 1),
        STATE("GL_EXT_geometry_shader", GL_FRAMEBUFFER_DEFAULT_LAYERS_EXT, Framebuffer, 1),
        LIMIT("GL_KHR_debug", GL_MAX_DEBUG_MESSAGE_LENGTH_KHR),
        LIMIT("GL_KHR_debug", GL_MAX_DEBUG_LOGGED_MESSAGES_KHR),
        LIMIT("GL_KHR_debug", GL_DEBUG_LOGGED_MESSAGES_KHR),
        LIMIT("GL_KHR_debug", GL_DEBUG_NEXT_LOGGED_MESSAGE_LENGTH_KHR),
        LIMIT("GL_KHR_debug", GL_MAX_DEBUG_GROUP_STACK_DEPTH_KHR),
        LIMIT("GL_KHR_debug", GL_MAX_LABEL_LENGTH_KHR),
        STATE("GL_OES_sample_shading", GL_SAMPLE_SHADING_OES, IsEnabled, 1),
        STATE("GL_OES_sample_shading", GL_MIN_SAMPLE_SHADING_VALUE_OES, Get, 1),
        LIMIT("GL_OES_shader_multisample_interpolation", GL_MIN_FRAGMENT_INTERPOLATION_OFFSET_OES),
        LIMIT("GL_OES_shader_multisample_interpolation", GL_MAX_FRAGMENT_INTERPOLATION_OFFSET_OES),
        LIMIT("GL_OES_shader_multisample_interpolation", GL_FRAGMENT_INTERPOLATION_OFFSET_BITS_OES),
        STATE("GL_EXT_primitive_bounding_box", GL_PRIMITIVE_BOUNDING_BOX_EXT, Get, 8),
        STATE("GL_EXT_draw_buffers_indexed", GL_BLEND, IsEnabledi, 1),
        STATE("GL_EXT_draw_buffers_indexed", GL_BLEND_EQUATION_RGB, Indexed, 1),
        STATE("GL_EXT_draw_buffers_indexed", GL_BLEND_EQUATION_ALPHA, Indexed, 1),
        STATE("GL_EXT_draw_buffers_indexed", GL_BLEND_SRC_RGB, Indexed, 1),
        STATE("GL_EXT_draw_buffers_indexed", GL_BLEND_SRC_ALPHA, Indexed, 1),
        STATE("GL_EXT_draw_buffers_indexed", GL_BLEND_DST_RGB, Indexed, 1),
        STATE("GL_EXT_draw_buffers_indexed", GL_BLEND_DST_ALPHA, Indexed, 1),
        STATE("GL_EXT_draw_buffers_indexed", GL_COLOR_WRITEMASK, Indexed, 4),
        {"GL_EXT_texture_border_clamp", "GL_TEXTURE_BORDER_COLOR_EXT", GL_TEXTURE_BORDER_COLOR_EXT,
         Via::TexParameter, 4, false, GL_TEXTURE_2D},
        STATE("GL_EXT_texture_border_clamp", GL_TEXTURE_BORDER_COLOR_EXT, Sampler, 4),
        {"GL_EXT_texture_border_clamp", "GL_TEXTURE_WRAP_R", GL_TEXTURE_WRAP_R, Via::TexParameter, 1, false,
         GL_TEXTURE_2D},
        STATE("GL_EXT_texture_border_clamp", GL_TEXTURE_WRAP_T, Sampler, 1),
        {"GL_EXT_occlusion_query_boolean", "GL_CURRENT_QUERY_EXT", GL_CURRENT_QUERY_EXT, Via::Query, 1, false,
         GL_ANY_SAMPLES_PASSED_EXT},
        {"GL_EXT_occlusion_query_boolean", "GL_CURRENT_QUERY_EXT", GL_CURRENT_QUERY_EXT, Via::Query, 1, false,
         GL_ANY_SAMPLES_PASSED_CONSERVATIVE_EXT},
        STATE("GL_EXT_multisampled_render_to_texture", GL_RENDERBUFFER_SAMPLES_EXT, Renderbuffer, 1),
        {"GL_EXT_texture_buffer", "GL_TEXTURE_BUFFER_DATA_STORE_BINDING_EXT",
         GL_TEXTURE_BUFFER_DATA_STORE_BINDING_EXT, Via::TexLevel, 1, false, GL_TEXTURE_BUFFER_EXT},
        {"GL_EXT_texture_buffer", "GL_TEXTURE_BUFFER_OFFSET_EXT", GL_TEXTURE_BUFFER_OFFSET_EXT, Via::TexLevel, 1,
         false, GL_TEXTURE_BUFFER_EXT},
        {"GL_EXT_texture_buffer", "GL_TEXTURE_BUFFER_SIZE_EXT", GL_TEXTURE_BUFFER_SIZE_EXT, Via::TexLevel, 1, false,
         GL_TEXTURE_BUFFER_EXT},
        {"GL_OES_texture_storage_multisample_2d_array", "GL_NUM_SAMPLE_COUNTS", GL_NUM_SAMPLE_COUNTS,
         Via::Internalformat, 1, true, GL_TEXTURE_2D_MULTISAMPLE_ARRAY_OES},
        {"GL_OES_texture_storage_multisample_2d_array", "GL_SAMPLES", GL_SAMPLES, Via::Internalformat, 1, true,
         GL_TEXTURE_2D_MULTISAMPLE_ARRAY_OES},

        STATE("GL_EXT_texture_buffer", GL_TEXTURE_BUFFER_BINDING_EXT, Get, 1),
        STATE("GL_EXT_texture_buffer", GL_TEXTURE_BINDING_BUFFER_EXT, Get, 1),
        LIMIT("GL_EXT_texture_buffer", GL_MAX_TEXTURE_BUFFER_SIZE_EXT),
        LIMIT("GL_EXT_texture_buffer", GL_TEXTURE_BUFFER_OFFSET_ALIGNMENT_EXT),
        STATE("GL_EXT_texture_cube_map_array", GL_TEXTURE_BINDING_CUBE_MAP_ARRAY_EXT, Get, 1),
        STATE("GL_OES_texture_storage_multisample_2d_array", GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY_OES, Get, 1),
        LIMIT("GL_EXT_geometry_shader", GL_LAYER_PROVOKING_VERTEX_EXT),
        LIMIT("GL_EXT_geometry_shader", GL_MAX_GEOMETRY_UNIFORM_COMPONENTS_EXT),
        LIMIT("GL_EXT_geometry_shader", GL_MAX_GEOMETRY_UNIFORM_BLOCKS_EXT),
        LIMIT("GL_EXT_geometry_shader", GL_MAX_GEOMETRY_INPUT_COMPONENTS_EXT),
        LIMIT("GL_EXT_geometry_shader", GL_MAX_GEOMETRY_OUTPUT_COMPONENTS_EXT),
        LIMIT("GL_EXT_geometry_shader", GL_MAX_GEOMETRY_OUTPUT_VERTICES_EXT),
        LIMIT("GL_EXT_geometry_shader", GL_MAX_GEOMETRY_TOTAL_OUTPUT_COMPONENTS_EXT),
        LIMIT("GL_EXT_geometry_shader", GL_MAX_GEOMETRY_TEXTURE_IMAGE_UNITS_EXT),
        LIMIT("GL_EXT_geometry_shader", GL_MAX_GEOMETRY_SHADER_INVOCATIONS_EXT),
        LIMIT("GL_EXT_geometry_shader", GL_MAX_GEOMETRY_ATOMIC_COUNTER_BUFFERS_EXT),
        LIMIT("GL_EXT_geometry_shader", GL_MAX_GEOMETRY_ATOMIC_COUNTERS_EXT),
        LIMIT("GL_EXT_geometry_shader", GL_MAX_GEOMETRY_IMAGE_UNIFORMS_EXT),
        LIMIT("GL_EXT_geometry_shader", GL_MAX_GEOMETRY_SHADER_STORAGE_BLOCKS_EXT),
        LIMIT("GL_EXT_geometry_shader", GL_MAX_COMBINED_GEOMETRY_UNIFORM_COMPONENTS_EXT),
        LIMIT("GL_EXT_geometry_shader", GL_MAX_FRAMEBUFFER_LAYERS_EXT),
        STATE("GL_EXT_tessellation_shader", GL_PATCH_VERTICES_EXT, Get, 1),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_PATCH_VERTICES_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_TESS_GEN_LEVEL_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_TESS_CONTROL_UNIFORM_COMPONENTS_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_TESS_EVALUATION_UNIFORM_COMPONENTS_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_TESS_CONTROL_TEXTURE_IMAGE_UNITS_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_TESS_EVALUATION_TEXTURE_IMAGE_UNITS_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_TESS_CONTROL_OUTPUT_COMPONENTS_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_TESS_PATCH_COMPONENTS_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_TESS_CONTROL_TOTAL_OUTPUT_COMPONENTS_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_TESS_EVALUATION_OUTPUT_COMPONENTS_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_TESS_CONTROL_INPUT_COMPONENTS_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_TESS_EVALUATION_INPUT_COMPONENTS_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_TESS_CONTROL_UNIFORM_BLOCKS_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_TESS_EVALUATION_UNIFORM_BLOCKS_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_TESS_CONTROL_ATOMIC_COUNTER_BUFFERS_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_TESS_EVALUATION_ATOMIC_COUNTER_BUFFERS_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_TESS_CONTROL_ATOMIC_COUNTERS_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_TESS_EVALUATION_ATOMIC_COUNTERS_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_TESS_CONTROL_IMAGE_UNIFORMS_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_TESS_EVALUATION_IMAGE_UNIFORMS_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_TESS_CONTROL_SHADER_STORAGE_BLOCKS_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_TESS_EVALUATION_SHADER_STORAGE_BLOCKS_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_COMBINED_TESS_CONTROL_UNIFORM_COMPONENTS_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_MAX_COMBINED_TESS_EVALUATION_UNIFORM_COMPONENTS_EXT),
        LIMIT("GL_EXT_tessellation_shader", GL_PRIMITIVE_RESTART_FOR_PATCHES_SUPPORTED),
    };
    return table;
}

// State that differs from the defaults, so that a getter that answers
// a constant shows; set only where the extension is listed.
void setState(Gl& gl, const std::set<std::string>& listed)
{
    if (listed.count("GL_OES_sample_shading")) {
        G(glEnable)(GL_SAMPLE_SHADING_OES);
        // The default is 0, so 0.25 tells a stored value from a constant answer, and it has an
        // exact binary form.
        G(glMinSampleShadingOES)(0.25f);
    }
    if (listed.count("GL_EXT_primitive_bounding_box")) {
        // The first four numbers are the minimum corner and the last four the maximum; the query
        // gives all eight back in this order, hence the count of 8 in the table.
        G(glPrimitiveBoundingBoxEXT)(-0.5f, -0.25f, 0.0f, 1.0f, 0.5f, 0.75f, 1.0f, 1.0f);
    }
    if (listed.count("GL_EXT_tessellation_shader")) {
        // The default is 3 vertices per patch.
        G(glPatchParameteriEXT)(GL_PATCH_VERTICES_EXT, 4);
    }
    if (listed.count("GL_OES_standard_derivatives")) {
        G(glHint)(GL_FRAGMENT_SHADER_DERIVATIVE_HINT_OES, GL_NICEST);
    }
    if (listed.count("GL_EXT_draw_buffers_indexed")) {
        G(glEnableiEXT)(GL_BLEND, 0);
        // The arguments are source RGB, destination RGB, source alpha and destination alpha. All
        // four factors differ, so a getter that mixes up two of them gives a visibly wrong value.
        G(glBlendFuncSeparateiEXT)(0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_DST_ALPHA);
        G(glBlendEquationSeparateiEXT)(0, GL_FUNC_SUBTRACT, GL_MAX);
        // The alternating mask reads back as 1 0 1 0, which shows both a dropped channel and a
        // shifted one.
        G(glColorMaskiEXT)(0, GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    }
    if (listed.count("GL_OES_vertex_array_object")) {
        GLuint array = 0;
        G(glGenVertexArraysOES)(1, &array);
        G(glBindVertexArrayOES)(array);
    }
    GLuint buffer = 0;
    // This buffer stays bound to GL_ARRAY_BUFFER when the function returns, because the
    // Via::Buffer rows ask about whatever is bound there.
    G(glGenBuffers)(1, &buffer);
    G(glBindBuffer)(GL_ARRAY_BUFFER, buffer);
    G(glBufferData)(GL_ARRAY_BUFFER, 16, nullptr, GL_STATIC_DRAW);
    if (listed.count("GL_OES_mapbuffer")) {
        // Left mapped on purpose for the rest of the run: GL_BUFFER_MAPPED_OES and
        // GL_BUFFER_ACCESS_OES are read later and would fall back to their unmapped values after
        // an unmap.
        G(glMapBufferOES)(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
    }
    if (listed.count("GL_EXT_texture_buffer")) {
        G(glBindBuffer)(GL_TEXTURE_BUFFER_EXT, buffer);
    }
    // Each call returns one recorded error and clears it, so the loop runs until none is left. A
    // setter that was refused isn't reported here; its state keeps the old value, and that shows
    // when the value is read.
    while (G(glGetError)() != GL_NO_ERROR) {
    }
}

// Non-negative: a signed colour read as unsigned has no defined form either.
const GLint kIntegerBorder[] = {7, 2, 0, 300};

// Puts a space before each value, so the result can follow the word "values" directly: 1, 0, 1, 0
// becomes " 1 0 1 0". Six significant digits print an enum such as 32774 in full but hide the last
// digits of large numbers: 2147483647 and 2147483646 both give "2.14748e+09".
std::string join(const double* values, int count)
{
    std::string out;
    char text[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, " %.6g", values[i]);
        out += text;
    }
    return out;
}

// One line per getter of a query: "<extension> <pname> <getter> error <e>
// values <v...>", the values left out for limits.
void readEveryQuery(Gl& gl, Observations& seen)
{
    std::set<std::string> listed;
    {
        // The list is one string with names parted by spaces. Splitting it into whole words keeps
        // a name that is merely the start of a longer one from counting as listed.
        std::istringstream in(reinterpret_cast<const char*>(G(glGetString)(GL_EXTENSIONS)));
        std::string word;
        while (in >> word) {
            listed.insert(word);
        }
    }
    setState(gl, listed);
    GLuint sampler = 0;
    // Sampler objects arrived with ES 3.0. Below that the name stays 0, and the Via::Sampler case
    // leaves before it reads anything.
    if (g_version >= 30) {
        G(glGenSamplers)(1, &sampler);
    }
    // Each number has an exact binary form and lies between 0 and 1, and no two are equal, so the
    // float getters can be compared without rounding and by channel.
    const GLfloat border[] = {0.5f, 0.25f, 0.0f, 1.0f};
    GLuint queryObject = 0;
    GLuint textureBuffer = 0;
    if (listed.count("GL_EXT_texture_buffer")) {
        G(glGenBuffers)(1, &textureBuffer);
        G(glBindBuffer)(GL_TEXTURE_BUFFER_EXT, textureBuffer);
        // 1024 bytes leave room for the range the Via::TexLevel rows attach, which ends at byte
        // 256 + 64 = 320.
        G(glBufferData)(GL_TEXTURE_BUFFER_EXT, 1024, nullptr, GL_STATIC_DRAW);
    }
    // The renderbuffer stays bound after this block, since the Via::Renderbuffer case reads from
    // the binding and not from a name.
    if (listed.count("GL_EXT_multisampled_render_to_texture")) {
        GLuint renderbuffer = 0;
        G(glGenRenderbuffers)(1, &renderbuffer);
        G(glBindRenderbuffer)(GL_RENDERBUFFER, renderbuffer);
        G(glRenderbufferStorageMultisampleEXT)(GL_RENDERBUFFER, 2, GL_RGBA4, 4, 4);
    }
    while (G(glGetError)() != GL_NO_ERROR) {
    }
    for (const Query& query : queries()) {
        // The drivers may list different extensions. A row skipped here has no line in this run,
        // and the test compares only keys that both runs have.
        if (listed.count(query.extension) == 0) {
            continue;
        }
        // Stays 0 for rows that make no texture, which tells the cleanup at the end of the loop to
        // leave textures alone.
        GLuint texture = 0;
        if (query.via == Via::TexParameter) {
            G(glGenTextures)(1, &texture);
            G(glBindTexture)(query.target, texture);
            // Done for every GL_TEXTURE_2D row, even the one for the immutable flag, which doesn't
            // need it. If a driver lacks border clamping, the errors are cleared before the getter
            // runs.
            if (query.target == GL_TEXTURE_2D) {
                G(glTexParameterfv)(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR_EXT, border);
                G(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_BORDER_EXT);
            } else if (query.target == GL_TEXTURE_BUFFER_EXT) {
                G(glTexBufferRangeEXT)(GL_TEXTURE_BUFFER_EXT, GL_R32F, textureBuffer, 0, 16);
            }
        } else if (query.via == Via::TexLevel) {
            G(glGenTextures)(1, &texture);
            G(glBindTexture)(query.target, texture);
            // Offset and size are both away from what a whole-buffer attachment would give: the
            // queries should read 256 and 64, not 0 and 1024. With 4 bytes per GL_RGBA8 texel the
            // range holds 16 texels.
            G(glTexBufferRangeEXT)(query.target, GL_RGBA8, textureBuffer, 256, 64);
        } else if (query.via == Via::Sampler) {
            G(glSamplerParameterfv)(sampler, GL_TEXTURE_BORDER_COLOR_EXT, border);
            G(glSamplerParameteri)(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER_EXT);
        } else if (query.via == Via::Query) {
            G(glGenQueriesEXT)(1, &queryObject);
            // The query must be running while GL_CURRENT_QUERY_EXT is read, because the answer is
            // 0 when none is active. The Via::Query case ends it after the read.
            G(glBeginQueryEXT)(query.target, queryObject);
        }
        // Errors from the setup must be gone before the first getter, or report would count them
        // against that getter.
        while (G(glGetError)() != GL_NO_ERROR) {
        }
        // Has to be called straight after the getter it names, since it takes the next recorded
        // error as that getter's. A setter called between two reports is therefore counted with
        // the getter that follows it.
        const auto report = [&](const char* getter, const double* values) {
            const GLenum error = G(glGetError)();
            // Example: "GL_EXT_tessellation_shader GL_PATCH_VERTICES_EXT glGetIntegerv error 0x0
            // values 4". With an error or a limit the end is "values -", so two limits compare
            // equal when both are accepted. The string from join lives until the call to add has
            // returned.
            seen.add("%s %s %s error 0x%x values%s", query.extension, query.name, getter, error,
                     query.limit || error != GL_NO_ERROR ? " -" : join(values, query.count).c_str());
        };
        double values[8] = {};
        // Widens whichever type the getter writes to double, so that join has one input type. It
        // reads query.count elements, so the source must hold at least that many.
        const auto take = [&](auto* from) {
            for (int i = 0; i < query.count; ++i) {
                values[i] = double(from[i]);
            }
        };
        switch (query.via) {
        case Via::IsEnabled:
            values[0] = G(glIsEnabled)(query.pname);
            report("glIsEnabled", values);
            // fall through: the four glGet forms answer a capability too
        case Via::Get: {
            // The arrays start at zero, so a getter that writes nothing gives zeros and not
            // leftovers of the getter before it.
            GLboolean b[8] = {};
            G(glGetBooleanv)(query.pname, b);
            take(b);
            report("glGetBooleanv", values);
            GLint i[8] = {};
            G(glGetIntegerv)(query.pname, i);
            take(i);
            report("glGetIntegerv", values);
            GLfloat f[8] = {};
            G(glGetFloatv)(query.pname, f);
            take(f);
            report("glGetFloatv", values);
            // The 64-bit form belongs to ES 3.0. Both runs use the same version, so they leave
            // this line out together.
            if (g_version >= 30) {
                GLint64 l[8] = {};
                G(glGetInteger64v)(query.pname, l);
                take(l);
                report("glGetInteger64v", values);
            }
            break;
        }
        case Via::Indexed: {
            GLint i[4] = {};
            // Index 0 is the draw buffer that setState changed. Four elements are enough for
            // GL_COLOR_WRITEMASK, the widest row of this kind.
            G(glGetIntegeri_v)(query.pname, 0, i);
            take(i);
            report("glGetIntegeri_v", values);
            GLint64 l[4] = {};
            G(glGetInteger64i_v)(query.pname, 0, l);
            take(l);
            report("glGetInteger64i_v", values);
            // The indexed boolean getter came with ES 3.1, one version after the two integer
            // forms.
            if (g_version >= 31) {
                GLboolean b[4] = {};
                G(glGetBooleani_v)(query.pname, 0, b);
                take(b);
                report("glGetBooleani_v", values);
            }
            break;
        }
        case Via::IsEnabledi:
            values[0] = G(glIsEnablediEXT)(query.pname, 0);
            report("glIsEnablediEXT", values);
            break;
        case Via::TexParameter: {
            GLint i[4] = {};
            G(glGetTexParameteriv)(query.target, query.pname, i);
            take(i);
            report("glGetTexParameteriv", values);
            GLfloat f[4] = {};
            G(glGetTexParameterfv)(query.target, query.pname, f);
            take(f);
            report("glGetTexParameterfv", values);
            // This comes after the iv and fv reads because setting the integer colour replaces the
            // float one they check.
            if (query.pname == GL_TEXTURE_BORDER_COLOR_EXT) {
                // A colour given as floats has no defined integer form.
                G(glTexParameterIivEXT)(query.target, query.pname, kIntegerBorder);
                GLint ii[4] = {};
                G(glGetTexParameterIivEXT)(query.target, query.pname, ii);
                take(ii);
                report("glGetTexParameterIivEXT", values);
                GLuint iu[4] = {};
                // Reads the same stored colour through the unsigned form; as no number in it is
                // negative, both forms should give 7 2 0 300.
                G(glGetTexParameterIuivEXT)(query.target, query.pname, iu);
                take(iu);
                report("glGetTexParameterIuivEXT", values);
            }
            break;
        }
        case Via::Sampler: {
            if (g_version < 30) {
                break;
            }
            GLint i[4] = {};
            G(glGetSamplerParameteriv)(sampler, query.pname, i);
            take(i);
            report("glGetSamplerParameteriv", values);
            GLfloat f[4] = {};
            G(glGetSamplerParameterfv)(sampler, query.pname, f);
            take(f);
            report("glGetSamplerParameterfv", values);
            // Set only now, after the float colour has been read back. The wrap row skips this,
            // and its integer getters return the wrap mode set before the switch.
            if (query.pname == GL_TEXTURE_BORDER_COLOR_EXT) {
                G(glSamplerParameterIivEXT)(sampler, query.pname, kIntegerBorder);
            }
            GLint ii[4] = {};
            G(glGetSamplerParameterIivEXT)(sampler, query.pname, ii);
            take(ii);
            report("glGetSamplerParameterIivEXT", values);
            GLuint iu[4] = {};
            G(glGetSamplerParameterIuivEXT)(sampler, query.pname, iu);
            take(iu);
            report("glGetSamplerParameterIuivEXT", values);
            break;
        }
        case Via::Query: {
            GLint i = 0;
            G(glGetQueryivEXT)(query.target, query.pname, &i);
            // 1 stands for the query begun for this row, 0 for no active query and -1 for any
            // other name, so the comparison doesn't depend on how a driver numbers its objects.
            values[0] = i == GLint(queryObject) ? 1 : i == 0 ? 0 : -1; // names may differ
            report("glGetQueryivEXT", values);
            // Ended after the read and before the cleanup deletes the object, so the next row can
            // begin a query of its own.
            G(glEndQueryEXT)(query.target);
            break;
        }
        case Via::Renderbuffer: {
            GLint i = 0;
            G(glGetRenderbufferParameteriv)(GL_RENDERBUFFER, query.pname, &i);
            // 2 samples were asked for and a driver may give more: 2 and 4 both become 1, while 0
            // stays 0 and so shows a renderbuffer that lost its multisampling.
            values[0] = i > 0 ? 1 : i; // how many samples is the implementation's
            report("glGetRenderbufferParameteriv", values);
            break;
        }
        case Via::TexLevel: {
            if (g_version < 31) {
                break;
            }
            GLint i = 0;
            G(glGetTexLevelParameteriv)(query.target, 0, query.pname, &i);
            // Takes the address of a single variable, which holds only while the rows of this kind
            // have a count of 1.
            take(&i);
            report("glGetTexLevelParameteriv", values);
            GLfloat f = 0;
            G(glGetTexLevelParameterfv)(query.target, 0, query.pname, &f);
            take(&f);
            report("glGetTexLevelParameterfv", values);
            break;
        }
        case Via::Internalformat: {
            if (g_version < 30) {
                break;
            }
            GLint i[16] = {};
            // The 16 is the number of integers the driver may write, which bounds GL_SAMPLES,
            // whose length varies. The rows are limits, so the contents of the array aren't passed
            // on and the line tells only whether the query was accepted.
            G(glGetInternalformativ)(query.target, GL_RGBA8, query.pname, 16, i);
            report("glGetInternalformativ", values);
            break;
        }
        case Via::Framebuffer: {
            if (g_version < 31) {
                break;
            }
            GLuint framebuffer = 0;
            G(glGenFramebuffers)(1, &framebuffer);
            G(glBindFramebuffer)(GL_DRAW_FRAMEBUFFER, framebuffer);
            // The default is 0 layers, so a getter with a constant answer doesn't return 3. The
            // parameter belongs to a framebuffer object, hence the one created here, bound for the
            // read and deleted afterwards.
            G(glFramebufferParameteri)(GL_DRAW_FRAMEBUFFER, query.pname, 3);
            GLint i = 0;
            G(glGetFramebufferParameteriv)(GL_DRAW_FRAMEBUFFER, query.pname, &i);
            take(&i);
            report("glGetFramebufferParameteriv", values);
            // Returns drawing to the default framebuffer so that later rows don't see this one.
            G(glBindFramebuffer)(GL_DRAW_FRAMEBUFFER, 0);
            G(glDeleteFramebuffers)(1, &framebuffer);
            break;
        }
        case Via::Pointer: {
            static int userParam = 0;
            // The callback is null, so no messages are delivered; only the user pointer matters.
            // An address means nothing outside its own process, so the line carries 1 for "came
            // back unchanged" and 0 otherwise.
            G(glDebugMessageCallbackKHR)(nullptr, &userParam);
            void* back = nullptr;
            G(glGetPointervKHR)(query.pname, &back);
            values[0] = back == &userParam ? 1 : 0;
            report("glGetPointervKHR", values);
            G(glDebugMessageCallbackKHR)(nullptr, nullptr);
            break;
        }
        case Via::Buffer: {
            GLint i = 0;
            // Asks about the buffer that setState left bound and mapped; nothing in between may
            // rebind GL_ARRAY_BUFFER.
            G(glGetBufferParameteriv)(GL_ARRAY_BUFFER, query.pname, &i);
            take(&i);
            report("glGetBufferParameteriv", values);
            break;
        }
        }
        if (queryObject != 0) {
            G(glDeleteQueriesEXT)(1, &queryObject);
            // Without the reset, each later row would try to delete the same name again.
            queryObject = 0;
        }
        if (texture != 0) {
            // Leaves texture 0 on the target, so a later Via::Get row such as
            // GL_TEXTURE_BINDING_BUFFER_EXT reads 0 in both runs and not a name from an earlier
            // row.
            G(glBindTexture)(query.target, 0);
            G(glDeleteTextures)(1, &texture);
        }
    }
}

// Cuts each line at " error ": the part before it, extension, parameter and getter, is the key,
// and the rest is the outcome. The getter in the key keeps the texture and sampler rows of the
// border colour apart. If a key comes twice, the later line stays.
std::map<std::string, std::string> byQuery(const nativeoracle::Result& result)
{
    std::map<std::string, std::string> out;
    for (const std::string& line : result.lines) {
        const size_t at = line.find(" error ");
        if (at != std::string::npos) {
            // The + 1 drops the space, so the outcome starts with "error 0x", which the test
            // relies on when it looks at the first nine characters.
            out[line.substr(0, at)] = line.substr(at + 1);
        }
    }
    return out;
}


// The parameter is the ES version, written as 20 for 2.0 and 32 for 3.2.
class ListedExtensionState : public ::testing::TestWithParam<int> {};

// Every query of an extension both drivers list: what the native driver
// answers without error the library answers too, with the same values
// except for the implementation's limits.
TEST_P(ListedExtensionState, IsReadLikeTheNativeDriver)
{
    // Must come before both runs, since readEveryQuery takes the version from the global.
    g_version = GetParam();
    setenv("VORN_EMULATOR_COMPILER_MANAGER_PATH", kCompilerManagerDir, 1);
    // The two lists differ, so the runs have lines of their own.
    const nativeoracle::Result native = nativeoracle::run(Driver::Native, g_version, false, readEveryQuery);
    // Without a native context there is nothing to compare with, so the library isn't run at all.
    if (!native.failure.empty()) {
        VORN_SKIP_OR_FAIL("the native driver gives no ES " << g_version << " context: " << native.failure);
        return;
    }
    const nativeoracle::Result library = nativeoracle::run(Driver::Library, g_version, false, readEveryQuery);
    // A failure of the library's own run is an error, not a reason to skip: at this point the
    // native driver has already managed this version.
    ASSERT_EQ("", library.failure);
    const auto nativeSeen = byQuery(native);
    const auto librarySeen = byQuery(library);
    int compared = 0;
    for (const auto& ours : librarySeen) {
        const auto theirs = nativeSeen.find(ours.first);
        // "error 0x0" is nine characters long, and a real error such as 0x500 differs at the
        // ninth. Queries the native driver refuses are passed over, so the library is free to
        // accept them.
        if (theirs == nativeSeen.end() || theirs->second.compare(0, 9, "error 0x0") != 0) {
            continue;
        }
        ++compared;
        // The whole outcome is compared, so an error from the library fails here too: "error 0x500
        // values -" isn't equal to "error 0x0 values 4".
        EXPECT_EQ(theirs->second, ours.second) << ours.first << " on ES " << g_version;
    }
    // Keeps the test from passing on nothing, for example when the two runs have no key in common
    // and the loop skips every line.
    EXPECT_GT(compared, 0);
}

// Each version becomes a test of its own, named Es20, Es30, Es31 or Es32.
INSTANTIATE_TEST_SUITE_P(EveryVersion, ListedExtensionState, ::testing::Values(20, 30, 31, 32),
                         [](const ::testing::TestParamInfo<int>& info) { return "Es" + std::to_string(info.param); });

} // namespace
