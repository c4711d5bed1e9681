// Assignments, loads and stores: an assignment to a vector element, a
// swizzle, a matrix, an array or a struct becomes stores of scalars and
// vectors with the memory opcode of the variable's class.
#include <string.h>

#include "support/mem_pool.h"
#include "support/swizzle.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "support/qtk2.h"
#include "frontend/ast_type.h"
#include "frontend/extension.h"
#include "frontend/parser.h"
#include "frontend/translation_unit.h"
#include "ir/ir_builder.h"
#include "lower/lower.h"
#include "lower/lower_builtin.h"

namespace {

// A range test that relies on the order of the type kinds. Scalars pass too, since they are
// vectors of size 1.
bool is_vector_type(const ast_type* t) { return t && t->kind >= TYPE_FLOAT && t->kind <= TYPE_BOOL; }
bool is_array_type(const ast_type* t) { return t && (t->kind == TYPE_ARRAY || t->kind == TYPE_UNRESOLVED_ARRAY); }

// The two leaf kinds keep their symbol in different payload words, 1 for a slot and 0 for a
// variable reference. Other nodes have no symbol of their own.
ast_symbol* root_symbol(const ast_node* n) {
  uint32_t k = ast_node_kind_of(n);
  if (k == AST_SLOT) return reinterpret_cast<ast_symbol*>(uintptr_t(n->payload[1]));
  if (k == AST_VARIABLE_REF) return reinterpret_cast<ast_symbol*>(uintptr_t(n->payload[0]));
  return nullptr;
}

ir_node* memo_get(ptr_map* m, const void* key) {
  void* v = nullptr;
  return ptr_map_find(m, key, &v) ? static_cast<ir_node*>(v) : nullptr;
}

ast_node* int_index(lower_state* s, ast_node* base, uint32_t i, ast_type* element) {
  ast_node* k = lower_new_int_constant(s, i);
  ast_node* n = k ? ast_new_index(s->ast_pool, base, k, element) : nullptr;
  if (n) n->position = base->position;
  return n;
}


// An empty constructor standing for an already lowered aggregate value, so
// that its elements can be read by index without lowering it again.
ast_node* value_stand_in(lower_state* s, ast_node* value, ir_node* lowered) {
  ast_node* k = ast_new_constructor(s->ast_pool, 0);
  if (!k) return nullptr;
  k->type = value->type;
  k->position = value->position;
  if (!ptr_map_insert(&s->value_memo, k, lowered)) return nullptr;
  return k;
}

ir_node* resize_value(lower_state* s, ir_node* x, ir_type t) {
  return ir_build_swizzle(s->ir, s->block, t, 0, 0, x);
}

enum : uint32_t { EXT_SHADER_IO_BLOCKS = 28, EXT_MULTIVIEW = 37, EXT_MULTIVIEW2 = 38 };
enum hook_kind { HOOK_NONE, HOOK_POSITION, HOOK_POINT_SIZE };

// Sees a bare symbol address and nothing else. For a symbol plus an offset the caller must strip
// the addition first.
const ir_symbol* symbol_of(const ir_node* n) {
  return n && n->opcode == IR_OP_ADDR_OF ? reinterpret_cast<const ir_symbol*>(uintptr_t(n->payload.words[0])) : nullptr;
}

bool symbol_named(const ir_symbol* y, const char* name) { return y && y->name && !strcmp(y->name, name); }

// The address space is checked before the name, so a symbol of the same name in another space
// takes no hook.
hook_kind hook_for_symbol(const ir_symbol* y) {
  if (!y || y->address_space != IR_SPACE_ATTRIBUTE_SECONDARY) return HOOK_NONE;
  if (symbol_named(y, "gl_Position")) return HOOK_POSITION;
  if (symbol_named(y, "gl_PointSize")) return HOOK_POINT_SIZE;
  return HOOK_NONE;
}

// A store into gl_PerVertex: the member at the store's offset names the hook.
hook_kind hook_for_block_member(const ir_node* a) {
  const ir_node* base = a;
  uint64_t offset = 0;
  if (a->opcode == IR_OP_ADD && ir_node_operand_count(a) == 2) {
    base = ir_node_operand(a, 0);
    const ir_node* k = ir_node_operand(a, 1);
    // With an offset unknown at compile time the member can't be told, so the store takes no hook.
    if (k->opcode != IR_OP_CONSTANT) return HOOK_NONE;
    offset = ir_constant_element(k, 0);
  }
  const ir_symbol* y = symbol_of(base);
  if (!symbol_named(y, "gl_PerVertex") || !y->type) return HOOK_NONE;
  const qtk2_type* t = y->type;
  while (t->tpar) t = &t->tpar->element;
  const qtk2_member* members = t->tpib ? t->tpib->members : t->tpst ? t->tpst->members : nullptr;
  uint32_t count = t->tpib ? t->tpib->nof_members : t->tpst ? t->tpst->nof_members : 0;
  for (uint32_t i = 0; members && i < count; ++i) {
    // The offset must be the exact start of a member. With members at 0 and 16, a store at 4 into
    // the middle of the first one matches neither and goes out without a hook.
    if (members[i].offset != offset) continue;
    const qtk2_string& name = members[i].name;
    // The name is compared by its length and bytes, without relying on a terminating zero.
    bool position = name.length == 11 && !memcmp(name.text, "gl_Position", 11);
    return position ? HOOK_POSITION : HOOK_POINT_SIZE;
  }
  return HOOK_NONE;
}

// The hook a vertex-output store takes, by the address it stores to.
hook_kind vertex_output_hook(lower_state* s, const ir_node* a) {
  const lower_unit* u = s->unit;
  // Only the front end's units carry the hidden uniforms the hooks read.
  if (!u || !u->source || !u->source->ext) return HOOK_NONE;
  const extension_state* ext = u->source->ext;
  if (ext->disable_vertex_shader_output_rewrites) return HOOK_NONE;
  // A vertex shader's helper functions are left out here, while the evaluation and geometry stages
  // qualify in every function.
  bool stage = (u->stage == STAGE_KIND_VERTEX && s->function && s->function->entry_point) ||
               u->stage == STAGE_KIND_TESS_EVALUATION || u->stage == STAGE_KIND_GEOMETRY;
  if (!stage) return HOOK_NONE;
  // Tested before the block extension, so multiview wins when both are on. The base of an addition
  // is looked up here, so a store to one component of the position is hooked too; the plain lookup
  // at the end needs the bare symbol address.
  if (extension_enabled(ext, EXT_MULTIVIEW) || extension_enabled(ext, EXT_MULTIVIEW2)) {
    const ir_node* base = a->opcode == IR_OP_ADD && ir_node_operand_count(a) ? ir_node_operand(a, 0) : a;
    return hook_for_symbol(symbol_of(base));
  }
  if (extension_enabled(ext, EXT_SHADER_IO_BLOCKS)) return hook_for_block_member(a);
  return hook_for_symbol(symbol_of(a));
}

// The index child of the innermost array access on a variable, looking
// through member selects and indexes.
ast_node* ast_find_vertex_index(ast_node* n, ast_symbol** variable) {
  // For gl_in[i].gl_Position[2] the walk passes the outer index and the member select, stops at
  // gl_in[i] and returns i. Another kind of node on the way, such as a swizzle, ends it with null,
  // and the variable is then left unset.
  while (n && n->child_count) {
    uint32_t k = ast_node_kind_of(n);
    bool index = k == AST_BINARY && (n->op == OP_INDEX || n->op == 60) && n->child_count == 2;
    if (index && n->children[0] && ast_node_kind_of(n->children[0]) == AST_VARIABLE_REF) {
      *variable = root_symbol(n->children[0]);
      return n->children[1];
    }
    if (!index && !(k == AST_UNARY && n->op == OP_MEMBER)) return nullptr;
    n = n->children[0];
  }
  return nullptr;
}

// The vertex number of an element-indexed access of classes 5 to 8.
ir_node* lower_vertex_index(lower_state* s, ast_node* l, uint32_t c) {
  ast_symbol* variable = nullptr;
  ast_node* e = ast_find_vertex_index(l, &variable);
  ir_node* index = nullptr;
  if (e && ast_is_per_vertex_array(s, variable) && !(index = lower_expression(e, s, LOWER_VALUE))) return nullptr;
  return lower_per_vertex_index(s, index, c);
}

}  // namespace

