// OpenGL ES 3.1 features whose results the desktop side must be told about
// apart from the plain ES state (a built-in of the ES 3.1 language, the
// stencil view of a depth-stencil texture, what shaders write into buffers
// behind the application's back), each run through the library and through
// the machine's own ES driver, and the values read back compared.
#include "NativeOracleRun.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using nativeoracle::Gl;
using nativeoracle::Observations;

namespace {

// Expands on a variable literally called gl, so each function that uses it must have the Gl
// parameter in scope under that name.
#define GLX(name) ORACLE_GL(gl, name)

// The position goes through untouched, so the vertices a caller supplies are already clip
// coordinates. The version matches the 3.10 fragment shaders it is linked with, since ES does not
// link stages of different language versions.
const char* const kQuad310 = "#version 310 es\n"
                             "in highp vec4 position;\n"
                             "void main() { gl_Position = position; }\n";

// Reads a width x height block of the bound read framebuffer of an unsigned
// integer format, the red channel of each pixel, one line per row.
void readUintRows(Gl& gl, Observations& seen, const char* what, int width, int height)
{
    // Four words per pixel, because the integer read format is RGBA even where the framebuffer
    // holds only red. In an 8 pixel wide block, pixel (3, 2) has its red at index (2 * 8 + 3) * 4
    // = 76. The vector starts at zero, so a refused read prints rows of zeros and the error
    // recorded at the end tells them from real ones. A row is width * 16 bytes, which no pack
    // alignment pads.
    std::vector<GLuint> pixels(size_t(width * height * 4));
    GLX(glReadPixels)(0, 0, width, height, GL_RGBA_INTEGER, GL_UNSIGNED_INT, pixels.data());
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            row += " " + std::to_string(pixels[size_t((y * width + x) * 4)]);
        }
        // Row 0 is the bottom row of the framebuffer, as glReadPixels delivers rows from the
        // bottom up.
        seen.add("%s row %d:%s", what, y, row.c_str());
    }
    seen.add("%s read: error 0x%x", what, GLX(glGetError)());
}

// Builds a program from a single compute stage. The compile status is not asked for: a shader that
// does not compile shows up as a program that does not link. The program is returned in either
// case and belongs to the caller, and workGroupSizeOfEveryKindOfProgram relies on getting the
// unlinked one.
GLuint compute(Gl& gl, Observations& seen, const char* source)
{
    const GLuint shader = GLX(glCreateShader)(GL_COMPUTE_SHADER);
    GLX(glShaderSource)(shader, 1, &source, nullptr);
    GLX(glCompileShader)(shader);
    const GLuint program = GLX(glCreateProgram)();
    GLX(glAttachShader)(program, shader);
    GLX(glLinkProgram)(program);
    // The shader is only marked for deletion while it is attached, and goes away together with the
    // program.
    GLX(glDeleteShader)(shader);
    GLint linked = 0;
    GLX(glGetProgramiv)(program, GL_LINK_STATUS, &linked);
    // On failure this yields the text "linked 0", the same string that many of the tests below
    // pass along with their function, so the wording here and there belongs together.
    seen.add("compute program linked %d", linked);
    return program;
}

// ---------------------------------------------------------------------------
// gl_HelperInvocation read by an ESSL 3.10 fragment shader: every covered
// pixel is drawn by an invocation that is not a helper.

void helperInvocationRead(Gl& gl, Observations& seen)
{
    // The two possible answers give clearly different pixels: an invocation that is no helper
    // writes (0, 1, 0.25, 1), one that claims to be a helper writes (1, 0, 0.25, 1). Blue does not
    // depend on the built-in at all.
    const GLuint program = nativeoracle::buildProgram(gl, seen, kQuad310,
                                                      "#version 310 es\n"
                                                      "precision mediump float;\n"
                                                      "out vec4 colour;\n"
                                                      "void main() {\n"
                                                      "    float helper = gl_HelperInvocation ? 1.0 : 0.0;\n"
                                                      "    colour = vec4(helper, 1.0 - helper, 0.25, 1.0);\n"
                                                      "}\n");
    GLX(glUseProgram)(program);
    GLX(glViewport)(0, 0, 4, 4);
    // Clearing to zero, alpha included, keeps a pixel the quad missed apart from both shader
    // results, which have alpha 1.
    GLX(glClearColor)(0.0f, 0.0f, 0.0f, 0.0f);
    GLX(glClear)(GL_COLOR_BUFFER_BIT);
    nativeoracle::drawQuad(gl);
    seen.add("draw: error 0x%x", GLX(glGetError)());
    nativeoracle::readBlock(gl, seen, "helper invocation", 4, 4);
}

// ---------------------------------------------------------------------------
// A depth-stencil texture cleared through a framebuffer, then sampled in both
// of its modes: its stencil values as unsigned integers, its depth as a
// float, and its stencil values once more.

