// The system's GL ES driver behind the interface of vornoc-run: draws one
// fragment of a fragment shader with the uniforms of each block of VALUES
// into 32-bit float or integer targets and prints its outputs in the same
// format. Exit status: 0 ran, 1 the driver refused the shader, 2 bad usage
// or no driver.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "XDisplay.h"

// Last: the X headers define words the other headers use as names.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl31.h>
#include <X11/Xlib.h>

namespace {

bool read_text(const char* path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  *out = text.str();
  return true;
}

bool open_context() {
  std::string name = vorn::test::ensureXDisplay();
  Display* x = name.empty() ? nullptr : XOpenDisplay(name.c_str());
  if (!x) return false;
  auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay display = get_display ? get_display(EGL_PLATFORM_X11_KHR, x, nullptr) : EGL_NO_DISPLAY;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return false;
  eglBindAPI(EGL_OPENGL_ES_API);
  const EGLint config_attribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
  EGLConfig config;
  EGLint count = 0;
  if (!eglChooseConfig(display, config_attribs, &config, 1, &count) || count == 0) return false;
  const EGLint context_attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attribs);
  return context != EGL_NO_CONTEXT && eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
}

GLuint compile(GLenum kind, const std::string& text, std::string* log) {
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

struct output {
  std::string name;
  GLenum type;
  GLint location;
  GLuint texture;
};

// The scalar kind (1 float, 2 int, 3 uint) and lane count of an output type.
void output_shape(GLenum type, int* kind, int* lanes) {
  switch (type) {
  case GL_FLOAT: *kind = 1; *lanes = 1; break;
  case GL_FLOAT_VEC2: *kind = 1; *lanes = 2; break;
  case GL_FLOAT_VEC3: *kind = 1; *lanes = 3; break;
  case GL_FLOAT_VEC4: *kind = 1; *lanes = 4; break;
  case GL_INT: *kind = 2; *lanes = 1; break;
  case GL_INT_VEC2: *kind = 2; *lanes = 2; break;
  case GL_INT_VEC3: *kind = 2; *lanes = 3; break;
  case GL_INT_VEC4: *kind = 2; *lanes = 4; break;
  case GL_UNSIGNED_INT: *kind = 3; *lanes = 1; break;
  case GL_UNSIGNED_INT_VEC2: *kind = 3; *lanes = 2; break;
  case GL_UNSIGNED_INT_VEC3: *kind = 3; *lanes = 3; break;
  default: *kind = 3; *lanes = 4; break;
  }
}

const char* type_name(int kind, int lanes) {
  static const char* const kNames[4][5] = {{},
                                           {"", "float", "vec2", "vec3", "vec4"},
                                           {"", "int", "ivec2", "ivec3", "ivec4"},
                                           {"", "uint", "uvec2", "uvec3", "uvec4"}};
  return kNames[kind][lanes];
}

// Sets one uniform line ("uniform NAME TYPE values"); false when malformed.
bool set_uniform(GLuint program, const std::string& line) {
  std::istringstream words(line);
  std::string word, name, type;
  words >> word >> name >> type;
  std::vector<std::string> v;
  for (std::string w; words >> w;) v.push_back(w);
  GLint at = glGetUniformLocation(program, name.c_str());
  if (at < 0) return true;  // not active
  std::vector<GLfloat> f;
  std::vector<GLint> i;
  std::vector<GLuint> u;
  for (const std::string& w : v) {
    f.push_back(GLfloat(std::strtod(w.c_str(), nullptr)));
    i.push_back(w == "true" ? 1 : w == "false" ? 0 : GLint(std::strtoll(w.c_str(), nullptr, 0)));
    u.push_back(GLuint(std::strtoull(w.c_str(), nullptr, 0)));
  }
  static const std::map<std::string, int> kMatrices = {{"mat2", 22}, {"mat3", 33}, {"mat4", 44}, {"mat2x3", 23},
                                                       {"mat2x4", 24}, {"mat3x2", 32}, {"mat3x4", 34},
                                                       {"mat4x2", 42}, {"mat4x3", 43}};
  auto m = kMatrices.find(type);
  if (m != kMatrices.end()) {
    switch (m->second) {
    case 22: glUniformMatrix2fv(at, 1, GL_FALSE, f.data()); break;
    case 33: glUniformMatrix3fv(at, 1, GL_FALSE, f.data()); break;
    case 44: glUniformMatrix4fv(at, 1, GL_FALSE, f.data()); break;
    case 23: glUniformMatrix2x3fv(at, 1, GL_FALSE, f.data()); break;
    case 24: glUniformMatrix2x4fv(at, 1, GL_FALSE, f.data()); break;
    case 32: glUniformMatrix3x2fv(at, 1, GL_FALSE, f.data()); break;
    case 34: glUniformMatrix3x4fv(at, 1, GL_FALSE, f.data()); break;
    case 42: glUniformMatrix4x2fv(at, 1, GL_FALSE, f.data()); break;
    default: glUniformMatrix4x3fv(at, 1, GL_FALSE, f.data()); break;
    }
    return true;
  }
  GLsizei n = GLsizei(v.size());
  if (type == "float" || type.compare(0, 3, "vec") == 0) {
    if (n == 1) glUniform1fv(at, 1, f.data());
    if (n == 2) glUniform2fv(at, 1, f.data());
    if (n == 3) glUniform3fv(at, 1, f.data());
    if (n == 4) glUniform4fv(at, 1, f.data());
  } else if (type == "uint" || type.compare(0, 4, "uvec") == 0) {
    if (n == 1) glUniform1uiv(at, 1, u.data());
    if (n == 2) glUniform2uiv(at, 1, u.data());
    if (n == 3) glUniform3uiv(at, 1, u.data());
    if (n == 4) glUniform4uiv(at, 1, u.data());
  } else {
    if (n == 1) glUniform1iv(at, 1, i.data());
    if (n == 2) glUniform2iv(at, 1, i.data());
    if (n == 3) glUniform3iv(at, 1, i.data());
    if (n == 4) glUniform4iv(at, 1, i.data());
  }
  return true;
}

// One shader with its VALUES; the exit status of a single run.
int run_one(const char* fragment_path, const char* values_path) {
  std::string fragment, values;
  if (!read_text(fragment_path, &fragment) || !read_text(values_path, &values)) {
    std::fprintf(stderr, "gles-run: cannot read the files\n");
    return 2;
  }
  size_t version_end = fragment.find('\n');
  std::string vertex = fragment.substr(0, version_end + 1) +
                       "void main() { gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), "
                       "float((gl_VertexID & 2) * 2 - 1), 0.0, 1.0); }\n";
  std::string log;
  GLuint vs = compile(GL_VERTEX_SHADER, vertex, &log), fs = compile(GL_FRAGMENT_SHADER, fragment, &log);
  if (!vs || !fs) {
    std::fprintf(stderr, "%s", log.c_str());
    return 1;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buffer[4096] = {};
    glGetProgramInfoLog(program, sizeof buffer, nullptr, buffer);
    std::fprintf(stderr, "%s", buffer);
    return 1;
  }
  std::vector<output> outputs;
  GLint count = 0;
  glGetProgramInterfaceiv(program, GL_PROGRAM_OUTPUT, GL_ACTIVE_RESOURCES, &count);
  for (GLint k = 0; k < count; ++k) {
    char name[256] = {};
    glGetProgramResourceName(program, GL_PROGRAM_OUTPUT, GLuint(k), sizeof name, nullptr, name);
    const GLenum props[] = {GL_TYPE, GL_LOCATION};
    GLint got[2] = {};
    glGetProgramResourceiv(program, GL_PROGRAM_OUTPUT, GLuint(k), 2, props, 2, nullptr, got);
    outputs.push_back({name, GLenum(got[0]), got[1], 0});
  }
  std::sort(outputs.begin(), outputs.end(), [](const output& a, const output& b) { return a.location < b.location; });
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  std::vector<GLenum> buffers(8, GL_NONE);
  for (output& o : outputs) {
    int kind = 0, lanes = 0;
    output_shape(o.type, &kind, &lanes);
    glGenTextures(1, &o.texture);
    glBindTexture(GL_TEXTURE_2D, o.texture);
    glTexStorage2D(GL_TEXTURE_2D, 1, kind == 1 ? GL_RGBA32F : kind == 2 ? GL_RGBA32I : GL_RGBA32UI, 1, 1);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + o.location), GL_TEXTURE_2D, o.texture, 0);
    buffers[size_t(o.location)] = GLenum(GL_COLOR_ATTACHMENT0 + o.location);
  }
  glDrawBuffers(8, buffers.data());
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    std::fprintf(stderr, "gles-run: incomplete framebuffer\n");
    return 2;
  }
  glViewport(0, 0, 1, 1);
  glUseProgram(program);
  GLuint array = 0;
  glGenVertexArrays(1, &array);
  glBindVertexArray(array);
  std::istringstream lines(values);
  std::string line, out;
  bool pending = true;
  auto draw = [&]() {
    glDrawArrays(GL_TRIANGLES, 0, 3);
    for (const output& o : outputs) {
      int kind = 0, lanes = 0;
      output_shape(o.type, &kind, &lanes);
      glReadBuffer(GLenum(GL_COLOR_ATTACHMENT0 + o.location));
      uint32_t pixel[4] = {};
      glReadPixels(0, 0, 1, 1, kind == 1 ? GL_RGBA : GL_RGBA_INTEGER, kind == 1 ? GL_FLOAT : kind == 2 ? GL_INT : GL_UNSIGNED_INT, pixel);
      out += "output " + o.name + " " + type_name(kind, lanes);
      for (int l = 0; l < lanes; ++l) {
        char text[64];
        if (kind == 1) {
          float f;
          std::memcpy(&f, &pixel[l], 4);
          std::snprintf(text, sizeof text, " %.9g", double(f));
        } else if (kind == 2) {
          std::snprintf(text, sizeof text, " %d", int32_t(pixel[l]));
        } else {
          std::snprintf(text, sizeof text, " %u", pixel[l]);
        }
        out += text;
      }
      out += "\n";
    }
    out += "---\n";
  };
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word[0] == '#') continue;
    if (word == "---") {
      draw();
      pending = false;
      continue;
    }
    pending = true;
    if (word != "uniform" || !set_uniform(program, line)) {
      std::fprintf(stderr, "gles-run: cannot take: %s\n", line.c_str());
      return 2;
    }
  }
  if (pending) draw();
  std::fputs(out.c_str(), stdout);
  glDeleteVertexArrays(1, &array);
  glDeleteFramebuffers(1, &framebuffer);
  for (output& o : outputs) glDeleteTextures(1, &o.texture);
  glDeleteProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  return glGetError() == GL_NO_ERROR ? 0 : 2;
}

}  // namespace

// With several FILE VALUES pairs, one context serves them all and each
// run's output follows a line "=== STATUS".
int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 || std::strcmp(argv[1], "frag") != 0) {
    std::fprintf(stderr, "usage: gles-run frag FILE VALUES [FILE VALUES]...\n");
    return 2;
  }
  if (!open_context()) {
    std::fprintf(stderr, "gles-run: no OpenGL ES 3.1 context\n");
    return 2;
  }
  if (argc == 4) return run_one(argv[2], argv[3]);
  for (int i = 2; i + 1 < argc; i += 2) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::string status;
    std::printf("=== %s\n", argv[i]);
    int code = run_one(argv[i], argv[i + 1]);
    std::printf("=== status %d\n", code);
  }
  return 0;
}

