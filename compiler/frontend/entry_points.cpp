// Hidden per-stage declarations and the entry wrappers: void functions
// without parameters that run the global initialisers, call main and hand
// the written outputs to the lowering through their output slots.
#include <string.h>

#include "support/list.h"
#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/extension.h"
#include "frontend/frontend.h"
#include "frontend/parser.h"
#include "frontend/program_checks.h"
#include "frontend/translation_unit.h"
#include "ir/ir_target.h"

namespace {

// Builds the functions at which a shader starts, working on the checked syntax tree of one
// translation unit. build_entry_points first declares the hidden uniforms and inputs of the stage,
// then appends generated wrapper functions to the root and records them in the unit's entry slots.
// A wrapper sets the globals, calls main, then copies results out. Where an interface variable
// needs such a copy, its symbol is split: the shader body keeps the old symbol, now a plain
// global, and a new symbol takes over the interface role. Multiview vertex wrappers stay open
// until finish_multiview_entry closes them. Helpers signal failure with null or 0, which ends in
// an out-of-memory message.
enum : uint16_t { SYMBOL_ENTRY_WRAPPER = 1 << 14 };
enum : uint32_t {
  WRAPPER_SINGLE = 0,
  WRAPPER_PER_TARGET = 1,
  WRAPPER_MRT = 2,
  WRAPPER_SPMRT = 3,
  WRAPPER_BLOCK = 4,
  BLOCK_KIND_UNIFORM = 1,
  FEATURE_MRT = 1,
  FEATURE_IMAGE_SIZES_FLAT = 12,
  ISSUE_GATHER_MIRROR = 16,
  UBO_WORDS = 19,
  BUILTIN_BARRIER = 194
};

// Everything the helpers need for one unit. The pointers are borrowed, and new nodes, symbols and
// types come from the pool or the type store, so nothing here is freed.
struct entry_builder {
  frontend_context* fe;
  translation_unit* unit;
  ast_node* root;
  ast_symbol* main_function;
  mem_pool* pool;
  type_store* types;
};

// Returns 0 so that a caller can report and fail in one statement. The helpers below do not log by
// themselves, so some function on the way up has to call this once they return null or 0.
int oom(entry_builder* b) {
  message_log_set_out_of_memory(b->fe->log);
  return 0;
}

// The names with their lengths, taken once per process: the names differ
// mostly in their length, which is compared first.
struct extension_names {
  const char* name[EXTENSION_COUNT];
  size_t length[EXTENSION_COUNT];
  extension_names() {
    for (uint32_t i = 0; i < EXTENSION_COUNT; ++i) {
      name[i] = extension_name(i);
      // A table entry without a name gets length 0; the search also tests the pointer, so memcmp
      // is never handed a null name.
      length[i] = name[i] ? strlen(name[i]) : 0;
    }
  }
};

// The search starts at 1 because 0 is the answer for an unknown name, so number 0 can never be
// returned as a match.
uint32_t extension_number(const char* name) {
  static const extension_names known;
  size_t length = strlen(name);
  for (uint32_t i = 1; i < EXTENSION_COUNT; ++i)
    if (known.length[i] == length && known.name[i] && memcmp(known.name[i], name, length) == 0) return i;
  return 0;
}

// The numbers of the extensions the entry points ask about, looked up by
// name once per process (0 for a name the table does not hold).
struct entry_extensions {
  uint32_t geometry = extension_number("GL_OES_geometry_shader");
  uint32_t multisample_interpolation = extension_number("GL_OES_shader_multisample_interpolation");
  uint32_t sample_variables = extension_number("GL_OES_sample_variables");
  uint32_t multiview = extension_number("GL_OVR_multiview");
  uint32_t multiview2 = extension_number("GL_OVR_multiview2");
  uint32_t image_external = extension_number("GL_OES_EGL_image_external");
  uint32_t framebuffer_fetch = extension_number("GL_ZRV_shader_framebuffer_fetch");
  uint32_t framebuffer_fetch_depth_stencil = extension_number("GL_ZRV_shader_framebuffer_fetch_depth_stencil");
};

const entry_extensions& known_extensions() {
  static const entry_extensions numbers;
  return numbers;
}

// Number 0 ends the test early, so an extension that the table does not know counts as disabled
// instead of being asked about.
bool enabled(entry_builder* b, uint32_t n) { return n && extension_enabled(b->unit->ext, n) != 0; }

ast_symbol* lookup(entry_builder* b, const char* name) {
  return ast_scope_lookup(b->root->scope, name, uint32_t(strlen(name)));
}

// Accepts null, which lets the result of a lookup be tested directly without a separate check for
// a missing name.
bool used(const ast_symbol* s) { return s && (s->descriptor & SYMBOL_USED); }

ast_type* basic(entry_builder* b, uint32_t kind, uint32_t size, int32_t precision, int32_t is_unsigned = 0) {
  return type_store_get(b->types, kind, size, precision, is_unsigned);
}

// A null element gives a null array type, so calls can be nested and the failure is caught once,
// by the type check in declare_global.
ast_type* array_of(entry_builder* b, ast_type* element, uint32_t length) {
  return element ? ast_type_new_array(b->pool, element, length) : nullptr;
}

// A global of the given class, bound in the global scope, declared at the
// end of the root and put on a list of the unit.
ast_symbol* declare_global(entry_builder* b, const char* name, ast_type* type, uint32_t klass, uint32_t storage,
                           int32_t precision, uint32_t builtin_id, list_node** list) {
  // Callers build types inline in the argument list; a type that could not be made arrives here as
  // null and becomes an ordinary failure.
  if (!type) return nullptr;
  qualifier_block q{};
  layout_qualifiers_reset(&q);
  qual_set(&q, QF_STORAGE, storage);
  qual_set(&q, QF_PRECISION, uint32_t(precision));
  uint32_t length = uint32_t(strlen(name));
  ast_symbol* s = ast_symbol_new_qualified_variable(b->pool, name, length, type, DECL_CLASSIFIED, klass, &q,
                                                    builtin_id, 0);
  if (!s || !ast_scope_insert(b->root->scope, name, length, s)) return nullptr;
  ast_node* decl = ast_new_variable_declaration(b->pool, s, nullptr);
  if (!decl) return nullptr;
  decl->type = type;
  if (!ast_node_append_child(b->fe->log, b->root, decl, b->pool)) return nullptr;
  // A null list means the symbol is bound and declared but not listed. Symbols that later steps
  // have to find by walking a list need one.
  if (list && !tu_list_push(b->pool, list, s)) return nullptr;
  return s;
}

// The precision is used twice: the declaration keeps the value passed in, while the type may carry
// a higher one. Asking for lowp gives a qualifier that says lowp on a type that says mediump.
ast_symbol* hidden_uniform(entry_builder* b, const char* name, ast_type* type, int32_t precision) {
  // A lowp value is held like a mediump one (as the shader's own lowp
  // declarations are); only the declaration says lowp.
  int32_t held = precision == PRECISION_LOWP ? PRECISION_MEDIUMP : precision;
  // A type that carries no precision is used as it is, and a null type passes through to be
  // refused by declare_global.
  ast_type* t = type && ast_type_has_precision(type) ? ast_type_with_precision(b->types, type, held) : type;
  return declare_global(b, name, t, CLASS_UNIFORM, STORAGE_UNIFORM, precision, 0, &b->unit->lists[TU_UNIFORMS]);
}

// The class alone decides the storage and the list. Output classes are handled as well as input
// ones, and a class that is not one of the four per-vertex and patch classes lands on the fragment
// input list.
ast_symbol* hidden_input(entry_builder* b, const char* name, ast_type* type, uint32_t klass, uint32_t id,
                         bool is_used) {
  uint32_t storage = klass == CLASS_PER_VERTEX_OUT || klass == CLASS_PATCH_OUT ? STORAGE_OUT : STORAGE_IN;
  list_node** list = klass == CLASS_PER_VERTEX_IN    ? &b->unit->lists[TU_PER_VERTEX_IN]
                     : klass == CLASS_PER_VERTEX_OUT ? &b->unit->lists[TU_PER_VERTEX_OUT]
                     : klass == CLASS_PATCH_IN       ? &b->unit->lists[TU_PATCH_IN]
                     : klass == CLASS_PATCH_OUT      ? &b->unit->lists[TU_PATCH_OUT]
                                                     : &b->unit->lists[TU_FRAGMENT_IN];
  ast_symbol* s = declare_global(b, name, type, klass, storage, PRECISION_HIGHP, id, list);
  if (!s) return nullptr;
  if (klass == CLASS_PATCH_IN || klass == CLASS_PATCH_OUT) qual_set(&s->qualifiers, QF_AUXILIARY, 1);
  // The shader cannot mention a hidden name itself, so the used mark has to be set by hand; later
  // steps that test it would otherwise pass the symbol over.
  if (is_used) s->descriptor = uint16_t(s->descriptor | SYMBOL_USED);
  return s;
}

const char* stage_suffix(uint32_t stage) {
  switch (stage) {
    case STAGE_KIND_VERTEX: return "Vertex";
    case STAGE_KIND_FRAGMENT: return "Fragment";
    case STAGE_KIND_TESS_CONTROL: return "TessCtrl";
    case STAGE_KIND_TESS_EVALUATION: return "TessEval";
    case STAGE_KIND_GEOMETRY: return "Geometry";
    default: return "Compute";
  }
}

// Joins prefix and stage name in pool memory, which lives as long as the symbols that use it.
// "gl_vorn_SSBO" in a vertex shader gives "gl_vorn_SSBOVertex" in 12 + 6 + 1 = 19 bytes; the
// second copy brings the terminator along.
const char* stage_name(entry_builder* b, const char* prefix) {
  const char* suffix = stage_suffix(b->unit->stage);
  size_t a = strlen(prefix), c = strlen(suffix);
  char* text = static_cast<char*>(pool_alloc(b->pool, uint64_t(a + c + 1)));
  if (!text) return nullptr;
  memcpy(text, prefix, a);
  memcpy(text + a, suffix, c + 1);
  return text;
}

// Samplers (all, or only external ones) among the used uniforms.
uint64_t used_samplers(entry_builder* b, uint32_t filter) {
  // A filter of 0 counts every kind of sampler. Uniforms that the shader does not use add nothing,
  // so arrays sized from this count have no room for them.
  uint64_t n = 0;
  for (list_node* l = b->unit->lists[TU_UNIFORMS]; l; l = l->next) {
    ast_symbol* s = tu_symbol(l);
    if (used(s) && s->type) n += ast_type_sampler_count(s->type, filter);
  }
  return n;
}

uint64_t used_images(entry_builder* b) {
  uint64_t n = 0;
  for (list_node* l = b->unit->lists[TU_UNIFORMS]; l; l = l->next) {
    ast_symbol* s = tu_symbol(l);
    if (used(s) && s->type) n += ast_type_image_count(s->type);
  }
  return n;
}

// Which uniforms appear depends on the stage, the language, the enabled extensions and the
// hardware. Each one is appended to the root and pushed on the uniform list when it is declared. A
// failure part way leaves the earlier ones in place, so the unit must not be used after a 0.
int declare_hidden_uniforms(entry_builder* b) {
  translation_unit* u = b->unit;
  uint32_t stage = u->stage;
  const int32_t LOW = PRECISION_LOWP, MED = PRECISION_MEDIUMP, HIGH = PRECISION_HIGHP;
  ast_type* vec4 = basic(b, TYPE_FLOAT, 4, MED);
  ast_type* boolean = basic(b, TYPE_BOOL, 1, MED);
  ast_type* uint1 = basic(b, TYPE_INT, 1, HIGH, 1);
  ast_type* ivec4 = basic(b, TYPE_INT, 4, HIGH);
  ast_type* ivec2 = basic(b, TYPE_INT, 2, HIGH);
  // One check covers the types shared by several declarations. Types made inside a call are
  // checked by declare_global instead.
  if (!vec4 || !boolean || !uint1 || !ivec4 || !ivec2) return oom(b);
  bool geometry_ext = enabled(b, known_extensions().geometry);
  if (stage == STAGE_KIND_FRAGMENT) {
    if (!hidden_uniform(b, "gl_vorn_rotate", vec4, MED) || !hidden_uniform(b, "gl_vorn_rotate_point_coord", vec4, MED))
      return oom(b);
    if (enabled(b, known_extensions().multisample_interpolation) &&
        (!hidden_uniform(b, "gl_vorn_SampleToOffsetMap", basic(b, TYPE_INT, 8, MED), MED) ||
         !hidden_uniform(b, "gl_vorn_rotate_invert", vec4, MED)))
      return oom(b);
    if (enabled(b, known_extensions().sample_variables) &&
        (!hidden_uniform(b, "gl_vorn_SamplePosition", array_of(b, basic(b, TYPE_FLOAT, 2, MED), 16), MED) ||
         !hidden_uniform(b, "gl_vorn_SampleBuffers", basic(b, TYPE_BOOL, 1, LOW), LOW)))
      return oom(b);
    if (geometry_ext && !hidden_uniform(b, "gl_vorn_TessIsPreviousFragment", boolean, MED)) return oom(b);
  }
  if (stage == STAGE_KIND_TESS_CONTROL &&
      (!hidden_uniform(b, "gl_vorn_PatchVerticesInTessCtrl", uint1, HIGH) ||
       !hidden_uniform(b, "gl_vorn_UseIndexBuffer", boolean, MED)))
    return oom(b);
  if (stage == STAGE_KIND_TESS_EVALUATION && !hidden_uniform(b, "gl_vorn_PatchVerticesInTessEval", uint1, HIGH))
    return oom(b);
  if (stage == STAGE_KIND_GEOMETRY &&
      (!hidden_uniform(b, "gl_vorn_LayerMax", uint1, HIGH) ||
       !hidden_uniform(b, "gl_vorn_TessIsPreviousGeometry", boolean, MED) ||
       !hidden_uniform(b, "gl_vorn_PrimitivesGenerated", basic(b, TYPE_INT, 2, HIGH, 1), HIGH)))
    return oom(b);
  bool multiview = enabled(b, known_extensions().multiview) || enabled(b, known_extensions().multiview2);
  // A vertex shader is left out unless option_multiview_off is set, because its view number
  // normally comes from the loop that view_loop puts around main. The other stages get the uniform
  // as soon as either multiview extension is enabled.
  if (multiview && (stage != STAGE_KIND_VERTEX || b->fe->option_multiview_off) &&
      !hidden_uniform(b, "gl_vorn_ViewID", basic(b, TYPE_INT, 1, MED, 1), MED))
    return oom(b);
  if (u->language == LANGUAGE_ESSL310) {
    // This name differs from stage to stage, whereas gl_vorn_AtomicCounters below is spelled the
    // same in all of them.
    const char* ssbo = stage_name(b, "gl_vorn_SSBO");
    if (!ssbo || !hidden_uniform(b, ssbo, array_of(b, ivec4, 1), HIGH) ||
        !hidden_uniform(b, "gl_vorn_AtomicCounters", array_of(b, ivec2, 8), HIGH))
      return oom(b);
  }
  uint64_t external = used_samplers(b, TYPE_SAMPLEROESEXTERNAL);
  if (enabled(b, known_extensions().image_external) && external > 0) {
    // Stages other than fragment and vertex all take the compute name here, unlike stage_name,
    // which has a suffix for each.
    const char* name = stage == STAGE_KIND_FRAGMENT ? "gl_vorn_ColorSpaceCoeffFragment"
                       : stage == STAGE_KIND_VERTEX ? "gl_vorn_ColorSpaceCoeffVertex"
                                                    : "gl_vorn_ColorSpaceCoeffCompute";
    // Each external sampler takes three vec4 rows, so two used external samplers give an array of
    // 6. With none in use the array would be empty, which is why the count is tested first.
    if (!hidden_uniform(b, name, array_of(b, vec4, uint32_t(3 * external)), MED)) return oom(b);
  }
  if ((enabled(b, known_extensions().framebuffer_fetch) || enabled(b, known_extensions().framebuffer_fetch_depth_stencil) ||
       enabled(b, known_extensions().sample_variables)) &&
      !hidden_uniform(b, "gl_vorn_SampleNumMask", basic(b, TYPE_INT, 1, MED, 1), MED))
    return oom(b);
  uint64_t samplers = used_samplers(b, 0);
  uint64_t images = used_images(b);
  // In ESSL 1.00 only a vertex shader gets the size records; from ESSL 3.00 on each stage does,
  // provided it uses at least one sampler or image.
  if ((stage == STAGE_KIND_VERTEX || u->language >= LANGUAGE_ESSL300) && (samplers > 0 || images > 0)) {
    // Samplers and images draw their units from one numbering, so a
    // sampler's unit, the index of its record, can reach past the samplers.
    const char* sizes = stage_name(b, "gl_vorn_TextureSizes");
    // With 2 samplers and 3 images the array has 5 rows, so a sampler whose unit is 4 still finds
    // its record. A shader with images alone needs no texture sizes.
    if (samplers > 0 &&
        (!sizes || !hidden_uniform(b, sizes, array_of(b, ivec4, uint32_t(samplers + images)), HIGH)))
      return oom(b);
    // Image records are read by every image built-in, with or without
    // samplers in the shader.
    if (u->language == LANGUAGE_ESSL310) {
      // This `images` is the name of the uniform and hides the count declared above, so the count
      // cannot be read inside this block.
      const char* images = stage_name(b, "gl_vorn_ImageSizes");
      ast_type* row = array_of(b, ivec4, 8);
      // Hardware with the flat feature gets 8 ivec4; otherwise there are two such rows, 16 in all.
      // Code that indexes this uniform has to make the same distinction.
      ast_type* t = hw_has_feature(u->hw_id, FEATURE_IMAGE_SIZES_FLAT) ? row : array_of(b, row, 2);
      if (!images || !hidden_uniform(b, images, t, HIGH)) return oom(b);
    }
  }
  // There is one ivec2 for each used sampler. Images are not added here, unlike in the texture
  // sizes.
  if (hw_has_issue(u->hw_id, ISSUE_GATHER_MIRROR) && u->language == LANGUAGE_ESSL310 && samplers > 0) {
    const char* mirror = stage_name(b, "gl_vorn_TextureGatherMirror");
    if (!mirror || !hidden_uniform(b, mirror, array_of(b, ivec2, uint32_t(samplers)), HIGH)) return oom(b);
  }
  return 1;
}

int declare_hidden_inputs(entry_builder* b) {
  uint32_t stage = b->unit->stage;
  ast_type* uint1 = basic(b, TYPE_INT, 1, PRECISION_HIGHP, 1);
  if (!uint1) return oom(b);
  // The stages exclude each other, so at most one of the assignments below runs, and the pointer
  // it yields turns into true or false. A stage without hidden inputs keeps true.
  bool ok = true;
  if (stage == STAGE_KIND_FRAGMENT && enabled(b, known_extensions().geometry))
    ok = hidden_input(b, "gl_vorn_PrimitiveID", uint1, CLASS_FRAGMENT_IN, 33, true);
  if (stage == STAGE_KIND_TESS_CONTROL) ok = hidden_input(b, "gl_vorn_IndexBuffer", uint1, CLASS_PATCH_IN, 62, true);
  // gl_vorn_TessCoord counts as used only when the shader uses gl_TessCoord, while the primitive
  // number is always marked used.
  if (stage == STAGE_KIND_TESS_EVALUATION)
    ok = hidden_input(b, "gl_vorn_PrimitiveID", uint1, CLASS_PER_VERTEX_IN, 33, true) &&
         hidden_input(b, "gl_vorn_TessCoord", basic(b, TYPE_INT, 2, PRECISION_HIGHP, 1), CLASS_PER_VERTEX_IN, 55,
                      used(lookup(b, "gl_TessCoord")));
  if (stage == STAGE_KIND_GEOMETRY)
    ok = hidden_input(b, "gl_vorn_IndexBufferInGeometry", uint1, CLASS_PER_VERTEX_IN, 62, true) &&
         hidden_input(b, "gl_vorn_PrimitiveID", uint1, CLASS_PER_VERTEX_IN, 33, true);
  if (!ok) return oom(b);
  // Vertex shaders get no gl_vorn_UBO at all, and fragment shaders get it only with the geometry
  // extension; for them the function ends successfully here.
  bool ubo = stage == STAGE_KIND_COMPUTE || stage == STAGE_KIND_TESS_CONTROL || stage == STAGE_KIND_TESS_EVALUATION ||
             stage == STAGE_KIND_GEOMETRY || (stage == STAGE_KIND_FRAGMENT && enabled(b, known_extensions().geometry));
  if (!ubo) return 1;
  // The block type is built by hand because its single member, an array of UBO_WORDS unsigned
  // integers, needs the block as its owner and so can only be made once the block exists.
  ast_type* block = ast_type_alloc(b->pool);
  ast_type* words = array_of(b, uint1, UBO_WORDS);
  if (!block || !words) return oom(b);
  block->kind = TYPE_INTERFACE_BLOCK;
  block->block_kind = BLOCK_KIND_UNIFORM;
  block->block_name = "gl_vorn_UBO";
  // This has to match the text above: gl_vorn_UBO has 11 characters, just as the member name
  // "array" has 5.
  block->block_name_length = 11;
  counted_name member_name = {"array", 5};
  qualifier_block q{};
  layout_qualifiers_reset(&q);
  block->members = ast_member_new(b->pool, words, &member_name, block, 0, &q);
  if (!block->members ||
      !declare_global(b, "gl_vorn_UBO", block, CLASS_UNIFORM, STORAGE_UNIFORM, PRECISION_HIGHP, 0,
                      &b->unit->lists[TU_UNIFORMS]))
    return oom(b);
  return 1;
}

// Gives gl_Position and gl_PointSize a second output each. The copies go on the vertex output list
// in every stage that calls this, even where the shader's own outputs sit on the per-vertex list.
int declare_xfb_outputs(entry_builder* b) {
  const struct {
    const char* from;
    const char* to;
    uint32_t id;
  } kCopies[] = {{"gl_Position", "gl_vorn_XFB_Position", 70}, {"gl_PointSize", "gl_vorn_XFB_PointSize", 71}};
  for (const auto& c : kCopies) {
    ast_symbol* s = lookup(b, c.from);
    // A built-in that is not in scope has nothing to mirror, which is no error.
    if (!s) continue;
    ast_symbol* copy = declare_global(b, c.to, s->type, CLASS_VERTEX_OUT, STORAGE_OUT, PRECISION_HIGHP, c.id,
                                      &b->unit->lists[TU_VERTEX_OUT]);
    if (!copy) return oom(b);
    // The copy is used exactly when its source is, so a shader that never touches gl_PointSize
    // gets an unused copy.
    copy->descriptor = uint16_t(copy->descriptor | (s->descriptor & SYMBOL_USED));
  }
  return 1;
}

int declare_vertex_transform_uniforms(entry_builder* b) {
  // The two uniforms are declared together, so finding the first means that both exist. The test
  // makes a second call harmless instead of binding the same names twice.
  if (lookup(b, "gl_vorn_ViewportTransform")) return 1;
  ast_type* vec4 = basic(b, TYPE_FLOAT, 4, PRECISION_HIGHP);
  if (!hidden_uniform(b, "gl_vorn_ViewportTransform", array_of(b, vec4, 2), PRECISION_HIGHP) ||
      !hidden_uniform(b, "gl_vorn_PointSizeParameters", basic(b, TYPE_FLOAT, 4, PRECISION_MEDIUMP),
                      PRECISION_MEDIUMP))
    return oom(b);
  return 1;
}

// A wrapper function with an empty body whose scope sits on the global
// scope, defined at the end of the root, in its entry slot.
ast_node* new_wrapper(entry_builder* b, const char* name, uint32_t slot, uint32_t type, uint32_t index) {
  // The caller fills the returned body and must end it with finish. The wrapper is already
  // reachable from the root and its slot by then, so a failure while filling has to fail the whole
  // build.
  ast_type* void_type = type_store_get_highp_raw(b->types, TYPE_VOID, 1);
  uint32_t length = uint32_t(strlen(name));
  ast_symbol* f = void_type ? ast_symbol_new_function(b->pool, name, length, void_type, 0, nullptr) : nullptr;
  ast_scope* scope = ast_scope_push(b->root->scope);
  ast_node* body = ast_new_statement_list(b->pool);
  ast_node* definition = f ? ast_new_function_definition(b->pool, f) : nullptr;
  // All parts are allocated before any is bound, so a failure here leaves the root and the entry
  // slots as they were.
  if (!f || !scope || !body || !definition) return nullptr;
  f->descriptor = uint16_t(f->descriptor | SYMBOL_ENTRY_WRAPPER);
  body->scope = scope;
  definition->type = void_type;
  definition->children[0] = body;
  f->body = body;
  if (!ast_scope_insert(b->root->scope, name, length, f) ||
      !ast_node_append_child(b->fe->log, b->root, definition, b->pool))
    return nullptr;
  // Slot and index are separate: the slot says where the unit keeps the wrapper, the index is
  // stored with it. __start2 has 2 for both, while __startSPMRT sits in slot 4 with index 0.
  b->unit->entries[slot] = f;
  b->unit->wrappers[slot].type = type;
  b->unit->wrappers[slot].index = index;
  return body;
}

// Makes a new reference node on each call, typed from the symbol as it is at that moment. A change
// to the symbol's type must therefore come before the call.
ast_node* variable(entry_builder* b, ast_symbol* s) {
  ast_node* n = ast_new_variable_ref(b->pool, s);
  if (n) n->type = s->type;
  return n;
}

// A null statement counts as failure, so callers can pass the result of a builder straight in and
// test only once.
int append(entry_builder* b, ast_node* list, ast_node* statement) {
  return statement && ast_node_append_child(b->fe->log, list, statement, b->pool);
}

// The value that an unwritten output takes: a tree of default-value
// leaves, matrices by columns, structures and blocks by members, arrays by
// elements.
ast_node* default_value_of(entry_builder* b, ast_type* type) {
  if (!type) return nullptr;
  uint32_t kind = type->kind;
  if (kind == TYPE_ARRAY || kind == TYPE_MATRIX || kind == TYPE_UNRESOLVED_ARRAY) {
    // An unresolved array has no count of its own yet, so its length comes from the interface
    // rules instead of from the type.
    uint64_t count = kind == TYPE_UNRESOLVED_ARRAY ? interface_array_length(type) : type->dims.count;
    ast_node* n = ast_new_constructor(b->pool, uint32_t(count));
    if (!n) return nullptr;
    n->type = type;
    // Recursion follows the element type down to scalars and vectors. An array of two mat3 becomes
    // a constructor with 2 children of 3 columns each, so 6 leaves.
    for (uint32_t i = 0; i < count; ++i)
      if (!(n->children[i] = default_value_of(b, type->element))) return nullptr;
    return n;
  }
  if (kind == TYPE_STRUCT || kind == TYPE_INTERFACE_BLOCK) {
    uint32_t count = 0;
    // The members are counted first because the constructor node is created with a fixed number of
    // children.
    for (ast_member* m = type->members; m; m = m->next) ++count;
    ast_node* n = ast_new_struct_constructor(b->pool, count);
    if (!n) return nullptr;
    n->type = type;
    uint32_t i = 0;
    for (ast_member* m = type->members; m; m = m->next)
      if (!(n->children[i++] = default_value_of(b, m->type))) return nullptr;
    return n;
  }
  return ast_new_default_value(b->pool, type);
}

// Accepts a null value and then returns null, so a failed inner builder shows up at the append.
// The node takes the type of the target, not that of the value.
ast_node* assignment(entry_builder* b, ast_symbol* target, ast_node* value) {
  ast_node* to = variable(b, target);
  ast_node* n = to && value ? ast_new_assign(b->pool, to, OP_ASSIGN, value) : nullptr;
  if (n) n->type = target->type;
  return n;
}

// The built-in call with this operator has the variable it writes as its first child;
// explicit_store_refs relies on that position.
enum : uint32_t { BUILTIN_STORE_EXPLICIT = 254 };

// The payload of a reference node holds the symbol's address, so this may be called only on nodes
// of kind AST_VARIABLE_REF.
const ast_symbol* referenced_symbol(const ast_node* n) {
  return reinterpret_cast<const ast_symbol*>(uintptr_t(n->payload[0]));
}

// Counts the references to s below n: `explicit_refs` those that name the
// variable (or an element of it) an explicit-index store writes, `others`
// the rest. With `to` set, the explicit ones are made to name `to`.
void explicit_store_refs(ast_node* n, const ast_symbol* s, ast_symbol* to, uint32_t* explicit_refs,
                         uint32_t* others) {
  // The counters are only added to, never reset, so the caller has to zero them before the walk
  // over the tree.
  if (!n) return;
  if (ast_node_kind_of(n) == AST_VARIABLE_REF) {
    if (referenced_symbol(n) == s) ++*others;
    return;
  }
  for (uint32_t i = 0; i < n->child_count; ++i) {
    ast_node* c = n->children[i];
    if (!c) continue;
    if (i == 0 && ast_node_kind_of(n) == AST_BUILTIN_CALL && n->op == BUILTIN_STORE_EXPLICIT) {
      // Both s and s[i] are recognised as the destination. A deeper form such as s[i][j] is not,
      // and its reference to s is then counted among the others by the ordinary walk.
      bool element = ast_node_kind_of(c) == AST_BINARY && c->op == OP_INDEX && c->child_count > 0;
      ast_node* ref = element ? c->children[0] : c;
      if (ref && ast_node_kind_of(ref) == AST_VARIABLE_REF && referenced_symbol(ref) == s) {
        ++*explicit_refs;
        if (to) ref->payload[0] = reinterpret_cast<uintptr_t>(to);
        // The index expression may itself mention s, and such a read counts on its own. Starting
        // at 1 leaves out the variable that was just counted.
        for (uint32_t k = 1; element && k < c->child_count; ++k)
          explicit_store_refs(c->children[k], s, to, explicit_refs, others);
        // Skips the general recursion for this child, which would count the same reference a
        // second time under `others`.
        continue;
      }
    }
    explicit_store_refs(c, s, to, explicit_refs, others);
  }
}

// The global initialisers, in root order.
int emit_global_initializers(entry_builder* b, ast_node* body) {
  uint32_t count = b->root->child_count;
  for (uint32_t i = 0; i < count; ++i) {
    ast_node* d = b->root->children[i];
    // Declarations without an initialiser are passed over. That includes the hidden globals and
    // the declarations made by split_variable, which are all created without one.
    if (!d || ast_node_kind_of(d) != AST_VARIABLE_DECLARATION || !d->symbol || d->child_count == 0 ||
        !d->children[0])
      continue;
    ast_node* target = variable(b, d->symbol);
    if (!target) return 0;
    // The declaration's own expression is handed over, not a copy of it, so in a shader with
    // several wrappers each of them evaluates the same subtree.
    ast_node* assign = ast_new_assign(b->pool, target, OP_ASSIGN, d->children[0]);
    if (!assign) return 0;
    assign->type = d->symbol->type;
    if (!append(b, body, assign)) return 0;
    // A const global is set too, since a read at a run-time index loads it,
    // but it stays global rather than becoming a copy of the wrapper.
    if (qual_get(&d->symbol->qualifiers, QF_STORAGE) != STORAGE_CONST)
      d->symbol->flags = uint16_t(d->symbol->flags | SYMBOL_ENTRY_COPY);
  }
  if (b->unit->stage != STAGE_KIND_VERTEX) return 1;
  // Array and block outputs that the shader never writes still reach the
  // next stage defined.
  for (list_node* l = b->unit->lists[TU_VERTEX_OUT]; l; l = l->next) {
    ast_symbol* s = tu_symbol(l);
    uint32_t storage = qual_get(&s->qualifiers, QF_STORAGE);
    // Built-ins are left alone, and so are outputs that already count as written. The storage is
    // tested bit by bit, so either of the two output kinds qualifies.
    if (!s->type || (s->flags & (SYMBOL_FLAG_WRITTEN | SYMBOL_BUILTIN)) ||
        !(storage & (STORAGE_OUT | STORAGE_VARYING)))
      continue;
    uint32_t kind = s->type->kind;
    if (kind != TYPE_ARRAY && kind != TYPE_UNRESOLVED_ARRAY && kind != TYPE_INTERFACE_BLOCK) continue;
    // Explicit-index stores write it too (the checker marks assignments
    // only); a default written out after them would undo them.
    uint32_t explicit_refs = 0, others = 0;
    explicit_store_refs(b->root, s, nullptr, &explicit_refs, &others);
    if (explicit_refs) continue;
    // The callers run this before they call main, so the default is in place first and cannot
    // overwrite anything the shader computes.
    if (!append(b, body, assignment(b, s, default_value_of(b, s->type)))) return 0;
    // From here on the default counts as a write, and split_variable carries the flag over to the
    // plain global.
    s->flags = uint16_t(s->flags | SYMBOL_FLAG_WRITTEN);
  }
  return 1;
}

// Needs main_function, which finish_multiview_entry leaves null; calls of main must therefore be
// placed while build_entry_points runs.
int call_main(entry_builder* b, ast_node* body) {
  ast_node* call = ast_new_call(b->pool, b->main_function, 0);
  if (!call) return 0;
  call->type = b->main_function->type;
  return append(b, body, call);
}

// Has to come last, because statements appended after the return would never be reached.
int finish(entry_builder* b, ast_node* body) {
  ast_node* ret = ast_new_jump(b->pool, AST_RETURN, nullptr);
  if (!ret) return 0;
  ret->child_count = 0;
  return append(b, body, ret);
}

// The complete wrapper for cases in which nothing has to be copied out after main: compute shaders
// and the first two geometry entries.
int simple_wrapper(entry_builder* b, const char* name, uint32_t slot) {
  ast_node* body = new_wrapper(b, name, slot, WRAPPER_SINGLE, 0);
  return body && emit_global_initializers(b, body) && call_main(b, body) && finish(b, body);
}

bool remove_from_list(list_node** head, const ast_symbol* s) {
  // Walks the links rather than the nodes, so removing the first element needs no special case.
  // Only the first match is unlinked.
  for (list_node** link = head; *link; link = &(*link)->next) {
    if (tu_symbol(*link) != s) continue;
    *link = (*link)->next;
    return true;
  }
  return false;
}

// Splits a shader variable in two: a new symbol of the same name takes its
// interface role (bound in the global scope, declared at the front of the
// root, in its place on the list) and the variable becomes a plain global
// that the generated copies read or write.
ast_symbol* split_variable(entry_builder* b, ast_symbol* s, list_node** list) {
  // The shader's tree refers to symbols by address. Leaving the plain global in s and giving the
  // interface role to the new symbol means that main needs no rewriting.
  ast_symbol* copy = static_cast<ast_symbol*>(pool_alloc(b->pool, sizeof(ast_symbol)));
  ast_node* decl = copy ? ast_new_variable_declaration(b->pool, copy, nullptr) : nullptr;
  if (!decl) return nullptr;
  *copy = *s;
  // The structure copy brought along the link that belongs to s, and the new symbol must not stay
  // chained to the neighbours of s.
  copy->next = nullptr;
  decl->type = s->type;
  // The declaration goes to the front so that it precedes the function bodies, whose explicit
  // stores split_output may point at the new symbol.
  if (!ast_scope_insert(b->root->scope, s->name, uint32_t(s->name_length), copy) ||
      !ast_node_prepend_child(b->fe->log, b->root, decl, b->pool))
    return nullptr;
  // The symbol is replaced inside its list node, so the order of the list stays the same and a
  // caller may go on walking it after the split.
  for (list_node* l = *list; l; l = l->next)
    if (tu_symbol(l) == s) reinterpret_cast<tu_symbol_node*>(l)->symbol = copy;
  // All other flags, such as SYMBOL_BUILTIN and SYMBOL_VIEW_DEPENDENT, are lost on s and survive
  // only on the copy, so callers must read them before the split. The descriptor is not touched,
  // and s still counts as used afterwards.
  uint16_t kept = uint16_t(s->flags & (SYMBOL_FLAG_CONSTANT_INITIALIZED | SYMBOL_FLAG_WRITTEN));
  if (b->unit->stage == STAGE_KIND_GEOMETRY) kept = uint16_t(kept | 2);
  s->flags = kept;
  s->variable_class = CLASS_NONE;
  qual_set(&s->qualifiers, QF_STORAGE, 0);
  if (!tu_list_push(b->pool, &b->unit->lists[TU_GLOBALS], s)) return nullptr;
  return copy;
}

// The first two values have to equal the ids that declare_xfb_outputs gives its copies, since
// redirect_outputs recognises them by these numbers.
enum : uint32_t { BUILTIN_XFB_POSITION = 70, BUILTIN_XFB_POINT_SIZE = 71, BUILTIN_LAYER = 58 };

// Splits an output into its real output and the shader's copy, as
// split_variable does, except where explicit-index stores write it: they
// name an element of the interface output (another vertex's, say), which
// the copy cannot hold, so they keep the real output. An output written
// only that way stays whole: it has no copy to write out. *copied tells
// which happened; the result is the real output, or null on failure.
ast_symbol* split_output(entry_builder* b, ast_symbol* s, list_node** list, bool* copied) {
  uint32_t explicit_refs = 0, others = 0;
  explicit_store_refs(b->root, s, nullptr, &explicit_refs, &others);
  *copied = !(explicit_refs && !others);
  // With 2 explicit stores and no other reference the output stays whole. With 2 explicit stores
  // and 3 other references it is split and the stores are moved to the real output. Without
  // explicit stores it is simply split.
  if (!*copied) return s;
  ast_symbol* output = split_variable(b, s, list);
  // This second walk changes the references; the counts it adds to are not read again.
  if (output && explicit_refs) explicit_store_refs(b->root, s, output, &explicit_refs, &others);
  return output;
}

// Every used output of the list gets its real output and a copy into it
// at the end of the wrapper.
int redirect_outputs(entry_builder* b, ast_node* body, uint32_t list) {
  enum { MAX_OUTPUTS = 512 };
  ast_symbol* outputs[MAX_OUTPUTS];
  uint32_t n = 0;
  // The symbols are gathered first, so the loop below works from a fixed set while the splits
  // replace symbols in the list itself.
  for (list_node* l = b->unit->lists[list]; l && n < MAX_OUTPUTS; l = l->next) outputs[n++] = tu_symbol(l);
  // Runs backwards because each split puts its declaration at the front of the root: with outputs
  // A, B, C the splits go C, B, A and the declarations end up in the order A, B, C.
  for (uint32_t i = n; i > 0; --i) {
    ast_symbol* s = outputs[i - 1];
    uint32_t id = ast_symbol_builtin_id(s);
    // The copies made by declare_xfb_outputs can be on the same list. They are skipped because
    // they are not the shader's variables and have nothing of their own to copy.
    if (!used(s) || (s->variable_class != CLASS_PER_VERTEX_OUT && s->variable_class != CLASS_VERTEX_OUT) ||
        id == BUILTIN_XFB_POSITION || id == BUILTIN_XFB_POINT_SIZE)
      continue;
    bool copied = true;
    ast_symbol* output = split_output(b, s, &b->unit->lists[list], &copied);
    if (!output) return 0;
    // In a geometry shader the layer output is split like the others, but no copy into the real
    // output is added here.
    if (!copied || (b->unit->stage == STAGE_KIND_GEOMETRY && id == BUILTIN_LAYER)) continue;
    if (!append(b, body, assignment(b, output, variable(b, s)))) return 0;
  }
  return 1;
}

// A tessellation control shader with several output vertices writes its
// patch outputs once, from invocation 0, after a barrier.
int tess_control_patch_copies(entry_builder* b, ast_node* body) {
  // With a single output vertex there is only one invocation to write the patch outputs, so they
  // stay as they are, without copy or barrier.
  if (b->unit->tcs_output_vertices <= 1) return 1;
  ast_node* copies = ast_new_statement_list(b->pool);
  if (!copies) return 0;
  enum { MAX_OUTPUTS = 512 };
  ast_symbol* outputs[MAX_OUTPUTS];
  uint32_t n = 0;
  for (list_node* l = b->unit->lists[TU_PATCH_OUT]; l && n < MAX_OUTPUTS; l = l->next) outputs[n++] = tu_symbol(l);
  for (uint32_t i = n; i > 0; --i) {
    ast_symbol* s = outputs[i - 1];
    if (!used(s) || s->variable_class != CLASS_PATCH_OUT) continue;
    ast_symbol* output = split_variable(b, s, &b->unit->lists[TU_PATCH_OUT]);
    // split_variable has just put s on the list of globals. It is taken off again because it moves
    // to the shared list below and must not be on both.
    if (!output || !remove_from_list(&b->unit->lists[TU_GLOBALS], s)) return 0;
    // The value may come from any invocation while only invocation 0 copies it out, so all of them
    // have to work on one shared variable.
    s->variable_class = CLASS_SHARED;
    qual_set(&s->qualifiers, QF_STORAGE, STORAGE_SHARED);
    if (!tu_list_push(b->pool, &b->unit->lists[TU_SHARED], s)) return 0;
    if (!append(b, copies, assignment(b, output, variable(b, s)))) return 0;
  }
  // Without a used patch output there is nothing to wait for, and the wrapper gets neither barrier
  // nor branch.
  if (copies->child_count == 0) return 1;
  ast_node* barrier = ast_new_builtin_call(b->pool, BUILTIN_BARRIER, nullptr, nullptr, nullptr);
  ast_symbol* invocation = lookup(b, "gl_InvocationID");
  ast_node* zero = ast_new_constant(b->pool, 1);
  if (!barrier || !invocation || !zero) return 0;
  barrier->type = type_store_get_highp_raw(b->types, TYPE_VOID, 1);
  zero->type = invocation->type;
  ast_node* test = ast_new_binary(b->pool, variable(b, invocation), ast_equality_operator_for_type(invocation->type), zero);
  if (!test) return 0;
  test->type = basic(b, TYPE_BOOL, 1, PRECISION_NONE);
  ast_node* branch = ast_new_if(b->pool, test, copies, nullptr);
  // The barrier has to come before the branch: otherwise invocation 0 could copy values that other
  // invocations have not yet written.
  return branch && append(b, body, barrier) && append(b, body, branch);
}

// Wraps the value in a conversion instead of changing it, so the same value can serve several
// wrappers. Null comes back as null for the caller to notice, and a value without a type is
// returned unchanged.
ast_node* highp_value(entry_builder* b, ast_node* value) {
  if (!value || !value->type) return value;
  ast_type* t = ast_type_with_precision(b->types, value->type, PRECISION_HIGHP);
  if (!t) return nullptr;
  ast_node* n = ast_new_conversion(b->pool, OP_CONVERSION, value, t);
  if (n) n->type = t;
  return n;
}

// The two halves of a split input: `hidden` has the interface role and receives the incoming
// value, `variable` is the symbol that the shader body refers to.
struct input_pair {
  ast_symbol* hidden;
  ast_symbol* variable;
};
// Both loops in prepare_fragment_inputs compare the count with this limit before they split, so
// the caller's array is never overrun.
enum { MAX_INPUT_PAIRS = 16 };

// The fragment outputs at locations 0 to 3, arrays element by element and
// blocks member by member. A local storage block counts where the shader
// writes it: one only read (a resolve pass) leaves the ordinary outputs in
// charge.
int collect_fragment_outputs(entry_builder* b, const input_pair* pairs, uint32_t pair_count, ast_node* values[4],
                             bool* block_output) {
  for (list_node* l = b->unit->lists[TU_FRAGMENT_OUT]; l; l = l->next) {
    ast_symbol* s = tu_symbol(l);
    uint32_t storage = qual_get(&s->qualifiers, QF_STORAGE);
    bool local = storage == STORAGE_PIXEL_LOCAL_OUT || storage == STORAGE_PIXEL_LOCAL;
    // Built-in outputs are left out here; depth and stencil go through fragment_depth_stencil
    // instead.
    if ((storage != STORAGE_OUT && !local) || (local && !(s->flags & SYMBOL_FLAG_WRITTEN)) || !s->type ||
        (s->flags & SYMBOL_BUILTIN))
      continue;
    // 0xffff stands for a location that was not given, and such an output is placed at 0.
    uint64_t base = s->qualifiers.location == 0xffff ? 0 : s->qualifiers.location;
    if (ast_type_innermost(s->type)->kind == TYPE_INTERFACE_BLOCK) {
      *block_output = true;
      // A block both read and written was split: what the shader wrote is
      // in its own variable, the interface copy holds what it read.
      ast_symbol* written = s;
      // If the block was split, the list now holds the interface symbol, so the pairs are searched
      // to get back to the shader's variable.
      for (uint32_t k = 0; k < pair_count; ++k)
        if (pairs[k].hidden == s) written = pairs[k].variable;
      for (ast_member* m = ast_type_innermost(s->type)->members; m; m = m->next) {
        // A member without a location of its own takes that of the block. The slot gets a
        // reference to the whole block, not to the member, and a slot that is already filled is
        // kept.
        uint64_t at = m->qualifiers.location == 0xffff ? base : m->qualifiers.location;
        if (at < 4 && !values[at] && !(values[at] = variable(b, written))) return 0;
      }
    } else if (s->type->kind == TYPE_ARRAY || s->type->kind == TYPE_UNRESOLVED_ARRAY) {
      uint64_t length = interface_array_length(s->type);
      // An array of length 4 at location 2 fills slots 2 and 3 with its elements 0 and 1; the
      // elements beyond location 3 are left out.
      for (uint32_t e = 0; e < length && base + e < 4; ++e) {
        ast_node* index = ast_new_constant(b->pool, 1);
        ast_type* int_type = basic(b, TYPE_INT, 1, PRECISION_HIGHP);
        if (!index || !int_type) return 0;
        index->type = int_type;
        index->payload[0] = e;
        ast_node* element = ast_new_index(b->pool, variable(b, s), index, s->type->element);
        if (!element) return 0;
        element->type = s->type->element;
        values[base + e] = element;
      }
    } else if (base < 4 && !(values[base] = variable(b, s))) {
      // Reached only when the reference could not be made. An output at location 4 or above fails
      // the first test and is ignored without an error.
      return 0;
    }
  }
  return 1;
}

// An out parameter of the wrapper that receives a written built-in.
ast_node* wrapper_output(entry_builder* b, ast_symbol* wrapper, ast_node* body, const char* name, ast_symbol* from) {
  qualifier_block q{};
  layout_qualifiers_reset(&q);
  q.direction = 2;
  uint32_t length = uint32_t(strlen(name));
  ast_symbol* parameter =
      ast_symbol_new_qualified_variable(b->pool, name, length, from->type, DECL_PARAMETER, 0, &q, 0, 0);
  counted_name text = {name, length};
  ast_member* m = parameter ? ast_member_new(b->pool, from->type, &text, nullptr, 0, &q) : nullptr;
  // The parameter is bound in the wrapper's own scope, so each fragment wrapper can have one with
  // the same name.
  if (!m || !ast_scope_insert(body->scope, name, length, parameter)) return nullptr;
  m->symbol = parameter;
  // Appending at the tail keeps the parameters in the order of the calls, depth before stencil
  // when both are present.
  ast_member** tail = &wrapper->parameters;
  while (*tail) tail = &(*tail)->next;
  *tail = m;
  ast_node* copy = assignment(b, parameter, variable(b, from));
  return append(b, body, copy) ? copy : nullptr;
}

int fragment_depth_stencil(entry_builder* b, uint32_t slot, ast_node* body) {
  translation_unit* u = b->unit;
  ast_symbol* wrapper = u->entries[slot];
  ast_symbol* mask = lookup(b, "gl_SampleMask");
  if (mask && (mask->flags & SYMBOL_FLAG_WRITTEN)) u->sample_mask_written = 1;
  // The leading question mark cannot occur in a shader identifier, so these parameter names never
  // collide with the shader's own. The numbers 6 and 7 are the positions in the wrapper's output
  // array.
  const struct {
    const char* name;
    const char* parameter;
    uint32_t output_slot;
    uint32_t* written;
  } kOutputs[] = {{"gl_FragDepth", "?inlined_frag_depth", 6, &u->depth_written},
                  {"gl_FragStencil", "?inlined_frag_stencil", 7, &u->stencil_written}};
  for (const auto& o : kOutputs) {
    ast_symbol* s = lookup(b, o.name);
    // A built-in that is only read still gets a parameter and is counted, but just a written one
    // fills its output slot and sets the flag on the unit.
    if (!used(s)) continue;
    ast_node* copy = wrapper_output(b, wrapper, body, o.parameter, s);
    if (!copy) return 0;
    ++u->wrappers[slot].output_count;
    if (s->flags & SYMBOL_FLAG_WRITTEN) {
      *o.written = 1;
      u->wrappers[slot].outputs[o.output_slot] = copy;
    }
  }
  return 1;
}

// Built-in fragment inputs that the shader reads through a plain global,
// filled from a hidden copy at the start of every wrapper.
int prepare_fragment_inputs(entry_builder* b, input_pair* pairs, uint32_t* pair_count) {
  const struct {
    const char* name;
    uint32_t interpolation;
  } kSpecial[] = {{"gl_FrontFacing", 2}, {"gl_PointCoord", 2}, {"gl_FragCoord", 1}};
  for (const auto& sp : kSpecial) {
    ast_symbol* s = lookup(b, sp.name);
    // Built-ins that are not in scope or are already fragment inputs need no change.
    if (!s || s->variable_class == CLASS_FRAGMENT_IN) continue;
    // The symbol may be on some other list by now; it is taken off all of them so that the push
    // below leaves it on exactly one.
    for (uint32_t list = 0; list < TU_LIST_COUNT; ++list) remove_from_list(&b->unit->lists[list], s);
    s->variable_class = CLASS_FRAGMENT_IN;
    qual_set(&s->qualifiers, QF_INTERPOLATION, sp.interpolation);
    if (!tu_list_push(b->pool, &b->unit->lists[TU_FRAGMENT_IN], s)) return 0;
  }
  static const uint32_t kSplitIds[] = {43, 44, 45, 57};
  *pair_count = 0;
  // A used in-out local storage variable reads its incoming value from a
  // hidden copy that keeps the interface role.
  const uint32_t kLocalStorageLists[] = {TU_UNIFORMS, TU_FRAGMENT_OUT};
  for (uint32_t list : kLocalStorageLists) {
    for (list_node* l = b->unit->lists[list]; l; l = l->next) {
      ast_symbol* s = tu_symbol(l);
      // Only variables that are both read and written have this storage, and an unused one has no
      // incoming value to fetch.
      if (qual_get(&s->qualifiers, QF_STORAGE) != STORAGE_PIXEL_LOCAL || !used(s) || *pair_count == MAX_INPUT_PAIRS)
        continue;
      ast_symbol* hidden = split_variable(b, s, &b->unit->lists[list]);
      if (!hidden) return 0;
      pairs[(*pair_count)++] = {hidden, s};
    }
  }
  for (uint32_t list = 0; list < TU_LIST_COUNT; ++list) {
    for (list_node* l = b->unit->lists[list]; l; l = l->next) {
      ast_symbol* s = tu_symbol(l);
      uint32_t id = ast_symbol_builtin_id(s);
      bool split = false;
      for (uint32_t k : kSplitIds) split = split || id == k;
      // split_variable pushes the old symbol, with its built-in id, onto the list of globals.
      // Leaving that list out stops the loop from splitting the same variable again.
      if (!split || *pair_count == MAX_INPUT_PAIRS || list == TU_GLOBALS) continue;
      ast_symbol* hidden = split_variable(b, s, &b->unit->lists[list]);
      if (!hidden) return 0;
      pairs[(*pair_count)++] = {hidden, s};
    }
  }
  return 1;
}

// The start of every fragment wrapper: initialisers, the input copies,
// the call of main, the depth and stencil outputs.
ast_node* fragment_wrapper(entry_builder* b, const char* name, uint32_t slot, uint32_t type, uint32_t index,
                           const input_pair* pairs, uint32_t pair_count) {
  // The caller still has to set the outputs of the slot and call finish. The pairs must come from
  // prepare_fragment_inputs, which runs once before the first wrapper.
  ast_node* body = new_wrapper(b, name, slot, type, index);
  if (!body || !emit_global_initializers(b, body)) return nullptr;
  // The copies stand before the call of main because the shader's variables are plain globals now
  // and hold no input until they are filled.
  for (uint32_t i = 0; i < pair_count; ++i)
    if (used(pairs[i].variable) && !append(b, body, assignment(b, pairs[i].variable, variable(b, pairs[i].hidden))))
      return nullptr;
  // The depth and stencil copies read what main has left in the built-ins, so they can only follow
  // the call.
  if (!call_main(b, body) || !fragment_depth_stencil(b, slot, body)) return nullptr;
  return body;
}

int build_fragment_entries(entry_builder* b) {
  translation_unit* u = b->unit;
  input_pair pairs[MAX_INPUT_PAIRS];
  uint32_t pair_count = 0;
  if (!prepare_fragment_inputs(b, pairs, &pair_count)) return oom(b);
  // Indexed by output location; null means that nothing is written there.
  ast_node* values[4] = {};
  bool block_output = false;
  uint32_t type;
  if (u->language == LANGUAGE_ESSL100) {
    ast_symbol* data = lookup(b, "gl_FragData");
    ast_symbol* color = lookup(b, "gl_FragColor");
    // gl_FragData takes precedence when the shader uses it, and only one element becomes an
    // output. Otherwise gl_FragColor is taken, used or not.
    if (used(data)) {
      ast_node* index = ast_new_constant(b->pool, 1);
      ast_type* int_type = basic(b, TYPE_INT, 1, PRECISION_HIGHP);
      if (!index || !int_type) return oom(b);
      index->type = int_type;
      values[0] = ast_new_index(b->pool, variable(b, data), index, data->type->element);
      if (values[0]) values[0]->type = data->type->element;
    } else if (color) {
      values[0] = variable(b, color);
    }
    if (!values[0]) return oom(b);
    // The written built-in becomes a plain global; the wrapper hands its
    // value on.
    ast_symbol* chosen = used(data) ? data : color;
    // This symbol is moved rather than split: no interface symbol remains, and the value reaches
    // the lowering through the wrapper's output slot alone.
    for (uint32_t list = 0; list < TU_LIST_COUNT; ++list) remove_from_list(&u->lists[list], chosen);
    chosen->variable_class = CLASS_NONE;
    if (!tu_list_push(b->pool, &u->lists[TU_GLOBALS], chosen)) return oom(b);
    type = WRAPPER_SINGLE;
  } else {
    if (!collect_fragment_outputs(b, pairs, pair_count, values, &block_output)) return oom(b);
    u->block_output = block_output ? 1 : 0;
    // A block output decides first, whatever the hardware offers. Without one, the MRT feature
    // selects between one wrapper for all targets and one for each target.
    type = block_output ? WRAPPER_BLOCK : hw_has_feature(u->hw_id, FEATURE_MRT) ? WRAPPER_MRT : WRAPPER_PER_TARGET;
  }
  // Outputs at locations 0 and 2 give __start0, __start2 and __startD; the slots in between stay
  // as they are. __startD is built even if the shader has no colour output.
  if (type == WRAPPER_PER_TARGET) {
    for (uint32_t at = 0; at < 4; ++at) {
      if (!values[at]) continue;
      static const char* const kNames[] = {"__start0", "__start1", "__start2", "__start3"};
      ast_node* body = fragment_wrapper(b, kNames[at], at, WRAPPER_PER_TARGET, at, pairs, pair_count);
      if (!body) return oom(b);
      if (!(u->wrappers[at].outputs[at] = highp_value(b, values[at])) || !finish(b, body)) return oom(b);
    }
    ast_node* body =
        fragment_wrapper(b, "__startD", TU_DEPTH_SLOT, WRAPPER_PER_TARGET, TU_DEPTH_SLOT, pairs, pair_count);
    if (!body) return oom(b);
    // The depth wrapper has no colour to deliver, so its slot gets a constant ivec4 in place of an
    // output value.
    ast_node* zero = ast_new_constant(b->pool, 4);
    ast_type* ivec4 = basic(b, TYPE_INT, 4, PRECISION_HIGHP);
    if (!zero || !ivec4) return oom(b);
    zero->type = ivec4;
    u->wrappers[TU_DEPTH_SLOT].outputs[TU_DEPTH_SLOT] = zero;
    if (!finish(b, body)) return oom(b);
  } else {
    const char* name = type == WRAPPER_MRT ? "__startMRT" : "__start";
    ast_node* body = fragment_wrapper(b, name, 0, type, 0, pairs, pair_count);
    if (!body) return oom(b);
    // All targets share the outputs of slot 0, each at its location. Block references are handed
    // on unconverted, everything else is raised to highp.
    for (uint32_t at = 0; at < 4; ++at)
      if (values[at] && !(u->wrappers[0].outputs[at] = block_output ? values[at] : highp_value(b, values[at])))
        return oom(b);
    if (!finish(b, body)) return oom(b);
  }
  // Two-component outputs everywhere get the extra single-pass wrapper.
  if (u->language >= LANGUAGE_ESSL300 && !block_output && !hw_has_feature(u->hw_id, FEATURE_MRT)) {
    // Outputs of vec2 at 0 and vec2 at 1 qualify, vec2 with vec4 does not. `any` keeps a shader
    // without outputs from qualifying merely because nothing contradicted all_two.
    bool any = false, all_two = true;
    for (ast_node* v : values) {
      if (!v) continue;
      any = true;
      if (!v->type || ast_type_vector_size(v->type) != 2) all_two = false;
    }
    if (any && all_two) {
      // This one comes in addition to the per-target wrappers and repeats the inputs, the call of
      // main and the depth copies in a function of its own.
      ast_node* body = fragment_wrapper(b, "__startSPMRT", 4, WRAPPER_SPMRT, 0, pairs, pair_count);
      if (!body) return oom(b);
      for (uint32_t at = 0; at < 4; ++at)
        if (values[at] && !(u->wrappers[4].outputs[at] = highp_value(b, values[at]))) return oom(b);
      if (!finish(b, body)) return oom(b);
    }
  }
  return 1;
}


enum : uint32_t { OP_LESS_THAN = 25, OP_POST_INCREMENT = 6 };

// The type is borrowed from a node or symbol the constant will be used with, so both operands of
// the comparison or assignment agree.
ast_node* int_constant(entry_builder* b, const ast_type* like, uint64_t value) {
  ast_node* n = ast_new_constant(b->pool, 1);
  if (!n) return nullptr;
  n->type = const_cast<ast_type*>(like);
  n->payload[0] = value;
  return n;
}

// for (gl_ViewID_OVR = 0; gl_ViewID_OVR < views; gl_ViewID_OVR++) main();
int view_loop(entry_builder* b, ast_node* body) {
  // Builds the loop by hand, with main called inside the loop body. finish_multiview_entry can
  // then add the copies for each view behind that call.
  ast_symbol* view = lookup(b, "gl_ViewID_OVR");
  ast_node* loop_body = ast_new_statement_list(b->pool);
  if (!view || !loop_body || !call_main(b, loop_body)) return 0;
  loop_body->scope = ast_scope_push(body->scope);
  ast_node* init = assignment(b, view, int_constant(b, view->type, 0));
  // A view count of 0 is treated as 1, so main runs at least once. finish_multiview_entry uses the
  // same rule for its array length, and the two have to agree or the loop would index past the
  // array.
  ast_node* limit = int_constant(b, view->type, b->unit->num_views ? b->unit->num_views : 1);
  ast_node* test = limit ? ast_new_binary(b->pool, variable(b, view), OP_LESS_THAN, limit) : nullptr;
  ast_node* step = ast_new_unary(b->pool, OP_POST_INCREMENT, variable(b, view));
  if (!loop_body->scope || !init || !test || !step) return 0;
  test->type = basic(b, TYPE_BOOL, 1, PRECISION_NONE);
  step->type = view->type;
  ast_node* loop = ast_new_for(b->pool, init, test, step, loop_body);
  return loop && append(b, body, loop);
}

}  // namespace