// Follows first children from an access down to its leaf, so s.m[2].xy gives the node of s. A
// conversion or a call on the way gives null, as there is then no single variable behind the
// expression.
ast_node* ast_find_variable_ref(ast_node* n) {
  while (n) {
    uint32_t k = ast_node_kind_of(n);
    if (k == AST_VARIABLE_REF || k == AST_SLOT) return n;
    bool through = (k == AST_UNARY && (n->op == OP_MEMBER || n->op == OP_SWIZZLE)) ||
                   (k == AST_BINARY && (n->op == OP_INDEX || n->op == 60)) || k == AST_ASSIGN;
    if (!through || n->child_count == 0) return nullptr;
    n = n->children[0];
  }
  return nullptr;
}

// Slots are left out on purpose of the result, unlike in ast_lvalue_class: an expression rooted in
// a slot has a class but gives a null symbol here.
ast_symbol* ast_expr_variable_symbol(const ast_node* node) {
  ast_node* r = ast_find_variable_ref(const_cast<ast_node*>(node));
  return r && ast_node_kind_of(r) == AST_VARIABLE_REF ? root_symbol(r) : nullptr;
}

// Class 0 stands for an expression with no variable behind it, so callers can compare the number
// without a null test.
uint32_t ast_lvalue_class(const ast_node* node) {
  ast_node* r = ast_find_variable_ref(const_cast<ast_node*>(node));
  ast_symbol* s = r ? root_symbol(r) : nullptr;
  return s ? s->variable_class : 0;
}

// The member of the variable itself decides: a block member carries its
// block's packing and matrix order, which the members of a struct inside
// it follow.
uint32_t ast_lvalue_layout_word(const ast_node* node) {
  const ast_node* n = node;
  const ast_member* outer = nullptr;
  while (n) {
    uint32_t k = ast_node_kind_of(n);
    if (k == AST_UNARY && n->op == OP_MEMBER) {
      const ast_member* m = reinterpret_cast<const ast_member*>(uintptr_t(n->payload[0]));
      // Overwritten on the way down, so the last member seen, the one nearest the variable, wins.
      // For block.s.m the walk meets m and then s, and the word of s is returned.
      if (m) outer = m;
    }
    if (k == AST_VARIABLE_REF) {
      if (outer) return outer->qualifiers.word;
      ast_symbol* s = root_symbol(n);
      return s ? s->qualifiers.word : 0;
    }
    if (k == AST_SLOT || n->child_count == 0) break;
    n = n->children[0];
  }
  return outer ? outer->qualifiers.word : 0;
}

