// The front-end driver.
#include "frontend/frontend.h"

#include <string.h>

#include "support/compiler_options.h"
#include "support/list.h"
#include "support/message_log.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/extension.h"
#include "frontend/message_kinds.h"
#include "ir/ir_target.h"

namespace {

// These numbers have to agree with tables elsewhere: EXT_FRAMEBUFFER_FETCH_DEPTH_STENCIL is the
// row index in kExtensions, and the OPTION_ values are slots of the compiler options.
enum : uint32_t {
  MSG_KIND_S0029 = 46,
  MSG_KIND_S0053 = 69,
  MSG_KIND_L0006 = 85,
  MSG_KIND_L0009 = 88,
  MSG_KIND_S0001_PROGRAM = 99,
  OPTION_INLINE_GLOBALS = 4,
  OPTION_MULTIVIEW_OFF = 13,
  EXT_FRAMEBUFFER_FETCH_DEPTH_STENCIL = 11,
  DEFAULT_HW_ID = 0x80200
};

// The link must stay the first member, because list nodes are cast straight to keyed_symbol.
struct keyed_symbol {
  list_node link;
  ast_symbol* symbol;
  uint32_t order;
};

// Compares instead of subtracting, since an unsigned difference could turn into the wrong sign.
int32_t by_order(const list_node* a, const list_node* b) {
  uint32_t x = reinterpret_cast<const keyed_symbol*>(a)->order, y = reinterpret_cast<const keyed_symbol*>(b)->order;
  return x < y ? -1 : x > y ? 1 : 0;
}

// Searches struct and block members at any depth, so a struct holding a struct with a mat3 gives
// true. A null type gives false.
bool has_matrix_or_array(const ast_type* t) {
  if (!t) return false;
  if (t->kind == TYPE_MATRIX || t->kind == TYPE_ARRAY || t->kind == TYPE_UNRESOLVED_ARRAY) return true;
  if (t->kind == TYPE_STRUCT || t->kind == TYPE_INTERFACE_BLOCK)
    for (const ast_member* m = t->members; m; m = m->next)
      if (has_matrix_or_array(m->type)) return true;
  return false;
}

// Errors can be logged by a step that still returns a result, so frontend_run asks this as well as
// testing return values.
bool failed(const frontend_context* fe) { return fe->log->out_of_memory || message_log_error_count(fe->log) > 0; }

bool has_name_in(const string_dict* dict, const ast_symbol* s) {
  return dict && dict_contains(dict, s->name, int32_t(s->name_length));
}

// Picks the unit list for a variable. For the uniform, input and output classes, listed becomes
// false when the name is in fe->members, the block member names, so such a variable gets no entry
// of its own.
uint32_t list_of(const frontend_context* fe, const ast_symbol* s, bool* listed) {
  *listed = true;
  switch (s->variable_class) {
    case CLASS_NONE:
      // Looks through arrays to the innermost type, so an array of atomic counters is listed with
      // the uniforms just like a single one.
      if ((s->descriptor & SYMBOL_PIXEL_LOCAL) || (s->type && ast_type_innermost(s->type)->kind == TYPE_ATOMIC_UINT))
        return TU_UNIFORMS;
      return TU_GLOBALS;
    case CLASS_UNIFORM: *listed = !has_name_in(&fe->members, s); return TU_UNIFORMS;
    case CLASS_VERTEX_IN: *listed = !has_name_in(&fe->members, s); return TU_VERTEX_IN;
    case CLASS_VERTEX_OUT: *listed = !has_name_in(&fe->members, s); return TU_VERTEX_OUT;
    case CLASS_FRAGMENT_IN: *listed = !has_name_in(&fe->members, s); return TU_FRAGMENT_IN;
    case CLASS_FRAGMENT_OUT: *listed = !has_name_in(&fe->members, s); return TU_FRAGMENT_OUT;
    case CLASS_PER_VERTEX_IN: *listed = !has_name_in(&fe->members, s); return TU_PER_VERTEX_IN;
    case CLASS_PER_VERTEX_OUT: *listed = !has_name_in(&fe->members, s); return TU_PER_VERTEX_OUT;
    case CLASS_PATCH_IN: *listed = !has_name_in(&fe->members, s); return TU_PATCH_IN;
    case CLASS_PATCH_OUT: *listed = !has_name_in(&fe->members, s); return TU_PATCH_OUT;
    case CLASS_SHARED: return TU_SHARED;
    case 21: return TU_CLASS21;
    case 22: return TU_CLASS22;
    case CLASS_BUFFER: return TU_BUFFERS;
    default: return TU_OTHER;
  }
}

// The global variables on the unit's lists, each list latest declaration
// first.
int fill_declaration_lists(frontend_context* fe, translation_unit* unit, ast_scope* global) {
  // Symbols are gathered with their order numbers and sorted ascending before being pushed, which
  // makes the result independent of how the scope is walked. Orders 1, 2, 3 end up on a list as 3,
  // 2, 1.
  list_node* sorted = nullptr;
  ast_scope_iter it;
  ast_scope_iter_init(&it, global);
  while (ast_symbol* s = ast_scope_iter_next(&it)) {
    keyed_symbol* k = reinterpret_cast<keyed_symbol*>(list_node_new(fe->pool, sizeof(keyed_symbol)));
    if (!k) return 0;
    k->symbol = s;
    k->order = ast_scope_iter_order(global, &it, s);
    list_push_front(&sorted, &k->link);
  }
  sorted = list_sort(sorted, by_order);
  for (list_node* l = sorted; l; l = l->next) {
    ast_symbol* s = reinterpret_cast<keyed_symbol*>(l)->symbol;
    // Functions and other symbols that aren't variables have no place on these lists.
    if (ast_symbol_kind(s) != SYMBOL_VARIABLE) continue;
    bool listed;
    uint32_t list = list_of(fe, s, &listed);
    if (listed && !tu_list_push(fe->pool, &unit->lists[list], s)) return 0;
  }
  return 1;
}

// True if the symbol has a bit of either mask; pass 0 for the mask that doesn't matter. A name
// that isn't found counts as unmarked.
bool symbol_marked(const frontend_context* fe, const char* name, uint16_t descriptor_bits, uint16_t flag_bits) {
  ast_symbol* s = ast_scope_lookup(fe->parser.global_scope, name, uint32_t(strlen(name)));
  return s && ((s->descriptor & descriptor_bits) || (s->flags & flag_bits));
}

// Only logs and returns nothing. An error found here doesn't stop the entry points from being
// built; the last check in frontend_run then drops the unit.
void stage_rules(frontend_context* fe, translation_unit* unit) {
  switch (fe->stage) {
    case STAGE_KIND_FRAGMENT:
      // The rule is limited to ESSL 1.00 and to variables flagged as written, so merely reading
      // one of them doesn't count.
      if (unit->language == LANGUAGE_ESSL100 && symbol_marked(fe, "gl_FragColor", 0, SYMBOL_FLAG_WRITTEN) &&
          symbol_marked(fe, "gl_FragData", 0, SYMBOL_FLAG_WRITTEN))
        message_log_error(fe->log, MSG_KIND_L0006, 0, "gl_FragColor and gl_FragData assigned in the same fragment shader\n");
      if (fe->settings.early_fragment_tests) {
        if (symbol_marked(fe, "gl_FragDepth", SYMBOL_USED, 0))
          message_log_error(fe->log, MSG_KIND_S0001_PROGRAM, 0,
                            "gl_FragDepth used in the same shader as early_fragment_tests layout qualifier\n");
        if (extension_enabled(fe->ext, EXT_FRAMEBUFFER_FETCH_DEPTH_STENCIL)) {
          if (symbol_marked(fe, "gl_LastFragDepthZRV", SYMBOL_USED, 0))
            message_log_error(fe->log, MSG_KIND_S0001_PROGRAM, 0,
                              "gl_LastFragDepthZRV used in the same shader as early_fragment_tests layout qualifier\n");
          if (symbol_marked(fe, "gl_LastFragStencilZRV", SYMBOL_USED, 0))
            message_log_error(fe->log, MSG_KIND_S0001_PROGRAM, 0,
                              "gl_LastFragStencilZRV used in the same shader as early_fragment_tests layout "
                              "qualifier\n");
        }
      }
      break;
    case STAGE_KIND_VERTEX:
      // A warning only, so the shader still compiles.
      if (!symbol_marked(fe, "gl_Position", SYMBOL_USED, 0))
        message_log_warning(fe->log, MSG_WARNING, 0, "Vertex shader where gl_Position isn't written\n");
      break;
    case STAGE_KIND_TESS_CONTROL:
    case STAGE_KIND_TESS_EVALUATION:
      // The OES number is enough, because extension_resolve_states gives the EXT and OES members
      // of a pair the same state.
      if (!extension_enabled(fe->ext, EXT_OES_TESSELLATION_SHADER))
        message_log_error(fe->log, MSG_P0003, 0,
                          "EXT_tessellation_shader or OES_tessellation_shader required for tessellation shaders\n");
      break;
    case STAGE_KIND_GEOMETRY:
      if (!extension_enabled(fe->ext, EXT_OES_GEOMETRY_SHADER))
        message_log_error(fe->log, MSG_P0003, 0,
                          "EXT_geometry_shader or OES_geometry_shader required for geometry shaders\n");
      break;
    default: break;
  }
}

// main: exactly one, void, without parameters; null after the message.
ast_symbol* find_main(frontend_context* fe, ast_scope* global) {
  // Only the global scope itself is searched. The symbols that share the name hang off the first
  // one through next.
  ast_symbol* m = ast_scope_lookup_local(global, "main", 4);
  if (!m || ast_symbol_kind(m) != SYMBOL_FUNCTION) {
    message_log_error(fe->log, MSG_KIND_L0009, 0, "Missing main() function for shader\n");
    return nullptr;
  }
  // A prototype and its definition are one function, not an overload.
  ast_symbol* definition = nullptr;
  for (ast_symbol* s = m; s; s = s->next) {
    if (ast_symbol_kind(s) != SYMBOL_FUNCTION) continue;
    // With void main() and void main(int) together, the second one is reported as an overload. A
    // lone void main(int) or int main() is a signature mismatch.
    if (s->parameters || !s->type || s->type->kind != TYPE_VOID) {
      bool overload = false;
      for (ast_symbol* t = m; t; t = t->next)
        if (t != s && ast_symbol_kind(t) == SYMBOL_FUNCTION && !t->parameters) overload = true;
      if (overload && s->parameters) {
        message_log_error(fe->log, MSG_KIND_S0029, 0, "main() has been overloaded\n");
        return nullptr;
      }
      message_log_error(fe->log, MSG_KIND_S0029, 0, "Signature mismatch for main()\n");
      return nullptr;
    }
    if (s->body) definition = s;
  }
  // Prototypes without a body count as a missing main.
  if (!definition) {
    message_log_error(fe->log, MSG_KIND_L0009, 0, "Missing main() function for shader\n");
    return nullptr;
  }
  return definition;
}

// The globals that can live in the entry wrappers instead: plain globals
// that are initialised there or are neither const, pixel-local nor of a
// type holding a matrix or an array, and fragment outputs.
int inline_globals(frontend_context* fe, translation_unit* unit) {
  // Returns 0 only for failures that the caller reports as out of memory; finding nothing to
  // inline is a success.
  ptr_set* candidates = ptr_set_new(fe->pool);
  if (!candidates) return 0;
  // Limits each list separately; globals beyond the first 4096 on a list aren't considered and
  // stay ordinary globals.
  enum { MAX_GLOBALS = 4096 };
  // Lives on the stack and takes 32 KiB with 8-byte pointers, so raising the limit costs stack
  // space.
  ast_symbol* in_order[MAX_GLOBALS];
  const uint32_t kLists[] = {TU_GLOBALS, TU_FRAGMENT_OUT};
  for (uint32_t list : kLists) {
    uint32_t n = 0;
    for (list_node* l = unit->lists[list]; l && n < MAX_GLOBALS; l = l->next) in_order[n++] = tu_symbol(l);
    for (uint32_t i = 0; i < n; ++i) {
      ast_symbol* s = in_order[i];
      uint32_t storage = qual_get(&s->qualifiers, QF_STORAGE);
      // SYMBOL_ENTRY_COPY overrides the storage and type tests but not the built-in one, so a mat4
      // global moves only with that flag. For fragment outputs, out storage is enough, so an array
      // declared out is taken although arrays are otherwise refused.
      bool take;
      // Built-in fragment outputs (gl_FragDepth, gl_FragStencil) are taken
      // too: the wrapper hands their value to the write-out, and no store
      // to the output symbol itself can be encoded.
      if (list == TU_GLOBALS)
        take = !(s->flags & SYMBOL_BUILTIN) &&
               ((s->flags & SYMBOL_ENTRY_COPY) ||
                (storage != STORAGE_CONST && !has_matrix_or_array(s->type) && !(s->descriptor & SYMBOL_PIXEL_LOCAL)));
      else if (storage == STORAGE_PIXEL_LOCAL)
        // A used in-out local storage block was split: this is the copy the
        // wrapper reads the incoming tile words from, which a wrapper local
        // would never hold.
        take = false;
      else
        take = storage == STORAGE_OUT || storage == STORAGE_PIXEL_LOCAL_OUT ||
               (storage != STORAGE_CONST && !has_matrix_or_array(s->type));
      if (take && !ptr_set_insert(candidates, s)) return 0;
    }
  }
  if (ptr_set_size(candidates) == 0) return 1;
  return inline_global_variables(fe->pool, unit, candidates, fe->log);
}

}  // namespace

