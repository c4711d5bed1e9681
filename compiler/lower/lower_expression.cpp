// Expressions into IR: memo per mode, the variable-value cache, the
// operand buffer, and the shapes that are rewritten, routed through memory
// or expanded into control flow before one node is dispatched.
#include <string.h>

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "ir/ir_builder.h"
#include "lower/lower.h"
#include "lower/lower_builtin.h"

namespace {

// Returns the symbol behind a leaf node. The two leaf kinds keep it in different payload words,
// and other kinds give null, which lower_expression takes to mean that the per-symbol value cache
// does not apply.
ast_symbol* node_symbol(const ast_node* n) {
  uint32_t k = ast_node_kind_of(n);
  if (k == AST_SLOT) return reinterpret_cast<ast_symbol*>(uintptr_t(n->payload[1]));
  if (k == AST_VARIABLE_REF) return reinterpret_cast<ast_symbol*>(uintptr_t(n->payload[0]));
  return nullptr;
}

bool is_slot(const ast_node* n) { return ast_node_kind_of(n) == AST_SLOT; }

// Relies on the type kinds from TYPE_FLOAT to TYPE_BOOL being contiguous in the enum. The lane
// count is not tested, so scalars pass as well as vectors.
bool is_vector_type(const ast_type* t) { return t && t->kind >= TYPE_FLOAT && t->kind <= TYPE_BOOL; }
bool is_array_type(const ast_type* t) { return t && (t->kind == TYPE_ARRAY || t->kind == TYPE_UNRESOLVED_ARRAY); }
bool is_matrix_type(const ast_type* t) { return t && t->kind == TYPE_MATRIX; }

// Callers must test the flag before using the result: a non-constant index also returns 0, which
// is a valid index. A null node counts as non-constant.
int64_t constant_index(const ast_node* n, bool* is_constant) {
  *is_constant = n && ast_node_kind_of(n) == AST_CONSTANT;
  return *is_constant ? int64_t(n->payload[0]) : 0;
}

// Null means that nothing is recorded under the key, so the same lookup serves as the "already
// lowered?" test for nodes and for symbols.
ir_node* memo_get(ptr_map* m, const void* key) {
  void* v = nullptr;
  return ptr_map_find(m, key, &v) ? static_cast<ir_node*>(v) : nullptr;
}

// Builds a swizzle whose lane i reads lane lanes[i] of the operand. The map has 16 entries, so
// count must not exceed 16, and 255 marks a lane that reads nothing. Callers may pass 255 entries
// themselves to leave gaps, as combine_append does.
ast_node* new_swizzle(lower_state* s, ast_node* operand, const uint8_t* lanes, uint32_t count, ast_type* type) {
  ast_node* n = ast_new_unary(s->ast_pool, OP_SWIZZLE, operand);
  if (!n) return nullptr;
  uint8_t* map = ast_node_lanes(n);
  memset(map, 255, 16);
  for (uint32_t i = 0; i < count; ++i) map[i] = lanes[i];
  n->type = type;
  n->position = operand->position;
  return n;
}

// Keeps the kind, precision and signedness of t and changes just the lane count.
ast_type* component_type(lower_state* s, const ast_type* t, uint32_t lanes) {
  return type_store_get(s->types, t->kind, lanes, t->precision, t->is_unsigned);
}

ir_node* spill_and_index(lower_state* s, ast_node* node, ast_node* base, ir_node* base_value);

}  // namespace

// The value is stored as a 64-bit word, so constant_index reads a negative value back unchanged.
ast_node* lower_new_int_constant(lower_state* s, int64_t value) {
  ast_node* n = ast_new_constant(s->ast_pool, 1);
  if (!n) return nullptr;
  n->type = type_store_get(s->types, TYPE_INT, 1, PRECISION_HIGHP, 0);
  n->payload[0] = uint64_t(value);
  return n;
}

// Any nonzero value is normalised to 1. The precision comes from the caller so that the constant
// can match the type it is assigned to.
ast_node* lower_new_bool_constant(lower_state* s, uint32_t value, int32_t precision) {
  ast_node* n = ast_new_constant(s->ast_pool, 1);
  if (!n) return nullptr;
  n->type = type_store_get(s->types, TYPE_BOOL, 1, precision, 0);
  n->payload[0] = value ? 1 : 0;
  return n;
}

// Lowers the children into s->operands, where lower_dispatch_memo expects them. The mode applies
// to the first child alone, and the others are lowered as values. A null child becomes a null
// operand, while a child that fails to lower fails the whole call.
int lower_operands(ast_node* node, lower_state* s, uint32_t mode) {
  uint32_t n = node->child_count;
  if (n > s->operand_capacity) {
    // Capacity grows by doubling: a buffer of 8 facing 20 children becomes 32. The old contents
    // are not copied, because the final loop rewrites the whole buffer.
    uint32_t capacity = s->operand_capacity;
    while (capacity < n) capacity *= 2;
    ir_node** grown = static_cast<ir_node**>(pool_alloc(s->scratch, uint64_t(capacity) * sizeof(ir_node*)));
    if (!grown) return 0;
    s->operands = grown;
    s->operand_capacity = capacity;
  }
  // The children go through the buffer, which nested lowerings reuse, so
  // collect them aside first.
  ir_node* local[8];
  ir_node** values = local;
  if (n > 8) {
    values = static_cast<ir_node**>(pool_alloc(s->scratch, uint64_t(n) * sizeof(ir_node*)));
    if (!values) return 0;
  }
  for (uint32_t i = 0; i < n; ++i) {
    values[i] = node->children[i] ? lower_expression(node->children[i], s, i == 0 ? mode : LOWER_VALUE) : nullptr;
    if (node->children[i] && !values[i]) return 0;
  }
  // The capacity is read again here because a nested lowering may have replaced the buffer with a
  // larger one. Entries past the last child are nulled so that operands of an earlier node cannot
  // be taken for this one's.
  for (uint32_t i = 0; i < s->operand_capacity; ++i) s->operands[i] = i < n ? values[i] : nullptr;
  return 1;
}

