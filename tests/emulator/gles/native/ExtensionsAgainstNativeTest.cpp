// Every extension a context lists must work there: each name of the
// library's lists has a probe (one call of an entry point, an enum or a shader
// feature the extension adds), which must record no error on every context
// version that lists it. The same probes run on the machine's own ES driver,
// which shows that each probe is right and which extensions it lists.
#include "NativeOracleRun.h"

#include <gtest/gtest.h>

#include <cstdint>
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

// The macro picks up a variable named gl from the calling scope, so each helper and lambda that
// calls GL through it must name its Gl& parameter exactly that.
#define G(name) ORACLE_GL(gl, name)

// Probes are plain function pointers without captures, so the version reaches them through this
// global. Assign it before nativeoracle::run, because a forked child works on its own copy.
int g_version = 0; // the version of the running scenario (set before the fork)

// Returns whether the source compiles for the stage, without reporting the log. A stage the
// context does not know also ends as false: glCreateShader gives 0 and records an error, and the
// status query then leaves its output untouched. That recorded error shows up in the probe's line
// as well.
bool compiles(Gl& gl, GLenum stage, const char* source)
{
    const GLuint shader = G(glCreateShader)(stage);
    G(glShaderSource)(shader, 1, &source, nullptr);
    G(glCompileShader)(shader);
    // Starts as 0 so that a failed query reads as "not compiled".
    GLint compiled = 0;
    G(glGetShaderiv)(shader, GL_COMPILE_STATUS, &compiled);
    G(glDeleteShader)(shader);
    return compiled == GL_TRUE;
}

// The new texture stays bound, so the calls that follow in a probe act on it through the target. A
// target the context does not accept is recorded as a GL error by the bind, which is all some
// probes need.
GLuint texture(Gl& gl, GLenum target)
{
    GLuint name = 0;
    G(glGenTextures)(1, &name);
    G(glBindTexture)(target, name);
    return name;
}

// Allocates a small 4x4 store, the point being whether the format is accepted. Nothing is
// returned, but the renderbuffer stays bound, so a caller that needs its name can query
// GL_RENDERBUFFER_BINDING.
void renderbufferStorage(Gl& gl, GLenum format)
{
    GLuint name = 0;
    G(glGenRenderbuffers)(1, &name);
    G(glBindRenderbuffer)(GL_RENDERBUFFER, name);
    G(glRenderbufferStorage)(GL_RENDERBUFFER, format, 4, 4);
}

// Gives draw-call probes a current program. The shaders carry no #version line and so are GLSL ES
// 1.00, which ES 2 and ES 3.x contexts both accept. The program stays in use until
// probeEveryExtension resets it after the probe.
GLuint trivialProgram(Gl& gl)
{
    const char* vertex = "attribute vec4 p; void main() { gl_Position = p; }";
    const char* fragment = "void main() { gl_FragColor = vec4(1.0); }";
    const GLuint program = G(glCreateProgram)();
    // The first pair fixes the element type as GLenum and const char*, which the bare braces after
    // it take on; glShaderSource needs the address of exactly such a const char*.
    for (auto stage : {std::make_pair(GLenum(GL_VERTEX_SHADER), vertex), {GL_FRAGMENT_SHADER, fragment}}) {
        const GLuint shader = G(glCreateShader)(stage.first);
        G(glShaderSource)(shader, 1, &stage.second, nullptr);
        G(glCompileShader)(shader);
        G(glAttachShader)(program, shader);
    }
    G(glLinkProgram)(program);
    G(glUseProgram)(program);
    return program;
}

// Shared source bytes for the uploads: 256 in all, enough for 64 RGBA texels. The largest upload
// here, 4x4 RGBA, reads 64 bytes; a probe with a bigger image needs a bigger array, or GL reads
// past the end.
const unsigned char kPixels[64 * 4] = {};

// A probe returns false when what it checked (beyond the error) failed.
using Probe = bool (*)(Gl& gl);

