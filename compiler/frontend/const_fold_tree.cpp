// Folding of checked expression nodes whose operands are constants, and the
// checks that some texture-call arguments are constant.
#include <string.h>

#include "support/message_log.h"
#include "frontend/extension.h"
#include "frontend/parser.h"
#include "frontend/precision.h"

namespace {

// Replaces an expression node whose operands are constants with a constant node, one node per call
// of ast_fold_constants, which dispatches on the node kind. The fold functions share one result
// convention: the same node means nothing was folded, another node is the replacement, and null
// means failure. Values are computed slot by slot or over whole operands through f->eval, whose
// failed flag nothing here clears once it is set. Unary, binary, constructor and most built-in
// results then pass through carried, which records a precision on them. Texture calls are only
// checked, never folded.
enum : uint32_t {
  OP_NOT = 5, OP_NEGATE = 10, OP_PLUS = 11, OP_MULTIPLY = 14, OP_BIT_NOT = 57, OP_SEQUENCE = 50,
  EXT_GPU_SHADER5 = 24, MSG_S0012 = 29, CLASS_KEEPS_INDEXED_BASE = 25
};

uint32_t components(const ast_node* n) { return uint32_t(ast_type_component_count(n->type)); }
bool is_constant(const ast_node* n) { return n && ast_node_kind_of(n) == AST_CONSTANT; }

// Gives the result slots for a fold, with the type and position of the node it will replace.
// Running out of memory is recorded in the log here, so callers only need to pass the null on.
ast_node* new_constant_like(fold_context* f, const ast_node* like, uint32_t n) {
  ast_node* c = ast_new_constant(f->pool, n);
  if (!c) {
    message_log_set_out_of_memory(f->log);
    return nullptr;
  }
  ast_copy_type_and_position(c, like);
  return c;
}

// Accepts only flat AST_CONSTANT children, so a struct constructor among them gives false even if
// its own parts are constant. With no children it gives true, which is why callers test
// child_count as well.
bool all_children_constant(const ast_node* node) {
  for (uint32_t i = 0; i < node->child_count; ++i)
    if (!is_constant(node->children[i])) return false;
  return true;
}

// The index counts from 1, as the message does. An argument the call does not have passes, and a
// negative maximum turns the range check off. Returns 0 only after reporting an error.
int texture_argument(fold_context* f, const ast_node* call, uint32_t index, int32_t maximum) {
  if (index > call->child_count) return 1;
  const ast_node* a = call->children[index - 1];
  if (!is_constant(a)) {
    message_log_error_at(f->log, MSG_S0012, a, "Texture operation argument #%d must be a constant expression\n",
                         int(index));
    return 0;
  }
  if (maximum >= 0) {
    // The slot is read through the argument's type, so a signed -1 compares as negative instead of
    // as a huge unsigned value. Only the first component is looked at.
    int64_t v = const_bits_to_integer(a->type, ast_constant_slots(const_cast<ast_node*>(a))[0]);
    if (v < 0 || v > maximum) {
      message_log_error_at(f->log, MSG_S0012, a, "Texture operation argument #%d must be between 0 and %d\n",
                           int(index), int(maximum));
      return 0;
    }
  }
  return 1;
}

bool is_float_argument(const ast_node* call, uint32_t index) {
  return index <= call->child_count && ast_type_base_kind(call->children[index - 1]->type) == TYPE_FLOAT;
}

// Picks by operator id which arguments must be constant and, for some, within 0 to 3. Returns 0
// once an error has been reported, and ast_fold_constants turns that into null.
int check_texture_call(fold_context* f, const ast_node* call) {
  uint32_t n = call->child_count;
  // Without an extension state the extension counts as disabled, which selects the stricter checks
  // below.
  bool shader5 = f->ext && extension_enabled(f->ext, EXT_GPU_SHADER5);
  switch (call->op) {
    case 151: case 154: return texture_argument(f, call, 3, -1);
    case 153: case 155: case 157: return texture_argument(f, call, 4, -1);
    case 159: case 161: return texture_argument(f, call, 5, -1);
    case 227:
      // The third argument is checked only when its base type is int; with any other type the call
      // passes.
      if (n == 3 && ast_type_base_kind(call->children[2]->type) == TYPE_INT) return texture_argument(f, call, 3, 3);
      return 1;
    case 228:
      // Here the type of argument 3 decides the layout. If it is not float, argument 4 must be a
      // constant from 0 to 3 even with the extension, which only lifts the demand on argument 3.
      if (n > 3 && !is_float_argument(call, 3)) {
        if (!shader5 && !texture_argument(f, call, 3, -1)) return 0;
        return texture_argument(f, call, 4, 3);
      }
      if (n > 3) return shader5 ? 1 : texture_argument(f, call, 4, -1);
      if (n == 3 && !shader5) return texture_argument(f, call, 3, -1);
      return 1;
    case 252:
      if (is_float_argument(call, 3)) return texture_argument(f, call, 4, -1);
      // Stopping at the first bad argument keeps a call to one error message.
      if (!texture_argument(f, call, 3, -1)) return 0;
      return n == 4 ? texture_argument(f, call, 4, 3) : 1;
    default: return 1;
  }
}

bool in_list(uint32_t op, const uint32_t* list, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (list[i] == op) return true;
  return false;
}
bool in_range(uint32_t op, uint32_t lo, uint32_t hi) { return op >= lo && op <= hi; }

// Operators that fold one component at a time from a single operand. const_fold_component returns
// a bare slot and cannot answer that it does not know an operator, so an id belongs here only if
// that function evaluates it.
bool componentwise_one(uint32_t op) {
  return in_range(op, 75, 82) || in_range(op, 85, 87) || op == 89 || in_range(op, 91, 99) || op == 108 ||
         in_range(op, 162, 168) || in_range(op, 170, 175) || in_range(op, 190, 193);
}
bool componentwise_two(uint32_t op) {
  static const uint32_t ops[] = {83, 84, 100, 101, 102, 105};
  return in_list(op, ops, sizeof(ops) / sizeof(ops[0]));
}
bool componentwise_three(uint32_t op) { return op == 103 || op == 104 || op == 106; }
// Operators that need the whole operand at once. Unlike the componentwise ones, these may still be
// declined by const_fold_vector_builtin, and the call then stays as it is.
bool vector_one(uint32_t op) {
  return op == 112 || op == 116 || op == 128 || op == 129 || in_range(op, 176, 185) || in_range(op, 187, 189) ||
         in_range(op, 217, 220);
}
bool vector_two(uint32_t op) { return in_range(op, 113, 115) || op == 118 || op == 120 || op == 186 || op == 222; }
bool vector_three(uint32_t op) { return op == 117 || op == 119 || op == 215; }

// Folds a built-in call of one to four constant arguments. The operator must be in the list for
// exactly this argument count, so an id listed for two operands is left alone when called with
// three.
ast_node* fold_builtin(fold_context* f, ast_node* node) {
  uint32_t argc = node->child_count, op = node->op;
  if (!argc || argc > 4 || !all_children_constant(node)) return node;
  ast_node* a[4] = {nullptr, nullptr, nullptr, nullptr};
  uint32_t na[4] = {0, 0, 0, 0};
  for (uint32_t i = 0; i < argc; ++i) a[i] = node->children[i], na[i] = components(a[i]);
  uint32_t n = components(node);
  bool cw = (argc == 1 && componentwise_one(op)) || (argc == 2 && componentwise_two(op)) ||
            (argc == 3 && componentwise_three(op));
  bool vw = (argc == 1 && vector_one(op)) || (argc == 2 && vector_two(op)) || (argc == 3 && vector_three(op)) ||
            (argc == 4 && op == 216);
  if (!cw && !vw) return node;
  ast_node* out = new_constant_like(f, node, n);
  if (!out) return nullptr;
  uint64_t* slots = ast_constant_slots(out);
  if (cw) {
    for (uint32_t i = 0; i < n; ++i) {
      uint64_t v[3] = {0, 0, 0};
      // An operand with fewer components than the result repeats its last one. With a
      // three-component x and a scalar y, component 2 reads x[2] and y[0].
      for (uint32_t k = 0; k < argc; ++k) v[k] = ast_constant_slots(a[k])[i < na[k] ? i : na[k] - 1];
      slots[i] = const_fold_component(&f->eval, node->type, op, v[0], v[1], v[2], a[0]->type,
                                      argc == 3 ? a[2]->type : nullptr);
    }
  } else {
    const uint64_t* s[4] = {nullptr, nullptr, nullptr, nullptr};
    for (uint32_t k = 0; k < argc; ++k) s[k] = ast_constant_slots(a[k]);
    // A return of 0 has two meanings: if failed is set the fold is an error and gives null,
    // otherwise the call simply stays unfolded.
    if (!const_fold_vector_builtin(&f->eval, node->type, op, slots, n, s[0], s[1], s[2], s[3], a[0]->type,
                                   argc > 1 ? a[1]->type : nullptr))
      return f->eval.failed ? nullptr : node;
  }
  // The componentwise path reports trouble only through the failed flag, so its slots must not be
  // used before this test.
  return f->eval.failed ? nullptr : out;
}

// Handles three shapes in order: one scalar spread over the result, a matrix built from a matrix,
// and otherwise the arguments' components laid end to end.
ast_node* fold_constructor(fold_context* f, ast_node* node) {
  if (!node->child_count || !all_children_constant(node)) return node;
  uint32_t n = components(node);
  ast_node* out = new_constant_like(f, node, n);
  if (!out) return nullptr;
  uint64_t* slots = ast_constant_slots(out);
  ast_node* first = node->children[0];
  const ast_type* result = node->type;
  bool result_matrix = result->kind == TYPE_MATRIX;
  const uint64_t one = const_bits_from_double(1.0), zero = const_bits_from_double(0.0);
  if (node->child_count == 1 && components(first) == 1 && n > 1) {
    uint64_t v = const_slot_convert(result, ast_constant_slots(first)[0], first->type);
    uint32_t rows = result_matrix ? ast_type_rows(result) : 0;
    // Slots run column by column, so i / rows is the column and i % rows the row, and a scalar
    // fills only the diagonal of a matrix. With three rows, slot 4 is column 1, row 1 and gets the
    // value, while slot 3 is column 1, row 0 and gets zero.
    for (uint32_t i = 0; i < n; ++i) slots[i] = !result_matrix || i / rows == i % rows ? v : zero;
    return out;
  }
  if (node->child_count == 1 && result_matrix && first->type->kind == TYPE_MATRIX) {
    uint32_t rows = ast_type_rows(result), cols = ast_type_columns(result);
    uint32_t frows = ast_type_rows(first->type), fcols = ast_type_columns(first->type);
    // Copies the overlap of the two matrices and fills the rest from the identity matrix. Making a
    // 3x3 from a 2x2, slot 3 (column 1, row 0) takes source slot 2, and slot 8 (column 2, row 2)
    // becomes one.
    for (uint32_t c = 0; c < cols; ++c)
      for (uint32_t r = 0; r < rows; ++r)
        slots[c * rows + r] = c < fcols && r < frows ? ast_constant_slots(first)[c * frows + r] : c == r ? one : zero;
    return out;
  }
  bool array = result->kind == TYPE_ARRAY || result->kind == TYPE_UNRESOLVED_ARRAY;
  uint32_t filled = 0;
  // Stops once the result is full, so surplus components of the last argument are dropped: three
  // slots from two two-component arguments use only the first component of the second.
  for (uint32_t k = 0; k < node->child_count && filled < n; ++k) {
    ast_node* arg = node->children[k];
    uint32_t m = components(arg);
    for (uint32_t i = 0; i < m && filled < n; ++i) {
      uint64_t v = ast_constant_slots(arg)[i];
      // Array elements are copied as they are; for other results each component is converted from
      // its argument's type to the result's.
      slots[filled++] = array ? v : const_slot_convert(result, v, arg->type);
    }
  }
  while (filled < n) slots[filled++] = 0;
  return out;
}

// A copy of a constant tree down to its leaves: each use of a constant gets
// nodes of its own, which the lowering then evaluates where the use is.
ast_node* clone_constant_tree(mem_pool* pool, const ast_node* node) {
  ast_node* copy = ast_node_clone(pool, node);
  if (!copy) return nullptr;
  uint32_t kind = ast_node_kind_of(node);
  if (kind != AST_STRUCT_CONSTRUCTOR && kind != AST_CONSTRUCTOR) return copy;
  for (uint32_t i = 0; i < copy->child_count; ++i)
    if (copy->children[i] && !(copy->children[i] = clone_constant_tree(pool, node->children[i]))) return nullptr;
  return copy;
}

// The argument of a constant struct constructor that a member selection
// names; members are matched by name too, as a copied struct type carries
// its own member records.
ast_node* constructor_member(fold_context* f, ast_node* node, ast_node* operand) {
  const ast_member* m = reinterpret_cast<const ast_member*>(uintptr_t(node->payload[0]));
  const ast_type* t = operand->type;
  if (!m || !t || t->kind != TYPE_STRUCT || !ast_is_constant_value(operand)) return node;
  uint32_t i = 0;
  // The position i counts along with the member list, because the constructor's children are in
  // member order.
  for (const ast_member* x = t->members; x; x = x->next, ++i) {
    if (x != m && (x->name_length != m->name_length || memcmp(x->name, m->name, m->name_length) != 0)) continue;
    if (i >= operand->child_count) return node;
    ast_node* copy = clone_constant_tree(f->pool, operand->children[i]);
    if (!copy) message_log_set_out_of_memory(f->log);
    return copy;
  }
  return node;
}

ast_node* fold_unary(fold_context* f, ast_node* node) {
  ast_node* operand = node->children[0];
  // This has to come before the constant test, since a struct constructor is not an AST_CONSTANT
  // node and would be returned unfolded.
  if (node->op == OP_MEMBER && operand && ast_node_kind_of(operand) == AST_STRUCT_CONSTRUCTOR)
    return constructor_member(f, node, operand);
  if (!is_constant(operand)) return node;
  uint32_t op = node->op;
  if (op == OP_SWIZZLE) {
    uint32_t n = components(node), k = 0;
    ast_node* out = new_constant_like(f, node, n);
    if (!out) return nullptr;
    const uint8_t* lanes = ast_node_lanes(node);
    uint32_t available = components(operand);
    // Each lane holds the source component to read, and 255 marks an unused lane. Lanes 2, 0
    // followed by 255s give the result slots 2 and 0 of the operand.
    for (uint32_t i = 0; i < 16 && k < n; ++i) {
      if (lanes[i] == 255) continue;
      if (lanes[i] >= available) return node;
      ast_constant_slots(out)[k++] = ast_constant_slots(operand)[lanes[i]];
    }
    // Fewer used lanes than result components would leave slots unwritten, so the node is kept
    // instead.
    return k == n ? out : node;
  }
  if (op != OP_NOT && op != OP_NEGATE && op != OP_PLUS && op != OP_BIT_NOT) return node;
  uint32_t n = components(node);
  ast_node* out = new_constant_like(f, node, n);
  if (!out) return nullptr;
  for (uint32_t i = 0; i < n; ++i)
    ast_constant_slots(out)[i] =
        const_fold_component(&f->eval, node->type, op, ast_constant_slots(operand)[i], 0, 0, operand->type, nullptr);
  return f->eval.failed ? nullptr : out;
}

ast_symbol* referenced(const ast_node* ref) { return reinterpret_cast<ast_symbol*>(uintptr_t(ref->payload[0])); }

ast_node* const_initializer(const ast_node* ref) {
  ast_symbol* s = referenced(ref);
  // Only const variables stand for their value: a global with a constant
  // initializer but no const qualifier may still change before it is read.
  if (!s || ast_symbol_kind(s) != SYMBOL_VARIABLE || qual_get(&s->qualifiers, QF_STORAGE) != STORAGE_CONST) return nullptr;
  return s->body && ast_is_constant_value(s->body) ? s->body : nullptr;
}

// Whether two constant trees of type t hold equal values: 1 or 0, and -1
// when their shapes cannot be compared here (the node then stays).
int constant_trees_equal(fold_context* f, ast_node* a, ast_node* b, const ast_type* t) {
  if (!a || !b || !t) return -1;
  if (is_constant(a) && is_constant(b)) {
    uint64_t out = 0;
    // A 0 from the evaluator becomes -1 here; the caller looks at f->eval.failed to tell a failed
    // evaluation from an operation that does not fold.
    if (!const_fold_vector_builtin(&f->eval, t, ast_equality_operator_for_type(t), &out, 1, ast_constant_slots(a),
                                   ast_constant_slots(b), nullptr, nullptr, a->type, b->type))
      return -1;
    return out ? 1 : 0;
  }
  uint32_t ka = ast_node_kind_of(a), kb = ast_node_kind_of(b);
  if (ka != kb || a->child_count != b->child_count) return -1;
  if (ka == AST_STRUCT_CONSTRUCTOR && t->kind == TYPE_STRUCT) {
    const ast_member* m = t->members;
    for (uint32_t i = 0; i < a->child_count; ++i, m = m->next) {
      if (!m) return -1;
      int r = constant_trees_equal(f, a->children[i], b->children[i], m->type);
      // The first child that is unequal or not comparable settles the answer. An unequal child
      // found first gives 0 even if a later one could not have been compared.
      if (r <= 0) return r;
    }
    return 1;
  }
  if (ka == AST_CONSTRUCTOR && t->kind == TYPE_ARRAY) {
    for (uint32_t i = 0; i < a->child_count; ++i) {
      int r = constant_trees_equal(f, a->children[i], b->children[i], t->element);
      if (r <= 0) return r;
    }
    return 1;
  }
  return -1;
}

ast_node* fold_binary(fold_context* f, ast_node* node) {
  uint32_t op = node->op;
  ast_node* left = node->children[0];
  ast_node* right = node->children[1];
  if ((op >= 17 && op <= 22) || op == OP_BIT_NOT) return node;
  if (op == OP_INDEX) {
    if (!is_constant(right)) return node;
    // The base can still be a variable reference, because ast_fold_constants leaves an indexed one
    // in place. Its initializer is read directly, so only the selected part is copied, not the
    // whole value.
    if (ast_node_kind_of(left) == AST_VARIABLE_REF) {
      ast_node* init = const_initializer(left);
      if (!init) return node;
      left = init;
    }
    if (!is_constant(left)) return node;
    int64_t index = const_bits_to_integer(right->type, ast_constant_slots(right)[0]);
    uint32_t n = components(node), total = components(left);
    // An index the checker let through outside the base is not folded.
    if (index < 0 || uint64_t(index + 1) * n > total) return node;
    ast_node* out = new_constant_like(f, node, n);
    if (!out) return nullptr;
    memcpy(ast_constant_slots(out), ast_constant_slots(left) + uint64_t(index) * n, n * sizeof(uint64_t));
    // A part of a const variable's value keeps the variable's precision.
    precision_mark(out, precision_recorded(left));
    return out;
  }
  if (op == OP_SEQUENCE) {
    // The left side may be dropped because it is a constant value; the right side is returned as
    // it is, constant or not.
    if (f->ext && f->ext->version == LANGUAGE_ESSL100 && ast_is_constant_value(left)) return right;
    return node;
  }
  // Equality where at least one side is not a flat constant, such as a struct constructor. The two
  // trees are compared part by part, and 46 and 48 give the negated answer.
  if (op >= 45 && op <= 48 && !(is_constant(left) && is_constant(right))) {
    if (!ast_is_constant_value(left) || !ast_is_constant_value(right)) return node;
    int equal = constant_trees_equal(f, left, right, left->type);
    if (equal < 0) return f->eval.failed ? nullptr : node;
    ast_node* out = new_constant_like(f, node, 1);
    if (!out) return nullptr;
    bool inequality = op == 46 || op == 48;
    ast_constant_slots(out)[0] = const_bits_from_bool(inequality ? !equal : equal);
    return out;
  }
  // These operators yield a single slot from whole operands, so they use the vector evaluator and
  // not the per-component path at the end.
  if (op >= 39 && op <= 48) {
    if (!is_constant(left) || !is_constant(right)) return node;
    ast_node* out = new_constant_like(f, node, 1);
    if (!out) return nullptr;
    if (!const_fold_vector_builtin(&f->eval, node->type, op, ast_constant_slots(out), 1, ast_constant_slots(left),
                                   ast_constant_slots(right), nullptr, nullptr, left->type, right->type))
      return f->eval.failed ? nullptr : node;
    return out;
  }
  if (!is_constant(left) || !is_constant(right)) return node;
  ast_node* out = fold_constant_operands(f, node);
  return f->eval.failed ? nullptr : out;
}

// A constant folded from operands that carry a precision (copies of const
// variables' values) carries the highest of theirs, as the operation would
// have had; a part chosen from one operand keeps its own.
ast_node* carried(const ast_node* node, ast_node* out) {
  if (!out || out == node || !is_constant(out) || !out->type || precision_has_record(out)) return out;
  for (uint32_t i = 0; i < node->child_count; ++i)
    if (node->children[i] == out) return out;
  if (ast_type_base_kind(out->type) == TYPE_BOOL) return out;
  precision_mark(out, precision_of_operands(node));
  return out;
}

}  // namespace