// The operand buffer is shared, so nothing else may be lowered between filling it and building the
// node from it.
static ir_node* dispatch(ast_node* node, lower_state* s, uint32_t mode) {
  if (!lower_operands(node, s, mode)) return nullptr;
  return lower_dispatch_memo(s, node);
}

// Copies the chain of first children down to the node that names the storage. That last node is
// shared with the l-value, not cloned. For a swizzle over a matrix column m[i], the swizzle is new
// and m[i] is the original node. Both outputs receive the same top node, which is the l-value
// itself when the walk stops at once.
int lower_clone_lvalue_as_rvalue(ast_node* lvalue, ast_node** root, ast_node** copy, mem_pool* pool) {
  ast_node* top = nullptr;
  ast_node* parent = nullptr;
  ast_node* n = lvalue;
  while (n) {
    uint32_t k = ast_node_kind_of(n);
    bool stop = k == AST_VARIABLE_REF || k == AST_SLOT || (k == AST_UNARY && n->op == OP_MEMBER) ||
                (k == AST_BINARY && n->op == OP_INDEX && n->child_count == 2 && n->children[0] &&
                 (is_matrix_type(n->children[0]->type) || is_array_type(n->children[0]->type))) ||
                n->child_count == 0;
    ast_node* c = n;
    if (!stop) {
      c = ast_node_clone(pool, n);
      if (!c) return 0;
      // Op 60 goes straight to dispatch in lower_node, whereas OP_INDEX would enter lower_index
      // again, which may rewrite the node in place.
      if (k == AST_BINARY && n->op == OP_INDEX) c->op = 60;
    }
    if (parent) parent->children[0] = c;
    else top = c;
    if (stop) break;
    parent = c;
    n = n->children[0];
  }
  *root = top;
  *copy = top;
  return 1;
}

// Expands the operation into an assignment of "copy op 1" to the l-value. Ops 6 and 7 use binary
// op 12, and 8 and 9 use 13. Ops 6 and 8 yield the newly computed value, while 7 and 9 yield the
// value read before the store.
static ir_node* lower_increment(ast_node* node, lower_state* s) {
  ast_node* root = nullptr;
  ast_node* copy = nullptr;
  if (!lower_clone_lvalue_as_rvalue(node->children[0], &root, &copy, s->ast_pool)) return nullptr;
  const ast_type* t = node->children[0]->type;
  // A vector size of 0 stands for a scalar, which still needs one lane in the constant.
  uint32_t lanes = t->dims.vector_size ? t->dims.vector_size : 1;
  ast_node* one = ast_new_constant(s->ast_pool, lanes);
  if (!one) return nullptr;
  one->type = node->children[0]->type;
  one->position = node->position;
  for (uint32_t i = 0; i < lanes; ++i) {
    // Float constants are held as 8-byte doubles whatever their precision, so the bits of 1.0 are
    // copied in. The other kinds hold the plain integer.
    if (t->kind == TYPE_FLOAT) {
      double d = 1.0;
      memcpy(&one->payload[i], &d, 8);
    } else {
      one->payload[i] = 1;
    }
  }
  uint32_t op = (node->op == 6 || node->op == 7) ? 12 : 13;
  ast_node* sum = ast_new_binary(s->ast_pool, copy, op, one);
  if (!sum) return nullptr;
  sum->type = node->type;
  sum->position = node->position;
  if (!lower_assign(s, node->children[0], sum)) return nullptr;
  // The value computed for the assignment is taken from the memo where there is one, so the sum is
  // not emitted twice.
  ir_node* value = memo_get(&s->value_memo, sum);
  if (!value) value = lower_expression(sum, s, LOWER_VALUE);
  if (!value) return nullptr;
  if (node->op == 6 || node->op == 8) return value;
  // The old value has to come from the memo, recorded while the sum was lowered. Lowering the copy
  // again at this point could read the variable after the store.
  return memo_get(&s->value_memo, copy);
}

// Walks down swizzles, conversions and vector indexes of an l-value,
// lowering the index expressions, to the node whose address is wanted.
static ir_node* lower_address_through_lanes(ast_node* n, lower_state* s) {
  for (;;) {
    uint32_t k = ast_node_kind_of(n);
    if (k == AST_UNARY && n->op == OP_SWIZZLE) {
      n = n->children[0];
    } else if (k == AST_CONVERSION) {
      n = n->children[0];
    } else if (k == AST_BINARY && (n->op == OP_INDEX || n->op == 60) && is_vector_type(n->children[0]->type) &&
               !is_matrix_type(n->children[0]->type)) {
      // The index value is not returned. Lowering it here leaves it in the value memo under its
      // own node.
      if (!lower_expression(n->children[1], s, LOWER_VALUE)) return nullptr;
      n = n->children[0];
    } else {
      // The result is the address of the whole object under the lanes, not of one component.
      // Callers that want a component add the lane offset themselves, as lower_atomic does.
      return lower_expression(n, s, LOWER_ADDRESS);
    }
  }
}