// Sets up everything that frontend_run needs and returns null if a step fails. A null target means
// a fragment shader on the default hardware with inlining on, and a target without options keeps
// its own stage but uses the same defaults.
frontend_context* frontend_create(mem_pool* pool, ir_target* target, message_log* log, const char* source,
                                  const int32_t* lengths, uint32_t count, const char* prelude,
                                  uint32_t prelude_length) {
  frontend_context* fe = static_cast<frontend_context*>(pool_alloc(pool, sizeof(frontend_context)));
  type_store* types = static_cast<type_store*>(pool_alloc(pool, sizeof(type_store)));
  if (!fe || !types) return nullptr;
  // Clears the whole context, so members not set below start as zero or null.
  memset(fe, 0, sizeof(*fe));
  fe->pool = pool;
  fe->log = log;
  fe->types = types;
  fe->target = target;
  fe->stage = target ? target->stage : STAGE_KIND_FRAGMENT;
  const compiler_options* options = target ? target->options : nullptr;
  fe->hw_id = options ? compiler_options_hw_id(options) : DEFAULT_HW_ID;
  fe->option_inline_globals = options ? compiler_options_get(options, OPTION_INLINE_GLOBALS) : 1;
  fe->option_multiview_off = options ? compiler_options_get(options, OPTION_MULTIVIEW_OFF) : 0;
  fe->entry_point_flag = 1;
  // The log comes first because the steps that follow are given it to report through.
  if (!message_log_init(log, pool, source, lengths, count)) return nullptr;
  fe->ext = extension_state_create(pool, log, target, types);
  if (!fe->ext) return nullptr;
  // These replace the defaults from extension_state_create and must be in place before the
  // preprocessor runs: without has_feature, extension_directive refuses the extensions that need a
  // hardware feature.
  fe->ext->stage_kind = fe->stage;
  fe->ext->hw_id = fe->hw_id;
  fe->ext->disable_multiview_rules = fe->option_multiview_off;
  fe->ext->has_feature = hw_has_feature;
  // Working memory that frontend_release frees. The block member names live here, so they are gone
  // after the release; whatever the finished unit keeps has to come from fe->pool.
  pool_init(&fe->scratch, 0, pool_root(pool));
  if (!dict_init(&fe->members, &fe->scratch)) return nullptr;
  fe->settings.block_members = &fe->members;
  if (!type_store_init(types, pool)) return nullptr;
  fe->ext->types = types;
  if (!lexer_init(&fe->lx, pool, &fe->scratch, log, fe->ext, source, lengths, count)) return nullptr;
  if (!pp_init(&fe->pp, pool, &fe->scratch, log, &fe->lx, fe->ext, prelude, prelude_length)) return nullptr;
  return fe;
}

