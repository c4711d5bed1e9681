// Expansion of matrix arithmetic, whole-value comparisons, compound
// assignments, the remainder and aggregate constants into operations on
// scalars, vectors, columns, members and elements.
#include <string.h>

#include "support/mem_pool.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/tree_rewrites.h"

namespace {

bool is_matrix(const ast_type* t) { return t && t->kind == TYPE_MATRIX; }
bool is_array(const ast_type* t) { return t && t->kind == TYPE_ARRAY; }
// A null type or a zero vector_size counts as one lane, so the result is at least 1 and "> 1" is
// the test for a vector.
uint32_t lanes_of(const ast_type* t) { return t && t->dims.vector_size ? t->dims.vector_size : 1; }

// Passes a null n straight through, so a fresh allocation can be wrapped here and checked once
// afterwards. The source node must not be null when n is not.
ast_node* like(ast_node* n, const ast_node* from, ast_type* type) {
  if (!n) return nullptr;
  n->type = type;
  n->position = from->position;
  return n;
}

// The literal takes the context's int_precision, so the indices made during expansion agree with
// the precision chosen in expand_context_init.
ast_node* index_constant(expand_context* x, uint32_t i) {
  ast_node* c = ast_new_constant(x->pool, 1);
  if (!c) return nullptr;
  c->type = type_store_get(x->types, TYPE_INT, 1, x->int_precision, 0);
  c->payload[0] = i;
  return c;
}

// Serves arrays as well as matrices, since the result type is simply the element type of m. No
// clone of m is made here: callers hand in the same node for column after column, so one operand
// can end up under several parents.
ast_node* column(expand_context* x, ast_node* m, uint32_t i) {
  ast_node* k = index_constant(x, i);
  ast_node* n = k ? ast_new_index(x->pool, m, k, m->type->element) : nullptr;
  if (n) n->position = m->position;
  return n;
}

ast_node* component(expand_context* x, ast_node* v, uint32_t i) {
  ast_node* n = ast_new_unary(x->pool, OP_SWIZZLE, v);
  if (!n) return nullptr;
  uint8_t* map = ast_node_lanes(n);
  // 255 marks an unused lane. All 16 entries are filled first, so that picking component 2 leaves
  // the map as 2, 255, 255 and so on.
  memset(map, 255, 16);
  map[0] = uint8_t(i);
  return like(n, v, type_store_get(x->types, v->type->kind, 1, v->type->precision, v->type->is_unsigned));
}

// Repeats lane 0 of the scalar n times: for n = 3 the map starts 0, 0, 0 and the rest stays 255.
// Kind, precision and signedness come from the scalar, not from the vector it will be combined
// with.
ast_node* broadcast(expand_context* x, ast_node* scalar, uint32_t n) {
  ast_node* s = ast_new_unary(x->pool, OP_SWIZZLE, scalar);
  if (!s) return nullptr;
  uint8_t* map = ast_node_lanes(s);
  memset(map, 255, 16);
  for (uint32_t i = 0; i < n; ++i) map[i] = 0;
  return like(s, scalar, type_store_get(x->types, scalar->type->kind, n, scalar->type->precision,
                                        scalar->type->is_unsigned));
}

// Expands the new node at once, so the result need not be a binary node: a matrix product comes
// back as a constructor, and a scalar operand beside a vector result is broadcast. The operands
// themselves are not walked and should already be expanded.
ast_node* binary(expand_context* x, ast_node* a, uint32_t op, ast_node* b, ast_type* type, const ast_node* at) {
  ast_node* n = ast_new_binary(x->pool, a, op, b);
  if (!n) return nullptr;
  like(n, at, type);
  return ast_expand_node(x, n);
}

// A null item makes the whole call fail. Callers can therefore fill their item array without
// checking each entry.
ast_node* constructor_of(expand_context* x, const ast_node* at, ast_type* type, ast_node** items, uint32_t n) {
  ast_node* c = ast_new_constructor(x->pool, 0);
  if (!c) return nullptr;
  like(c, at, type);
  for (uint32_t i = 0; i < n; ++i)
    if (!items[i] || !ast_node_append_child(x->log, c, items[i], x->pool)) return nullptr;
  return c;
}

// The call is not passed through ast_expand_node, so this suits ids that need no expansion of
// their own, as those used here (95, 128, 129 and 190 to 192).
ast_node* builtin1(expand_context* x, uint32_t id, ast_node* a, ast_type* type, const ast_node* at) {
  ast_node* n = ast_new_builtin_call(x->pool, id, a, nullptr, nullptr);
  return like(n, at, type);
}

ast_type* bool_type(expand_context* x, uint32_t n, int32_t precision) {
  return type_store_get(x->types, TYPE_BOOL, n, precision ? precision : PRECISION_HIGHP, 0);
}

ast_node* member(expand_context* x, ast_node* base, ast_member* m) {
  ast_node* n = ast_new_unary(x->pool, OP_MEMBER, base);
  if (!n) return nullptr;
  // The member is identified by the address of its record in the struct type, so that record has
  // to outlive the node.
  n->payload[0] = reinterpret_cast<uintptr_t>(m);
  return like(n, base, m->type);
}

ast_node* whole_compare(expand_context* x, ast_node* a, ast_node* b, bool equal, const ast_node* at);

// Returns the conversion unexpanded. For a matrix or array operand the caller has to expand the
// result, as split_conversion does for its parts.
ast_node* precision_conversion(expand_context* x, ast_node* e, int32_t precision) {
  ast_type* t = ast_type_with_precision(x->types, e->type, precision);
  ast_node* c = t ? ast_new_conversion(x->pool, OP_CONVERSION, e, t) : nullptr;
  return like(c, e, t);
}

// A change of precision of a whole matrix or array, split into its columns
// or elements (those of a constructor directly), each expanded in turn.
ast_node* split_conversion(expand_context* x, ast_node* node) {
  ast_node* from = node->children[0];
  ast_type* t = node->type;
  int32_t p = ast_type_base_precision(t);
  ast_node* c = ast_new_constructor(x->pool, 0);
  if (!c) return nullptr;
  like(c, node, t);
  // A constructor operand already holds its parts, so they are taken as they are instead of being
  // indexed out of it. This counts on one child for each column or element.
  bool direct = ast_node_kind_of(from) == AST_CONSTRUCTOR;
  uint32_t n = direct ? from->child_count : t->dims.count;
  for (uint32_t i = 0; i < n; ++i) {
    ast_node* part = direct ? from->children[i] : column(x, from, i);
    if (!part) return nullptr;
    // Parts already at the wanted precision get no conversion. The others go back through
    // ast_expand_node, so an array of matrices is split first into matrices and then into columns.
    if (part->type && ast_type_base_precision(part->type) != p) {
      part = precision_conversion(x, part, p);
      part = part ? ast_expand_node(x, part) : nullptr;
    }
    if (!part || !ast_node_append_child(x->log, c, part, x->pool)) return nullptr;
  }
  return c;
}

// Combines per-part comparisons with && ("==") or || ("!=").
ast_node* combine(expand_context* x, ast_node* acc, ast_node* part, bool equal, const ast_node* at) {
  // A null part is a failure, while a null acc just means that this is the first part. That part
  // is returned alone, so comparing a single element adds no logical operator.
  if (!part) return nullptr;
  if (!acc) return part;
  ast_node* n = ast_new_binary(x->pool, acc, equal ? 51 : 52, part);
  return like(n, at, bool_type(x, 1, PRECISION_HIGHP));
}

// Recurses through members, elements and columns until it reaches scalars or vectors. For a struct
// of a float f and an array g of two vectors, "==" becomes f == f && (g[0] == g[0] && g[1] ==
// g[1]), and "!=" has the same shape with ||.
ast_node* whole_compare(expand_context* x, ast_node* a, ast_node* b, bool equal, const ast_node* at) {
  const ast_type* t = a->type;
  if (t->kind == TYPE_STRUCT) {
    ast_node* acc = nullptr;
    for (ast_member* m = t->members; m; m = m->next) {
      acc = combine(x, acc, whole_compare(x, member(x, a, m), member(x, b, m), equal, at), equal, at);
      if (!acc) return nullptr;
    }
    return acc;
  }
  if (is_array(t) || is_matrix(t)) {
    uint32_t n = t->dims.count;
    ast_node* acc = nullptr;
    for (uint32_t i = 0; i < n; ++i) {
      acc = combine(x, acc, whole_compare(x, column(x, a, i), column(x, b, i), equal, at), equal, at);
      if (!acc) return nullptr;
    }
    return acc;
  }
  // Operands of two precisions (a highp array against a mediump one) are
  // compared at the higher, as scalar and vector comparisons are.
  int32_t pa = a->type->precision, pb = b->type->precision;
  if (pa != pb && ast_type_is_basic(a->type) && ast_type_is_basic(b->type)) {
    // The reference binds to the local parameter a or b, so the conversion replaces the operand
    // used below and leaves the caller's node alone. The choice relies on a larger precision value
    // meaning a higher precision.
    ast_node*& lower = pa < pb ? a : b;
    lower = precision_conversion(x, lower, pa < pb ? pb : pa);
    if (!lower) return nullptr;
  }
  uint32_t op = equal ? ast_equality_operator_for_type(t) : ast_inequality_operator_for_type(t);
  ast_node* n = ast_new_binary(x->pool, a, op, b);
  if (!n) return nullptr;
  like(n, at, bool_type(x, 1, PRECISION_HIGHP));
  // Expansion is what turns a comparison of vectors into a single bool, by way of the vector cases
  // in ast_expand_node.
  return ast_expand_node(x, n);
}

// Applies op to each column in turn. An operand that is not a matrix is reused whole for every
// column, so m + s with three columns becomes m[0] + s, m[1] + s, m[2] + s, and binary then
// broadcasts s to the lanes of the column.
ast_node* expand_columnwise(expand_context* x, ast_node* node, uint32_t op) {
  ast_node* a = node->children[0];
  ast_node* b = node->children[1];
  const ast_type* mt = is_matrix(a->type) ? a->type : b->type;
  uint32_t n = mt->dims.count;
  ast_node* cols[4];
  for (uint32_t i = 0; i < n && i < 4; ++i) {
    ast_node* l = is_matrix(a->type) ? column(x, a, i) : a;
    ast_node* r = is_matrix(b->type) ? column(x, b, i) : b;
    cols[i] = l && r ? binary(x, l, op, r, mt->element, node) : nullptr;
  }
  return constructor_of(x, node, node->type, cols, n < 4 ? n : 4);
}

ast_node* sum_of_products(expand_context* x, ast_node* m, ast_node* v, const ast_node* at, ast_type* type) {
  // column k of m times component k of v, summed in increasing k
  ast_node* acc = nullptr;
  for (uint32_t k = 0; k < m->type->dims.count; ++k) {
    // The product has the vector type while the second operand is a scalar; the expansion inside
    // binary widens that scalar. For two columns the result is m[0] * v[0] + m[1] * v[1], so v
    // needs as many lanes as m has columns.
    ast_node* p = binary(x, column(x, m, k), 14, component(x, v, k), type, at);
    acc = acc ? binary(x, acc, 12, p, type, at) : p;
    if (!acc) return nullptr;
  }
  return acc;
}

ast_node* expand_multiply(expand_context* x, ast_node* node) {
  ast_node* a = node->children[0];
  ast_node* b = node->children[1];
  bool ma = is_matrix(a->type), mb = is_matrix(b->type);
  if (ma && mb) {
    ast_node* cols[4];
    uint32_t n = b->type->dims.count;
    // Column j of the product is a times column j of b. It has the rows of a, hence the element
    // type of a: with a of 3 columns by 2 rows and b of 2 columns by 3 rows, the result is two
    // columns of 2 rows.
    for (uint32_t j = 0; j < n && j < 4; ++j) cols[j] = sum_of_products(x, a, column(x, b, j), node, a->type->element);
    return constructor_of(x, node, node->type, cols, n);
  }
  // Two matrices were handled above, so a is a plain vector here. It acts as a row: component j of
  // the result combines a with column j of b, giving one lane for each column of b.
  if (mb && lanes_of(a->type) > 1) {
    ast_node* dots[4];
    uint32_t n = b->type->dims.count;
    ast_type* scalar = type_store_get(x->types, TYPE_FLOAT, 1, node->type->precision, 0);
    for (uint32_t j = 0; j < n && j < 4; ++j) {
      dots[j] = ast_new_builtin_call(x->pool, 114, a, column(x, b, j), nullptr);
      like(dots[j], node, scalar);
    }
    return constructor_of(x, node, node->type, dots, n);
  }
  if (ma && !mb && lanes_of(b->type) > 1) return sum_of_products(x, a, b, node, node->type);
  // What remains is a matrix with a scalar, where the product is the same for each column
  // independently. Without a matrix the node is returned untouched.
  if (ma || mb) return expand_columnwise(x, node, 14);
  return node;
}

// Builds the reading side of a compound assignment, while the original target stays as the written
// side. Swizzles, conversions and indexing into a vector are cloned down to the first node that
// can be shared. For m[i][j] the outer index is cloned, and m[i], whose base is a matrix, is
// shared.
ast_node* copy_target(expand_context* x, ast_node* target) {
  uint32_t k = ast_node_kind_of(target);
  bool through = (k == AST_UNARY && target->op == OP_SWIZZLE) || k == AST_CONVERSION ||
                 (k == AST_BINARY && (target->op == OP_INDEX || target->op == 60) && target->children[0] &&
                  !is_matrix(target->children[0]->type) && !is_array(target->children[0]->type) &&
                  target->children[0]->type->kind != TYPE_UNRESOLVED_ARRAY);
  if (!through) return target;
  ast_node* c = ast_node_clone(x->pool, target);
  if (!c) return nullptr;
  // Only the clone changes operator, which is why it cannot share the node with the target: the
  // written side must keep its own index operator.
  if (k == AST_BINARY) c->op = 60;
  c->children[0] = copy_target(x, target->children[0]);
  return c->children[0] ? c : nullptr;
}

// Cuts the flat run of 8-byte slots into one constant per column or element. With 3 components per
// column, column 1 starts at slot 3. Each piece is expanded again, so an array of matrices ends as
// nested constructors.
ast_node* constant_columns(expand_context* x, ast_node* node) {
  const ast_type* t = node->type;
  const ast_type* e = t->element;
  uint32_t n = t->dims.count;
  uint64_t per = ast_type_component_count(e);
  ast_node* c = ast_new_constructor(x->pool, 0);
  if (!c) return nullptr;
  like(c, node, node->type);
  for (uint32_t j = 0; j < n; ++j) {
    ast_node* part = ast_new_constant(x->pool, uint32_t(per));
    if (!part) return nullptr;
    like(part, node, e->kind == TYPE_STRUCT ? nullptr : t->element);
    part->type = t->element;
    memcpy(ast_constant_slots(part), ast_constant_slots(node) + j * per, per * 8);
    ast_node* item = ast_expand_node(x, part);
    if (!item || !ast_node_append_child(x->log, c, item, x->pool)) return nullptr;
  }
  return c;
}


// A matrix is reduced through its column type first, so the kind and precision are those of its
// components.
ast_type* scalar_of(expand_context* x, const ast_type* t) {
  const ast_type* e = is_matrix(t) ? t->element : t;
  return type_store_get(x->types, e->kind, 1, e->precision, e->is_unsigned);
}

// Component (row r) of column c of matrix m, as a scalar.
ast_node* entry(expand_context* x, ast_node* m, uint32_t c, uint32_t r) { return component(x, column(x, m, c), r); }

// The determinant of the square part of m made of the given columns and
// rows, by cofactor expansion along the first of the columns.
ast_node* minor_determinant(expand_context* x, ast_node* m, const uint32_t* cols, const uint32_t* rows, uint32_t n,
                            const ast_node* at) {
  ast_type* s = scalar_of(x, m->type);
  // A single entry is needed for the inverse of a 2x2 matrix, whose cofactors are minors of size
  // 1.
  if (n == 1) return entry(x, m, cols[0], rows[0]);
  if (n == 2) {
    ast_node* a = binary(x, entry(x, m, cols[0], rows[0]), 14, entry(x, m, cols[1], rows[1]), s, at);
    // With columns 0, 1 and rows 0, 1 this gives m[0][0] * m[1][1] - m[1][0] * m[0][1], where the
    // first index is the column.
    ast_node* b = binary(x, entry(x, m, cols[1], rows[0]), 14, entry(x, m, cols[0], rows[1]), s, at);
    return a && b ? binary(x, a, 13, b, s, at) : nullptr;
  }
  ast_node* sum = nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    // Three slots are enough because n is at most 4. For n = 3 and i = 1 the minor keeps columns 1
    // and 2 and rows 0 and 2 of the lists.
    uint32_t sub_cols[3], sub_rows[3];
    for (uint32_t k = 1; k < n; ++k) sub_cols[k - 1] = cols[k];
    for (uint32_t k = 0, j = 0; k < n; ++k)
      if (k != i) sub_rows[j++] = rows[k];
    ast_node* minor = minor_determinant(x, m, sub_cols, sub_rows, n - 1, at);
    ast_node* term = minor ? binary(x, entry(x, m, cols[0], rows[i]), 14, minor, s, at) : nullptr;
    if (!term) return nullptr;
    // The sign follows the position in the row list, not the row number in the matrix, so that it
    // stays right for minors of minors. Even positions are added and odd ones subtracted.
    sum = !sum ? term : binary(x, sum, i % 2 ? 13 : 12, term, s, at);
    if (!sum) return nullptr;
  }
  return sum;
}

