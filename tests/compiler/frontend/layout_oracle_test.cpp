// Highp std140 and std430 member offsets and array strides compared with
// what a desktop OpenGL 4.3 driver reports for the same blocks, as an
// independent oracle of the layout rules.
#include <gtest/gtest.h>

// Must come before the GL headers: glext.h declares functions such as glCreateShader as callable
// prototypes only when this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "FrontendHarness.h"
#include "TypeStoreFixture.h"
#include "XDisplay.h"
#include "frontend/ast_type.h"
#include "Skip.h"

using vorn::test::FrontendHarness;

// The desktop driver keeps allocations of its own past exit; leak checks of
// sanitizer builds are about our code, which the other tests cover.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

// Owns an X connection, a GL context and a small offscreen surface. Handles stay null until they
// are created, which lets the destructor clean up after an open() that stopped halfway.
struct gl_context {
  Display* display = nullptr;
  GLXContext context = nullptr;
  GLXPbuffer pbuffer = 0;

  bool open() {
    if (vorn::test::ensureXDisplay().empty()) return false;
    display = vorn::test::openXDisplay(nullptr);
    if (!display) return false;
    int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (!configs || count == 0) return false;
    // Asking for a given version and profile needs this extension function, which is looked up at
    // run time. If the lookup gives null, the context stays null and the final line returns false.
    auto create = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
        glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    int context_attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 4, GLX_CONTEXT_MINOR_VERSION_ARB, 3,
                                GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
    if (create) context = create(display, configs[0], nullptr, True, context_attributes);
    // Nothing is drawn, so 4 by 4 pixels suffice; the surface only serves to make the context
    // current.
    int pbuffer_attributes[] = {GLX_PBUFFER_WIDTH, 4, GLX_PBUFFER_HEIGHT, 4, None};
    if (context) pbuffer = glXCreatePbuffer(display, configs[0], pbuffer_attributes);
    XFree(configs);
    return context && pbuffer && glXMakeContextCurrent(display, pbuffer, pbuffer, context);
  }

  ~gl_context() {
    if (!display) return;
    // The context is released first, because GLX puts off destroying a context while it is
    // current. The display is closed last, as the other calls need it.
    glXMakeContextCurrent(display, None, None, nullptr);
    if (pbuffer) glXDestroyPbuffer(display, pbuffer);
    if (context) glXDestroyContext(display, context);
    XCloseDisplay(display);
  }
};

// One member declaration: GLSL type name, array length (0 for none), and
// the row-major flag.
struct member_decl {
  const char* type;
  uint32_t array;
  bool row_major;
};

struct block_case {
  const char* name;
  uint32_t rule;  // std140 (uniform block) or std430 (storage block)
  std::vector<member_decl> members;
};

class LayoutOracle : public vorn::test::TypeStoreFixture {
protected:

  // Builds our type from the GLSL spelling by reading digits at fixed positions. "mat2x3" has 2 at
  // index 3 and 3 at index 5, so it becomes two columns of three-component vectors; "mat3" has no
  // second digit and is square. An unknown name gives null, which the test asserts against.
  ast_type* glsl_type(const std::string& name) {
    auto vec = [&](uint32_t kind, uint32_t n) { return type_store_get(&store, kind, n, PRECISION_HIGHP, 0); };
    if (name == "float") return vec(TYPE_FLOAT, 1);
    if (name == "int") return vec(TYPE_INT, 1);
    // rfind with position 0 matches only at the start of the name, so "ivec3" is not taken for a
    // "vec".
    if (name.rfind("vec", 0) == 0) return vec(TYPE_FLOAT, uint32_t(name[3] - '0'));
    if (name.rfind("ivec", 0) == 0) return vec(TYPE_INT, uint32_t(name[4] - '0'));
    if (name.rfind("mat", 0) == 0) {
      uint32_t columns = uint32_t(name[3] - '0');
      uint32_t rows = name.size() > 4 ? uint32_t(name[5] - '0') : columns;
      return ast_type_new_matrix(&h.pool_, vec(TYPE_FLOAT, rows), columns);
    }
    return nullptr;
  }
};

// Compiles and links a program with just a vertex shader, which is enough for layout queries. On
// failure it returns 0 and leaves the driver's message in *log.
GLuint build_program(const std::string& source, std::string* log) {
  GLuint shader = glCreateShader(GL_VERTEX_SHADER);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  char buffer[2048] = {0};
  if (!ok) {
    glGetShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
    *log = buffer;
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, shader);
  glLinkProgram(program);
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    glGetProgramInfoLog(program, sizeof buffer, nullptr, buffer);
    *log = buffer;
    return 0;
  }
  return program;
}