// The order of the cases matters. Per-vertex arrays and arrays of blocks are taken out first,
// because their index does not become ordinary address arithmetic. Matrix bases come next, then
// the remaining addresses, then array elements read as values, and a plain vector is what is left.
static ir_node* lower_index(ast_node* node, lower_state* s, uint32_t mode) {
  ast_node* base = node->children[0];
  ast_node* index = node->children[1];
  const ast_type* bt = base->type;
  bool k_const = false;
  int64_t k = constant_index(index, &k_const);
  // The vertex of a per-vertex array is chosen by the load or store.
  if (mode == LOWER_ADDRESS && ast_node_kind_of(base) == AST_VARIABLE_REF &&
      ast_is_per_vertex_array(s, ast_expr_variable_symbol(base)))
    return lower_expression(index, s, LOWER_VALUE) ? lower_expression(base, s, LOWER_ADDRESS) : nullptr;
  if (node->type && node->type->kind == TYPE_INTERFACE_BLOCK && node->type->block_kind == 2 && k_const) {
    // The element number travels in the state, not as an argument, and has to be back at 0 once
    // the access is lowered. While it is nonzero, lower_expression does not enter the block in the
    // value cache, which is keyed by symbol and could not tell element 2 from element 3.
    s->ssbo_element = uint32_t(k);
    ir_node* r = mode == LOWER_ADDRESS ? lower_expression(base, s, LOWER_ADDRESS) : lower_load(s, node);
    s->ssbo_element = 0;
    return r;
  }
  if (is_matrix_type(bt) && ast_node_kind_of(base) != AST_CONSTRUCTOR) {
    // A column of an element of a local array is read through the array's
    // memory too: its value would be loaded column by column, each column
    // again through this matrix, without end.
    bool rooted = ast_lvalue_base_symbol(node) != nullptr || is_slot(base) || node_symbol(base) ||
                  ast_find_variable_ref(base) != nullptr;
    // A matrix that lives in memory is addressed, so one column can be reached without loading the
    // rest. One that is a pure computed value has no address and is lowered as a value.
    ir_node* b = lower_expression(base, s, rooted ? LOWER_ADDRESS : LOWER_VALUE);
    ir_node* i = b ? lower_expression(index, s, LOWER_VALUE) : nullptr;
    if (!i) return nullptr;
    // A constant index is passed as the number k with a null index node, and a run-time index as
    // the node. The last argument tells whether the caller wants the address or the value.
    return lower_block_element_address(s, base, b, k_const ? nullptr : i, k, mode == LOWER_ADDRESS);
  }
  if (mode == LOWER_ADDRESS) {
    if (is_array_type(bt)) return dispatch(node, s, LOWER_ADDRESS);
    // In a row-major matrix the components of a column are not adjacent, so a run-time row cannot
    // be added to a column address as a lane offset. The matrix, column and row are handed over
    // separately to compute the element's address in one go.
    if (!k_const && ast_node_kind_of(base) == AST_BINARY && base->op == OP_INDEX && base->child_count == 2 &&
        is_matrix_type(base->children[0]->type) && (ast_lvalue_layout_word(base->children[0]) & QUAL_ROW_MAJOR))
      return lower_row_major_element_address(s, base->children[0], base->children[1], index);
    if (!lower_address_through_lanes(base, s)) return nullptr;
    return dispatch(node, s, LOWER_ADDRESS);
  }
  if (is_array_type(bt) || is_matrix_type(bt)) {
    // A slot is not looked up in the memo, since its temporary can be assigned again after a value
    // was recorded.
    ir_node* memo = is_slot(base) ? nullptr : memo_get(&s->value_memo, base);
    if (memo && k_const) {
      if (!lower_expression(index, s, LOWER_VALUE)) return nullptr;
      // A base that is already lowered gives up its element directly, with no load. The unsigned
      // comparison rejects negative indexes too: -1 becomes the largest 64-bit value. Out of range
      // means failure.
      return uint64_t(k) < ir_node_operand_count(memo) ? ir_node_operand(memo, uint32_t(k)) : nullptr;
    }
    ast_node* root = ast_find_variable_ref(node);
    if (root) {
      // With a variable underneath, the element is read from memory. The address and index are
      // lowered first so that both are memoized by the time lower_load handles the node.
      if (!lower_expression(base, s, LOWER_ADDRESS) || !lower_expression(index, s, LOWER_VALUE)) return nullptr;
      return lower_load(s, node);
    }
    ir_node* b = lower_expression(base, s, LOWER_VALUE);
    ir_node* i = b ? lower_expression(index, s, LOWER_VALUE) : nullptr;
    if (!i) return nullptr;
    // A constructor carries its elements as operands, so a constant index can pick one without
    // going through memory. An index of -1 is left to the spill below.
    if (k_const && k != -1 &&
        (b->opcode == IR_OP_BUILTIN_CONSTRUCTOR || b->opcode == IR_OP_STRUCT_CONSTRUCTOR))
      return uint64_t(k) < ir_node_operand_count(b) ? ir_node_operand(b, uint32_t(k)) : nullptr;
    return spill_and_index(s, node, base, b);
  }
  // A vector.
  if (!lower_operands(node, s, LOWER_VALUE)) return nullptr;
  // The operands are already in the buffer, so the node can be rewritten in place and dispatched
  // without lowering its children again. A constant index turns it into a one-lane swizzle: index
  // 2 gives a map of 2 followed by 255s. Dropping child_count to 1 removes the index from the
  // tree.
  if (k_const) {
    ast_node_set_kind(node, AST_UNARY);
    node->op = OP_SWIZZLE;
    uint8_t* map = ast_node_lanes(node);
    memset(map, 255, 16);
    map[0] = uint8_t(k);
    node->child_count = 1;
  } else {
    // Marks the node as an index into a vector that is already settled: lower_node dispatches op
    // 60 directly, and lower_address_through_lanes accepts it like OP_INDEX.
    node->op = 60;
  }
  return lower_dispatch_memo(s, node);
}

namespace {

// Gives a computed array or matrix a place in memory so that it can be indexed: the base is stored
// in a temporary and the node is lowered again with that temporary as its base. The already
// lowered base value passed as the last argument is not used.
ir_node* spill_and_index(lower_state* s, ast_node* node, ast_node* base, ir_node*) {
  // The number after the name is its length without the terminator, so the two must change
  // together. The other temporaries follow the same rule.
  ast_symbol* t = lower_new_temporary(s, "%matrix_spill_temp", 18, base->type);
  if (!t) return nullptr;
  ast_node* slot = lower_new_slot(s, t, base->type, 0);
  if (!slot) return nullptr;
  slot->position = node->position;
  if (!lower_assign(s, slot, base)) return nullptr;
  // This edit to the tree is permanent. Any later lowering of the node also indexes the temporary.
  node->children[0] = slot;
  return lower_expression(node, s, LOWER_VALUE);
}

}  // namespace