// Closes a multiview vertex wrapper: each used output gets its real output,
// an array over the views when it depends on the view, and the copies.
int finish_multiview_entry(frontend_context* fe, translation_unit* unit, ast_symbol* wrapper) {
  // No main function is passed, because the call already sits in the loop that view_loop has
  // built; only helpers that do without it may be used here.
  entry_builder eb{fe, unit, unit->root, nullptr, fe->pool, fe->types};
  entry_builder* b = &eb;
  ast_node* body = wrapper ? wrapper->body : nullptr;
  ast_node* loop = nullptr;
  // The loop is found by its kind among the direct statements of the wrapper. A wrapper without
  // one did not come from view_loop and is refused.
  for (uint32_t i = 0; body && i < body->child_count; ++i)
    if (ast_node_kind_of(body->children[i]) == AST_FOR) loop = body->children[i];
  ast_symbol* view = lookup(b, "gl_ViewID_OVR");
  if (!loop || !view) return oom(b);
  // Child 3 is the loop body, after the initialisation, the test and the step.
  ast_node* loop_body = loop->children[3];
  enum { MAX_OUTPUTS = 512 };
  ast_symbol* outputs[MAX_OUTPUTS];
  uint32_t n = 0;
  for (list_node* l = unit->lists[TU_VERTEX_OUT]; l && n < MAX_OUTPUTS; l = l->next) outputs[n++] = tu_symbol(l);
  for (uint32_t i = n; i > 0; --i) {
    ast_symbol* s = outputs[i - 1];
    if (!used(s) || s->variable_class != CLASS_VERTEX_OUT) continue;
    // Read before the split, which clears this flag on s. A dependent output is split even when
    // explicit stores write it, while an independent one may stay whole.
    bool dependent = (s->flags & SYMBOL_VIEW_DEPENDENT) != 0, copied = true;
    ast_symbol* output = dependent ? split_variable(b, s, &unit->lists[TU_VERTEX_OUT])
                                   : split_output(b, s, &unit->lists[TU_VERTEX_OUT], &copied);
    if (!output) return oom(b);
    if (!copied) continue;
    if (!dependent) {
      // Appended behind the loop, so the copy runs once after the last view. That is enough for a
      // value that does not depend on the view.
      if (!append(b, body, assignment(b, output, variable(b, s)))) return oom(b);
      continue;
    }
    ast_type* per_view = ast_type_new_array(b->pool, s->type, unit->num_views ? unit->num_views : 1);
    if (!per_view) return oom(b);
    // Set before the reference below is made, since variable takes its type from the symbol. Only
    // the real output becomes an array: a vec4 with 2 views turns into vec4[2], while s remains a
    // single vec4.
    output->type = per_view;
    ast_node* element = ast_new_index(b->pool, variable(b, output), variable(b, view), s->type);
    ast_node* copy = element ? ast_new_assign(b->pool, element, OP_ASSIGN, variable(b, s)) : nullptr;
    if (!copy) return oom(b);
    element->type = s->type;
    copy->type = s->type;
    // Goes into the loop body after the call of main, so each pass stores its result at
    // gl_ViewID_OVR before the next pass overwrites s.
    if (!append(b, loop_body, copy)) return oom(b);
  }
  // Adds the return that build_entry_points left out for multiview shaders.
  return finish(b, body) ? 1 : oom(b);
}

