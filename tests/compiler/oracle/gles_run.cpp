// The system's GL ES driver behind the interface of vornoc-run: draws one
// fragment of a fragment shader, one vertex of a vertex shader, or
// dispatches one invocation of a compute shader, with the uniforms (and the
// inputs of a vertex or fragment shader) of each block of VALUES and prints
// its outputs in the same format: a fragment shader's outputs from 32-bit
// float or integer targets (or "discarded" when no sample of the fragment
// survived), a vertex shader's scalar and vector outputs by transform
// feedback, a compute shader's storage buffer members (the buffers start
// zeroed) as "output BLOCK.MEMBER TYPE values". Uniform block members are
// placed at the offsets and strides the driver reports. An ESSL 1.00 shader
// gets helpers of its own version (attributes, varyings, gl_FragColor) and
// its one colour is read from a float target too. Exit status: 0 ran,
// 1 the driver refused the shader, 2 bad usage or no driver.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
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

// The scalar kind (1 float, 2 int, 3 uint), lane count (rows) and column
// count of an output or member type; false for a type the runner does not
// print, which it reports rather than guessing a shape.
bool output_shape(GLenum type, int* kind, int* lanes, int* columns = nullptr) {
  struct shape {
    GLenum type;
    int kind, lanes, columns;
  };
  static const shape kShapes[] = {
      {GL_FLOAT, 1, 1, 1},          {GL_FLOAT_VEC2, 1, 2, 1},        {GL_FLOAT_VEC3, 1, 3, 1},
      {GL_FLOAT_VEC4, 1, 4, 1},     {GL_INT, 2, 1, 1},               {GL_INT_VEC2, 2, 2, 1},
      {GL_INT_VEC3, 2, 3, 1},       {GL_INT_VEC4, 2, 4, 1},          {GL_UNSIGNED_INT, 3, 1, 1},
      {GL_UNSIGNED_INT_VEC2, 3, 2, 1}, {GL_UNSIGNED_INT_VEC3, 3, 3, 1}, {GL_UNSIGNED_INT_VEC4, 3, 4, 1},
      {GL_FLOAT_MAT2, 1, 2, 2},     {GL_FLOAT_MAT3, 1, 3, 3},        {GL_FLOAT_MAT4, 1, 4, 4},
      {GL_FLOAT_MAT2x3, 1, 3, 2},   {GL_FLOAT_MAT2x4, 1, 4, 2},      {GL_FLOAT_MAT3x2, 1, 2, 3},
      {GL_FLOAT_MAT3x4, 1, 4, 3},   {GL_FLOAT_MAT4x2, 1, 2, 4},      {GL_FLOAT_MAT4x3, 1, 3, 4},
      {GL_BOOL, 4, 1, 1},           {GL_BOOL_VEC2, 4, 2, 1},         {GL_BOOL_VEC3, 4, 3, 1},
      {GL_BOOL_VEC4, 4, 4, 1}};
  for (const shape& s : kShapes)
    if (s.type == type) {
      *kind = s.kind;
      *lanes = s.lanes;
      if (columns) *columns = s.columns;
      else if (s.columns != 1) return false;
      return true;
    }
  return false;
}

// The 32-bit word a block holds for one value of a scalar kind.
uint32_t block_word(const std::string& w, uint32_t scalar) {
  if (scalar == 1) {
    float f = float(std::strtod(w.c_str(), nullptr));
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
  }
  if (scalar == 4) return w == "true" ? 1 : w == "false" ? 0 : uint32_t(std::strtoull(w.c_str(), nullptr, 0));
  return scalar == 3 ? uint32_t(std::strtoull(w.c_str(), nullptr, 0)) : uint32_t(std::strtoll(w.c_str(), nullptr, 0));
}

// The bytes of the program's uniform blocks, one buffer per active block,
// bound at the block's own index.
struct block_store {
  std::vector<std::vector<uint8_t>> bytes;
  std::vector<GLuint> buffers;
  std::vector<GLuint> textures;  // of the texture lines, unit k for the k-th

  void open(GLuint program) {
    GLint count = 0;
    glGetProgramInterfaceiv(program, GL_UNIFORM_BLOCK, GL_ACTIVE_RESOURCES, &count);
    bytes.resize(size_t(count));
    buffers.resize(size_t(count));
    if (count) glGenBuffers(count, buffers.data());
    for (GLint b = 0; b < count; ++b) {
      const GLenum prop = GL_BUFFER_DATA_SIZE;
      GLint size = 0;
      glGetProgramResourceiv(program, GL_UNIFORM_BLOCK, GLuint(b), 1, &prop, 1, nullptr, &size);
      bytes[size_t(b)].assign(size_t(size), 0);
      glUniformBlockBinding(program, GLuint(b), GLuint(b));
    }
  }
  void upload() {
    for (size_t b = 0; b < buffers.size(); ++b) {
      glBindBuffer(GL_UNIFORM_BUFFER, buffers[b]);
      glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(bytes[b].size()), bytes[b].data(), GL_STATIC_DRAW);
      glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(b), buffers[b]);
    }
  }
  ~block_store() {
    if (!buffers.empty()) glDeleteBuffers(GLsizei(buffers.size()), buffers.data());
    if (!textures.empty()) glDeleteTextures(GLsizei(textures.size()), textures.data());
  }
};

