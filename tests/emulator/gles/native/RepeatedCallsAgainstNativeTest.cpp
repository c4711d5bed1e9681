// The calls a frame repeats (a draw of an unchanged set-up, a switch between
// programs, a read of one pixel), each repeated while what its checks depend
// on changes in between: a framebuffer incomplete, bad arguments, primitive
// restart, transform feedback, a program deleted while in use. The errors,
// the pixels drawn and the objects' state must be the machine's own ES
// driver's after every step. (A draw from a mapped buffer and one with a
// negative first vertex, which this driver lets through, are in the draws
// tests.)
#include "NativeOracleRun.h"

#include <gtest/gtest.h>

using nativeoracle::Gl;
using nativeoracle::Observations;

namespace {

#define GLX(name) ORACLE_GL(gl, name)

// A triangle that covers the 16 x 16 surface.
const float kCover[] = {-1, -1, 3, -1, -1, 3};

const char* const kVertex = R"(#version 300 es
in vec4 position;
out vec4 carried;
void main() { gl_Position = position; carried = position; }
)";

const char* const kRed = R"(#version 300 es
precision mediump float;
in vec4 carried;
out vec4 colour;
void main() { colour = vec4(1.0, 0.0, 0.0, 1.0); }
)";

const char* const kGreen = R"(#version 300 es
precision mediump float;
in vec4 carried;
out vec4 colour;
void main() { colour = vec4(0.0, 1.0, 0.0, 1.0); }
)";

void expectSameAsNative(nativeoracle::Scenario scenario)
{
    nativeoracle::Result native;
    nativeoracle::Result library;
    nativeoracle::runOnBoth(30, false, scenario, &native, &library);
    if (nativeoracle::runEnded())
        return;
    nativeoracle::expectSameLines(native, library);
}