void stencilTexturing(Gl& gl, Observations& seen)
{
    // One size serves the colour buffer, the sampled texture and the viewport, so that
    // gl_FragCoord of a pixel is also the coordinate of the texel it fetches.
    const int size = 8;
    GLuint colour = 0;
    GLuint depthStencil = 0;
    GLuint framebuffer = 0;
    GLX(glGenRenderbuffers)(1, &colour);
    GLX(glBindRenderbuffer)(GL_RENDERBUFFER, colour);
    // An unsigned 32-bit colour buffer takes the fetched stencil value as it is, with no
    // normalising or rounding on the way to the read back.
    GLX(glRenderbufferStorage)(GL_RENDERBUFFER, GL_R32UI, size, size);
    GLX(glGenTextures)(1, &depthStencil);
    // The texture stays bound to this target until the end of the function. The mode changes in
    // the loop below act on it, and the samplers, whose uniforms are left at their initial 0, read
    // it from texture unit 0.
    GLX(glBindTexture)(GL_TEXTURE_2D, depthStencil);
    GLX(glTexStorage2D)(GL_TEXTURE_2D, 1, GL_DEPTH24_STENCIL8, size, size);
    GLX(glGenFramebuffers)(1, &framebuffer);
    GLX(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
    GLX(glFramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    GLX(glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depthStencil, 0);
    seen.add("framebuffer status 0x%x", GLX(glCheckFramebufferStatus)(GL_FRAMEBUFFER));
    GLX(glViewport)(0, 0, size, size);
    // The depth is cleared before the scissor test is enabled and so covers the whole texture. The
    // stencil clears that follow leave it alone, because their mask names the stencil buffer only.
    GLX(glClearDepthf)(0.25f);
    GLX(glClear)(GL_DEPTH_BUFFER_BIT);
    GLX(glEnable)(GL_SCISSOR_TEST);
    // Each entry is x, y and the stencil value of one 4 x 4 quarter. Read back as integers, rows 0
    // to 3 are four times 53 and then four times 167, rows 4 to 7 four times 255 and then four
    // times 0. The values include both ends of the 8-bit range.
    const GLint quarters[4][3] = {{0, 0, 0x35}, {size / 2, 0, 0xA7}, {0, size / 2, 0xFF}, {size / 2, size / 2, 0}};
    for (const auto& q : quarters) {
        // Clears obey the scissor rectangle but not the viewport, which is why the quarters are
        // chosen this way.
        GLX(glScissor)(q[0], q[1], size / 2, size / 2);
        GLX(glClearStencil)(q[2]);
        GLX(glClear)(GL_STENCIL_BUFFER_BIT);
    }
    // Left enabled, the scissor would confine the clears and quads of the passes below to the last
    // quarter.
    GLX(glDisable)(GL_SCISSOR_TEST);
    // Attaching texture 0 takes off depth and stencil together. The passes draw into this same
    // framebuffer while sampling the texture, and sampling an attached texture would be a feedback
    // loop with undefined results.
    GLX(glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    seen.add("cleared: error 0x%x", GLX(glGetError)());

    // In stencil mode the texture delivers unsigned integers, so it has to be read through a
    // usampler2D. An ordinary sampler2D is for the depth mode, hence the two programs.
    const GLuint stencilProgram = nativeoracle::buildProgram(gl, seen, kQuad310,
                                                             "#version 310 es\n"
                                                             "uniform highp usampler2D image;\n"
                                                             "layout(location = 0) out highp uint value;\n"
                                                             "void main() {\n"
                                                             "    value = texelFetch(image, ivec2(gl_FragCoord.xy), 0).x;\n"
                                                             "}\n");
    // Turns the depth into an integer the same colour buffer can hold: 0.25 * 1000 + 0.5 is 250.5,
    // which uint() cuts to 250. The added half absorbs the small error of storing 0.25 in 24 bits,
    // which could otherwise turn 250 into 249.
    const GLuint depthProgram = nativeoracle::buildProgram(
        gl, seen, kQuad310,
        "#version 310 es\n"
        "uniform highp sampler2D image;\n"
        "layout(location = 0) out highp uint value;\n"
        "void main() {\n"
        "    value = uint(texelFetch(image, ivec2(gl_FragCoord.xy), 0).x * 1000.0 + 0.5);\n"
        "}\n");
    // The initial filters are linear ones, and with those an integer texture, or a depth texture
    // that does no comparison, counts as incomplete and gives no defined texels.
    GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GLX(glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The order matters: the mode is switched from stencil to depth and back on one texture, so a
    // view that is set up once and then kept would show in the second or the third pass.
    const struct {
        const char* what;
        GLenum mode;
        GLuint program;
    } passes[] = {{"stencil", GL_STENCIL_INDEX, stencilProgram},
                  {"depth", GL_DEPTH_COMPONENT, depthProgram},
                  {"stencil again", GL_STENCIL_INDEX, stencilProgram}};
    for (const auto& pass : passes) {
        GLX(glTexParameteri)(GL_TEXTURE_2D, GL_DEPTH_STENCIL_TEXTURE_MODE, GLint(pass.mode));
        // The mode is asked back as well as set, so that what the query answers is compared apart
        // from what the sampling gives.
        GLint mode = 0;
        GLX(glGetTexParameteriv)(GL_TEXTURE_2D, GL_DEPTH_STENCIL_TEXTURE_MODE, &mode);
        seen.add("%s: mode 0x%x, error 0x%x", pass.what, mode, GLX(glGetError)());
        GLX(glUseProgram)(pass.program);
        // No pass can write 12345: a stencil value ends at 255 and a scaled depth at 1000. Any
        // pixel the quad did not reach is therefore visible. An unsigned integer buffer needs this
        // form of clear, since glClear has no defined result on it.
        const GLuint clear[4] = {12345, 0, 0, 0};
        GLX(glClearBufferuiv)(GL_COLOR, 0, clear);
        nativeoracle::drawQuad(gl);
        seen.add("%s draw: error 0x%x", pass.what, GLX(glGetError)());
        readUintRows(gl, seen, pass.what, size, size);
    }
}


// ---------------------------------------------------------------------------
// Atomic adds to one storage buffer over several dispatches, each dispatch
// writing what it saw into a buffer of its own that the next dispatch's
// binding replaces; with and without a barrier between the dispatches. The
// buffers are read through mappings and through a copy into a plain buffer.

const char* const kAtomicSteps = "#version 310 es\n"
                                 "layout(local_size_x = 4) in;\n"
                                 "layout(std430, binding = 1) buffer Step { highp uint seen[]; } step;\n"
                                 "layout(std430, binding = 2) buffer Work { highp uint total[]; } work;\n"
                                 "uniform highp uint delta;\n"
                                 "void main() {\n"
                                 "    uint i = gl_GlobalInvocationID.x;\n"
                                 "    step.seen[i] = atomicAdd(work.total[i], delta) + delta;\n"
                                 "}\n";

// Maps the buffer for reading and records its words. If the mapping fails the loop does not run,
// the row stays empty, "mapped 0" is recorded, and the unmapping then leaves its own error in the
// next line. The generic storage buffer binding is changed by this, while the indexed bindings the
// shader uses stay as they are.
void mapAndShow(Gl& gl, Observations& seen, const char* what, GLuint buffer, int count)
{
    GLX(glBindBuffer)(GL_SHADER_STORAGE_BUFFER, buffer);
    const auto* values = static_cast<const GLuint*>(
        GLX(glMapBufferRange)(GL_SHADER_STORAGE_BUFFER, 0, GLsizeiptr(count * sizeof(GLuint)), GL_MAP_READ_BIT));
    std::string row;
    for (int i = 0; values != nullptr && i < count; ++i) {
        row += " " + std::to_string(values[i]);
    }
    seen.add("%s:%s, mapped %d", what, row.c_str(), values != nullptr);
    GLX(glUnmapBuffer)(GL_SHADER_STORAGE_BUFFER);
    seen.add("%s unmapped: error 0x%x", what, GLX(glGetError)());
}

void atomicsOverDispatches(Gl& gl, Observations& seen)
{
    // The shader has four invocations per group, so count / 4 = 2 groups cover the eight elements.
    // Each invocation touches only the element of its own number, so no two invocations of a
    // dispatch compete and the values do not depend on scheduling.
    const int count = 8;
    const int calls = 4;
    const GLuint program = compute(gl, seen, kAtomicSteps);
    GLX(glUseProgram)(program);
    const GLint delta = GLX(glGetUniformLocation)(program, "delta");
    // The source for filling all the buffers. The work buffer has to start at zero for the running
    // totals to come out as expected.
    const std::vector<GLuint> zeros(count, 0u);
    // The first round dispatches without barriers, the second with them. Each round has fresh
    // buffers, so nothing carries over from one to the other.
    for (int barrier = 0; barrier < 2; ++barrier) {
        GLuint work = 0;
        GLuint steps[calls] = {};
        GLX(glGenBuffers)(1, &work);
        GLX(glGenBuffers)(calls, steps);
        for (GLuint buffer : steps) {
            GLX(glBindBuffer)(GL_SHADER_STORAGE_BUFFER, buffer);
            GLX(glBufferData)(GL_SHADER_STORAGE_BUFFER, count * sizeof(GLuint), zeros.data(), GL_DYNAMIC_COPY);
        }
        GLX(glBindBuffer)(GL_SHADER_STORAGE_BUFFER, work);
        GLX(glBufferData)(GL_SHADER_STORAGE_BUFFER, count * sizeof(GLuint), zeros.data(), GL_DYNAMIC_COPY);
        // The work buffer stays on binding 2 for the whole round while binding 1 changes with each
        // dispatch, so the totals build up in one place and each step's snapshot lands in another.
        GLX(glBindBufferBase)(GL_SHADER_STORAGE_BUFFER, 2, work);
        for (int call = 0; call < calls; ++call) {
            // The deltas are 1, 4, 7 and 10, so the totals after each dispatch are 1, 5, 12 and
            // 22. Each step buffer holds eight times the total of its own dispatch, and since the
            // increments differ, a lost or repeated dispatch changes the numbers.
            GLX(glUniform1ui)(delta, GLuint(1 + call * 3));
            // By the time the results are read, the earlier step buffers are no longer bound to
            // the point through which they were written.
            GLX(glBindBufferBase)(GL_SHADER_STORAGE_BUFFER, 1, steps[call]);
            GLX(glDispatchCompute)(count / 4, 1, 1);
            if (barrier) {
                GLX(glMemoryBarrier)(GL_SHADER_STORAGE_BARRIER_BIT);
            }
        }
        seen.add("%s barriers: dispatches error 0x%x", barrier ? "with" : "without", GLX(glGetError)());
        for (int call = 0; call < calls; ++call) {
            // The temporary string lives until the end of the full call expression, so the pointer
            // taken from it stays valid inside mapAndShow.
            mapAndShow(gl, seen, ("step " + std::to_string(call)).c_str(), steps[call], count);
        }
        mapAndShow(gl, seen, "work", work, count);
        // Another dispatch, then the first step's buffer copied out unbound.
        GLX(glBindBufferBase)(GL_SHADER_STORAGE_BUFFER, 1, steps[calls - 1]);
        // The uniform still holds 10, so this dispatch raises the totals from 22 to 32 and writes
        // 32 over the last step's 22. That buffer was mapped and read just before, so a copy that
        // shows 22 would have come from contents kept from that reading.
        GLX(glDispatchCompute)(count / 4, 1, 1);
        // Takes the buffer just written off binding 1, and off the generic binding too, which
        // glBindBufferBase also sets.
        GLX(glBindBufferBase)(GL_SHADER_STORAGE_BUFFER, 1, steps[0]);
        GLuint copy = 0;
        GLX(glGenBuffers)(1, &copy);
        GLX(glBindBuffer)(GL_COPY_WRITE_BUFFER, copy);
        GLX(glBufferData)(GL_COPY_WRITE_BUFFER, count * sizeof(GLuint), zeros.data(), GL_STATIC_READ);
        // The copy targets are used here because they have no other meaning to the pipeline, which
        // leaves the storage buffer bindings undisturbed.
        GLX(glBindBuffer)(GL_COPY_READ_BUFFER, steps[calls - 1]);
        GLX(glCopyBufferSubData)(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, count * sizeof(GLuint));
        seen.add("copied: error 0x%x", GLX(glGetError)());
        mapAndShow(gl, seen, "copy of the last step", copy, count);
        GLX(glDeleteBuffers)(1, &copy);
        GLX(glDeleteBuffers)(1, &work);
        GLX(glDeleteBuffers)(calls, steps);
    }
}


// ---------------------------------------------------------------------------
// A texture deleted while attached to a framebuffer that is not bound stays
// that framebuffer's attachment; deleted while its framebuffer is bound, it
// is detached. Other textures made in between (which look at every
// framebuffer's completeness again) change neither.

void texturesDeletedWhileAttached(Gl& gl, Observations& seen)
{
    const GLuint program = nativeoracle::buildProgram(gl, seen, kQuad310,
                                                      "#version 310 es\n"
                                                      "out highp vec4 colour;\n"
                                                      "void main() { colour = vec4(0.25, 0.5, 0.75, 1.0); }\n");
    GLX(glUseProgram)(program);
    // One framebuffer for each of the two cases, so the attachment that survives in the first
    // cannot affect the second.
    GLuint framebuffers[2] = {0, 0};
    GLX(glGenFramebuffers)(2, framebuffers);
    // With bound 0 the framebuffer is unbound before the texture is deleted, with bound 1 it is
    // still the draw framebuffer at that moment. The rest of the round is the same for both,
    // except for the read back of the pixels.
    for (int bound = 0; bound < 2; ++bound) {
        GLuint texture = 0;
        GLX(glGenTextures)(1, &texture);
        GLX(glBindTexture)(GL_TEXTURE_2D, texture);
        GLX(glTexStorage2D)(GL_TEXTURE_2D, 1, GL_RGBA8, 4, 4);
        GLX(glBindFramebuffer)(GL_DRAW_FRAMEBUFFER, framebuffers[bound]);
        GLX(glFramebufferTexture2D)(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        // glDeleteTextures detaches a texture only from framebuffers bound at the time of the
        // call, so this unbinding is what makes the difference between the two rounds.
        if (!bound) {
            GLX(glBindFramebuffer)(GL_DRAW_FRAMEBUFFER, 0);
        }
        // The name is free for reuse at once, even where the attachment keeps the texture itself
        // alive. The glGenTextures that follows may therefore return the same number for a
        // different texture.
        GLX(glDeleteTextures)(1, &texture);
        GLuint other = 0;
        GLX(glGenTextures)(1, &other);
        GLX(glBindTexture)(GL_TEXTURE_2D, other);
        GLX(glTexStorage2D)(GL_TEXTURE_2D, 1, GL_RGBA8, 2, 2);
        // Binds for both reading and drawing, since the queries, the draw and the read back below
        // all mean this framebuffer.
        GLX(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffers[bound]);
        // Neither possible answer is -1, so a query that writes nothing can be told from both: a
        // surviving attachment answers GL_TEXTURE, a detached one GL_NONE.
        GLint type = -1;
        GLX(glGetFramebufferAttachmentParameteriv)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        const char* what = bound ? "deleted while bound" : "deleted while another was bound";
        seen.add("%s: status 0x%x, attachment type 0x%x, error 0x%x", what,
                 GLX(glCheckFramebufferStatus)(GL_FRAMEBUFFER), type, GLX(glGetError)());
        GLX(glViewport)(0, 0, 4, 4);
        // Red differs from the colour the shader writes, so a clear that worked and a draw that
        // did not can be distinguished in the pixels.
        GLX(glClearColor)(1.0f, 0.0f, 0.0f, 1.0f);
        GLX(glClear)(GL_COLOR_BUFFER_BIT);
        nativeoracle::drawQuad(gl);
        seen.add("%s: draw error 0x%x", what, GLX(glGetError)());
        // Only the first case has an attachment to read. In the second the framebuffer is
        // incomplete, and the status and the errors are the whole result.
        if (!bound) {
            nativeoracle::readBlock(gl, seen, what, 4, 4);
        }
        // Back to the default framebuffer, so the deletion of the second texture and the next
        // round start with neither test framebuffer bound.
        GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
        GLX(glDeleteTextures)(1, &other);
    }
    GLX(glDeleteFramebuffers)(2, framebuffers);
}


// ---------------------------------------------------------------------------
// Buffer textures written by image stores, through image formats of the same
// size as the texture's own (the store reads one texture's buffer as the
// image format and writes the other's, mirrored), with and without the
// restrict qualifier; the written buffer is read through a mapping.

struct Reinterpretation {
    // The format the buffer texture itself is created with, passed to glTexBufferEXT.
    GLenum texture;
    // The format both image units are bound with. It takes up the same four bytes per texel as the
    // texture's format.
    GLenum image;
    // The image format once more, in the spelling of the shader language. It must name the same
    // format as the field above, because the shader's layout and the image unit's format have to
    // agree.
    const char* layout;
    const char* type; // the image type, its prefix telling the texel's kind
};

void bufferTexturesReinterpreted(Gl& gl, Observations& seen)
{
    // In the first four rows the image format differs from the texture's, across signed, unsigned,
    // normalised and float kinds. The last row uses one format for both and shows the plain case.
    const Reinterpretation cases[] = {
        {GL_R32I, GL_RGBA8_SNORM, "rgba8_snorm", "imageBuffer"},
        {GL_RGBA8, GL_RGBA8UI, "rgba8ui", "uimageBuffer"},
        {GL_RGBA8I, GL_R32I, "r32i", "iimageBuffer"},
        {GL_RGBA8UI, GL_R32F, "r32f", "imageBuffer"},
        {GL_RGBA8UI, GL_RGBA8UI, "rgba8ui", "uimageBuffer"},
    };
    const int texels = 16;
    // The bytes begin 11, 48, 24, 0 and never exceed 60. Being below 128 they are also positive as
    // rgba8_snorm, where -128 and -127 both read as -1.0 and could not be told apart after the
    // store.
    std::vector<unsigned char> pattern(texels * 4);
    for (int i = 0; i < texels * 4; ++i) {
        // Small bytes, so that no pattern is a float NaN or infinity.
        pattern[size_t(i)] = static_cast<unsigned char>((i * 37 + 11) % 61);
    }
    for (int restrictQualifier = 0; restrictQualifier < 2; ++restrictQualifier) {
        for (const Reinterpretation& c : cases) {
            const std::string qualifier = restrictQualifier ? "restrict " : "";
            // The source differs per case only in format, image type and qualifier. The readonly
            // and writeonly qualifiers are needed in ES, where only r32f, r32i and r32ui images
            // may be declared without one of them. Invocation x copies texel 15 - x to texel x, so
            // the result is the source in reverse texel order.
            const std::string source =
                std::string("#version 310 es\n#extension GL_EXT_texture_buffer : require\n"
                            "layout(local_size_x = 1) in;\n") +
                "layout(" + c.layout + ", binding = 0) uniform " + qualifier + "readonly highp " + c.type +
                " source;\n" + "layout(" + c.layout + ", binding = 1) uniform " + qualifier + "writeonly highp " +
                c.type + " target;\n" +
                "void main() {\n"
                "    int x = int(gl_GlobalInvocationID.x);\n"
                "    imageStore(target, x, imageLoad(source, " +
                std::to_string(texels - 1) + " - x));\n}\n";
            const GLuint program = compute(gl, seen, source.c_str());
            GLuint buffers[2] = {0, 0};
            GLuint textures[2] = {0, 0};
            GLX(glGenBuffers)(2, buffers);
            GLX(glGenTextures)(2, textures);
            // The index is at once the buffer, the texture and the image unit, and must match the
            // bindings in the shader: 0 is the source with the pattern, 1 the target, which gets
            // storage but no contents.
            for (int i = 0; i < 2; ++i) {
                GLX(glBindBuffer)(GL_TEXTURE_BUFFER, buffers[i]);
                GLX(glBufferData)(GL_TEXTURE_BUFFER, texels * 4, i == 0 ? pattern.data() : nullptr, GL_STATIC_DRAW);
                GLX(glBindTexture)(GL_TEXTURE_BUFFER, textures[i]);
                GLX(glTexBufferEXT)(GL_TEXTURE_BUFFER, c.texture, buffers[i]);
                GLX(glBindImageTexture)(GLuint(i), textures[i], 0, GL_FALSE, 0, i == 0 ? GL_READ_ONLY : GL_WRITE_ONLY,
                                        c.image);
            }
            GLX(glUseProgram)(program);
            // The local size is 1, so sixteen groups give one invocation for each texel.
            GLX(glDispatchCompute)(texels, 1, 1);
            seen.add("%s0x%x as %s: dispatch error 0x%x", qualifier.c_str(), c.texture, c.layout,
                     GLX(glGetError)());
            GLX(glBindBuffer)(GL_TEXTURE_BUFFER, buffers[1]);
            // Read as bytes, whatever the formats were. The order of texels is reversed but the
            // bytes within a texel are not: the row begins with the source's last texel, 35 11 48
            // 24, and ends with its first, 11 48 24 0.
            const auto* bytes = static_cast<const unsigned char*>(
                GLX(glMapBufferRange)(GL_TEXTURE_BUFFER, 0, texels * 4, GL_MAP_READ_BIT));
            std::string row;
            for (int i = 0; bytes != nullptr && i < texels * 4; ++i) {
                row += " " + std::to_string(bytes[i]);
            }
            seen.add("  written:%s", row.c_str());
            GLX(glUnmapBuffer)(GL_TEXTURE_BUFFER);
            seen.add("  read: error 0x%x", GLX(glGetError)());
            GLX(glDeleteTextures)(2, textures);
            GLX(glDeleteBuffers)(2, buffers);
            // The program is still current, so this only marks it. It is released when the next
            // round, or a later user, makes another program current.
            GLX(glDeleteProgram)(program);
        }
    }
}

// ---------------------------------------------------------------------------
// Image atomics on buffer images (integer adds and minima, a float
// exchange): sixteen invocations meet on four texels, each keeping what its
// atomic returned; the images and the returns are read back.

void imageAtomicsOnBufferImages(Gl& gl, Observations& seen)
{
    // The results do not depend on the order in which invocations run. Texel k of the sums
    // receives k+1, k+5, k+9 and k+13, giving 28, 32, 36 and 40. The minima end at 8, 7, 6 and 5.
    // The exchange uses a texel of its own for each invocation, so each returned value is the
    // starting 3.0; the returns of the adds and minima, which would depend on the order, are not
    // kept.
    const char* source = "#version 310 es\n#extension GL_OES_shader_image_atomic : require\n"
                         "#extension GL_EXT_texture_buffer : require\n"
                         "layout(local_size_x = 16) in;\n"
                         "layout(r32ui, binding = 0) coherent uniform highp uimageBuffer sums;\n"
                         "layout(r32i, binding = 1) coherent uniform highp iimageBuffer minima;\n"
                         "layout(r32f, binding = 2) coherent uniform highp imageBuffer swaps;\n"
                         "layout(std430, binding = 3) buffer Returns { highp float swapped[]; } returns;\n"
                         "void main() {\n"
                         "    int x = int(gl_GlobalInvocationID.x);\n"
                         "    imageAtomicAdd(sums, x % 4, uint(x + 1));\n"
                         "    imageAtomicMin(minima, x % 4, 20 - x);\n"
                         "    returns.swapped[x] = imageAtomicExchange(swaps, x, float(x) * 0.5);\n"
                         "}\n";
    const GLuint program = compute(gl, seen, source);
    // The position in this array is the image binding in the shader and the index of the buffer
    // and the texture. The fourth buffer has no texture, as it is the storage block at binding 3.
    const GLenum formats[3] = {GL_R32UI, GL_R32I, GL_R32F};
    GLuint buffers[4] = {};
    GLuint textures[3] = {};
    GLX(glGenBuffers)(4, buffers);
    GLX(glGenTextures)(3, textures);
    // A start value the shader never writes into the texel it replaces with it would be hard to
    // miss: the returns buffer is zeroed first, so 3.0 there can only come from the images.
    const float starts[16] = {3.0f, 3.0f, 3.0f, 3.0f, 3.0f, 3.0f, 3.0f, 3.0f,
                              3.0f, 3.0f, 3.0f, 3.0f, 3.0f, 3.0f, 3.0f, 3.0f};
    // Only the first four texels are used. They start above every candidate, the largest being 20,
    // so the minimum always comes from an invocation. The other twelve are zero and must stay so.
    const GLint firsts[16] = {100, 100, 100, 100};
    const GLuint zeros[16] = {};
    const void* contents[3] = {zeros, firsts, starts};
    for (int i = 0; i < 3; ++i) {
        GLX(glBindBuffer)(GL_TEXTURE_BUFFER, buffers[i]);
        // The three arrays all have sixteen elements of four bytes, so the size of one holds for
        // each. Changing the length of one of them means changing all.
        GLX(glBufferData)(GL_TEXTURE_BUFFER, sizeof zeros, contents[i], GL_DYNAMIC_COPY);
        GLX(glBindTexture)(GL_TEXTURE_BUFFER, textures[i]);
        GLX(glTexBufferEXT)(GL_TEXTURE_BUFFER, formats[i], buffers[i]);
        GLX(glBindImageTexture)(GLuint(i), textures[i], 0, GL_FALSE, 0, GL_READ_WRITE, formats[i]);
    }
    GLX(glBindBuffer)(GL_SHADER_STORAGE_BUFFER, buffers[3]);
    GLX(glBufferData)(GL_SHADER_STORAGE_BUFFER, sizeof zeros, zeros, GL_DYNAMIC_COPY);
    GLX(glBindBufferBase)(GL_SHADER_STORAGE_BUFFER, 3, buffers[3]);
    GLX(glUseProgram)(program);
    GLX(glDispatchCompute)(1, 1, 1);
    // The shader's writes go through images and a storage block and are then read through
    // mappings. Without the barrier the mapped contents would not be guaranteed to include them.
    GLX(glMemoryBarrier)(GL_ALL_BARRIER_BITS);
    seen.add("dispatch error 0x%x", GLX(glGetError)());
    const char* names[4] = {"sums", "minima", "swaps", "returns"};
    for (int i = 0; i < 4; ++i) {
        GLX(glBindBuffer)(GL_COPY_READ_BUFFER, buffers[i]);
        // The words are shown as unsigned integers for the float buffers too, so those are
        // compared bit for bit. The returned 3.0 appears as 1077936128.
        const auto* words = static_cast<const GLuint*>(
            GLX(glMapBufferRange)(GL_COPY_READ_BUFFER, 0, sizeof zeros, GL_MAP_READ_BIT));
        std::string row;
        for (int w = 0; words != nullptr && w < 16; ++w) {
            row += " " + std::to_string(words[w]);
        }
        seen.add("%s:%s", names[i], row.c_str());
        GLX(glUnmapBuffer)(GL_COPY_READ_BUFFER);
    }
    seen.add("read: error 0x%x", GLX(glGetError)());
    GLX(glDeleteTextures)(3, textures);
    GLX(glDeleteBuffers)(4, buffers);
    GLX(glDeleteProgram)(program);
}

// ---------------------------------------------------------------------------
// Transform feedback behind a stage that decides how many vertices are
// captured: a tessellation evaluation stage that makes three points of a
// four-vertex patch, a geometry stage that makes one point of a triangle.
// The buffer holds what the stage emits but less than the draw's count of
// vertices would fill; the draw, the count of captured primitives and the
// buffer's words are compared.

const char* const kFeedbackVertex = "#version 310 es\n"
                                    "in highp vec4 position;\n"
                                    "out highp vec4 v;\n"
                                    "void main() { v = position; gl_Position = position; }\n";
// The drawn colour plays no part in the result. The stage is there because a graphics program in
// ES needs a fragment shader to link.
const char* const kFeedbackFragment = "#version 310 es\n"
                                      "precision mediump float;\n"
                                      "out vec4 colour;\n"
                                      "void main() { colour = vec4(1.0); }\n";
// Hands all four vertices of the patch on. With the inner and the three outer levels at 1 the
// triangle is not subdivided, so the tessellator produces just its three corners.
const char* const kFeedbackControl = "#version 310 es\n"
                                     "#extension GL_EXT_tessellation_shader : require\n"
                                     "layout(vertices = 4) out;\n"
                                     "in highp vec4 v[];\n"
                                     "out highp vec4 c[];\n"
                                     "void main() {\n"
                                     "    c[gl_InvocationID] = v[gl_InvocationID];\n"
                                     "    gl_TessLevelInner[0] = 1.0;\n"
                                     "    gl_TessLevelOuter[0] = 1.0;\n"
                                     "    gl_TessLevelOuter[1] = 1.0;\n"
                                     "    gl_TessLevelOuter[2] = 1.0;\n"
                                     "}\n";
// With point_mode each corner becomes one point. The fourth control point is (5, 6, 0, 1), so the
// corner (1, 0, 0) is captured as 6, 6, 0, 2. Reading c[3] also shows that the vertex beyond the
// triangle's three got through.
const char* const kFeedbackEvaluation = "#version 310 es\n"
                                        "#extension GL_EXT_tessellation_shader : require\n"
                                        "layout(triangles, equal_spacing, ccw, point_mode) in;\n"
                                        "in highp vec4 c[];\n"
                                        "out highp vec4 captured;\n"
                                        "void main() {\n"
                                        "    captured = vec4(gl_TessCoord, 1.0) + c[3];\n"
                                        "    gl_Position = vec4(gl_TessCoord, 1.0);\n"
                                        "}\n";
// Uses all three input vertices, so the one captured point shows that the whole triangle arrived:
// the first three positions add up to (1.25, 7.5, 0, 3).
const char* const kFeedbackGeometry = "#version 310 es\n"
                                      "#extension GL_EXT_geometry_shader : require\n"
                                      "layout(triangles) in;\n"
                                      "layout(points, max_vertices = 1) out;\n"
                                      "in highp vec4 v[];\n"
                                      "out highp vec4 captured;\n"
                                      "void main() {\n"
                                      "    captured = v[0] + v[1] + v[2];\n"
                                      "    gl_Position = v[0];\n"
                                      "    EmitVertex();\n"
                                      "}\n";

void feedbackBehindEmittingStages(Gl& gl, Observations& seen)
{
    // Four vertices of four floats. The tessellation case draws all of them as one patch, the
    // geometry case the first three as one triangle. They are read from this array directly when
    // the draw is made, not from a buffer object.
    static const float positions[] = {0.25f, 0.5f, 0.0f, 1.0f, 2.0f, 3.0f, 0.0f, 1.0f,
                                      -1.0f, 4.0f, 0.0f, 1.0f, 5.0f, 6.0f, 0.0f, 1.0f};
    // The two numbers at the end of each case are what matters: vertices go into the draw and
    // capturedVertices come out. They are 4 and 3 for tessellation, 3 and 1 for geometry.
    const struct {
        const char* what;
        const char* control;    // with the evaluation stage, or null
        const char* geometry;   // or null
        GLenum drawMode;
        int vertices;
        int capturedVertices;   // what the buffer is made to hold
    } cases[] = {
        {"tessellation", kFeedbackControl, nullptr, GL_PATCHES, 4, 3},
        {"geometry", nullptr, kFeedbackGeometry, GL_TRIANGLES, 3, 1},
    };
    for (const auto& c : cases) {
        const GLuint program = GLX(glCreateProgram)();
        std::vector<std::pair<GLenum, const char*>> stages = {{GL_VERTEX_SHADER, kFeedbackVertex},
                                                             {GL_FRAGMENT_SHADER, kFeedbackFragment}};
        // The evaluation stage is added with the control stage, so a case with a control shader
        // always has both.
        if (c.control != nullptr) {
            stages.push_back({GL_TESS_CONTROL_SHADER_EXT, c.control});
            stages.push_back({GL_TESS_EVALUATION_SHADER_EXT, kFeedbackEvaluation});
        }
        if (c.geometry != nullptr) {
            stages.push_back({GL_GEOMETRY_SHADER_EXT, c.geometry});
        }
        for (const auto& stage : stages) {
            const GLuint shader = GLX(glCreateShader)(stage.first);
            GLX(glShaderSource)(shader, 1, &stage.second, nullptr);
            GLX(glCompileShader)(shader);
            GLX(glAttachShader)(program, shader);
            GLX(glDeleteShader)(shader);
        }
        const char* varying = "captured";
        // The varyings, like the attribute location below, take effect at the next link, so both
        // calls must come before it. The name refers to the output of the last stage before
        // rasterisation, which is the evaluation or the geometry shader here.
        GLX(glTransformFeedbackVaryings)(program, 1, &varying, GL_INTERLEAVED_ATTRIBS);
        GLX(glBindAttribLocation)(program, 0, "position");
        GLX(glLinkProgram)(program);
        GLint linked = 0;
        GLX(glGetProgramiv)(program, GL_LINK_STATUS, &linked);
        seen.add("%s: program linked %d", c.what, linked);

        GLuint buffer = 0;
        GLuint query = 0;
        GLX(glGenBuffers)(1, &buffer);
        GLX(glGenQueries)(1, &query);
        // For tessellation this is 12 floats, where the four drawn vertices would need 16. For
        // geometry it is 4, where three would need 12. A size check based on the draw's vertex
        // count would refuse both draws. The -7 marks any word the capture did not write.
        std::vector<float> fill(size_t(c.capturedVertices * 4), -7.0f);
        GLX(glBindBuffer)(GL_TRANSFORM_FEEDBACK_BUFFER, buffer);
        GLX(glBufferData)(GL_TRANSFORM_FEEDBACK_BUFFER, GLsizeiptr(fill.size() * sizeof(float)), fill.data(),
                          GL_DYNAMIC_READ);
        GLX(glBindBufferBase)(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer);
        GLX(glUseProgram)(program);
        // With no array buffer bound, the pointer in the next call means the application's own
        // memory and not an offset.
        GLX(glBindBuffer)(GL_ARRAY_BUFFER, 0);
        GLX(glVertexAttribPointer)(0, 4, GL_FLOAT, GL_FALSE, 0, positions);
        GLX(glEnableVertexAttribArray)(0);
        if (c.control != nullptr) {
            GLX(glPatchParameteriEXT)(GL_PATCH_VERTICES_EXT, 4);
        }
        GLX(glBeginQuery)(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, query);
        // The mode must match what the last stage emits, which is points in both cases, and not
        // the patches or triangles given to the draw.
        GLX(glBeginTransformFeedback)(GL_POINTS);
        GLX(glDrawArrays)(c.drawMode, 0, c.vertices);
        seen.add("%s draw: error 0x%x", c.what, GLX(glGetError)());
        // The capture has to end before the buffer is mapped, as it cannot be read while transform
        // feedback is still using it.
        GLX(glEndTransformFeedback)();
        GLX(glEndQuery)(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
        GLuint written = 0;
        // Asking for the result waits until it is available. The expected counts are 3 for the
        // patch and 1 for the triangle.
        GLX(glGetQueryObjectuiv)(query, GL_QUERY_RESULT, &written);
        seen.add("%s: %u primitives written, error 0x%x", c.what, written, GLX(glGetError)());
        const auto* words = static_cast<const float*>(GLX(glMapBufferRange)(
            GL_TRANSFORM_FEEDBACK_BUFFER, 0, GLsizeiptr(fill.size() * sizeof(float)), GL_MAP_READ_BIT));
        std::string row;
        for (size_t i = 0; words != nullptr && i < fill.size(); ++i) {
            row += " " + std::to_string(words[i]);
        }
        seen.add("%s captured:%s", c.what, row.c_str());
        GLX(glUnmapBuffer)(GL_TRANSFORM_FEEDBACK_BUFFER);
        GLX(glDisableVertexAttribArray)(0);
        // With no program current, the deletion below takes effect at once instead of waiting
        // until another program is used.
        GLX(glUseProgram)(0);
        GLX(glDeleteQueries)(1, &query);
        GLX(glDeleteBuffers)(1, &buffer);
        GLX(glDeleteProgram)(program);
        seen.add("%s done: error 0x%x", c.what, GLX(glGetError)());
    }
}

// ---------------------------------------------------------------------------
// Parameters of multisample textures: the sampler-state names are refused on
// both multisample targets through every setter form, a base level other
// than 0 as well, while 0 and the other texture state are taken; each call's
// error and the level and texture state read back afterwards are compared.

void multisampleTextureParameters(Gl& gl, Observations& seen)
{
    // The texture at each index is bound to the target of the same index. The first binding fixes
    // what kind of texture it is, and no storage is ever given to it.
    const GLenum targets[] = {GL_TEXTURE_2D_MULTISAMPLE, GL_TEXTURE_2D_MULTISAMPLE_ARRAY_OES};
    // The rows run from sampler state to texture state. The base level is tried with 1 first and 0
    // after it. The accepted rows leave values that differ from the initial ones, such as a
    // maximum level of 5 or green as the red swizzle, so the reading at the end shows whether they
    // were really stored.
    const struct {
        GLenum pname;
        GLint value;
    } settings[] = {
        {GL_TEXTURE_MIN_FILTER, GL_NEAREST},
        {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
        {GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},
        {GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT},
        {GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE},
        {GL_TEXTURE_MIN_LOD, 2},
        {GL_TEXTURE_MAX_LOD, 3},
        {GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE},
        {GL_TEXTURE_COMPARE_FUNC, GL_GREATER},
        {GL_TEXTURE_BASE_LEVEL, 1},
        {GL_TEXTURE_BASE_LEVEL, 0},
        {GL_TEXTURE_MAX_LEVEL, 5},
        {GL_TEXTURE_SWIZZLE_R, GL_GREEN},
        {GL_DEPTH_STENCIL_TEXTURE_MODE, GL_STENCIL_INDEX},
    };
    GLuint textures[2] = {};
    GLX(glGenTextures)(2, textures);
    for (int t = 0; t < 2; ++t) {
        GLX(glBindTexture)(targets[t], textures[t]);
        for (const auto& setting : settings) {
            // The settings are enum names and small numbers, which a float holds exactly, so the
            // float setters are given the same value as the integer ones.
            const GLfloat asFloat = GLfloat(setting.value);
            GLX(glTexParameteri)(targets[t], setting.pname, setting.value);
            // The error is fetched after each setter, because fetching it resets it. One query
            // after all four calls could not tell which form was refused.
            const GLenum byInt = GLX(glGetError)();
            GLX(glTexParameterf)(targets[t], setting.pname, asFloat);
            const GLenum byFloat = GLX(glGetError)();
            GLX(glTexParameteriv)(targets[t], setting.pname, &setting.value);
            const GLenum byInts = GLX(glGetError)();
            GLX(glTexParameterfv)(targets[t], setting.pname, &asFloat);
            const GLenum byFloats = GLX(glGetError)();
            seen.add("target 0x%x pname 0x%x = %d: errors 0x%x 0x%x 0x%x 0x%x", targets[t], setting.pname,
                     setting.value, byInt, byFloat, byInts, byFloats);
        }
        // The border colour has four components and so is set only through the vector forms, once
        // as floats and once as integers.
        const GLfloat border[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        const GLint borderInts[4] = {1, 2, 3, 4};
        GLX(glTexParameterfv)(targets[t], GL_TEXTURE_BORDER_COLOR_EXT, border);
        const GLenum byFloats = GLX(glGetError)();
        GLX(glTexParameterIivEXT)(targets[t], GL_TEXTURE_BORDER_COLOR_EXT, borderInts);
        seen.add("target 0x%x border colour: errors 0x%x 0x%x", targets[t], byFloats, GLX(glGetError)());
        // The level and texture state only: the two drivers answer different
        // initial sampler state for these targets, which is not at issue here.
        for (GLenum pname : {GL_TEXTURE_BASE_LEVEL, GL_TEXTURE_MAX_LEVEL, GL_TEXTURE_SWIZZLE_R,
                             GL_DEPTH_STENCIL_TEXTURE_MODE}) {
            // If the query is refused the -1 stays in place and is recorded next to the error.
            GLint value = -1;
            GLX(glGetTexParameteriv)(targets[t], pname, &value);
            seen.add("target 0x%x pname 0x%x reads %d, error 0x%x", targets[t], pname, value, GLX(glGetError)());
        }
    }
    GLX(glDeleteTextures)(2, textures);
}

// ---------------------------------------------------------------------------
// The indexed bindings of image units and buffer binding points read through
// the 32-bit and the 64-bit query: the names are the application's, in both
// widths, and an index past the units is refused by both.

void indexedBindingNames(Gl& gl, Observations& seen)
{
    // More names are generated than used. After the first texture and the first two buffers are
    // deleted, the names in use are no longer the first ones handed out, so a name taken from a
    // separate numbering is more likely to differ from the application's.
    GLuint textures[4] = {};
    GLuint buffers[6] = {};
    GLX(glGenTextures)(4, textures);
    GLX(glGenBuffers)(6, buffers);
    GLX(glDeleteTextures)(1, &textures[0]);
    GLX(glDeleteBuffers)(2, &buffers[0]);
    GLX(glBindTexture)(GL_TEXTURE_2D_ARRAY, textures[3]);
    // Two levels and three layers make it possible to bind something other than level 0 and layer
    // 0. The immutable storage is required for an image binding in ES.
    GLX(glTexStorage3D)(GL_TEXTURE_2D_ARRAY, 2, GL_R32UI, 4, 4, 3);
    // Unit, level and layer are all different from zero, and access and format are not the initial
    // ones. An answer taken from an untouched unit would therefore not match.
    GLX(glBindImageTexture)(1, textures[3], 1, GL_FALSE, 2, GL_WRITE_ONLY, GL_R32UI);
    // Each binding target has a different buffer, so mixed up targets would show as a wrong name.
    const struct {
        GLenum target;
        GLuint index;
        GLuint buffer;
    } bindings[] = {{GL_UNIFORM_BUFFER, 2, buffers[5]},
                    {GL_SHADER_STORAGE_BUFFER, 1, buffers[3]},
                    {GL_ATOMIC_COUNTER_BUFFER, 0, buffers[4]},
                    {GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffers[2]}};
    for (const auto& b : bindings) {
        // The buffer is bound to the generic point first so that glBufferData has something to act
        // on. The indexed binding is made once the 64 bytes exist.
        GLX(glBindBuffer)(b.target, b.buffer);
        GLX(glBufferData)(b.target, 64, nullptr, GL_DYNAMIC_DRAW);
        GLX(glBindBufferBase)(b.target, b.index, b.buffer);
    }
    seen.add("bound: error 0x%x", GLX(glGetError)());
    // Image unit 0 was never bound and should answer 0 as its name, while index 1000 is the one
    // meant to lie past the units.
    const struct {
        GLenum pname;
        GLuint index;
    } queries[] = {{GL_IMAGE_BINDING_NAME, 1},          {GL_IMAGE_BINDING_LEVEL, 1},
                   {GL_IMAGE_BINDING_LAYERED, 1},       {GL_IMAGE_BINDING_LAYER, 1},
                   {GL_IMAGE_BINDING_ACCESS, 1},        {GL_IMAGE_BINDING_FORMAT, 1},
                   {GL_IMAGE_BINDING_NAME, 0},          {GL_UNIFORM_BUFFER_BINDING, 2},
                   {GL_SHADER_STORAGE_BUFFER_BINDING, 1}, {GL_ATOMIC_COUNTER_BUFFER_BINDING, 0},
                   {GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, 0}, {GL_IMAGE_BINDING_NAME, 1000}};
    for (const auto& q : queries) {
        // Both results start at -5, which no binding can have. A refused query writes nothing, so
        // -5 in the record means that the call left the variable alone.
        GLint narrow = -5;
        GLint64 wide = -5;
        GLX(glGetIntegeri_v)(q.pname, q.index, &narrow);
        const GLenum narrowError = GLX(glGetError)();
        GLX(glGetInteger64i_v)(q.pname, q.index, &wide);
        seen.add("pname 0x%x index %u: %d error 0x%x, 64-bit %lld error 0x%x", q.pname, q.index, narrow, narrowError,
                 static_cast<long long>(wide), GLX(glGetError)());
    }
    // Records the generated names themselves, so that the answers above can be read against them
    // when a comparison fails.
    seen.add("names: texture %u, buffers %u %u %u %u", textures[3], buffers[2], buffers[3], buffers[4], buffers[5]);
    // Deletes what is left: textures 1 to 3, of which only the last was bound, and buffers 2 to 5.
    GLX(glDeleteTextures)(3, &textures[1]);
    GLX(glDeleteBuffers)(4, &buffers[2]);
}

// ---------------------------------------------------------------------------
// Every ES 3.1 state value is readable through each of the four getters, the
// others' answers being the integer one converted. The limits themselves are
// the implementation's, so only the errors and the agreement are compared.

void limitsThroughEveryGetter(Gl& gl, Observations& seen)
{
// Pairs the value with its own spelling. The # operator takes the argument before it is expanded,
// so the text stays the GL name although that name is itself a macro.
#define PNAME(name) {name, #name}
    const struct {
        GLenum pname;
        const char* name;
    } pnames[] = {
        PNAME(GL_MAX_FRAMEBUFFER_WIDTH), PNAME(GL_MAX_FRAMEBUFFER_HEIGHT), PNAME(GL_MAX_FRAMEBUFFER_SAMPLES),
        PNAME(GL_MAX_SAMPLE_MASK_WORDS), PNAME(GL_MAX_COLOR_TEXTURE_SAMPLES), PNAME(GL_MAX_DEPTH_TEXTURE_SAMPLES),
        PNAME(GL_MAX_INTEGER_SAMPLES), PNAME(GL_MAX_UNIFORM_LOCATIONS), PNAME(GL_MAX_VERTEX_ATTRIB_RELATIVE_OFFSET),
        PNAME(GL_MAX_VERTEX_ATTRIB_BINDINGS), PNAME(GL_MAX_VERTEX_ATTRIB_STRIDE),
        PNAME(GL_MAX_COMPUTE_UNIFORM_BLOCKS), PNAME(GL_MAX_COMPUTE_TEXTURE_IMAGE_UNITS),
        PNAME(GL_MAX_COMPUTE_IMAGE_UNIFORMS), PNAME(GL_MAX_COMPUTE_SHARED_MEMORY_SIZE),
        PNAME(GL_MAX_COMPUTE_UNIFORM_COMPONENTS), PNAME(GL_MAX_COMPUTE_ATOMIC_COUNTER_BUFFERS),
        PNAME(GL_MAX_COMPUTE_ATOMIC_COUNTERS), PNAME(GL_MAX_COMBINED_COMPUTE_UNIFORM_COMPONENTS),
        PNAME(GL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS), PNAME(GL_MAX_COMPUTE_SHADER_STORAGE_BLOCKS),
        PNAME(GL_MAX_VERTEX_ATOMIC_COUNTER_BUFFERS), PNAME(GL_MAX_FRAGMENT_ATOMIC_COUNTER_BUFFERS),
        PNAME(GL_MAX_COMBINED_ATOMIC_COUNTER_BUFFERS), PNAME(GL_MAX_VERTEX_ATOMIC_COUNTERS),
        PNAME(GL_MAX_FRAGMENT_ATOMIC_COUNTERS), PNAME(GL_MAX_COMBINED_ATOMIC_COUNTERS),
        PNAME(GL_MAX_ATOMIC_COUNTER_BUFFER_SIZE), PNAME(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS),
        PNAME(GL_MAX_VERTEX_IMAGE_UNIFORMS), PNAME(GL_MAX_FRAGMENT_IMAGE_UNIFORMS),
        PNAME(GL_MAX_COMBINED_IMAGE_UNIFORMS), PNAME(GL_MAX_IMAGE_UNITS),
        PNAME(GL_MAX_COMBINED_SHADER_OUTPUT_RESOURCES), PNAME(GL_MAX_VERTEX_SHADER_STORAGE_BLOCKS),
        PNAME(GL_MAX_FRAGMENT_SHADER_STORAGE_BLOCKS), PNAME(GL_MAX_COMBINED_SHADER_STORAGE_BLOCKS),
        PNAME(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), PNAME(GL_MAX_SHADER_STORAGE_BLOCK_SIZE),
        PNAME(GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT), PNAME(GL_MIN_PROGRAM_TEXTURE_GATHER_OFFSET),
        PNAME(GL_MAX_PROGRAM_TEXTURE_GATHER_OFFSET), PNAME(GL_DRAW_INDIRECT_BUFFER_BINDING),
        PNAME(GL_DISPATCH_INDIRECT_BUFFER_BINDING), PNAME(GL_SHADER_STORAGE_BUFFER_BINDING),
        PNAME(GL_ATOMIC_COUNTER_BUFFER_BINDING), PNAME(GL_PROGRAM_PIPELINE_BINDING),
        PNAME(GL_TEXTURE_BINDING_2D_MULTISAMPLE),
    };
#undef PNAME
    // Takes away any error still pending, so that the first one recorded below belongs to the
    // first query.
    while (GLX(glGetError)() != GL_NO_ERROR) {
    }
    for (const auto& p : pnames) {
        // The integer answer is the reference for the other three. It starts at 0 while the others
        // start at 7 or -7, so a getter that writes nothing does not agree with a refused integer
        // query by accident.
        GLint integer = 0;
        GLX(glGetIntegerv)(p.pname, &integer);
        seen.add("%s glGetIntegerv error 0x%x", p.name, GLX(glGetError)());
        GLboolean boolean = 7;
        GLX(glGetBooleanv)(p.pname, &boolean);
        const GLenum booleanError = GLX(glGetError)();
        // Any value other than zero has to read as GL_TRUE, negative ones included: a texture
        // gather offset of -8 is true.
        seen.add("%s glGetBooleanv error 0x%x agrees %d", p.name, booleanError,
                 int(boolean == (integer != 0 ? GL_TRUE : GL_FALSE)));
        GLfloat real = -7.0f;
        GLX(glGetFloatv)(p.pname, &real);
        const GLenum realError = GLX(glGetError)();
        // The reference is converted to float before the comparison. A large limit such as
        // 2147483647 has no exact float and would otherwise look like a disagreement although it
        // was only rounded.
        seen.add("%s glGetFloatv error 0x%x agrees %d", p.name, realError, int(real == GLfloat(integer)));
        GLint64 wide = -7;
        GLX(glGetInteger64v)(p.pname, &wide);
        const GLenum wideError = GLX(glGetError)();
        seen.add("%s glGetInteger64v error 0x%x agrees %d", p.name, wideError, int(wide == GLint64(integer)));
    }
}

// ---------------------------------------------------------------------------
// The indirect draws need a named vertex array: the same buffers and
// attribute, set on the default one, are refused by both forms, and drawn once
// a named one holds them.

void indirectDrawsNeedANamedVertexArray(Gl& gl, Observations& seen)
{
    const GLuint program = nativeoracle::buildProgram(gl, seen, kQuad310,
                                                      "#version 310 es\n"
                                                      "out mediump vec4 colour;\n"
                                                      "void main() { colour = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    GLX(glUseProgram)(program);
    // Two triangles as a strip that cover the whole viewport, so each pixel read back shows
    // whether the draw took place.
    static const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    static const GLushort indices[] = {0, 1, 2, 3};
    // Arrays: count, instances, first, reserved; elements: count, instances,
    // first index, base vertex, reserved.
    static const GLuint commands[] = {4, 1, 0, 0, 4, 1, 0, 0, 0};
    GLuint buffers[3] = {};
    GLX(glGenBuffers)(3, buffers);
    // This binding belongs to the context and not to the vertex array, so it is set once and holds
    // for both rounds below.
    GLX(glBindBuffer)(GL_DRAW_INDIRECT_BUFFER, buffers[2]);
    GLX(glBufferData)(GL_DRAW_INDIRECT_BUFFER, sizeof commands, commands, GL_STATIC_DRAW);
    GLuint vertexArray = 0;
    GLX(glGenVertexArrays)(1, &vertexArray);
    GLX(glViewport)(0, 0, 4, 4);
    // Attributes and the element buffer binding are vertex array state, so they are set again
    // after each binding of an array. The same two buffers are refilled with the same data, which
    // leaves the kind of vertex array as the only difference between the rounds.
    for (GLuint bound : {0u, vertexArray}) {
        GLX(glBindVertexArray)(bound);
        GLX(glBindBuffer)(GL_ARRAY_BUFFER, buffers[0]);
        GLX(glBufferData)(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        GLX(glVertexAttribPointer)(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        GLX(glEnableVertexAttribArray)(0);
        GLX(glBindBuffer)(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        GLX(glBufferData)(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
        seen.add("vertex array %s set up: error 0x%x", bound ? "named" : "default", GLX(glGetError)());
        // A refused draw leaves the opaque black of this clear, a drawn quad turns every pixel
        // green.
        GLX(glClearColor)(0.0f, 0.0f, 0.0f, 1.0f);
        GLX(glClear)(GL_COLOR_BUFFER_BIT);
        // The null pointer is an offset into the bound indirect buffer, where the command for
        // arrays starts at byte 0.
        GLX(glDrawArraysIndirect)(GL_TRIANGLE_STRIP, nullptr);
        seen.add("vertex array %s, arrays: error 0x%x", bound ? "named" : "default", GLX(glGetError)());
        nativeoracle::readBlock(gl, seen, "after the arrays draw", 4, 4);
        // Clears again, so that green left by the arrays draw cannot pass for the result of the
        // elements draw.
        GLX(glClear)(GL_COLOR_BUFFER_BIT);
        // The command for elements follows the four words of the one for arrays, so it starts at
        // byte 4 * 4 = 16.
        GLX(glDrawElementsIndirect)(GL_TRIANGLE_STRIP, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(16));
        seen.add("vertex array %s, elements: error 0x%x", bound ? "named" : "default", GLX(glGetError)());
        nativeoracle::readBlock(gl, seen, "after the elements draw", 4, 4);
    }
    GLX(glBindVertexArray)(0);
    GLX(glDeleteVertexArrays)(1, &vertexArray);
    GLX(glDeleteBuffers)(3, buffers);
}

// ---------------------------------------------------------------------------
// GL_COMPUTE_WORK_GROUP_SIZE of programs that have no linked compute stage
// is refused and writes nothing; a linked compute program answers its sizes.

void workGroupSizeOfEveryKindOfProgram(Gl& gl, Observations& seen)
{
    const GLuint graphics = nativeoracle::buildProgram(gl, seen, kQuad310,
                                                       "#version 310 es\n"
                                                       "out mediump vec4 colour;\n"
                                                       "void main() { colour = vec4(1.0); }\n");
    // Three different sizes, so a wrong order of the components would show. The expected answer is
    // 4 2 3.
    const GLuint computing = compute(gl, seen,
                                     "#version 310 es\n"
                                     "layout(local_size_x = 4, local_size_y = 2, local_size_z = 3) in;\n"
                                     "void main() {}\n");
    // The call to an undeclared function keeps the shader from compiling, so the program has a
    // compute shader attached but is not linked.
    const GLuint broken = compute(gl, seen,
                                  "#version 310 es\n"
                                  "layout(local_size_x = 4) in;\n"
                                  "void main() { undefinedFunction(); }\n");
    // This program gets neither shaders nor a link, while the next one is linked without any
    // shaders.
    const GLuint neverLinked = GLX(glCreateProgram)();
    const GLuint empty = GLX(glCreateProgram)();
    GLX(glLinkProgram)(empty);
    // The setup includes a link that is not expected to succeed. Pending errors are fetched here
    // so that none of them is counted against the first query.
    while (GLX(glGetError)() != GL_NO_ERROR) {
    }
    const struct {
        const char* what;
        GLuint program;
    } programs[] = {{"linked compute", computing}, {"vertex and fragment", graphics}, {"failed compute", broken},
                    {"never linked", neverLinked}, {"linked empty", empty}};
    for (const auto& p : programs) {
        // Refused queries must leave all three values at -1.
        GLint size[3] = {-1, -1, -1};
        GLX(glGetProgramiv)(p.program, GL_COMPUTE_WORK_GROUP_SIZE, size);
        seen.add("%s: error 0x%x, size %d %d %d", p.what, GLX(glGetError)(), size[0], size[1], size[2]);
        GLX(glDeleteProgram)(p.program);
    }
}

} // namespace

TEST(Es31FeaturesAgainstNative, HelperInvocationReadByAFragmentShader)
{
    nativeoracle::expectSameAsNative(31, helperInvocationRead, {0, false, {}, {"linked 0"}});
}

TEST(Es31FeaturesAgainstNative, DepthStencilTextureSampledInBothModes)
{
    nativeoracle::expectSameAsNative(31, stencilTexturing, {0, false, {}, {"linked 0"}});
}

TEST(Es31FeaturesAgainstNative, AtomicsAndStoresOverDispatchesReadBack)
{
    nativeoracle::expectSameAsNative(31, atomicsOverDispatches, {0, false, {}, {"linked 0"}});
}

TEST(Es31FeaturesAgainstNative, TexturesDeletedWhileAttached)
{
    nativeoracle::expectSameAsNative(31, texturesDeletedWhileAttached, {0, false, {}, {"linked 0"}});
}

TEST(Es31FeaturesAgainstNative, BufferTexturesWrittenThroughReinterpretingImages)
{
    // One run goes through ten programs, five format pairs with and without restrict, and each of
    // them records its own link result.
    nativeoracle::expectSameAsNative(31, bufferTexturesReinterpreted, {0, false, {}, {"linked 0"}});
}

TEST(Es31FeaturesAgainstNative, ImageAtomicsOnBufferImages)
{
    nativeoracle::expectSameAsNative(31, imageAtomicsOnBufferImages, {0, false, {}, {"linked 0"}});
}

TEST(Es31FeaturesAgainstNative, FeedbackBehindTessellationAndGeometryStages)
{
    nativeoracle::expectSameAsNative(31, feedbackBehindEmittingStages, {0, false, {}, {"linked 0"}});
}

TEST(Es31FeaturesAgainstNative, MultisampleTextureParametersRefusedAsSamplerState)
{
    // No program is built in this function, so there is no link result to name and the options
    // stay empty.
    nativeoracle::expectSameAsNative(31, multisampleTextureParameters, {});
}

TEST(Es31FeaturesAgainstNative, IndexedBindingNamesInBothWidths)
{
    nativeoracle::expectSameAsNative(31, indexedBindingNames, {});
}

TEST(Es31FeaturesAgainstNative, LimitsReadableThroughEveryGetter)
{
    nativeoracle::expectSameAsNative(31, limitsThroughEveryGetter, {});
}

TEST(Es31FeaturesAgainstNative, IndirectDrawsNeedANamedVertexArray)
{
    nativeoracle::expectSameAsNative(31, indirectDrawsNeedANamedVertexArray, {0, false, {}, {"linked 0"}});
}

TEST(Es31FeaturesAgainstNative, WorkGroupSizeOnlyOfALinkedComputeProgram)
{
    // Unlike the other tests that build programs, this one does not pass "linked 0", because one
    // of its compute programs fails to link on purpose and records exactly that text.
    nativeoracle::expectSameAsNative(31, workGroupSizeOfEveryKindOfProgram, {});
}
