// Buffers, vertex arrays and draws through the library's wrappers on real
// contexts under X: the desktop buffer read back through the context's
// desktop interface, and the pixels the draws leave.
#include "gles3x_proxy/gles3x_proxy.h"

#include "../api/FrameTestSupport.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IProgramObject.h"
#include "gles/IProgramResources.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureUnit.h"
#include "gles/gl33backend/IAPIBackend.h"
#include "gles3x_proxy/GLES32Api.h"

#include <GLES2/gl2ext.h>
#include <GLES3/gl32.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using frametest::RecordingContext;

// The OpenGL ES version a context is asked for. Each test below runs once per value listed at the
// end of the file.
struct Version {
    int major;
    int minor;
};

using Pixel = std::array<unsigned char, 4>;

// Positions, colours and offsets have fixed locations 0, 1 and 2, which the tests use as attribute
// indices. An attribute without an enabled array supplies its current value, (0, 0, 0, 1) at
// first. Tests that set neither colour nor offset therefore draw opaque black, unmoved.
const char* const VERTEX_SHADER = R"(#version 330
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 color;
layout(location = 2) in vec2 offset;
out vec4 varyingColor;
void main()
{
    gl_Position = vec4(position.xy + offset, 0.0, 1.0);
    varyingColor = color;
})";

const char* const COLOR_SHADER = R"(#version 330
in vec4 varyingColor;
out vec4 fragment;
void main() { fragment = varyingColor; })";

// Samples at the centre whatever the fragment, so a 1x1 texture gives one flat colour over the
// whole shape. The sampler uniform starts at 0 on the desktop, so it reads texture unit 0 unless a
// test sets it.
const char* const TEXTURE_SHADER = R"(#version 330
in vec4 varyingColor;
uniform sampler2D image;
out vec4 fragment;
void main() { fragment = texture(image, vec2(0.5)); })";

// Each test works through two interfaces. Calls in GLES:: go through the emulator and are what is
// tested; calls on gl go straight to the desktop driver, to prepare state or to look at results.
// The emulator is not told of changes made through gl, so a helper or test that moves a desktop
// binding it relies on has to put it back.
class RealDraws : public ::testing::TestWithParam<Version> {
protected:
    void SetUp() override
    {
        surface.reset(new RecordingContext(nullptr, GetParam().major, GetParam().minor));
        ASSERT_TRUE(surface->ok());
        // The cast must succeed for 3.0 as well as 3.2: both versions are expected to be served by
        // the same API class. A failed assertion here skips the test body, while TearDown still
        // runs.
        ASSERT_NE(nullptr, dynamic_cast<gles::GLES32Api*>(&RecordingContext::current().getGlesApi()));
        gl = RecordingContext::current().getGLFunctionProxy();
    }
    void TearDown() override
    {
        // The fixture drops its hold on the desktop interface before the context it was taken from
        // goes.
        gl.reset();
        surface.reset();
    }

    gles::IGlesContext& context() { return RecordingContext::current(); }

    // A desktop program, made current on both sides: the emulated context
    // gets a program object of the same name, as glUseProgram will give it.
    GLuint useProgram(const char* fragmentSource)
    {
        // Compiling on the desktop directly leaves the emulator without any knowledge of the
        // program's uniforms. Tests that use a sampler must describe it on programObject
        // themselves.
        const GLuint program = gl->glCreateProgram();
        for (auto stage : {std::make_pair(GLenum(GL_VERTEX_SHADER), VERTEX_SHADER),
                           std::make_pair(GLenum(GL_FRAGMENT_SHADER), fragmentSource)}) {
            const GLuint shader = gl->glCreateShader(stage.first);
            gl->glShaderSource(shader, 1, &stage.second, nullptr);
            gl->glCompileShader(shader);
            gl->glAttachShader(program, shader);
            // The shader is only marked for deletion here; being attached keeps it alive for the
            // link below.
            gl->glDeleteShader(shader);
        }
        gl->glLinkProgram(program);
        GLint linked = 0;
        gl->glGetProgramiv(program, GL_LINK_STATUS, &linked);
        // A non-fatal check, since a fatal gtest assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(GL_TRUE, linked);
        gl->glUseProgram(program);
        // The object replaces that of an earlier call, so programObject describes the program made
        // last. It is registered under the desktop name, and the same name is then set as the one
        // in use, so that a draw finds on the emulated side what the desktop already has current.
        programObject = gles::IProgramObject::create(program);
        context().getSharedContext()->setProgramObject(program, programObject);
        context().setUsedProgramObjectID(program);
        return program;
    }