// Turns the logical operator into branches. lower_condition receives the whole node and jumps to t
// or f, each of which stores its constant in a temporary, and the join block reads it back. The
// result passes through memory, so no merge node has to be built here.
static ir_node* lower_and_or(ast_node* node, lower_state* s) {
  ir_block* t = ir_build_block(s->ir, s->function);
  ir_block* f = ir_build_block(s->ir, s->function);
  ir_block* j = ir_build_block(s->ir, s->function);
  if (!t || !f || !j) return nullptr;
  ast_symbol* tmp = lower_new_temporary(s, "%and_or_tmp", 11, node->type);
  ast_node* slot = tmp ? lower_new_slot(s, tmp, node->type, 0) : nullptr;
  if (!slot || !lower_condition(node, s, t, f)) return nullptr;
  int32_t p = node->type->precision;
  lower_set_block(t, s);
  ast_node* yes = lower_new_bool_constant(s, 1, p);
  if (!yes || !lower_assign(s, slot, yes) || !lower_jump(s, j)) return nullptr;
  lower_set_block(f, s);
  ast_node* no = lower_new_bool_constant(s, 0, p);
  if (!no || !lower_assign(s, slot, no) || !lower_jump(s, j)) return nullptr;
  // The join has to be current before the load, so that the read follows whichever store was
  // executed.
  lower_set_block(j, s);
  return lower_load(s, slot);
}

// Each side is lowered inside its own block, so just the chosen one runs. Both sides store into
// one temporary that is read after the join. A void conditional has nothing to store and gets no
// temporary.
static ir_node* lower_conditional(ast_node* node, lower_state* s, uint32_t mode) {
  ir_block* t = ir_build_block(s->ir, s->function);
  ir_block* f = ir_build_block(s->ir, s->function);
  ir_block* j = ir_build_block(s->ir, s->function);
  if (!t || !f || !j) return nullptr;
  bool is_void = !node->type || node->type->kind == TYPE_VOID;
  ast_node* slot = nullptr;
  if (!is_void) {
    ast_symbol* tmp = lower_new_temporary(s, "%ternary_tmp", 12, node->type);
    slot = tmp ? lower_new_slot(s, tmp, node->type, 0) : nullptr;
    if (!slot) return nullptr;
  }
  if (!lower_condition(node->children[0], s, t, f)) return nullptr;
  for (int side = 1; side <= 2; ++side) {
    lower_set_block(side == 1 ? t : f, s);
    ast_node* e = node->children[side];
    if (is_void) {
      // In a void conditional a side may be absent, and its block then holds nothing but the jump
      // to the join.
      if (e && !lower_expression(e, s, LOWER_VALUE)) return nullptr;
    } else if (!lower_assign(s, slot, e)) {
      return nullptr;
    }
    if (!lower_jump(s, j)) return nullptr;
  }
  lower_set_block(j, s);
  // A void expression has no value, but null would be read as failure by lower_expression, so an
  // undefined value stands in as the result.
  if (is_void) return ir_build_nullary(s->ir, s->block, IR_OP_UNDEF, IR_TYPE_INT32);
  // This is the address of the temporary, not of the operand that was chosen. Writing through it
  // does not reach either side.
  if (mode == LOWER_ADDRESS) return lower_expression(slot, s, LOWER_ADDRESS);
  return lower_load(s, slot);
}

// Out parameters of the built-ins that return through them get
// temporaries, written back after the call.
static ir_node* lower_builtin_with_out(ast_node* node, lower_state* s, uint32_t mode) {
  // A null entry in replaced marks an argument that was left alone, which is how the write-back
  // loop tells them apart.
  ast_node* replaced[8] = {};
  ast_node* slots[8] = {};
  // frexp and the carry/borrow/extended forms: the out arguments are last.
  uint32_t first_out = node->op == 221 ? 1 : 2;
  uint32_t n = node->child_count < 8 ? node->child_count : 8;
  for (uint32_t i = first_out; i < n; ++i) {
    if (node->op == 222) break;  // ldexp has no out parameter
    ast_node* a = node->children[i];
    ast_symbol* t = lower_new_temporary(s, "%out_param_tmp", 14, a->type);
    ast_node* slot = t ? lower_new_slot(s, t, a->type, 0) : nullptr;
    if (!slot) return nullptr;
    slot->position = a->position;
    replaced[i] = a;
    slots[i] = slot;
    // The call keeps the slot as its argument afterwards. The original l-value survives in
    // replaced for the write-back.
    node->children[i] = slot;
  }
  ir_node* r = dispatch(node, s, mode);
  if (!r) return nullptr;
  // The call has just written the temporaries, so values cached per symbol may be out of date.
  // Clearing must come before the write-back, which reads those temporaries.
  ptr_map_clear(&s->value_cache);
  // Results are written back in argument order, so if two arguments name the same variable, the
  // later one is stored last.
  for (uint32_t i = 0; i < n; ++i)
    if (replaced[i] && !lower_assign(s, replaced[i], slots[i])) return nullptr;
  return r;
}

// ---- constructors ----

static ast_node* convert_scalar(lower_state* s, const ast_type* target, ast_node* e) {
  // Vectors are handled as well as scalars: the lane count of e is kept, and its kind, precision
  // and signedness are taken from target. A three-lane int with a float target becomes a
  // three-lane float. When nothing differs, e itself is returned, so callers may not assume a
  // fresh node.
  const ast_type* t = e->type;
  if (t == target || (t->kind == target->kind && t->precision == target->precision &&
                      t->is_unsigned == target->is_unsigned))
    return e;
  ast_type* to = type_store_get(s->types, target->kind, t->dims.vector_size ? t->dims.vector_size : 1,
                                target->precision, target->is_unsigned);
  if (!to) return nullptr;
  ast_node* c = ast_new_conversion(s->ast_pool, OP_CONVERSION, e, to);
  if (!c) return nullptr;
  c->type = to;
  c->position = e->position;
  return c;
}

