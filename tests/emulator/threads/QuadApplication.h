// What the small application tests of this folder share: an EGL display on
// the test's X display, an ES 2.0 pbuffer config, a program that fills a
// 4x4 surface with one fragment shader, and the draw that reads its middle.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include "XDisplay.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace vorn { namespace test {

// EGL_NO_DISPLAY, with the reason printed, when there is none.
inline EGLDisplay openEglDisplay()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
#ifdef VORN_STRESS_COMPILER_MANAGER_DIR
    setenv("VORN_EMULATOR_COMPILER_MANAGER_PATH", VORN_STRESS_COMPILER_MANAGER_DIR, 0);
#endif
    if (ensureXDisplay().empty() || !XInitThreads()) {
        std::printf("no X display\n");
        return EGL_NO_DISPLAY;
    }
    Display* x = vorn::test::openXDisplay(nullptr);
    EGLDisplay display = x ? eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(x)) : EGL_NO_DISPLAY;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_ES_API)) {
        std::printf("no EGL display\n");
        return EGL_NO_DISPLAY;
    }
    return display;
}

// An RGBA8 pbuffer config for ES 2.0; null, with the reason printed, when
// there is none.
inline EGLConfig chooseQuadConfig(EGLDisplay display)
{
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                 EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) {
        std::printf("no config (0x%x)\n", eglGetError());
        return nullptr;
    }
    return config;
}

// An ES 2.0 context, in the share group of `share` when there is one.
inline EGLContext createQuadContext(EGLDisplay display, EGLConfig config, EGLContext share = EGL_NO_CONTEXT)
{
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    return eglCreateContext(display, config, share, attributes);
}

// A 4x4 pbuffer: the quad's surface.
inline EGLSurface createQuadSurface(EGLDisplay display, EGLConfig config)
{
    const EGLint size[] = {EGL_WIDTH, 4, EGL_HEIGHT, 4, EGL_NONE};
    return eglCreatePbufferSurface(display, config, size);
}

// Links the fragment shader with one that covers the surface, uses the
// program and sets up the quad and the 4x4 viewport in the current context.
inline GLuint useQuadProgram(const char* fragment)
{
    static const char* const vertex = "attribute vec2 position;\n"
                                      "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
    GLuint program = glCreateProgram();
    for (GLenum type : {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER}) {
        const char* source = type == GL_VERTEX_SHADER ? vertex : fragment;
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    glUseProgram(program);
    static const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glEnableVertexAttribArray(0);
    glViewport(0, 0, 4, 4);
    return program;
}

// Clears, draws the quad and reads one pixel inside it (RGBA bytes).
inline unsigned drawAndRead()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    unsigned pixel = 0;
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    return pixel;
}

}} // namespace vorn::test