    // Clears to blue, a colour none of the draws produce, so a blue pixel means that nothing was
    // drawn there.
    void clear()
    {
        gl->glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }

    // Reads one pixel of the desktop's current read framebuffer, with y counted from the bottom.
    // The tests use 0 and 7 as the outer pixels and 4 as a middle one.
    Pixel pixel(int x, int y)
    {
        Pixel p{};
        gl->glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    // The desktop store of a buffer, read through the copy-read binding.
    std::vector<char> desktopBytes(const gles::IBufferObject& buffer)
    {
        std::vector<char> bytes(buffer.getSize());
        GLint previous = 0;
        // The tests bind GL_COPY_READ_BUFFER themselves, and the emulator does not see the change
        // made here. Without the restore, a later copy could read from the wrong buffer.
        gl->glGetIntegerv(GL_COPY_READ_BUFFER_BINDING, &previous);
        // getGlId gives the desktop name, which need not be the name the application uses.
        gl->glBindBuffer(GL_COPY_READ_BUFFER, buffer.getGlId());
        gl->glGetBufferSubData(GL_COPY_READ_BUFFER, 0, GLsizeiptr(bytes.size()), bytes.data());
        gl->glBindBuffer(GL_COPY_READ_BUFFER, GLuint(previous));
        return bytes;
    }
    std::vector<char> emulatedBytes(const gles::IBufferObject& buffer) const
    {
        // getData is called through a non-const reference, hence the cast; the bytes are only
        // read. The result is a snapshot, unaffected by later writes to the buffer.
        auto& mutableBuffer = const_cast<gles::IBufferObject&>(buffer);
        return std::vector<char>(mutableBuffer.getData(), mutableBuffer.getData() + buffer.getSize());
    }
    // Looks a buffer up by its OpenGL ES name, the one glGenBuffers returned.
    std::shared_ptr<gles::IBufferObject> buffer(GLuint name)
    {
        return context().getSharedContext()->getBufferObject(name);
    }

    // Owns the context of the test; the accessors above reach it through
    // RecordingContext::current().
    std::unique_ptr<RecordingContext> surface;
    std::shared_ptr<GLApiInterface> gl;
    // Set by useProgram and empty until then. The texture tests add their sampler descriptions to
    // it.
    std::shared_ptr<gles::IProgramObject> programObject;
};

const Pixel RED{255, 0, 0, 255};
const Pixel GREEN{0, 255, 0, 255};
const Pixel BLUE{0, 0, 255, 255};
// Two sources give this colour: the initial value of the colour attribute, and an incomplete
// texture as OpenGL ES samples it.
const Pixel BLACK{0, 0, 0, 255};

// Each way of writing a buffer has to leave the emulator's copy and the desktop store with the
// same bytes. The two are compared after each step, so the message names the write path that let
// them drift apart.
TEST_P(RealDraws, EmulatedCopyEqualsTheDesktopBufferAfterEveryWritePath)
{
    GLuint names[2] = {};
    GLES::glGenBuffers(2, names);
    GLES::glBindBuffer(GL_COPY_READ_BUFFER, names[0]);
    GLES::glBindBuffer(GL_COPY_WRITE_BUFFER, names[1]);
    // Multiplying by 7, an odd number, modulo 256 gives 256 different bytes, so data landing at a
    // wrong offset shows. Byte 10 is 70 and byte 200 is 1400 - 1280 = 120.
    std::vector<unsigned char> bytes(256);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    GLES::glBufferData(GL_COPY_READ_BUFFER, 256, bytes.data(), GL_STATIC_DRAW);
    GLES::glBufferData(GL_COPY_WRITE_BUFFER, 256, nullptr, GL_DYNAMIC_DRAW);
    // A store made from a null pointer has undefined contents, so all 256 bytes are written before
    // any comparison of the target.
    GLES::glBufferSubData(GL_COPY_WRITE_BUFFER, 0, 256, bytes.data() + 0);
    auto source = buffer(names[0]);
    auto target = buffer(names[1]);
    EXPECT_EQ(desktopBytes(*source), emulatedBytes(*source)) << "glBufferData";

    const unsigned char patch[5] = {1, 2, 3, 4, 5};
    GLES::glBufferSubData(GL_COPY_WRITE_BUFFER, 100, 5, patch);
    EXPECT_EQ(desktopBytes(*target), emulatedBytes(*target)) << "glBufferSubData";

    // Bytes 10 to 49 of the source go to 200 to 239 of the target; byte 200 changes from 120 to
    // 70.
    GLES::glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 10, 200, 40);
    EXPECT_EQ(desktopBytes(*target), emulatedBytes(*target)) << "glCopyBufferSubData";

