// The ETC2 and EAC decoders against the system's OpenGL ES driver (a
// software rasteriser): random blocks are uploaded as compressed textures,
// fetched texel by texel into a float framebuffer and read back. This
// program links the system EGL and GL ES libraries and the decoders alone,
// never the emulator.
#include "gles/algorithms/decoders/AlgEngine.h"

#include "BlockBits.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using decoder_test::Lcg;

namespace {

// Lets a record be released on any exit from the test, including the early return of a failed
// ASSERT.
struct RecordDeleter {
    void operator()(_alg_decompressed_data* r) const { destroyTexture(r); }
};
using Record = std::unique_ptr<_alg_decompressed_data, RecordDeleter>;

// Owns a display, a context and one shader program. A successful open() must come before decode(),
// which relies on the context being current and the program being linked.
class DriverContext {
public:
    bool open(std::string* why) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        // If the entry point is missing, display_ stays EGL_NO_DISPLAY and the next check turns
        // that into an ordinary failure message.
        if (getPlatformDisplay != nullptr)
            display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr))
            return fail(why, "no surfaceless EGL display");
        eglBindAPI(EGL_OPENGL_ES_API);
        // The surface type is given as 0 because EGL otherwise asks for window support, which a
        // surfaceless display need not offer.
        const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
        EGLConfig config;
        EGLint count = 0;
        if (!eglChooseConfig(display_, configAttribs, &config, 1, &count) || count == 0)
            return fail(why, "no OpenGL ES 3 config");
        const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttribs);
        if (context_ == EGL_NO_CONTEXT || !eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
            return fail(why, "no OpenGL ES 3 context");
        // Without this extension an ES 3 context cannot render to the GL_RGBA32F texture that
        // decode() attaches to its framebuffer.
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (extensions == nullptr || std::string(extensions).find("GL_EXT_color_buffer_float") == std::string::npos)
            return fail(why, "no float colour buffers");
        return buildProgram(why);
    }
    // Also runs after an open() that stopped halfway, hence the separate tests for display and
    // context. The context is made non-current first, because EGL puts off destroying one that is
    // still current.
    ~DriverContext() {
        if (display_ != EGL_NO_DISPLAY) {
            eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (context_ != EGL_NO_CONTEXT)
                eglDestroyContext(display_, context_);
            eglTerminate(display_);
        }
    }

    // The driver's decoding of one compressed image as RGBA floats, rows top
    // to bottom (texel (x, y) of the texture at framebuffer pixel (x, y)).
    std::vector<float> decode(GLenum format, int w, int h, const std::vector<uint8_t>& data) {
        GLuint tex = 0, target = 0, fbo = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        // The default minifying filter expects mipmaps. With level 0 alone the texture would be
        // incomplete and its fetches would not return the decoded texels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, w, h, 0, static_cast<GLsizei>(data.size()), data.data());
        glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_2D, target);
        // A float target keeps the full 11 bits of EAC values and the negative half of the signed
        // formats, which an 8-bit target would round or clamp.
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA32F, w, h);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        // The viewport matches the texture size, so each pixel's coordinate names the texel the
        // fragment shader fetches.
        glViewport(0, 0, w, h);
        glActiveTexture(GL_TEXTURE0);
        // The target was bound last, so the compressed texture has to be bound again. The sampler
        // uniform is left at its default of 0, which selects texture unit 0.
        glBindTexture(GL_TEXTURE_2D, tex);
        glUseProgram(program_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        // Four floats per texel whatever the format. Rows are multiples of 16 bytes, so the
        // default pack alignment adds no padding.
        std::vector<float> out(static_cast<size_t>(w) * h * 4);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, out.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &target);
        glDeleteTextures(1, &tex);
        return out;
    }

    // Reading the flag also clears it, so a second call does not report the same error again.
    GLenum error() { return glGetError(); }

private:
    static bool fail(std::string* why, const char* text) {
        *why = text;
        return false;
    }
    bool buildProgram(std::string* why) {
        // Vertex numbers 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3): one triangle that covers the
        // whole clip square without any vertex buffer.
        static const char* vs = "#version 300 es\n"
                                "void main() {\n"
                                "  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));\n"
                                "  gl_Position = vec4(p, 0.0, 1.0);\n"
                                "}\n";
        // Pixel centres lie at half coordinates, so the conversion to ivec2 truncates 0.5 to texel
        // 0. texelFetch reads that texel without filtering.
        static const char* fs = "#version 300 es\n"
                                "precision highp float;\n"
                                "uniform highp sampler2D tex;\n"
                                "out vec4 colour;\n"
                                "void main() { colour = texelFetch(tex, ivec2(gl_FragCoord.xy), 0); }\n";
        program_ = glCreateProgram();
        for (auto [type, source] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vs}, {GL_FRAGMENT_SHADER, fs}}) {
            GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            GLint ok = 0;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
            if (!ok)
                return fail(why, "shader did not compile");
            glAttachShader(program_, shader);
        }
        glLinkProgram(program_);
        GLint linked = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
        return linked ? true : fail(why, "program did not link");
    }

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    GLuint program_ = 0;
};