// The column count also serves as the row count, so m must be square, with at most 4 columns.
ast_node* determinant_of(expand_context* x, ast_node* m, const ast_node* at) {
  uint32_t n = m->type->dims.count;
  uint32_t all[4] = {0, 1, 2, 3};
  return minor_determinant(x, m, all, all, n, at);
}

// The inverse: column c, row r holds the cofactor of row c and column r,
// each column divided by the determinant.
ast_node* inverse_of(expand_context* x, ast_node* node) {
  ast_node* m = node->children[0];
  uint32_t n = m->type->dims.count;
  ast_type* s = scalar_of(x, m->type);
  ast_node* det = determinant_of(x, m, node);
  if (!det) return nullptr;
  ast_node* cols[4];
  for (uint32_t c = 0; c < n; ++c) {
    ast_node* col = ast_new_constructor(x->pool, 0);
    if (!like(col, node, m->type->element)) return nullptr;
    for (uint32_t r = 0; r < n; ++r) {
      // Column r and row c are left out, the reverse of the position being filled, which builds
      // the transposition into the result. For a 2x2 matrix, column 0, row 1 keeps column 0 and
      // row 1, so it becomes -m[0][1] / det.
      uint32_t sub_cols[3], sub_rows[3];
      for (uint32_t k = 0, j = 0; k < n; ++k)
        if (k != r) sub_cols[j++] = k;
      for (uint32_t k = 0, j = 0; k < n; ++k)
        if (k != c) sub_rows[j++] = k;
      ast_node* cof = minor_determinant(x, m, sub_cols, sub_rows, n - 1, node);
      if (cof && (c + r) % 2) {
        cof = ast_new_unary(x->pool, 10, cof);
        cof = like(cof, node, s);
      }
      if (!cof || !ast_node_append_child(x->log, col, cof, x->pool)) return nullptr;
    }
    // The same determinant node divides every column; each division broadcasts it to the lanes of
    // that column.
    cols[c] = binary(x, col, 15, det, m->type->element, node);
  }
  return constructor_of(x, node, node->type, cols, n);
}