    // Maps bytes 64 to 127. With explicit flushing, only ranges named to glFlushMappedBufferRange
    // are promised to arrive.
    auto* mapped = static_cast<unsigned char*>(
        GLES::glMapBufferRange(GL_COPY_WRITE_BUFFER, 64, 64, GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT));
    ASSERT_NE(nullptr, mapped);
    std::memset(mapped, 0xEE, 64);
    // The offset counts from the start of the mapping, so 8 and 16 mean buffer bytes 72 to 87.
    GLES::glFlushMappedBufferRange(GL_COPY_WRITE_BUFFER, 8, 16);
    // Read before the unmap, so the flush itself must have reached the desktop. The desktop
    // refuses such a read from a buffer it holds mapped without persistence, so the test also
    // relies on the ES mapping not leaving it in that state.
    const auto flushed = desktopBytes(*target);
    EXPECT_EQ(char(0xEE), flushed[64 + 8]);
    EXPECT_EQ(char(0xEE), flushed[64 + 23]);
    // Byte 88 still holds its pattern value, 616 - 512 = 104, or 0x68. The pattern has 0xEE only
    // at byte 34, so it cannot be mistaken for mapped data here.
    EXPECT_NE(char(0xEE), flushed[64 + 24]) << "only the flushed range, relative to the mapping";
    EXPECT_EQ(GL_TRUE, GLES::glUnmapBuffer(GL_COPY_WRITE_BUFFER));
    // Writes that were not flushed have undefined results in OpenGL ES, so the test asks only that
    // both copies agree, not which bytes they hold.
    EXPECT_EQ(desktopBytes(*target), emulatedBytes(*target)) << "write mapping";
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
}

// Bad input gets its OpenGL ES error and nothing else: no desktop error
// follows it, nothing changes.
TEST_P(RealDraws, BadInputGetsTheEsErrorAlone)
{
    useProgram(COLOR_SHADER);
    GLuint name = 0;
    GLES::glGenBuffers(1, &name);
    GLES::glBindBuffer(GL_ARRAY_BUFFER, name);
    GLES::glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    // The lambdas capture nothing, which lets them convert to plain function pointers. They work
    // on the 64-byte buffer bound above: the two ranges at offset 60 with length 8 end at 68, four
    // bytes too far. The wrapping range adds 2^62 to 2^62, which overflows a signed 64-bit sum, so
    // a check that simply added offset and length could see a negative end.
    struct Case {
        const char* what;
        void (*call)();
        GLenum error;
    } cases[] = {
        {"negative count", [] { GLES::glDrawArrays(GL_TRIANGLES, 0, -1); }, GL_INVALID_VALUE},
        {"negative instances", [] { GLES::glDrawArraysInstanced(GL_TRIANGLES, 0, 3, -1); }, GL_INVALID_VALUE},
        {"offset past the buffer", [] { GLES::glBufferSubData(GL_ARRAY_BUFFER, 60, 8, "12345678"); }, GL_INVALID_VALUE},
        {"copy past the buffer",
         [] {
             GLES::glBindBuffer(GL_COPY_READ_BUFFER, 0);
             GLES::glCopyBufferSubData(GL_ARRAY_BUFFER, GL_ARRAY_BUFFER, 0, 60, 8);
         },
         GL_INVALID_VALUE},
        {"wrapping range",
         [] { GLES::glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(1) << 62, GLsizeiptr(1) << 62, GL_MAP_READ_BIT); },
         GL_INVALID_VALUE},
        {"huge size", [] { GLES::glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(1) << 62, nullptr, GL_STATIC_DRAW); },
         GL_OUT_OF_MEMORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.call();
        EXPECT_EQ(c.error, GLES::glGetError());
        // The first call took the expected error, so anything found here is a second one, such as
        // a desktop error let through.
        EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    }
    // Gives the buffer a store of 64 bytes again after the refused huge request, so the mapping
    // below has a known range to work on.
    GLES::glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    ASSERT_NE(nullptr, GLES::glMapBufferRange(GL_ARRAY_BUFFER, 0, 16, GL_MAP_WRITE_BIT));
    GLES::glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    GLES::glEnableVertexAttribArray(0);
    // The attribute keeps the buffer that was bound when its pointer was set. Unbinding it here
    // shows that the draw checks the buffers its attributes read, not the current GL_ARRAY_BUFFER
    // binding.
    GLES::glBindBuffer(GL_ARRAY_BUFFER, 0);
    GLES::glDrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError()) << "a mapped buffer feeds the draw";
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
}