// Three lanes are aligned like four and six like eight, because an alignment must be a power of
// two: three 32-bit lanes take 12 bytes but are aligned to 16. Other lane counts use their byte
// size as it is.
uint32_t lower_store_alignment(ir_type value, ir_type address) {
  if (ir_type_address_space(address) == IR_SPACE_UNIFORM) return 1;
  uint32_t lanes = ir_type_lanes(value), bytes = ir_size_class_bytes(ir_type_size_class(value));
  if (lanes == 3) return 4 * bytes;
  if (lanes == 6) return 8 * bytes;
  return ir_type_byte_size(value);
}

// Splits an assignment to a matrix or an array into n parts. The address is lowered before the
// value, and the value once and in full before the first store, so a source that overlaps the
// target is not read again halfway through.
static int lower_assign_elements(lower_state* s, ast_node* l, ast_node* v, uint32_t n) {
  ir_node* address = lower_expression(l, s, LOWER_ADDRESS);
  ir_node* value = address ? lower_expression(v, s, LOWER_VALUE) : nullptr;
  if (!value) return 0;
  if (l->type->kind == TYPE_MATRIX) {
    const ast_type* column = l->type->element;
    bool row_major = (ast_lvalue_layout_word(l) & QUAL_ROW_MAJOR) != 0;
    for (uint32_t i = 0; i < n; ++i) {
      ir_node* ca = lower_block_element_address(s, l, address, nullptr, i, 1);
      // A lowered matrix is a constructor with one operand per column. A value of another shape
      // can't be split here and fails the assignment.
      ir_node* cv = value->opcode == IR_OP_BUILTIN_CONSTRUCTOR && i < ir_node_operand_count(value)
                        ? ir_node_operand(value, i)
                        : nullptr;
      if (!ca || !cv) return 0;
      // A column of a column-major matrix lies together in memory and goes out as one vector
      // store.
      if (!row_major) {
        if (!lower_store_value(s, l, column, ca, cv)) return 0;
        continue;
      }
      ir_type t = lower_ir_type(column);
      ir_type one = ir_type_with_lanes(t, 1);
      // In a row-major matrix the components of a column lie one row apart, so they are stored one
      // by one as scalars. The column address is then a constructor with one address per
      // component: component j of column i goes to operand j.
      for (uint32_t j = 0; j < ast_type_vector_size(column); ++j) {
        ir_node* lane = ir_build_swizzle(s->ir, s->block, one, j, 0, cv);
        ir_node* at = ca->opcode == IR_OP_BUILTIN_CONSTRUCTOR ? ir_node_operand(ca, j) : ca;
        ast_type* scalar = type_store_get(s->types, column->kind, 1, column->precision, column->is_unsigned);
        if (!lane || !at || !lower_store_value(s, l, scalar, at, lane)) return 0;
      }
    }
    return 1;
  }
  ast_node* k = value_stand_in(s, v, value);
  if (!k) return 0;
  for (uint32_t i = 0; i < n; ++i) {
    ast_node* li = int_index(s, l, i, l->type->element);
    ast_node* vi = int_index(s, k, i, l->type->element);
    if (!li || !vi || !lower_assign(s, li, vi)) return 0;
  }
  return 1;
}