ast_node* expand_builtin(expand_context* x, ast_node* node) {
  ast_node* a = node->child_count > 0 ? node->children[0] : nullptr;
  ast_node* b = node->child_count > 1 ? node->children[1] : nullptr;
  switch (node->op) {
    case 120:  // matrixCompMult
      return expand_columnwise(x, node, 14);
    case 186: {  // outerProduct: column i is a times component i of b
      uint32_t n = node->type->dims.count;
      ast_node* cols[4];
      // The component of b is widened explicitly to the lanes of a, so both factors are vectors as
      // long as a result column.
      for (uint32_t i = 0; i < n && i < 4; ++i)
        cols[i] = binary(x, a, 14, broadcast(x, component(x, b, i), lanes_of(a->type)), node->type->element, node);
      return constructor_of(x, node, node->type, cols, n);
    }
    case 187: {  // transpose: column j gathers component j of every column
      // The rows of the result are the columns of the operand, so this also bounds the column
      // index into a. Two columns of three rows become three columns of two rows.
      uint32_t n = node->type->dims.count, rows = lanes_of(node->type->element);
      ast_node* cols[4];
      for (uint32_t j = 0; j < n && j < 4; ++j) {
        cols[j] = ast_new_constructor(x->pool, 0);
        if (!like(cols[j], node, node->type->element)) return nullptr;
        for (uint32_t i = 0; i < rows; ++i)
          if (!ast_node_append_child(x->log, cols[j], entry(x, a, i, j), x->pool)) return nullptr;
      }
      return constructor_of(x, node, node->type, cols, n);
    }
    case 188: {
      ast_node* d = determinant_of(x, a, node);
      // The expression was typed from the matrix components; its top node takes the type of the
      // call it replaces.
      if (d) d->type = node->type;
      return d;
    }
    case 189:
      return inverse_of(x, node);
    case 193: {  // fwidth: abs(dFdx(p)) + abs(dFdy(p))
      ast_node* dx = builtin1(x, 191, a, node->type, node);
      ast_node* dy = builtin1(x, 192, a, node->type, node);
      ast_node* ax = dx ? builtin1(x, 95, dx, node->type, node) : nullptr;
      ast_node* ay = dy ? builtin1(x, 95, dy, node->type, node) : nullptr;
      return ax && ay ? binary(x, ax, 12, ay, node->type, node) : nullptr;
    }
    case 169: {  // modf: (i = trunc(x), x - trunc(x)), one trunc for both
      // For x = 2.75, b receives 2.0 and the whole expression yields 0.75. The store is the left
      // operand of the comma, so it happens first and the remainder is the value.
      ast_node* t = builtin1(x, 190, a, a->type, node);
      ast_node* store = t ? ast_new_assign(x->pool, b, OP_ASSIGN, t) : nullptr;
      ast_node* rest = store ? binary(x, a, 13, t, node->type, node) : nullptr;
      if (!rest) return nullptr;
      like(store, node, b->type);
      ast_node* comma = ast_new_binary(x->pool, store, 50, rest);
      return like(comma, node, node->type);
    }
    default:
      return node;
  }
}

