// Built-in variables and constants of each stage, language version and
// extension, declared into the global scope before the parser runs.
#include <string.h>

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/extension.h"
#include "frontend/parser.h"

namespace {

// Extension numbers these declarations depend on.
enum : uint32_t {
  EXT_FRAMEBUFFER_FETCH = 10,
  EXT_FRAMEBUFFER_FETCH_DEPTH_STENCIL = 11,
  EXT_PRIMITIVE_BOUNDING_BOX_EXT = 15,
  EXT_PIXEL_LOCAL_STORAGE = 17,
  EXT_PRIMITIVE_BOUNDING_BOX_OES = 25,
  EXT_SAMPLE_VARIABLES = 26
};

// One context is built on the stack by builtins_declare and handed to every helper. The pool and
// types pointers are taken from ext once, so helpers need not go through it. members may be null;
// code that fills it tests for that first.
struct builtin_context {
  extension_state* ext;
  string_dict* members;
  mem_pool* pool;
  type_store* types;
};

// Returns 0 so that an int function can end with "return oom(b)". Functions that return a pointer
// write "return oom(b), nullptr" instead, which logs first and then yields null.
int oom(builtin_context* b) {
  message_log_set_out_of_memory(b->ext->log);
  return 0;
}

// The type is requested as highp whatever the variable needs. The precision in the qualifier block
// is applied later by declare_variable, so callers must set it there.
ast_type* basic(builtin_context* b, uint32_t kind, uint32_t size, int32_t is_unsigned) {
  return type_store_get(b->types, kind, size, PRECISION_HIGHP, is_unsigned);
}

// The const bit goes on a pool copy, so the type passed in, which usually comes straight from the
// type store, stays as it was. Null passes through, and declare_variable then reports it as out of
// memory.
ast_type* read_only(builtin_context* b, ast_type* t) {
  if (!t) return nullptr;
  ast_type* copy = ast_type_copy(b->pool, t);
  if (copy) copy->access = uint8_t(copy->access | TYPE_ACCESS_CONST);
  return copy;
}

// Settles the precision the type should have for the requested value, then fetches the matching
// type. The result can be null, and declare_variable checks for that.
ast_type* precision_for_target(builtin_context* b, ast_type* type, int32_t requested) {
  return ast_type_with_precision(b->types, type, effective_precision(nullptr, type, requested));
}

// Clearing comes first: a memset after layout_qualifiers_reset would wipe whatever layout defaults
// that call stores. A storage of 0 leaves the variable without a storage qualifier, which several
// fragment inputs use.
qualifier_block qualifiers(uint32_t storage, int32_t precision) {
  qualifier_block q;
  memset(&q, 0, sizeof(q));
  layout_qualifiers_reset(&q);
  qual_set(&q, QF_STORAGE, storage);
  qual_set(&q, QF_PRECISION, uint32_t(precision));
  return q;
}

// The common path for every built-in here. It settles precision, creates the symbol, marks it as
// built-in and inserts it into the global scope. A null result means out of memory has already
// been logged, so callers just return 0.
ast_symbol* declare_variable(builtin_context* b, const char* name, ast_type* type, uint32_t state, uint32_t klass,
                             const qualifier_block& q, uint32_t id) {
  // A null type is treated as a failed allocation. That lets callers pass the result of basic,
  // read_only or ast_type_new_array directly without testing it.
  if (!type) return oom(b), nullptr;
  uint32_t kind = type->kind;
  const ast_type* inner = ast_type_innermost(type);
  // Structs, interface blocks and arrays of interface blocks take precision member by member.
  // gl_in, an array of the gl_PerVertex block, goes this way, while gl_TessLevelOuter, an array of
  // float, takes the branch for a single precision.
  bool aggregate = kind == TYPE_STRUCT || kind == TYPE_INTERFACE_BLOCK ||
                   ((kind == TYPE_ARRAY || kind == TYPE_UNRESOLVED_ARRAY) && inner->kind == TYPE_INTERFACE_BLOCK);
  if (aggregate) {
    type = ast_type_copy(b->pool, type);
    if (!type) return oom(b), nullptr;
    // The precision in q plays no part for an aggregate; the one stored in each member's own
    // qualifiers decides. gl_DepthRange passes 0 in q and still gets highp for near, far and diff
    // from its members.
    for (ast_member* m = const_cast<ast_type*>(ast_type_innermost(type))->members; m; m = m->next) {
      m->type = precision_for_target(b, m->type, int32_t(qual_get(&m->qualifiers, QF_PRECISION)));
      if (!m->type) return oom(b), nullptr;
    }
  } else {
    // The highp type from basic is replaced here by one with the requested precision. For
    // gl_PointSize in ESSL 1.00 the request is mediump.
    type = precision_for_target(b, type, int32_t(qual_get(&q, QF_PRECISION)));
    if (!type) return oom(b), nullptr;
  }
  uint32_t length = uint32_t(strlen(name));
  ast_symbol* s = ast_symbol_new_qualified_variable(b->pool, name, length, type, state, klass, &q, id, 0);
  if (!s) return oom(b), nullptr;
  // The flag is added with OR so that flags set while the symbol was created survive.
  s->flags = uint16_t(s->flags | SYMBOL_BUILTIN);
  if (!ast_scope_insert(b->ext->global_scope, name, length, s)) return oom(b), nullptr;
  return s;
}

// Declares a variable that belongs to an extension and records the extension number under the
// variable's name. The symbol state is fixed to DECL_CLASSIFIED, so a variable needing another
// state must go through declare_variable.
ast_symbol* declare_ext_variable(builtin_context* b, const char* name, ast_type* type, uint32_t klass,
                                 const qualifier_block& q, uint32_t id, uint32_t extension) {
  ast_symbol* s = declare_variable(b, name, type, DECL_CLASSIFIED, klass, q, id);
  if (!s) return nullptr;
  // The dictionary value is the extension number itself cast to a pointer, not an address. Whoever
  // reads it must cast it back and must not follow it.
  if (!dict_insert(&b->ext->builtin_extension, name, int32_t(strlen(name)),
                   reinterpret_cast<void*>(uintptr_t(extension))))
    return oom(b), nullptr;
  return s;
}

// Builds a constant node with one payload slot per component, then declares a const variable whose
// body is that node. values must hold at least components entries; they are copied, so the array
// need not outlive the call.
int declare_constant(builtin_context* b, const char* name, uint32_t components, const int32_t* values,
                     int32_t precision, uint32_t extension) {
  ast_type* t = type_store_get(b->types, TYPE_INT, components, PRECISION_HIGHP, 0);
  ast_node* value = ast_new_constant(b->pool, components);
  if (!t || !value) return oom(b);
  // The node keeps the highp type. The precision argument affects only the type that
  // declare_variable gives the symbol.
  value->type = t;
  // Values are sign extended to 64 bits, so the -8 of gl_MinProgramTexelOffset is stored as
  // 0xFFFFFFFFFFFFFFF8.
  for (uint32_t i = 0; i < components; ++i) value->payload[i] = uint64_t(int64_t(values[i]));
  qualifier_block q = qualifiers(STORAGE_CONST, precision);
  ast_symbol* s = declare_variable(b, name, t, DECL_CLASSIFIED, CLASS_NONE, q, 0);
  if (!s) return 0;
  // The body and the flag go together: the flag says the constant has a value, and the body is
  // where the value is found.
  s->body = value;
  s->flags = uint16_t(s->flags | SYMBOL_FLAG_CONSTANT_INITIALIZED);
  // Extension 0 means a core constant and leaves no entry in the dictionary.
  if (extension &&
      !dict_insert(&b->ext->builtin_extension, name, int32_t(strlen(name)), reinterpret_cast<void*>(uintptr_t(extension))))
    return oom(b);
  return 1;
}

// Scalar limits are declared mediump. Leaving out the extension makes the constant a core one.
int int_constant(builtin_context* b, const char* name, int32_t value, uint32_t extension = 0) {
  return declare_constant(b, name, 1, &value, PRECISION_MEDIUMP, extension);
}

// Any state except disabled counts as on, so an extension in some other state, such as one that
// only warns, still gets its names declared.
bool on(builtin_context* b, uint32_t extension) { return extension_enabled(b->ext, extension) != EXTENSION_DISABLED; }

// The query callback is optional. Without it every feature reads as absent, which gives
// gl_MaxSamples 4 and gl_MaxFragmentImageUniforms 0.
bool feature(builtin_context* b, uint32_t n) { return b->ext->has_feature && b->ext->has_feature(b->ext->hw_id, n); }

struct named_value {
  const char* name;
  int32_t value;
};

// Limits shared by ESSL 3.00 and 3.10, the same for every stage. The first constant that fails
// ends the function with 0, and the rest are not tried.
int essl3_limits(builtin_context* b) {
  static const named_value kRows[] = {
      {"gl_MaxCombinedTextureImageUnits", 96}, {"gl_MaxDrawBuffers", 4},          {"gl_MaxFragmentInputVectors", 15},
      {"gl_MaxFragmentUniformVectors", 1024},  {"gl_MaxProgramTexelOffset", 7},   {"gl_MaxTextureImageUnits", 16},
      {"gl_MaxVertexAttribs", 16},             {"gl_MaxVertexOutputVectors", 16}, {"gl_MaxVertexTextureImageUnits", 16},
      {"gl_MaxVertexUniformVectors", 1024},    {"gl_MinProgramTexelOffset", -8},
  };
  for (const named_value& r : kRows)
    if (!int_constant(b, r.name, r.value)) return 0;
  if (on(b, EXT_PIXEL_LOCAL_STORAGE)) {
    if (!int_constant(b, "gl_MaxShaderPixelLocalStorageFastSizeEXT", 16, EXT_PIXEL_LOCAL_STORAGE) ||
        !int_constant(b, "gl_MaxShaderPixelLocalStorageSizeEXT", 16, EXT_PIXEL_LOCAL_STORAGE))
      return 0;
  }
  if (on(b, EXT_SAMPLE_VARIABLES)) {
    // The order of the tests matters. Feature 21 gives 4 samples even when feature 6 is present
    // too; otherwise feature 6 gives 16, feature 5 gives 8, and 4 is the fallback.
    int32_t samples = feature(b, 21) ? 4 : feature(b, 6) ? 16 : feature(b, 5) ? 8 : 4;
    if (!int_constant(b, "gl_MaxSamples", samples, EXT_SAMPLE_VARIABLES)) return 0;
  }
  return 1;
}

// Constants that ESSL 3.10 adds on top of essl3_limits. The two sets share no name, so calling
// both declares nothing twice.
int essl310_constants(builtin_context* b) {
  static const named_value kRows[] = {
      {"gl_MaxAtomicCounterBindings", 8},     {"gl_MaxAtomicCounterBufferSize", 32},
      {"gl_MaxCombinedAtomicCounterBuffers", 8}, {"gl_MaxCombinedAtomicCounters", 8},
      {"gl_MaxCombinedImageUniforms", 8},     {"gl_MaxComputeAtomicCounterBuffers", 8},
      {"gl_MaxComputeAtomicCounters", 8},     {"gl_MaxComputeImageUniforms", 8},
      {"gl_MaxComputeTextureImageUnits", 16}, {"gl_MaxComputeUniformComponents", 1024},
  };
  for (const named_value& r : kRows)
    if (!int_constant(b, r.name, r.value)) return 0;
  // These two are three-component vectors, so they go to declare_constant directly. They ask for
  // highp because 65535 lies beyond 32767, the largest value a mediump int is guaranteed to hold.
  static const int32_t kCount[3] = {65535, 65535, 65535};
  static const int32_t kSize[3] = {128, 128, 128};
  if (!declare_constant(b, "gl_MaxComputeWorkGroupCount", 3, kCount, PRECISION_HIGHP, 0) ||
      !declare_constant(b, "gl_MaxComputeWorkGroupSize", 3, kSize, PRECISION_HIGHP, 0))
    return 0;
  static const named_value kMore[] = {
      {"gl_MaxImageUnits", 8},
      {"gl_MaxVertexAtomicCounterBuffers", 0},
      {"gl_MaxVertexAtomicCounters", 0},
      {"gl_MaxVertexImageUniforms", 0},
  };
  for (const named_value& r : kMore)
    if (!int_constant(b, r.name, r.value)) return 0;
  // The tessellation limits depend only on the extension, not on the stage, so a fragment shader
  // that enables it sees them too. The geometry limits below work the same way.
  if (on(b, EXT_OES_TESSELLATION_SHADER)) {
    static const named_value kTess[] = {
        {"gl_MaxTessControlInputComponents", 128},      {"gl_MaxTessControlOutputComponents", 128},
        {"gl_MaxTessControlTextureImageUnits", 16},     {"gl_MaxTessControlUniformComponents", 1024},
        {"gl_MaxTessControlTotalOutputComponents", 4096}, {"gl_MaxTessEvaluationInputComponents", 128},
        {"gl_MaxTessEvaluationOutputComponents", 128},  {"gl_MaxTessEvaluationTextureImageUnits", 16},
        {"gl_MaxTessEvaluationUniformComponents", 1024}, {"gl_MaxTessPatchComponents", 120},
        {"gl_MaxPatchVertices", 32},                    {"gl_MaxTessGenLevel", 64},
    };
    for (const named_value& r : kTess)
      if (!int_constant(b, r.name, r.value, EXT_OES_TESSELLATION_SHADER)) return 0;
  }
  if (on(b, EXT_OES_GEOMETRY_SHADER)) {
    static const named_value kGeometry[] = {
        {"gl_MaxGeometryInputComponents", 64},     {"gl_MaxGeometryOutputComponents", 128},
        {"gl_MaxGeometryImageUniforms", 0},        {"gl_MaxGeometryTextureImageUnits", 16},
        {"gl_MaxGeometryOutputVertices", 256},     {"gl_MaxGeometryTotalOutputComponents", 1024},
        {"gl_MaxGeometryUniformComponents", 1024}, {"gl_MaxGeometryAtomicCounters", 0},
        {"gl_MaxGeometryAtomicCounterBuffers", 0},
    };
    for (const named_value& r : kGeometry)
      if (!int_constant(b, r.name, r.value, EXT_OES_GEOMETRY_SHADER)) return 0;
  }
  // Feature 16 decides four fragment limits together. With it the image and atomic limits are 8
  // and the combined output limit is 47; without it they are 0 and 43.
  bool f16 = feature(b, 16);
  return int_constant(b, "gl_MaxFragmentImageUniforms", f16 ? 8 : 0) &&
         int_constant(b, "gl_MaxFragmentAtomicCounters", f16 ? 8 : 0) &&
         int_constant(b, "gl_MaxFragmentAtomicCounterBuffers", f16 ? 8 : 0) &&
         int_constant(b, "gl_MaxCombinedShaderOutputResources", f16 ? 47 : 43);
}

// Creates one block or struct member but does not link it. The caller must chain the members
// through next, in the order of the index values it passes. id becomes the member's semantics, and
// 0 is used for members such as near that have none.
ast_member* member(builtin_context* b, const char* name, ast_type* type, ast_type* owner, uint32_t index,
                   int32_t precision, uint32_t id, uint32_t storage = 0) {
  counted_name cn = {name, strlen(name)};
  qualifier_block q = qualifiers(storage, precision);
  ast_member* m = ast_member_new(b->pool, type, &cn, owner, 0, &q);
  if (!m) return oom(b), nullptr;
  m->index = index;
  m->semantics = id;
  return m;
}

// Used for the vertex stage of every language version. gl_Position and gl_PointSize are declared
// as variables of their own in any case; when I/O blocks are on, a gl_PerVertex block holding both
// is declared before them.
int vertex_outputs(builtin_context* b) {
  // The block member and the separate variable both use this value, so the two forms of
  // gl_PointSize agree on precision.
  int32_t point_precision = b->ext->version == LANGUAGE_ESSL100 ? PRECISION_MEDIUMP : PRECISION_HIGHP;
  uint32_t state = DECL_CLASSIFIED;
  ast_symbol* block_symbol = nullptr;
  if (on(b, EXT_OES_SHADER_IO_BLOCKS)) {
    ast_type* block = ast_type_alloc(b->pool);
    if (!block) return oom(b);
    block->kind = TYPE_INTERFACE_BLOCK;
    // Kind 4 goes with an output block; per_vertex_block uses the same number for outputs and 3
    // for inputs.
    block->block_kind = 4;
    // The address of the block serves as its identity, a value no other live type object can have.
    block->identity = uint64_t(uintptr_t(block));
    ast_member* size = member(b, "gl_PointSize", basic(b, TYPE_FLOAT, 1, 0), block, 0, point_precision, 65, STORAGE_OUT);
    ast_member* position = member(b, "gl_Position", basic(b, TYPE_FLOAT, 4, 0), block, 1, PRECISION_HIGHP, 64, STORAGE_OUT);
    if (!size || !position) return 0;
    // The chain order must follow the indices given above: gl_PointSize has index 0 and
    // gl_Position index 1.
    size->next = position;
    block->members = size;
    qualifier_block q = qualifiers(0, PRECISION_NONE);
    block_symbol = declare_ext_variable(b, "gl_PerVertex", block, CLASS_VERTEX_OUT, q, 0, EXT_OES_SHADER_IO_BLOCKS);
    if (!block_symbol) return 0;
    // Maps the member names to the block symbol, so that a bare gl_Position can be traced back to
    // gl_PerVertex. The lengths 11 and 12 are counted by hand and must change with the strings.
    if (b->members && (!dict_insert(b->members, "gl_Position", 11, block_symbol) ||
                       !dict_insert(b->members, "gl_PointSize", 12, block_symbol)))
      return oom(b);
    // With the block present, the separate variables are entered only as declared instead of
    // classified.
    state = DECL_DECLARED;
  }
  return declare_variable(b, "gl_Position", basic(b, TYPE_FLOAT, 4, 0), state, CLASS_VERTEX_OUT,
                          qualifiers(STORAGE_OUT, PRECISION_HIGHP), 64) &&
         declare_variable(b, "gl_PointSize", basic(b, TYPE_FLOAT, 1, 0), state, CLASS_VERTEX_OUT,
                          qualifiers(STORAGE_OUT, point_precision), 65);
}

// Serves both ESSL 3.00 and 3.10. The && chain stops at the first failed declaration, which has
// already logged the reason.
int essl3_vertex(builtin_context* b) {
  return vertex_outputs(b) &&
         declare_variable(b, "gl_VertexID", basic(b, TYPE_INT, 1, 0), DECL_CLASSIFIED, CLASS_VERTEX_IN,
                          qualifiers(STORAGE_ATTRIBUTE, PRECISION_HIGHP), 32) &&
         declare_variable(b, "gl_InstanceID", basic(b, TYPE_INT, 1, 0), DECL_CLASSIFIED, CLASS_VERTEX_IN,
                          qualifiers(STORAGE_ATTRIBUTE, PRECISION_HIGHP), 34);
}

// One variable in the table of fragment built-ins that depend on an extension. klass and id are
// passed on unchanged, and an array_length of 0 means the variable is not an array.
struct fragment_input_row {
  const char* name;
  uint32_t extension;
  int32_t precision;
  uint32_t kind;
  uint32_t components;
  bool is_read_only;
  uint32_t klass;
  uint32_t id;
  uint32_t array_length;
};

// Called for fragment shaders of every version, so what appears depends on the enabled extensions
// alone. gl_FragStencil has two rows because either of two extensions can bring it in.
int fragment_ext_inputs(builtin_context* b) {
  static const fragment_input_row kRows[] = {
      {"gl_LastFragColorZRV", EXT_FRAMEBUFFER_FETCH, PRECISION_MEDIUMP, TYPE_FLOAT, 4, true, 25, 43, 0},
      {"gl_LastFragDepthZRV", EXT_FRAMEBUFFER_FETCH_DEPTH_STENCIL, PRECISION_HIGHP, TYPE_FLOAT, 1, true, 25, 44, 0},
      {"gl_LastFragStencilZRV", EXT_FRAMEBUFFER_FETCH_DEPTH_STENCIL, PRECISION_LOWP, TYPE_INT, 1, true, 25, 45, 0},
      {"gl_SampleMask", EXT_SAMPLE_VARIABLES, PRECISION_HIGHP, TYPE_INT, 1, false, 0, 0, 1},
      {"gl_SampleMaskIn", EXT_SAMPLE_VARIABLES, PRECISION_HIGHP, TYPE_INT, 1, true, 25, 57, 1},
      {"gl_SampleID", EXT_SAMPLE_VARIABLES, PRECISION_LOWP, TYPE_INT, 1, true, 25, 35, 0},
      {"gl_SamplePosition", EXT_SAMPLE_VARIABLES, PRECISION_MEDIUMP, TYPE_FLOAT, 2, true, 25, 56, 0},
      {"gl_FragDepth", 6, PRECISION_HIGHP, TYPE_FLOAT, 1, false, 20, 68, 0},
      {"gl_FragStencil", 6, PRECISION_HIGHP, TYPE_INT, 1, false, 20, 69, 0},
      {"gl_FragStencil", 7, PRECISION_HIGHP, TYPE_INT, 1, false, 20, 69, 0},
  };
  for (const fragment_input_row& r : kRows) {
    // The upper bound keeps a row with a number above 38 from reaching the extension query. The
    // rows present are all below it.
    if (r.extension > 38 || !on(b, r.extension)) continue;
    ast_type* t = ast_type_copy(b->pool, basic(b, r.kind, r.components, 0));
    if (!t) return oom(b);
    // The const bit is set before the array is made, so it sits on the element type.
    // gl_SampleMaskIn becomes an array of one const int, while gl_SampleMask stays writable.
    if (r.is_read_only) t->access = uint8_t(t->access | TYPE_ACCESS_CONST);
    if (r.array_length) {
      t = ast_type_new_array(b->pool, t, r.array_length);
      if (!t) return oom(b);
    }
    // Storage is 0 for all these rows, so the class is what tells inputs from outputs.
    if (!declare_ext_variable(b, r.name, t, r.klass, qualifiers(0, r.precision), r.id, r.extension)) return 0;
  }
  return 1;
}

// Inputs go through read_only, while gl_FragDepth keeps a plain type so that it can be written.
// The variables from extensions come last.
int essl3_fragment(builtin_context* b) {
  return declare_variable(b, "gl_FragCoord", read_only(b, basic(b, TYPE_FLOAT, 4, 0)), DECL_CLASSIFIED,
                          CLASS_SYSTEM_IN, qualifiers(STORAGE_IN, PRECISION_HIGHP), 42) &&
         declare_variable(b, "gl_FrontFacing", read_only(b, basic(b, TYPE_BOOL, 1, 0)), DECL_CLASSIFIED,
                          CLASS_SYSTEM_IN, qualifiers(0, PRECISION_LOWP), 39) &&
         declare_variable(b, "gl_FragDepth", basic(b, TYPE_FLOAT, 1, 0), DECL_CLASSIFIED, CLASS_FRAGMENT_OUT,
                          qualifiers(STORAGE_OUT, PRECISION_HIGHP), 68) &&
         declare_variable(b, "gl_PointCoord", read_only(b, basic(b, TYPE_FLOAT, 2, 0)), DECL_CLASSIFIED,
                          CLASS_SYSTEM_IN, qualifiers(0, PRECISION_MEDIUMP), 41) &&
         fragment_ext_inputs(b);
}

// Builds gl_PerVertex in one of two shapes. As an array it is reached through gl_in or gl_out;
// otherwise it is a single unnamed output block whose gl_Position is also visible as a plain
// variable. length matters only for the array shape.
int per_vertex_block(builtin_context* b, bool input, bool array, uint32_t length, uint32_t extension) {
  ast_type* block = ast_type_alloc(b->pool);
  if (!block) return oom(b);
  block->kind = TYPE_INTERFACE_BLOCK;
  block->block_kind = input ? 3 : 4;
  block->identity = uint64_t(uintptr_t(block));
  ast_member* position = member(b, "gl_Position", basic(b, TYPE_FLOAT, 4, 0), block, 0, PRECISION_HIGHP, 64,
                                 input ? STORAGE_IN : STORAGE_OUT);
  if (!position) return 0;
  block->members = position;
  qualifier_block q = qualifiers(input ? STORAGE_IN : STORAGE_OUT, PRECISION_HIGHP);
  uint32_t klass = input ? CLASS_PER_VERTEX_IN : CLASS_PER_VERTEX_OUT;
  if (array) {
    // The variable is called gl_in or gl_out, so the block's own name has to be stored on the
    // type. The length 12 matches "gl_PerVertex".
    block->block_name = "gl_PerVertex";
    block->block_name_length = 12;
    block->parse_flags |= TYPE_FLAG_ARRAY_OF_BLOCK;
    // A length of 0 makes an unresolved array whose size is settled later. Tessellation inputs
    // pass 32; geometry inputs and tessellation control outputs pass 0.
    ast_type* t = length ? ast_type_new_array(b->pool, block, length) : ast_type_new_unresolved_array(b->pool, block, nullptr);
    if (!t) return oom(b);
    ast_symbol* s = declare_ext_variable(b, input ? "gl_in" : "gl_out", t, klass, q, 0, extension);
    if (!s) return 0;
    // In the array shape no separate gl_Position variable exists, so the member points to no
    // symbol.
    position->symbol = nullptr;
    return 1;
  }
  ast_symbol* s = declare_ext_variable(b, "gl_PerVertex", block, klass, q, 0, extension);
  if (!s) return 0;
  // The callers that ask for the single shape all ask for outputs, which is why storage and class
  // are fixed to output here. A single input block would need both to follow input.
  ast_symbol* p = declare_variable(b, "gl_Position", basic(b, TYPE_FLOAT, 4, 0), DECL_DECLARED, CLASS_PER_VERTEX_OUT,
                                   qualifiers(STORAGE_OUT, PRECISION_HIGHP), 64);
  if (!p) return 0;
  // Ties the block member to the separate variable, so both names lead to one symbol. The
  // dictionary entry below leads from the name back to the block.
  position->symbol = p;
  if (b->members && !dict_insert(b->members, "gl_Position", 11, s)) return oom(b);
  return 1;
}

// Shared by the control and evaluation stages. The 32 entries of gl_in agree with
// gl_MaxPatchVertices in essl310_constants, and the two should change together.
int tess_inputs(builtin_context* b) {
  return declare_ext_variable(b, "gl_PatchVerticesIn", read_only(b, basic(b, TYPE_INT, 1, 0)), CLASS_SYSTEM_IN,
                              qualifiers(STORAGE_IN, PRECISION_HIGHP), 54, EXT_OES_TESSELLATION_SHADER) &&
         declare_ext_variable(b, "gl_PrimitiveID", read_only(b, basic(b, TYPE_INT, 1, 0)), CLASS_SYSTEM_IN,
                              qualifiers(STORAGE_IN, PRECISION_HIGHP), 33, EXT_OES_TESSELLATION_SHADER) &&
         per_vertex_block(b, true, true, 32, EXT_OES_TESSELLATION_SHADER);
}

// The control stage writes the levels and the evaluation stage reads them. Name, size and id are
// the same on both sides; only storage and class differ, which lets the two stages be matched by
// id.
int tess_levels(builtin_context* b, bool input) {
  qualifier_block q = qualifiers(input ? STORAGE_IN : STORAGE_OUT, PRECISION_HIGHP);
  qual_set(&q, QF_AUXILIARY, 2);
  uint32_t klass = input ? CLASS_PATCH_IN : CLASS_PATCH_OUT;
  return declare_ext_variable(b, "gl_TessLevelOuter", ast_type_new_array(b->pool, basic(b, TYPE_FLOAT, 1, 0), 4),
                              klass, q, 60, EXT_OES_TESSELLATION_SHADER) &&
         declare_ext_variable(b, "gl_TessLevelInner", ast_type_new_array(b->pool, basic(b, TYPE_FLOAT, 1, 0), 2),
                              klass, q, 61, EXT_OES_TESSELLATION_SHADER);
}

// Declares the gl_DepthRange uniform together with its struct type, for every version and stage.
// gl_NumSamples is declared here too, since it is likewise a uniform that does not depend on the
// stage.
int depth_range(builtin_context* b) {
  ast_type* s = ast_type_alloc(b->pool);
  if (!s) return oom(b);
  s->kind = TYPE_STRUCT;
  s->struct_name = "gl_DepthRangeParameters";
  s->precision = 23;
  s->identity = uint64_t(uintptr_t(s));
  s->declared_in = b->ext->global_scope;
  const char* const names[3] = {"near", "far", "diff"};
  // tail points at the link to fill next, first the member list itself and then the next field of
  // the last member. This keeps near, far and diff in order with no special case for the first.
  ast_member** tail = &s->members;
  for (uint32_t i = 0; i < 3; ++i) {
    ast_member* m = member(b, names[i], basic(b, TYPE_FLOAT, 1, 0), s, i, PRECISION_HIGHP, 0);
    if (!m) return 0;
    *tail = m;
    tail = &m->next;
  }
  // The struct name gets a symbol of its own, so that a shader can write gl_DepthRangeParameters
  // as a type. The length 23 is that of the name.
  ast_symbol* type_name = ast_symbol_new_type_name(b->pool, s->struct_name, 23, s, 0);
  if (!type_name || !ast_scope_insert(b->ext->global_scope, s->struct_name, 23, type_name)) return oom(b);
  if (!declare_variable(b, "gl_DepthRange", s, DECL_CLASSIFIED, CLASS_UNIFORM, qualifiers(STORAGE_UNIFORM, 0), 0))
    return 0;
  if (on(b, EXT_SAMPLE_VARIABLES)) {
    ast_type* t = ast_type_copy(b->pool, type_store_get(b->types, TYPE_INT, 1, PRECISION_MEDIUMP, 0));
    if (!declare_ext_variable(b, "gl_NumSamples", t, CLASS_UNIFORM, qualifiers(STORAGE_UNIFORM, PRECISION_LOWP), 0,
                              EXT_SAMPLE_VARIABLES))
      return 0;
  }
  return 1;
}

// Chooses the built-ins for one ESSL 3.10 stage. The limits are declared separately and do not
// depend on the stage.
int essl310_stage(builtin_context* b) {
  // Shorthand for a const highp int input tied to an extension. The comparison with nullptr turns
  // the symbol into a bool that fits the && chains.
  auto ro_int = [&](const char* name, uint32_t klass, uint32_t id, uint32_t ext) {
    return declare_ext_variable(b, name, read_only(b, basic(b, TYPE_INT, 1, 0)), klass,
                                qualifiers(STORAGE_IN, PRECISION_HIGHP), id, ext) != nullptr;
  };
  switch (b->ext->stage_kind) {
    case STAGE_KIND_VERTEX:
      return essl3_vertex(b);
    case STAGE_KIND_FRAGMENT:
      if (!essl3_fragment(b) ||
          !declare_variable(b, "gl_HelperInvocation", read_only(b, basic(b, TYPE_BOOL, 1, 0)), DECL_CLASSIFIED,
                            CLASS_SYSTEM_IN, qualifiers(STORAGE_IN, PRECISION_LOWP), 52))
        return 0;
      // In a fragment shader these two names exist only when geometry shaders are on, so they are
      // recorded under that extension.
      if (on(b, EXT_OES_GEOMETRY_SHADER))
        return ro_int("gl_PrimitiveID", CLASS_SYSTEM_IN, 33, EXT_OES_GEOMETRY_SHADER) &&
               ro_int("gl_Layer", CLASS_FRAGMENT_IN, 58, EXT_OES_GEOMETRY_SHADER);
      return 1;
    case STAGE_KIND_COMPUTE: {
      // All six are unsigned and read-only. gl_WorkGroupSize alone has const storage, the others
      // being inputs, and gl_LocalInvocationIndex alone is a scalar.
      static const struct {
        const char* name;
        uint32_t components;
        uint32_t storage;
        uint32_t id;
      } kRows[] = {{"gl_NumWorkGroups", 3, STORAGE_IN, 46},     {"gl_WorkGroupSize", 3, STORAGE_CONST, 47},
                   {"gl_WorkGroupID", 3, STORAGE_IN, 48},       {"gl_LocalInvocationID", 3, STORAGE_IN, 49},
                   {"gl_GlobalInvocationID", 3, STORAGE_IN, 50}, {"gl_LocalInvocationIndex", 1, STORAGE_IN, 51}};
      for (const auto& r : kRows)
        if (!declare_variable(b, r.name, read_only(b, basic(b, TYPE_INT, r.components, 1)), DECL_CLASSIFIED,
                              CLASS_SYSTEM_IN, qualifiers(r.storage, PRECISION_HIGHP), r.id))
          return 0;
      return 1;
    }
    case STAGE_KIND_TESS_CONTROL: {
      if (!tess_inputs(b) || !per_vertex_block(b, false, true, 0, EXT_OES_TESSELLATION_SHADER) ||
          !tess_levels(b, false) || !ro_int("gl_InvocationID", CLASS_SYSTEM_IN, 53, EXT_OES_TESSELLATION_SHADER))
        return 0;
      // Both extensions may be on at once, in which case both names are declared. They share id 63
      // and the box type, so either spelling stands for the same output.
      bool oes = on(b, EXT_PRIMITIVE_BOUNDING_BOX_OES), ext = on(b, EXT_PRIMITIVE_BOUNDING_BOX_EXT);
      if (oes || ext) {
        ast_type* box = ast_type_new_array(b->pool, basic(b, TYPE_FLOAT, 4, 0), 2);
        qualifier_block q = qualifiers(STORAGE_OUT, PRECISION_HIGHP);
        qual_set(&q, QF_AUXILIARY, 2);
        if (oes && !declare_ext_variable(b, "gl_BoundingBoxOES", box, CLASS_PATCH_OUT, q, 63,
                                         EXT_PRIMITIVE_BOUNDING_BOX_OES))
          return 0;
        if (ext && !declare_ext_variable(b, "gl_BoundingBoxEXT", box, CLASS_PATCH_OUT, q, 63,
                                         EXT_PRIMITIVE_BOUNDING_BOX_EXT))
          return 0;
      }
      return 1;
    }
    case STAGE_KIND_TESS_EVALUATION:
      // The evaluation stage reads the levels the control stage wrote, and its output is a single
      // gl_PerVertex block, not an array.
      return tess_inputs(b) && tess_levels(b, true) &&
             declare_ext_variable(b, "gl_TessCoord", read_only(b, basic(b, TYPE_FLOAT, 3, 0)), CLASS_SYSTEM_IN,
                                  qualifiers(STORAGE_IN, PRECISION_HIGHP), 55, EXT_OES_TESSELLATION_SHADER) &&
             per_vertex_block(b, false, false, 0, EXT_OES_TESSELLATION_SHADER);
    // Reached for any stage not listed above, and everything declared here belongs to the geometry
    // extension. gl_PrimitiveIDIn uses id 33, as the input gl_PrimitiveID does in other stages,
    // while the output gl_PrimitiveID has 59.
    default: {
      auto out_int = [&](const char* name, uint32_t id) {
        return declare_ext_variable(b, name, basic(b, TYPE_INT, 1, 0), CLASS_PER_VERTEX_OUT,
                                    qualifiers(STORAGE_OUT, PRECISION_HIGHP), id, EXT_OES_GEOMETRY_SHADER) != nullptr;
      };
      return ro_int("gl_InvocationID", CLASS_SYSTEM_IN, 53, EXT_OES_GEOMETRY_SHADER) &&
             ro_int("gl_PrimitiveIDIn", CLASS_SYSTEM_IN, 33, EXT_OES_GEOMETRY_SHADER) && out_int("gl_PrimitiveID", 59) &&
             out_int("gl_Layer", 58) && per_vertex_block(b, true, true, 0, EXT_OES_GEOMETRY_SHADER) &&
             per_vertex_block(b, false, false, 0, EXT_OES_GEOMETRY_SHADER);
    }
  }
}

}  // namespace