// Peels the target one layer at a time: each step moves the outer index, conversion or swizzle
// over to the value and calls itself with what is left, until a target remains that has an
// address. The tree of l may be changed on the way, so a caller must not count on it afterwards.
// Returns 1 on success and 0 on failure; stores already built by then stay in the block.
int lower_assign(lower_state* s, ast_node* l, ast_node* v) {
  uint32_t k = ast_node_kind_of(l);
  if (k == AST_BINARY && (l->op == OP_INDEX || l->op == 60) && is_vector_type(l->children[0]->type)) {
    uint32_t c = ast_lvalue_class(l);
    ast_node* root = ast_find_variable_ref(l);
    // Classes 2 and 26 store the one element directly. For the others the whole vector is read,
    // changed and written back: with v = (1, 2, 3, 4), v[2] = 9 becomes v = (1, 2, 9, 4).
    if (!root || (c != 26 && c != 2)) {
      ast_node* r = nullptr;
      ast_node* copy = nullptr;
      // The vector is needed twice, as the place to write and as the old value, so the reading
      // side gets its own copy of the tree.
      if (!lower_clone_lvalue_as_rvalue(l->children[0], &r, &copy, s->ast_pool)) return 0;
      ast_node* index = l->children[1];
      // The index takes on the precision of the vector before both become operands of the same
      // select.
      if (index->type->precision != copy->type->precision) {
        ast_type* to = type_store_get(s->types, index->type->kind, ast_type_vector_size(index->type),
                                      copy->type->precision, index->type->is_unsigned);
        index = to ? ast_new_conversion(s->ast_pool, OP_CONVERSION, index, to) : nullptr;
        if (!index) return 0;
        index->type = to;
      }
      ast_node* update = ast_new_select(s->ast_pool, 73, index, v, copy);
      if (!update) return 0;
      update->type = copy->type;
      update->position = copy->position;
      return lower_assign(s, l->children[0], update);
    }
    // Nothing is returned here: the target is now a plain index of scalar type and runs on to the
    // address, value and store at the end of the function.
    l->op = OP_INDEX;
    // a scalar store to the element's address
  } else if (k == AST_CONVERSION) {
    // A conversion has no address. The value is converted to the type under the conversion
    // instead, and that operand becomes the target.
    ast_node* operand = l->children[0];
    ast_node* c = ast_new_conversion(s->ast_pool, l->op, v, operand->type);
    if (!c) return 0;
    c->type = operand->type;
    c->position = v->position;
    return lower_assign(s, operand, c);
  } else if (k == AST_UNARY && l->op == OP_SWIZZLE) {
    ast_node* b = l->children[0];
    swizzle_mask inverse;
    memcpy(inverse.lanes, ast_node_lanes(l), 16);
    // The inverse says, for each lane of the base, which lane of the value lands there, with 255
    // for a lane that is not written. For v.zx on four lanes the mask 2, 0 turns into 1, 255, 0,
    // 255.
    swizzle_invert(&inverse);
    uint32_t bn = ast_type_vector_size(b->type), ln = ast_type_vector_size(l->type);
    ast_node* w = ast_new_unary(s->ast_pool, OP_SWIZZLE, v);
    if (!w) return 0;
    memcpy(ast_node_lanes(w), inverse.lanes, 16);
    // The reordered value is as wide as the base, not as the swizzle, since its lanes now sit at
    // the base's positions.
    w->type = ast_type_resize_vector(s->types, l->type, bn);
    w->position = v->position;
    if (!w->type) return 0;
    // The swizzle covers the full vector, so it is a mere reordering and the old value need not be
    // read.
    if (bn == ln) return lower_assign(s, b, w);
    uint32_t c = ast_lvalue_class(l);
    if (c == 26 || c == 2) {
      // Two swizzles in a row are merged into one. For b.wzyx.xy the outer 0, 1 looks up the inner
      // 3, 2, 1, 0 and becomes 3, 2. The original v is passed on, because w already carries the
      // order of the outer swizzle alone.
      if (ast_node_kind_of(b) == AST_UNARY && b->op == OP_SWIZZLE) {
        uint8_t* lanes = ast_node_lanes(l);
        const uint8_t* inner = ast_node_lanes(b);
        for (uint32_t i = 0; i < ln; ++i) lanes[i] = inner[lanes[i]];
        l->children[0] = b->children[0];
        return lower_assign(s, l, v);
      }
      if (!lower_expression(l, s, LOWER_ADDRESS)) return 0;
      ir_node* value = lower_expression(v, s, LOWER_VALUE);
      ast_node* stand_in = value ? value_stand_in(s, v, value) : nullptr;
      if (!stand_in) return 0;
      ast_type* scalar = type_store_get(s->types, l->type->kind, 1, l->type->precision, l->type->is_unsigned);
      // One scalar store per named lane, so the lanes that are not named are not touched in
      // memory. For p.xz = v, v[0] goes to p[0] and v[1] to p[2].
      for (uint32_t i = 0; i < ln; ++i) {
        ast_node* target = ast_new_index(s->ast_pool, b, lower_new_int_constant(s, ast_node_lanes(l)[i]), scalar);
        ast_node* source = ast_new_index(s->ast_pool, stand_in, lower_new_int_constant(s, i), scalar);
        if (!target || !source || !lower_assign(s, target, source)) return 0;
      }
      return 1;
    }
    ast_node* r = nullptr;
    ast_node* copy = nullptr;
    if (!lower_clone_lvalue_as_rvalue(b, &r, &copy, s->ast_pool)) return 0;
    // Child 0 is the new value and child 1 the old vector; the map below selects between them by
    // these numbers, so the order of the two appends matters.
    ast_node* combine = ast_new_vector_combine(s->ast_pool, 0);
    if (!combine || !ast_node_append_child(s->log, combine, w, s->ast_pool) ||
        !ast_node_append_child(s->log, combine, copy, s->ast_pool))
      return 0;
    combine->type = copy->type;
    combine->position = v->position;
    uint8_t* map = ast_node_lanes(combine);
    memset(map, 255, 16);
    // For v.zx on four lanes the map is 0, 1, 0, 1: z and x come from the new value, y and w from
    // the old one. Lanes past the base's width stay at 255.
    for (uint32_t i = 0; i < bn; ++i) map[i] = inverse.lanes[i] == 255 ? 1 : 0;
    return lower_assign(s, b, combine);
  }
  const ast_type* t = l->type;
  if (t->kind == TYPE_MATRIX) return lower_assign_elements(s, l, v, ast_type_columns(t));
  if (t->kind == TYPE_STRUCT || t->kind == TYPE_INTERFACE_BLOCK) {
    // Member by member, with the target's member list used for both sides, so the two must be of
    // the same type. An empty struct builds no store and succeeds.
    for (ast_member* m = t->members; m; m = m->next) {
      ast_node* lm = lower_member_select(s, l, m);
      ast_node* vm = lower_member_select(s, v, m);
      if (!lm || !vm || !lower_assign(s, lm, vm)) return 0;
    }
    return 1;
  }
  if (is_array_type(t)) return lower_assign_elements(s, l, v, t->dims.count);
  // The address is lowered ahead of the value, the same order as in lower_assign_elements.
  ir_node* address = lower_expression(l, s, LOWER_ADDRESS);
  ir_node* value = address ? lower_expression(v, s, LOWER_VALUE) : nullptr;
  if (!value) return 0;
  return lower_store_value(s, l, t, address, value);
}

