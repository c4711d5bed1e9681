// One context taken from thread to thread: what one thread changes in the
// context's texture units while it holds the context must reach the desktop
// driver when another thread, which drew with the context before, takes it
// back and draws without changing anything.
//
// Built like an application (-lEGL -lGLESv2, no run path): LD_LIBRARY_PATH
// chooses the package's libraries or the system's native ones. Exits
// non-zero on a wrong pixel or any GL or EGL error.
#include "QuadApplication.h"

#include <cstdio>
#include <thread>

namespace {

const char* const kFragment = "precision mediump float;\n"
                              "uniform sampler2D picture;\n"
                              "void main() { gl_FragColor = texture2D(picture, vec2(0.5)); }\n";

int failures = 0;

void check(bool right, const char* what, unsigned long detail)
{
    if (!right) {
        ++failures;
        std::printf("%s (0x%lx)\n", what, detail);
    }
}

GLuint filledTexture(unsigned colour)
{
    const unsigned texels[4] = {colour, colour, colour, colour};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return texture;
}

} // namespace

using vorn::test::drawAndRead;

int main()
{
    EGLDisplay display = vorn::test::openEglDisplay();
    EGLConfig config = display == EGL_NO_DISPLAY ? nullptr : vorn::test::chooseQuadConfig(display);
    if (!config) {
        return 1;
    }
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    if ((context = vorn::test::createQuadContext(display, config)) == EGL_NO_CONTEXT ||
        (surface = vorn::test::createQuadSurface(display, config)) == EGL_NO_SURFACE ||
        !eglMakeCurrent(display, surface, surface, context)) {
        std::printf("no context (0x%x)\n", eglGetError());
        return 1;
    }
    const GLuint program = vorn::test::useQuadProgram(kFragment);

    const unsigned red = 0xFF0000FFu, green = 0xFF00FF00u, blue = 0xFFFF0000u;
    const GLuint first = filledTexture(red);
    const GLuint second = filledTexture(green);
    const GLuint third = filledTexture(blue);
    glBindTexture(GL_TEXTURE_2D, first);
    // Twice: the second draw finds nothing to send.
    check(drawAndRead() == red, "first texture not drawn", drawAndRead());
    check(drawAndRead() == red, "first texture not drawn again", drawAndRead());
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);

    // Another thread binds another texture and lets the context go without
    // drawing: nothing of it reached the desktop driver yet.
    std::thread([&] {
        if (!eglMakeCurrent(display, surface, surface, context)) {
            check(false, "context not taken by the second thread", eglGetError());
            return;
        }
        glBindTexture(GL_TEXTURE_2D, second);
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }).join();
    eglMakeCurrent(display, surface, surface, context);
    check(drawAndRead() == green, "binding made on the other thread not drawn", drawAndRead());

    // The same with the active unit: the other thread moves it and binds
    // there; the sampler reads unit 1 from then on.
    glUniform1i(glGetUniformLocation(program, "picture"), 1);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    std::thread([&] {
        if (!eglMakeCurrent(display, surface, surface, context)) {
            check(false, "context not taken by the second thread", eglGetError());
            return;
        }
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, third);
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }).join();
    eglMakeCurrent(display, surface, surface, context);
    check(drawAndRead() == blue, "unit bound on the other thread not drawn", drawAndRead());

    const GLenum error = glGetError();
    check(error == GL_NO_ERROR, "GL error", error);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglDestroySurface(display, surface);
    eglTerminate(display);
    std::printf("%s\n", failures ? "failed" : "passed");
    return failures ? 1 : 0;
}