// Maps each extension name to its probe. Being a std::map, it is walked in name order and not in
// the order written here, and a second entry with the same name would be dropped silently. All
// probes share one context, so one that changes state which later probes depend on must restore
// it. Entries of the form "call, true" check nothing beyond the GL error.
const std::map<std::string, Probe>& probes()
{
    static const std::map<std::string, Probe> table = {
        {"GL_OES_depth24", [](Gl& gl) { return renderbufferStorage(gl, GL_DEPTH_COMPONENT24_OES), true; }},
        {"GL_OES_rgb8_rgba8", [](Gl& gl) { return renderbufferStorage(gl, GL_RGB8_OES), true; }},
        {"GL_ZRV_rgba8", [](Gl& gl) { return renderbufferStorage(gl, GL_RGBA8_OES), true; }},
        {"GL_OES_packed_depth_stencil", [](Gl& gl) { return renderbufferStorage(gl, GL_DEPTH24_STENCIL8_OES), true; }},
        {"GL_OES_element_index_uint",
         [](Gl& gl) {
             trivialProgram(gl);
             const GLuint indices[] = {0, 1, 2};
             // A count of 0 draws nothing, yet the index type is still validated: ES 2 without the
             // extension answers GL_UNSIGNED_INT with GL_INVALID_ENUM.
             G(glDrawElements)(GL_POINTS, 0, GL_UNSIGNED_INT, indices);
             return true;
         }},
        {"GL_OES_mapbuffer",
         [](Gl& gl) {
             GLuint buffer = 0;
             G(glGenBuffers)(1, &buffer);
             G(glBindBuffer)(GL_ARRAY_BUFFER, buffer);
             // The buffer needs a data store before it can be mapped, even though its contents do
             // not matter.
             G(glBufferData)(GL_ARRAY_BUFFER, 16, nullptr, GL_STATIC_DRAW);
             const bool mapped = G(glMapBufferOES)(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES) != nullptr;
             // The unmap stands first in the condition so that it runs whatever the mapping
             // returned; with the operands swapped, a null mapping would skip it.
             return G(glUnmapBufferOES)(GL_ARRAY_BUFFER) == GL_TRUE && mapped;
         }},
        {"GL_EXT_texture_format_BGRA8888",
         [](Gl& gl) {
             texture(gl, GL_TEXTURE_2D);
             // This extension wants GL_BGRA_EXT as both internal format and format; pairing it
             // with GL_RGBA would test something else.
             G(glTexImage2D)(GL_TEXTURE_2D, 0, GL_BGRA_EXT, 1, 1, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, kPixels);
             return true;
         }},
        {"GL_EXT_blend_minmax", [](Gl& gl) { return G(glBlendEquation)(GL_MAX_EXT), true; }},
        {"GL_EXT_read_format_bgra",
         [](Gl& gl) {
             unsigned char pixel[4];
             // Reads the framebuffer bound at that moment, which is why probes that bind their own
             // framebuffer go back to 0 when done.
             G(glReadPixels)(0, 0, 1, 1, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixel);
             return true;
         }},
        {"GL_OES_depth_texture",
         [](Gl& gl) {
             texture(gl, GL_TEXTURE_2D);
             G(glTexImage2D)(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                             nullptr);
             return true;
         }},
        {"GL_EXT_texture_rg",
         [](Gl& gl) {
             texture(gl, GL_TEXTURE_2D);
             G(glTexImage2D)(GL_TEXTURE_2D, 0, GL_RED_EXT, 1, 1, 0, GL_RED_EXT, GL_UNSIGNED_BYTE, kPixels);
             return true;
         }},
        {"GL_OES_vertex_half_float",
         [](Gl& gl) { return G(glVertexAttribPointer)(0, 2, GL_HALF_FLOAT_OES, GL_FALSE, 0, kPixels), true; }},
        {"GL_OES_vertex_array_object",
         [](Gl& gl) {
             GLuint array = 0;
             G(glGenVertexArraysOES)(1, &array);
             G(glBindVertexArrayOES)(array);
             // A generated name becomes a vertex array object only once it has been bound, so the
             // question comes after the bind. Array 0 is then restored, so that later attribute
             // and index state does not land in this object.
             const bool is = G(glIsVertexArrayOES)(array) == GL_TRUE;
             G(glBindVertexArrayOES)(0);
             return is;
         }},
        {"GL_EXT_texture_type_2_10_10_10_REV",
         [](Gl& gl) {
             texture(gl, GL_TEXTURE_2D);
             G(glTexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV_EXT, kPixels);
             return true;
         }},
        {"GL_EXT_occlusion_query_boolean",
         [](Gl& gl) {
             GLuint query = 0;
             G(glGenQueriesEXT)(1, &query);
             // The query name becomes a query object at its first begin; without the begin and end
             // pair, glIsQueryEXT would return false for it.
             G(glBeginQueryEXT)(GL_ANY_SAMPLES_PASSED_EXT, query);
             G(glEndQueryEXT)(GL_ANY_SAMPLES_PASSED_EXT);
             return G(glIsQueryEXT)(query) == GL_TRUE;
         }},
        {"GL_OES_texture_3D",
         [](Gl& gl) {
             texture(gl, GL_TEXTURE_3D_OES);
             G(glTexImage3DOES)(GL_TEXTURE_3D_OES, 0, GL_RGBA, 2, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, kPixels);
             return true;
         }},
        {"GL_OES_compressed_ETC1_RGB8_texture",
         [](Gl& gl) {
             texture(gl, GL_TEXTURE_2D);
             // The size must match the format exactly: ETC1 stores a 4x4 block in 64 bits, so one
             // block is 8 bytes.
             G(glCompressedTexImage2D)(GL_TEXTURE_2D, 0, GL_ETC1_RGB8_OES, 4, 4, 0, 8, kPixels);
             return true;
         }},
        {"GL_OES_texture_npot",
         [](Gl& gl) {
             texture(gl, GL_TEXTURE_2D);
             // Neither side of 3x3 is a power of two. Plain ES 2 refuses to generate mipmaps for
             // such a texture, so the glGenerateMipmap below is the call that tells whether the
             // extension works.
             G(glTexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA, 3, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, kPixels);
             G(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
             G(glGenerateMipmap)(GL_TEXTURE_2D);
             return true;
         }},
        {"GL_OES_fbo_render_mipmap",
         [](Gl& gl) {
             const GLuint colour = texture(gl, GL_TEXTURE_2D);
             // Levels of 4x4, 2x2 and 1x1 make a full mipmap chain, so the texture is complete
             // when one of its smaller levels is attached.
             G(glTexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, kPixels);
             G(glTexImage2D)(GL_TEXTURE_2D, 1, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, kPixels);
             G(glTexImage2D)(GL_TEXTURE_2D, 2, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kPixels);
             GLuint framebuffer = 0;
             G(glGenFramebuffers)(1, &framebuffer);
             G(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
             // The last argument is the point of the probe: it attaches level 1, where ES 2 alone
             // accepts only level 0.
             G(glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 1);
             const bool complete = G(glCheckFramebufferStatus)(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
             // Later probes read from and discard the default framebuffer, so it has to be bound
             // again.
             G(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
             return complete;
         }},
        {"GL_EXT_multisampled_render_to_texture",
         [](Gl& gl) {
             GLuint name = 0;
             G(glGenRenderbuffers)(1, &name);
             G(glBindRenderbuffer)(GL_RENDERBUFFER, name);
             G(glRenderbufferStorageMultisampleEXT)(GL_RENDERBUFFER, 2, GL_RGBA4, 4, 4);
             return true;
         }},
        {"GL_EXT_discard_framebuffer",
         [](Gl& gl) {
             // GL_COLOR_EXT names the colour buffer of the default framebuffer; a framebuffer
             // object would need an attachment name such as GL_COLOR_ATTACHMENT0. The probe
             // therefore relies on framebuffer 0 being bound.
             const GLenum colour = GL_COLOR_EXT;
             G(glDiscardFramebufferEXT)(GL_FRAMEBUFFER, 1, &colour);
             return true;
         }},
        {"GL_OES_required_internalformat",
         [](Gl& gl) {
             texture(gl, GL_TEXTURE_2D);
             // A sized internal format together with GL_RGBA: ES 2 by itself wants the internal
             // format to equal the format.
             G(glTexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA4_OES, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kPixels);
             return true;
         }},
        {"GL_EXT_texture_storage",
         [](Gl& gl) {
             texture(gl, GL_TEXTURE_2D);
             G(glTexStorage2DEXT)(GL_TEXTURE_2D, 1, GL_RGBA8_OES, 2, 2);
             return true;
         }},
        {"GL_OES_standard_derivatives",
         [](Gl& gl) {
             return compiles(gl, GL_FRAGMENT_SHADER,
                             "#extension GL_OES_standard_derivatives : require\n"
                             "precision mediump float; varying float v;\n"
                             "void main() { gl_FragColor = vec4(dFdx(v)); }\n");
         }},
        {"GL_OES_EGL_image",
         [](Gl& gl) {
             const GLuint source = texture(gl, GL_TEXTURE_2D);
             G(glTexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, kPixels);
             const EGLint attributes[] = {EGL_GL_TEXTURE_LEVEL_KHR, 0, EGL_NONE};
             // The entry point is fetched by name and typed by hand, unlike the calls that go
             // through the macro.
             const auto createImage = gl.fn<PFNEGLCREATEIMAGEKHRPROC>("eglCreateImageKHR");
             EGLImageKHR image = createImage(G(eglGetCurrentDisplay)(), G(eglGetCurrentContext)(),
                                             EGL_GL_TEXTURE_2D_KHR,
                                             reinterpret_cast<EGLClientBuffer>(uintptr_t(source)), attributes);
             // A second texture becomes the target, so the image made from the first one is really
             // shared between two texture objects.
             texture(gl, GL_TEXTURE_2D);
             G(glEGLImageTargetTexture2DOES)(GL_TEXTURE_2D, image);
             return image != EGL_NO_IMAGE_KHR;
         }},
        {"GL_OES_EGL_image_external", [](Gl& gl) { return texture(gl, GL_TEXTURE_EXTERNAL_OES), true; }},
        {"GL_OES_compressed_paletted_texture",
         [](Gl& gl) {
             texture(gl, GL_TEXTURE_2D);
             // The data size is 49 bytes: a palette of 16 entries at 3 bytes each is 48, and the
             // single 4-bit index of a 1x1 image is rounded up to one byte.
             G(glCompressedTexImage2D)(GL_TEXTURE_2D, 0, GL_PALETTE4_RGB8_OES, 1, 1, 0, 16 * 3 + 1, kPixels);
             return true;
         }},
        {"GL_OES_read_format",
         [](Gl& gl) {
             // Stays 0 if the query is refused, which the return below counts as a failure.
             GLint type = 0;
             G(glGetIntegerv)(GL_IMPLEMENTATION_COLOR_READ_TYPE, &type);
             return type != 0;
         }},
        {"GL_KHR_debug",
         [](Gl& gl) {
             // A length of -1 means the message ends at its null character. The pop must follow
             // the push, since popping the default group is a stack underflow error.
             G(glPushDebugGroupKHR)(GL_DEBUG_SOURCE_APPLICATION_KHR, 1, -1, "probe");
             G(glPopDebugGroupKHR)();
             return true;
         }},
        {"GL_KHR_texture_compression_astc_ldr",
         [](Gl& gl) {
             texture(gl, GL_TEXTURE_2D);
             // An ASTC block takes 128 bits whatever its footprint, so one 4x4 block is 16 bytes.
             G(glCompressedTexImage2D)(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 4, 4, 0, 16, kPixels);
             return true;
         }},
        {"GL_EXT_shadow_samplers",
         [](Gl& gl) {
             return compiles(gl, GL_FRAGMENT_SHADER,
                             "#extension GL_EXT_shadow_samplers : require\n"
                             "precision mediump float; uniform sampler2DShadow s;\n"
                             "void main() { gl_FragColor = vec4(shadow2DEXT(s, vec3(0.5))); }\n");
         }},
        {"GL_EXT_shader_io_blocks",
         [](Gl& gl) {
             // The shader asks for GLSL ES 3.10, so it cannot compile on a context below ES 3.1.
             // That does no harm, as a probe's outcome counts only where the context lists the
             // extension.
             return compiles(gl, GL_VERTEX_SHADER,
                             "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\n"
                             "out Block { vec4 v; } b;\n"
                             "void main() { b.v = vec4(1.0); gl_Position = vec4(0.0); }\n");
         }},
        {"GL_EXT_gpu_shader5",
         [](Gl& gl) {
             return compiles(gl, GL_FRAGMENT_SHADER,
                             "#version 310 es\n#extension GL_EXT_gpu_shader5 : require\n"
                             "precision highp float; out vec4 c;\n"
                             "void main() { c = vec4(fma(1.0, 2.0, 3.0)); }\n");
         }},
        {"GL_EXT_geometry_shader",
         [](Gl& gl) {
             return compiles(gl, GL_GEOMETRY_SHADER_EXT,
                             "#version 310 es\n#extension GL_EXT_geometry_shader : require\n"
                             "layout(points) in; layout(points, max_vertices = 1) out;\n"
                             "void main() { gl_Position = vec4(0.0); EmitVertex(); }\n");
         }},
        {"GL_EXT_tessellation_shader", [](Gl& gl) { return G(glPatchParameteriEXT)(GL_PATCH_VERTICES_EXT, 3), true; }},
        {"GL_KHR_blend_equation_advanced",
         [](Gl& gl) {
             G(glBlendEquation)(GL_MULTIPLY_KHR);
             G(glBlendBarrierKHR)();
             // Puts the default equation back so that later probes do not run with an advanced
             // one.
             G(glBlendEquation)(GL_FUNC_ADD);
             return true;
         }},
        {"GL_OES_sample_variables",
         [](Gl& gl) {
             const char* body = "#extension GL_OES_sample_variables : require\n"
                                "precision highp float; out vec4 c;\n"
                                "void main() { c = vec4(float(gl_SampleID)); }\n";
             // The extension must work from GLSL ES 3.00, and also from 3.10 where the context has
             // it. With g_version 30 only the first compile runs; with 31 or 32 both must succeed.
             // The temporary strings live until the end of the full expression, so their c_str()
             // pointers hold during the calls.
             return compiles(gl, GL_FRAGMENT_SHADER, ("#version 300 es\n" + std::string(body)).c_str()) &&
                    (g_version < 31 ||
                     compiles(gl, GL_FRAGMENT_SHADER, ("#version 310 es\n" + std::string(body)).c_str()));
         }},
        {"GL_OES_sample_shading",
         [](Gl& gl) {
             G(glEnable)(GL_SAMPLE_SHADING_OES);
             G(glMinSampleShadingOES)(0.5f);
             GLfloat value = 0.0f;
             G(glGetFloatv)(GL_MIN_SAMPLE_SHADING_VALUE_OES, &value);
             // Read before the disable below, which restores the default. The exact comparison of
             // the value is sound because 0.5 has an exact float representation.
             const bool enabled = G(glIsEnabled)(GL_SAMPLE_SHADING_OES) == GL_TRUE;
             G(glDisable)(GL_SAMPLE_SHADING_OES);
             return enabled && value == 0.5f;
         }},
        {"GL_EXT_primitive_bounding_box",
         [](Gl& gl) { return G(glPrimitiveBoundingBoxEXT)(-1, -1, -1, 1, 1, 1, 1, 1), true; }},
        {"GL_EXT_draw_buffers_indexed",
         [](Gl& gl) {
             G(glEnableiEXT)(GL_BLEND, 0);
             G(glBlendFunciEXT)(0, GL_ONE, GL_ONE);
             G(glBlendEquationiEXT)(0, GL_FUNC_ADD);
             G(glColorMaskiEXT)(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
             // The state is read while blending is still on for buffer 0; the calls after it go
             // back to disabled and to the ONE, ZERO default.
             const bool enabled = G(glIsEnablediEXT)(GL_BLEND, 0) == GL_TRUE;
             G(glDisableiEXT)(GL_BLEND, 0);
             G(glBlendFunciEXT)(0, GL_ONE, GL_ZERO);
             return enabled;
         }},
        {"GL_EXT_copy_image",
         [](Gl& gl) {
             const GLuint source = texture(gl, GL_TEXTURE_2D);
             G(glTexStorage2D)(GL_TEXTURE_2D, 1, GL_RGBA8, 4, 4);
             const GLuint destination = texture(gl, GL_TEXTURE_2D);
             G(glTexStorage2D)(GL_TEXTURE_2D, 1, GL_RGBA8, 4, 4);
             G(glCopyImageSubDataEXT)(source, GL_TEXTURE_2D, 0, 0, 0, 0, destination, GL_TEXTURE_2D, 0, 0, 0, 0, 4,
                                      4, 1);
             return true;
         }},
        {"GL_OES_texture_storage_multisample_2d_array",
         [](Gl& gl) {
             texture(gl, GL_TEXTURE_2D_MULTISAMPLE_ARRAY_OES);
             // The arguments after the target are 1 sample, then a 4x4 size with 2 layers.
             G(glTexStorage3DMultisampleOES)(GL_TEXTURE_2D_MULTISAMPLE_ARRAY_OES, 1, GL_RGBA8, 4, 4, 2, GL_TRUE);
             return true;
         }},
        {"GL_OES_shader_multisample_interpolation",
         [](Gl& gl) {
             // Starts at -1 so that a refused query fails the test below; 4 bits is the least the
             // extension allows an implementation to report.
             GLint bits = -1;
             G(glGetIntegerv)(GL_FRAGMENT_INTERPOLATION_OFFSET_BITS_OES, &bits);
             const std::string body = "#extension GL_OES_shader_multisample_interpolation : require\n"
                                      "precision highp float; sample in vec4 v; out vec4 c;\n"
                                      "void main() { c = interpolateAtSample(v, 0); }\n";
             return bits >= 4 && compiles(gl, GL_FRAGMENT_SHADER, ("#version 300 es\n" + body).c_str()) &&
                    (g_version < 31 || compiles(gl, GL_FRAGMENT_SHADER, ("#version 310 es\n" + body).c_str()));
         }},
        {"GL_OES_shader_image_atomic",
         [](Gl& gl) {
             return compiles(gl, GL_COMPUTE_SHADER,
                             "#version 310 es\n#extension GL_OES_shader_image_atomic : require\n"
                             "layout(local_size_x = 1) in;\n"
                             "layout(r32ui, binding = 0) coherent uniform highp uimage2D image;\n"
                             "void main() { imageAtomicAdd(image, ivec2(0), 1u); }\n");
         }},
        {"GL_EXT_texture_border_clamp",
         [](Gl& gl) {
             texture(gl, GL_TEXTURE_2D);
             const GLfloat colour[] = {0.5f, 0.25f, 0.0f, 1.0f};
             G(glTexParameterfv)(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR_EXT, colour);
             G(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER_EXT);
             GLfloat back[4] = {};
             // Read back before the integer call below, which overwrites the same border colour.
             // The components 0.5, 0.25, 0 and 1 are exact in binary, so comparing the bytes is
             // fair if the texture keeps floats.
             G(glGetTexParameterfv)(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR_EXT, back);
             GLuint sampler = 0;
             G(glGenSamplers)(1, &sampler);
             G(glSamplerParameterfv)(sampler, GL_TEXTURE_BORDER_COLOR_EXT, colour);
             const GLint integers[] = {1, 2, 3, 4};
             G(glTexParameterIivEXT)(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR_EXT, integers);
             return std::memcmp(colour, back, sizeof back) == 0;
         }},
        {"GL_EXT_texture_buffer",
         [](Gl& gl) {
             GLuint buffer = 0;
             G(glGenBuffers)(1, &buffer);
             G(glBindBuffer)(GL_TEXTURE_BUFFER_EXT, buffer);
             // The 64 bytes hold 16 texels of GL_R32F; the store has to exist before the texture
             // is attached to it.
             G(glBufferData)(GL_TEXTURE_BUFFER_EXT, 64, nullptr, GL_STATIC_DRAW);
             texture(gl, GL_TEXTURE_BUFFER_EXT);
             G(glTexBufferEXT)(GL_TEXTURE_BUFFER_EXT, GL_R32F, buffer);
             return true;
         }},
        {"GL_OES_texture_stencil8",
         [](Gl& gl) {
             texture(gl, GL_TEXTURE_2D);
             G(glTexStorage2D)(GL_TEXTURE_2D, 1, GL_STENCIL_INDEX8_OES, 4, 4);
             return true;
         }},
        {"GL_EXT_texture_cube_map_array",
         [](Gl& gl) {
             texture(gl, GL_TEXTURE_CUBE_MAP_ARRAY_EXT);
             // The depth counts faces, not cubes, and must be a multiple of 6; 6 is an array of
             // one cube. Width and height must be equal.
             G(glTexStorage3D)(GL_TEXTURE_CUBE_MAP_ARRAY_EXT, 1, GL_RGBA8, 4, 4, 6);
             return true;
         }},
        {"GL_OES_draw_elements_base_vertex",
         [](Gl& gl) {
             trivialProgram(gl);
             const GLushort indices[] = {0, 1, 2};
             // Zero indices again: mode, type and entry point are checked, nothing is drawn.
             G(glDrawElementsBaseVertexOES)(GL_POINTS, 0, GL_UNSIGNED_SHORT, indices, 1);
             return true;
         }},
        {"GL_EXT_color_buffer_float",
         [](Gl& gl) {
             GLuint framebuffer = 0;
             G(glGenFramebuffers)(1, &framebuffer);
             G(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
             renderbufferStorage(gl, GL_RGBA16F);
             GLint name = 0;
             // The helper returns no name, so the renderbuffer it left bound is asked for here.
             G(glGetIntegerv)(GL_RENDERBUFFER_BINDING, &name);
             G(glFramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, GLuint(name));
             // Allocating the storage is not enough; completeness shows that the float format can
             // be rendered to.
             const bool complete = G(glCheckFramebufferStatus)(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
             G(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
             return complete;
         }},
    };
    return table;
}

// Splits at whitespace, so repeated or trailing spaces give no empty words. A null text, as
// glGetString returns on an error, gives an empty list.
std::vector<std::string> words(const char* text)
{
    std::vector<std::string> out;
    std::istringstream in(text != nullptr ? text : "");
    std::string word;
    while (in >> word) {
        out.push_back(word);
    }
    return out;
}

// One line per probe: whether the context lists the extension, and what the
// probe observed; then one line per listed name that has no probe.
void probeEveryExtension(Gl& gl, Observations& seen)
{
    const std::vector<std::string> listed =
        words(reinterpret_cast<const char*>(G(glGetString)(GL_EXTENSIONS)));
    const std::set<std::string> listedSet(listed.begin(), listed.end());
    // glGetStringi and GL_NUM_EXTENSIONS belong to ES 3.0 and later.
    if (g_version >= 30) {
        GLint count = -1;
        G(glGetIntegerv)(GL_NUM_EXTENSIONS, &count);
        // Comparing the counts first keeps the index within the vector, and a count left at -1 can
        // never match. The names must also come in the same order as in the string.
        bool same = count == GLint(listed.size());
        for (GLint i = 0; same && i < count; ++i) {
            same = listed[size_t(i)] == reinterpret_cast<const char*>(G(glGetStringi)(GL_EXTENSIONS, GLuint(i)));
        }
        seen.add("indexed list is the string's: %d", same);
    }
    for (const auto& probe : probes()) {
        // Clears errors left by earlier calls, as one probe may record several kinds while only
        // the first is read after it. Without this a leftover would be blamed on the next probe.
        while (G(glGetError)() != GL_NO_ERROR) {
        }
        // Probes run for unlisted extensions too, so every run yields a line for every table entry
        // and two drivers can be compared name by name.
        const bool checked = probe.second(gl);
        const GLenum error = G(glGetError)();
        // Done after the error is read, so that the line reports only what the probe itself
        // caused. Other bindings are left as the probe set them.
        G(glUseProgram)(0);
        G(glBindTexture)(GL_TEXTURE_2D, 0);
        // outcomes() parses this exact wording with sscanf, so the two formats must change
        // together.
        seen.add("%s listed %d error 0x%x checked %d", probe.first.c_str(), int(listedSet.count(probe.first)),
                 error, int(checked));
    }
    for (const std::string& name : listed) {
        if (probes().count(name) == 0) {
            seen.add("%s listed 1 no probe", name.c_str());
        }
    }
}

// What one probe line says. A probe counts as accepted only with no GL error and a true return;
// the raw line is kept for failure messages.
struct Outcome {
    bool listed = false;
    bool accepted = false;
    std::string line;
};

// Turns the text of a run back into data keyed by extension name. Names without a probe are
// appended to unprobed, or ignored when that is null. For example "GL_OES_depth24 listed 1 error
// 0x0 checked 1" becomes listed and accepted, while error 0x500 would leave it listed but not
// accepted.
std::map<std::string, Outcome> outcomes(const nativeoracle::Result& result, std::vector<std::string>* unprobed)
{
    std::map<std::string, Outcome> out;
    for (const std::string& line : result.lines) {
        char name[128];
        int listed = 0;
        unsigned error = 0;
        int checked = 0;
        // Only a full probe line fills all four fields. "X listed 1 no probe" stops after two, and
        // the line about the indexed list after one, so that one falls through both branches. The
        // width 127 leaves room for the terminator in name.
        if (std::sscanf(line.c_str(), "%127s listed %d error 0x%x checked %d", name, &listed, &error, &checked) == 4) {
            out[name] = {listed == 1, error == 0 && checked == 1, line};
        } else if (line.size() > 9 && line.compare(line.size() - 9, 9, " no probe") == 0 && unprobed != nullptr) {
            // The suffix is 9 characters long, and the length test before it keeps the unsigned
            // subtraction from wrapping. The name is everything up to the first space.
            unprobed->push_back(line.substr(0, line.find(' ')));
        }
    }
    return out;
}


// The parameter is the ES version as major times ten plus minor, so 31 means ES 3.1.
class ListedExtensions : public ::testing::TestWithParam<int> {};

// Every extension the library lists on a context of the version works there.
TEST_P(ListedExtensions, AreAcceptedByTheLibrary)
{
    setenv("VORN_EMULATOR_COMPILER_MANAGER_PATH", kCompilerManagerDir, 1);
    g_version = GetParam();
    const nativeoracle::Result library = nativeoracle::run(Driver::Library, g_version, false, probeEveryExtension);
    // Stops here on a failed run, since its lines would say nothing about the extensions.
    ASSERT_EQ("", library.failure);
    std::vector<std::string> unprobed;
    const auto seen = outcomes(library, &unprobed);
    // A listed name without a probe would otherwise go unnoticed, so adding an extension to the
    // library's lists means adding a probe as well.
    EXPECT_TRUE(unprobed.empty()) << "listed without a probe: " << ::testing::PrintToString(unprobed);
    int listed = 0;
    for (const auto& entry : seen) {
        // A probe for an extension that is not listed may fail freely.
        if (entry.second.listed) {
            ++listed;
            EXPECT_TRUE(entry.second.accepted) << "listed on ES " << g_version << " but refused: " << entry.second.line;
        }
    }
    // Fixed totals catch a name that vanishes from a list, which the loop above cannot see. ES 3.1
    // and 3.2 share 42, which is the 32 of ES 3.0 plus the 10 names in kNeedsEs31. Adjust these
    // whenever a list changes.
    const int expected = g_version == 20 ? 29 : g_version == 30 ? 32 : 42;
    EXPECT_EQ(expected, listed);
    if (g_version >= 30) {
        // Relies on probeEveryExtension adding this line before the probe lines.
        EXPECT_EQ("indexed list is the string's: 1", library.lines.front());
    }
}

// What an ES 3.0 context cannot offer: the extension needs ES 3.1 (its own
// dependencies say so), whatever a driver hands out for an ES 3.0 request.
const std::set<std::string> kNeedsEs31 = {
    "GL_EXT_shader_io_blocks", "GL_EXT_gpu_shader5",          "GL_EXT_geometry_shader",
    "GL_EXT_tessellation_shader", "GL_EXT_primitive_bounding_box", "GL_OES_texture_storage_multisample_2d_array",
    "GL_OES_shader_image_atomic", "GL_EXT_texture_buffer",       "GL_OES_texture_stencil8",
    "GL_EXT_texture_cube_map_array"};

// Each probe is shown right by the native driver wherever it lists the
// extension, and an extension both list must be accepted by the library. The
// library's lists are fixed, so it leaves out much of what a native driver
// lists; but an ES 3.0 context leaves out of the ES 3.x list only what
// depends on ES 3.1 (which a native driver may offer all the same, handing out
// a later version than asked for).
TEST_P(ListedExtensions, NothingTheNativeDriverListsIsRefusedWithoutReason)
{
    setenv("VORN_EMULATOR_COMPILER_MANAGER_PATH", kCompilerManagerDir, 1);
    g_version = GetParam();
    const nativeoracle::Result native = nativeoracle::run(Driver::Native, g_version, false, probeEveryExtension);
    // Without a native context there is nothing to compare with, so the test ends before it runs
    // the library.
    if (!native.failure.empty()) {
        VORN_SKIP_OR_FAIL("the native driver gives no ES " << g_version << " context: " << native.failure);
        return;
    }
    const nativeoracle::Result library = nativeoracle::run(Driver::Library, g_version, false, probeEveryExtension);
    ASSERT_EQ("", library.failure);
    // Passing null drops the names without a probe: a native driver may list many extensions this
    // table does not cover.
    const auto nativeSeen = outcomes(native, nullptr);
    const auto librarySeen = outcomes(library, nullptr);
    std::set<std::string> offeredOnEs31;
    // Collects what the library lists on ES 3.1, to judge what its ES 3.0 list leaves out.
    // g_version stays 30 during this run, so probes skip their GLSL ES 3.10 variants; only the
    // listed flag is used from it.
    if (g_version == 30) {
        for (const auto& entry :
             outcomes(nativeoracle::run(Driver::Library, 31, false, probeEveryExtension), nullptr)) {
            if (entry.second.listed)
                offeredOnEs31.insert(entry.first);
        }
    }
    for (const auto& entry : nativeSeen) {
        if (!entry.second.listed)
            continue;
        const std::string& name = entry.first;
        EXPECT_TRUE(entry.second.accepted) << "the probe fails on the native driver: " << entry.second.line;
        // Both runs walk the same table, so a name seen natively has a library entry too; at()
        // would throw if a run had stopped short.
        const Outcome ours = librarySeen.at(name);
        if (ours.listed) {
            EXPECT_TRUE(ours.accepted) << "refused on ES " << g_version << ": " << ours.line;
        } else if (offeredOnEs31.count(name) != 0) {
            // Reached when the native driver lists the name on ES 3.0 and the library does so only
            // from ES 3.1. GL_EXT_texture_buffer would pass, being in kNeedsEs31;
            // GL_EXT_copy_image would fail. Names the library lists on neither version are passed
            // over.
            EXPECT_EQ(1u, kNeedsEs31.count(name)) << name << " is left out of ES 3.0 without an ES 3.1 dependency";
        }
    }
}

// Runs both tests for each version, with readable suffixes from Es20 to Es32 in place of plain
// indices.
INSTANTIATE_TEST_SUITE_P(EveryVersion, ListedExtensions, ::testing::Values(20, 30, 31, 32),
                         [](const ::testing::TestParamInfo<int>& info) { return "Es" + std::to_string(info.param); });

} // namespace
