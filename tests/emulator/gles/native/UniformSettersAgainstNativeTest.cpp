// The uniform setters and glGetUniformLocation on the calls a frame repeats,
// each repeated while what their checks depend on changes in between: the
// program in use, a wrong type or count, a location of another program, the
// programs last looked up, a relink that changes what a location holds, a
// program deleted while in use, a program pipeline, sampler values out of
// range. The error after every step and the values read back must be the
// machine's own ES driver's. Locations are fixed in the shaders, so that a
// location names the same uniform on both sides; no value setter is aimed at
// a location where the program has no uniform (the library leaves such a
// call without an error, where the driver refuses it).
#include "NativeOracleRun.h"

#include <gtest/gtest.h>

using nativeoracle::Gl;
using nativeoracle::Observations;

namespace {

#define GLX(name) ORACLE_GL(gl, name)

// Locations: 0 tint, 1 n, 2 tex, 3 m, 4 and 5 ms[0] and ms[1].
const char* const kVertexA = R"(#version 310 es
layout(location = 3) uniform mat4 m;
layout(location = 4) uniform mat4 ms[2];
in vec4 position;
void main() { gl_Position = m * ms[0] * ms[1] * position; }
)";

const char* const kFragmentA = R"(#version 310 es
precision mediump float;
layout(location = 0) uniform vec4 tint;
layout(location = 1) uniform int n;
layout(location = 2) uniform sampler2D tex;
out vec4 colour;
void main() { colour = tint * texture(tex, vec2(0.5)) + vec4(float(n)); }
)";

// Locations: 0 f, 1 bm, 7 only.
const char* const kVertexB = R"(#version 310 es
layout(location = 0) uniform float f;
layout(location = 1) uniform mat4 bm;
layout(location = 7) uniform vec2 only;
in vec4 position;
void main() { gl_Position = bm * position * f + vec4(only, 0.0, 0.0); }
)";

const char* const kFragmentB = R"(#version 310 es
precision mediump float;
out vec4 colour;
void main() { colour = vec4(1.0); }
)";

// What program A becomes when linked again: location 0 a float, location 1
// an image, location 3 nothing.
const char* const kComputeA = R"(#version 310 es
layout(local_size_x = 1) in;
layout(location = 0) uniform float tint;
layout(location = 1, rgba8) uniform readonly highp image2D img;
layout(std430, binding = 0) buffer Out { vec4 o; };
void main() { o = imageLoad(img, ivec2(0)) * tint; }
)";

// Three matrices' worth, so that two may start at any of the first 16.
const GLfloat kMatrix[48] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                             17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                             33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48};

void step(Gl& gl, Observations& seen, const char* what)
{
    seen.add("%s: error 0x%x", what, GLX(glGetError)());
}

void floats(Gl& gl, Observations& seen, const char* what, GLuint program, GLint location, int count)
{
    GLfloat v[16] = {};
    GLX(glGetUniformfv)(program, location, v);
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " " + std::to_string(v[i]);
    seen.add("%s:%s, error 0x%x", what, text.c_str(), GLX(glGetError)());
}

void ints(Gl& gl, Observations& seen, const char* what, GLuint program, GLint location)
{
    GLint v[4] = {};
    GLX(glGetUniformiv)(program, location, v);
    seen.add("%s: %d, error 0x%x", what, v[0], GLX(glGetError)());
}

// Two names' locations, each with the error it left.
void locations(Gl& gl, Observations& seen, const char* what, GLuint program, const char* first, const char* second)
{
    const GLint one = GLX(glGetUniformLocation)(program, first);
    const GLenum oneError = GLX(glGetError)();
    const GLint two = GLX(glGetUniformLocation)(program, second);
    const GLenum twoError = GLX(glGetError)();
    seen.add("%s: %s at %d (error 0x%x), %s at %d (error 0x%x)", what, first, one, oneError, second, two, twoError);
}