// A draw repeated over an unchanged set-up, with each of its checks made to
// fail in between: the ES error every time, and the next draw drawn again.
TEST_P(RealDraws, RepeatedDrawsMeetEachFailedCheck)
{
    useProgram(COLOR_SHADER);
    // One triangle with corners (-1, -1), (3, -1) and (-1, 3). Its long edge runs through (1, 1),
    // so it covers the whole view.
    const float cover[] = {-1, -1, 3, -1, -1, 3};
    GLuint name = 0;
    GLES::glGenBuffers(1, &name);
    GLES::glBindBuffer(GL_ARRAY_BUFFER, name);
    GLES::glBufferData(GL_ARRAY_BUFFER, sizeof cover, cover, GL_STATIC_DRAW);
    GLES::glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    GLES::glEnableVertexAttribArray(0);
    // Gets no attachments, which makes it incomplete once it is bound.
    GLuint incomplete = 0;
    GLES::glGenFramebuffers(1, &incomplete);
    // before brings about the failure and after undoes it; the framebuffer name is passed in
    // because the lambdas capture nothing. The mode after GL_TRIANGLE_FAN has the value 7, which
    // desktop OpenGL knows as GL_QUADS, so the error has to come from the ES rules and not from
    // the number being unknown everywhere.
    struct Case {
        const char* what;
        void (*before)(GLuint);
        GLenum mode;
        GLint first;
        GLsizei count;
        GLenum error;
        void (*after)();
    } cases[] = {
        {"mapped array buffer",
         [](GLuint) { GLES::glMapBufferRange(GL_ARRAY_BUFFER, 0, 8, GL_MAP_READ_BIT); }, GL_TRIANGLES, 0, 3,
         GL_INVALID_OPERATION, [] { GLES::glUnmapBuffer(GL_ARRAY_BUFFER); }},
        {"negative first", [](GLuint) {}, GL_TRIANGLES, -1, 3, GL_INVALID_VALUE, [] {}},
        {"negative count", [](GLuint) {}, GL_TRIANGLES, 0, -1, GL_INVALID_VALUE, [] {}},
        {"mode past the fan", [](GLuint) {}, GL_TRIANGLE_FAN + 1, 0, 3, GL_INVALID_ENUM, [] {}},
        {"incomplete framebuffer", [](GLuint framebuffer) { GLES::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer); },
         GL_TRIANGLES, 0, 3, GL_INVALID_FRAMEBUFFER_OPERATION, [] { GLES::glBindFramebuffer(GL_FRAMEBUFFER, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first pass also proves that drawing recovered from the previous case. The second
        // repeats the draw with no ES state changed, so the failure that follows meets a set-up
        // that was just accepted.
        for (int i = 0; i < 2; ++i) {
            clear();
            GLES::glDrawArrays(GL_TRIANGLES, 0, 3);
            EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
            EXPECT_EQ(BLACK, pixel(1, 1)) << "the unchanged draw";
        }
        clear();
        c.before(incomplete);
        GLES::glDrawArrays(c.mode, c.first, c.count);
        EXPECT_EQ(c.error, GLES::glGetError());
        // The state goes back before the pixel is read, so the read and the next case start from
        // the usual set-up.
        c.after();
        EXPECT_EQ(BLUE, pixel(1, 1)) << "nothing drawn";
    }
    // Inside the loop each recovery is checked by the following case; the last case needs this
    // extra draw.
    clear();
    GLES::glDrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EXPECT_EQ(BLACK, pixel(1, 1));
}

// Two quads in one strip, split by the largest index of the type.
TEST_P(RealDraws, PrimitiveRestartSplitsStripsAtTheLargestIndex)
{
    useProgram(COLOR_SHADER);
    // Vertices 0 to 3 form a quad from x = -1 to -0.5, and 4 to 7 one from 0.5 to 1, leaving the
    // middle empty.
    const GLfloat positions[] = {-1, -1, -0.5f, -1, -1, 1, -0.5f, 1, 0.5f, -1, 1, -1, 0.5f, 1, 1, 1};
    GLuint vertices = 0;
    GLES::glGenBuffers(1, &vertices);
    GLES::glBindBuffer(GL_ARRAY_BUFFER, vertices);
    GLES::glBufferData(GL_ARRAY_BUFFER, sizeof positions, positions, GL_STATIC_DRAW);
    GLES::glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    GLES::glEnableVertexAttribArray(0);
    // Array 1 stays disabled, so this one value colours every vertex red.
    GLES::glVertexAttrib4f(1, 1, 0, 0, 1);
    GLES::glEnable(GL_PRIMITIVE_RESTART_FIXED_INDEX);

    // The marker is the largest value of its own type. Using both types in turn shows that the
    // restart index follows the type: 0xFFFF left over from the first pass would not match
    // 0xFFFFFFFF in the second.
    const GLushort shorts[] = {0, 1, 2, 3, 0xFFFF, 4, 5, 6, 7};
    const GLuint ints[] = {0, 1, 2, 3, 0xFFFFFFFFu, 4, 5, 6, 7};
    GLuint elements = 0;
    GLES::glGenBuffers(1, &elements);
    GLES::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "GL_UNSIGNED_SHORT" : "GL_UNSIGNED_INT");
        if (pass == 0)
            GLES::glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof shorts, shorts, GL_STATIC_DRAW);
        else
            GLES::glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof ints, ints, GL_STATIC_DRAW);
        clear();
        // The count of 9 includes the marker. Were the marker merely skipped, the strip would go
        // on through triangles 2, 3, 4 and 3, 4, 5 and fill the gap.
        GLES::glDrawElements(GL_TRIANGLE_STRIP, 9, pass == 0 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, nullptr);
        EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
        EXPECT_EQ(RED, pixel(0, 4));
        EXPECT_EQ(RED, pixel(7, 4));
        EXPECT_EQ(BLUE, pixel(4, 4)) << "nothing drawn between the two strips";
    }
    // An array draw meanwhile is not cut at any vertex.
    clear();
    // Draws vertices 0 to 3, the left quad alone.
    GLES::glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ(RED, pixel(0, 4));
    GLboolean restart = GL_FALSE;
    // Asked of the desktop directly, because the ES query would report the emulated switch. The ES
    // headers have no name for this one, hence the number.
    gl->glGetBooleanv(0x8F9D /* desktop GL_PRIMITIVE_RESTART */, &restart);
    EXPECT_EQ(GL_TRUE, restart) << "on again after the array draw";
}