// Returns 0 for an operator that is not a compound assignment, which callers use as the test. The
// table is indexed by op - 62, so its order must follow the ids: 62 gives 12 and 66 gives 16, the
// remainder, which is then expanded further.
uint32_t compound_operator(uint32_t op) {
  static const uint8_t table[10] = {12, 13, 14, 15, 16, 58, 59, 54, 55, 56};
  return op >= 62 && op <= 71 ? table[op - 62] : 0;
}

}  // namespace

// Has to run before any expansion. The memo takes its storage from the pool, and the context
// merely keeps the pointers it is given, so pool, log and types must outlive it.
void expand_context_init(expand_context* x, mem_pool* pool, message_log* log, type_store* types,
                         int32_t int_precision) {
  x->pool = pool;
  x->log = log;
  x->types = types;
  ptr_map_init(&x->memo, pool, ptr_map_pool_alloc, nullptr);
  x->int_precision = int_precision;
}

// Expands one node and expects its children to be expanded already. The result may be the same
// node, possibly changed in place, or a replacement, so callers must store what comes back; null
// means failure. The matrix and aggregate cases come first, so the later broadcast steps deal with
// scalars and vectors.
ast_node* ast_expand_node(expand_context* x, ast_node* node) {
  uint32_t kind = ast_node_kind_of(node);
  uint32_t op = node->op;
  if (kind == AST_UNARY && op >= 6 && op <= 11 && is_matrix(node->type)) {
    ast_node* cols[4];
    uint32_t n = node->type->dims.count;
    for (uint32_t i = 0; i < n && i < 4; ++i) {
      cols[i] = ast_new_unary(x->pool, op, column(x, node->children[0], i));
      like(cols[i], node, node->type->element);
    }
    return constructor_of(x, node, node->type, cols, n);
  }
  if (kind == AST_BINARY) {
    ast_node* a = node->children[0];
    ast_node* b = node->children[1];
    if ((op == 12 || op == 13 || op == 15) && (is_matrix(a->type) || is_matrix(b->type)))
      return expand_columnwise(x, node, op);
    if (op == 14 && (is_matrix(a->type) || is_matrix(b->type))) return expand_multiply(x, node);
    // a % b becomes a - b * (a / b). For the integers 7 and 3 the quotient is 2, the product 6 and
    // the result 1. Both operands appear twice in the result, as the same nodes.
    if (op == 16) {
      ast_node* q = binary(x, a, 15, b, node->type, node);
      ast_node* p = q ? binary(x, b, 14, q, node->type, node) : nullptr;
      return p ? binary(x, a, 13, p, node->type, node) : nullptr;
    }
    bool aggregate = a->type && (a->type->kind == TYPE_STRUCT || is_array(a->type) || is_matrix(a->type));
    // Whole-value comparisons of aggregates; the plain ==/!= ids are taken
    // too when the checker left them on aggregate operands.
    bool compares = (op >= 39 && op <= 48) || op == 23 || op == 24 || op == 35 || op == 36;
    if (compares && aggregate) {
      // Sorts the ids accepted above into equality and inequality; what is not listed, such as 24,
      // 36, 39 or 44, counts as "!=". A new comparison id has to be added to both lines.
      bool equal = op == 23 || op == 35 || op == 41 || op == 42 || op == 43 || op == 45 || op == 47;
      ast_node* r = whole_compare(x, a, b, equal, node);
      if (r) r->type = node->type;
      return r;
    }
    // Vector operands with a single bool as result: compare lane by lane into a bool vector, then
    // fold it with builtin 128 for "!=" or 129 for "==". A comparison whose own result is a vector
    // does not enter here and stays as it is.
    if ((op == 23 || op == 24 || op == 35 || op == 36) && lanes_of(a->type) > 1 && lanes_of(node->type) == 1) {
      ast_node* c = ast_new_binary(x->pool, a, op, b);
      like(c, node, bool_type(x, lanes_of(a->type), node->type->precision));
      return c ? builtin1(x, (op == 24 || op == 36) ? 128 : 129, c, node->type, node) : nullptr;
    }
    if (op >= 39 && op <= 42) {
      uint32_t component_op = op == 39 ? 24 : op == 40 ? 36 : op == 41 ? 35 : 23;
      uint32_t n = lanes_of(a->type);
      ast_node* c = ast_new_binary(x->pool, a, component_op, b);
      like(c, node, bool_type(x, n, node->type ? node->type->precision : PRECISION_HIGHP));
      // With one lane the component comparison is already the answer. For op 41 on three lanes,
      // operator 35 yields three bools and builtin 129 folds them into one.
      if (!c || n == 1) return c;
      return builtin1(x, op <= 40 ? 128 : 129, c, node->type, node);
    }
    if (op >= 43 && op <= 48) {
      // Odd ids are the equalities, in line with 43, 45 and 47 in the list above. Aggregate left
      // operands have already returned by this point.
      ast_node* r = whole_compare(x, a, b, op % 2 == 1, node);
      if (r) r->type = node->type;
      return r;
    }
  }
  // A target with no base symbol skips this rewrite and keeps its compound operator.
  if (kind == AST_ASSIGN && compound_operator(op) && ast_lvalue_base_symbol(node->children[0])) {
    ast_node* target = node->children[0];
    ast_node* copy = copy_target(x, target);
    ast_node* value = copy ? binary(x, copy, compound_operator(op), node->children[1], target->type, node) : nullptr;
    if (!value) return nullptr;
    // The node is rewritten in place only after the value was built, so a failure leaves the
    // assignment as it was. The left child stays the original target.
    node->op = OP_ASSIGN;
    node->children[1] = value;
    return node;
  }
  if (kind == AST_CONSTANT && (is_matrix(node->type) || is_array(node->type))) return constant_columns(x, node);
  if (kind == AST_CONVERSION && node->child_count == 1 && node->children[0] &&
      (is_matrix(node->type) || is_array(node->type)))
    return split_conversion(x, node);
  // Scalars mixed with a vector result are widened here, so v * s with three lanes becomes v times
  // s repeated three times. The expansion of matrix products and divisions depends on this step
  // for its scalar factors.
  if (kind == AST_BINARY && ((op >= 12 && op <= 15) || (op >= 50 && op <= 56) || op == 58 || op == 59) &&
      lanes_of(node->type) > 1 && !is_matrix(node->type)) {
    uint32_t n = lanes_of(node->type);
    for (uint32_t i = 0; i < 2; ++i) {
      ast_node* c = node->children[i];
      if (c->type && ast_type_is_basic(c->type) && lanes_of(c->type) == 1 && !is_matrix(c->type)) {
        node->children[i] = broadcast(x, c, n);
        if (!node->children[i]) return nullptr;
      }
    }
  }
  if (kind == AST_BUILTIN_CALL) {
    uint32_t id = node->op;
    // These ids must match the cases in expand_builtin; an id added only here would come back
    // unchanged.
    if (id == 120 || id == 169 || (id >= 186 && id <= 189) || id == 193) return expand_builtin(x, node);
  }
  if (kind == AST_BUILTIN_CALL && lanes_of(node->type) > 1) {
    // The number of leading arguments that may be scalar beside a vector result. Arguments that
    // are already vectors are left alone, and a count of 0 skips the loop for other builtins.
    uint32_t count = (op == 100 || op == 101 || op == 102 || op == 105) ? 2 : (op == 103 || op == 106) ? 3 : 0;
    uint32_t n = lanes_of(node->type);
    for (uint32_t i = 0; i < count && i < node->child_count; ++i) {
      ast_node* c = node->children[i];
      if (c->type && lanes_of(c->type) == 1) {
        node->children[i] = broadcast(x, c, n);
        if (!node->children[i]) return nullptr;
      }
    }
  }
  return node;
}

