// The OpenGL ES 3.1 entry points through the library's wrappers on real
// contexts under X: compute work read back after barriers, indirect draws,
// image stores, program interface queries, pipelines of separate programs,
// and the errors the library reports before the desktop driver is asked.
#include "gles3x_proxy/gles3x_proxy.h"

#include "../api/FrameTestSupport.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/IBufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/ISharedContext.h"
#include "gles/IVertexArrayObject.h"
#include "gles3x_proxy/GLES32Api.h"

#include <GLES3/gl32.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using frametest::RecordingContext;
using Pixel = std::array<unsigned char, 4>;

// Each invocation writes to the element that matches its own index, so a dispatch of n groups
// fills the first 4n elements. The value index * 3 + 7 is never zero, which tells a written
// element from a cleared one: element 0 holds 7 and element 5 holds 22. The array has no size of
// its own; its length follows from the buffer range bound at binding 0.
const char* const COMPUTE_SSBO = R"(#version 310 es
layout(local_size_x = 4) in;
layout(std430, binding = 0) buffer Out { uint values[]; };
void main() { values[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x * 3u + 7u; })";

// One invocation per texel, with the position coded in red and green. On a 4x4 image, texel (3, 2)
// gets 0.75 and 0.5, which rgba8 stores as 191 and 128. A swapped axis or a wrong offset would
// therefore show up in the pixel read back.
const char* const COMPUTE_IMAGE = R"(#version 310 es
layout(local_size_x = 1, local_size_y = 1) in;
layout(rgba8, binding = 0) writeonly uniform highp image2D target;
void main()
{
    ivec2 at = ivec2(gl_GlobalInvocationID.xy);
    imageStore(target, at, vec4(float(at.x) / 4.0, float(at.y) / 4.0, 1.0, 1.0));
})";

const char* const VERTEX_PLAIN = R"(#version 310 es
layout(location = 0) in vec4 position;
void main() { gl_Position = position; })";

// The colour comes from a uniform alone and the stage has no inputs. The drawing tests change the
// uniform between draws to tell one draw from the next, and the pipeline test depends on the
// absence of inputs when it validates.
const char* const FRAGMENT_UNIFORM = R"(#version 310 es
precision mediump float;
uniform vec4 colour;
layout(location = 0) out vec4 fragment;
void main() { fragment = colour; })";

// Redeclares the gl_PerVertex output block because this stage is linked alone into a separable
// program, with no fragment stage beside it at link time.
const char* const VERTEX_SEPARATE = R"(#version 310 es
layout(location = 0) in vec4 position;
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = position; })";

// Shaped for the interface queries: two attributes, one with an explicit location of 3, and two
// uniforms that are really used. Reading scale[2], the last element, keeps the active array size
// at 3; a lower index could let the linker report a smaller one.
const char* const VERTEX_QUERIES = R"(#version 310 es
layout(location = 0) in vec4 position;
layout(location = 3) in vec2 texcoord;
uniform mat4 transform;
uniform float scale[3];
out vec2 passed;
void main() { passed = texcoord * scale[2]; gl_Position = transform * position; })";

// Multiplying by tint keeps that uniform active. Without the use, the linker could drop it and the
// count of three active uniforms in the query test would fail.
const char* const FRAGMENT_QUERIES = R"(#version 310 es
precision mediump float;
in vec2 passed;
uniform vec4 tint;
layout(location = 0) out vec4 fragment;
void main() { fragment = vec4(passed, 0.0, 1.0) * tint; })";

// Each test runs on a 3.1 context of its own, so object names, bindings and pending errors do not
// carry over from one test to the next. The helpers act on the current context and leave their
// bindings in place for the test that called them.
class Es31Real : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the context is created, so that whatever looks up the path from then on finds
        // the test directory. The final 1 replaces a value already in the environment.
        setenv("VORN_EMULATOR_COMPILER_MANAGER_PATH", VORN_TEST_COMPILER_MANAGER_DIR, 1);
        context.reset(new RecordingContext(nullptr, 3, 1));
        ASSERT_TRUE(context->ok());
        // An error left over from context creation would otherwise be blamed on the first check of
        // a test. The ASSERT in SetUp also keeps the test body from running.
        ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    }
    void TearDown() override { context.reset(); }

    static gles::IGlesContext& ctx() { return RecordingContext::current(); }

    // Compiles one stage and returns its name even when compilation failed. The failed EXPECT then
    // prints the info log and the test goes on, so a link error further down may be only a
    // consequence of this one.
    GLuint shader(GLenum type, const char* text)
    {
        const GLuint name = GLES::glCreateShader(type);
        GLES::glShaderSource(name, 1, &text, nullptr);
        GLES::glCompileShader(name);
        GLint status = 0;
        GLES::glGetShaderiv(name, GL_COMPILE_STATUS, &status);
        char log[1024] = {};
        GLES::glGetShaderInfoLog(name, sizeof log, nullptr, log);
        EXPECT_EQ(1, status) << log;
        return name;
    }
    GLuint program(std::initializer_list<std::pair<GLenum, const char*>> stages, bool separable = false)
    {
        const GLuint name = GLES::glCreateProgram();
        if (separable) {
            // The separable flag is taken into account by the next link, so it has to be set
            // before glLinkProgram.
            GLES::glProgramParameteri(name, GL_PROGRAM_SEPARABLE, GL_TRUE);
        }
        for (const auto& stage : stages) {
            const GLuint s = shader(stage.first, stage.second);
            GLES::glAttachShader(name, s);
            // Deleting an attached shader merely marks it: it lives on until the program lets go
            // of it. The caller thus has just the program name to look after.
            GLES::glDeleteShader(s);
        }
        GLES::glLinkProgram(name);
        GLint status = 0;
        GLES::glGetProgramiv(name, GL_LINK_STATUS, &status);
        char log[1024] = {};
        GLES::glGetProgramInfoLog(name, sizeof log, nullptr, log);
        EXPECT_EQ(1, status) << log;
        return name;
    }
    // Reads one texel of the framebuffer bound for reading, counted from the lower left corner. An
    // error from glReadPixels stays pending for the caller's next glGetError, and the result is
    // then all zeros, alpha included, which matches none of the expected colours.
    static Pixel pixel(int x, int y)
    {
        Pixel out{};
        GLES::glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }
    // A full-viewport quad in a vertex array of its own, at attribute 0.
    GLuint quad()
    {
        // Corners in triangle strip order, two floats each. The shader's vec4 input gets z = 0 and
        // w = 1 filled in, so the strip covers clip space from -1 to 1 on both axes.
        static const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        GLuint vao = 0;
        GLuint vbo = 0;
        GLES::glGenVertexArrays(1, &vao);
        GLES::glBindVertexArray(vao);
        GLES::glGenBuffers(1, &vbo);
        GLES::glBindBuffer(GL_ARRAY_BUFFER, vbo);
        GLES::glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        GLES::glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        GLES::glEnableVertexAttribArray(0);
        // The new vertex array and its buffer are still bound on return, and the callers draw
        // without binding them again. The buffer's name is not handed back; it stays reachable
        // through attribute 0 of this vertex array.
        return vao;
    }
    // Looks at the library's own copy of a buffer's contents, found by its GLES name, and not at
    // the desktop driver's buffer. The difference between the two is what the compute tests check.
    // The result is null for a name without a buffer object; the callers pass buffers already
    // given data and copy from the pointer at once.
    static const char* emulatedStore(GLuint buffer)
    {
        auto object = ctx().getSharedContext()->getBufferObject(buffer);
        return object ? object->getData() : nullptr;
    }

    std::unique_ptr<RecordingContext> context;
};

