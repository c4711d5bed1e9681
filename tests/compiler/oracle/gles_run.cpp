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

#include "run_values.h"

// Last: it brings the X headers, which define words the others use as names.
#include "GlesComputeContext.h"

namespace {

using vorn::test::compileDriverShader;
using vorn::test::linkDriverProgram;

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

// Sets one uniform of VALUES; inactive ones are skipped.
void set_uniform(GLuint program, const vornoc_values::setting& s) {
  GLint at = glGetUniformLocation(program, s.name.c_str());
  if (at < 0) return;
  std::vector<GLfloat> f;
  std::vector<GLint> i;
  std::vector<GLuint> u;
  for (const std::string& w : s.words) {
    f.push_back(GLfloat(std::strtod(w.c_str(), nullptr)));
    i.push_back(w == "true" ? 1 : w == "false" ? 0 : GLint(std::strtoll(w.c_str(), nullptr, 0)));
    u.push_back(GLuint(std::strtoull(w.c_str(), nullptr, 0)));
  }
  std::string type = vornoc_values::type_name(s.type);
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
    return;
  }
  GLsizei n = GLsizei(s.words.size());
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
}

// One shader with its VALUES; the exit status of a single run.
int run_one(const char* fragment_path, const char* values_path) {
  std::string fragment, values, error;
  std::vector<std::vector<vornoc_values::setting>> runs;
  if (!vornoc_values::read_text(fragment_path, &fragment) || !vornoc_values::read_text(values_path, &values)) {
    std::fprintf(stderr, "gles-run: cannot read the files\n");
    return 2;
  }
  if (!vornoc_values::parse_values(values, &runs, &error)) {
    std::fprintf(stderr, "gles-run: %s\n", error.c_str());
    return 2;
  }
  size_t version_end = fragment.find('\n');
  std::string vertex = fragment.substr(0, version_end + 1) +
                       "void main() { gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), "
                       "float((gl_VertexID & 2) * 2 - 1), 0.0, 1.0); }\n";
  std::string log;
  GLuint vs = compileDriverShader(GL_VERTEX_SHADER, vertex, &log), fs = compileDriverShader(GL_FRAGMENT_SHADER, fragment, &log);
  if (!vs || !fs) {
    std::fprintf(stderr, "%s", log.c_str());
    return 1;
  }
  GLuint program = linkDriverProgram({vs, fs}, &log);
  if (!program) {
    std::fprintf(stderr, "%s", log.c_str());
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
  std::string out;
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
  for (const std::vector<vornoc_values::setting>& run : runs) {
    for (const vornoc_values::setting& v : run) {
      if (v.kind != "uniform") {
        std::fprintf(stderr, "gles-run: only uniforms are taken: %s\n", v.name.c_str());
        return 2;
      }
      set_uniform(program, v);
    }
    draw();
  }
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
  vorn::test::GlesComputeContext context;
  std::string why;
  if (!context.open(&why)) {
    std::fprintf(stderr, "gles-run: %s\n", why.c_str());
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