// Fixed-point positions and half-float colours, each from a buffer.
TEST_P(RealDraws, FixedAndHalfFloatDataAreDrawn)
{
    useProgram(COLOR_SHADER);
    // GL_FIXED has 16 fractional bits, so 0x10000 is 1.0.
    const GLfixed one = 0x10000;
    const GLfixed positions[] = {-one, -one, one, -one, -one, one, one, one};
    // A half float of 0x3C00 has sign 0, biased exponent 15 and no fraction bits, which is 1.0.
    // The colours below are thus four times (0, 1, 0, 1), opaque green.
    const GLushort halfGreen = 0x3C00, halfZero = 0;
    const GLushort colors[] = {halfZero, halfGreen, halfZero, halfGreen, halfZero, halfGreen, halfZero, halfGreen,
                               halfZero, halfGreen, halfZero, halfGreen, halfZero, halfGreen, halfZero, halfGreen};
    GLuint names[2] = {};
    GLES::glGenBuffers(2, names);
    GLES::glBindBuffer(GL_ARRAY_BUFFER, names[0]);
    GLES::glBufferData(GL_ARRAY_BUFFER, sizeof positions, positions, GL_STATIC_DRAW);
    GLES::glVertexAttribPointer(0, 2, GL_FIXED, GL_FALSE, 0, nullptr);
    GLES::glBindBuffer(GL_ARRAY_BUFFER, names[1]);
    GLES::glBufferData(GL_ARRAY_BUFFER, sizeof colors, colors, GL_STATIC_DRAW);
    // The OES token has a different value from the GL_HALF_FLOAT of the desktop, so it cannot be
    // passed on as it is.
    GLES::glVertexAttribPointer(1, 4, GL_HALF_FLOAT_OES, GL_FALSE, 0, nullptr);
    GLES::glEnableVertexAttribArray(0);
    GLES::glEnableVertexAttribArray(1);
    clear();
    GLES::glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    // The quad spans the whole view, so all four corners must be green; positions scaled too small
    // would leave them blue.
    for (int y : {0, 7})
        for (int x : {0, 7})
            EXPECT_EQ(GREEN, pixel(x, y)) << x << "," << y;
    // The application must get back the type it set, however the data was handed to the desktop.
    GLint type = 0;
    GLES::glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
    EXPECT_EQ(GL_FIXED, type);
}

