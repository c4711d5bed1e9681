// Hidden per-stage declarations and the entry wrappers: void functions
// without parameters that run the global initialisers, call main and hand
// the written outputs to the lowering through their output slots.
#include <string.h>

#include "api/list.h"
#include "api/mem_pool.h"
#include "api/message_log.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/extension.h"
#include "frontend/frontend.h"
#include "frontend/parser.h"
#include "frontend/translation_unit.h"
#include "ir/ir_target.h"

namespace {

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
  UBO_WORDS = 19
};

struct entry_builder {
  frontend_context* fe;
  translation_unit* unit;
  ast_node* root;
  ast_symbol* main_function;
  mem_pool* pool;
  type_store* types;
};

int oom(entry_builder* b) {
  message_log_set_out_of_memory(b->fe->log);
  return 0;
}

uint32_t extension_number(const char* name) {
  for (uint32_t i = 1; i < EXTENSION_COUNT; ++i) {
    const char* known = extension_name(i);
    if (known && strcmp(known, name) == 0) return i;
  }
  return 0;
}

bool enabled(entry_builder* b, const char* name) {
  uint32_t n = extension_number(name);
  return n && extension_enabled(b->unit->ext, n) != 0;
}

ast_symbol* lookup(entry_builder* b, const char* name) {
  return ast_scope_lookup(b->root->scope, name, uint32_t(strlen(name)));
}

bool used(const ast_symbol* s) { return s && (s->descriptor & SYMBOL_USED); }

ast_type* basic(entry_builder* b, uint32_t kind, uint32_t size, int32_t precision, int32_t is_unsigned = 0) {
  return type_store_get(b->types, kind, size, precision, is_unsigned);
}

ast_type* array_of(entry_builder* b, ast_type* element, uint32_t length) {
  return element ? ast_type_new_array(b->pool, element, length) : nullptr;
}

// A global of the given class, bound in the global scope, declared at the
// end of the root and put on a list of the unit.
ast_symbol* declare_global(entry_builder* b, const char* name, ast_type* type, uint32_t klass, uint32_t storage,
                           int32_t precision, uint32_t builtin_id, list_node** list) {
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
  if (list && !tu_list_push(b->pool, list, s)) return nullptr;
  return s;
}

ast_symbol* hidden_uniform(entry_builder* b, const char* name, ast_type* type, int32_t precision) {
  ast_type* t = type && ast_type_has_precision(type) ? ast_type_with_precision(b->types, type, precision) : type;
  return declare_global(b, name, t, CLASS_UNIFORM, STORAGE_UNIFORM, precision, 0, &b->unit->lists[TU_UNIFORMS]);
}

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
  uint64_t n = 0;
  for (list_node* l = b->unit->lists[TU_UNIFORMS]; l; l = l->next) {
    ast_symbol* s = tu_symbol(l);
    if (used(s) && s->type) n += ast_type_sampler_count(s->type, filter);
  }
  return n;
}

