// The rows of the ES call table: one loop of ES calls each. To add a row,
// append it to kRows. A row's setup makes the bindings its loop needs (it
// runs before every round, untimed, so create objects once, in statics); a
// setup that returns a text marks the row n/a (for example while an entry
// point is not served yet) instead of timing it.
#include "EsCallRows.h"

#include <GLES3/gl3.h>

namespace vorn { namespace bench {

namespace {

GLuint compileShader(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok ? shader : 0;
}

} // namespace

GLuint buildProgram(const char* vertexSource, const char* fragmentSource)
{
    const GLuint vs = compileShader(GL_VERTEX_SHADER, vertexSource);
    const GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
    if (!vs || !fs)
        return 0;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    return ok ? program : 0;
}

namespace {

GLint g_uniform = -1;

const char* setupUniform()
{
    static const GLuint program = buildProgram("attribute vec4 p; void main() { gl_Position = p; }",
                                        "precision mediump float; uniform vec4 c;"
                                        " void main() { gl_FragColor = c; }");
    if (!program)
        return "no program";
    glUseProgram(program);
    g_uniform = glGetUniformLocation(program, "c");
    return g_uniform < 0 ? "no uniform location" : nullptr;
}

// A 16x16 RGBA texture bound on unit 0, and one sub-image of its size.
unsigned char g_subImage[16 * 16 * 4];

const char* setupTexture()
{
    static GLuint texture = 0;
    if (texture == 0) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    return glGetError() == GL_NO_ERROR ? nullptr : "no texture";
}

const Row kRows[] = {
    {"glGetError", nullptr,
     [](long n) {
         for (long i = 0; i < n; ++i)
             glGetError();
     }},
    {"glEnable + glDisable (GL_BLEND)", nullptr,
     [](long n) {
         for (long i = 0; i < n; ++i) {
             glEnable(GL_BLEND);
             glDisable(GL_BLEND);
         }
     }},
    {"glIsEnabled", nullptr,
     [](long n) {
         for (long i = 0; i < n; ++i)
             glIsEnabled(GL_BLEND);
     }},
    {"glUniform4f", setupUniform,
     [](long n) {
         for (long i = 0; i < n; ++i)
             glUniform4f(g_uniform, 0.25f, 0.5f, 0.75f, static_cast<float>(i & 1));
     }},
    {"glTexSubImage2D 16x16 RGBA", setupTexture,
     [](long n) {
         for (long i = 0; i < n; ++i) {
             g_subImage[0] = static_cast<unsigned char>(i);
             glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, g_subImage);
         }
     }},
};

} // namespace

const Row* rows(int* count)
{
    *count = static_cast<int>(sizeof(kRows) / sizeof(kRows[0]));
    return kRows;
}

}} // namespace vorn::bench