// Works bottom up, so ast_expand_node sees expanded children. The memo makes a node with several
// parents expand once and gives each parent the same replacement. An entry is made only after the
// children are done, so the graph must have no cycles. On failure, children replaced so far stay
// replaced.
ast_node* ast_expand_tree(expand_context* x, ast_node* node) {
  void* v = nullptr;
  if (ptr_map_find(&x->memo, node, &v)) return static_cast<ast_node*>(v);
  for (uint32_t i = 0; i < node->child_count; ++i) {
    if (!node->children[i]) continue;
    ast_node* c = ast_expand_tree(x, node->children[i]);
    if (!c) return nullptr;
    node->children[i] = c;
  }
  // Definitions and declarations are walked for their children but keep their identity, even when
  // their own type is a matrix or array.
  if (ast_node_kind_of(node) == AST_FUNCTION_DEFINITION || ast_node_kind_of(node) == AST_VARIABLE_DECLARATION) {
    if (!ptr_map_insert(&x->memo, node, node)) return nullptr;
    return node;
  }
  ast_node* r = ast_expand_node(x, node);
  // The replacement is also entered as its own result, so meeting it again through another parent
  // does not expand it a second time.
  if (!r || !ptr_map_insert(&x->memo, node, r) || !ptr_map_insert(&x->memo, r, r)) return nullptr;
  return r;
}