// Splits a trailing "[k]" off a name: the resource of an array of basic
// types names its element 0.
bool split_last_index(std::string* name, long* k) {
  if (name->empty() || name->back() != ']') return false;
  size_t open = name->rfind('[');
  if (open == std::string::npos) return false;
  *k = std::strtol(name->c_str() + open + 1, nullptr, 10);
  name->resize(open);
  return true;
}

// Sets a member of a uniform block: "B.m", "B[i].m" with the block's name,
// or a member of a block without instance name by its own name, with any
// further index and member steps. Inactive members are skipped.
void set_block_member(GLuint program, const vornoc_values::setting& s, block_store* blocks) {
  std::string resource = s.name, block_name;
  size_t open = s.name.find('['), dot = s.name.find('.');
  if (open != std::string::npos && dot != std::string::npos && open < dot && s.name[dot - 1] == ']') {
    block_name = s.name.substr(0, dot);
    resource = s.name.substr(0, open) + s.name.substr(dot);
  }
  long k = 0;
  std::string first = resource;
  GLuint index = GL_INVALID_INDEX;
  if (split_last_index(&first, &k)) index = glGetProgramResourceIndex(program, GL_UNIFORM, (first + "[0]").c_str());
  if (index == GL_INVALID_INDEX) {
    k = 0;
    index = glGetProgramResourceIndex(program, GL_UNIFORM, resource.c_str());
  }
  if (index == GL_INVALID_INDEX) return;
  const GLenum props[] = {GL_BLOCK_INDEX, GL_OFFSET, GL_ARRAY_STRIDE, GL_MATRIX_STRIDE, GL_IS_ROW_MAJOR};
  GLint got[5] = {};
  glGetProgramResourceiv(program, GL_UNIFORM, index, 5, props, 5, nullptr, got);
  GLint block = got[0];
  if (!block_name.empty()) block = GLint(glGetProgramResourceIndex(program, GL_UNIFORM_BLOCK, block_name.c_str()));
  if (block < 0 || size_t(block) >= blocks->bytes.size()) return;
  std::vector<uint8_t>& bytes = blocks->bytes[size_t(block)];
  uint64_t at = uint64_t(got[1]) + uint64_t(k) * uint64_t(got[2]);
  for (uint32_t c = 0; c < s.type.columns; ++c)
    for (uint32_t r = 0; r < s.type.rows; ++r) {
      uint64_t where = at + (s.type.columns > 1 ? (got[4] ? r * uint64_t(got[3]) + c * 4 : c * uint64_t(got[3]) + r * 4)
                                                : r * 4);
      uint32_t word = block_word(s.words[c * s.type.rows + r], s.type.scalar);
      if (where + 4 <= bytes.size()) std::memcpy(bytes.data() + where, &word, 4);
    }
}

// Sets one uniform of VALUES; inactive ones are skipped.
void set_uniform(GLuint program, const vornoc_values::setting& s, block_store* blocks) {
  GLint at = glGetUniformLocation(program, s.name.c_str());
  if (at < 0) return set_block_member(program, s, blocks);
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

// A texture line: the texels uploaded to a texture of one level on `unit`,
// sampled nearest and clamped to its edges (a depth texture compared with
// LEQUAL), and the sampler named set to the unit (skipped when inactive).
void set_texture(GLuint program, const vornoc_values::setting& s, GLuint unit, block_store* blocks) {
  std::vector<uint32_t> texels(s.words.size());
  for (size_t k = 0; k < s.words.size(); ++k) vornoc_values::texel_word(s.words[k], s.type.scalar, &texels[k]);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  blocks->textures.push_back(texture);
  glActiveTexture(GL_TEXTURE0 + unit);
  static const GLenum kTargets[] = {GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_CUBE_MAP};
  GLenum target = kTargets[s.texture_kind];
  glBindTexture(target, texture);
  GLenum format = s.depth_format ? GL_DEPTH_COMPONENT32F
                  : s.type.scalar == 1 ? GL_RGBA32F : s.type.scalar == 2 ? GL_RGBA32I : GL_RGBA32UI;
  GLenum layout = s.depth_format ? GL_DEPTH_COMPONENT : s.type.scalar == 1 ? GL_RGBA : GL_RGBA_INTEGER;
  GLenum type = s.type.scalar == 1 ? GL_FLOAT : s.type.scalar == 2 ? GL_INT : GL_UNSIGNED_INT;
  GLsizei w = GLsizei(s.width), h = GLsizei(s.height), d = GLsizei(s.depth);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  if (target == GL_TEXTURE_2D || target == GL_TEXTURE_CUBE_MAP) {
    glTexStorage2D(target, 1, format, w, h);
    size_t face_words = size_t(s.depth_format ? 1 : 4) * s.width * s.height;
    if (target == GL_TEXTURE_2D)
      glTexSubImage2D(target, 0, 0, 0, w, h, layout, type, texels.data());
    else
      for (GLuint f = 0; f < 6; ++f)
        glTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, 0, 0, w, h, layout, type, texels.data() + f * face_words);
  } else {
    glTexStorage3D(target, 1, format, w, h, d);
    glTexSubImage3D(target, 0, 0, 0, 0, w, h, d, layout, type, texels.data());
  }
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  if (s.depth_format) {
    glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  }
  glActiveTexture(GL_TEXTURE0);
  GLint at = glGetUniformLocation(program, s.name.c_str());
  if (at >= 0) glUniform1i(at, GLint(unit));
}