// A half-width quad drawn twice, moved and coloured per instance.
TEST_P(RealDraws, InstancesReadTheirAttributesByDivisor)
{
    useProgram(COLOR_SHADER);
    // The vertex array object holds the pointers, enables and divisors set below, all of which
    // belong to it and not to the context.
    GLuint array = 0;
    GLES::glGenVertexArrays(1, &array);
    GLES::glBindVertexArray(array);
    const GLfloat quad[] = {-0.5f, -1, 0.5f, -1, -0.5f, 1, 0.5f, 1};
    const GLfloat offsets[] = {-0.5f, 0, 0.5f, 0};
    const GLfloat colors[] = {1, 0, 0, 1, 0, 1, 0, 1};
    GLuint names[3] = {};
    GLES::glGenBuffers(3, names);
    // Divisor 0 steps an attribute per vertex, and 1 steps it per instance. Instance 0 takes
    // offset -0.5 and red, covering x from -1 to 0; instance 1 takes +0.5 and green, covering 0 to
    // 1.
    const struct {
        GLuint index;
        GLint size;
        const GLfloat* data;
        GLsizeiptr bytes;
        GLuint divisor;
    } arrays[] = {{0, 2, quad, sizeof quad, 0}, {2, 2, offsets, sizeof offsets, 1}, {1, 4, colors, sizeof colors, 1}};
    for (size_t i = 0; i < 3; ++i) {
        // The buffer must be bound before glVertexAttribPointer, which records the current binding
        // for the attribute.
        GLES::glBindBuffer(GL_ARRAY_BUFFER, names[i]);
        GLES::glBufferData(GL_ARRAY_BUFFER, arrays[i].bytes, arrays[i].data, GL_STATIC_DRAW);
        GLES::glVertexAttribPointer(arrays[i].index, arrays[i].size, GL_FLOAT, GL_FALSE, 0, nullptr);
        GLES::glEnableVertexAttribArray(arrays[i].index);
        GLES::glVertexAttribDivisor(arrays[i].index, arrays[i].divisor);
    }
    clear();
    GLES::glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, 2);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EXPECT_EQ(RED, pixel(1, 4));
    EXPECT_EQ(GREEN, pixel(6, 4));
    GLuint divisor = 0;
    GLES::glGetVertexAttribIuiv(2, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
    EXPECT_EQ(1u, divisor);
    GLES::glBindVertexArray(0);
    GLES::glDeleteVertexArrays(1, &array);
}