TEST_F(Es31Real, ComputeShaderWritesReachTheEmulatedStoreOnlyAfterABufferUpdateBarrier)
{
    const GLuint compute = program({{GL_COMPUTE_SHADER, COMPUTE_SSBO}});
    // Twelve elements, 48 bytes, all zero. The smallest value the shader writes is 7, so a zero in
    // the store means that the result has not arrived there.
    std::vector<GLuint> zeros(12, 0);
    GLuint ssbo = 0;
    GLES::glGenBuffers(1, &ssbo);
    GLES::glBindBuffer(GL_SHADER_STORAGE_BUFFER, ssbo);
    GLES::glBufferData(GL_SHADER_STORAGE_BUFFER, 48, zeros.data(), GL_DYNAMIC_COPY);
    // The application binds a range; the read-back must leave it as it was.
    GLES::glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 0, ssbo, 0, 32);
    GLES::glUseProgram(compute);
    // Two groups of four invocations write elements 0 to 7, which is exactly the 32 bytes bound
    // above.
    GLES::glDispatchCompute(2, 1, 1);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());

    // This barrier orders shader accesses to storage buffers but does not ask for buffer contents
    // to be brought back. Element 1 would be 1 * 3 + 7 = 10 if the library had copied the data
    // anyway.
    GLES::glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
    GLuint seen[8];
    std::memcpy(seen, emulatedStore(ssbo), sizeof seen);
    EXPECT_EQ(0u, seen[1]) << "no GL_BUFFER_UPDATE_BARRIER_BIT: the store is left alone";

    // With this bit the library reads the desktop buffer back into its own store. Element 7, the
    // last one written, becomes 7 * 3 + 7 = 28.
    GLES::glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    std::memcpy(seen, emulatedStore(ssbo), sizeof seen);
    for (GLuint i = 0; i < 8; ++i) {
        EXPECT_EQ(i * 3 + 7, seen[i]) << i;
    }

    // These queries go to the desktop driver directly. They show the bindings as the driver has
    // them after the read-back, which a query through the wrappers might answer from the library's
    // own records.
    auto gl = ctx().getGLFunctionProxy();
    GLint64 start = -1;
    GLint64 size = -1;
    GLint bound = 0;
    gl->glGetInteger64i_v(GL_SHADER_STORAGE_BUFFER_START, 0, &start);
    gl->glGetInteger64i_v(GL_SHADER_STORAGE_BUFFER_SIZE, 0, &size);
    gl->glGetIntegerv(GL_SHADER_STORAGE_BUFFER_BINDING, &bound);
    EXPECT_EQ(0, start);
    EXPECT_EQ(32, size) << "the desktop range binding survives the read-back";
    // GLES buffer names and desktop names are separate, so the name has to be translated before it
    // is compared with the driver's answer.
    EXPECT_EQ(GLint(ctx().getBufferObjectGLId(ssbo)), bound) << "the generic binding is restored";

    // Through GL_ALL_BARRIER_BITS and the by-region form alike.
    GLES::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, ssbo);
    // Three groups write twelve elements, or 48 bytes. The range bound earlier ended after eight,
    // which is why the whole buffer has just been bound in its place.
    GLES::glDispatchCompute(3, 1, 1);
    GLES::glMemoryBarrierByRegion(GL_ALL_BARRIER_BITS & ~GLbitfield(GL_BUFFER_UPDATE_BARRIER_BIT) & 0x3FEF);
    std::memcpy(seen, emulatedStore(ssbo), sizeof seen);
    GLES::glMemoryBarrier(GL_ALL_BARRIER_BITS);
    GLuint all[12];
    std::memcpy(all, emulatedStore(ssbo), sizeof all);
    // Element 10 lies beyond the eight elements of the first dispatch, so its value of 37 can come
    // only from the second dispatch and the read-back after it.
    EXPECT_EQ(10u * 3 + 7, all[10]);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
}