int declare_hidden_uniforms(entry_builder* b) {
  translation_unit* u = b->unit;
  uint32_t stage = u->stage;
  const int32_t LOW = PRECISION_LOWP, MED = PRECISION_MEDIUMP, HIGH = PRECISION_HIGHP;
  ast_type* vec4 = basic(b, TYPE_FLOAT, 4, MED);
  ast_type* boolean = basic(b, TYPE_BOOL, 1, MED);
  ast_type* uint1 = basic(b, TYPE_INT, 1, HIGH, 1);
  ast_type* ivec4 = basic(b, TYPE_INT, 4, HIGH);
  ast_type* ivec2 = basic(b, TYPE_INT, 2, HIGH);
  if (!vec4 || !boolean || !uint1 || !ivec4 || !ivec2) return oom(b);
  bool geometry_ext = enabled(b, "GL_OES_geometry_shader");
  if (stage == STAGE_KIND_FRAGMENT) {
    if (!hidden_uniform(b, "gl_vorn_rotate", vec4, MED) || !hidden_uniform(b, "gl_vorn_rotate_point_coord", vec4, MED))
      return oom(b);
    if (enabled(b, "GL_OES_shader_multisample_interpolation") &&
        (!hidden_uniform(b, "gl_vorn_SampleToOffsetMap", basic(b, TYPE_INT, 8, MED), MED) ||
         !hidden_uniform(b, "gl_vorn_rotate_invert", vec4, MED)))
      return oom(b);
    if (enabled(b, "GL_OES_sample_variables") &&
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
  bool multiview = enabled(b, "GL_OVR_multiview") || enabled(b, "GL_OVR_multiview2");
  if (multiview && (stage != STAGE_KIND_VERTEX || b->fe->option_multiview_off) &&
      !hidden_uniform(b, "gl_vorn_ViewID", basic(b, TYPE_INT, 1, MED, 1), MED))
    return oom(b);
  if (u->language == LANGUAGE_ESSL310) {
    const char* ssbo = stage_name(b, "gl_vorn_SSBO");
    if (!ssbo || !hidden_uniform(b, ssbo, array_of(b, ivec4, 1), HIGH) ||
        !hidden_uniform(b, "gl_vorn_AtomicCounters", array_of(b, ivec2, 8), HIGH))
      return oom(b);
  }
  uint64_t external = used_samplers(b, TYPE_SAMPLEROESEXTERNAL);
  if (enabled(b, "GL_OES_EGL_image_external") && external > 0) {
    const char* name = stage == STAGE_KIND_FRAGMENT ? "gl_vorn_ColorSpaceCoeffFragment"
                       : stage == STAGE_KIND_VERTEX ? "gl_vorn_ColorSpaceCoeffVertex"
                                                    : "gl_vorn_ColorSpaceCoeffCompute";
    if (!hidden_uniform(b, name, array_of(b, vec4, uint32_t(3 * external)), MED)) return oom(b);
  }
  if ((enabled(b, "GL_ZRV_shader_framebuffer_fetch") || enabled(b, "GL_ZRV_shader_framebuffer_fetch_depth_stencil") ||
       enabled(b, "GL_OES_sample_variables")) &&
      !hidden_uniform(b, "gl_vorn_SampleNumMask", basic(b, TYPE_INT, 1, MED, 1), MED))
    return oom(b);
  uint64_t samplers = used_samplers(b, 0);
  if ((stage == STAGE_KIND_VERTEX || u->language >= LANGUAGE_ESSL300) && samplers > 0) {
    const char* sizes = stage_name(b, "gl_vorn_TextureSizes");
    if (!sizes || !hidden_uniform(b, sizes, array_of(b, ivec4, uint32_t(samplers)), HIGH)) return oom(b);
    if (u->language == LANGUAGE_ESSL310) {
      const char* images = stage_name(b, "gl_vorn_ImageSizes");
      ast_type* row = array_of(b, ivec4, 8);
      ast_type* t = hw_has_feature(u->hw_id, FEATURE_IMAGE_SIZES_FLAT) ? row : array_of(b, row, 2);
      if (!images || !hidden_uniform(b, images, t, HIGH)) return oom(b);
    }
  }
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
  bool ok = true;
  if (stage == STAGE_KIND_FRAGMENT && enabled(b, "GL_OES_geometry_shader"))
    ok = hidden_input(b, "gl_vorn_PrimitiveID", uint1, CLASS_FRAGMENT_IN, 33, true);
  if (stage == STAGE_KIND_TESS_CONTROL) ok = hidden_input(b, "gl_vorn_IndexBuffer", uint1, CLASS_PATCH_IN, 62, true);
  if (stage == STAGE_KIND_TESS_EVALUATION)
    ok = hidden_input(b, "gl_vorn_PrimitiveID", uint1, CLASS_PER_VERTEX_IN, 33, true) &&
         hidden_input(b, "gl_vorn_TessCoord", basic(b, TYPE_INT, 2, PRECISION_HIGHP, 1), CLASS_PER_VERTEX_IN, 55,
                      used(lookup(b, "gl_TessCoord")));
  if (stage == STAGE_KIND_GEOMETRY)
    ok = hidden_input(b, "gl_vorn_IndexBufferInGeometry", uint1, CLASS_PER_VERTEX_IN, 62, true) &&
         hidden_input(b, "gl_vorn_PrimitiveID", uint1, CLASS_PER_VERTEX_IN, 33, true);
  if (!ok) return oom(b);
  bool ubo = stage == STAGE_KIND_COMPUTE || stage == STAGE_KIND_TESS_CONTROL || stage == STAGE_KIND_TESS_EVALUATION ||
             stage == STAGE_KIND_GEOMETRY || (stage == STAGE_KIND_FRAGMENT && enabled(b, "GL_OES_geometry_shader"));
  if (!ubo) return 1;
  ast_type* block = ast_type_alloc(b->pool);
  ast_type* words = array_of(b, uint1, UBO_WORDS);
  if (!block || !words) return oom(b);
  block->kind = TYPE_INTERFACE_BLOCK;
  block->block_kind = BLOCK_KIND_UNIFORM;
  block->block_name = "gl_vorn_UBO";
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

int declare_xfb_outputs(entry_builder* b) {
  const struct {
    const char* from;
    const char* to;
    uint32_t id;
  } kCopies[] = {{"gl_Position", "gl_vorn_XFB_Position", 70}, {"gl_PointSize", "gl_vorn_XFB_PointSize", 71}};
  for (const auto& c : kCopies) {
    ast_symbol* s = lookup(b, c.from);
    if (!s) continue;
    ast_symbol* copy = declare_global(b, c.to, s->type, CLASS_VERTEX_OUT, STORAGE_OUT, PRECISION_HIGHP, c.id,
                                      &b->unit->lists[TU_VERTEX_OUT]);
    if (!copy) return oom(b);
    copy->descriptor = uint16_t(copy->descriptor | (s->descriptor & SYMBOL_USED));
  }
  return 1;
}

int declare_vertex_transform_uniforms(entry_builder* b) {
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
  ast_type* void_type = type_store_get_highp_raw(b->types, TYPE_VOID, 1);
  uint32_t length = uint32_t(strlen(name));
  ast_symbol* f = void_type ? ast_symbol_new_function(b->pool, name, length, void_type, 0, nullptr) : nullptr;
  ast_scope* scope = ast_scope_push(b->root->scope);
  ast_node* body = ast_new_statement_list(b->pool);
  ast_node* definition = f ? ast_new_function_definition(b->pool, f) : nullptr;
  if (!f || !scope || !body || !definition) return nullptr;
  f->descriptor = uint16_t(f->descriptor | SYMBOL_ENTRY_WRAPPER);
  body->scope = scope;
  definition->type = void_type;
  definition->children[0] = body;
  f->body = body;
  if (!ast_scope_insert(b->root->scope, name, length, f) ||
      !ast_node_append_child(b->fe->log, b->root, definition, b->pool))
    return nullptr;
  b->unit->entries[slot] = f;
  b->unit->wrappers[slot].type = type;
  b->unit->wrappers[slot].index = index;
  return body;
}

ast_node* variable(entry_builder* b, ast_symbol* s) {
  ast_node* n = ast_new_variable_ref(b->pool, s);
  if (n) n->type = s->type;
  return n;
}

int append(entry_builder* b, ast_node* list, ast_node* statement) {
  return statement && ast_node_append_child(b->fe->log, list, statement, b->pool);
}

// The global initialisers, in root order.
int emit_global_initializers(entry_builder* b, ast_node* body) {
  uint32_t count = b->root->child_count;
  for (uint32_t i = 0; i < count; ++i) {
    ast_node* d = b->root->children[i];
    if (!d || ast_node_kind_of(d) != AST_VARIABLE_DECLARATION || !d->symbol || d->child_count == 0 ||
        !d->children[0])
      continue;
    if (qual_get(&d->symbol->qualifiers, QF_STORAGE) == STORAGE_CONST) continue;
    ast_node* target = variable(b, d->symbol);
    if (!target) return 0;
    ast_node* assign = ast_new_assign(b->pool, target, OP_ASSIGN, d->children[0]);
    if (!assign) return 0;
    assign->type = d->symbol->type;
    if (!append(b, body, assign)) return 0;
  }
  return 1;
}

int call_main(entry_builder* b, ast_node* body) {
  ast_node* call = ast_new_call(b->pool, b->main_function, 0);
  if (!call) return 0;
  call->type = b->main_function->type;
  return append(b, body, call);
}

int finish(entry_builder* b, ast_node* body) {
  ast_node* ret = ast_new_jump(b->pool, AST_RETURN, nullptr);
  if (!ret) return 0;
  ret->child_count = 0;
  return append(b, body, ret);
}

int simple_wrapper(entry_builder* b, const char* name, uint32_t slot) {
  ast_node* body = new_wrapper(b, name, slot, WRAPPER_SINGLE, 0);
  return body && emit_global_initializers(b, body) && call_main(b, body) && finish(b, body);
}

ast_node* highp_value(entry_builder* b, ast_node* value) {
  if (!value || !value->type) return value;
  ast_type* t = ast_type_with_precision(b->types, value->type, PRECISION_HIGHP);
  if (!t) return nullptr;
  ast_node* n = ast_new_conversion(b->pool, OP_CONVERSION, value, t);
  if (n) n->type = t;
  return n;
}

// The fragment outputs at locations 0 to 3, arrays element by element and
// blocks member by member.
int collect_fragment_outputs(entry_builder* b, ast_node* values[4], bool* block_output) {
  for (list_node* l = b->unit->lists[TU_FRAGMENT_OUT]; l; l = l->next) {
    ast_symbol* s = tu_symbol(l);
    if (qual_get(&s->qualifiers, QF_STORAGE) != STORAGE_OUT || !s->type || (s->flags & SYMBOL_BUILTIN)) continue;
    uint64_t base = s->qualifiers.location == 0xffff ? 0 : s->qualifiers.location;
    if (ast_type_innermost(s->type)->kind == TYPE_INTERFACE_BLOCK) {
      *block_output = true;
      for (ast_member* m = ast_type_innermost(s->type)->members; m; m = m->next) {
        uint64_t at = m->qualifiers.location == 0xffff ? base : m->qualifiers.location;
        if (at < 4 && !values[at] && !(values[at] = variable(b, s))) return 0;
      }
    } else if (s->type->kind == TYPE_ARRAY) {
      for (uint32_t e = 0; e < s->type->dims.count && base + e < 4; ++e) {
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
      return 0;
    }
  }
  return 1;
}

int fragment_depth_stencil(entry_builder* b, uint32_t slot) {
  ast_symbol* mask = lookup(b, "gl_SampleMask");
  if (mask && (mask->flags & SYMBOL_FLAG_WRITTEN)) b->unit->sample_mask_written = 1;
  ast_symbol* depth = lookup(b, "gl_FragDepth");
  if (depth && (depth->flags & SYMBOL_FLAG_WRITTEN)) b->unit->depth_written = 1;
  ast_symbol* stencil = lookup(b, "gl_FragStencil");
  if (stencil && (stencil->flags & SYMBOL_FLAG_WRITTEN)) b->unit->stencil_written = 1;
  (void)slot;
  return 1;
}

int build_fragment_entries(entry_builder* b) {
  translation_unit* u = b->unit;
  ast_node* values[4] = {};
  bool block_output = false;
  uint32_t type;
  if (u->language == LANGUAGE_ESSL100) {
    ast_symbol* data = lookup(b, "gl_FragData");
    ast_symbol* color = lookup(b, "gl_FragColor");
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
    type = WRAPPER_SINGLE;
  } else {
    if (!collect_fragment_outputs(b, values, &block_output)) return oom(b);
    u->block_output = block_output ? 1 : 0;
    type = block_output ? WRAPPER_BLOCK : hw_has_feature(u->hw_id, FEATURE_MRT) ? WRAPPER_MRT : WRAPPER_PER_TARGET;
  }
  if (type == WRAPPER_PER_TARGET) {
    for (uint32_t at = 0; at < 4; ++at) {
      if (!values[at]) continue;
      static const char* const kNames[] = {"__start0", "__start1", "__start2", "__start3"};
      ast_node* body = new_wrapper(b, kNames[at], at, WRAPPER_PER_TARGET, at);
      if (!body || !emit_global_initializers(b, body) || !call_main(b, body) || !fragment_depth_stencil(b, at))
        return oom(b);
      if (!(u->wrappers[at].outputs[at] = highp_value(b, values[at])) || !finish(b, body)) return oom(b);
    }
    ast_node* body = new_wrapper(b, "__startD", TU_DEPTH_SLOT, WRAPPER_PER_TARGET, TU_DEPTH_SLOT);
    if (!body || !emit_global_initializers(b, body) || !call_main(b, body) ||
        !fragment_depth_stencil(b, TU_DEPTH_SLOT))
      return oom(b);
    ast_node* zero = ast_new_constant(b->pool, 4);
    ast_type* ivec4 = basic(b, TYPE_INT, 4, PRECISION_HIGHP);
    if (!zero || !ivec4) return oom(b);
    zero->type = ivec4;
    u->wrappers[TU_DEPTH_SLOT].outputs[TU_DEPTH_SLOT] = zero;
    if (!finish(b, body)) return oom(b);
  } else {
    const char* name = type == WRAPPER_MRT ? "__startMRT" : "__start";
    ast_node* body = new_wrapper(b, name, 0, type, 0);
    if (!body || !emit_global_initializers(b, body) || !call_main(b, body) || !fragment_depth_stencil(b, 0))
      return oom(b);
    for (uint32_t at = 0; at < 4; ++at)
      if (values[at] && !(u->wrappers[0].outputs[at] = block_output ? values[at] : highp_value(b, values[at])))
        return oom(b);
    if (!finish(b, body)) return oom(b);
  }
  // Two-component outputs everywhere get the extra single-pass wrapper.
  if (u->language >= LANGUAGE_ESSL300 && !block_output && !hw_has_feature(u->hw_id, FEATURE_MRT)) {
    bool any = false, all_two = true;
    for (ast_node* v : values) {
      if (!v) continue;
      any = true;
      if (!v->type || ast_type_vector_size(v->type) != 2) all_two = false;
    }
    if (any && all_two) {
      ast_node* body = new_wrapper(b, "__startSPMRT", 4, WRAPPER_SPMRT, 0);
      if (!body || !emit_global_initializers(b, body) || !call_main(b, body) || !fragment_depth_stencil(b, 4))
        return oom(b);
      for (uint32_t at = 0; at < 4; ++at)
        if (values[at] && !(u->wrappers[4].outputs[at] = highp_value(b, values[at]))) return oom(b);
      if (!finish(b, body)) return oom(b);
    }
  }
  return 1;
}

}  // namespace

int build_entry_points(frontend_context* fe, translation_unit* unit, ast_node* root, ast_symbol* main_function) {
  entry_builder b{fe, unit, root, main_function, fe->pool, fe->types};
  if (!declare_hidden_uniforms(&b) || !declare_hidden_inputs(&b)) return 0;
  switch (unit->stage) {
    case STAGE_KIND_VERTEX:
      if (!simple_wrapper(&b, "__start", 0) || !declare_vertex_transform_uniforms(&b)) return oom(&b);
      if (!multiview_vertex_active(unit->ext) && !declare_xfb_outputs(&b)) return 0;
      return 1;
    case STAGE_KIND_TESS_EVALUATION:
      return simple_wrapper(&b, "__start", 0) && declare_vertex_transform_uniforms(&b) && declare_xfb_outputs(&b)
                 ? 1
                 : oom(&b);
    case STAGE_KIND_TESS_CONTROL:
    case STAGE_KIND_COMPUTE:
      return simple_wrapper(&b, "__start", 0) ? 1 : oom(&b);
    case STAGE_KIND_GEOMETRY: {
      if (!declare_xfb_outputs(&b) || !declare_vertex_transform_uniforms(&b)) return 0;
      if (!simple_wrapper(&b, "__start_geometry_count", 0) || !simple_wrapper(&b, "__start_geometry_output", 1))
        return oom(&b);
      ast_node* body = new_wrapper(&b, "__global_to_attribute", 2, WRAPPER_SINGLE, 0);
      return body && emit_global_initializers(&b, body) && finish(&b, body) ? 1 : oom(&b);
    }
    case STAGE_KIND_FRAGMENT:
      return build_fragment_entries(&b);
    default:
      return simple_wrapper(&b, "__start", 0) ? 1 : oom(&b);
  }
}