TEST_F(LayoutOracle, OffsetsAndStridesMatchTheDriver) {
  gl_context gl;
  if (!gl.open()) VORN_SKIP_OR_FAIL("no OpenGL 4.3 context available");
  // Each case starts with a float, because the generated main() reads vec4(m0), and ends with a
  // scalar or vector that is not an array, because the size check at the end works out its bytes
  // from the type name.
  const block_case cases[] = {
      {"scalars140", LAYOUT_STD140, {{"float", 0, false}, {"vec3", 0, false}, {"float", 0, false}, {"vec2", 0, false},
                                     {"vec4", 0, false}, {"int", 0, false}, {"ivec3", 0, false}}},
      {"arrays140", LAYOUT_STD140, {{"float", 0, false}, {"float", 4, false}, {"vec2", 3, false}, {"vec3", 2, false},
                                    {"float", 0, false}}},
      {"matrices140", LAYOUT_STD140, {{"float", 0, false}, {"mat3", 0, false}, {"mat2", 0, false},
                                      {"mat2x3", 0, true}, {"mat4x3", 2, false}, {"mat3x2", 0, false},
                                      {"float", 0, false}}},
      {"scalars430", LAYOUT_STD430, {{"float", 0, false}, {"vec3", 0, false}, {"float", 0, false}, {"vec2", 0, false},
                                     {"vec4", 0, false}, {"int", 0, false}, {"ivec3", 0, false}}},
      {"arrays430", LAYOUT_STD430, {{"float", 0, false}, {"float", 4, false}, {"vec2", 3, false}, {"vec3", 2, false},
                                    {"float", 0, false}}},
      {"matrices430", LAYOUT_STD430, {{"float", 0, false}, {"mat3", 0, false}, {"mat2", 0, false},
                                      {"mat2x3", 0, true}, {"mat4x3", 2, false}, {"mat3x2", 0, false},
                                      {"mat3x2", 0, true}, {"float", 0, false}}},
  };
  for (const block_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Our block type.
    ast_type* block = ast_type_alloc(&h.pool_);
    block->kind = TYPE_INTERFACE_BLOCK;
    block->block_kind = c.rule == LAYOUT_STD140 ? 1 : 2;
    std::vector<ast_member*> members;
    // Points at the link to fill next, so members are appended in declaration order. Offsets
    // depend on that order, and it must match the GLSL text built in the same loop.
    ast_member** tail = &block->members;
    std::ostringstream glsl;
    glsl << "#version 430 core\nlayout(" << (c.rule == LAYOUT_STD140 ? "std140) uniform" : "std430) buffer")
         << " B {\n";
    for (size_t i = 0; i < c.members.size(); ++i) {
      const member_decl& d = c.members[i];
      ast_type* t = glsl_type(d.type);
      ASSERT_NE(t, nullptr) << d.type;
      if (d.array) t = ast_type_new_array(&h.pool_, t, d.array);
      qualifier_block q{};
      qualifier_block_reset(&q);
      // The flag and the layout(row_major) text below must go together, or the two sides would
      // describe different blocks.
      if (d.row_major) q.word |= QUAL_ROW_MAJOR;
      ast_member* m = ast_member_new(&h.pool_, t, nullptr, block, 0, &q);
      *tail = m;
      tail = &m->next;
      members.push_back(m);
      glsl << "  " << (d.row_major ? "layout(row_major) " : "") << d.type << " m" << i;
      if (d.array) glsl << "[" << d.array << "]";
      glsl << ";\n";
    }
    // Reading m0 makes the program use the block, since the driver lists only active resources.
    glsl << "};\nvoid main() { gl_Position = vec4(m0); }\n";
    std::string log;
    GLuint program = build_program(glsl.str(), &log);
    ASSERT_NE(program, 0u) << log << glsl.str();
    // The driver keeps members of uniform blocks and of storage blocks in separate lists, so the
    // wrong one would not find the name.
    GLenum interface = c.rule == LAYOUT_STD140 ? GL_UNIFORM : GL_BUFFER_VARIABLE;
    int64_t last_offset = -1;
    for (size_t i = 0; i < members.size(); ++i) {
      const member_decl& d = c.members[i];
      // The driver lists an array under its first element, for example "m1[0]". The block has no
      // instance name, so members need no prefix.
      std::string name = "m" + std::to_string(i) + (d.array ? "[0]" : "");
      SCOPED_TRACE(name + " " + d.type);
      GLuint index = glGetProgramResourceIndex(program, interface, name.c_str());
      ASSERT_NE(index, GL_INVALID_INDEX);
      const GLenum props[] = {GL_OFFSET, GL_ARRAY_STRIDE};
      GLint values[2] = {-1, -1};
      glGetProgramResourceiv(program, interface, index, 2, props, 2, nullptr, values);
      // In scalars140 the members land at 0, 16, 28, 32, 48, 64 and 80: each vec3 is aligned to 16
      // bytes, and a float may fill the 4 bytes after it.
      EXPECT_EQ(ast_member_offset(members[i], 4, 0, c.rule), values[0]);
      last_offset = values[0];
      if (d.array) {
        const ast_type* element = members[i]->type->element;
        // The padded size of one element is the array stride. A float element takes 16 bytes in
        // std140 but 4 in std430.
        EXPECT_EQ(int64_t(ast_type_padded_size(element, 4, d.row_major, c.rule)), values[1]);
      }
    }
    // The whole block ends where the driver puts the end of its last member
    // (a scalar or vector in every case), without the driver's trailing
    // padding: a shorter size would let a buffer bound at it miss members.
    const member_decl& last = c.members.back();
    ASSERT_EQ(last.array, 0u);
    const std::string last_type = last.type;
    // The last character gives the component count: "ivec3" yields 12 bytes, and "float" ends in a
    // letter and yields 4. A matrix name also ends in a digit, so it cannot be used as last member
    // here.
    const int64_t last_bytes = 4 * (std::isdigit(static_cast<unsigned char>(last_type.back())) ? last_type.back() - '0' : 1);
    // For scalars140 this expects 80 + 12 = 92, without rounding up to 96.
    EXPECT_EQ(int64_t(ast_type_size(block, 4, 0, c.rule)), last_offset + last_bytes);
    glDeleteProgram(program);
  }
}

}  // namespace