TEST_F(Es31Real, DispatchComputeIndirectReadsItsRecordFromTheBoundBuffer)
{
    const GLuint compute = program({{GL_COMPUTE_SHADER, COMPUTE_SSBO}});
    // Sixteen elements, of which the valid dispatch fills twelve. The four left over show that no
    // more groups ran than the record asks for.
    std::vector<GLuint> zeros(16, 0);
    GLuint buffers[2];
    GLES::glGenBuffers(2, buffers);
    GLES::glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffers[0]);
    GLES::glBufferData(GL_SHADER_STORAGE_BUFFER, 64, zeros.data(), GL_DYNAMIC_COPY);
    GLES::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, buffers[0]);
    // The real record is {3, 1, 1} and starts at byte 4. The 99 in front is padding: a dispatch
    // that ignored the offset would take it as the group count in x.
    const GLuint record[4] = {99, 3, 1, 1};
    GLES::glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, buffers[1]);
    GLES::glBufferData(GL_DISPATCH_INDIRECT_BUFFER, sizeof record, record, GL_STATIC_DRAW);
    GLES::glUseProgram(compute);

    GLES::glDispatchComputeIndirect(8);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "12 bytes from 8 do not fit in 16";
    // A negative offset is an invalid value, unlike the range error above, where the offset itself
    // was acceptable but the record ran past the end.
    GLES::glDispatchComputeIndirect(-3);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError());
    // The record occupies bytes 4 to 15, so it ends exactly at the end of the 16-byte buffer; this
    // is the last offset that fits.
    GLES::glDispatchComputeIndirect(4);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    GLES::glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    GLuint seen[16];
    std::memcpy(seen, emulatedStore(buffers[0]), sizeof seen);
    // Three groups of four invocations end at element 11, which holds 40; element 12 was never
    // reached.
    EXPECT_EQ(11u * 3 + 7, seen[11]);
    EXPECT_EQ(0u, seen[12]) << "three groups of four";

    // Offset 0 would be fine with a buffer bound, so the missing buffer is what causes the error.
    GLES::glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
    GLES::glDispatchComputeIndirect(0);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError());
}

TEST_F(Es31Real, DispatchRefusesCountsAtTheLimitAndBadBarrierBits)
{
    GLint limit = 0;
    GLES::glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, 1, &limit);
    ASSERT_GT(limit, 0);
    // The limit is exclusive here: for index 1, the y dimension, a count equal to the reported
    // maximum is already refused. No program is in use either, yet the error is GL_INVALID_VALUE,
    // so the counts are checked before the call reaches the driver's program check.
    GLES::glDispatchCompute(1, GLuint(limit), 1);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError());
    GLES::glDispatchCompute(1, 1, 1);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "no program: the driver's error";

    // Each value is a single bit that names no ES 3.1 barrier. glGetError clears the flag on each
    // pass, so one refusal cannot stand in for the next.
    for (GLbitfield bad : {GLbitfield(0x10), GLbitfield(0x4000), GLbitfield(0x80000000)}) {
        GLES::glMemoryBarrier(bad);
        EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError()) << bad;
    }
    // An empty mask contains no unknown bit and is accepted.
    GLES::glMemoryBarrier(0);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
}