// The desktop texture is complete, the application's is not: the draw reads
// (0, 0, 0, 1) as OpenGL ES defines, and the desktop binding comes back.
TEST_P(RealDraws, IncompleteTexturesSampleBlackAndTheBindingIsRestored)
{
    const GLuint program = useProgram(TEXTURE_SHADER);
    const GLint location = gl->glGetUniformLocation(program, "image");
    ASSERT_GE(location, 0);
    // The program was linked outside the emulator, so its sampler is described by hand. The draw
    // needs this to know that a texture has to be checked.
    programObject->textureSamplerLocations()->add(location);
    programObject->setUniformPropertiesLocation(
        location, std::make_shared<gles::UniformProperties>(0, "image", 1, GL_SAMPLER_2D, GL_TEXTURE_2D));

    // Created and bound without the ES entry points and given no image, which is what makes it
    // incomplete.
    auto texture = gles::ITextureObject::create(context(), 5, GL_TEXTURE_2D);
    context().getTextureUnitData(0).setBoundTexture(GL_TEXTURE_2D, texture);
    ASSERT_FALSE(texture->isTextureComplete(nullptr));
    // The host backend binds its desktop texture for the ES one; that
    // desktop texture is made complete and red behind the emulator's back.
    gles::hostBackendCommitChanges(context());
    GLint desktopTexture = 0;
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &desktopTexture);
    ASSERT_NE(0, desktopTexture);
    const unsigned char red[4] = {255, 0, 0, 255};
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
    // A filter without mipmaps needs level 0 only, the one level uploaded here.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);

    const GLfloat strip[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    // No array buffer is bound, so the pointer refers to client memory; strip must stay alive
    // until the last draw that reads it.
    GLES::glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, strip);
    GLES::glEnableVertexAttribArray(0);
    clear();
    GLES::glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EXPECT_EQ(BLACK, pixel(4, 4));
    // Drawn again over the same set-up: unbound for that draw too.
    clear();
    GLES::glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EXPECT_EQ(BLACK, pixel(4, 4)) << "the draw repeated";

    GLint bound = 0;
    gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // Still on desktop unit 0: the texture withheld for the draw has to be bound there again
    // afterwards.
    EXPECT_EQ(desktopTexture, bound);
    clear();
    // Drawn by the desktop directly, with the program and vertex set-up the ES draws left behind.
    // Red here proves that the texture was usable and that the black came from the emulator's
    // handling.
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ(RED, pixel(4, 4)) << "the desktop texture itself samples red";
}