// Extracts up to *count consecutive components of e, starting at first, with matrices read column
// by column. On return *count holds how many were really taken. Pieces of a matrix are converted
// to target on the way, while a vector keeps its own type and is left for the caller to convert.
static ast_node* take_components(lower_state* s, uint32_t* count, uint32_t first, ast_node* e,
                                 const ast_type* target) {
  const ast_type* t = e->type;
  uint64_t total = ast_type_component_count(t);
  // The subtraction is unsigned, so first must not be past the end of e.
  if (*count > total - first) *count = uint32_t(total - first);
  if (is_matrix_type(t)) {
    uint32_t rows = ast_type_rows(t);
    ast_node* combine = ast_new_vector_combine(s->ast_pool, 0);
    if (!combine) return nullptr;
    combine->type = component_type(s, target, *count);
    combine->position = e->position;
    memset(ast_node_lanes(combine), 255, 16);
    uint32_t gathered = 0;
    ast_node* only = nullptr;
    while (gathered < *count) {
      // With 3 rows, first 4 and a count of 4, the first round starts at column 1, row 1 and gets
      // 2 components. The second starts at component 6, which is column 2, row 0, and gets the
      // other 2.
      uint32_t column = (first + gathered) / rows, row = (first + gathered) % rows;
      ast_node* col = ast_new_index(s->ast_pool, e, lower_new_int_constant(s, column), t->element);
      if (!col) return nullptr;
      col->position = e->position;
      uint32_t want = *count - gathered;
      // The recursive call works on one column, a vector, and lowers want to what is left of that
      // column below row.
      ast_node* piece = take_components(s, &want, row, col, target);
      if (!piece) return nullptr;
      piece = convert_scalar(s, target, piece);
      if (!piece) return nullptr;
      // The combine's map names, for each lane, the operand that supplies it, and the operand
      // supplies its lane of the same number. The index is read before the append so that it
      // matches the new child's position.
      uint32_t operand = combine->child_count;
      if (!ast_node_append_child(s->log, combine, piece, s->ast_pool)) return nullptr;
      uint8_t* map = ast_node_lanes(combine);
      for (uint32_t k = 0; k < want; ++k) map[gathered + k] = uint8_t(operand);
      // A piece that does not start at lane 0 has to be shifted into place. For two components
      // landing in lanes 2 and 3, the swizzle map is 255, 255, 0, 1. A first piece that is used
      // whole is already in position.
      if (want != ast_type_vector_size(piece->type) || gathered) {
        // lanes of the combine read the piece's components in order
        uint8_t lanes[16];
        memset(lanes, 255, 16);
        for (uint32_t k = 0; k < want; ++k) lanes[gathered + k] = uint8_t(k);
        ast_node* w = new_swizzle(s, piece, lanes, gathered + want, combine->type);
        if (!w) return nullptr;
        combine->children[operand] = w;
      }
      only = piece;
      gathered += want;
    }
    // One piece that covers the whole request is returned directly, without the combine around it.
    if (combine->child_count == 1 && only && ast_type_vector_size(only->type) == *count)
      return only;
    return combine;
  }
  if (first == 0 && *count == total) return e;
  uint8_t lanes[16];
  for (uint32_t i = 0; i < *count; ++i) lanes[i] = uint8_t(first + i);
  return new_swizzle(s, e, lanes, *count, component_type(s, t, *count));
}

// Places count components of operand into the combine's lanes from first onwards. The combine must
// already have its final type and a map filled with 255. Two components at first 1 are swizzled
// through 255, 0, 1, and lanes 1 and 2 of the map then name this operand.
static int combine_append(lower_state* s, ast_node* combine, ast_node* operand, uint32_t first, uint32_t count) {
  if (first != 0 || count != ast_type_vector_size(operand->type)) {
    uint8_t lanes[16];
    memset(lanes, 255, 16);
    for (uint32_t k = 0; k < count; ++k) lanes[first + k] = uint8_t(k);
    operand = new_swizzle(s, operand, lanes, ast_type_vector_size(combine->type), combine->type);
    if (!operand) return 0;
  }
  uint8_t index = uint8_t(combine->child_count);
  if (!ast_node_append_child(s->log, combine, operand, s->ast_pool)) return 0;
  uint8_t* map = ast_node_lanes(combine);
  for (uint32_t k = 0; k < count; ++k) map[first + k] = index;
  return 1;
}

// Fills one vector of n lanes from the constructor's arguments. arg and comp are a cursor that the
// caller keeps between calls, so an argument may be split across matrix columns. For a 2x2 matrix
// from a three-component vector and a scalar, the first call stops at argument 0, component 2. The
// second takes that component and then the scalar.
static ast_node* gather_components(lower_state* s, uint32_t n, ast_node* ctor, uint32_t* arg, uint32_t* comp,
                                   const ast_type* element) {
  ast_node* combine = ast_new_vector_combine(s->ast_pool, 0);
  if (!combine) return nullptr;
  combine->type = component_type(s, element, n);
  combine->position = ctor->position;
  memset(ast_node_lanes(combine), 255, 16);
  uint32_t gathered = 0;
  while (gathered < n && *arg < ctor->child_count) {
    ast_node* a = ctor->children[*arg];
    uint32_t available = uint32_t(ast_type_component_count(a->type)) - *comp;
    uint32_t want = n - gathered;
    ast_node* piece = take_components(s, &want, *comp, a, element);
    if (!piece) return nullptr;
    piece = convert_scalar(s, element, piece);
    if (!piece || !combine_append(s, combine, piece, gathered, want)) return nullptr;
    gathered += want;
    // An argument that has been used up moves the cursor to the start of the next. Otherwise the
    // cursor stays inside it, and components that nobody asks for are simply never read.
    if (want >= available) {
      ++*arg;
      *comp = 0;
    } else {
      *comp += want;
    }
  }
  return combine;
}

// Builds a constant column of zeros with 1.0 at lane one_at. A value outside 0 to n - 1, negative
// ones included, gives all zeros, which callers use on purpose.
static ast_node* float_column(lower_state* s, const ast_type* column, uint32_t n, int32_t one_at) {
  ast_node* c = ast_new_constant(s->ast_pool, n);
  if (!c) return nullptr;
  c->type = component_type(s, column, n);
  for (uint32_t i = 0; i < n; ++i) {
    double d = int32_t(i) == one_at ? 1.0 : 0.0;
    memcpy(&c->payload[i], &d, 8);
  }
  return c;
}

