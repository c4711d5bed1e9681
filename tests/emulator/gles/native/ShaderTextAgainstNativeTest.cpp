// Shader texts whose meaning the rewriting into the desktop language must
// keep: pragmas, the line numbers __LINE__ gives, built-in constants that
// the desktop language has with another value. Each program is linked and
// drawn through the library and through the machine's own ES driver, and the
// link status and the colour drawn are compared.
#include "NativeOracleRun.h"

#include <gtest/gtest.h>

#include <string>

using nativeoracle::Gl;
using nativeoracle::Observations;

namespace {

#define GLX(name) ORACLE_GL(gl, name)

struct TextCase {
    const char* name;
    std::string vertex;
    std::string fragment;
};

const char* const kVertex100 = "attribute highp vec4 position;\nvoid main() { gl_Position = position; }\n";

const char* const kVertex300 = "#version 300 es\nin highp vec4 position;\nvoid main() { gl_Position = position; }\n";

// Links and draws each case over the whole 16 x 16 surface and reads the
// centre pixel's red and green.
void drawCases(Gl& gl, Observations& seen, const std::vector<TextCase>& cases)
{
    for (const TextCase& c : cases) {
        const GLuint program = nativeoracle::buildProgram(gl, seen, c.vertex.c_str(), c.fragment.c_str());
        GLX(glUseProgram)(program);
        GLX(glClearColor)(0.0f, 0.0f, 1.0f, 1.0f);
        GLX(glClear)(GL_COLOR_BUFFER_BIT);
        nativeoracle::drawQuad(gl);
        unsigned char pixel[4] = {};
        GLX(glReadPixels)(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        seen.add("%s: red %d green %d blue %d, error 0x%x", c.name, pixel[0], pixel[1], pixel[2], GLX(glGetError)());
        GLX(glUseProgram)(0);
        GLX(glDeleteProgram)(program);
    }
}

// The value gl_MaxDrawBuffers must have: the context's draw-buffer limit,
// or 1 where the context has no such query.
int drawBufferLimit(Gl& gl)
{
    while (GLX(glGetError)() != GL_NO_ERROR) {
    }
    GLint limit = 0;
    GLX(glGetIntegerv)(GL_MAX_DRAW_BUFFERS, &limit);
    return GLX(glGetError)() == GL_NO_ERROR ? limit : 1;
}

void essl100Texts(Gl& gl, Observations& seen)
{
    const std::string limit = std::to_string(drawBufferLimit(gl));
    drawCases(gl, seen,
              {
                  {"invariant(all) in the fragment shader", kVertex100,
                   "#pragma STDGL invariant(all)\nprecision mediump float;\n"
                   "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n"},
                  {"__LINE__ in the fragment shader", kVertex100,
                   "const mediump int line = __LINE__;\nprecision mediump float;\n\n"
                   "void main() { gl_FragColor = vec4(float(line) / 255.0, float(__LINE__) / 255.0, 0.0, 1.0); }\n"},
                  {"__LINE__ in the vertex shader",
                   "const mediump int line = __LINE__;\nattribute highp vec4 position;\nvarying mediump vec2 v;\n"
                   "void main() { v = vec2(float(line), float(__LINE__)) / 255.0; gl_Position = position; }\n",
                   "precision mediump float;\nvarying vec2 v;\nvoid main() { gl_FragColor = vec4(v, 0.0, 1.0); }\n"},
                  {"__LINE__ after #line", kVertex100,
                   "#line 20\nprecision mediump float;\n"
                   "void main() { gl_FragColor = vec4(float(__LINE__) / 255.0, 0.0, 0.0, 1.0); }\n"},
                  {"__LINE__ after #extension", kVertex100,
                   "#extension GL_OES_standard_derivatives : enable\nprecision mediump float;\n"
                   "void main() { gl_FragColor = vec4(float(__LINE__) / 255.0, 0.0, 0.0, 1.0); }\n"},
                  {"gl_MaxDrawBuffers", kVertex100,
                   "precision mediump float;\nvoid main() { gl_FragColor = vec4(gl_MaxDrawBuffers == " + limit +
                       " ? 1.0 : 0.0, 0.0, 0.0, 1.0); }\n"},
              });
}

void essl300Texts(Gl& gl, Observations& seen)
{
    const std::string limit = std::to_string(drawBufferLimit(gl));
    drawCases(gl, seen,
              {
                  {"__LINE__ after #version", kVertex300,
                   "#version 300 es\nprecision mediump float;\nout vec4 c;\n"
                   "void main() { c = vec4(float(__LINE__) / 255.0, 0.0, 0.0, 1.0); }\n"},
                  {"gl_MaxDrawBuffers", kVertex300,
                   "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(gl_MaxDrawBuffers "
                   "== " + limit + " ? 1.0 : 0.0, 0.0, 0.0, 1.0); }\n"},
              });
}

void expectSameAsNative(int version, nativeoracle::Scenario scenario)
{
    nativeoracle::Result native;
    nativeoracle::Result library;
    nativeoracle::runOnBoth(version, false, scenario, &native, &library, nativeoracle::kCompilerManagerDir);
    if (nativeoracle::runEnded())
        return;
    nativeoracle::expectSameLines(native, library, true);
}

TEST(ShaderTextAgainstNative, Essl100OnEs20) { expectSameAsNative(20, essl100Texts); }

TEST(ShaderTextAgainstNative, Essl100OnEs30) { expectSameAsNative(30, essl100Texts); }

TEST(ShaderTextAgainstNative, Essl300OnEs30) { expectSameAsNative(30, essl300Texts); }

} // namespace