// An external sampler reads, for the draw, the texture standing for the
// external image (here the context's default one, opaque black) with the
// external texture's filters; afterwards the unit's own 2D texture and its
// parameters are back on the desktop.
TEST_P(RealDraws, ExternalSamplersReadTheirSubstituteAndTheUnitIsRestored)
{
    const GLuint program = useProgram(TEXTURE_SHADER);
    const GLint location = gl->glGetUniformLocation(program, "image");
    ASSERT_GE(location, 0);
    programObject->textureSamplerLocations()->add(location);
    // The location goes into both sets. The desktop shader declares an ordinary sampler2D, so the
    // substitute has to be bound to the desktop's GL_TEXTURE_2D for the draw.
    programObject->externalTextureSamplerLocations()->add(location);
    programObject->setUniformPropertiesLocation(
        location, std::make_shared<gles::UniformProperties>(0, "image", 1, GL_SAMPLER_EXTERNAL_OES, GL_TEXTURE_2D));

    GLuint names[2] = {};
    GLES::glGenTextures(2, names);
    // Both textures sit on unit 0 under different targets. Their filters differ on purpose,
    // GL_NEAREST for the external one and GL_LINEAR for the 2D one, so the queries below can tell
    // whose parameters were applied.
    GLES::glBindTexture(GL_TEXTURE_EXTERNAL_OES, names[1]);
    GLES::glTexParameteri(GL_TEXTURE_EXTERNAL_OES, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GLES::glBindTexture(GL_TEXTURE_2D, names[0]);
    const unsigned char green[4] = {0, 255, 0, 255};
    GLES::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
    GLES::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    auto substitute = context().getEGLImageDefaultTextureObject();
    ASSERT_TRUE(substitute);

    const GLfloat strip[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    GLES::glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, strip);
    GLES::glEnableVertexAttribArray(0);
    clear();
    GLES::glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EXPECT_EQ(BLACK, pixel(4, 4)) << "the 2D texture of the unit was sampled instead";

    gl->glActiveTexture(GL_TEXTURE0);
    GLint bound = 0;
    gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    const auto own = context().getTextureUnitData(0).getBoundTexture2D();
    // Compares desktop names: the unit's own 2D texture, not the substitute, must be bound once
    // the draw is over.
    EXPECT_EQ(GLint(gles::IAPIBackend::instance()->getTextureGLidTEMPORARY(context(), own)), bound);
    GLint filter = 0;
    gl->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(GL_LINEAR, filter) << "the unit's own parameters";
    // Binds the substitute just to read its filter. The binding is put back below, as the emulator
    // does not know it moved.
    gl->glBindTexture(GL_TEXTURE_2D, gles::IAPIBackend::instance()->getTextureGLidTEMPORARY(context(), substitute));
    gl->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(GL_NEAREST, filter) << "the substitute keeps the external texture's parameters";
    gl->glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    clear();
    GLES::glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_EQ(BLACK, pixel(4, 4)) << "every draw substitutes again";
}

// A draw that unbinds an incomplete texture on another unit puts the
// desktop units back as the last commit left them: an upload right after it
// reaches the texture of the active unit, as the next draw shows.
TEST_P(RealDraws, AnUploadAfterADrawReachesTheActiveUnitsTexture)
{
    GLuint names[2] = {};
    GLES::glGenTextures(2, names);
    // The texture on unit 1 is bound but gets no image. Unit 0 is made active last, so the
    // uploads, before and after the first draw, are meant for names[0].
    GLES::glActiveTexture(GL_TEXTURE1);
    GLES::glBindTexture(GL_TEXTURE_2D, names[1]);
    GLES::glActiveTexture(GL_TEXTURE0);
    GLES::glBindTexture(GL_TEXTURE_2D, names[0]);
    const unsigned char red[4] = {255, 0, 0, 255};
    const unsigned char green[4] = {0, 255, 0, 255};
    GLES::glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
    GLES::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    const GLfloat strip[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    GLES::glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, strip);
    GLES::glEnableVertexAttribArray(0);

    // Unit 1's texture has no image: the first program samples black.
    for (GLint unit : {1, 0}) {
        const GLuint program = useProgram(TEXTURE_SHADER);
        const GLint location = gl->glGetUniformLocation(program, "image");
        ASSERT_GE(location, 0);
        // The unit is set twice: the desktop samples by its uniform, while the emulator picks the
        // texture to check by the assigned unit below. The two must agree.
        gl->glUniform1i(location, unit);
        auto sampler = std::make_shared<gles::UniformProperties>(0, "image", 1, GL_SAMPLER_2D, GL_TEXTURE_2D);
        sampler->setSamplerAssignedTextureUnit(unit);
        programObject->textureSamplerLocations()->add(location);
        programObject->setUniformPropertiesLocation(location, sampler);
        clear();
        GLES::glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
        if (unit == 1) {
            EXPECT_EQ(BLACK, pixel(4, 4)) << "unit 1 is incomplete";
            // Replaces the single red texel of names[0], with no glActiveTexture call since the
            // draw.
            GLES::glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, green);
            EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
        } else {
            EXPECT_EQ(GREEN, pixel(4, 4)) << "the upload after the draw reached unit 0's texture";
        }
    }
    GLES::glDeleteTextures(2, names);
}

// The backend skips a commit when nothing changed since the last one; a new
// active unit must still reach the desktop at the next entry point.
TEST_P(RealDraws, TheDesktopActiveUnitFollowsAtTheNextCall)
{
    // The repeated GL_TEXTURE3 covers a call that changes nothing, and the last step the return to
    // the first unit.
    for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE3, GL_TEXTURE3, GL_TEXTURE1, GL_TEXTURE0}) {
        GLES::glActiveTexture(unit);
        // Its result does not matter; it is simply the next entry point, by which the new unit
        // must have reached the desktop.
        GLES::glIsEnabled(GL_BLEND);
        GLint desktop = 0;
        gl->glGetIntegerv(GL_ACTIVE_TEXTURE, &desktop);
        EXPECT_EQ(GLint(unit), desktop);
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
}

// The generator turns the versions into the suffixes ES30 and ES32. gtest allows only letters,
// digits and underscores in them, so there is no dot.
INSTANTIATE_TEST_SUITE_P(Versions, RealDraws, ::testing::Values(Version{3, 0}, Version{3, 2}),
                         [](const ::testing::TestParamInfo<Version>& info) {
                             return "ES" + std::to_string(info.param.major) + std::to_string(info.param.minor);
                         });

} // namespace