// Reduces the source-level constructor forms to a few that dispatch can handle: a conversion, a
// swizzle that repeats one lane, a vector combine, or a matrix constructor with one operand per
// column. Array constructors need no reshaping.
static ir_node* lower_constructor(ast_node* node, lower_state* s, uint32_t mode) {
  const ast_type* r = node->type;
  if (is_array_type(r)) return dispatch(node, s, mode);
  if (node->child_count == 0) return nullptr;
  ast_node* a0 = node->children[0];
  // A single one-component argument is repeated over a vector, but placed on the diagonal of a
  // matrix.
  bool splat = node->child_count == 1 && ast_type_component_count(a0->type) == 1;
  if (splat && !is_matrix_type(r)) {
    uint32_t n = r->dims.vector_size ? r->dims.vector_size : 1;
    ast_node* c = convert_scalar(s, component_type(s, r, 1), a0);
    if (!c) return nullptr;
    if (n == 1) return lower_expression(c, s, mode);
    // The node itself becomes a swizzle whose lanes all read lane 0 of the converted scalar. The
    // remaining map entries stay 255.
    ast_node_set_kind(node, AST_UNARY);
    node->op = OP_SWIZZLE;
    uint8_t* map = ast_node_lanes(node);
    memset(map, 255, 16);
    for (uint32_t i = 0; i < n; ++i) map[i] = 0;
    node->children[0] = c;
    return dispatch(node, s, mode);
  }
  ast_node* built = ast_new_constructor(s->ast_pool, 0);
  if (!built) return nullptr;
  built->type = node->type;
  built->position = node->position;
  if (is_matrix_type(r)) {
    uint32_t columns = ast_type_columns(r), rows = ast_type_rows(r);
    const ast_type* column = r->element;
    const ast_type* element = component_type(s, column, 1);
    // A scalar is first spelled out as a full component list in column order: for 2 columns of 3
    // rows, f 0 0 0 f 0. The general path below then gathers the columns. The diagonal shares one
    // node, so the scalar's conversion is not rebuilt for each entry.
    if (splat) {
      ast_node* f = convert_scalar(s, element, a0);
      ast_node* zero = float_column(s, column, 1, -1);
      if (!f || !zero) return nullptr;
      ast_node* diag = ast_new_constructor(s->ast_pool, 0);
      if (!diag) return nullptr;
      diag->type = node->type;
      for (uint32_t c = 0; c < columns; ++c)
        for (uint32_t i = 0; i < rows; ++i)
          if (!ast_node_append_child(s->log, diag, c == i ? f : zero, s->ast_pool)) return nullptr;
      node = diag;
    }
    // Matrix from matrix: columns present in the source are cropped or padded to the new height,
    // and whatever the source does not cover comes from the identity matrix.
    if (!splat && node->child_count == 1 && is_matrix_type(a0->type)) {
      uint32_t c2 = ast_type_columns(a0->type), r2 = ast_type_rows(a0->type);
      for (uint32_t i = 0; i < columns; ++i) {
        ast_node* col;
        if (i < c2) {
          ast_node* src = ast_new_index(s->ast_pool, a0, lower_new_int_constant(s, i), a0->type->element);
          if (!src) return nullptr;
          src->position = a0->position;
          uint32_t take = rows < r2 ? rows : r2;
          ast_node* part = take < r2 ? take_components(s, &take, 0, src, element) : src;
          // A matrix of another precision: each column converted, as a vector would be.
          part = part ? convert_scalar(s, element, part) : nullptr;
          if (!part) return nullptr;
          if (r2 < rows) {
            // The 1.0 falls in the padding when the diagonal row lies below the source's rows.
            // Going from 2 rows to 3, column 2 has one_at 0, which is row 2 of the result, while
            // columns 0 and 1 have -2 and -1 and get plain zeros.
            ast_node* pad = float_column(s, column, rows - r2, int32_t(i) - int32_t(r2));
            ast_node* combine = ast_new_vector_combine(s->ast_pool, 0);
            if (!pad || !combine) return nullptr;
            combine->type = component_type(s, column, rows);
            memset(ast_node_lanes(combine), 255, 16);
            if (!combine_append(s, combine, part, 0, r2) || !combine_append(s, combine, pad, r2, rows - r2))
              return nullptr;
            part = combine;
          }
          col = part;
        } else {
          // Columns past the source's last are identity columns, or all zeros when the column
          // number has no matching row.
          col = float_column(s, column, rows, i < rows ? int32_t(i) : -1);
        }
        if (!col || !ast_node_append_child(s->log, built, col, s->ast_pool)) return nullptr;
      }
    } else {
      uint32_t arg = 0, comp = 0;
      for (uint32_t i = 0; i < columns; ++i) {
        ast_node* col = gather_components(s, rows, node, &arg, &comp, element);
        if (!col || !ast_node_append_child(s->log, built, col, s->ast_pool)) return nullptr;
      }
    }
    // Dispatched directly, because lower_expression would send the new constructor back into this
    // function, which would build another one without end.
    return dispatch(built, s, mode);
  }
  uint32_t n = r->dims.vector_size ? r->dims.vector_size : 1;
  uint32_t arg = 0, comp = 0;
  ast_node* combine = gather_components(s, n, node, &arg, &comp, component_type(s, r, 1));
  if (!combine) return nullptr;
  // A combine that takes each of its lanes from one operand of the same width is just that
  // operand. The loop covers all n lanes, so a lane still at 255 keeps the combine.
  if (combine->child_count == 1 && n == ast_type_vector_size(combine->children[0]->type) &&
      ast_node_lanes(combine)[0] == 0) {
    bool identity = true;
    for (uint32_t i = 0; i < n; ++i) identity = identity && ast_node_lanes(combine)[i] == 0;
    if (identity) return lower_expression(combine->children[0], s, mode);
  }
  return lower_expression(combine, s, mode);
}

// Picks a member out of a structure that is available as a value. The member's position in the
// type's list doubles as the operand number of the structure constructor, so the two orders must
// agree.
static ir_node* lower_member_value(ast_node* node, lower_state* s) {
  ast_node* base = node->children[0];
  const ast_member* m = reinterpret_cast<const ast_member*>(uintptr_t(node->payload[0]));
  if (!m) return nullptr;
  ir_node* v = is_slot(base) ? nullptr : memo_get(&s->value_memo, base);
  if (!v) v = lower_expression(base, s, LOWER_VALUE);
  if (!v) return nullptr;
  // Copies of a structure type hold copies of its member records: find the
  // member by identity, else by name.
  uint32_t index = 0;
  const ast_member* x = base->type->members;
  for (; x && x != m; x = x->next) ++index;
  if (!x) {
    index = 0;
    for (x = base->type->members; x; x = x->next, ++index)
      if (x->name_length == m->name_length && !memcmp(x->name, m->name, m->name_length)) break;
  }
  // Other kinds of value have no operand per member to pick from, so they fail here. The range
  // check also stops a member that was found neither by identity nor by name, since index has then
  // run past the end of the list.
  if (v->opcode != IR_OP_STRUCT_CONSTRUCTOR || index >= ir_node_operand_count(v)) return nullptr;
  return ir_node_operand(v, index);
}