GLuint linked(Gl& gl, Observations& seen, const char* vertex, const char* fragment, bool separable = false)
{
    const GLuint program = GLX(glCreateProgram)();
    for (const auto& stage : {std::make_pair(GLenum(GL_VERTEX_SHADER), vertex), {GL_FRAGMENT_SHADER, fragment}}) {
        const GLuint shader = GLX(glCreateShader)(stage.first);
        GLX(glShaderSource)(shader, 1, &stage.second, nullptr);
        GLX(glCompileShader)(shader);
        GLX(glAttachShader)(program, shader);
        GLX(glDeleteShader)(shader);
    }
    GLX(glBindAttribLocation)(program, 0, "position");
    if (separable)
        GLX(glProgramParameteri)(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
    GLX(glLinkProgram)(program);
    GLint status = 0;
    GLX(glGetProgramiv)(program, GL_LINK_STATUS, &status);
    seen.add("program linked %d", status);
    return program;
}

void settersAcrossChanges(Gl& gl, Observations& seen)
{
    const GLuint a = linked(gl, seen, kVertexA, kFragmentA);
    const GLuint b = linked(gl, seen, kVertexB, kFragmentB);
    const GLuint c = linked(gl, seen, kVertexB, kFragmentB);
    GLint units = 0;
    GLX(glGetIntegerv)(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);

    GLX(glUniform4f)(0, 1, 2, 3, 4);
    step(gl, seen, "no program in use, glUniform4f");
    GLX(glUniformMatrix4fv)(3, 1, GL_FALSE, kMatrix);
    step(gl, seen, "no program in use, glUniformMatrix4fv");

    GLX(glUseProgram)(a);
    locations(gl, seen, "locations of A", a, "tint", "ms[1]");
    locations(gl, seen, "a reserved name", a, "gl_Position", "tint");

    // Each call twice in a row: the second is the one a frame repeats.
    for (int round = 0; round < 2; ++round) {
        const float k = float(round + 1);
        GLX(glUniform4f)(0, 0.25f * k, 0.5f, 0.75f, 1.0f);
        step(gl, seen, "glUniform4f on the vec4");
        floats(gl, seen, "tint", a, 0, 4);
        GLX(glUniform4f)(1, 1, 2, 3, 4);
        step(gl, seen, "glUniform4f on the int");
        GLX(glUniform1f)(0, 1.0f);
        step(gl, seen, "glUniform1f on the vec4");
        const GLfloat two[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        GLX(glUniform4fv)(0, 2, two);
        step(gl, seen, "glUniform4fv of 2 on the vec4");
        GLX(glUniform4fv)(0, -1, two);
        step(gl, seen, "glUniform4fv of -1");
        GLX(glUniform4f)(-1, 9, 9, 9, 9);
        step(gl, seen, "glUniform4f at -1");
        floats(gl, seen, "tint unchanged", a, 0, 4);

        GLX(glUniformMatrix4fv)(3, 1, GL_FALSE, kMatrix + round);
        step(gl, seen, "glUniformMatrix4fv on the mat4");
        floats(gl, seen, "m", a, 3, 16);
        GLX(glUniformMatrix4fv)(3, 2, GL_FALSE, kMatrix);
        step(gl, seen, "glUniformMatrix4fv of 2 on the mat4");
        GLX(glUniformMatrix4fv)(4, 2, GL_FALSE, kMatrix + 8 * round);
        step(gl, seen, "glUniformMatrix4fv of 2 on the array");
        floats(gl, seen, "ms[1]", a, 5, 16);
        GLX(glUniformMatrix4fv)(5, 1, GL_FALSE, kMatrix);
        step(gl, seen, "glUniformMatrix4fv on the array's second element");
        GLX(glUniformMatrix4fv)(3, -1, GL_FALSE, kMatrix);
        step(gl, seen, "glUniformMatrix4fv of -1");
        GLX(glUniformMatrix4fv)(3, 1, GL_TRUE, kMatrix);
        step(gl, seen, "glUniformMatrix4fv transposed");
        floats(gl, seen, "m transposed", a, 3, 16);
        GLX(glUniformMatrix4fv)(-1, 1, GL_FALSE, kMatrix);
        step(gl, seen, "glUniformMatrix4fv at -1");
        GLX(glUniformMatrix4fv)(0, 1, GL_FALSE, kMatrix);
        step(gl, seen, "glUniformMatrix4fv on the vec4");
        // Locations of B: 1 is the int of A, 7 names nothing in A.
        GLX(glUniformMatrix4fv)(1, 1, GL_FALSE, kMatrix);
        step(gl, seen, "glUniformMatrix4fv at B's mat4 location");
        GLX(glUniformMatrix4fv)(7, 1, GL_FALSE, kMatrix);
        step(gl, seen, "glUniformMatrix4fv at a location only B has");

        GLX(glUniform1i)(2, 3 + round);
        step(gl, seen, "glUniform1i on the sampler");
        GLX(glUniform1i)(2, units);
        step(gl, seen, "glUniform1i of the unit limit");
        GLX(glUniform1i)(2, -1);
        step(gl, seen, "glUniform1i of -1");
        ints(gl, seen, "tex", a, 2);
        GLX(glUniform1i)(1, 12345);
        step(gl, seen, "glUniform1i on the int");
        ints(gl, seen, "n", a, 1);
        GLX(glUniform1f)(2, 1.0f);
        step(gl, seen, "glUniform1f on the sampler");

        // Other programs looked up in between: A is no longer among the last
        // ones found.
        locations(gl, seen, "B's only", b, "only", "f");
        locations(gl, seen, "C's bm", c, "bm", "only");
    }

    // B in use: the same locations now name B's uniforms.
    GLX(glUseProgram)(b);
    GLX(glUniform4f)(0, 1, 2, 3, 4);
    step(gl, seen, "B: glUniform4f on the float");
    GLX(glUniform1f)(0, 0.5f);
    step(gl, seen, "B: glUniform1f on the float");
    floats(gl, seen, "f", b, 0, 1);
    GLX(glUniformMatrix4fv)(1, 1, GL_FALSE, kMatrix);
    step(gl, seen, "B: glUniformMatrix4fv on the mat4");
    floats(gl, seen, "bm", b, 1, 16);
    GLX(glUniformMatrix4fv)(3, 1, GL_FALSE, kMatrix);
    step(gl, seen, "B: glUniformMatrix4fv at A's mat4 location");
    floats(gl, seen, "A's m untouched", a, 3, 16);

    // A linked again while in use: location 0 a float, 1 an image, 3 gone.
    GLX(glUseProgram)(a);
    GLX(glUniform4f)(0, 0.5f, 0.5f, 0.5f, 0.5f);
    step(gl, seen, "A before the relink");
    GLint shaders[2] = {};
    GLsizei attached = 0;
    GLX(glGetAttachedShaders)(a, 2, &attached, reinterpret_cast<GLuint*>(shaders));
    for (GLsizei i = 0; i < attached; ++i)
        GLX(glDetachShader)(a, GLuint(shaders[i]));
    const GLuint compute = GLX(glCreateShader)(GL_COMPUTE_SHADER);
    GLX(glShaderSource)(compute, 1, &kComputeA, nullptr);
    GLX(glCompileShader)(compute);
    GLX(glAttachShader)(a, compute);
    GLX(glLinkProgram)(a);
    GLint status = 0;
    GLX(glGetProgramiv)(a, GL_LINK_STATUS, &status);
    seen.add("A relinked %d, error 0x%x", status, GLX(glGetError)());
    for (int round = 0; round < 2; ++round) {
        // C, whose location 1 is no image, looked up last.
        locations(gl, seen, "C looked up", c, "bm", "f");
        GLX(glUniform1i)(1, 0);
        step(gl, seen, "relinked: glUniform1i on the image after C's lookup");
        GLX(glUniform4f)(0, 1, 2, 3, 4);
        step(gl, seen, "relinked: glUniform4f on the float");
        GLX(glUniform1f)(0, 0.125f);
        step(gl, seen, "relinked: glUniform1f on the float");
        floats(gl, seen, "relinked tint", a, 0, 1);
        GLX(glUniform1i)(1, 0);
        step(gl, seen, "relinked: glUniform1i on the image");
        GLX(glUniformMatrix4fv)(3, 1, GL_FALSE, kMatrix);
        step(gl, seen, "relinked: glUniformMatrix4fv where m was");
        locations(gl, seen, "relinked: m and tint", a, "m", "tint");
    }

    // B deleted while in use: its uniforms stay settable until another
    // program is used.
    GLX(glUseProgram)(b);
    GLX(glDeleteProgram)(b);
    for (int round = 0; round < 2; ++round) {
        GLX(glUniform1f)(0, 0.25f * float(round + 1));
        step(gl, seen, "deleted B in use: glUniform1f");
        floats(gl, seen, "deleted B's f", b, 0, 1);
        GLX(glUniformMatrix4fv)(1, 1, GL_FALSE, kMatrix + round);
        step(gl, seen, "deleted B in use: glUniformMatrix4fv");
    }
    GLX(glUseProgram)(c);
    seen.add("B gone: is program %d", GLX(glIsProgram)(b));
    locations(gl, seen, "B gone", b, "f", "bm");
    GLX(glUseProgram)(0);
    GLX(glUniform1f)(0, 1.0f);
    step(gl, seen, "nothing in use again: glUniform1f");

    // C linked again without shaders: the link fails and its locations are
    // refused.
    locations(gl, seen, "C before", c, "bm", "f");
    GLX(glGetAttachedShaders)(c, 2, &attached, reinterpret_cast<GLuint*>(shaders));
    for (GLsizei i = 0; i < attached; ++i)
        GLX(glDetachShader)(c, GLuint(shaders[i]));
    GLX(glLinkProgram)(c);
    GLX(glGetProgramiv)(c, GL_LINK_STATUS, &status);
    seen.add("C linked without shaders: %d, error 0x%x", status, GLX(glGetError)());
    locations(gl, seen, "C after the failed link", c, "bm", "f");

    // No program of glUseProgram, a pipeline bound: the setters reach the
    // pipeline's active program.
    const GLuint separate = linked(gl, seen, kVertexB, kFragmentB, true);
    GLuint pipeline = 0;
    GLX(glGenProgramPipelines)(1, &pipeline);
    GLX(glUseProgramStages)(pipeline, GL_VERTEX_SHADER_BIT | GL_FRAGMENT_SHADER_BIT, separate);
    GLX(glActiveShaderProgram)(pipeline, separate);
    GLX(glBindProgramPipeline)(pipeline);
    step(gl, seen, "pipeline bound");
    for (int round = 0; round < 2; ++round) {
        GLX(glUniform1f)(0, 2.0f * float(round + 1));
        step(gl, seen, "pipeline: glUniform1f");
        floats(gl, seen, "pipeline program's f", separate, 0, 1);
        GLX(glUniformMatrix4fv)(1, 1, GL_FALSE, kMatrix + round);
        step(gl, seen, "pipeline: glUniformMatrix4fv");
        floats(gl, seen, "pipeline program's bm", separate, 1, 16);
    }
}

TEST(UniformSettersAgainstNative, RepeatedWhileTheirChecksChangeEs31)
{
    nativeoracle::expectSameAsNative(31, settersAcrossChanges, {0, false, {}, {"linked 0", "relinked 0"}});
}

} // namespace