// Entry point, to be run before parsing so that names resolve against the global scope. Returns 1
// on success and 0 when a declaration failed. block_members may be null when the caller has no use
// for the map from member to block.
int builtins_declare(extension_state* ext, string_dict* block_members) {
  builtin_context b = {ext, block_members, ext->pool, ext->types};
  uint32_t stage = ext->stage_kind;
  int ok = 1;
  if (ext->version == LANGUAGE_ESSL310) {
    ok = essl3_limits(&b) && essl310_constants(&b) && essl310_stage(&b);
  } else if (ext->version == LANGUAGE_ESSL300) {
    // Only the vertex and fragment stages have variables of their own in this version.
    ok = essl3_limits(&b);
    if (ok && stage == STAGE_KIND_VERTEX) ok = essl3_vertex(&b);
    if (ok && stage == STAGE_KIND_FRAGMENT) ok = essl3_fragment(&b);
  } else {
    // Every version other than 3.00 and 3.10 lands here. gl_MaxDrawBuffers is 1, which agrees with
    // the single element of gl_FragData below.
    static const named_value kRows[] = {
        {"gl_MaxVertexAttribs", 16},           {"gl_MaxVertexUniformVectors", 1024},
        {"gl_MaxVaryingVectors", 15},          {"gl_MaxVertexTextureImageUnits", 16},
        {"gl_MaxCombinedTextureImageUnits", 96}, {"gl_MaxTextureImageUnits", 16},
        {"gl_MaxFragmentUniformVectors", 1024}, {"gl_MaxDrawBuffers", 1},
    };
    // Once one constant fails, ok stays 0 and the short circuit skips the remaining calls.
    for (const named_value& r : kRows) ok = ok && int_constant(&b, r.name, r.value);
    if (ok && stage == STAGE_KIND_VERTEX) ok = vertex_outputs(&b);
    if (ok && stage == STAGE_KIND_FRAGMENT) {
      ok = declare_variable(&b, "gl_FragColor", basic(&b, TYPE_FLOAT, 4, 0), DECL_CLASSIFIED, CLASS_FRAGMENT_OUT,
                            qualifiers(0, PRECISION_HIGHP), 66) &&
           declare_variable(&b, "gl_FragData", ast_type_new_array(b.pool, basic(&b, TYPE_FLOAT, 4, 0), 1),
                            DECL_CLASSIFIED, CLASS_FRAGMENT_OUT, qualifiers(0, PRECISION_HIGHP), 67) &&
           declare_variable(&b, "gl_FragCoord", read_only(&b, basic(&b, TYPE_FLOAT, 4, 0)), DECL_CLASSIFIED,
                            CLASS_SYSTEM_IN, qualifiers(0, PRECISION_HIGHP), 42) &&
           declare_variable(&b, "gl_FrontFacing", read_only(&b, basic(&b, TYPE_BOOL, 1, 0)), DECL_CLASSIFIED,
                            CLASS_SYSTEM_IN, qualifiers(0, PRECISION_LOWP), 39) &&
           declare_variable(&b, "gl_PointCoord", read_only(&b, basic(&b, TYPE_FLOAT, 2, 0)), DECL_CLASSIFIED,
                            CLASS_SYSTEM_IN, qualifiers(0, PRECISION_MEDIUMP), 41) &&
           fragment_ext_inputs(&b);
    }
  }
  if (!ok || !depth_range(&b)) return 0;
  // Either multiview extension brings in the same variable. It goes through declare_variable, so
  // no extension number is recorded under its name.
  if (on(&b, EXT_OVR_MULTIVIEW) || on(&b, EXT_OVR_MULTIVIEW2)) {
    // In a vertex shader the variable gets no class unless the multiview rules are switched off.
    // Other stages see it as a system input.
    uint32_t klass = stage == STAGE_KIND_VERTEX ? (ext->disable_multiview_rules ? CLASS_SYSTEM_IN : CLASS_NONE)
                                                : CLASS_SYSTEM_IN;
    ast_type* t = read_only(&b, basic(&b, TYPE_INT, 1, 1));
    if (!declare_variable(&b, "gl_ViewID_OVR", t, DECL_CLASSIFIED, klass, qualifiers(STORAGE_IN, PRECISION_MEDIUMP),
                          72))
      return 0;
  }
  return 1;
}