// The uniforms of one invocation, the blocks' buffers updated; false for
// an input, unless `inputs` (a vertex shader's, set apart).
bool set_uniforms(GLuint program, const std::vector<vornoc_values::setting>& run, block_store* blocks,
                  bool inputs = false) {
  if (!blocks->textures.empty()) glDeleteTextures(GLsizei(blocks->textures.size()), blocks->textures.data());
  blocks->textures.clear();
  for (const vornoc_values::setting& v : run) {
    if (v.kind == "input" && inputs) continue;
    if (v.kind == "texture") {
      set_texture(program, v, GLuint(blocks->textures.size()), blocks);
      continue;
    }
    if (v.kind != "uniform") {
      std::fprintf(stderr, "gles-run: only uniforms are taken: %s\n", v.name.c_str());
      return false;
    }
    set_uniform(program, v, blocks);
  }
  blocks->upload();
  return true;
}

// One output line: `lanes` 32-bit words of a scalar kind, `columns` times
// for a matrix (column by column, as VALUES gives one).
std::string output_line(const std::string& name, int kind, int lanes, const uint32_t* words, int columns = 1) {
  std::string out = "output " + name + " " +
                    vornoc_values::type_name(vornoc_values::shape{uint32_t(kind), uint32_t(columns), uint32_t(lanes)});
  for (int l = 0; l < lanes * columns; ++l) {
    char text[64];
    if (kind == 1) {
      float f;
      std::memcpy(&f, &words[l], 4);
      std::snprintf(text, sizeof text, " %.9g", double(f));
    } else if (kind == 2) {
      std::snprintf(text, sizeof text, " %d", int32_t(words[l]));
    } else if (kind == 4) {
      std::snprintf(text, sizeof text, " %s", words[l] ? "true" : "false");
    } else {
      std::snprintf(text, sizeof text, " %u", words[l]);
    }
    out += text;
  }
  return out + "\n";
}

// The interpolation qualifiers ("flat ", "centroid ", ...) of the
// fragment shader's declaration of input `name`, for the vertex shader's
// matching output.
std::string input_qualifiers(const std::string& source, const std::string& name) {
  std::istringstream lines(source);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty() || (w.back() != name + ";" && !(w.size() > 1 && w.back() == ";" && w[w.size() - 2] == name)))
      continue;
    std::string q;
    bool input = false;
    for (const std::string& word : w) {
      if (word == "flat" || word == "smooth" || word == "centroid" || word == "sample") q += word + " ";
      input = input || word == "in";
    }
    if (input) return q;
  }
  return "";
}

// Whether a shader is written in ESSL 1.00: no #version line, or 100.
bool essl_100(const std::string& source) {
  size_t at = source.find("#version");
  while (at != std::string::npos && at > 0 && source[at - 1] != '\n') at = source.find("#version", at + 1);
  return at == std::string::npos || std::atoi(source.c_str() + at + 8) == 100;
}

// The #version line of a shader that starts with one, else nothing: the
// helper shader of the other stage must be of the same version.
std::string version_line(const std::string& source) {
  return source.compare(0, 8, "#version") == 0 ? source.substr(0, source.find('\n') + 1) : "";
}

// A member of a storage buffer as printed: its name, shape and place.
struct buffer_member {
  std::string name;
  GLint block, offset, array_size, array_stride, matrix_stride, row_major;
  int kind, lanes, columns;
};