// The name becomes part of the test's own name through the generator at the end, so it has to stay
// within letters, digits and underscores.
struct FormatCase {
    const char* name;
    alg_compression_format format;
};

// One context serves all cases of the suite. A null driver_ means it could not be opened, and why_
// then holds the reason.
class Etc2Driver : public testing::TestWithParam<FormatCase> {
protected:
    static void SetUpTestSuite() {
        driver_ = new DriverContext();
        // Failure is just recorded here; the ASSERT at the start of the test body reports it for
        // each format.
        if (!driver_->open(&why_)) {
            delete driver_;
            driver_ = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete driver_;
        driver_ = nullptr;
    }
    static DriverContext* driver_;
    static std::string why_;
};
DriverContext* Etc2Driver::driver_ = nullptr;
std::string Etc2Driver::why_;

TEST_P(Etc2Driver, RandomBlocksDecodeLikeTheDriver) {
    ASSERT_NE(driver_, nullptr) << why_;
    const FormatCase& c = GetParam();
    // Odd sizes also check the cropping of padded edge blocks.
    const int w = 66, h = 39;
    // 66 x 39 needs 17 x 10 blocks, so 1360 bytes at 8 per block and 2720 at 16. The last block
    // column keeps 2 texels and the last row 3.
    const unsigned blockBytes = static_cast<unsigned>(alg_getCompressedTexelSize(c.format));
    const unsigned size = ((w + 3) / 4) * ((h + 3) / 4) * blockBytes;
    const std::vector<uint8_t> data = Lcg(0xE7C2 + c.format).bytes(size);
    // The decoder's format value is passed to GL unchanged, so the enum values have to equal GL's
    // own tokens.
    const std::vector<float> ref = driver_->decode(c.format, w, h, data);
    ASSERT_EQ(driver_->error(), static_cast<GLenum>(GL_NO_ERROR));

    Record ours(decompressTexture(c.format, w, h, 0, size, data.data()));
    ASSERT_NE(ours, nullptr);
    const int channels = ours->output_format == GL_RED ? 1 : ours->output_format == GL_RG ? 2 : ours->output_format == GL_RGB ? 3 : 4;
    const bool isFloat = ours->output_type == GL_FLOAT;
    // Taken from the input format, because a GL_FLOAT output does not tell signed from unsigned
    // data.
    const bool isSigned = c.format == ALG_COMPRESSED_SIGNED_R11_EAC || c.format == ALG_COMPRESSED_SIGNED_RG11_EAC;
    // Same 11-bit value: within half a step of the unit range.
    const float tolerance = isSigned ? 0.5f / 1023.0f : 0.5f / 2047.0f;
    unsigned mismatches = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int ch = 0; ch < channels; ++ch) {
                // Both buffers store rows in the same order, so one texel index serves both; the
                // strides differ, 4 values in the driver's and `channels` in ours.
                const size_t i = static_cast<size_t>(y) * w + x;
                const float expected = ref[i * 4 + ch];
                bool same;
                float got;
                if (isFloat) {
                    got = static_cast<const float*>(ours->pixels)[i * channels + ch];
                    same = std::fabs(got - expected) <= tolerance;
                } else {
                    got = static_cast<const uint8_t*>(ours->pixels)[i * channels + ch];
                    // The driver returns a byte v as about v/255. Scaling and rounding recovers v,
                    // so 8-bit formats are compared exactly, without a tolerance.
                    same = got == std::lround(expected * 255.0f);
                }
                if (!same && mismatches++ < 5)
                    ADD_FAILURE() << "texel " << x << "," << y << " channel " << ch << ": ours " << got
                                  << " driver " << (isFloat ? expected : expected * 255.0f);
            }
    EXPECT_EQ(mismatches, 0u);
}

// Just linear formats are listed: GL converts sRGB texels to linear on fetch, so the driver's
// values would not be the stored bytes.
INSTANTIATE_TEST_SUITE_P(
    LinearFormats, Etc2Driver,
    testing::Values(FormatCase{"RGB8_ETC2", ALG_COMPRESSED_RGB8_ETC2},
                    FormatCase{"RGB8_PUNCHTHROUGH_ALPHA1_ETC2", ALG_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2},
                    FormatCase{"RGBA8_ETC2_EAC", ALG_COMPRESSED_RGBA8_ETC2_EAC},
                    FormatCase{"R11_EAC", ALG_COMPRESSED_R11_EAC},
                    FormatCase{"SIGNED_R11_EAC", ALG_COMPRESSED_SIGNED_R11_EAC},
                    FormatCase{"RG11_EAC", ALG_COMPRESSED_RG11_EAC},
                    FormatCase{"SIGNED_RG11_EAC", ALG_COMPRESSED_SIGNED_RG11_EAC}),
    [](const testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.name); });

} // namespace