// The user pointer refers to the eval member inside this same context, so the context must stay at
// its address: a byte copy would report failures into the original.
void fold_context_init(fold_context* f, mem_pool* pool, const ir_target* target, extension_state* ext,
                       message_log* log) {
  memset(f, 0, sizeof(*f));
  f->pool = pool;
  f->log = log;
  f->target = target;
  f->ext = ext;
  f->eval.log = log;
  f->component = const_fold_component_callback;
  f->matrix_product = const_fold_matrix_callback;
  f->user = &f->eval;
}

// Folds just this node without visiting its children, so they must be folded first for constants
// to reach their parents. The caller must put the result in the node's place and treat null as
// failure. The parent matters only for variable references.
ast_node* ast_fold_constants(fold_context* f, ast_node* node, ast_node* parent) {
  if (!node) return node;
  switch (ast_node_kind_of(node)) {
    case AST_UNARY: return node->child_count == 1 ? carried(node, fold_unary(f, node)) : node;
    case AST_BINARY: return node->child_count == 2 ? carried(node, fold_binary(f, node)) : node;
    case AST_SELECT:
      // Both arms must be constant, though only one is used. The chosen child itself is returned,
      // not a copy.
      if (node->op == OP_CONDITIONAL && node->child_count == 3 && is_constant(node->children[0]) &&
          ast_is_constant_value(node->children[1]) && ast_is_constant_value(node->children[2]))
        return const_bits_is_true(node->children[0]->type, ast_constant_slots(node->children[0])[0])
                   ? node->children[1]
                   : node->children[2];
      return node;
    case AST_VARIABLE_REF: {
      ast_node* init = const_initializer(node);
      if (!init) return node;
      // The base of an index stays a reference, except for one variable class, so an index that is
      // not constant still has a variable to select from and the whole value is not cloned for one
      // element.
      if (parent && ast_node_kind_of(parent) == AST_BINARY && parent->op == OP_INDEX && parent->child_count &&
          parent->children[0] == node && referenced(node)->variable_class != CLASS_KEEPS_INDEXED_BASE)
        return node;
      ast_node* copy = clone_constant_tree(f->pool, init);
      if (!copy) message_log_set_out_of_memory(f->log);
      // Messages about the value name the place it was used.
      if (copy) copy->position = node->position;
      return copy;
    }
    case AST_BUILTIN_CALL:
      // The language fixes these results' precision whatever the arguments'.
      if (precision_builtin_is_fixed(node->op)) return fold_builtin(f, node);
      return carried(node, fold_builtin(f, node));
    case AST_CONSTRUCTOR: return carried(node, fold_constructor(f, node));
    case AST_TEXTURE_CALL: return check_texture_call(f, node) ? node : nullptr;
    default: return node;
  }
}