TEST_F(Es31Real, IndirectDrawsTakeTheirCommandsFromTheBuffer)
{
    const GLuint draw = program({{GL_VERTEX_SHADER, VERTEX_PLAIN}, {GL_FRAGMENT_SHADER, FRAGMENT_UNIFORM}});
    GLES::glUseProgram(draw);
    GLES::glUniform4f(GLES::glGetUniformLocation(draw, "colour"), 0, 1, 0, 1);
    // Created before the failing call below, so that a vertex array with a buffer behind its
    // attribute is bound and the missing indirect record is the remaining reason for the error.
    const GLuint vao = quad();

    GLES::glDrawArraysIndirect(GL_TRIANGLE_STRIP, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "no buffer and no client record";

    // count, instances, first, base instance: the first call draws nothing.
    const GLuint commands[8] = {0, 1, 0, 0, 4, 1, 0, 0};
    GLuint indirect = 0;
    GLES::glGenBuffers(1, &indirect);
    GLES::glBindBuffer(GL_DRAW_INDIRECT_BUFFER, indirect);
    GLES::glBufferData(GL_DRAW_INDIRECT_BUFFER, sizeof commands, commands, GL_STATIC_DRAW);
    GLES::glClearColor(0, 0, 0, 1);
    GLES::glClear(GL_COLOR_BUFFER_BIT);
    // With a buffer bound, the pointer is a byte offset and null means the first record. Its count
    // is 0, so the pixel keeps the clear colour.
    GLES::glDrawArraysIndirect(GL_TRIANGLE_STRIP, nullptr);
    EXPECT_EQ((Pixel{0, 0, 0, 255}), pixel(4, 4));
    // A record is four 4-byte values, so the second one starts at byte 16. It draws the four
    // corners of the quad.
    GLES::glDrawArraysIndirect(GL_TRIANGLE_STRIP, reinterpret_cast<const void*>(16));
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EXPECT_EQ((Pixel{0, 255, 0, 255}), pixel(4, 4));

    // Elements: count, instances, first index, base vertex, base instance.
    const GLushort indices[4] = {0, 1, 2, 3};
    GLuint elements = 0;
    GLES::glGenBuffers(1, &elements);
    // The element buffer binding belongs to the bound vertex array, so the one made by quad() must
    // still be current here.
    GLES::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);
    GLES::glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
    const GLuint elementCommand[5] = {4, 1, 0, 0, 0};
    // Replaces the whole store of the buffer still bound as the indirect source, 20 bytes in place
    // of 32, so offset 0 now holds the element record.
    GLES::glBufferData(GL_DRAW_INDIRECT_BUFFER, sizeof elementCommand, elementCommand, GL_STATIC_DRAW);
    // Red in place of green, because the framebuffer is not cleared: a draw that did nothing would
    // leave the green of the previous one.
    GLES::glUniform4f(GLES::glGetUniformLocation(draw, "colour"), 1, 0, 0, 1);
    GLES::glDrawElementsIndirect(GL_TRIANGLE_STRIP, GL_UNSIGNED_SHORT, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EXPECT_EQ((Pixel{255, 0, 0, 255}), pixel(1, 6));

    // An enabled client-side attribute with nothing on GL_ARRAY_BUFFER.
    GLES::glBindBuffer(GL_ARRAY_BUFFER, 0);
    GLES::glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    GLES::glEnableVertexAttribArray(3);
    // The first four values of the element record, {4, 1, 0, 0}, also make a valid array record,
    // and attribute 0 still has its buffer. What remains to be refused is attribute 3, which is
    // enabled without a buffer.
    GLES::glDrawArraysIndirect(GL_TRIANGLE_STRIP, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError());
    GLES::glDeleteVertexArrays(1, &vao);
}

TEST_F(Es31Real, ImageStoreIsSeenThroughTheTextureAfterTheBarrier)
{
    const GLuint compute = program({{GL_COMPUTE_SHADER, COMPUTE_IMAGE}});
    GLuint textures[2];
    GLES::glGenTextures(2, textures);
    GLES::glBindTexture(GL_TEXTURE_2D, textures[1]);
    GLES::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // ES accepts for image units a texture whose storage is immutable, and glTexImage2D gives
    // mutable storage. The other arguments match the call that succeeds further down.
    GLES::glBindImageTexture(0, textures[1], 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA8);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "mutable storage";

    GLES::glBindTexture(GL_TEXTURE_2D, textures[0]);
    GLES::glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 4, 4);
    // From here on each call changes one argument of a valid binding: the format, then the layer,
    // the unit and the texture name. Reading the error after each one ties it to that argument.
    GLES::glBindImageTexture(0, textures[0], 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGB8);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError()) << "not an image format";
    GLES::glBindImageTexture(0, textures[0], 0, GL_FALSE, -1, GL_WRITE_ONLY, GL_RGBA8);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError());
    GLint units = 0;
    GLES::glGetIntegerv(GL_MAX_IMAGE_UNITS, &units);
    // Units count from 0, so the reported number is the first one out of range.
    GLES::glBindImageTexture(GLuint(units), textures[0], 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA8);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError());
    GLES::glBindImageTexture(0, 4242, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA8);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError());

    GLES::glBindImageTexture(0, textures[0], 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA8);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    // Looks at the library's own record of the unit, which must carry the GLES name that the
    // application passed and not a desktop name.
    EXPECT_EQ(textures[0], ctx().getImageUnit(0).textureName);
    GLES::glUseProgram(compute);
    // One invocation per group, so 4 x 4 groups cover the sixteen texels once each.
    GLES::glDispatchCompute(4, 4, 1);
    // The framebuffer bit is the one the pixel checks rest on: the texels are read through a
    // framebuffer attachment, and without it the image writes need not be visible there.
    GLES::glMemoryBarrier(GL_FRAMEBUFFER_BARRIER_BIT | GL_TEXTURE_FETCH_BARRIER_BIT);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());

    GLuint fbo = 0;
    GLES::glGenFramebuffers(1, &fbo);
    GLES::glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    GLES::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[0], 0);
    ASSERT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), GLES::glCheckFramebufferStatus(GL_FRAMEBUFFER));
    EXPECT_EQ((Pixel{0, 0, 255, 255}), pixel(0, 0));
    // Red is 3 / 4 and green 2 / 4, scaled by 255 and rounded: 191.25 gives 191 and 127.5 gives
    // 128. Swapped axes would give 128 and 191.
    EXPECT_EQ((Pixel{191, 128, 255, 255}), pixel(3, 2));

    // Texture 0 detaches whatever the unit holds. The format must still be a valid image format
    // even though nothing is bound.
    GLES::glBindImageTexture(0, 0, 0, GL_FALSE, 0, GL_READ_ONLY, GL_R32UI);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EXPECT_EQ(0u, ctx().getImageUnit(0).textureName);
}

