// The shader path with the package's own compiler library, found through the
// compiler-manager directory as installed: shaders it accepts reach the
// desktop driver and draw; what only an ES compiler refuses is refused with
// the library's own messages in the info log.
#include "gles3x_proxy/gles3x_proxy.h"

#include "../api/FrameTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using frametest::RecordingContext;

class RealCompilerLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("VORN_EMULATOR_COMPILER_MANAGER_PATH", VORN_REAL_COMPILER_MANAGER_DIR, 1);
        context.reset(new RecordingContext(nullptr, 2, 0));
        ASSERT_TRUE(context->ok());
    }

    struct Compiled {
        GLuint shader;
        GLint status;
        std::string log;
    };
    Compiled compile(GLenum type, const char* source)
    {
        Compiled out{GLES::glCreateShader(type), 0, {}};
        GLES::glShaderSource(out.shader, 1, &source, nullptr);
        GLES::glCompileShader(out.shader);
        GLES::glGetShaderiv(out.shader, GL_COMPILE_STATUS, &out.status);
        char log[2048] = {};
        GLES::glGetShaderInfoLog(out.shader, sizeof log, nullptr, log);
        out.log = log;
        return out;
    }

    std::unique_ptr<RecordingContext> context;
};

TEST_F(RealCompilerLibrary, AcceptedProgramLinksAndDraws)
{
    const Compiled vertex = compile(GL_VERTEX_SHADER, "attribute vec4 position;\n"
                                                      "void main() { gl_Position = position; }\n");
    ASSERT_EQ(1, vertex.status) << vertex.log;
    const Compiled fragment = compile(GL_FRAGMENT_SHADER, "precision mediump float;\nuniform vec4 colour;\n"
                                                          "void main() { gl_FragColor = colour; }\n");
    ASSERT_EQ(1, fragment.status) << fragment.log;
    ASSERT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());

    const GLuint program = GLES::glCreateProgram();
    GLES::glAttachShader(program, vertex.shader);
    GLES::glAttachShader(program, fragment.shader);
    GLES::glLinkProgram(program);
    GLint linked = 0;
    GLES::glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(1, linked);
    GLES::glUseProgram(program);
    const GLint colour = GLES::glGetUniformLocation(program, "colour");
    const GLint position = GLES::glGetAttribLocation(program, "position");
    ASSERT_NE(-1, colour);
    ASSERT_GE(position, 0);
    GLES::glUniform4f(colour, 0.0f, 1.0f, 0.0f, 1.0f);

    // One triangle covering the whole surface.
    const GLfloat corners[] = {-1.0f, -1.0f, 3.0f, -1.0f, -1.0f, 3.0f};
    GLES::glVertexAttribPointer(GLuint(position), 2, GL_FLOAT, GL_FALSE, 0, corners);
    GLES::glEnableVertexAttribArray(GLuint(position));
    GLES::glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    GLES::glClear(GL_COLOR_BUFFER_BIT);
    GLES::glDrawArrays(GL_TRIANGLES, 0, 3);
    GLubyte pixel[4] = {};
    GLES::glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EXPECT_EQ(0, pixel[0]);
    EXPECT_EQ(255, pixel[1]);
    EXPECT_EQ(0, pixel[2]);
    GLES::glDeleteProgram(program);
}

// Texts a desktop driver would take but an ES compiler must refuse: only the
// library judges them, so a refusal with its messages shows it ran and its
// outputs were read.
TEST_F(RealCompilerLibrary, EsOnlyFaultsAreRefusedWithTheLibrarysMessages)
{
    const struct {
        const char* what;
        GLenum type;
        const char* source;
        const char* message;
    } cases[] = {
        {"no default float precision", GL_FRAGMENT_SHADER,
         "void main() { float level = 0.5; gl_FragColor = vec4(level); }\n", "S0032"},
        {"implicit int to float", GL_VERTEX_SHADER, "void main() { float x = 1; gl_Position = vec4(x); }\n",
         "0:1: S0001: Type mismatch, cannot convert from 'int' to 'float'\n"},
    };
    for (const auto& c : cases) {
        const Compiled result = compile(c.type, c.source);
        EXPECT_EQ(0, result.status) << c.what;
        EXPECT_EQ(0u, result.log.find("Error: ")) << c.what << ": " << result.log;
        EXPECT_EQ('\n', result.log.empty() ? 0 : result.log.back()) << c.what;
        EXPECT_NE(std::string::npos, result.log.find(c.message)) << c.what << ": " << result.log;
        GLES::glDeleteShader(result.shader);
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
}

} // namespace