// Builds the store of a scalar or vector whose address and value are already lowered. l is kept
// along for what the address doesn't tell: the variable's class, its vertex index and the symbol
// whose cached value goes stale.
int lower_store_value(lower_state* s, ast_node* l, const ast_type* t, ir_node* a, ir_node* x) {
  // An address made of several parts holds one address per component, so lane i of the value is
  // stored on its own to part i.
  if (a->opcode == IR_OP_BUILTIN_CONSTRUCTOR) {
    ir_type one = ir_type_with_lanes(x->type, 1);
    for (uint32_t i = 0; i < ir_node_operand_count(a); ++i) {
      ir_node* lane = ir_build_swizzle(s->ir, s->block, one, i, 0, x);
      if (!lane || !lower_store_value(s, l, t, ir_node_operand(a, i), lane)) return 0;
    }
    return 1;
  }
  ir_type want = lower_ir_type(t);
  // The value may have been computed at another width than the type is stored at. It is resized
  // here, in the block that computed it, before an opcode is chosen.
  if (want && ir_type_size_class(x->type) != ir_type_size_class(want) &&
      (t->kind == TYPE_FLOAT || t->kind == TYPE_INT || t->kind == TYPE_BOOL)) {
    ir_type to = ir_type_with_size(x->type, ir_type_size_class(want));
    bool widen = ir_type_size_class(want) > ir_type_size_class(x->type);
    // The kind decides how to widen. A signed 16-bit -1 must be sign-extended to stay -1;
    // zero-extended it would become 65535. Floats round to nearest even when narrowed.
    if (t->kind == TYPE_FLOAT)
      x = widen ? ir_build_op1(s->ir, x->block, IR_OP_FPEXT, to, x)
                : ir_build_op1_mod(s->ir, x->block, IR_OP_FPTRUNC, to, IR_ROUND_RTE, x);
    else if (t->kind == TYPE_BOOL)
      x = ir_build_op1(s->ir, x->block, widen ? IR_OP_BEXT : IR_OP_BTRUNC, to, x);
    else
      x = ir_build_op1(s->ir, x->block, widen ? (t->is_unsigned ? IR_OP_ZEXT : IR_OP_SEXT) : IR_OP_ITRUNC, to, x);
    if (!x) return 0;
  }
  uint32_t c = ast_lvalue_class(l);
  ir_node* store;
  // Classes 6, 8 and 17 go out through the output store opcodes, and the rest are memory stores.
  // Of these three, 6 and 8 also need a vertex number.
  if (c != 6 && c != 8 && c != 17) {
    uint32_t op = (t->access & 2) ? IR_OP_VOLATILE_STORE : IR_OP_STORE;
    store = ir_build_store(s->ir, s->block, op, x->type, lower_store_alignment(x->type, a->type), a, x);
  } else {
    ir_node* vertex = nullptr;
    if (c >= 5 && c <= 8 && !(vertex = lower_vertex_index(s, l, c))) return 0;
    uint32_t op = vertex ? IR_OP_FSTORE_EI : IR_OP_FSTORE;
    if (t->kind == TYPE_INT) {
      op = t->is_unsigned ? (vertex ? IR_OP_USTORE_EI : IR_OP_USTORE) : (vertex ? IR_OP_SSTORE_EI : IR_OP_SSTORE);
      // Integer outputs are stored as 32 bits even at medium precision or lower, so a narrow value
      // is widened again after the resize above. Loads of such classes cut it back.
      if (t->precision <= PRECISION_MEDIUMP && ir_type_size_class(x->type) < IR_SIZE_32) {
        x = ir_build_op1(s->ir, s->block, t->is_unsigned ? IR_OP_ZEXT : IR_OP_SEXT,
                         ir_type_with_size(x->type, IR_SIZE_32), x);
        if (!x) return 0;
      }
    }
    // The hook rewrites the value, not the address, so it has to run before the store is built. A
    // hook that fails leaves x null, which ends the store.
    hook_kind hook = vertex_output_hook(s, a);
    if (hook == HOOK_POSITION) x = lower_position_hook(s->ir, s->block, x, vertex);
    if (hook == HOOK_POINT_SIZE) x = lower_point_size_hook(s->ir, s->block, x, vertex);
    if (!x) return 0;
    store = vertex ? ir_build_op3_alt(s->ir, s->block, op, x->type, a, vertex, x)
                   : ir_build_op2(s->ir, s->block, op, x->type, a, x);
  }
  if (!store) return 0;
  ast_node* root = ast_find_variable_ref(l);
  if (root) {
    ast_symbol* sym = root_symbol(root);
    // A value remembered for this variable is out of date after the store; left in the cache, a
    // later read would get the old one. Class 4 variables named by a plain reference keep their
    // entry.
    if (sym && (ast_node_kind_of(root) == AST_SLOT || sym->variable_class != 4))
      ptr_map_remove(&s->value_cache, sym);
  }
  return 1;
}