TEST_F(Es31Real, ProgramInterfaceQueriesAnswerForAKnownProgram)
{
    const GLuint linked = program({{GL_VERTEX_SHADER, VERTEX_QUERIES}, {GL_FRAGMENT_SHADER, FRAGMENT_QUERIES}});
    GLint count = 0;
    GLES::glGetProgramInterfaceiv(linked, GL_PROGRAM_INPUT, GL_ACTIVE_RESOURCES, &count);
    EXPECT_EQ(2, count);
    GLES::glGetProgramInterfaceiv(linked, GL_UNIFORM, GL_ACTIVE_RESOURCES, &count);
    // The three are transform, scale and tint. An array of a basic type counts as one resource, so
    // scale adds one and not three, and the valid indices are 0 to 2.
    EXPECT_EQ(3, count);

    EXPECT_EQ(3, GLES::glGetProgramResourceLocation(linked, GL_PROGRAM_INPUT, "texcoord"));
    EXPECT_EQ(0, GLES::glGetProgramResourceLocation(linked, GL_PROGRAM_OUTPUT, "fragment"));
    // An array is listed under the name of its first element, yet it is also found by its bare
    // name. The name query below returns the listed form.
    const GLuint scale = GLES::glGetProgramResourceIndex(linked, GL_UNIFORM, "scale");
    ASSERT_NE(GL_INVALID_INDEX, scale);
    char name[32] = {};
    GLsizei length = 0;
    GLES::glGetProgramResourceName(linked, GL_UNIFORM, scale, sizeof name, &length, name);
    EXPECT_STREQ("scale[0]", name);
    const GLenum props[] = {GL_TYPE, GL_ARRAY_SIZE, GL_LOCATION};
    GLint values[3] = {};
    // The values come back in the order of the requested properties, and length receives how many
    // were written: type, array size, location.
    GLES::glGetProgramResourceiv(linked, GL_UNIFORM, scale, 3, props, 3, &length, values);
    EXPECT_EQ(3, length);
    EXPECT_EQ(GLint(GL_FLOAT), values[0]);
    EXPECT_EQ(3, values[1]);
    EXPECT_EQ(GLES::glGetUniformLocation(linked, "scale"), values[2]);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());

    // What the library refuses before the driver.
    const GLuint vertex = shader(GL_VERTEX_SHADER, VERTEX_QUERIES);
    // A shader name where a program is expected is GL_INVALID_OPERATION, while a name that is
    // neither, such as 4711 below, is GL_INVALID_VALUE.
    GLES::glGetProgramInterfaceiv(vertex, GL_UNIFORM, GL_ACTIVE_RESOURCES, &count);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError());
    // Atomic counter buffers have no names to look up, so the interface itself is refused,
    // whatever the string says.
    EXPECT_EQ(GL_INVALID_INDEX, GLES::glGetProgramResourceIndex(linked, GL_ATOMIC_COUNTER_BUFFER, "x"));
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), GLES::glGetError());
    // Uniform blocks have names but no locations, so this query does not accept the interface; -1
    // is the failure result.
    EXPECT_EQ(-1, GLES::glGetProgramResourceLocation(linked, GL_UNIFORM_BLOCK, "x"));
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), GLES::glGetError());
    std::strcpy(name, "kept");
    // Three uniforms are active, so index 3 is one past the last. The text copied in beforehand
    // shows that a refused query leaves the caller's buffer alone.
    GLES::glGetProgramResourceName(linked, GL_UNIFORM, 3, sizeof name, &length, name);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError());
    EXPECT_STREQ("kept", name);
    const GLenum blockProps[] = {0x1234, GL_TYPE};
    const GLenum blockProps2[] = {GL_TYPE, 0x1234};
    // One property is unknown and the other is real but does not apply to uniform blocks. The two
    // orders give different errors, so the first offending property decides. The program has no
    // uniform block at index 0 either, which shows that the properties are looked at before the
    // index.
    GLES::glGetProgramResourceiv(linked, GL_UNIFORM_BLOCK, 0, 2, blockProps, 2, &length, values);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), GLES::glGetError());
    GLES::glGetProgramResourceiv(linked, GL_UNIFORM_BLOCK, 0, 2, blockProps2, 2, &length, values);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError());
    GLES::glGetProgramResourceiv(linked, GL_TRANSFORM_FEEDBACK_BUFFER, 0, 1, props, 1, &length, values);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), GLES::glGetError());
    GLES::glGetProgramResourceiv(4711, GL_UNIFORM, 0, 0, props, 1, &length, values);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError());
    // The property count of 0 is invalid as well, but the error is the one for a shader name, so
    // the program is checked before the count.
    GLES::glGetProgramResourceiv(vertex, GL_UNIFORM, 0, 0, props, 1, &length, values);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError());

    // A pending error outlives a query the driver answers.
    GLES::glBindBuffer(0x1234, 0);
    // The successful query must neither swallow nor replace the error that is already pending. The
    // two reads afterwards find that error once and nothing behind it.
    EXPECT_EQ(scale, GLES::glGetProgramResourceIndex(linked, GL_UNIFORM, "scale"));
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), GLES::glGetError());
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
}

