// Declarations: array sizes, storage-qualifier rules, inputs and outputs,
// atomic counters and bindings, the layout declarations, and the
// whole-program rules on per-vertex arrays, interface blocks and resource
// totals.
#include <string.h>

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/checker.h"
#include "frontend/const_fold.h"
#include "frontend/extension.h"
#include "frontend/message_kinds.h"

namespace {

enum : int32_t {
  S0001 = 18,
  S0012 = 29,
  S0013 = 30,
  S0015 = 32,
  S0017 = 34,
  S0018 = 35,
  S0027 = 44,
  S0031 = 48,
  S0034 = 51,
  S0044 = 60,
  S0048 = 64,
  S0049 = 65,
  S0050 = 66,
  S0051 = 67,
  S0052 = 68,
  S0055 = 71,
  S0056 = 72,
  S0058 = 74
};
// Neither group has an enumerator for 0: a field that reads 0 means that no such qualifier was
// written, which is what tests such as "if (interp)" rely on.
enum : uint32_t { INTERP_SMOOTH = 1, INTERP_FLAT = 2, AUX_CENTROID = 1, AUX_PATCH = 2, AUX_SAMPLE = 3 };
// A counter slot is four bytes wide, so eight slots make the 32-byte buffer. The two numbers must
// change together, or the overflow test and the size printed in its message will disagree.
enum : uint32_t { ATOMIC_SLOTS = 8, ATOMIC_BUFFER_BYTES = 32, VERTEX_INPUT_SLOTS = 16 };

ast_node* oom(checker_context* c) {
  message_log_set_out_of_memory(c->log);
  return nullptr;
}

// Symbol names are held with a length, while the message formats take a terminated string, hence
// the copy. On failure it yields an empty string and flags the log, so it can be used directly as
// a message argument.
const char* name_of(checker_context* c, const ast_symbol* s) {
  char* copy = pool_strndup(c->pool, s->name, uint32_t(s->name_length));
  if (!copy) {
    message_log_set_out_of_memory(c->log);
    return "";
  }
  return copy;
}

// A member without a name is given as an empty string, with the length forced to 0 so that nothing
// is read through the null pointer.
const char* member_name(checker_context* c, const ast_member* m) {
  char* copy = pool_strndup(c->pool, m->name ? m->name : "", uint32_t(m->name ? m->name_length : 0));
  if (!copy) {
    message_log_set_out_of_memory(c->log);
    return "";
  }
  return copy;
}

// Gives null for a null type. An array of arrays comes back as its innermost element, however many
// layers there are.
const ast_type* strip_arrays(const ast_type* t) {
  while (t && (t->kind == TYPE_ARRAY || t->kind == TYPE_UNRESOLVED_ARRAY)) t = t->element;
  return t;
}
bool is_array(const ast_type* t) { return t && (t->kind == TYPE_ARRAY || t->kind == TYPE_UNRESOLVED_ARRAY); }
bool is_block(const ast_type* t) { return t && strip_arrays(t)->kind == TYPE_INTERFACE_BLOCK; }
bool is_int_scalar(const ast_type* t) { return t && t->kind == TYPE_INT && t->dims.vector_size == 1; }
// Looks inside structures but not inside interface blocks. resolve_array_sizes uses it to pass
// over members that have nothing to size, and the version 1.00 initializer rule uses it to refuse
// arrays hidden in a struct.
bool contains_arrays(const ast_type* t) {
  if (!t) return false;
  if (is_array(t)) return true;
  if (t->kind == TYPE_STRUCT)
    for (const ast_member* m = t->members; m; m = m->next)
      if (contains_arrays(m->type)) return true;
  return false;
}

uint32_t storage_of(const ast_symbol* s) { return qual_get(&s->qualifiers, QF_STORAGE); }
uint32_t interpolation_of(const qualifier_block* q) { return qual_get(q, QF_INTERPOLATION); }

// True when the symbol is just the bare name of a member of some block. The name must be in the
// block dictionary, the symbol must not be the block itself, and it must be the entry of the
// global scope, so a local of the same name does not qualify. The block's own declaration answers
// for such members.
bool is_block_member(checker_context* c, const ast_symbol* s) {
  if (!c->info || !c->info->block_members || !c->global_scope) return false;
  ast_symbol* block = static_cast<ast_symbol*>(dict_find(c->info->block_members, s->name, int32_t(s->name_length)));
  return block && block != s && ast_scope_lookup_local(c->global_scope, s->name, uint32_t(s->name_length)) == s;
}

// Returns null so that a rule can report and fail in a single return statement. The format must
// take exactly one string, the symbol's name.
ast_node* fail_named(checker_context* c, int32_t kind, const ast_node* at, const char* format, const ast_symbol* s) {
  message_log_error_at(c->log, kind, at, format, name_of(c, s));
  return nullptr;
}

// Interpolation inside a struct input or output: one qualifier per path,
// integer members flat. Structures nest only as deep as the parser allows.
int check_struct_interpolation(checker_context* c, const ast_node* node, const ast_symbol* sym, const ast_type* type,
                               uint32_t outer, int forbid) {
  if (is_array(type)) type = type->element;
  if (!type || type->kind != TYPE_STRUCT) return 1;
  for (const ast_member* m = type->members; m; m = m->next) {
    uint32_t own = interpolation_of(&m->qualifiers);
    // In forbid mode a qualifier on a member is an error by itself and the outer one is not looked
    // at; check_interpolation_misuse uses this mode for variables that are neither inputs nor
    // outputs.
    if (forbid) {
      if (own) {
        message_log_error_at(c->log, MSG_L0001, node,
                             "Interpolation qualifiers can be used only for fragment inputs or vertex outputs, found "
                             "for member '%s' of '%s'\n",
                             member_name(c, m), name_of(c, sym));
        return 0;
      }
    } else {
      // A member may repeat the variable's qualifier or leave it out. A flat variable (2) with a
      // smooth member (1) fails, while a flat variable with an unqualified member passes.
      if (outer && own && own != outer) {
        message_log_error_at(c->log, MSG_L0001, node,
                             "It is not allowed to use more than one interpolation qualifier (struct variable '%s', "
                             "member '%s')\n",
                             name_of(c, sym), member_name(c, m));
        return 0;
      }
      // The flat qualifier may stand on either the variable or the member. Arrays are stripped
      // first, so an array of integers needs it as well.
      if (strip_arrays(m->type)->kind == TYPE_INT && outer != INTERP_FLAT && own != INTERP_FLAT) {
        message_log_error_at(c->log, MSG_L0001, node,
                             "Integer member '%s' of struct variable '%s' must be qualified with 'flat' qualifier\n",
                             member_name(c, m), name_of(c, sym));
        return 0;
      }
    }
    if (!check_struct_interpolation(c, node, sym, m->type, own, forbid)) return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// inputs and outputs

ast_node* input_rules(checker_context* c, ast_node* node, ast_symbol* sym, const ast_node* init) {
  const ast_type* T = sym->type;
  uint32_t S = c->stage;
  // Class 5 inputs in these three stages need an outer array with one element per vertex. Only
  // stage 6 drops that layer before the type rules; in stages 5 and 7 input_type_allowed still
  // sees it and counts it as the one array layer it permits.
  if ((S == 5 || S == 6 || S == 7) && sym->variable_class == 5) {
    if (!is_array(T)) return fail_named(c, MSG_L0001, node, "Per-vertex input '%s' should be declared as an array.\n", sym);
    if (S == 6) T = T->element;
  }
  if (S == STAGE_KIND_COMPUTE && !extension_enabled(c->extensions, 4))
    return fail_named(c, MSG_L0001, node, "User-defined input variables are not allowed in compute shaders, found '%s' \n",
                      sym);
  // Blocks leave here, before the rules for plain variables, and are not put on the input list
  // yet. check_declaration adds them at its end, so adding them here too would list them twice.
  if (is_block(T)) {
    if (S == STAGE_KIND_VERTEX)
      return fail_named(c, MSG_L0001, node, "Input blocks are forbidden in vertex shaders, found '%s' \n", sym);
    return node;
  }
  if (init) return fail_named(c, S0050, node, "Input variable '%s' with initializer\n", sym);
  // The two zeros say that the walk starts outside any array or struct. The message number depends
  // on the stage, the text does not.
  if (!input_type_allowed(S, T, 0, 0))
    return fail_named(c, S == STAGE_KIND_FRAGMENT ? S0048 : S0049, node, "Illegal type for input variable '%s'\n", sym);
  uint32_t aux = qual_get(&sym->qualifiers, QF_AUXILIARY);
  uint32_t interp = interpolation_of(&sym->qualifiers);
  if (S == STAGE_KIND_VERTEX) {
    if (aux == AUX_CENTROID)
      return fail_named(c, MSG_L0001, node, "'centroid in' qualifier can't be used in vertex shaders (variable %s)\n", sym);
    if (aux == AUX_PATCH)
      return fail_named(c, MSG_L0001, node, "'patch in' only allowed in tessellation evaluation shaders (variable %s)\n.",
                        sym);
    if (aux == AUX_SAMPLE)
      return fail_named(c, MSG_L0001, node, "'sample in' qualifier can't be used in vertex shaders (variable %s)\n", sym);
    if (interp)
      return fail_named(c, MSG_L0001, node,
                        "Interpolation qualifiers can't be used for vertex shader input variable '%s'\n", sym);
    // The core has 16 attribute slots: an input placed past them would be
    // given no slot, and two such inputs would read the same one. The first
    // slot out of range is the one reported.
    uint64_t location = sym->qualifiers.location;
    if (location != 0xffff) {
      uint64_t count = ast_type_vector_count(T);
      // A type of four vectors at location 13 needs slots 13 to 16, and 13 + 4 = 17 is over 16, so
      // slot 16 is reported. At location 20 the start itself is out of range and 20 is reported. A
      // vector count of 0 is taken as one slot.
      if (location + (count ? count : 1) > VERTEX_INPUT_SLOTS) {
        message_log_error_at(c->log, MSG_S0059, node,
                             "Invalid layout qualifier ('location = %lld', maximum allowed value is %d) for variable "
                             "'%s'\n",
                             (long long)(location >= VERTEX_INPUT_SLOTS ? location : VERTEX_INPUT_SLOTS),
                             int(VERTEX_INPUT_SLOTS) - 1, name_of(c, sym));
        return nullptr;
      }
    }
  } else {
    if (aux == AUX_PATCH && S != STAGE_KIND_TESS_EVALUATION)
      return fail_named(c, MSG_L0001, node, "'patch in' only allowed in tessellation evaluation shaders (variable %s)\n.",
                        sym);
    if (S == STAGE_KIND_FRAGMENT) {
      // Integers cannot be interpolated between vertices, so an integer input, or an array of
      // them, has to say flat.
      if (strip_arrays(T)->kind == TYPE_INT && interp != INTERP_FLAT)
        return fail_named(c, S0056, node,
                          "Integer fragment input variable '%s' must be qualified with 'flat' qualifier.\n", sym);
      if (sym->qualifiers.location != 0xffff && c->version < LANGUAGE_ESSL310)
        return fail_named(c, MSG_S0060, node, "Qualifier 'location' is not allowed on fragment input variable '%s'.\n",
                          sym);
    }
  }
  if (!is_block_member(c, sym)) {
    if (!checker_list_add(c, &c->inputs, node)) return nullptr;
    // Structure members get their interpolation check on the fragment side here and on the vertex
    // side in output_rules.
    if (S == STAGE_KIND_FRAGMENT && !check_struct_interpolation(c, node, sym, T, interp, 0)) return nullptr;
  }
  // The default is written only after the rules have run. If it were set before interp was read,
  // each vertex input without a qualifier would be refused as if its author had written one.
  if (!interp) qual_set(&sym->qualifiers, QF_INTERPOLATION, INTERP_SMOOTH);
  return node;
}

ast_node* output_rules(checker_context* c, ast_node* node, ast_symbol* sym, const ast_node* init) {
  const ast_type* T = sym->type;
  uint32_t S = c->stage;
  if (S == STAGE_KIND_COMPUTE && !extension_enabled(c->extensions, 4))
    fail_named(c, MSG_L0001, node, "User-defined output variables are not allowed in compute shaders, found '%s' \n", sym);
  // As with per-vertex inputs, the outer layer counts vertices. It is dropped only from the local
  // T, so the symbol keeps its full array type.
  if (S == STAGE_KIND_TESS_CONTROL && sym->variable_class == 6) {
    if (!is_array(T))
      return fail_named(c, MSG_L0001, node, "Per-vertex output '%s' should be declared as an array.\n", sym);
    T = T->element;
  }
  // Blocks skip the variable rules, and check_declaration puts them on the output list later.
  if (is_block(T)) {
    if (S == STAGE_KIND_FRAGMENT)
      return fail_named(c, MSG_L0001, node, "Output blocks are forbidden in fragment shaders, found '%s' \n", sym);
    return node;
  }
  if (init) return fail_named(c, S0051, node, "Output variable '%s' with initializer\n", sym);
  if (!output_type_allowed(S, T, 0, 0)) {
    // The vertex wording is the default and later lines replace it by stage. Compute shares the
    // wording and the message number of fragment outputs.
    const char* text = "Illegal type for vertex output variable '%s'\n";
    int32_t code = S0048;
    if (S == 5 || S == 6) text = "Illegal type for tessellation output variable '%s'\n";
    if (S == 7) text = "Illegal type for geometry output variable '%s'\n";
    if (S == STAGE_KIND_FRAGMENT || S == STAGE_KIND_COMPUTE) {
      text = "Illegal type for fragment output variable '%s'\n";
      code = S0058;
    }
    return fail_named(c, code, node, text, sym);
  }
  uint32_t aux = qual_get(&sym->qualifiers, QF_AUXILIARY);
  uint32_t interp = interpolation_of(&sym->qualifiers);
  if (S == STAGE_KIND_FRAGMENT) {
    if (aux == AUX_CENTROID)
      return fail_named(c, MSG_L0001, node, "'centroid out' qualifier can't be used in fragment shaders (variable '%s').\n",
                        sym);
    if (aux == AUX_PATCH)
      return fail_named(c, MSG_L0001, node, "'patch out' only allowed in tessellation control shaders (variable '%s').\n",
                        sym);
    if (aux == AUX_SAMPLE)
      return fail_named(c, MSG_L0001, node, "'sample out' qualifier can't be used in fragment shaders (variable '%s').\n",
                        sym);
    if (interp)
      return fail_named(c, MSG_L0001, node,
                        "Interpolation qualifiers can't be used for fragment shader output variable '%s'.\n", sym);
  } else if (S != STAGE_KIND_TESS_CONTROL) {
    // Tessellation control is left out of this branch because it is the one stage that may write
    // 'patch out'.
    if (aux == AUX_PATCH)
      return fail_named(c, MSG_L0001, node, "'patch out' only allowed in tessellation control shaders (variable '%s').\n",
                        sym);
    if (S == STAGE_KIND_VERTEX) {
      // The counterpart of the fragment input rule: an integer that leaves the vertex shader must
      // be flat at this end too.
      if (strip_arrays(T)->kind == TYPE_INT && interp != INTERP_FLAT)
        return fail_named(c, S0055, node,
                          "Integer vertex output variable '%s' must be qualified with 'flat' qualifier.\n", sym);
      if (sym->qualifiers.location != 0xffff && c->version < LANGUAGE_ESSL310)
        return fail_named(c, MSG_S0060, node, "Qualifier 'location' is not allowed on vertex output variable '%s'.\n",
                          sym);
    }
  }
  if (!is_block_member(c, sym)) {
    if (!checker_list_add(c, &c->outputs, node)) return nullptr;
    if (S == STAGE_KIND_VERTEX && !check_struct_interpolation(c, node, sym, T, interp, 0)) return nullptr;
  }
  // Set last for the same reason as in input_rules: the fragment branch above refuses any
  // qualifier it finds.
  if (!interp) qual_set(&sym->qualifiers, QF_INTERPOLATION, INTERP_SMOOTH);
  return node;
}

// ---------------------------------------------------------------------------
// atomic counters and bindings

ast_node* atomic_counter_rules(checker_context* c, ast_node* node, ast_symbol* sym) {
  qualifier_block* q = &sym->qualifiers;
  if (q->binding == 0xffff)
    return fail_named(c, MSG_S0060, node, "'binding' qualifier has to be specified for atomic_uint variable ('%s')\n", sym);
  if (q->binding >= ATOMIC_SLOTS) return node;  // the binding limit reports it
  // This refers to the context's own record, so occupied slots and the last offset carry over to
  // the next declaration with the same binding. Offsets that are left out therefore depend on
  // declaration order.
  checker_atomic_binding& b = c->atomic[q->binding];
  // All bits set means that no offset was written. A first counter gets 0 and the next one 4. An
  // array of three after them gets 8, fills slots 2 to 4 and leaves last_offset at 16, so the next
  // counter gets 20. The choice is stored in the symbol's qualifiers.
  if (q->offset == 0xffffffffu) q->offset = b.last_offset < 0 ? 0u : uint32_t(b.last_offset) + 4;
  uint64_t offset = q->offset;
  if (offset % 4) {
    message_log_error_at(c->log, MSG_S0060, node, "'offset' qualifier (%u) has to be a multiple of 4, found in variable '%s'\n",
                         unsigned(offset), name_of(c, sym));
    return nullptr;
  }
  // Counts the counters in all array layers, with an unsized layer counted as one. The product is
  // at most 8 before each multiplication by a 32-bit length, so it cannot overflow 64 bits.
  uint64_t n = 1;
  for (const ast_type* t = sym->type; is_array(t); t = t->element) {
    n *= t->kind == TYPE_ARRAY ? t->dims.count : 1;
    if (n > ATOMIC_SLOTS) break;  // already past the buffer; keeps the product small
  }
  // The slots are looked at only inside the 32-byte buffer, so that large
  // offsets never shift the occupancy mask out of its word.
  uint64_t first = offset / 4, end = first + n;
  // The loop does not stop at the first clash, so the highest occupied slot is the one reported.
  // With slots 0 and 2 taken, an array of three at offset 0 gives taken = 2 and offset 8 in the
  // message.
  int64_t taken = -1;
  for (uint64_t slot = first; slot < end && slot < ATOMIC_SLOTS; ++slot)
    if ((b.occupied >> slot) & 1u) taken = int64_t(slot);
  if (taken >= 0) {
    message_log_error_at(c->log, MSG_S0060, node,
                         "'offset' qualifier (%u) has to be unique for a given binding (%lld), found in variable '%s'\n",
                         unsigned(taken * 4), static_cast<long long>(q->binding), name_of(c, sym));
    return nullptr;
  }
  // The end is exclusive: one counter at offset 28 has first 7 and end 8 and fits, while offset 32
  // gives end 9 and fails. The overlap test comes first, so an array that both collides and runs
  // over is reported as a collision.
  if (end > ATOMIC_SLOTS) {
    message_log_error_at(c->log, MSG_S0060, node,
                         "'offset' qualifier has to be less than the maximum allowed buffer size (%d) for a given "
                         "binding (%lld), found in variable '%s'\n",
                         int(ATOMIC_BUFFER_BYTES), static_cast<long long>(q->binding), name_of(c, sym));
    return nullptr;
  }
  // Slots are marked only after both tests have passed, so each shift here is at most 7 and no
  // slot is claimed twice.
  for (uint64_t slot = first; slot < end; ++slot) b.occupied |= 1u << slot;
  // This is the offset of the last counter placed, not of the next free one; the 4 is added when
  // an offset has to be chosen.
  b.last_offset = int32_t(4 * (end - 1));
  if (q->location != 0xffff) {
    message_log_error_at(c->log, MSG_S0060, node, "'location' qualifier is not allowed for atomic counters.\n");
    return nullptr;
  }
  return node;
}

ast_node* binding_rules(checker_context* c, ast_node* node, ast_symbol* sym) {
  const ast_type* T = sym->type;
  const ast_type* base = strip_arrays(T);
  uint64_t binding = sym->qualifiers.binding;
  // An array of n takes n binding points in a row, so n - 1 more are needed after the first. A
  // count of 0 marks a runtime-sized array and must not be decremented, as it would wrap.
  uint64_t extra = T->kind == TYPE_ARRAY && T->dims.count ? T->dims.count - 1 : 0;
  int32_t limit = 0;
  const char* what = nullptr;
  if (base->kind == TYPE_INTERFACE_BLOCK && base->block_kind == 1) {
    limit = 72, what = "uniform buffer bindings";
  } else if (base->kind == TYPE_INTERFACE_BLOCK && base->block_kind == 2) {
    limit = 70, what = "storage buffer bindings";
  } else if (type_kind_is_sampler(base->kind)) {
    limit = 96, what = "texture image units";
  } else if (type_kind_is_image(base->kind)) {
    limit = 8, what = "image units";
  } else if (base->kind == TYPE_ATOMIC_UINT) {
    // An array of atomic counters shares a single binding and spreads over offsets inside it,
    // which atomic_counter_rules tracks, so the array length adds nothing here.
    limit = 8, what = "atomic counter bindings", extra = 0;
  } else {
    return fail_named(c, MSG_L0001, node,
                      "'binding' qualifier can be used only for interface blocks, samplers, atomic_uint and image "
                      "variables, found for '%s'\n",
                      sym);
  }
  // Four samplers at binding 92 reach 95 and pass; at 93 they reach 96, which is the limit, and
  // fail. The message prints limit - 1, the highest binding that may be written.
  if (binding + extra >= uint64_t(limit)) {
    message_log_error_at(c->log, MSG_S0059, node,
                         "Binding point for variable '%s' (binding = %lld) exceeds the number of %s (maximum allowed is "
                         "%d).\n",
                         name_of(c, sym), static_cast<long long>(binding), what, limit - 1);
    return nullptr;
  }
  return node;
}

// ---------------------------------------------------------------------------
// interpolation and blocks

ast_node* check_interpolation_misuse(checker_context* c, ast_node* node, ast_symbol* sym) {
  // The variable's own qualifier is tested first, then those of struct members at any depth.
  // Uniforms, buffers and variables without a storage qualifier come through here.
  if (interpolation_of(&sym->qualifiers))
    return fail_named(c, MSG_L0001, node,
                      "Interpolation qualifiers can be used only for fragment inputs or vertex outputs, found for '%s'\n",
                      sym);
  return check_struct_interpolation(c, node, sym, sym->type, 0, 1) ? node : nullptr;
}

void check_block_members(checker_context* c, const ast_type* type, const ast_node* node) {
  const ast_type* block = strip_arrays(type);
  if (!block) return;
  // Both tables are indexed by the block kind. Entry 0 is only a filler, and the test for kinds 1
  // to 4 below keeps other values from reaching them.
  static const char* const kNames[5] = {nullptr, "uniform", "buffer", "in", "out"};
  static const uint32_t kStorage[5] = {0, STORAGE_UNIFORM, STORAGE_BUFFER, STORAGE_IN, STORAGE_OUT};
  const char* block_name = checker_type_text(c, block);
  // Structures nest at most a bounded depth (the parser's limit), so the
  // walk keeps a small explicit stack instead of recursing.
  const ast_member* stack[64];
  uint32_t depth = 0;
  stack[depth++] = block->members;
  while (depth) {
    const ast_member* m = stack[--depth];
    if (!m) continue;
    // The sibling goes on the stack before the nested members, so a struct is finished before the
    // walk moves on. Each nesting level adds only one entry. When the stack is nearly full the
    // push is skipped, so the array is never overrun.
    if (depth < 63) stack[depth++] = m->next;
    const ast_type* t = strip_arrays(m->type);
    // Errors here are logged without leaving the loop, so one declaration can report several bad
    // members. The function returns nothing, and check_declaration goes on after it.
    if (type_kind_is_sampler(t->kind))
      message_log_error_at(c->log, MSG_L0001, node, "Sampler type '%s' is used inside interface block '%s'\n",
                           type_kind_name(t->kind), block_name);
    else if (t->kind == TYPE_ATOMIC_UINT)
      message_log_error_at(c->log, MSG_L0001, node, "Type 'atomic_uint' is used inside interface block '%s'\n", block_name);
    else if (type_kind_is_image(t->kind))
      message_log_error_at(c->log, MSG_L0001, node, "Image type '%s' is used inside interface block '%s'\n",
                           type_kind_name(t->kind), block_name);
    // Only the block's own members carry a storage qualifier; struct members never do.
    if (block->kind == TYPE_INTERFACE_BLOCK && block->block_kind >= 1 && block->block_kind <= 4) {
      uint32_t storage = qual_get(&m->qualifiers, QF_STORAGE);
      // A storage value of 0 means that the member wrote none and takes the block's, which is
      // fine. Only a qualifier that differs from the block's own is an error.
      if (storage && storage != kStorage[block->block_kind])
        message_log_error_at(c->log, MSG_L0001, node,
                             "Incorrect qualifier is used on member inside interface block (only '%s' allowed)\n",
                             kNames[block->block_kind]);
    }
    if (t->kind == TYPE_STRUCT && depth < 63) stack[depth++] = t->members;
  }
}

// Returns the component kind that a pixel format requires, or 0 for a value with no row. In that
// case the two outputs are left untouched, so the caller has to set them beforehand.
uint32_t format_row_kind(uint32_t format, uint32_t* is_unsigned, uint32_t* components) {
  static const struct {
    uint32_t kind, is_unsigned, components;
  } kRows[12] = {{TYPE_INT, 1, 1},   {TYPE_INT, 1, 2},   {TYPE_INT, 1, 4},   {TYPE_INT, 1, 4},
                 {TYPE_INT, 0, 2},   {TYPE_INT, 0, 4},   {TYPE_FLOAT, 0, 2}, {TYPE_FLOAT, 0, 4},
                 {TYPE_FLOAT, 0, 4}, {TYPE_FLOAT, 0, 2}, {TYPE_FLOAT, 0, 1}, {TYPE_FLOAT, 0, 3}};
  if (format >= 12) return 0;
  *is_unsigned = kRows[format].is_unsigned;
  *components = kRows[format].components;
  return kRows[format].kind;
}

// Uses the same index as kRows, so a new format needs an entry at the same place in both tables
// and a higher bound in format_row_kind. Index 4, for example, is rg16i here and a signed integer
// with two components there.
const char* const kFormatNames[12] = {"r32ui", "rg16ui", "rgba8ui", "rgb10_a2ui", "rg16i", "rgba8i",
                                      "rg16",  "rgba8",  "rgb10_a2", "rg16f",     "r32f",  "r11f_g11f_b10f"};

// Adds up the block's size and compares each member's type with its format, stopping at the first
// mismatch. Returns 1 when the block is acceptable and 0 once an error has been logged.
int check_local_storage_block(checker_context* c, const ast_node* node, const ast_symbol* sym) {
  const ast_type* block = sym->type;
  if (is_array(block)) block = block->element;
  if (!block) return 1;
  uint64_t bytes = 0;
  for (const ast_member* m = block->members; m; m = m->next) {
    const ast_type* t = m->type;
    // Each format in the table packs into 32 bits, so a member counts as four bytes whatever its
    // type. One plain member and an array of three make 4 + 12 = 16, which just fits; another
    // plain member makes 20 and is refused.
    uint64_t size = 4;
    if (is_array(t)) {
      size = 4 * uint64_t(t->kind == TYPE_ARRAY ? t->dims.count : 1);
      t = t->element;
    }
    bytes += size;
    uint32_t format = qual_get(&m->qualifiers, QF_PIXEL_FORMAT);
    uint32_t is_unsigned = 0, components = 0;
    uint32_t kind = format_row_kind(format, &is_unsigned, &components);
    // A format without a row gives kind 0 and skips the comparison. Signedness is reduced to 0 or
    // 1 first, so that any non-zero flag equals the table's 1.
    if (kind && (t->kind != kind || uint32_t(t->is_unsigned != 0) != is_unsigned || t->dims.vector_size != components)) {
      // The wanted type is looked up only to print its name. If that fails, the mismatch is still
      // reported, with an empty type name.
      ast_type* want = type_store_get(c->types, kind, components, PRECISION_MEDIUMP, int32_t(is_unsigned));
      const char* want_text = want ? checker_type_text(c, want) : "";
      if (block->parse_flags & TYPE_FLAG_INSTANCE_NAME)
        message_log_error_at(c->log, MSG_L0001, node,
                             "The type of the local storage block member '%s.%s' doesn't match the type of its format "
                             "'%s' (type: '%s').\n",
                             name_of(c, sym), member_name(c, m), kFormatNames[format], want_text);
      else
        message_log_error_at(c->log, MSG_L0001, node,
                             "The type of the local storage block member '%s' doesn't match the type of its format '%s' "
                             "(type: '%s').\n",
                             member_name(c, m), kFormatNames[format], want_text);
      return 0;
    }
  }
  if (bytes > 16) {
    message_log_error_at(c->log, MSG_L0001, node,
                         "Local storage block '%s' uses %d bytes of storage, maximum allowed size is %d bytes.\n",
                         checker_type_text(c, block), int(bytes > 0x7fffffff ? 0x7fffffff : bytes), 16);
    return 0;
  }
  // Keeps the largest block seen, not the sum of all blocks.
  if (bytes > c->local_storage_size) c->local_storage_size = uint32_t(bytes);
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// array sizes

int resolve_array_sizes(checker_context* c, ast_type** slot, int64_t size, const ast_type* chain, uint32_t position) {
  // Points at the slot that holds the current type rather than at the type, so that a sized copy
  // can replace a layer in its parent.
  ast_type** at = slot;
  // The length an initializer offers for the current layer, or -1 for none, with chain giving the
  // layers inside it. For an initializer of type int[3][2] the first layer is offered 3 and the
  // next one 2.
  int64_t want = size;
  const ast_type* list = chain;
  while (*at) {
    ast_type* t = *at;
    if (t->kind == TYPE_STRUCT || t->kind == TYPE_INTERFACE_BLOCK) {
      // Members have no initializer, so each starts with -1 and reports at its own position. The
      // result is written into the shared struct type. A second visit finds arrays that are
      // already sized and changes no length.
      for (ast_member* m = t->members; m; m = m->next)
        if (contains_arrays(m->type) && !resolve_array_sizes(c, &m->type, -1, nullptr, m->position)) return 0;
      return 1;
    }
    if (!is_array(t)) return 1;
    if (is_array(t->element) && c->version < LANGUAGE_ESSL310) {
      message_log_error(c->log, MSG_L0001, int32_t(position), "Arrays of arrays are prohibited.\n");
      return 0;
    }
    // A written size wins, then the runtime-sized last member, then the length from the
    // initializer. With none of the three, the declaration is an error.
    if (t->kind == TYPE_UNRESOLVED_ARRAY) {
      uint32_t length = 0;
      if (t->size_expression) {
        ast_node* e = check_tree(c, t->size_expression, nullptr);
        if (!e) return 0;
        // The size must have been reduced to a constant by check_tree and be a scalar integer,
        // because only its first slot is read below.
        if (!ast_is_constant_value(e) || !e->type || !is_int_scalar(e->type)) {
          message_log_error(c->log, S0015, int32_t(position), "Array size must be a constant integral expression.\n");
          return 0;
        }
        int64_t v = const_bits_to_integer(e->type, ast_constant_slots(e)[0]);
        if (v < 1) {
          message_log_error(c->log, S0017, int32_t(position), "Array size must be greater than zero.\n");
          return 0;
        }
        // Clamping matters because the count has 32 bits: a size of 4294967296 would be cut to 0,
        // and 0 is the mark of a runtime-sized array.
        length = uint32_t(v > 0xffffffffll ? 0xffffffffll : v);
      } else if (t->parse_flags & TYPE_FLAG_LAST_MEMBER) {
        length = 0;  // runtime-sized
      } else if (want < 0) {
        message_log_error(c->log, S0018, int32_t(position), "Array size must be defined.\n");
        return 0;
      } else {
        length = uint32_t(want > 0xffffffffll ? 0xffffffffll : want);
      }
      // The unsized type may be shared with other declarations, so the length goes into a copy.
      // From here the walk continues in the copy's element slot, and inner copies attach to it
      // rather than to the original.
      ast_type* copy = ast_type_copy(c->pool, t);
      if (!copy) return oom(c), 0;
      copy->kind = TYPE_ARRAY;
      copy->dims.count = length;
      copy->dims.vector_size = 0;
      *at = copy;
      t = copy;
    }
    at = &t->element;
    // The offer is valid for one layer only. It is renewed just when the initializer's type has
    // another array layer, otherwise an unsized inner layer is an error.
    want = -1;
    if (list && is_array(list)) {
      want = list->kind == TYPE_ARRAY ? int64_t(list->dims.count) : -1;
      list = list->element;
    }
  }
  return 1;
}

// Decides from the stage and from how the type was reached. The two flags say whether an array or
// a struct has been entered on the way down, and both begin at 0.
int input_type_allowed(uint32_t stage, const ast_type* type, int inside_array, int inside_struct) {
  // Nesting is bounded by the parser's structure depth; arrays of arrays
  // are refused before they recurse.
  switch (type->kind) {
    case TYPE_FLOAT: case TYPE_INT: case TYPE_MATRIX: return 1;
    case TYPE_STRUCT:
      if (stage == STAGE_KIND_VERTEX) return 0;
      // These stages take a struct only as the variable itself. Tessellation control and geometry
      // also accept an array of structs, where the array counts vertices, but not a struct inside
      // a struct.
      if ((stage == STAGE_KIND_FRAGMENT || stage == STAGE_KIND_TESS_EVALUATION) && (inside_array || inside_struct))
        return 0;
      if ((stage == STAGE_KIND_TESS_CONTROL || stage == STAGE_KIND_GEOMETRY) && inside_struct) return 0;
      // Passing 1 for inside_struct means that an array member fails in the array case below, so
      // structs in inputs hold only scalars, vectors and matrices.
      for (const ast_member* m = type->members; m; m = m->next)
        if (!input_type_allowed(stage, m->type, inside_array, 1)) return 0;
      return 1;
    case TYPE_ARRAY: case TYPE_UNRESOLVED_ARRAY:
      if (stage == STAGE_KIND_VERTEX || inside_array || inside_struct) return 0;
      return input_type_allowed(stage, type->element, 1, inside_struct);
    default: return 0;
  }
}

int output_type_allowed(uint32_t stage, const ast_type* type, int inside_array, int inside_struct) {
  if (type->kind > TYPE_ARRAY && type->kind != TYPE_UNRESOLVED_ARRAY) return 0;
  switch (type->kind) {
    case TYPE_FLOAT: case TYPE_INT: return 1;
    case TYPE_MATRIX: return stage != STAGE_KIND_FRAGMENT;
    case TYPE_STRUCT:
      // Stricter than for inputs: a struct inside an array is refused in all stages. Per-vertex
      // outputs of tessellation control get past this only because output_rules removed their
      // outer layer first.
      if (stage == STAGE_KIND_FRAGMENT || inside_array || inside_struct) return 0;
      for (const ast_member* m = type->members; m; m = m->next)
        if (!output_type_allowed(stage, m->type, inside_array, 1)) return 0;
      return 1;
    case TYPE_ARRAY: case TYPE_UNRESOLVED_ARRAY:
      if (inside_array || inside_struct) return 0;
      return output_type_allowed(stage, type->element, 1, inside_struct);
    default: return 0;
  }
}

// The version 1.00 test for global initializers. It accepts constants, expressions built from
// them, and references to variables that were themselves initialized with constants. A null
// expression is not constant.
int check_constant_initializer(const ast_node* e) {
  if (!e) return 0;
  // An explicit stack: initializers nest as deeply as the source.
  const ast_node* stack[64];
  uint32_t depth = 0;
  stack[depth++] = e;
  while (depth) {
    const ast_node* n = stack[--depth];
    if (ast_is_constant_value(n)) continue;
    uint32_t kind = ast_node_kind_of(n);
    if (kind == AST_VARIABLE_REF) {
      const ast_symbol* s = reinterpret_cast<const ast_symbol*>(uintptr_t(n->payload[0]));
      // check_declaration sets this flag once a global's initializer has passed, so declaration
      // order matters. After "float a = 1.0;" the initializer in "float b = a;" is accepted, but
      // not if b comes first.
      if (s && (s->flags & SYMBOL_FLAG_CONSTANT_INITIALIZED)) continue;
      return 0;
    }
    // Only node kinds 32 to 63 are looked into; any other kind that is not already a constant
    // value makes the whole initializer non-constant.
    if (kind < 32 || kind > 63) return 0;
    for (uint32_t i = 0; i < n->child_count; ++i) {
      if (!n->children[i]) continue;
      if (depth == 64) {
        // Deeper than the stack: decide the rest one subtree at a time.
        if (!check_constant_initializer(n->children[i])) return 0;
        continue;
      }
      stack[depth++] = n->children[i];
    }
  }
  return 1;
}

int is_per_vertex_array(uint32_t stage, const ast_symbol* s) {
  if (!s->type || !is_array(s->type)) return 0;
  // A patch variable has one value for the whole patch, so its array layer is an ordinary one and
  // not a count of vertices.
  if (qual_get(&s->qualifiers, QF_AUXILIARY) == AUX_PATCH) return 0;
  uint32_t storage = qual_get(&s->qualifiers, QF_STORAGE);
  // Inputs are per vertex in stages 5, 6 and 7, outputs in stage 5 alone. The storage is tested by
  // bit, so other bits in the field do not matter.
  if ((stage == 5 || stage == 6 || stage == 7) && (storage & STORAGE_IN)) return 1;
  return stage == 5 && (storage & STORAGE_OUT) ? 1 : 0;
}

// An array of two structs with a used member of 4 components and an unused one of 16 counts 2 * 4
// = 8. Nested structs are filtered the same way, each member by its own mark. An unsized layer
// counts once.
uint64_t ast_type_used_component_count(const ast_type* type) {
  uint64_t repeat = 1, r = 0;
  while (is_array(type)) {
    uint64_t n = type->kind == TYPE_ARRAY ? type->dims.count : 1;
    // All sums and products stop at the largest 64-bit value instead of wrapping, so that a huge
    // block cannot appear small to the limit test in check_interface_blocks.
    repeat = __builtin_mul_overflow(repeat, n, &r) ? UINT64_MAX : r;
    type = type->element;
  }
  if (type->kind != TYPE_STRUCT && type->kind != TYPE_INTERFACE_BLOCK)
    return __builtin_mul_overflow(repeat, ast_type_component_count(type), &r) ? UINT64_MAX : r;
  uint64_t sum = 0;
  for (const ast_member* m = type->members; m; m = m->next)
    if (m->usage) {
      uint64_t n = ast_type_used_component_count(m->type);
      sum = sum + n < sum ? UINT64_MAX : sum + n;
    }
  return __builtin_mul_overflow(repeat, sum, &r) ? UINT64_MAX : r;
}

// The position of the highest set bit: 40 is shifted to 20, 10, 5, 2 and 1 before it reaches 0,
// which gives 5. Both 0 and 1 give 0.
uint32_t bit_floor_log2(uint32_t value) {
  uint32_t r = 0;
  while (value >>= 1) ++r;
  return r;
}

// ---------------------------------------------------------------------------
// declarations

ast_node* check_declaration(checker_context* c, ast_node* node) {
  ast_symbol* sym = node->symbol;
  if (!sym || !sym->type) return node;
  ast_node* init = node->child_count ? node->children[0] : nullptr;
  node->type = sym->type;
  sym->body = init;
  uint32_t q = storage_of(sym);
  // Names that stand for members of a block skip the input and output rules and the totals below,
  // since the block's declaration covers them.
  bool member = is_block_member(c, sym);
  if (is_block(sym->type)) {
    if ((q & (STORAGE_PIXEL_LOCAL | STORAGE_PIXEL_LOCAL_IN | STORAGE_PIXEL_LOCAL_OUT)) && c->stage != STAGE_KIND_FRAGMENT)
      return fail_named(c, MSG_L0001, node, "Local storage blocks can be declared only in fragment shaders (block '%s').\n",
                        sym);
    check_block_members(c, sym->type, node);
    // Blocks of all storage kinds are collected here. check_interface_blocks goes through them
    // after the walk, when the member marks are complete.
    if (!checker_list_add(c, &c->blocks, node)) return nullptr;
  }
  if (!ast_type_contains_image(sym->type) && (sym->type->access & (2 | 4 | 8 | 16 | 32)) && q != STORAGE_BUFFER)
    return fail_named(c, MSG_L0001, node,
                      "Memory access qualifiers are allowed only for image variables and buffer variables.\n", sym);
  const ast_type* init_type = init ? init->type : nullptr;
  // Only an initializer whose outer type is a sized array can offer a length, so "float a[] =
  // float[3](...)" passes 3 and anything else passes -1.
  int64_t size = init_type && init_type->kind == TYPE_ARRAY ? int64_t(init_type->dims.count) : -1;
  if (!resolve_array_sizes(c, &sym->type, size, init_type && init_type->kind == TYPE_ARRAY ? init_type->element : nullptr,
                           node->position))
    return nullptr;
  // Resolving may have put a copy in sym->type, so the node is updated again and T is read only
  // after this point. The type stored at the top may be the unsized one.
  node->type = sym->type;
  const ast_type* T = sym->type;
  if (T->kind == TYPE_VOID) return fail_named(c, MSG_L0001, node, "Cannot declare a variable of type void\n", sym);
  if (c->keywords)
    warn_extension_type_use(c->keywords, c->extensions, node->position, ast_type_base_kind(T),
                            "Extension '%s' used, variable '%s' with type '%s' referred\n", name_of(c, sym));
  if (T->kind == TYPE_STRUCT && ast_type_contains_kind(T, TYPE_ATOMIC_UINT))
    return fail_named(c, MSG_L0001, node, "Cannot declare a variable of type atomic_uint inside structure\n", sym);
  // The kind below all array layers, so that the rules by storage treat an array of integers or
  // counters like its element.
  uint32_t base = strip_arrays(T)->kind;
  switch (q) {
    case 0:
      if (!check_interpolation_misuse(c, node, sym)) return nullptr;
      break;
    case STORAGE_CONST:
      if (!init) return fail_named(c, S0031, node, "const variable '%s' does not have an initializer\n", sym);
      if (!ast_is_constant_value(init))
        return fail_named(c, S0013, node, "Initializer for const variable '%s' must be a constant expression.\n", sym);
      // Reached only when the initializer exists and is a constant value. The precision defaults
      // come from the precision pass that checker_init set up.
      precision_mark_constant_value(c->precision_defaults, sym->type, &sym->qualifiers, init);
      break;
    case STORAGE_ATTRIBUTE:
      if (init) return fail_named(c, S0050, node, "Attribute variable '%s' with initializer\n", sym);
      if (is_array(T) || T->kind == TYPE_STRUCT || (base != TYPE_FLOAT && base != TYPE_MATRIX))
        return fail_named(c, S0049, node, "Illegal type for attribute variable '%s'\n", sym);
      if (c->stage != STAGE_KIND_VERTEX)
        return fail_named(c, S0044, node, "Attribute qualifier only allowed in vertex shaders\n", sym);
      break;
    case STORAGE_VARYING:
      if (init) return fail_named(c, S0051, node, "Varying variable '%s' with initializer\n", sym);
      if (base != TYPE_FLOAT && base != TYPE_MATRIX)
        return fail_named(c, S0048, node, "Illegal type for varying variable '%s'\n", sym);
      break;
    case STORAGE_UNIFORM:
    case STORAGE_BUFFER:
      if (init) return fail_named(c, S0052, node, "Uniform or storage buffer variable '%s' with initializer\n", sym);
      if (!check_interpolation_misuse(c, node, sym)) return nullptr;
      // A binding of 0xffff means that none was written. The range check must come before the
      // counter rules, which use the binding as an index into the eight records of the context.
      if (sym->qualifiers.binding != 0xffff && !binding_rules(c, node, sym)) return nullptr;
      if (base == TYPE_ATOMIC_UINT && !atomic_counter_rules(c, node, sym)) return nullptr;
      break;
    case STORAGE_IN:
      if (!member && !input_rules(c, node, sym, init)) return nullptr;
      break;
    case STORAGE_OUT:
      if (!member && !output_rules(c, node, sym, init)) return nullptr;
      break;
    case STORAGE_PIXEL_LOCAL:
    case STORAGE_PIXEL_LOCAL_OUT:
      if (!check_local_storage_block(c, node, sym)) return nullptr;
      if (is_block(T) && !checker_list_add(c, &c->outputs, node)) return nullptr;
      break;
    case STORAGE_PIXEL_LOCAL_IN:
      if (!check_local_storage_block(c, node, sym)) return nullptr;
      break;
    case STORAGE_PIXEL_LOCAL_MARK: break;
    // Any storage value without a case of its own ends up here and is handled as a shared
    // variable.
    default:
      if (c->stage != STAGE_KIND_COMPUTE)
        return fail_named(c, MSG_L0001, node, "Shared variables can be used only in compute shaders ('%s').\n", sym);
      if (init) return fail_named(c, MSG_L0001, node, "Shared variable %s can't have initializer.\n", sym);
      break;
  }
  if (q != STORAGE_UNIFORM) {
    if (ast_type_contains_sampler(T))
      return fail_named(c, MSG_P0001, node, "Sampler variable '%s' declared without uniform qualifier\n", sym);
    if (ast_type_contains_image(T))
      return fail_named(c, MSG_P0001, node, "Image variable '%s' declared without uniform qualifier\n", sym);
    // Looking at the base kind is enough for counters, because a struct that contains one was
    // refused before the switch.
    if (base == TYPE_ATOMIC_UINT)
      return fail_named(c, MSG_P0001, node, "atomic_uint variable '%s' declared without uniform qualifier\n", sym);
  }
  if (sym->qualifiers.word & QUAL_INVARIANT) {
    // The permitted classes depend on the version: 17, 20 and 25 are accepted in both lists, 18
    // only in version 1.00, and 6 and 8 only in later ones.
    uint32_t k = sym->variable_class;
    bool ok = c->version == LANGUAGE_ESSL100 ? (k == 17 || k == 18 || k == 20 || k == 25)
                                             : (k == 6 || k == 8 || k == 17 || k == 20 || k == 25);
    if (!ok) return fail_named(c, S0034, node, "Variables of this kind cannot be declared invariant\n", sym);
  }
  if (init && init->type) {
    if (sym->variable_class == CLASS_SYSTEM_IN)
      return fail_named(c, S0027, node, "Built-in variable '%s' can't have initializer\n", sym);
    // check_translation_unit hands this flag to the precision pass, which runs after the walk.
    if ((sym->qualifiers.word & (QUAL_INVARIANT | QUAL_PRECISE)) && c->info) c->info->invariant_or_precise_written = 1;
    // Has to come after the array sizes are resolved: "float a[] = float[3](...)" matches only
    // because T already has the length 3. Signedness is part of the comparison.
    if (!ast_type_equal(init->type, T, TYPE_EQUAL_SIGNEDNESS)) {
      const char* from = checker_type_text(c, init->type);
      message_log_error_at(c->log, S0001, node, "Type mismatch, cannot convert from '%s' to '%s'\n", from,
                           checker_type_text(c, T));
      return nullptr;
    }
    // Comparing the symbols and not just the names keeps a local variable that hides a global from
    // being held to the rule for globals.
    bool global = c->global_scope && ast_scope_lookup_local(c->global_scope, sym->name, uint32_t(sym->name_length)) == sym;
    bool constant = false;
    if (c->version == LANGUAGE_ESSL100) {
      if (contains_arrays(init->type))
        return fail_named(c, S0027, node, "Cannot assign to arrays or structs with arrays\n", sym);
      constant = check_constant_initializer(init);
    } else {
      // Later versions ask for an initializer that is itself a constant, so a reference to a
      // constant-initialized global, which version 1.00 allows, is not enough by that alone.
      constant = ast_node_kind_of(init) == AST_CONSTANT || ast_is_constant_value(init);
    }
    if (global) {
      if (constant) sym->flags = uint16_t(sym->flags | SYMBOL_FLAG_CONSTANT_INITIALIZED);
      else return fail_named(c, S0012, node, "Global variable initializer must be a constant expression\n", sym);
    }
  }
  // The mark is read when the declaration is visited, so it must have been set before the walk
  // gets here. Unused variables cost nothing, and blocks have a limit of their own.
  if ((sym->descriptor & SYMBOL_USED) && base != TYPE_INTERFACE_BLOCK && !member) {
    uint64_t count = ast_type_component_count(T);
    uint64_t* total = nullptr;
    if (sym->variable_class == CLASS_VERTEX_IN) total = &c->vertex_input_total;
    if (sym->variable_class == CLASS_VERTEX_OUT || sym->variable_class == CLASS_FRAGMENT_IN) total = &c->varying_total;
    if (sym->variable_class == CLASS_UNIFORM) {
      // Samplers and images are taken out of the uniform count because they hold no uniform
      // components. The result stops at 0, as an unsigned difference below zero would turn into a
      // huge total.
      uint64_t opaque = ast_type_sampler_count(T, 0) + (c->version == LANGUAGE_ESSL310 ? ast_type_image_count(T) : 0);
      count = count > opaque ? count - opaque : 0;
      total = &c->uniform_total;
    }
    // Totals saturate: a huge array must still reach the limit.
    if (total) *total = *total + count < *total ? UINT64_MAX : *total + count;
  }
  // Input and output blocks are listed only here, after all checks have passed, so a declaration
  // that was refused never gets on these lists from this point.
  if (is_block(T) && q == STORAGE_IN && !checker_list_add(c, &c->inputs, node)) return nullptr;
  if (is_block(T) && q == STORAGE_OUT && !checker_list_add(c, &c->outputs, node)) return nullptr;
  return node;
}

ast_node* check_layout_declaration(checker_context* c, ast_node* node) {
  uint32_t kind = ast_node_kind_of(node);
  if (kind == AST_PRECISION_DECLARATION) {
    // Payload slot 0 of a precision declaration is the type kind. No variable is involved, hence
    // the null name.
    warn_extension_type_use(c->keywords, c->extensions, node->position, uint32_t(node->payload[0]),
                            "Extension '%s' used, default precision set\n", nullptr);
    return node;
  }
  if (kind == AST_INPUT_LAYOUT) {
    // Slot 3 packs two values, the invocation count in the low 32 bits and the input primitive in
    // the high 32 bits. An invocation count of 0xffff means that none was written, and a primitive
    // of 0 means the same.
    uint32_t invocations = uint32_t(node->payload[3]);
    uint32_t primitive = uint32_t(node->payload[3] >> 32);
    if (c->stage == STAGE_KIND_GEOMETRY) {
      if (invocations != 0xffff) {
        extension_warn_use(c->extensions, "Extension '%s' used, layout declaration set\n", EXT_OES_GEOMETRY_SHADER,
                           nullptr, nullptr, int32_t(node->position));
        if (invocations > 32) {
          message_log_error_at(c->log, MSG_S0060, node, "'invocations' qualifier value (%u) exceeds the maximum supported size (%u).\n",
                               invocations, 32u);
          return nullptr;
        }
      }
      if (primitive) c->input_primitive_declared = 1;
    } else if (c->stage == STAGE_KIND_COMPUTE) {
      static const char* const kNames[3] = {"local_size_x", "local_size_y", "local_size_z"};
      // The numbers are the lengths of the two names and have to change with them. Either symbol
      // may be missing, in which case its step is skipped.
      ast_symbol* limit = c->global_scope ? ast_scope_lookup(c->global_scope, "gl_MaxComputeWorkGroupSize", 26) : nullptr;
      ast_symbol* size = c->global_scope ? ast_scope_lookup(c->global_scope, "gl_WorkGroupSize", 16) : nullptr;
      int64_t given[3];
      for (int i = 0; i < 3; ++i) {
        // A negative value means that this dimension was not given. It is not compared with the
        // limit and later becomes 1.
        given[i] = int64_t(node->payload[i]);
        const ast_node* lv = limit ? limit->body : nullptr;
        if (given[i] >= 0 && lv && ast_node_kind_of(lv) == AST_CONSTANT && lv->type &&
            given[i] > const_bits_to_integer(lv->type, ast_constant_slots(const_cast<ast_node*>(lv))[i]))
          message_log_error_at(c->log, MSG_S0059, node, "'%s' qualifier value (%llu) exceeds the maximum supported size (%d).\n",
                               kNames[i], static_cast<unsigned long long>(given[i]),
                               int(const_bits_to_integer(lv->type, ast_constant_slots(const_cast<ast_node*>(lv))[i])));
      }
      // The checked sizes become the value of gl_WorkGroupSize, with 1 for what was left out, so
      // local_size_x = 8 alone gives (8, 1, 1). A size over the limit is stored as well; otherwise
      // later uses would also complain that no size was declared.
      if (size && size->type) {
        ast_node* value = ast_new_constant(c->pool, 3);
        if (!value) return oom(c);
        value->type = size->type;
        value->position = node->position;
        for (int i = 0; i < 3; ++i) ast_constant_slots(value)[i] = const_bits_from_int(given[i] < 0 ? 1 : given[i]);
        size->body = value;
      }
    } else if (c->stage == STAGE_KIND_VERTEX) {
      extension_warn_use(c->extensions, "Extension '%s' used, 'num_views' layout declaration set\n", EXT_OVR_MULTIVIEW,
                         nullptr, nullptr, int32_t(node->position));
      extension_warn_use(c->extensions, "Extension '%s' used, 'num_views' layout declaration set\n", EXT_OVR_MULTIVIEW2,
                         nullptr, nullptr, int32_t(node->position));
    }
    return node;
  }
  if (kind == AST_OUTPUT_LAYOUT) {
    // Slot 0 packs two values here: the low 32 bits hold the blend setting and the high 32 bits
    // the vertex count, each 0 when not written.
    uint32_t blend = uint32_t(node->payload[0]);
    uint32_t vertices = uint32_t(node->payload[0] >> 32);
    if (blend)
      extension_warn_use(c->extensions, "Extension '%s' used, layout declaration set\n", 22, nullptr, nullptr,
                         int32_t(node->position));
    if (vertices) c->vertices_declared = 1;
  }
  return node;
}

// ---------------------------------------------------------------------------
// whole-program rules

int resolve_per_vertex_sizes(checker_context* c) {
  // Goes through the global scope and gives a length to each per-vertex array whose outer layer is
  // still unsized. Returns 0 on failure; a size that merely differs from the expected one is
  // logged and the loop continues.
  if (!c->global_scope) return 1;
  ast_scope_iter it;
  ast_scope_iter_init(&it, c->global_scope);
  for (ast_symbol* s = ast_scope_iter_next(&it); s; s = ast_scope_iter_next(&it)) {
    if (ast_symbol_kind(s) != SYMBOL_VARIABLE || !is_per_vertex_array(c->stage, s)) continue;
    if (s->type->kind != TYPE_UNRESOLVED_ARRAY) continue;
    bool input = (qual_get(&s->qualifiers, QF_STORAGE) & STORAGE_IN) != 0;
    // Geometry inputs take their length from the input primitive's vertex count and outputs from
    // the declared output vertices. Other inputs use 32, and so does everything when there is no
    // shader info.
    uint32_t expected = 32;
    if (c->info) {
      if (input && c->stage == STAGE_KIND_GEOMETRY) expected = c->info->geometry_input_vertices;
      if (!input) expected = c->info->tess_output_vertices;
    }
    // A size that was written is worked out and then compared with the expected one. The written
    // length stays in the type even when the two differ.
    if (s->type->size_expression) {
      uint32_t at = s->type->size_expression->position;
      if (!resolve_array_sizes(c, &s->type, -1, nullptr, s->position)) return 0;
      if (s->type->dims.count != expected)
        message_log_error(c->log, S0001, int32_t(at), "Explicitly declared array size for '%s' should be equal to %d.\n",
                          name_of(c, s), int(expected));
      continue;
    }
    // Built-in arrays are unsized without the user having asked for it, so names that start with
    // "gl_" give no warning.
    if (!(s->name_length >= 3 && memcmp(s->name, "gl_", 3) == 0))
      extension_warn_use(c->extensions, "Extension '%s' used, unsized array declared\n",
                         c->stage == STAGE_KIND_GEOMETRY ? EXT_OES_GEOMETRY_SHADER : EXT_OES_TESSELLATION_SHADER,
                         nullptr, nullptr, int32_t(s->position));
    // The implied length is attached as a constant size expression, so resolve_array_sizes treats
    // it as if it had been written. With three input vertices, "in vec4 a[]" becomes an array of
    // 3. It goes on a copy, since the original type may belong to other symbols too.
    ast_node* length = ast_new_constant(c->pool, 1);
    ast_type* it_type = type_store_get_highp_raw(c->types, TYPE_INT, 1);
    ast_type* copy = ast_type_copy(c->pool, s->type);
    if (!length || !it_type || !copy) return oom(c), 0;
    length->type = it_type;
    length->position = s->position;
    ast_constant_slots(length)[0] = const_bits_from_int(expected);
    copy->size_expression = length;
    s->type = copy;
    if (!resolve_array_sizes(c, &s->type, -1, nullptr, s->position)) return 0;
  }
  // name_of can run out of memory while a message is built and still return a string, so the flag
  // is looked at once more.
  return c->log->out_of_memory ? 0 : 1;
}

void check_compute_in_out(checker_context* c, ast_node* root) {
  // The pending nodes are kept in a growing list from the scratch pool, so a deep tree cannot
  // exhaust the call stack. The root must not be null, as only children are tested for that.
  checker_node_list stack = {};
  if (!checker_list_add(c, &stack, root)) return;
  while (stack.count) {
    ast_node* n = stack.items[--stack.count];
    uint32_t kind = ast_node_kind_of(n);
    if (kind == AST_VARIABLE_DECLARATION && n->symbol && n->symbol->variable_class == CLASS_VERTEX_IN &&
        n->symbol->qualifiers.location == 0xffff)
      message_log_error_at(c->log, MSG_L0001, n,
                           "User declared in/out variables in compute shaders are only allowed together with an "
                           "explicit location\n");
    // Only a plain reference as the first argument of these two built-ins is exempt. A reference
    // inside an index expression in that place is the child of another node and is reported.
    bool explicit_access = kind == AST_BUILTIN_CALL && (n->op == 253 || n->op == 254);
    for (uint32_t i = 0; i < n->child_count; ++i) {
      ast_node* child = n->children[i];
      if (!child) continue;
      if (ast_node_kind_of(child) == AST_VARIABLE_REF && !(explicit_access && i == 0)) {
        const ast_symbol* s = reinterpret_cast<const ast_symbol*>(uintptr_t(child->payload[0]));
        if (s && (storage_of(s) & (STORAGE_IN | STORAGE_OUT)) && !(s->flags & SYMBOL_BUILTIN) &&
            !(s->name_length >= 3 && memcmp(s->name, "gl_", 3) == 0))
          message_log_error_at(c->log, MSG_L0001, child,
                               "User declared in/out variables in compute shaders only allowed with functions "
                               "'loadExplicitZRV' and 'storeExplicitZRV'\n");
      }
      // Running out of memory ends the walk early and without a result; check_translation_unit
      // notices it from the log's flag.
      if (!checker_list_add(c, &stack, child)) return;
    }
  }
}

void check_interface_blocks(checker_context* c) {
  // These count the local blocks of the whole program, so they live outside the loop.
  uint32_t local_in = 0, local_out = 0;
  for (uint32_t i = 0; i < c->blocks.count; ++i) {
    ast_node* node = c->blocks.items[i];
    const ast_symbol* s = node->symbol;
    const ast_type* t = s->type;
    if (is_array(t) && is_array(t->element)) {
      message_log_error_at(c->log, MSG_L0001, node, "It is not allowed to declare array of arrays of interface blocks.\n");
      continue;
    }
    const ast_type* block = strip_arrays(t);
    if (qual_get(&s->qualifiers, QF_PACKING) == LAYOUT_STD430 && block->block_kind != 2)
      message_log_error_at(c->log, MSG_S0060, node, "std430 layout is allowed for storage blocks only.\n");
    // The array layers have been stripped, so the limit applies to one block and not to the sum
    // over an array of blocks. The count covers only members marked as used, exactly 16384 is
    // still allowed, and the marks are why this runs after the walk.
    if (block->block_kind == 1 && ast_type_used_component_count(block) > 16384)
      message_log_error_at(c->log, MSG_L0005, node, "Too many used members in the uniform block '%s'\n",
                           checker_type_text(c, block));
    uint32_t q = storage_of(s);
    // Each array element counts as a block, so an array of two local blocks breaks the rule on its
    // own.
    uint32_t n = t->kind == TYPE_ARRAY ? t->dims.count : 1;
    if (q == STORAGE_PIXEL_LOCAL_IN || q == STORAGE_PIXEL_LOCAL) {
      local_in += n;
      if (local_in > 1)
        message_log_error_at(c->log, MSG_L0001, node, "It is not allowed to declare more than one local input block.\n");
    }
    // A block with STORAGE_PIXEL_LOCAL is both read and written, so it counts here and in the
    // input total above. One such block next to a separate output block makes two outputs and is
    // refused.
    if (q == STORAGE_PIXEL_LOCAL_OUT || q == STORAGE_PIXEL_LOCAL) {
      local_out += n;
      if (local_out > 1)
        message_log_error_at(c->log, MSG_L0001, node, "It is not allowed to declare more than one local output block.\n");
    }
  }
}

void check_builtin_precisions(checker_context* c) {
  if (!extension_enabled(c->extensions, EXT_OES_SHADER_IO_BLOCKS) || !c->global_scope) return;
  static const char* const kNames[4] = {"gl_FragCoord", "gl_FragDepth", "gl_Position", "gl_PointSize"};
  for (const char* name : kNames) {
    ast_symbol* s = ast_scope_lookup(c->global_scope, name, uint32_t(strlen(name)));
    // The four names need high precision. A symbol that is absent from the scope is passed over,
    // and arrays are stripped before asking whether the type carries a precision at all.
    if (s && s->type && ast_type_base_precision(s->type) != PRECISION_HIGHP &&
        ast_type_has_precision(strip_arrays(s->type)))
      message_log_error(c->log, MSG_S0024, int32_t(s->position), "Symbol '%s' redeclared with different precision\n", name);
  }
  static const char* const kBlocks[2] = {"gl_in", "gl_out"};
  for (const char* name : kBlocks) {
    ast_symbol* s = ast_scope_lookup(c->global_scope, name, uint32_t(strlen(name)));
    // These variables may be arrays of a block, so the members are reached through the element
    // type. A symbol of any other type is skipped.
    const ast_type* block = s && s->type ? strip_arrays(s->type) : nullptr;
    if (!block || block->kind != TYPE_INTERFACE_BLOCK) continue;
    for (const ast_member* m = block->members; m; m = m->next)
      if (ast_type_has_precision(strip_arrays(m->type)) && ast_type_base_precision(m->type) != PRECISION_HIGHP)
        message_log_error(c->log, MSG_S0024, int32_t(m->position), "Symbol '%s' redeclared with different precision\n",
                          member_name(c, m));
  }
}

// Reads the totals that check_declaration added up for used variables, so the walk must be
// finished. No single declaration is at fault, which is why the errors are placed at the root. The
// limits are inclusive: 640 vertex input components pass and 641 do not.
void check_resource_totals(checker_context* c, const ast_node* root) {
  bool v100 = c->version == LANGUAGE_ESSL100;
  if (c->vertex_input_total > 640) {
    if (v100) message_log_error_at(c->log, MSG_L0004, root, "Too many attributes\n");
    else message_log_error_at(c->log, MSG_L0003, root, "Too many vertex input variables\n");
  }
  // Vertex outputs and fragment inputs share this total. A compilation has one stage, so only one
  // of the two meanings applies, and the message is chosen to match.
  if (c->varying_total > 600) {
    if (v100) message_log_error_at(c->log, MSG_L0006, root, "Too many varyings\n");
    else if (c->stage == STAGE_KIND_FRAGMENT)
      message_log_error_at(c->log, MSG_L0004, root, "Too many fragment input variables\n");
    else
      message_log_error_at(c->log, MSG_L0004, root, "Too many vertex output variables\n");
  }
  if (c->uniform_total > 40960) message_log_error_at(c->log, MSG_L0005, root, "Too many uniforms\n");
}