// Loads an aggregate by loading its parts, down to scalars and vectors, and gathers them in
// constructors. A matrix becomes one operand per column, the shape that lower_assign_elements
// expects.
ir_node* lower_load(lower_state* s, ast_node* l) {
  const ast_type* t = l->type;
  if (t->kind == TYPE_MATRIX || is_array_type(t)) {
    uint32_t n = t->kind == TYPE_MATRIX ? ast_type_columns(t) : t->dims.count;
    if (t->kind != TYPE_MATRIX && t->kind != TYPE_ARRAY) return nullptr;  // no length to load
    // At least one entry is asked for, so an empty aggregate can't be mistaken for a failed
    // allocation.
    ir_node** items = static_cast<ir_node**>(pool_alloc(s->scratch, (n ? n : 1) * sizeof(ir_node*)));
    if (!items) return nullptr;
    for (uint32_t i = 0; i < n; ++i) {
      ast_node* e = int_index(s, l, i, t->element);
      items[i] = e ? lower_load(s, e) : nullptr;
      if (!items[i]) return nullptr;
    }
    return ir_new_builtin_constructor(s->ir, s->block, n, items);
  }
  if (t->kind == TYPE_STRUCT || t->kind == TYPE_INTERFACE_BLOCK) {
    uint32_t n = 0;
    // The members are a linked list, so they are counted first to size the array.
    for (const ast_member* m = t->members; m; m = m->next) ++n;
    ir_node** items = static_cast<ir_node**>(pool_alloc(s->scratch, (n ? n : 1) * sizeof(ir_node*)));
    if (!items) return nullptr;
    uint32_t i = 0;
    for (ast_member* m = t->members; m; m = m->next, ++i) {
      ast_node* e = lower_member_select(s, l, m);
      items[i] = e ? lower_load(s, e) : nullptr;
      if (!items[i]) return nullptr;
    }
    return ir_new_struct_constructor(s->ir, s->block, n, items);
  }
  // A sampler or image of a uniform split by opaque class lives in the
  // sampler or image part, not where the data part's layout would put it.
  ast_symbol* root = ast_expr_variable_symbol(l);
  bool sampler = ast_type_is_sampler(t), image = ast_type_is_image(t);
  if (root && root->split[0] && ((sampler && root->split[1]) || (image && root->split[2]))) {
    ir_node* unit = lower_opaque_address(s, l, root->split[sampler ? 1 : 2]);
    // The two kinds part here: a sampler's address still goes through a load, while an image is
    // represented by the address itself.
    return unit && sampler ? lower_load_value(s, l, t, unit) : unit;
  }
  ir_node* a = lower_expression(l, s, LOWER_ADDRESS);
  // An image's value is its unit: the address itself, which the address
  // passes turn into the unit number. Reading memory there would be wrong.
  if (a && ast_type_is_image(t) && ast_find_variable_ref(l)) return a;
  return a ? lower_load_value(s, l, t, a) : nullptr;
}

// Follows first operands back to the allocation an address was derived from, or gives null when
// the chain ends elsewhere.
static ir_node* alloca_root(ir_node* a) {
  while (a && a->opcode != IR_OP_ALLOCA) a = ir_node_operand_count(a) ? ir_node_operand(a, 0) : nullptr;
  return a;
}

// The buffer a uniform block member is read from. The addresses inside a
// block are plain offsets, so the element of an array of blocks is chosen
// here: the block index is added to the block's buffer.
static ir_node* uniform_block_buffer(lower_state* s, ast_node* l, ir_symbol* sym) {
  ir_type p32 = ir_type_make_pointer(IR_SIZE_32, IR_SPACE_UNIFORM);
  ir_node* buffer = ir_build_buffer_of(s->ir, s->block, p32, sym);
  ast_node* n = l;
  while (n && !(ast_node_kind_of(n) == AST_BINARY && n->op == OP_INDEX && n->type &&
                n->type->kind == TYPE_INTERFACE_BLOCK) && n->child_count)
    n = n->children[0];
  // The walk also stops at a leaf. If no index yields a block, the variable is a single block and
  // its buffer is used unchanged.
  if (!buffer || !n || ast_node_kind_of(n) != AST_BINARY || n->op != OP_INDEX) return buffer;
  ir_node* k = lower_expression(n->children[1], s, LOWER_VALUE);
  if (k && ir_type_size_class(k->type) < IR_SIZE_32)
    k = ir_build_op1(s->ir, s->block, n->children[1]->type->is_unsigned ? IR_OP_ZEXT : IR_OP_SEXT, IR_TYPE_INT32, k);
  // The index is added without scaling, because it counts buffers and not bytes: for blocks[2].m
  // the result is the buffer of the block plus 2.
  ir_node* offset = k ? ir_build_op1(s->ir, s->block, IR_OP_BITCAST, p32, k) : nullptr;
  return offset ? ir_build_op2(s->ir, s->block, IR_OP_ADD, p32, buffer, offset) : nullptr;
}