TEST_F(Es31Real, TwoProgramPipelineDrawsWithProgramUniforms)
{
    const char* vertexText = VERTEX_SEPARATE;
    const char* fragmentText = FRAGMENT_UNIFORM;
    // Compiles and links a separable program from the one stage in a single call, so no shader
    // object is left for the test to handle.
    const GLuint vertex = GLES::glCreateShaderProgramv(GL_VERTEX_SHADER, 1, &vertexText);
    const GLuint fragment = GLES::glCreateShaderProgramv(GL_FRAGMENT_SHADER, 1, &fragmentText);
    ASSERT_NE(0u, vertex);
    ASSERT_NE(0u, fragment);
    GLint linked = 0;
    GLES::glGetProgramiv(fragment, GL_LINK_STATUS, &linked);
    ASSERT_EQ(1, linked);

    GLuint pipeline = 0;
    GLES::glGenProgramPipelines(1, &pipeline);
    // Generating reserves a name; the pipeline object comes into being when the name is first
    // used. Here glUseProgramStages does that, and no bind is needed.
    EXPECT_EQ(GL_FALSE, GLES::glIsProgramPipeline(pipeline)) << "generated but never used";
    GLES::glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vertex);
    GLES::glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, fragment);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EXPECT_EQ(GL_TRUE, GLES::glIsProgramPipeline(pipeline));
    GLES::glBindProgramPipeline(pipeline);
    EXPECT_EQ(pipeline, ctx().getBoundProgramPipelineObjectID());
    // No glUseProgram has been called, so this answer comes from the bound pipeline: the library
    // reports the program of its vertex stage as the one in use.
    EXPECT_EQ(vertex, ctx().getUsedProgramObjectID());

    GLint value = -1;
    GLES::glGetProgramPipelineiv(pipeline, GL_FRAGMENT_SHADER, &value);
    EXPECT_EQ(GLint(fragment), value);
    GLES::glActiveShaderProgram(pipeline, fragment);
    GLES::glGetProgramPipelineiv(pipeline, GL_ACTIVE_PROGRAM, &value);
    EXPECT_EQ(GLint(fragment), value);
    GLES::glGetProgramPipelineiv(pipeline, GL_INFO_LOG_LENGTH, &value);
    EXPECT_EQ(0, value);

    // A fragment stage without inputs fails the library's interface check.
    GLES::glValidateProgramPipeline(pipeline);
    // The status is advisory: the draws below still succeed with this pipeline, and the failed
    // validation records no error.
    GLES::glGetProgramPipelineiv(pipeline, GL_VALIDATE_STATUS, &value);
    EXPECT_EQ(0, value);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());

    const GLint colour = GLES::glGetUniformLocation(fragment, "colour");
    ASSERT_GE(colour, 0);
    // The program is named in the call, so setting the uniform depends neither on glUseProgram nor
    // on the pipeline's active program.
    GLES::glProgramUniform4f(fragment, colour, 1, 0, 1, 1);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    const GLuint vao = quad();
    GLES::glClearColor(0, 0, 0, 1);
    GLES::glClear(GL_COLOR_BUFFER_BIT);
    GLES::glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ((Pixel{255, 0, 255, 255}), pixel(3, 3));
    const GLfloat yellow[4] = {1, 1, 0, 1};
    // Changes the uniform with the pipeline still bound. The second draw has to pick up the new
    // colour without a new bind.
    GLES::glProgramUniform4fv(fragment, colour, 1, yellow);
    GLES::glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ((Pixel{255, 255, 0, 255}), pixel(3, 3));
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());

    // The uniform setters' own refusals.
    GLES::glProgramUniform4f(fragment, -1, 1, 1, 1, 1);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError());
    // Location and count are both wrong here and in the matrix call below, so the error code
    // reveals which of the two is checked first.
    GLES::glProgramUniform1fv(fragment, 999, -1, yellow);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError()) << "the count comes before the location";
    GLES::glProgramUniformMatrix2fv(fragment, 999, -1, GL_FALSE, yellow);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "the location comes before the count";
    // A 4x4 matrix takes sixteen floats and yellow holds four. This call and the next depend on
    // being turned down before the values are read.
    GLES::glProgramUniformMatrix4fv(4711, 0, 1, GL_FALSE, yellow);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError()) << "an unknown program is only logged";
    GLES::glProgramUniformMatrix4fv(0, 0, 1, GL_FALSE, yellow);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError());
    // The uniform is a vec4 of floats, so two integers fit neither its type nor its size.
    GLES::glProgramUniform2i(fragment, colour, 1, 2);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "the driver's type check";

    // Pipeline refusals.
    GLES::glUseProgramStages(pipeline, 0x40, vertex);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError());
    // Links correctly with the same kinds of stage as before, but without the separable flag, so
    // that flag is the one thing the next call can object to.
    const GLuint plain = program({{GL_VERTEX_SHADER, VERTEX_PLAIN}, {GL_FRAGMENT_SHADER, FRAGMENT_UNIFORM}});
    GLES::glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, plain);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "not separable";
    // A name that was never generated cannot be bound, and the attempt leaves the current pipeline
    // bound.
    GLES::glBindProgramPipeline(pipeline + 100);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError());
    EXPECT_EQ(pipeline, ctx().getBoundProgramPipelineObjectID());
    GLES::glGetProgramPipelineiv(pipeline, 0x1234, &value);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), GLES::glGetError());

    // Only a vertex stage: the driver validates, the stage rule says no.
    GLES::glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, 0);
    GLES::glValidateProgramPipeline(pipeline);
    GLES::glGetProgramPipelineiv(pipeline, GL_VALIDATE_STATUS, &value);
    EXPECT_EQ(0, value);

    // Program 0 clears the named stages, here the whole set at once.
    GLES::glUseProgramStages(pipeline, GL_ALL_SHADER_BITS, 0);
    GLES::glGetProgramPipelineiv(pipeline, GL_VERTEX_SHADER, &value);
    EXPECT_EQ(0, value);
    // Deleting the bound pipeline also resets the binding to 0, and the name stops being a
    // pipeline.
    GLES::glDeleteProgramPipelines(1, &pipeline);
    EXPECT_EQ(0u, ctx().getBoundProgramPipelineObjectID());
    EXPECT_EQ(GL_FALSE, GLES::glIsProgramPipeline(pipeline));
    GLES::glDeleteProgramPipelines(-1, &pipeline);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError());
    GLES::glDeleteVertexArrays(1, &vao);
}

TEST_F(Es31Real, PipelineValidationMatchesStageInterfaces)
{
    const char* vertexText = R"(#version 310 es
layout(location = 0) in vec4 position;
layout(location = 2) out highp vec4 along;
void main() { along = position; gl_Position = position; })";
    const char* byLocation = R"(#version 310 es
precision highp float;
layout(location = 2) in highp vec4 other;
layout(location = 0) out vec4 fragment;
void main() { fragment = other; })";
    const char* unmatched = R"(#version 310 es
precision highp float;
layout(location = 5) in highp vec4 missing;
layout(location = 0) out vec4 fragment;
void main() { fragment = missing; })";
    // The vertex stage writes its output at location 2. The first fragment program reads location
    // 2 under another name and the second reads location 5, so matching by location accepts the
    // former and refuses the latter.
    const GLuint vertex = GLES::glCreateShaderProgramv(GL_VERTEX_SHADER, 1, &vertexText);
    const GLuint good = GLES::glCreateShaderProgramv(GL_FRAGMENT_SHADER, 1, &byLocation);
    const GLuint bad = GLES::glCreateShaderProgramv(GL_FRAGMENT_SHADER, 1, &unmatched);
    GLuint pipeline = 0;
    GLES::glGenProgramPipelines(1, &pipeline);
    GLES::glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vertex);
    GLES::glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, good);
    GLES::glValidateProgramPipeline(pipeline);
    GLint status = -1;
    GLES::glGetProgramPipelineiv(pipeline, GL_VALIDATE_STATUS, &status);
    EXPECT_EQ(1, status) << "an input with the location of an output matches whatever its name";

    // Built-in inputs are no stage's outputs: gl_FragCoord does not spoil the match.
    const char* withBuiltIn = R"(#version 310 es
