// A surfaceless OpenGL ES 3.1 context of the system's driver on an X
// display, current on the calling thread while the object lives: what the
// lowering's oracle tests run their compute shaders in.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "XDisplay.h"

// Last: the X headers define words the other headers use as names.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl31.h>
#include <X11/Xlib.h>
#undef None
#undef Bool
#undef Status
#undef True
#undef False

namespace vorn::test {

class GlesComputeContext {
public:
  bool open(std::string* why) {
    std::string name = ensureXDisplay();
    x_ = name.empty() ? nullptr : vorn::test::openXDisplay(name.c_str());
    if (!x_) return fail(why, "no X display");
    auto get_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get_display) display_ = get_display(EGL_PLATFORM_X11_KHR, x_, nullptr);
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr))
      return fail(why, "no EGL display on X");
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint config_attribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(display_, config_attribs, &config, 1, &count) || count == 0)
      return fail(why, "no OpenGL ES 3 config");
    const EGLint context_attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, context_attribs);
    if (context_ == EGL_NO_CONTEXT || !eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
      return fail(why, "no OpenGL ES 3.1 context");
    return true;
  }

  ~GlesComputeContext() {
    if (display_ != EGL_NO_DISPLAY) {
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
      eglTerminate(display_);
    }
    if (x_) XCloseDisplay(x_);
  }

private:
  static bool fail(std::string* why, const char* text) {
    *why = text;
    return false;
  }
  Display* x_ = nullptr;
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
};

// One shader compiled by the driver of the current context; 0, with the
// driver's info log appended to *log, when it refuses it.
inline GLuint compileDriverShader(GLenum kind, const std::string& text, std::string* log) {
  GLuint shader = glCreateShader(kind);
  const char* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buffer[4096] = {};
    glGetShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
    *log += buffer;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// The shaders linked into one program of the current context's driver; the
// shaders are released either way. 0, with the driver's info log appended to
// *log, when the link fails.
// `feedback`: outputs captured interleaved by transform feedback, if any.
inline GLuint linkDriverProgram(std::initializer_list<GLuint> shaders, std::string* log,
                                const std::vector<const char*>& feedback = {}) {
  GLuint program = glCreateProgram();
  for (GLuint shader : shaders) glAttachShader(program, shader);
  if (!feedback.empty())
    glTransformFeedbackVaryings(program, GLsizei(feedback.size()), feedback.data(), GL_INTERLEAVED_ATTRIBS);
  glLinkProgram(program);
  for (GLuint shader : shaders) glDeleteShader(shader);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buffer[4096] = {};
    glGetProgramInfoLog(program, sizeof buffer, nullptr, buffer);
    *log += buffer;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace vorn::test