// Picks the way to read by the variable's class and the address space. The order of the tests
// matters: split addresses first, then tile storage, then inputs and outputs, then values that are
// addresses themselves, and ordinary memory last.
ir_node* lower_load_value(lower_state* s, ast_node* l, const ast_type* t, ir_node* a) {
  ir_type ty = lower_ir_type(t);
  if (!ty) return nullptr;
  if (a->opcode == IR_OP_BUILTIN_CONSTRUCTOR) {
    uint32_t n = ir_node_operand_count(a);
    ir_node* lanes[16];
    // Sixteen is the most lanes a swizzle map can describe, so longer address lists are refused.
    if (n > 16) return nullptr;
    // Each component is read by the rules of the memory it lies in.
    ast_type* scalar = type_store_get(s->types, t->kind, 1, t->precision, t->is_unsigned);
    if (!scalar) return nullptr;
    for (uint32_t i = 0; i < n; ++i) {
      ir_node* at = ir_node_operand(a, i);
      ir_node* v = lower_load_value(s, l, scalar, at);
      uint8_t map[16];
      memset(map, 255, 16);
      // Moves the scalar into its final position: for i = 2 the map is 255, 255, 0, with the rest
      // 255.
      map[i] = 0;
      uint64_t lo = 0, hi = 0;
      ir_swizzle_pack(map, &lo, &hi);
      lanes[i] = v ? ir_build_swizzle(s->ir, s->block, ty, lo, hi, v) : nullptr;
      if (!lanes[i]) return nullptr;
    }
    uint8_t map[16];
    memset(map, 255, 16);
    // The parts already sit in their own lanes, so lane i is taken from operand i: 0, 1, 2 for
    // three components.
    for (uint32_t i = 0; i < n; ++i) map[i] = uint8_t(i);
    uint64_t lo = 0, hi = 0;
    ir_swizzle_pack(map, &lo, &hi);
    return ir_build_vector_combine(s->ir, s->block, ty, lo, hi, n, lanes);
  }
  // An address that comes from a local allocation is plain memory whatever the class of the
  // variable, so class 0 sends it past the special cases to the ordinary load.
  uint32_t c = alloca_root(a) ? 0 : ast_lvalue_class(l);
  if (c == 20 || c == 25) {
    // Pixel local storage lives in the tile buffer, not in memory.
    ast_symbol* root = ast_expr_variable_symbol(l);
    uint32_t storage = root ? qual_get(&root->qualifiers, QF_STORAGE) : 0;
    // The same two classes also hold variables that are not in tile storage, so the storage
    // qualifier decides; which qualifiers count differs between class 25 and class 20.
    bool local = c == 25 ? (storage == STORAGE_PIXEL_LOCAL || storage == STORAGE_PIXEL_LOCAL_IN)
                         : (storage == STORAGE_PIXEL_LOCAL_OUT || storage == STORAGE_PIXEL_LOCAL);
    if (local) return lower_local_storage_load(s, l, t);
  }
  if (c == 18 || c == 25 || (c >= 5 && c <= 8) || c == 16) {
    // Inputs, outputs and built-in inputs are read through the
    // stage-specific loads of the special-variable lowering.
    if (c == 16 || (c >= 5 && c <= 8)) {
      ir_node* vertex = nullptr;
      if (c != 16 && !(vertex = lower_vertex_index(s, l, c))) return nullptr;
      uint32_t op = vertex ? IR_OP_FLOAD_EI : IR_OP_FLOAD;
      if (t->kind == TYPE_INT)
        op = t->is_unsigned ? (vertex ? IR_OP_ULOAD_EI : IR_OP_ULOAD) : (vertex ? IR_OP_SLOAD_EI : IR_OP_SLOAD);
      // The counterpart of the widening in lower_store_value: narrow integers are loaded as 32
      // bits and then truncated to the type asked for.
      bool narrow = t->kind == TYPE_INT && t->precision <= PRECISION_MEDIUMP && ir_type_size_class(ty) < IR_SIZE_32;
      ir_type at = narrow ? ir_type_with_size(ty, IR_SIZE_32) : ty;
      ir_node* v = vertex ? ir_build_op2_alt(s->ir, s->block, op, at, a, vertex) : ir_build_op1(s->ir, s->block, op, at, a);
      return v && narrow ? ir_build_op1(s->ir, s->block, IR_OP_ITRUNC, ty, v) : v;
    }
    if (c == 25) return lower_builtin_input_variable(s, l, t, a);
    if (c == 18) return lower_input_load(s, l, t, a);
    return nullptr;
  }
  if (c == 21) {
    // For class 21 the address is the value: it is reinterpreted as an integer and cut to the
    // type's width, and no memory is read.
    ir_node* i = ir_build_op1(s->ir, s->block, IR_OP_BITCAST,
                              ir_type_make(IR_KIND_INT, ir_type_size_class(a->type), 1), a);
    return i ? ir_build_op1(s->ir, s->block, IR_OP_ITRUNC, ir_type_with_lanes(ty, 1), i) : nullptr;
  }
  // A sampler is likewise its address, taken as a 16-bit integer.
  if (ir_type_address_space(a->type) == IR_SPACE_SAMPLER)
    return ir_build_op1(s->ir, s->block, IR_OP_BITCAST, ir_type_make(IR_KIND_INT, IR_SIZE_16, 1), a);
  // The variable's own type is looked at, with its arrays peeled off, because the type of the
  // member being read doesn't tell whether it lies in a block.
  ast_symbol* var = ast_expr_variable_symbol(l);
  const ast_type* vt = var ? var->type : nullptr;
  while (vt && is_array_type(vt)) vt = vt->element;
  bool in_block = vt && vt->kind == TYPE_INTERFACE_BLOCK;
  // Bools in memory that the application fills hold any nonzero value for
  // true: they are read as integers and tested, never taken as lane masks.
  bool filled = in_block || ir_type_address_space(a->type) == IR_SPACE_UNIFORM;
  ir_type u = (filled && ir_type_kind(ty) == IR_KIND_BOOL) ? ir_type_with_kind(ty, IR_KIND_INT) : ty;
  ir_node* v;
  // Blocks of kind 1 are read with the buffer and the offset inside it as separate operands. Other
  // blocks hold full addresses and use the ordinary load.
  if (in_block && vt->block_kind == 1) {
    ir_symbol* sym = lower_ir_symbol_of(s, var);
    if (!sym) return nullptr;
    ir_node* buffer = uniform_block_buffer(s, l, sym);
    v = buffer ? ir_build_op2(s->ir, s->block, IR_OP_LD_UNIFORM, u, buffer, a) : nullptr;
  } else {
    uint32_t op = (t->access & 2) ? IR_OP_VOLATILE_LOAD : IR_OP_LOAD;
    v = ir_build_load(s->ir, s->block, op, u, lower_store_alignment(u, a->type), a);
  }
  // The types differ just for bools read as integers above; the test turns a stored 2 into true.
  if (v && u != ty) v = ir_build_op1(s->ir, s->block, IR_OP_ITOB, ty, v);
  return v;
}