// Runs preprocessor, parser, checker and entry-point construction in that order, each on the
// result of the one before. Null means failure, with the reason in the log.
translation_unit* frontend_run(frontend_context* fe) {
  if (!pp_run(&fe->pp) || failed(fe)) return nullptr;
  // The parser reads the language version that the preprocessor settled.
  if (!parser_init(&fe->parser, fe->pool, &fe->scratch, &fe->pp, fe->log, fe->types, fe->ext, &fe->settings))
    return nullptr;
  // Calls bind to the built-in names while parsing; the checker resolves
  // them against the function tables that it loads.
  if (!builtins_declare(fe->ext, &fe->members) || !builtin_function_names_declare(&fe->parser)) return nullptr;
  ast_node* root = parse_translation_unit(&fe->parser);
  if (!root || failed(fe)) return nullptr;
  fe->info.block_members = &fe->members;
  // A vertex count that isn't positive is passed to the checker as 0.
  fe->info.tess_output_vertices = fe->settings.vertices > 0 ? uint32_t(fe->settings.vertices) : 0;
  // Geometry input primitives are numbered by their vertex counts.
  fe->info.geometry_input_vertices = fe->settings.input_primitive > 0 ? uint32_t(fe->settings.input_primitive) : 0;
  if (!checker_init(&fe->checker, fe->pool, &fe->scratch, fe->log, fe->types, fe->ext, &fe->info)) return nullptr;
  ast_node* checked = check_translation_unit(&fe->checker, root);
  if (!checked || failed(fe)) return nullptr;
  fe->root = checked;

  translation_unit* unit = static_cast<translation_unit*>(pool_alloc(fe->pool, sizeof(translation_unit)));
  if (!unit) return message_log_set_out_of_memory(fe->log), nullptr;
  // Lists, entries and the work group pointer start out empty, which the steps below build on.
  memset(unit, 0, sizeof(*unit));
  unit->stage = fe->stage;
  unit->language = fe->ext->version;
  unit->hw_id = fe->hw_id;
  unit->ext = fe->ext;
  unit->root = checked;
  unit->usage[1] = 1;
  unit->local_storage_size = int32_t(fe->checker.local_storage_size);
  // Reads 13 consecutive 32-bit words starting at early_fragment_tests. Those settings must stay
  // adjacent and in the order of unit->layout; a field added between them would shift the rest.
  const int32_t* words = &fe->settings.early_fragment_tests;
  for (uint32_t i = 0; i < 13; ++i) unit->layout[i] = words[i];
  unit->num_views = uint32_t(fe->settings.num_views);
  unit->tcs_output_vertices = uint32_t(fe->settings.vertices);
  // Without a declared work group the pointer stays null from the memset above.
  if (ast_node* wg = fe->settings.work_group) {
    uint64_t* size = static_cast<uint64_t*>(pool_alloc(fe->pool, 3 * sizeof(uint64_t)));
    if (!size) return message_log_set_out_of_memory(fe->log), nullptr;
    for (uint32_t i = 0; i < 3; ++i) {
      int64_t v = int64_t(wg->payload[i]);
      // A dimension of -1 becomes 1, so a payload of 8, -1, -1 gives the size 8, 1, 1.
      size[i] = v == -1 ? 1 : uint64_t(v);
    }
    unit->work_group = size;
  }
  ast_scope* global = checked->scope;
  // Must come before the location check, which gets its variables through the unit.
  if (!fill_declaration_lists(fe, unit, global)) return message_log_set_out_of_memory(fe->log), nullptr;

  fe->locations = location_checker{fe->pool, fe->log, fe->stage, {}};
  if (!check_io_locations(&fe->locations, unit) || failed(fe)) return nullptr;

  // With the flag cleared, the unit just lists its function definitions in source order. No main
  // is required, and the stage rules, the recursion check and the inlining are skipped.
  if (!fe->entry_point_flag) {
    for (uint32_t i = 0; i < checked->child_count; ++i) {
      ast_node* d = checked->children[i];
      // Prototypes are a different node kind and are passed over here.
      if (!d || ast_node_kind_of(d) != AST_FUNCTION_DEFINITION) continue;
      tu_symbol_node* n = reinterpret_cast<tu_symbol_node*>(list_node_new(fe->pool, sizeof(tu_symbol_node)));
      if (!n) return message_log_set_out_of_memory(fe->log), nullptr;
      n->symbol = d->symbol;
      list_append(&unit->functions, &n->link);
    }
    return failed(fe) ? nullptr : unit;
  }
  ast_symbol* main_function = find_main(fe, global);
  if (!main_function) return nullptr;
  stage_rules(fe, unit);
  if (!build_entry_points(fe, unit, checked, main_function)) return nullptr;
  uint32_t recursion = 0;
  // The return value signals memory trouble only; recursion comes back separately, because it is
  // an error in the shader and needs its own message.
  if (!call_graph_order_functions(fe->pool, unit, &recursion))
    return message_log_set_out_of_memory(fe->log), nullptr;
  if (recursion) {
    message_log_error(fe->log, MSG_KIND_S0053, 0, "Shader contains static recursion\n");
    return nullptr;
  }
  bool multiview = multiview_vertex_active(fe->ext);
  // The varyings are checked before the multiview entry is finished, and a failure in either ends
  // the compile.
  if (multiview && (!check_view_dependent_varyings(&fe->scratch, unit, fe->log) ||
                    !finish_multiview_entry(fe, unit, unit->entries[0])))
    return nullptr;
  // Multiview forces the inlining even when the option is off. It comes last, once the entry
  // wrappers that receive the globals exist.
  if ((fe->option_inline_globals == 1 || multiview) && !inline_globals(fe, unit))
    return message_log_set_out_of_memory(fe->log), nullptr;
  // Catches errors logged since the last check, such as those from stage_rules; warnings don't
  // count.
  return failed(fe) ? nullptr : unit;
}

// Frees only the scratch pool and accepts null. The context and the unit were allocated from the
// caller's pool and remain until that is released.
void frontend_release(frontend_context* fe) {
  if (fe) pool_release(&fe->scratch);
}