// An atomic on the component of a swizzled vector at a run-time index: the
// operands with the vector under the swizzles in place of the first, then
// that vector's address moved to the component the composed lane map picks.
static ir_node* lower_atomic_runtime_lane(ast_node* node, lower_state* s) {
  ast_node* a0 = node->children[0];
  ast_node* swizzle = a0->children[0];
  uint32_t count = ast_type_vector_size(swizzle->type);
  if (count == 0 || count > 16) return nullptr;
  uint8_t lanes[16];
  memcpy(lanes, ast_node_lanes(swizzle), count);
  ast_node* vector = swizzle->children[0];
  // Composes the swizzles from the outside in. An outer map of 1, 0 over an inner map of 3, 2, 1,
  // 0 becomes 2, 3 on the vector below. An entry of 255 has to be refused before it is used to
  // index the inner map.
  while (ast_node_kind_of(vector) == AST_UNARY && vector->op == OP_SWIZZLE) {
    for (uint32_t i = 0; i < count; ++i) {
      if (lanes[i] > 15) return nullptr;
      lanes[i] = ast_node_lanes(vector)[lanes[i]];
    }
    vector = vector->children[0];
  }
  for (uint32_t i = 0; i < count; ++i)
    if (lanes[i] > 15) return nullptr;
  // The swap makes operand 0 the address of the underlying vector. It is undone before the result
  // is checked, so the tree is intact on failure as well.
  node->children[0] = vector;
  int ok = lower_operands(node, s, LOWER_ADDRESS);
  node->children[0] = a0;
  if (!ok) return nullptr;
  ir_node* saved[4];
  uint32_t n = node->child_count < 4 ? node->child_count : 4;
  // Lowering the index reuses the operand buffer, so the atomic's own operands are set aside
  // first.
  for (uint32_t i = 0; i < n; ++i) saved[i] = s->operands[i];
  ir_node* index = lower_expression(a0->children[1], s, LOWER_VALUE);
  if (!index) return nullptr;
  // The size of one component in memory, as the lane address needs it: two bytes at medium
  // precision, four otherwise.
  uint32_t bytes = vector->type->precision == PRECISION_MEDIUMP ? 2 : 4;
  ir_node* address = lower_lane_address(s, saved[0], lanes, count, index, bytes);
  if (!address) return nullptr;
  // Restores the operands and nulls the rest of the buffer, which the index may have filled. The
  // component's address then replaces the vector's.
  for (uint32_t i = 0; i < s->operand_capacity; ++i) s->operands[i] = i < n ? saved[i] : nullptr;
  s->operands[0] = address;
  return lower_dispatch_memo(s, node);
}

// The memory atomics take their first argument as an address; an atomic on
// one component of a vector (a swizzle, or a constant index into one)
// addresses that component.
static ir_node* lower_atomic(ast_node* node, lower_state* s) {
  ast_node* a0 = node->children[0];
  ast_node* swizzle = nullptr;
  // A plain swizzle addresses its first lane, so 0 is the default. A constant index into the
  // swizzle overrides it.
  int64_t pick = 0;
  if (ast_node_kind_of(a0) == AST_UNARY && a0->op == OP_SWIZZLE) {
    swizzle = a0;
  } else if (ast_node_kind_of(a0) == AST_BINARY && (a0->op == OP_INDEX || a0->op == 60) &&
             ast_node_kind_of(a0->children[0]) == AST_UNARY && a0->children[0]->op == OP_SWIZZLE) {
    bool is_constant = false;
    pick = constant_index(a0->children[1], &is_constant);
    // A lane chosen at run time reads the lane map from constant memory.
    if (!is_constant) return lower_atomic_runtime_lane(node, s);
    if (pick < 0 || pick > 15) return nullptr;
    swizzle = a0->children[0];
  }
  // In address mode a swizzle lowers to the address of the vector beneath it, so operand 0 does
  // not yet point at the chosen component.
  if (!lower_operands(node, s, LOWER_ADDRESS)) return nullptr;
  if (swizzle) {
    // Nested swizzles compose into one lane map over the innermost vector.
    uint8_t lane = ast_node_lanes(swizzle)[pick];
    ast_node* vector = swizzle->children[0];
    while (ast_node_kind_of(vector) == AST_UNARY && vector->op == OP_SWIZZLE) {
      lane = ast_node_lanes(vector)[lane];
      vector = vector->children[0];
    }
    if (lane > 15) return nullptr;
    ir_node* saved[4];
    // Taking the vector's address may overwrite the shared buffer, so up to four operands are kept
    // and put back afterwards.
    for (uint32_t i = 0; i < 4; ++i) saved[i] = i < s->operand_capacity ? s->operands[i] : nullptr;
    ir_node* base = lower_expression(vector, s, LOWER_ADDRESS);
    if (!base) return nullptr;
    uint32_t bytes = vector->type->precision == PRECISION_MEDIUMP ? 2 : 4;
    ir_node* address = lower_address_add_constant(s->ir, s->block, base, lane, bytes);
    if (!address) return nullptr;
    for (uint32_t i = 0; i < 4 && i < s->operand_capacity; ++i) s->operands[i] = saved[i];
    s->operands[0] = address;
  }
  return lower_dispatch_memo(s, node);
}

