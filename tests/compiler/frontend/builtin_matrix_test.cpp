// The built-in function tables against an independent front end: every
// overload that the tables create for a version, stage and extension set is
// called in a generated shader, and every overload that another context has
// but this one lacks is called in a second one. glslangValidator must accept
// the first and reject each call of the second. Calls are batched, one per
// line, so that a handful of runs covers the whole matrix; disagreements
// that a rule of ours explains are listed in builtin_matrix_expected.txt.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FrontendHarness.h"
#include "GlslangOracle.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/builtin_table.h"
#include "frontend/parser.h"
#include "Skip.h"

namespace vorn::test {
namespace {

// Loads the tables once per context, turns them into calls and compares the verdicts in both
// directions. load_overloads lists what a context offers, shader_with_calls writes the chosen
// calls into a shader, and the test maps the first error line of the oracle back to a call or to a
// uniform declaration. What is left after a refusal goes into a shorter shader in the next round.
// The text of a signature is what ties contexts, calls and the expectation list together. The type
// pointers behind it are valid only while the harnesses and type stores of the test live.
const char* const kOracle = kGlslang;

// A base is looked up by name among the loaded contexts, so it has to be spelled like the name of
// another row; an unknown name would find an empty list and subtract nothing.
struct context {
  const char* name;  // also the key in the expectation list
  const char* version;
  const char* stage;  // file suffix
  uint32_t stage_kind;
  std::vector<const char*> extensions;
  const char* base;  // the same version and stage without extensions, or null
};

// What the base offers too is not called again. The two rows that join image atomics with a second
// extension have the image atomic row as their base, so they call just what the combination adds.
// The geometry and tessellation rows have no base, so everything their tables offer is called.
const context kContexts[] = {
    {"100-vert", "100", "vert", STAGE_KIND_VERTEX, {}, nullptr},
    {"100-frag", "100", "frag", STAGE_KIND_FRAGMENT, {}, nullptr},
    {"100-frag-derivatives", "100", "frag", STAGE_KIND_FRAGMENT, {"GL_OES_standard_derivatives"}, "100-frag"},
    {"100-vert-derivatives", "100", "vert", STAGE_KIND_VERTEX, {"GL_OES_standard_derivatives"}, "100-vert"},
    {"100-frag-3d", "100", "frag", STAGE_KIND_FRAGMENT, {"GL_OES_texture_3D"}, "100-frag"},
    {"100-frag-shadow", "100", "frag", STAGE_KIND_FRAGMENT, {"GL_EXT_shadow_samplers"}, "100-frag"},
    {"300-vert", "300 es", "vert", STAGE_KIND_VERTEX, {}, nullptr},
    {"300-frag", "300 es", "frag", STAGE_KIND_FRAGMENT, {}, nullptr},
    {"300-frag-3d", "300 es", "frag", STAGE_KIND_FRAGMENT, {"GL_OES_texture_3D"}, "300-frag"},
    {"310-vert", "310 es", "vert", STAGE_KIND_VERTEX, {}, nullptr},
    {"310-frag", "310 es", "frag", STAGE_KIND_FRAGMENT, {}, nullptr},
    {"310-comp", "310 es", "comp", STAGE_KIND_COMPUTE, {}, nullptr},
    {"310-frag-image-atomic", "310 es", "frag", STAGE_KIND_FRAGMENT, {"GL_OES_shader_image_atomic"}, "310-frag"},
    {"310-comp-texture-buffer", "310 es", "comp", STAGE_KIND_COMPUTE, {"GL_OES_texture_buffer"}, "310-comp"},
    {"310-frag-cube-array", "310 es", "frag", STAGE_KIND_FRAGMENT, {"GL_OES_texture_cube_map_array"}, "310-frag"},
    {"310-frag-buffer-atomic", "310 es", "frag", STAGE_KIND_FRAGMENT,
     {"GL_OES_texture_buffer", "GL_OES_shader_image_atomic"}, "310-frag-image-atomic"},
    {"310-frag-cube-array-atomic", "310 es", "frag", STAGE_KIND_FRAGMENT,
     {"GL_OES_texture_cube_map_array", "GL_OES_shader_image_atomic"}, "310-frag-image-atomic"},
    {"310-frag-ms-array", "310 es", "frag", STAGE_KIND_FRAGMENT,
     {"GL_OES_texture_storage_multisample_2d_array"}, "310-frag"},
    {"310-frag-gpu-shader5", "310 es", "frag", STAGE_KIND_FRAGMENT, {"GL_OES_gpu_shader5"}, "310-frag"},
    {"310-frag-interpolation", "310 es", "frag", STAGE_KIND_FRAGMENT, {"GL_OES_shader_multisample_interpolation"},
     "310-frag"},
    {"310-geom", "310 es", "geom", STAGE_KIND_GEOMETRY, {"GL_EXT_geometry_shader"}, nullptr},
    {"310-tesc", "310 es", "tesc", STAGE_KIND_TESS_CONTROL, {"GL_OES_tessellation_shader"}, nullptr},
    {"310-tese", "310 es", "tese", STAGE_KIND_TESS_EVALUATION, {"GL_OES_tessellation_shader"}, nullptr},
};

// One overload as the tables create it: the text of its signature and what
// a call needs.
struct overload {
  // Identity across contexts: overloads with the same text count as one, whatever their precision
  // or directions.
  std::string signature;  // name(type, type)
  std::string name;
  uint32_t op;
  std::vector<const ast_type*> parameters;
  // One entry per parameter: 1 is in, 2 out, 3 inout. Anything but 1 needs a variable as its
  // argument.
  std::vector<uint32_t> directions;
};

// Spells a type as shader source, so that one text serves signatures, local declarations and
// constructors. Arrays recurse: four ivec2 give ivec2[4].
std::string type_text(const ast_type* t) {
  if (t->kind == TYPE_ARRAY) return type_text(t->element) + "[" + std::to_string(t->dims.count) + "]";
  if (t->kind == TYPE_MATRIX) {
    // GLSL puts the columns first: two columns of vec3 give mat2x3, three columns of vec3 give
    // mat3.
    uint32_t columns = t->dims.count, rows = ast_type_vector_size(t->element);
    return columns == rows ? "mat" + std::to_string(columns)
                           : "mat" + std::to_string(columns) + "x" + std::to_string(rows);
  }
  if (t->kind == TYPE_SAMPLEROESEXTERNAL) return "samplerExternalOES";
  if (t->kind == TYPE_FLOAT || t->kind == TYPE_INT || t->kind == TYPE_BOOL) {
    uint32_t n = t->dims.vector_size;
    const char* scalar = t->kind == TYPE_FLOAT ? "float" : t->kind == TYPE_BOOL ? "bool" : t->is_unsigned ? "uint" : "int";
    const char* vector = t->kind == TYPE_FLOAT ? "vec" : t->kind == TYPE_BOOL ? "bvec" : t->is_unsigned ? "uvec" : "ivec";
    return n <= 1 ? scalar : vector + std::to_string(n);
  }
  return type_kind_name(t->kind);
}

// GLSL ES lets a shader neither construct these types nor hold them in a local variable, so a call
// gets them from a uniform.
bool opaque(const ast_type* t) { return type_kind_is_sampler(t->kind) || type_kind_is_image(t->kind) || t->kind == TYPE_ATOMIC_UINT; }

// A constant of the type: offsets and components must be constant
// expressions, and constants also do for every other input.
std::string constant(const ast_type* t) {
  if (t->kind == TYPE_ARRAY) {
    // An array constructor takes a value for each element: int[2] becomes int[2](int(0), int(0)).
    std::string s = type_text(t) + "(";
    for (uint32_t i = 0; i < t->dims.count; ++i) s += (i ? ", " : "") + constant(t->element);
    return s + ")";
  }
  if (t->kind == TYPE_BOOL) return type_text(t) + "(false)";
  // Has to come before the plain TYPE_INT case, since unsigned types have the same kind.
  if (t->kind == TYPE_INT && t->is_unsigned) return type_text(t) + "(0u)";
  if (t->kind == TYPE_INT) return type_text(t) + "(0)";
  // Also covers matrices, which can be constructed from one scalar, as in mat3(0.0).
  return type_text(t) + "(0.0)";
}

// Built from the kind alone: calls that need the same kind share one uniform, and a refused
// declaration leads back to the calls that use it.
std::string uniform_name(const ast_type* t) { return "u_" + std::to_string(t->kind); }

std::string uniform_declaration(const ast_type* t) {
  std::string name = type_kind_name(t->kind);
  if (t->kind == TYPE_SAMPLEROESEXTERNAL) name = "samplerExternalOES";
  if (t->kind == TYPE_ATOMIC_UINT) return "layout(binding = 0) uniform atomic_uint " + uniform_name(t) + ";";
  if (type_kind_is_image(t->kind)) {
    // In GLSL ES 3.10 an image that is neither readonly nor writeonly must have one of these three
    // formats, so a single declaration serves loads, stores and atomics. iimage2D gets r32i,
    // image2D gets r32f.
    const char* format = name.compare(0, 6, "iimage") == 0 ? "r32i" : name.compare(0, 6, "uimage") == 0 ? "r32ui" : "r32f";
    return std::string("layout(") + format + ", binding = 0) uniform highp " + name + " " + uniform_name(t) + ";";
  }
  // The precision is spelled out because types such as sampler3D have no default precision in GLSL
  // ES.
  return "uniform highp " + name + " " + uniform_name(t) + ";";
}

struct loaded {
  // Batches point at these elements, so the vector must not change once the test has begun to pick
  // calls.
  std::vector<overload> overloads;
  std::set<std::string> opaque_declarations;
};

// The overloads our tables give one context, read through the extension
// state that the context's header produces.
bool load_overloads(FrontendHarness& h, type_store* store, const context& c, const std::string& header,
                    loaded* out) {
  if (!h.preprocess(header, "", c.stage_kind)) return false;
  if (!type_store_init(store, &h.pool_)) return false;
  ast_scope* scope = static_cast<ast_scope*>(pool_alloc(&h.pool_, sizeof(ast_scope)));
  if (!scope || !ast_scope_init(scope, &h.pool_)) return false;
  builtin_context b{};
  b.pool = &h.pool_;
  b.log = &h.log_;
  b.types = store;
  b.ext = h.ext_;
  b.scope = scope;
  b.stage_kind = c.stage_kind;
  if (!builtin_table_load(&b)) return false;
  std::set<std::string> names;
  // Several rows can share a name, and builtin_instantiate makes the overloads of the whole family
  // in one call, so each name is asked for once.
  for (uint32_t i = 0; i < b.row_count; ++i) names.insert(b.rows[i].name);
  for (const std::string& name : names) {
    ast_symbol* head = nullptr;
    if (!builtin_instantiate(&b, name.data(), uint32_t(name.size()), &head, nullptr)) return false;
    // A name whose rows are all for other stages gives an empty chain and adds nothing.
    for (ast_symbol* s = head; s; s = s->next) {
      overload o;
      o.name = name;
      o.op = s->op;
      o.signature = name + "(";
      for (ast_member* m = s->parameters; m; m = m->next) {
        o.signature += (m == s->parameters ? "" : ", ") + type_text(m->type);
        o.parameters.push_back(m->type);
        o.directions.push_back(m->qualifiers.direction);
      }
      o.signature += ")";
      out->overloads.push_back(o);
    }
  }
  return true;
}

// Both the table load and the generated shader start from this text, so the two front ends see the
// same version and extensions. The version goes first because GLSL ES 3.00 and later want it on
// the first line.
std::string header_of(const context& c) {
  std::string s = std::string("#version ") + c.version + "\n";
  for (const char* e : c.extensions) s += std::string("#extension ") + e + " : enable\n";
  return s;
}

// The shader that calls each overload on its own line; line numbers of the
// calls in *lines.
std::string shader_with_calls(const context& c, const std::vector<const overload*>& calls,
                              std::vector<int>* lines, std::map<int, std::string>* declarations = nullptr) {
  std::ostringstream s;
  s << header_of(c);
  bool essl3 = std::strcmp(c.version, "100") != 0;
  bool essl31 = std::strcmp(c.version, "310 es") == 0;
  // These stages need their layouts to be complete shaders; without one, an error would say
  // nothing about the call under test.
  if (c.stage_kind == STAGE_KIND_GEOMETRY) s << "layout(points) in;\nlayout(points, max_vertices = 1) out;\n";
  if (c.stage_kind == STAGE_KIND_TESS_CONTROL) s << "layout(vertices = 1) out;\n";
  if (c.stage_kind == STAGE_KIND_TESS_EVALUATION) s << "layout(triangles) in;\n";
  if (c.stage_kind == STAGE_KIND_COMPUTE) s << "layout(local_size_x = 1) in;\n";
  // Fragment shaders have no default precision for float, and the locals below are declared
  // without one.
  s << "precision highp float;\nprecision highp int;\n";
  if (essl31) s << "layout(std430, binding = 0) buffer B_ { highp uint bu; highp int bi; };\n";
  if (essl3 && c.stage_kind == STAGE_KIND_FRAGMENT)
    s << "in highp float iv1;\nin highp vec2 iv2;\nin highp vec3 iv3;\nin highp vec4 iv4;\n";
  std::set<std::string> declared;
  for (const overload* o : calls) {
    for (const ast_type* t : o->parameters) {
      if (!opaque(t) || !declared.insert(uniform_declaration(t)).second) continue;
      int at = 1;
      for (char ch : s.str()) at += ch == '\n';
      if (declarations) (*declarations)[at] = uniform_name(t);
      s << uniform_declaration(t) << "\n";
    }
  }
  s << "void main() {\n";
  int line = 1;
  for (char ch : s.str()) line += ch == '\n';
  for (const overload* o : calls) {
    std::string locals, args;
    for (size_t i = 0; i < o->parameters.size(); ++i) {
      const ast_type* t = o->parameters[i];
      std::string arg;
      if (opaque(t)) {
        arg = uniform_name(t);
      } else if (i == 0 && o->op >= 229 && o->op <= 236) {
        // Ops in this range take their first argument from the buffer block B_, which is declared
        // for 310 es only; signedness picks the member.
        arg = t->is_unsigned ? "bu" : "bi";
      } else if (i == 0 && o->op >= 258 && o->op <= 260) {
        // Ops in this range take a shader input of matching size: a vec3 parameter gets iv3, a
        // float gets iv1.
        arg = "iv" + std::to_string(ast_type_vector_size(t));
      } else if (o->directions[i] != 1) {
        // Out and inout arguments must be variables. Each call has its own braces, so the names
        // can repeat from line to line: frexp(float, int) becomes { int a1; frexp(float(0.0), a1);
        // }.
        arg = "a" + std::to_string(i);
        locals += type_text(t) + " " + arg + "; ";
      } else {
        arg = constant(t);
      }
      args += (i ? ", " : "") + arg;
    }
    s << "  { " << locals << o->name << "(" << args << "); }\n";
    // Entry i belongs to calls[i], so the caller passes an empty vector, and a call must not
    // spread over two lines.
    lines->push_back(line++);
  }
  s << "}\n";
  return s.str();
}

// The oracle's default limits allow no images or atomic counters outside
// the fragment and compute stages; the limits are raised so that only the
// language decides.
std::string oracle_config() {
  static std::string path;
  // The file is written once per process; after a failed mkstemp the path is still empty and the
  // next call tries again.
  if (!path.empty()) return path;
  FILE* p = popen((std::string(kOracle) + " -c").c_str(), "r");
  std::string text;
  char buffer[512];
  while (p && fgets(buffer, sizeof(buffer), p)) {
    std::string line(buffer);
    bool raise = (line.find("Image") != std::string::npos || line.find("AtomicCounter") != std::string::npos) &&
                 line.find("Samples") == std::string::npos && line.find("TextureImageUnits") == std::string::npos;
    // Keeps the name and replaces the value: "MaxVertexImageUniforms 0" becomes
    // "MaxVertexImageUniforms 64".
    if (raise) line = line.substr(0, line.find(' ')) + " 64\n";
    text += line;
  }
  if (p) pclose(p);
  char name[] = "/tmp/vorn_builtin_matrix_conf_XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return path;
  close(fd);
  // glslangValidator recognises a limits file by its .conf suffix, which the mkstemp template does
  // not give.
  path = std::string(name) + ".conf";
  std::rename(name, path.c_str());
  // The stream is a temporary, so the file is flushed and closed before the path is handed out.
  std::ofstream(path) << text;
  return path;
}

// The error lines of each shader, the limits raised.
std::vector<std::set<int>> oracle_error_lines(const std::vector<glslang_job>& jobs) {
  std::vector<std::set<int>> lines;
  for (const glslang_verdict& v : glslang_run(jobs, oracle_config())) lines.push_back(v.error_lines);
  return lines;
}

std::set<std::string> read_expected() {
  std::set<std::string> out;
  // A file that cannot be opened reads as an empty list, and then each disagreement fails the
  // test.
  std::ifstream f(std::string(VORN_SOURCE_DIR) + "/tests/compiler/frontend/builtin_matrix_expected.txt");
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    // "context verdict signature  # rule"
    size_t hash = line.find("  #");
    // "310-frag accepted f(vec2)  # why" is cut to "310-frag accepted f(vec2)", which must equal
    // the key built in disagree character for character.
    if (hash != std::string::npos) line.resize(hash);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out.insert(line);
  }
  return out;
}

// A shader of calls that the oracle has still to judge.
struct batch {
  const context* where;
  std::vector<const overload*> calls;
  bool offered;  // calls our tables offer (else: calls they lack, one a shader)
};

TEST(BuiltinMatrix, TablesAgreeWithTheOracle) {
  struct stat st;
  if (stat(kOracle, &st) != 0) VORN_SKIP_OR_FAIL("glslangValidator is not installed");
  std::map<std::string, loaded> per_context;
  // The overloads keep raw type pointers into these pools and stores, so both vectors must last
  // until the final shader is written. Holding them by unique_ptr keeps their addresses fixed
  // while the vectors grow.
  std::vector<std::unique_ptr<FrontendHarness>> keep;
  std::vector<std::unique_ptr<type_store>> stores;
  for (const context& c : kContexts) {
    keep.push_back(std::make_unique<FrontendHarness>());
    stores.push_back(std::make_unique<type_store>());
    ASSERT_TRUE(load_overloads(*keep.back(), stores.back().get(), c, header_of(c), &per_context[c.name])) << c.name;
    ASSERT_EQ(0, keep.back()->errors()) << c.name << ": " << keep.back()->log_text();
  }
  std::set<std::string> expected = read_expected();
  std::set<std::string> seen;
  size_t positives = 0, negatives = 0;
  // The verdict is that of our tables, not of the oracle: "accepted" is a call we offer and the
  // oracle refuses, "refused" one we lack and the oracle takes.
  auto disagree = [&](const context& c, const char* verdict, const overload* o) {
    std::string key = std::string(c.name) + " " + verdict + " " + o->signature;
    seen.insert(key);
    EXPECT_TRUE(expected.count(key)) << "the oracle disagrees with our tables: " << key;
  };
  std::vector<batch> pending;
  for (const context& c : kContexts) {
    const loaded& mine = per_context[c.name];
    std::set<std::string> present, in_base;
    if (c.base)
      for (const overload& o : per_context[c.base].overloads) in_base.insert(o.signature);
    // Offered calls a few to a shader: a shader stopped at one call is
    // checked again from the call after it.
    const size_t kChunk = 24;
    std::vector<const overload*> calls;
    // The insert runs first for each overload, so present also holds the signatures of the base,
    // which the search for absent calls relies on.
    for (const overload& o : mine.overloads)
      if (present.insert(o.signature).second && !in_base.count(o.signature)) calls.push_back(&o);
    positives += calls.size();
    // 50 calls become batches of 24, 24 and 2.
    for (size_t i = 0; i < calls.size(); i += kChunk)
      pending.push_back({&c, {calls.begin() + long(i), calls.begin() + long(std::min(calls.size(), i + kChunk))}, true});
    // A bounded spread of what other contexts have and this one lacks.
    std::vector<const overload*> absent;
    std::set<std::string> absent_seen;
    for (const auto& other : per_context)
      for (const overload& o : other.second.overloads)
        if (!present.count(o.signature) && absent_seen.insert(o.signature).second) absent.push_back(&o);
    const size_t kMaxAbsent = 160;
    // 400 absent signatures give a stride of 3 and 134 calls; fewer than 160 give a stride of 1,
    // so all of them are called.
    size_t stride = absent.size() / kMaxAbsent + 1;
    for (size_t i = 0; i < absent.size(); i += stride, ++negatives) pending.push_back({&c, {absent[i]}, false});
  }
  // A batch that comes back has lost at least one call, so a full chunk of 24 is done within 24
  // rounds, well below the limit.
  for (int round = 0; round < 64 && !pending.empty(); ++round) {
    std::vector<glslang_job> jobs;
    std::vector<std::vector<int>> lines(pending.size());
    std::vector<std::map<int, std::string>> declarations(pending.size());
    for (size_t f = 0; f < pending.size(); ++f)
      jobs.push_back({shader_with_calls(*pending[f].where, pending[f].calls, &lines[f], &declarations[f]),
                      pending[f].where->stage});
    std::vector<std::set<int>> errors = oracle_error_lines(jobs);
    std::vector<batch> again;
    for (size_t f = 0; f < pending.size(); ++f) {
      const batch& b = pending[f];
      if (!b.offered) {
        // An error on any line counts as a refusal, even one on the declaration of a type that
        // this context does not know.
        if (errors[f].empty()) disagree(*b.where, "refused", b.calls[0]);
        continue;
      }
      if (errors[f].empty()) continue;
      // The set is ordered, so this is the earliest error. Later ones are ignored, and the calls
      // behind it are judged afresh in the next round.
      int first = *errors[f].begin();
      batch rest{b.where, {}, true};
      auto declaration = declarations[f].find(first);
      bool found = false;
      for (size_t i = 0; i < b.calls.size(); ++i) {
        bool refused = false;
        if (declaration != declarations[f].end()) {
          // The oracle refuses an opaque type itself: every call needing it.
          for (const ast_type* t : b.calls[i]->parameters)
            refused = refused || (opaque(t) && uniform_name(t) == declaration->second);
          // The error came before any call was judged, so calls on both sides of the refused ones
          // go into the next round.
          if (!refused) rest.calls.push_back(b.calls[i]);
        } else {
          refused = lines[f][i] == first;
          // Tested before found is updated, so the refused call itself is left out. If the fifth
          // of 24 calls is refused, the first four have passed and the last 19 are tried again.
          if (found) rest.calls.push_back(b.calls[i]);
        }
        if (refused) disagree(*b.where, "accepted", b.calls[i]);
        found = found || refused;
      }
      // An error on a line that is neither a call nor a uniform lies in the surrounding shader and
      // says nothing about the tables.
      ASSERT_TRUE(found) << b.where->name << ": the oracle refused line " << first << " of\n" << jobs[f].source;
      if (!rest.calls.empty()) again.push_back(rest);
    }
    pending.swap(again);
  }
  // The list is checked the other way too. A "refused" entry is seen only if the stride picks its
  // signature, so a change in the number of absent overloads can alter which entries are met.
  for (const std::string& e : expected)
    EXPECT_TRUE(seen.count(e)) << "listed disagreement no longer occurs: " << e;
  std::printf("built-in call matrix: %zu calls our tables offer, %zu they refuse, %zu listed disagreements\n",
              positives, negatives, seen.size());
}

}  // namespace
}  // namespace vorn::test