// Finds entry (binding + k) in the stage's table of storage buffers. Depending on want_address it
// loads the 64-bit address at the start of the entry or the 32-bit word 8 bytes into it. Returns
// null when the module has no such table.
ir_node* lower_ssbo_descriptor(lower_state* s, ir_symbol* symbol, uint32_t k, uint32_t want_address) {
  static const char* const names[8] = {nullptr, "gl_vorn_SSBOVertex", "gl_vorn_SSBOFragment", nullptr,
                                       "gl_vorn_SSBOCompute", "gl_vorn_SSBOTessCtrl", "gl_vorn_SSBOTessEval",
                                       "gl_vorn_SSBOGeometry"};
  uint32_t stage = s->unit ? s->unit->stage : 4;
  // Stages without a name of their own, and code lowered without a unit, use the compute table.
  const char* name = stage < 8 && names[stage] ? names[stage] : "gl_vorn_SSBOCompute";
  ir_symbol* table = ir_module_find_symbol(s->ir, name, IR_SPACE_UNIFORM);
  if (!table) return nullptr;
  ir_block* b = s->block;
  // The address of the block's symbol is used as a number here: it is the binding, not a place in
  // memory.
  ir_node* binding = ir_build_addr_of(s->ir, b, ir_type_make_pointer(IR_SIZE_32, IR_SPACE_SSBO), symbol);
  ir_node* d = binding ? ir_build_op1(s->ir, b, IR_OP_BITCAST, IR_TYPE_INT32, binding) : nullptr;
  if (d && k) {
    uint32_t kk = k;
    ir_node* kn = ir_build_constant_u32(s->ir, b, IR_TYPE_INT32, 1, &kk);
    d = kn ? ir_build_op2(s->ir, b, IR_OP_ADD, IR_TYPE_INT32, d, kn) : nullptr;
  }
  // Entries are 16 bytes apart. Binding 3 with k = 1 is entry 4, at byte 64, so its address is
  // read at 64 and its other word at 72.
  uint32_t sixteen = 16;
  ir_node* scale = d ? ir_build_constant_u32(s->ir, b, IR_TYPE_INT32, 1, &sixteen) : nullptr;
  ir_node* e = scale ? ir_build_op2(s->ir, b, IR_OP_MUL, IR_TYPE_INT32, d, scale) : nullptr;
  ir_type p32 = ir_type_make_pointer(IR_SIZE_32, IR_SPACE_UNIFORM);
  ir_node* base = e ? ir_build_addr_of(s->ir, b, p32, table) : nullptr;
  ir_node* offset = base ? ir_build_op1(s->ir, b, IR_OP_BITCAST, p32, e) : nullptr;
  ir_node* p = offset ? ir_build_op2(s->ir, b, IR_OP_ADD, p32, base, offset) : nullptr;
  if (!p) return nullptr;
  if (want_address)
    return ir_build_load(s->ir, b, IR_OP_LOAD, ir_type_make_pointer(IR_SIZE_64, IR_SPACE_GLOBAL), 1, p);
  uint32_t eight = 8;
  ir_node* c8 = ir_build_constant_u32(s->ir, b, p32, 1, &eight);
  ir_node* q = c8 ? ir_build_op2(s->ir, b, IR_OP_ADD, p32, p, c8) : nullptr;
  return q ? ir_build_load(s->ir, b, IR_OP_LOAD, IR_TYPE_INT32, 1, q) : nullptr;
}

ast_node* lower_member_select(lower_state* s, ast_node* base, ast_member* m) {
  ast_node* n = ast_new_unary(s->ast_pool, OP_MEMBER, base);
  if (!n) return nullptr;
  // The member pointer in payload word 0 is what ast_lvalue_layout_word reads back to find the
  // packing and matrix order.
  n->payload[0] = reinterpret_cast<uintptr_t>(m);
  n->type = m->type;
  n->position = base->position;
  return n;
}