// A compute shader: one invocation per block of VALUES, then the members of
// every storage buffer in block and offset order.
int run_compute(GLuint program, const std::vector<std::vector<vornoc_values::setting>>& runs) {
  GLint block_count = 0, variable_count = 0;
  glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &block_count);
  glGetProgramInterfaceiv(program, GL_BUFFER_VARIABLE, GL_ACTIVE_RESOURCES, &variable_count);
  // Storage blocks keep the bindings the shader gives them.
  std::vector<GLint> sizes(size_t(block_count), 0), bindings(size_t(block_count), 0);
  std::vector<GLuint> buffers(size_t(block_count), 0);
  if (block_count) glGenBuffers(block_count, buffers.data());
  for (GLint b = 0; b < block_count; ++b) {
    const GLenum props[] = {GL_BUFFER_DATA_SIZE, GL_BUFFER_BINDING};
    GLint got[2] = {};
    glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, GLuint(b), 2, props, 2, nullptr, got);
    sizes[size_t(b)] = got[0];
    bindings[size_t(b)] = got[1];
  }
  std::vector<buffer_member> members;
  for (GLint v = 0; v < variable_count; ++v) {
    char name[256] = {};
    glGetProgramResourceName(program, GL_BUFFER_VARIABLE, GLuint(v), sizeof name, nullptr, name);
    const GLenum props[] = {GL_TYPE, GL_BLOCK_INDEX, GL_OFFSET, GL_ARRAY_SIZE, GL_ARRAY_STRIDE, GL_MATRIX_STRIDE,
                            GL_IS_ROW_MAJOR};
    GLint got[7] = {};
    glGetProgramResourceiv(program, GL_BUFFER_VARIABLE, GLuint(v), 7, props, 7, nullptr, got);
    buffer_member m{name, got[1], got[2], got[3], got[4], got[5], got[6], 0, 0, 1};
    if (!output_shape(GLenum(got[0]), &m.kind, &m.lanes, &m.columns)) {
      std::fprintf(stderr, "gles-run: storage buffer member %s of type 0x%x not printed\n", name, unsigned(got[0]));
      return 2;
    }
    members.push_back(m);
  }
  std::sort(members.begin(), members.end(), [](const buffer_member& a, const buffer_member& b) {
    return a.block != b.block ? a.block < b.block : a.offset < b.offset;
  });
  block_store blocks;
  blocks.open(program);
  glUseProgram(program);
  std::string out;
  for (const std::vector<vornoc_values::setting>& run : runs) {
    if (!set_uniforms(program, run, &blocks)) return 2;
    for (GLint b = 0; b < block_count; ++b) {
      std::vector<uint8_t> zero(size_t(sizes[size_t(b)]), 0);
      glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffers[size_t(b)]);
      glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(zero.size()), zero.data(), GL_DYNAMIC_READ);
      glBindBufferBase(GL_SHADER_STORAGE_BUFFER, GLuint(bindings[size_t(b)]), buffers[size_t(b)]);
    }
    glDispatchCompute(1, 1, 1);
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    for (GLint b = 0; b < block_count; ++b) {
      glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffers[size_t(b)]);
      const uint8_t* bytes = static_cast<const uint8_t*>(
          glMapBufferRange(GL_SHADER_STORAGE_BUFFER, 0, sizes[size_t(b)], GL_MAP_READ_BIT));
      if (!bytes) {
        std::fprintf(stderr, "gles-run: storage buffer not mapped\n");
        return 2;
      }
      for (const buffer_member& m : members) {
        if (m.block != b) continue;
        // An array member is named by its element 0; print every element.
        std::string base = m.name;
        long k = 0;
        bool array = split_last_index(&base, &k);
        for (GLint e = 0; e < (array ? m.array_size : 1); ++e) {
          // A matrix column by column, each element at the strides the
          // driver reports.
          uint32_t words[16] = {};
          uint64_t at = uint64_t(m.offset) + uint64_t(e) * uint64_t(m.array_stride);
          for (int c = 0; c < m.columns; ++c)
            for (int r = 0; r < m.lanes; ++r) {
              uint64_t where = at + (m.columns == 1 ? 4 * uint64_t(r)
                                     : m.row_major ? uint64_t(r) * uint64_t(m.matrix_stride) + 4 * uint64_t(c)
                                                   : uint64_t(c) * uint64_t(m.matrix_stride) + 4 * uint64_t(r));
              if (where + 4 <= uint64_t(sizes[size_t(b)])) std::memcpy(&words[c * m.lanes + r], bytes + where, 4);
            }
          out += output_line(array ? base + "[" + std::to_string(e) + "]" : m.name, m.kind, m.lanes, words, m.columns);
        }
      }
      glUnmapBuffer(GL_SHADER_STORAGE_BUFFER);
    }
    out += "---\n";
  }
  std::fputs(out.c_str(), stdout);
  if (block_count) glDeleteBuffers(block_count, buffers.data());
  glDeleteProgram(program);
  return glGetError() == GL_NO_ERROR ? 0 : 2;
}

// The names of a vertex shader's outputs: the declarations at the start of
// a line whose qualifiers end in "out", or "varying" in ESSL 1.00 (the
// shaders are written that way).
std::vector<std::string> vertex_output_names(const std::string& source) {
  std::vector<std::string> names;
  std::istringstream lines(source);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    for (size_t k = 0; k < w.size(); ++k) {
      if (w[k] == "varying") {
        if (k > 0 && w[k - 1] != "invariant") break;
      } else if (w[k] != "out") {
        continue;
      } else if (k > 0 && w[k - 1] != "flat" && w[k - 1] != "smooth" && w[k - 1].back() != ')') {
        break;
      }
      size_t at = k + 1;
      if (at < w.size() && (w[at] == "highp" || w[at] == "mediump" || w[at] == "lowp")) ++at;
      // After the type, one name or a list ("a, b[2], c;").
      std::string rest;
      for (size_t j = at + 1; j < w.size(); ++j) rest += w[j];
      size_t end = rest.find(';');
      if (at + 1 >= w.size() || end == std::string::npos) break;
      std::istringstream list(rest.substr(0, end));
      for (std::string name; std::getline(list, name, ',');)
        if (!name.empty()) names.push_back(name);
      break;
    }
  }
  return names;
}