precision highp float;
layout(location = 2) in highp vec4 other;
layout(location = 0) out vec4 fragment;
void main() { fragment = other + gl_FragCoord * 0.001 + vec4(gl_FrontFacing ? 0.0 : 1.0); })";
    const GLuint builtIn = GLES::glCreateShaderProgramv(GL_FRAGMENT_SHADER, 1, &withBuiltIn);
    GLES::glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, builtIn);
    GLES::glValidateProgramPipeline(pipeline);
    // The previous validation left 1 in status, so it is reset; otherwise a query that wrote
    // nothing would pass the check.
    status = -1;
    GLES::glGetProgramPipelineiv(pipeline, GL_VALIDATE_STATUS, &status);
    EXPECT_EQ(1, status) << "a fragment stage that also reads built-in inputs";

    // Swaps only the fragment stage. Nothing feeds its input at location 5, and since status holds
    // 1 from the check above, the 0 must come from this validation.
    GLES::glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, bad);
    GLES::glValidateProgramPipeline(pipeline);
    GLES::glGetProgramPipelineiv(pipeline, GL_VALIDATE_STATUS, &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError()) << "a failed validation records no error";
    GLES::glValidateProgramPipeline(pipeline + 50);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError());

    // A shader that does not compile still gives a program, with the log.
    const char* broken = "#version 310 es\nvoid main() { undeclared = 1; }";
    const GLuint failed = GLES::glCreateShaderProgramv(GL_VERTEX_SHADER, 1, &broken);
    EXPECT_NE(0u, failed);
    GLint linked = -1;
    GLES::glGetProgramiv(failed, GL_LINK_STATUS, &linked);
    EXPECT_EQ(0, linked);
    // A negative string count is refused before a program is created, so the result is 0, unlike
    // the compile failure above, which still gives a name.
    EXPECT_EQ(0u, GLES::glCreateShaderProgramv(GL_VERTEX_SHADER, -1, &broken));
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError());
}

TEST_F(Es31Real, FramebufferDefaultParametersAreKeptAndChecked)
{
    GLES::glFramebufferParameteri(GL_FRAMEBUFFER, GL_FRAMEBUFFER_DEFAULT_WIDTH, 4);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "the default framebuffer";
    GLuint fbo = 0;
    GLES::glGenFramebuffers(1, &fbo);
    // Bound for drawing alone. GL_FRAMEBUFFER means the draw binding in the parameter calls, so
    // both targets reach this object, while the read binding stays on the default framebuffer for
    // the check further down.
    GLES::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    const GLenum pnames[] = {GL_FRAMEBUFFER_DEFAULT_WIDTH, GL_FRAMEBUFFER_DEFAULT_HEIGHT,
                             GL_FRAMEBUFFER_DEFAULT_LAYERS, GL_FRAMEBUFFER_DEFAULT_SAMPLES,
                             GL_FRAMEBUFFER_DEFAULT_FIXED_SAMPLE_LOCATIONS};
    for (GLenum pname : pnames) {
        GLint value = -1;
        GLES::glGetFramebufferParameteriv(GL_FRAMEBUFFER, pname, &value);
        EXPECT_EQ(0, value) << pname;
    }
    GLint maxWidth = 0;
    GLES::glGetIntegerv(GL_MAX_FRAMEBUFFER_WIDTH, &maxWidth);
    GLES::glFramebufferParameteri(GL_DRAW_FRAMEBUFFER, GL_FRAMEBUFFER_DEFAULT_WIDTH, maxWidth);
    // The maximum itself is accepted and one more is refused. The value read back proves both
    // halves: it is the maximum, so the first call took effect and the second left it unchanged.
    GLES::glFramebufferParameteri(GL_DRAW_FRAMEBUFFER, GL_FRAMEBUFFER_DEFAULT_WIDTH, maxWidth + 1);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError());
    GLint value = 0;
    GLES::glGetFramebufferParameteriv(GL_FRAMEBUFFER, GL_FRAMEBUFFER_DEFAULT_WIDTH, &value);
    EXPECT_EQ(maxWidth, value);
    GLES::glFramebufferParameteri(GL_FRAMEBUFFER, GL_FRAMEBUFFER_DEFAULT_FIXED_SAMPLE_LOCATIONS, 7);
    GLES::glGetFramebufferParameteriv(GL_DRAW_FRAMEBUFFER, GL_FRAMEBUFFER_DEFAULT_FIXED_SAMPLE_LOCATIONS, &value);
    // The parameter is a yes or no choice, but the number comes back as it was given and is not
    // reduced to 1.
    EXPECT_EQ(7, value);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());

    // Parameter name and value are both wrong, and the error belongs to the value; with a value of
    // 0 the next call gets the error for the name.
    GLES::glFramebufferParameteri(GL_FRAMEBUFFER, 0x1234, -1);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError()) << "the sign comes before the pname";
    GLES::glFramebufferParameteri(GL_FRAMEBUFFER, 0x1234, 0);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), GLES::glGetError());
    GLES::glGetFramebufferParameteriv(GL_RENDERBUFFER, GL_FRAMEBUFFER_DEFAULT_WIDTH, &value);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), GLES::glGetError());
    GLES::glGetFramebufferParameteriv(GL_READ_FRAMEBUFFER, GL_FRAMEBUFFER_DEFAULT_WIDTH, &value);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "nothing bound for reading";
    // A marker to show that the refused query does not write to the caller's variable.
    value = 55;
    GLES::glGetFramebufferParameteriv(GL_FRAMEBUFFER, 0x1234, &value);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), GLES::glGetError());
    EXPECT_EQ(55, value);
}