namespace {

}  // namespace

int build_entry_points(frontend_context* fe, translation_unit* unit, ast_node* root, ast_symbol* main_function) {
  entry_builder b{fe, unit, root, main_function, fe->pool, fe->types};
  // Both functions report their own failures, so a plain 0 is enough here. They run before any
  // wrapper is built and so see the uniforms as the shader declared them.
  if (!declare_hidden_uniforms(&b) || !declare_hidden_inputs(&b)) return 0;
  switch (unit->stage) {
    case STAGE_KIND_VERTEX:
    case STAGE_KIND_TESS_EVALUATION:
    case STAGE_KIND_TESS_CONTROL: {
      ast_node* body = new_wrapper(&b, "__start", 0, WRAPPER_SINGLE, 0);
      if (!body || !emit_global_initializers(&b, body)) return oom(&b);
      // Only a vertex shader can take the loop path; the tessellation stages share this case but
      // always call main directly.
      bool multiview = unit->stage == STAGE_KIND_VERTEX && multiview_vertex_active(unit->ext);
      if (multiview) {
        // main runs once per view; the wrapper is closed after the view
        // dependence of the outputs is known.
        return view_loop(&b, body) && declare_vertex_transform_uniforms(&b) ? 1 : oom(&b);
      }
      if (!call_main(&b, body)) return oom(&b);
      bool ok = true;
      if (unit->stage == STAGE_KIND_VERTEX) {
        // The copies are declared before the outputs are redirected. They sit on the same list as
        // the shader's outputs here, and redirect_outputs leaves them out by their ids.
        ok = declare_vertex_transform_uniforms(&b) && declare_xfb_outputs(&b) &&
             redirect_outputs(&b, body, TU_VERTEX_OUT);
      } else if (unit->stage == STAGE_KIND_TESS_EVALUATION) {
        // Here the shader's outputs are on the per-vertex list, while declare_xfb_outputs still
        // puts its copies on the vertex output list.
        ok = declare_vertex_transform_uniforms(&b) && declare_xfb_outputs(&b) &&
             redirect_outputs(&b, body, TU_PER_VERTEX_OUT);
      } else {
        ok = tess_control_patch_copies(&b, body);
      }
      return ok && finish(&b, body) ? 1 : oom(&b);
    }
    case STAGE_KIND_GEOMETRY: {
      if (!declare_xfb_outputs(&b) || !declare_vertex_transform_uniforms(&b)) return 0;
      // Two entries run the same main, one in slot 0 and one in slot 1. They are built before the
      // outputs are split below, and neither of them copies outputs.
      if (!simple_wrapper(&b, "__start_geometry_count", 0) || !simple_wrapper(&b, "__start_geometry_output", 1))
        return oom(&b);
      // The third entry does not call main. It sets the globals and then holds the copies from the
      // shader's variables into the real outputs.
      ast_node* body = new_wrapper(&b, "__global_to_attribute", 2, WRAPPER_SINGLE, 0);
      return body && emit_global_initializers(&b, body) && redirect_outputs(&b, body, TU_PER_VERTEX_OUT) &&
                     finish(&b, body)
                 ? 1
                 : oom(&b);
    }
    case STAGE_KIND_FRAGMENT:
      return build_fragment_entries(&b);
    default:
      // The remaining stages have no outputs to hand on, so a single plain wrapper is enough.
      return simple_wrapper(&b, "__start", 0) ? 1 : oom(&b);
  }
}