// The inputs of one invocation in one buffer, each from its own offset: a
// float kind through glVertexAttribPointer, int and uint kinds through
// glVertexAttribIPointer, a matrix a column per location. Inactive inputs
// are skipped.
void set_inputs(GLuint program, GLuint buffer, const std::vector<vornoc_values::setting>& run) {
  std::vector<uint8_t> bytes;
  struct place {
    GLint location;
    uint32_t scalar, rows;
    size_t at;
  };
  std::vector<place> places;
  for (const vornoc_values::setting& v : run) {
    if (v.kind != "input") continue;
    GLint location = glGetAttribLocation(program, v.name.c_str());
    if (location < 0) continue;
    for (uint32_t c = 0; c < v.type.columns; ++c) {
      places.push_back({location + GLint(c), v.type.scalar, v.type.rows, bytes.size()});
      for (uint32_t r = 0; r < v.type.rows; ++r) {
        uint32_t word = block_word(v.words[c * v.type.rows + r], v.type.scalar);
        bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&word), reinterpret_cast<uint8_t*>(&word) + 4);
      }
    }
  }
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes.size() + 16), nullptr, GL_STATIC_DRAW);
  if (!bytes.empty()) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes.size()), bytes.data());
  for (const place& p : places) {
    const void* offset = reinterpret_cast<const void*>(p.at);
    if (p.scalar == 1)
      glVertexAttribPointer(GLuint(p.location), GLint(p.rows), GL_FLOAT, GL_FALSE, 0, offset);
    else
      glVertexAttribIPointer(GLuint(p.location), GLint(p.rows), p.scalar == 3 ? GL_UNSIGNED_INT : GL_INT, 0, offset);
    glEnableVertexAttribArray(GLuint(p.location));
  }
}

// A vertex shader: one point per block of VALUES, its inputs fed from a
// buffer, its outputs captured by transform feedback with rasterization
// off; a fragment shader of the same version that reads nothing completes
// the program.
int run_vertex(const std::string& vertex, const std::vector<std::vector<vornoc_values::setting>>& runs) {
  std::string log;
  size_t version_end = vertex.find('\n');
  std::string fragment =
      essl_100(vertex)
          ? version_line(vertex) + "precision mediump float;\nvoid main() { gl_FragColor = vec4(0.0); }\n"
          : vertex.substr(0, version_end + 1) +
                "precision highp float;\nout vec4 vorn_colour;\nvoid main() { vorn_colour = vec4(0.0); }\n";
  GLuint vs = compileDriverShader(GL_VERTEX_SHADER, vertex, &log);
  GLuint fs = compileDriverShader(GL_FRAGMENT_SHADER, fragment, &log);
  if (!vs || !fs) {
    std::fprintf(stderr, "%s", log.c_str());
    return 1;
  }
  // An array ("a[2]" as declared) is captured whole by its name and
  // printed element by element, as vornoc-run prints it.
  std::vector<std::string> names = vertex_output_names(vertex);
  std::vector<bool> arrays;
  for (std::string& n : names) {
    arrays.push_back(n.find('[') != std::string::npos);
    n = n.substr(0, n.find('['));
  }
  std::vector<const char*> pointers;
  for (const std::string& n : names) pointers.push_back(n.c_str());
  GLuint program = linkDriverProgram({vs, fs}, &log, pointers);
  if (!program) {
    std::fprintf(stderr, "%s", log.c_str());
    return 1;
  }
  struct captured {
    std::string name;
    int kind, lanes, columns, count;  // count: array elements, 0 for no array
    size_t at;
  };
  std::vector<captured> outputs;
  size_t stride = 0;
  for (GLuint k = 0; k < GLuint(names.size()); ++k) {
    char name[256] = {};
    GLsizei size = 0;
    GLenum type = 0;
    glGetTransformFeedbackVarying(program, k, sizeof name, nullptr, &size, &type, name);
    captured c{names[k], 0, 0, 1, arrays[k] ? int(size) : 0, stride};
    if (!output_shape(type, &c.kind, &c.lanes, &c.columns)) {
      std::fprintf(stderr, "gles-run: output %s of type 0x%x not printed\n", name, unsigned(type));
      return 2;
    }
    stride += 4 * size_t(c.lanes) * size_t(c.columns) * size_t(size > 0 ? size : 1);
    outputs.push_back(c);
  }
  GLuint array = 0, buffers[2] = {};
  glGenVertexArrays(1, &array);
  glBindVertexArray(array);
  glGenBuffers(2, buffers);
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffers[1]);
  glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, GLsizeiptr(stride + 16), nullptr, GL_DYNAMIC_READ);
  // A draw needs a complete framebuffer even when nothing reaches it.
  GLuint framebuffer = 0, colour = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1, 1);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glUseProgram(program);
  glEnable(GL_RASTERIZER_DISCARD);
  std::string out;
  {
    block_store blocks;
    blocks.open(program);
    for (const std::vector<vornoc_values::setting>& run : runs) {
      if (!set_uniforms(program, run, &blocks, true)) return 2;
      set_inputs(program, buffers[0], run);
      glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffers[1]);
      glBeginTransformFeedback(GL_POINTS);
      glDrawArrays(GL_POINTS, 0, 1);
      glEndTransformFeedback();
      const uint8_t* bytes = static_cast<const uint8_t*>(
          glMapBufferRange(GL_TRANSFORM_FEEDBACK_BUFFER, 0, GLsizeiptr(stride), GL_MAP_READ_BIT));
      if (!bytes) {
        std::fprintf(stderr, "gles-run: transform feedback buffer not mapped\n");
        return 2;
      }
      for (const captured& c : outputs) {
        size_t bytes_each = 4 * size_t(c.lanes) * size_t(c.columns);
        for (int e = 0; e < (c.count ? c.count : 1); ++e) {
          uint32_t words[16] = {};
          std::memcpy(words, bytes + c.at + size_t(e) * bytes_each, bytes_each);
          out += output_line(c.count ? c.name + "[" + std::to_string(e) + "]" : c.name, c.kind, c.lanes, words,
                             c.columns);
        }
      }
      glUnmapBuffer(GL_TRANSFORM_FEEDBACK_BUFFER);
      out += "---\n";
    }
  }
  std::fputs(out.c_str(), stdout);
  glDisable(GL_RASTERIZER_DISCARD);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteRenderbuffers(1, &colour);
  glDeleteBuffers(2, buffers);
  glDeleteVertexArrays(1, &array);
  glDeleteProgram(program);
  return glGetError() == GL_NO_ERROR ? 0 : 2;
}