TEST_F(Es31Real, VertexBindingsDriveADraw)
{
    const GLuint draw = program({{GL_VERTEX_SHADER, VERTEX_PLAIN}, {GL_FRAGMENT_SHADER, FRAGMENT_UNIFORM}});
    GLES::glUseProgram(draw);
    GLES::glUniform4f(GLES::glGetUniformLocation(draw, "colour"), 0, 0, 1, 1);

    // No vertex array has been bound yet, and the separate binding calls do not work on the
    // default one.
    GLES::glBindVertexBuffer(0, 0, 0, 8);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "the default vertex array";
    GLES::glVertexAttribFormat(0, 2, GL_FLOAT, GL_FALSE, 0);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError());

    // Padding in front of each corner, skipped through the relative offset.
    static const float corners[] = {9, -1, -1, 9, 1, -1, 9, -1, 1, 9, 1, 1};
    GLuint vao = 0;
    GLuint vbo = 0;
    GLES::glGenVertexArrays(1, &vao);
    GLES::glBindVertexArray(vao);
    GLES::glGenBuffers(1, &vbo);
    GLES::glBindBuffer(GL_ARRAY_BUFFER, vbo);
    GLES::glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    // With GL_ARRAY_BUFFER empty, the draw can get its vertices only through the binding point set
    // up below.
    GLES::glBindBuffer(GL_ARRAY_BUFFER, 0);

    GLint maxStride = 0;
    GLES::glGetIntegerv(GL_MAX_VERTEX_ATTRIB_STRIDE, &maxStride);
    GLES::glBindVertexBuffer(2, vbo, 0, maxStride + 1);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError());
    GLES::glBindVertexBuffer(2, 4711, 0, 12);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError());
    GLES::glVertexAttribFormat(0, 5, GL_FLOAT, GL_FALSE, 0);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError());
    GLES::glVertexAttribFormat(0, 2, 0x140A /* GL_DOUBLE */, GL_FALSE, 0);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), GLES::glGetError());
    // The packed format holds four components in one word, so a size of 3 is refused as a
    // mismatch, whereas the size of 5 above is out of range for any type.
    GLES::glVertexAttribFormat(0, 3, GL_INT_2_10_10_10_REV, GL_FALSE, 0);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError());

    GLES::glVertexAttribFormat(0, 2, GL_FLOAT, GL_FALSE, 4);
    // Attribute 0 uses binding point 0 by default. Sending it to point 2 makes the draw depend on
    // this mapping.
    GLES::glVertexAttribBinding(0, 2);
    // A vertex is three floats, 12 bytes, and its position starts 4 bytes in. Vertex 1 is thus
    // read at 12 + 4 = 16, which gives (1, -1) and skips the 9 in front.
    GLES::glBindVertexBuffer(2, vbo, 0, 12);
    GLES::glEnableVertexAttribArray(0);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    // The library's own view of attribute 0, which must combine the attribute's format with the
    // buffer of its binding point. The pointer is kept and looked at again after the buffer is
    // unbound.
    auto record = ctx().getVertexArrayObject(vao)->getVertexAttributeData(0);
    ASSERT_TRUE(record);
    EXPECT_EQ(2u, record->getIndexBindingPoint());
    EXPECT_EQ(4, record->getRelativeOffset());
    ASSERT_TRUE(record->getArrayBufferObjectDescriptor());
    EXPECT_EQ(vbo, record->getArrayBufferObjectDescriptor()->getGlesId());

    GLES::glClearColor(0, 0, 0, 1);
    GLES::glClear(GL_COLOR_BUFFER_BIT);
    GLES::glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EXPECT_EQ((Pixel{0, 0, 255, 255}), pixel(6, 1));

    // Unbinds the buffer without touching the attribute. The record fetched earlier shows the
    // change, so it is live state and not a snapshot.
    GLES::glBindVertexBuffer(2, 0, 0, 0);
    EXPECT_FALSE(record->getArrayBufferObjectDescriptor()) << "the attribute follows its binding point";
    GLES::glVertexAttribIFormat(0, 2, GL_FLOAT, 0);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), GLES::glGetError()) << "left to the driver";
    // The refused call must not have switched the attribute to integer either.
    EXPECT_FALSE(record->isInteger());
    GLES::glDeleteVertexArrays(1, &vao);
}

// A 3.0 context that reaches the API object past the wrappers.
TEST(Es31OlderContexts, EntryPointsRefuseContextsBeforeThreeOne)
{
    setenv("VORN_EMULATOR_COMPILER_MANAGER_PATH", VORN_TEST_COMPILER_MANAGER_DIR, 1);
    RecordingContext context(nullptr, 3, 0);
    ASSERT_TRUE(context.ok());
    // Taken straight from the context, because the version check under test is the API object's
    // own.
    auto& api = RecordingContext::current().getGlesApi();
    GLuint name = 0;
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"glGenProgramPipelines", [&] { api.glGenProgramPipelines(1, &name); }},
        {"glDispatchCompute", [&] { api.glDispatchCompute(1, 1, 1); }},
        {"glMemoryBarrier", [&] { api.glMemoryBarrier(0); }},
        {"glBindImageTexture", [&] { api.glBindImageTexture(0, 0, 0, GL_FALSE, 0, GL_READ_ONLY, GL_R32UI); }},
        {"glProgramUniform1f", [&] { api.glProgramUniform1f(1, 0, 1.0f); }},
        {"glProgramUniformMatrix2fv", [&] { api.glProgramUniformMatrix2fv(1, 0, 1, GL_FALSE, nullptr); }},
        {"glGetProgramResourceIndex", [&] { api.glGetProgramResourceIndex(1, GL_UNIFORM, "x"); }},
        {"glFramebufferParameteri", [&] { api.glFramebufferParameteri(GL_FRAMEBUFFER, GL_FRAMEBUFFER_DEFAULT_WIDTH, 1); }},
        {"glVertexAttribBinding", [&] { api.glVertexAttribBinding(0, 0); }},
        {"glDrawArraysIndirect", [&] { api.glDrawArraysIndirect(GL_TRIANGLES, nullptr); }},
    };
    // Reading the error after each call clears it, so each entry point has to raise its own; the
    // name in the table tells which one did not.
    for (const auto& call : calls) {
        call.second();
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), api.glGetError()) << call.first;
    }
    // The refused glGenProgramPipelines must not have written a name.
    EXPECT_EQ(0u, name);
}

} // namespace