// The error of the step, then the pixel at the middle of the surface after
// it, cleared to blue before the step.
void drawStep(Gl& gl, Observations& seen, const char* step, GLenum mode = GL_TRIANGLES, GLint first = 0,
              GLsizei count = 3)
{
    GLX(glClear)(GL_COLOR_BUFFER_BIT);
    GLX(glDrawArrays)(mode, first, count);
    const GLenum error = GLX(glGetError)();
    unsigned char pixel[4] = {};
    GLX(glReadPixels)(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    seen.add("%s: error 0x%x, pixel %d %d %d %d", step, error, pixel[0], pixel[1], pixel[2], pixel[3]);
}

void useStep(Gl& gl, Observations& seen, const char* step, GLuint program)
{
    GLX(glUseProgram)(program);
    GLint current = -1;
    GLX(glGetIntegerv)(GL_CURRENT_PROGRAM, &current);
    seen.add("%s: error 0x%x, current %s", step, GLX(glGetError)(), current == GLint(program) ? "as asked" : "other");
}

void repeatedDrawsAndProgramSwitches(Gl& gl, Observations& seen)
{
    const GLuint red = nativeoracle::buildProgram(gl, seen, kVertex, kRed);
    const GLuint green = nativeoracle::buildProgram(gl, seen, kVertex, kGreen);
    GLuint buffer = 0;
    GLX(glGenBuffers)(1, &buffer);
    GLX(glBindBuffer)(GL_ARRAY_BUFFER, buffer);
    GLX(glBufferData)(GL_ARRAY_BUFFER, sizeof kCover, kCover, GL_STATIC_DRAW);
    GLX(glVertexAttribPointer)(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    GLX(glEnableVertexAttribArray)(0);
    GLX(glClearColor)(0, 0, 1, 1);

    useStep(gl, seen, "use red", red);
    drawStep(gl, seen, "first draw");
    drawStep(gl, seen, "same draw again");
    drawStep(gl, seen, "and again");

    // An incomplete framebuffer, then the default one again.
    GLuint framebuffer = 0;
    GLX(glGenFramebuffers)(1, &framebuffer);
    GLX(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
    GLX(glDrawArrays)(GL_TRIANGLES, 0, 3);
    seen.add("incomplete framebuffer: error 0x%x", GLX(glGetError)());
    GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
    drawStep(gl, seen, "default framebuffer again");

    // Arguments refused between accepted draws.
    drawStep(gl, seen, "mode 7", 7);
    drawStep(gl, seen, "negative count", GL_TRIANGLES, 0, -1);
    drawStep(gl, seen, "triangle fan", GL_TRIANGLE_FAN);
    drawStep(gl, seen, "accepted again");

    GLX(glEnable)(GL_PRIMITIVE_RESTART_FIXED_INDEX);
    drawStep(gl, seen, "primitive restart enabled");
    GLX(glDisable)(GL_PRIMITIVE_RESTART_FIXED_INDEX);

    // Program switches, each followed by a draw.
    for (int i = 0; i < 4; ++i) {
        const GLuint program = (i & 1) ? red : green;
        useStep(gl, seen, i & 1 ? "switch to red" : "switch to green", program);
        drawStep(gl, seen, "draw after the switch");
    }
    useStep(gl, seen, "same program again", red);
    drawStep(gl, seen, "draw after the same program");
    useStep(gl, seen, "no program", 0);
    drawStep(gl, seen, "draw with no program");
    useStep(gl, seen, "red after none", red);
    drawStep(gl, seen, "draw after red again");

    // Names that are no linked program leave the program in use as it was.
    const GLuint unlinked = GLX(glCreateProgram)();
    useStep(gl, seen, "unlinked program", unlinked);
    useStep(gl, seen, "unknown name", 4242);
    const GLuint shader = GLX(glCreateShader)(GL_VERTEX_SHADER);
    useStep(gl, seen, "a shader's name", shader);
    drawStep(gl, seen, "draw after the refusals");

    // A program deleted while in use lives until another one is used.
    GLX(glDeleteProgram)(red);
    GLint deleting = -1;
    GLX(glGetProgramiv)(red, GL_DELETE_STATUS, &deleting);
    seen.add("deleted while in use: is program %d, delete status %d, error 0x%x", GLX(glIsProgram)(red), deleting,
             GLX(glGetError)());
    drawStep(gl, seen, "draw with the deleted program");
    useStep(gl, seen, "green after the deletion", green);
    seen.add("red gone: is program %d", GLX(glIsProgram)(red));
    drawStep(gl, seen, "draw with green");
    useStep(gl, seen, "the deleted name", red);

    // Transform feedback: no switch while it is active, and the draw's mode
    // must be the one it began with.
    const GLuint feedback = GLX(glCreateProgram)();
    for (const auto& stage : {std::make_pair(GLenum(GL_VERTEX_SHADER), kVertex), {GL_FRAGMENT_SHADER, kRed}}) {
        const GLuint s = GLX(glCreateShader)(stage.first);
        GLX(glShaderSource)(s, 1, &stage.second, nullptr);
        GLX(glCompileShader)(s);
        GLX(glAttachShader)(feedback, s);
        GLX(glDeleteShader)(s);
    }
    GLX(glBindAttribLocation)(feedback, 0, "position");
    const char* varying = "carried";
    GLX(glTransformFeedbackVaryings)(feedback, 1, &varying, GL_INTERLEAVED_ATTRIBS);
    GLX(glLinkProgram)(feedback);
    GLint linked = 0;
    GLX(glGetProgramiv)(feedback, GL_LINK_STATUS, &linked);
    seen.add("feedback program linked %d", linked);
    GLuint captured = 0;
    GLX(glGenBuffers)(1, &captured);
    GLX(glBindBufferBase)(GL_TRANSFORM_FEEDBACK_BUFFER, 0, captured);
    GLX(glBufferData)(GL_TRANSFORM_FEEDBACK_BUFFER, 3 * 4 * sizeof(float), nullptr, GL_STATIC_READ);
    useStep(gl, seen, "feedback program", feedback);
    drawStep(gl, seen, "draw before the feedback");
    GLX(glBeginTransformFeedback)(GL_TRIANGLES);
    useStep(gl, seen, "switch while capturing", green);
    drawStep(gl, seen, "points while capturing triangles", GL_POINTS);
    drawStep(gl, seen, "triangles while capturing");
    GLX(glPauseTransformFeedback)();
    useStep(gl, seen, "switch while paused", green);
    drawStep(gl, seen, "draw while paused");
    GLX(glResumeTransformFeedback)();
    seen.add("resumed with another program: error 0x%x", GLX(glGetError)());
    GLX(glEndTransformFeedback)();
    GLX(glGetError)();
    useStep(gl, seen, "after the feedback", green);
    drawStep(gl, seen, "draw after the feedback");
}

TEST(RepeatedCallsAgainstNative, DrawsAndProgramSwitchesBetweenChanges)
{
    expectSameAsNative(repeatedDrawsAndProgramSwitches);
}

// Reads of one pixel in the formats and types an application may ask for
// from a renderbuffer, each followed by the common read: the errors and the
// pixels read; then rectangles across the edge of the renderbuffer and of
// the surface. (The surface takes every pair the lists allow, and a negative
// width is GL_INVALID_OPERATION: there the library differs from this driver
// on purpose.)
struct ReadCase {
    GLenum format;
    GLenum type;
};

const ReadCase kReads[] = {
    {GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_FLOAT},
    {GL_RGBA_INTEGER, GL_INT},
    {GL_RGBA_INTEGER, GL_UNSIGNED_INT},
    {GL_RED_INTEGER, GL_FLOAT},
    {GL_LUMINANCE, GL_UNSIGNED_BYTE},
    {GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE},
    {GL_RGBA, GL_UNSIGNED_SHORT},
    {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RGBA, GL_HALF_FLOAT},
    {0x1234, GL_UNSIGNED_BYTE},
    {GL_RGBA, 0x1234},
};

void repeatedReads(Gl& gl, Observations& seen)
{
    GLuint renderbuffer = 0;
    GLuint framebuffer = 0;
    GLX(glGenRenderbuffers)(1, &renderbuffer);
    GLX(glBindRenderbuffer)(GL_RENDERBUFFER, renderbuffer);
    GLX(glRenderbufferStorage)(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
    GLX(glGenFramebuffers)(1, &framebuffer);
    GLX(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
    GLX(glFramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    GLX(glClearColor)(0.25f, 0.5f, 0.75f, 1.0f);
    GLX(glClear)(GL_COLOR_BUFFER_BIT);
    for (const ReadCase& c : kReads) {
        unsigned char bytes[16] = {};
        GLX(glReadPixels)(3, 5, 1, 1, c.format, c.type, bytes);
        // What a refused read left is not compared.
        seen.add("0x%x/0x%x: error 0x%x", c.format, c.type, GLX(glGetError)());
        unsigned char pixel[4] = {};
        GLX(glReadPixels)(3, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        seen.add("then RGBA: error 0x%x, pixel %d %d %d %d", GLX(glGetError)(), pixel[0], pixel[1], pixel[2],
                 pixel[3]);
    }
    for (const GLuint bound : {framebuffer, 0u}) {
        GLX(glBindFramebuffer)(GL_FRAMEBUFFER, bound);
        GLX(glClear)(GL_COLOR_BUFFER_BIT);
        // Partly and wholly outside the image: the pixels inside it are
        // read, the rest are not compared.
        unsigned char row[8 * 4];
        GLX(glReadPixels)(12, 2, 8, 1, GL_RGBA, GL_UNSIGNED_BYTE, row);
        seen.add("%s across the right edge: error 0x%x, inside %d %d %d %d, %d %d %d %d",
                 bound ? "renderbuffer" : "surface", GLX(glGetError)(), row[0], row[1], row[2], row[3], row[12],
                 row[13], row[14], row[15]);
        GLX(glReadPixels)(20, 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, row);
        seen.add("outside: error 0x%x", GLX(glGetError)());
    }
}

TEST(RepeatedCallsAgainstNative, ReadsOfOnePixelInEachFormat) { expectSameAsNative(repeatedReads); }

} // namespace