// Chooses a lowering by node kind and op, without consulting or filling the memos.
// lower_expression does that around it, so going through lower_expression is what keeps a node
// from being emitted twice.
static ir_node* lower_node(ast_node* node, lower_state* s, uint32_t mode) {
  uint32_t kind = ast_node_kind_of(node);
  switch (kind) {
    case AST_UNARY:
      switch (node->op) {
        case OP_MEMBER:
          if (mode == LOWER_ADDRESS) return dispatch(node, s, LOWER_ADDRESS);
          return lower_member_value(node, s);
        case OP_SWIZZLE:
          if (mode == LOWER_VALUE) return dispatch(node, s, LOWER_VALUE);
          return lower_address_through_lanes(node->children[0], s);
        case 6: case 7: case 8: case 9:
          return lower_increment(node, s);
        case 11:
          // Op 11 adds no code of its own: its operand's value or address is the result.
          return lower_expression(node->children[0], s, mode);
        case 2:
          // .length() reads the descriptor, not the array.
          return lower_op_array_length(s, node);
        default:
          return dispatch(node, s, mode);
      }
    case AST_BINARY:
      switch (node->op) {
        case OP_INDEX:
          return lower_index(node, s, mode);
        case 50:
          // The first operand is lowered for its effects and its value dropped. It must come
          // before the second, which supplies the result and alone receives the mode.
          if (!lower_expression(node->children[0], s, LOWER_VALUE)) return nullptr;
          return lower_expression(node->children[1], s, mode);
        case 51: case 52:
          return lower_and_or(node, s);
        default:
          return dispatch(node, s, mode);
      }
    case AST_CONSTANT:
    case 45:
      return dispatch(node, s, mode);
    case AST_ASSIGN: {
      if (!lower_assign(s, node->children[0], node->children[1])) return nullptr;
      // An assignment used as an address yields its left side, whose address is expected in the
      // memo from the store. Used as a value, it yields what was assigned, without reading the
      // target back.
      if (mode == LOWER_ADDRESS) return memo_get(&s->address_memo, node->children[0]);
      ir_node* v = memo_get(&s->value_memo, node->children[1]);
      return v ? v : lower_load(s, node->children[1]);
    }
    case AST_SELECT:
      if (node->op == OP_CONDITIONAL) return lower_conditional(node, s, mode);
      return dispatch(node, s, mode);
    case AST_SLOT:
    case AST_VARIABLE_REF:
      // Leaves have no operands to lower, so the buffer is not filled first.
      if (mode == LOWER_ADDRESS) return lower_dispatch_memo(s, node);
      return lower_load(s, node);
    case AST_CALL:
      return lower_call(s, node);
    case AST_BUILTIN_CALL: {
      uint32_t op = node->op;
      // These ops need the address of their first argument even when the call is used as a value.
      // They return before the value cache is cleared, unlike the built-ins below.
      if (op == 211 || (op >= 237 && op <= 239) || (op >= 253 && op <= 260)) return dispatch(node, s, LOWER_ADDRESS);
      if (op >= 221 && op <= 226) return lower_builtin_with_out(node, s, mode);
      // An atomic writes memory that earlier loads may have cached.
      ir_node* r = op >= 229 && op <= 236 ? lower_atomic(node, s) : dispatch(node, s, mode);
      // This runs for the remaining built-ins too, not just the atomics, and later reads of
      // variables are loaded again.
      ptr_map_clear(&s->value_cache);
      return r;
    }
    case AST_CONSTRUCTOR:
      return lower_constructor(node, s, mode);
    case AST_CONVERSION:
      if (mode == LOWER_VALUE) return dispatch(node, s, LOWER_VALUE);
      // The address of a conversion is that of its unconverted operand, so whoever uses it sees
      // the operand's own type in memory.
      return lower_address_through_lanes(node->children[0], s);
    default: {
      ir_node* r = dispatch(node, s, mode);
      if (kind == AST_TEXTURE_CALL) ptr_map_clear(&s->value_cache);
      return r;
    }
  }
}

// Entry point for lowering any expression, which most helpers here recurse through. Null means
// failure and is passed up unchanged. A result is recorded per node and mode, so an expression
// shared by several parents is emitted once. Variables read as values are also cached by symbol,
// which lets different references to the same variable share one load.
ir_node* lower_expression(ast_node* node, lower_state* s, uint32_t mode) {
  // An expression the checker left without a type cannot be lowered.
  if (!node || !node->type) return nullptr;
  // Children are checked for a type before any code is emitted. Kinds from AST_CONTINUE onwards
  // are exempt and may be untyped.
  for (uint32_t i = 0; i < node->child_count; ++i)
    if (node->children[i] && !node->children[i]->type && ast_node_kind_of(node->children[i]) < AST_CONTINUE)
      return nullptr;
  ast_symbol* symbol = node_symbol(node);
  if (mode == LOWER_ADDRESS) {
    if (ir_node* hit = memo_get(&s->address_memo, node)) return hit;
  } else {
    if (symbol) {
      if (ir_node* hit = memo_get(&s->value_cache, symbol)) return hit;
    }
    // A slot's temporary is stored to more than once, as in the two branches of a conditional, so
    // a value recorded for the slot node could be stale. Its address does not change and is still
    // taken from the memo above.
    if (!is_slot(node)) {
      if (ir_node* hit = memo_get(&s->value_memo, node)) return hit;
    }
  }
  // Lowering recurses once per nesting level, so the limit keeps very deep expressions from
  // exhausting the native stack.
  if (s->depth >= LOWER_MAX_DEPTH) {
    message_log_error_at(s->log, MSG_KIND_INTERNAL_ERROR, node, "Expression nested too deeply\n");
    return nullptr;
  }
  ++s->depth;
  ir_node* r = lower_node(node, s, mode);
  // The depth is lowered before the result is tested, which keeps the count balanced on failure.
  --s->depth;
  if (!r) return nullptr;
  // Failures are not recorded. The key is the node pointer, so it still matches when lowering has
  // rewritten the node in place.
  if (!ptr_map_insert(mode == LOWER_ADDRESS ? &s->address_memo : &s->value_memo, node, r)) return nullptr;
  if (mode == LOWER_VALUE && symbol) {
    const ast_type* t = symbol->type;
    // The cache key is the block's symbol without the element number, so a value read while a
    // nonzero element is selected must not be stored under it.
    bool storage_element = t && t->kind == TYPE_INTERFACE_BLOCK && t->block_kind == 2 && s->ssbo_element;
    if (!storage_element && !ptr_map_insert(&s->value_cache, symbol, r)) return nullptr;
  }
  return r;
}