// Whether an input line for gl_FragCoord gives what the one-pixel draw at
// z = 0 (depth range 0 to 1) makes of it.
bool fragcoord_of_the_draw(const vornoc_values::setting& v) {
  const float drawn[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  if (v.type.scalar != 1 || v.type.columns != 1 || v.type.rows != 4 || v.words.size() != 4) return false;
  for (int i = 0; i < 4; ++i)
    if (std::strtof(v.words[size_t(i)].c_str(), nullptr) != drawn[i]) return false;
  return true;
}

// The fragment shader with each input that an interpolateAt* call reads
// declared highp: the driver's link crashes on such a call of a lowp or
// mediump input, and computing at a higher precision than declared is one
// of the results the shader allows.
std::string interpolated_at_highp(std::string fragment) {
  static const std::regex call("interpolateAt(?:Centroid|Sample|Offset)\\s*\\(\\s*(\\w+)");
  std::set<std::string> names;
  for (std::sregex_iterator m(fragment.begin(), fragment.end(), call), end; m != end; ++m) names.insert((*m)[1]);
  for (const std::string& name : names) {
    std::regex declaration("(\\bin\\s+)(?:(?:lowp|mediump|highp)\\s+)?((?:float|vec[234])\\s+" + name + "\\s*;)");
    fragment = std::regex_replace(fragment, declaration, "$1highp $2");
  }
  return fragment;
}

// One shader with its VALUES; the exit status of a single run.
int run_one(bool compute, const char* fragment_path, const char* values_path, bool vertex_stage = false) {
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
  for (const auto& run : runs)
    for (const vornoc_values::setting& v : run)
      if (v.kind == "image") {
        std::fprintf(stderr, "gles-run: line %d: images are not bound here\n", v.line);
        return 2;
      }
  if (vertex_stage) return run_vertex(fragment, runs);
  if (!compute) fragment = interpolated_at_highp(fragment);
  std::string log;
  if (compute) {
    GLuint cs = compileDriverShader(GL_COMPUTE_SHADER, fragment, &log);
    GLuint program = cs ? linkDriverProgram({cs}, &log) : 0;
    if (!program) {
      std::fprintf(stderr, "%s", log.c_str());
      return 1;
    }
    return run_compute(program, runs);
  }
  size_t version_end = fragment.find('\n');
  // ESSL 1.00 has no gl_VertexID: its helper vertex shader takes the
  // triangle's corners from an attribute.
  bool old = essl_100(fragment);
  std::string vertex = old ? version_line(fragment) + "attribute highp vec4 vorn_position;\n"
                           : fragment.substr(0, version_end + 1);
  // A fragment shader's inputs come from the vertex shader, each the same
  // at every vertex (a uniform of the vertex shader, set from VALUES), with
  // the interpolation the fragment shader declares.
  std::vector<std::string> inputs;
  std::string feed;
  for (const vornoc_values::setting& v : runs.empty() ? std::vector<vornoc_values::setting>() : runs[0]) {
    if (v.kind != "input" || v.name.find_first_of("[.") != std::string::npos || v.name == "gl_FragCoord") continue;
    std::string type = vornoc_values::type_name(v.type);
    if (old) {
      vertex += "uniform highp " + type + " vorn_in_" + v.name + ";\nvarying highp " + type + " " + v.name + ";\n";
    } else {
      std::string qualifiers = input_qualifiers(fragment, v.name);
      // The driver wants a sample input's output sample too, which takes
      // the extension in the vertex shader.
      if (qualifiers.find("sample ") != std::string::npos &&
          vertex.find("GL_OES_shader_multisample_interpolation") == std::string::npos)
        vertex.insert(version_end + 1, "#extension GL_OES_shader_multisample_interpolation : require\n");
      vertex += "uniform highp " + type + " vorn_in_" + v.name + ";\n" + qualifiers + "out highp " + type + " " +
                v.name + ";\n";
    }
    feed += v.name + " = vorn_in_" + v.name + "; ";
    inputs.push_back(v.name);
  }
  vertex += "void main() { " + feed +
            (old ? std::string("gl_Position = vorn_position; }\n")
                 : std::string("gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), "
                               "float((gl_VertexID & 2) * 2 - 1), 0.0, 1.0); }\n"));
  GLuint vs = compileDriverShader(GL_VERTEX_SHADER, vertex, &log);
  GLuint fs = compileDriverShader(GL_FRAGMENT_SHADER, fragment, &log);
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
  // ESSL 1.00 writes one colour, gl_FragData[0] or gl_FragColor, at
  // location 0; it goes to a float target as a 3.00 output would.
  if (old && std::regex_search(fragment, std::regex("\\bgl_FragData\\b")))
    outputs.push_back({"gl_FragData[0]", GL_FLOAT_VEC4, 0, 0});
  else if (old && std::regex_search(fragment, std::regex("\\bgl_FragColor\\b")))
    outputs.push_back({"gl_FragColor", GL_FLOAT_VEC4, 0, 0});
  else if (!old)
    glGetProgramInterfaceiv(program, GL_PROGRAM_OUTPUT, GL_ACTIVE_RESOURCES, &count);
  for (GLint k = 0; k < count; ++k) {
    char name[256] = {};
    glGetProgramResourceName(program, GL_PROGRAM_OUTPUT, GLuint(k), sizeof name, nullptr, name);
    const GLenum props[] = {GL_TYPE, GL_LOCATION, GL_ARRAY_SIZE};
    GLint got[3] = {};
    glGetProgramResourceiv(program, GL_PROGRAM_OUTPUT, GLuint(k), 3, props, 3, nullptr, got);
    // An array output is named by its element 0: each element has a
    // location of its own, from the array's on.
    std::string base = name;
    long first = 0;
    if (split_last_index(&base, &first) && got[1] >= 0) {
      for (GLint e = 0; e < got[2]; ++e)
        outputs.push_back({base + "[" + std::to_string(e) + "]", GLenum(got[0]), got[1] + e, 0});
      continue;
    }
    outputs.push_back({name, GLenum(got[0]), got[1], 0});
  }
  std::sort(outputs.begin(), outputs.end(), [](const output& a, const output& b) { return a.location < b.location; });
  // Built-in outputs hold no colour location: gl_FragDepth is read back
  // from a depth attachment, after the colours as vornoc-run prints it;
  // gl_SampleMask (an int array, named by its element 0) only narrows the
  // coverage, which the one-sample target ignores, and is not printed, as
  // vornoc-run does not; another one is refused rather than given an
  // attachment of its own.
  bool depth = false;
  for (size_t k = 0; k < outputs.size();) {
    if (outputs[k].location >= 0) {
      ++k;
      continue;
    }
    if (outputs[k].type == GL_INT && outputs[k].name.compare(0, 13, "gl_SampleMask") == 0 &&
        (outputs[k].name.size() == 13 || outputs[k].name[13] == '[')) {
      outputs.erase(outputs.begin() + long(k));
      continue;
    }
    if (outputs[k].name != "gl_FragDepth" || outputs[k].type != GL_FLOAT) {
      std::fprintf(stderr, "gles-run: output %s has no location and is not printed\n", outputs[k].name.c_str());
      return 2;
    }
    depth = true;
    outputs.erase(outputs.begin() + long(k));
  }
  for (const output& o : outputs) {
    int kind = 0, lanes = 0;
    if (o.location > 7 || !output_shape(o.type, &kind, &lanes) || kind == 4) {
      std::fprintf(stderr, "gles-run: output %s of type 0x%x at location %d not printed\n", o.name.c_str(),
                   unsigned(o.type), o.location);
      return 2;
    }
  }
  // The depth comes back through glReadPixels of the depth attachment.
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (depth && (!extensions || !std::strstr(extensions, "GL_NV_read_depth"))) {
    std::fprintf(stderr, "gles-run: gl_FragDepth needs GL_NV_read_depth to be read back\n");
    return 2;
  }
  GLuint framebuffer = 0, depth_texture = 0;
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
  if (depth) {
    // Every fragment passes and stores its depth, as a 32-bit float (the
    // driver keeps it within [0, 1]).
    glGenTextures(1, &depth_texture);
    glBindTexture(GL_TEXTURE_2D, depth_texture);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT32F, 1, 1);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_texture, 0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
  }
  glDrawBuffers(8, buffers.data());
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    std::fprintf(stderr, "gles-run: incomplete framebuffer\n");
    return 2;
  }
  glViewport(0, 0, 1, 1);
  glUseProgram(program);
  GLuint array = 0, corners = 0;
  glGenVertexArrays(1, &array);
  glBindVertexArray(array);
  if (old) {
    // The corners the 3.00 helper makes of gl_VertexID 0, 1 and 2.
    const float at[12] = {-1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1};
    glGenBuffers(1, &corners);
    glBindBuffer(GL_ARRAY_BUFFER, corners);
    glBufferData(GL_ARRAY_BUFFER, sizeof at, at, GL_STATIC_DRAW);
    GLint position = glGetAttribLocation(program, "vorn_position");
    if (position >= 0) {
      glVertexAttribPointer(GLuint(position), 4, GL_FLOAT, GL_FALSE, 0, nullptr);
      glEnableVertexAttribArray(GLuint(position));
    }
  }
  std::string out;
  // Whether the fragment survived: a discarded one leaves no sample, and
  // prints "discarded" as vornoc-run does.
  GLuint query = 0;
  glGenQueries(1, &query);
  auto draw = [&]() {
    glBeginQuery(GL_ANY_SAMPLES_PASSED, query);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glEndQuery(GL_ANY_SAMPLES_PASSED);
    GLuint passed = 1;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &passed);
    if (!passed) {
      out += "discarded\n---\n";
      return;
    }
    for (const output& o : outputs) {
      int kind = 0, lanes = 0;
      output_shape(o.type, &kind, &lanes);
      glReadBuffer(GLenum(GL_COLOR_ATTACHMENT0 + o.location));
      uint32_t pixel[4] = {};
      glReadPixels(0, 0, 1, 1, kind == 1 ? GL_RGBA : GL_RGBA_INTEGER, kind == 1 ? GL_FLOAT : kind == 2 ? GL_INT : GL_UNSIGNED_INT, pixel);
      out += output_line(o.name, kind, lanes, pixel);
    }
    if (depth) {
      uint32_t value = 0;
      glReadPixels(0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &value);
      out += output_line("gl_FragDepth", 1, 1, &value);
    }
    out += "---\n";
  };
  {
    block_store blocks;
    blocks.open(program);
    for (const std::vector<vornoc_values::setting>& run : runs) {
      if (!set_uniforms(program, run, &blocks, true)) return 2;
      for (vornoc_values::setting v : run) {
        if (v.kind != "input") continue;
        // vornoc-run takes gl_FragCoord from VALUES; here the draw gives
        // it, the centre of the one pixel at depth 0.5, which the line must
        // state for the two runs to read the same.
        if (v.name == "gl_FragCoord") {
          if (!fragcoord_of_the_draw(v)) {
            std::fprintf(stderr, "gles-run: gl_FragCoord is 0.5 0.5 0.5 1 in the draw, not as given\n");
            return 2;
          }
          continue;
        }
        if (std::find(inputs.begin(), inputs.end(), v.name) == inputs.end()) {
          std::fprintf(stderr, "gles-run: input %s is not fed\n", v.name.c_str());
          return 2;
        }
        v.name = "vorn_in_" + v.name;
        set_uniform(program, v, &blocks);
      }
      draw();
    }
  }
  std::fputs(out.c_str(), stdout);
  glDeleteQueries(1, &query);
  glDeleteVertexArrays(1, &array);
  if (corners) glDeleteBuffers(1, &corners);
  glDeleteFramebuffers(1, &framebuffer);
  for (output& o : outputs) glDeleteTextures(1, &o.texture);
  if (depth_texture) glDeleteTextures(1, &depth_texture);
  glDeleteProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  return glGetError() == GL_NO_ERROR ? 0 : 2;
}

}  // namespace

// With several FILE VALUES pairs, one context serves them all and each
// run's output follows a line "=== STATUS".
int main(int argc, char** argv) {
  bool compute = argc > 1 && std::strcmp(argv[1], "comp") == 0;
  bool vertex = argc > 1 && std::strcmp(argv[1], "vert") == 0;
  if (argc < 4 || argc % 2 || (!compute && !vertex && std::strcmp(argv[1], "frag") != 0)) {
    std::fprintf(stderr, "usage: gles-run frag|vert|comp FILE VALUES [FILE VALUES]...\n");
    return 2;
  }
  vorn::test::GlesComputeContext context;
  std::string why;
  if (!context.open(&why)) {
    std::fprintf(stderr, "gles-run: %s\n", why.c_str());
    return 2;
  }
  if (argc == 4) return run_one(compute, argv[2], argv[3], vertex);
  for (int i = 2; i + 1 < argc; i += 2) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::string status;
    std::printf("=== %s\n", argv[i]);
    int code = run_one(compute, argv[i], argv[i + 1], vertex);
    std::printf("=== status %d\n", code);
  }
  return 0;
}

