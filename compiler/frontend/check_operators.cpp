// Operator rules of the type checker: arithmetic, remainder, bitwise,
// shift, logical, relational and equality operators and indexing. There are
// no implicit conversions: operand types agree or the operator is refused.
#include <stdio.h>
#include <string.h>

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/ast_node.h"
#include "frontend/ast_type.h"
#include "frontend/checker.h"
#include "frontend/const_fold.h"
#include "frontend/extension.h"
#include "frontend/parser.h"

namespace {

// Each rule here takes the types of a node's two operands and either stores a result type in
// node->type and returns the node, or logs an error and returns null. Both operands must already
// have types. check_binary_operator picks the rule by operator number. check_assignment first vets
// the target, then sends compound assignments through check_binary_operator with the assignment
// node itself, so the rules can see that the result has to fit the left operand. Failed
// allocations are flagged on the log, and ast_type_to_string supplies the type names for messages.
enum : int32_t { S0001 = 18, S0002 = 19, S0004 = 21, S0015 = 32, S0020 = 37, S0021 = 38, S0027 = 44 };

// A compound assignment reaches the operator rules as its own node, so the node kind tells whether
// a scalar left operand may widen to a vector or matrix.
bool in_assignment(const ast_node* node) { return ast_node_kind_of(node) == AST_ASSIGN; }

uint32_t kind_of(const ast_type* t) { return t->kind; }
// Arrays are ruled out by kind, whatever component count they report.
bool is_scalar(const ast_type* t) { return ast_type_component_count(t) == 1 && t->kind != TYPE_ARRAY; }
bool is_numeric(const ast_type* t) { return t->kind == TYPE_FLOAT || t->kind == TYPE_INT; }
bool is_bool_scalar(const ast_type* t) { return t->kind == TYPE_BOOL && t->dims.vector_size == 1; }

// Stores the unqualified form of the type, so qualifiers on an operand do not carry over to the
// result of the expression. If that form cannot be allocated, node->type stays as it was.
ast_node* typed(checker_context* c, ast_node* node, const ast_type* type) {
  ast_type* t = ast_type_unqualified(c->pool, const_cast<ast_type*>(type));
  if (!t) {
    message_log_set_out_of_memory(c->log);
    return nullptr;
  }
  node->type = t;
  return node;
}

// Returns null so that a rule can log and leave in one statement. The text goes through "%s", so a
// percent sign in it is printed rather than read as a format.
ast_node* fail(checker_context* c, int32_t kind, const ast_node* at, const char* text) {
  message_log_error_at(c->log, kind, at, "%s", text);
  return nullptr;
}

// Does not return null, because the result is passed straight to a "%s" argument. An empty string
// stands in when allocation fails, and the log keeps the failure.
const char* text_of(checker_context* c, const ast_type* t) {
  const char* s = ast_type_to_string(c->pool, t);
  if (!s) {
    message_log_set_out_of_memory(c->log);
    return "";
  }
  return s;
}

// Handles operators 12 to 15, of which 14 is multiplication. The cases run in order: equal types,
// exactly one matrix, no matrix, two different matrices. Later cases rely on the earlier ones
// having returned.
ast_node* arithmetic(checker_context* c, ast_node* node, uint32_t op, const ast_type* L, const ast_type* R) {
  bool lm = L->kind == TYPE_MATRIX, rm = R->kind == TYPE_MATRIX;
  if ((!is_numeric(L) && !lm) || (!is_numeric(R) && !rm))
    return fail(c, S0004, node, "Arithmetic operations not allowed on this type\n");
  bool assign = in_assignment(node);
  if (ast_type_equal(L, R, TYPE_EQUAL_SIGNEDNESS)) {
    // Equal matrix types can be added whatever their shape, but a product needs the left columns
    // to match the right rows. So mat3 * mat3 passes, while mat2x3 * mat2x3 has 2 columns against
    // 3 rows and is refused.
    if (op == 14 && lm && ast_type_columns(L) != ast_type_rows(R)) {
      message_log_error_at(c->log, S0001, node, "Type mismatch in multiplication between '%s' and '%s'\n",
                           text_of(c, L), text_of(c, R));
      return nullptr;
    }
    return typed(c, node, L);
  }
  if (lm != rm) {
    const ast_type* m = lm ? L : R;
    const ast_type* v = lm ? R : L;
    // A float scalar combines with a matrix under all four operators and gives the matrix type.
    // With the scalar on the left this holds outside assignments only: 2.0 * m is a matrix, but f
    // *= m cannot store one in f.
    if (v->kind == TYPE_FLOAT && is_scalar(v)) {
      if (rm && !assign) return typed(c, node, R);
      if (lm) return typed(c, node, L);
    }
    if (op == 14 && v->kind == TYPE_FLOAT) {
      // In a plain product a vector on the left acts as a row: its size must equal the matrix
      // rows, and the result has one component per column. vec3 * mat2x3 gives vec2.
      if (rm && v->dims.vector_size == ast_type_rows(m)) {
        ast_type* t = ast_type_resize_vector(c->types, m->element, ast_type_columns(m));
        if (t) return typed(c, node, t);
      }
      // A vector on the right acts as a column, so mat2x3 * vec2 gives vec3. The assignment form
      // is refused because the matrix on the left cannot hold a vector.
      if (lm && !assign && ast_type_columns(m) == v->dims.vector_size) {
        ast_type* t = ast_type_resize_vector(c->types, m->element, ast_type_rows(m));
        if (t) return typed(c, node, t);
      }
    }
    report_arithmetic_mismatch(c, c->log, node, L, R);
    return nullptr;
  }
  if (!lm) {
    // Sizes differ or the types disagree at this point, so one side has to be a scalar of the same
    // kind and signedness. vec3 + float and float + vec3 both give vec3; float += vec3, vec2 +
    // vec3 and int + float are mismatches.
    if (L->kind == R->kind && L->is_unsigned == R->is_unsigned) {
      if (is_scalar(R)) return typed(c, node, L);
      if (is_scalar(L) && !assign) return typed(c, node, R);
    }
    report_arithmetic_mismatch(c, c->log, node, L, R);
    return nullptr;
  }
  // Differently shaped matrices can only be multiplied. The result takes its column type from the
  // left and its column count from the right: mat2x3 * mat4x2 matches on 2 and gives four columns
  // of three components, mat4x3.
  if (op == 14 && ast_type_columns(L) == ast_type_rows(R)) {
    ast_type* t = ast_type_new_matrix(c->pool, L->element, ast_type_columns(R));
    if (!t) {
      message_log_set_out_of_memory(c->log);
      return nullptr;
    }
    return typed(c, node, t);
  }
  report_arithmetic_mismatch(c, c->log, node, L, R);
  return nullptr;
}

// %, &, |, ^: integer operands of one signedness, sizes that agree or a scalar.
ast_node* integer_pair(checker_context* c, ast_node* node, const ast_type* L, const ast_type* R,
                       const char* kind_text, const char* sign_text, const char* size_text) {
  // The kind is tested first, so the signedness and size tests below see integers only. The caller
  // supplies the three messages, which lets remainder and bitwise operators share the rule.
  if (L->kind != TYPE_INT || R->kind != TYPE_INT) return fail(c, S0004, node, kind_text);
  if (L->is_unsigned != R->is_unsigned) return fail(c, S0001, node, sign_text);
  uint32_t ln = L->dims.vector_size, rn = R->dims.vector_size;
  // Two vectors must agree in size; a size of 1 on either side is left to the scalar cases below.
  if (ln > 1 && rn > 1 && ln != rn) return fail(c, S0001, node, size_text);
  if (ln == rn) return typed(c, node, L);
  // A scalar left operand takes the size of the right one, so int % ivec3 gives ivec3. In an
  // assignment the scalar target could not hold that result.
  if (ln == 1) {
    if (in_assignment(node)) {
      report_arithmetic_mismatch(c, c->log, node, L, R);
      return nullptr;
    }
    return typed(c, node, R);
  }
  return typed(c, node, L);
}

// Strips array layers, then searches struct members recursively, so test is applied to the
// innermost kinds and is not asked about arrays or structs themselves.
bool contains(const ast_type* t, int (*test)(uint32_t)) {
  while (t->kind == TYPE_ARRAY || t->kind == TYPE_UNRESOLVED_ARRAY) t = t->element;
  if (t->kind == TYPE_STRUCT) {
    for (const ast_member* m = t->members; m; m = m->next)
      if (contains(m->type, test)) return true;
    return false;
  }
  return test(t->kind) != 0;
}
// Wrapped as a function so that it can be passed to contains() like the sampler and image tests.
int is_atomic_kind(uint32_t k) { return k == TYPE_ATOMIC_UINT; }

// Arrays that only a constant may index, or that warn when an extension
// lets a variable index them.
bool dynamic_index_allowed(checker_context* c, ast_node* node, const ast_type* L) {
  const ast_type* e = L->element;
  // The base symbol may be null, which the next test allows for; the block and sampler rules below
  // depend on the element type alone.
  const ast_symbol* base = ast_lvalue_base_symbol(node);
  // fail() returns a pointer, so the comma expression drops it and gives this bool function its
  // false result. The same form is used for the refusals below.
  if (c->stage == STAGE_KIND_FRAGMENT && base && (qual_get(&base->qualifiers, QF_STORAGE) & STORAGE_OUT) &&
      base->variable_class == CLASS_FRAGMENT_OUT)
    return fail(c, S0015, node, "Outputs declared as arrays may only be indexed by a constant integral expression.\n"),
           false;
  // This refusal has no extension that lifts it, unlike the uniform block and sampler rules
  // further down.
  if (e && e->kind == TYPE_INTERFACE_BLOCK && e->block_kind == 2)
    return fail(c, S0015, node,
                "Arrays of shader storage blocks may only be indexed by a constant integral expression.\n"),
           false;
  // A missing extension table counts as the extension being off. The warning calls below are
  // therefore reached only when c->extensions is not null.
  bool gpu_shader5 = c->extensions && extension_enabled(c->extensions, 24);
  if (e && e->kind == TYPE_INTERFACE_BLOCK && e->block_kind == 1) {
    if (!gpu_shader5)
      return fail(c, S0015, node, "Arrays of uniform blocks may only be indexed by a constant integral expression.\n"),
             false;
    extension_warn_use(c->extensions, "Extension '%s' used, dynamic indexing of uniform block\n", 24, nullptr, nullptr,
                       int32_t(node->position));
  }
  // The sampler rule starts with LANGUAGE_ESSL300. For a lower version a variable index into a
  // sampler array passes here without a message.
  if (e && type_kind_is_sampler(e->kind) && c->version >= LANGUAGE_ESSL300) {
    if (!gpu_shader5)
      return fail(c, S0015, node, "Arrays of samplers may only be indexed by a constant integral expression.\n"), false;
    extension_warn_use(c->extensions, "Extension '%s' used, dynamic indexing of array of samplers\n", 24, nullptr,
                       nullptr, int32_t(node->position));
  }
  return true;
}

// Takes the type of the indexed operand in L and of the subscript in R. Constant subscripts are
// checked against the bounds here, while variable ones into arrays go through
// dynamic_index_allowed().
ast_node* index(checker_context* c, ast_node* node, const ast_type* L, const ast_type* R) {
  if (R->kind != TYPE_INT || !is_scalar(R))
    return fail(c, S0002, node, "Only integer expression allowed as array subscripts\n");
  ast_node* idx = node->children[1];
  // The slots are read only when the subscript node itself is a constant. The 0 used otherwise is
  // a filler, so each test of value must also test constant.
  bool constant = ast_is_constant_value(idx) && ast_node_kind_of(idx) == AST_CONSTANT;
  int64_t value = constant ? const_bits_to_integer(idx->type, ast_constant_slots(idx)[0]) : 0;
  if (L->kind == TYPE_ARRAY || L->kind == TYPE_UNRESOLVED_ARRAY) {
    // The negative test has to come before the upper bound test, which casts to uint64_t: -1 would
    // turn into a huge number and be reported as too big.
    if (constant && value < 0) return fail(c, S0021, idx, "Negative array subscript\n");
    // A runtime-sized array has length 0 and no upper bound.
    if (constant && L->kind == TYPE_ARRAY && L->dims.count && uint64_t(value) >= L->dims.count)
      return fail(c, S0020, idx, "Array subscript too big\n");
    // The helper has already logged the reason, so nothing is added here.
    if (!constant && !dynamic_index_allowed(c, node, L)) return nullptr;
    return typed(c, node, L->element);
  }
  if (L->kind == TYPE_MATRIX) {
    if (constant && value < 0) return fail(c, S0021, idx, "Negative matrix subscript\n");
    // The subscript of a matrix selects a column, so the bound is the column count: mat2x3 accepts
    // 0 and 1, and the result is the column vector type.
    if (constant && uint64_t(value) >= ast_type_columns(L)) return fail(c, S0020, idx, "Matrix subscript too big\n");
    return typed(c, node, L->element);
  }
  if (L->kind == TYPE_FLOAT || L->kind == TYPE_INT || L->kind == TYPE_BOOL) {
    if (constant && value < 0) return fail(c, S0021, idx, "Negative vector subscript\n");
    if (constant && uint64_t(value) >= L->dims.vector_size) return fail(c, S0020, idx, "Vector subscript too big\n");
    // Resizing to one component keeps the base kind, so indexing an ivec3 gives int.
    ast_type* t = ast_type_resize_vector(c->types, const_cast<ast_type*>(L), 1);
    if (!t) {
      message_log_set_out_of_memory(c->log);
      return nullptr;
    }
    return typed(c, node, t);
  }
  return fail(c, S0001, node, "Only arrays, vectors and matrices can be indexed.\n");
}

}  // namespace

// Returns a terminated string allocated from pool, or null when allocation fails. Struct and block
// names can have any length and are copied straight into the pool; the other kinds are formatted
// in the fixed buffer first, where snprintf keeps them within 27 characters and a terminator.
const char* ast_type_to_string(mem_pool* pool, const ast_type* type) {
  char buffer[28];
  const char* named = nullptr;
  uint64_t named_length = 0;
  switch (type->kind) {
    case TYPE_STRUCT: {
      uint64_t n = uint64_t(type->precision > 0 ? type->precision : 0);  // a struct keeps its name length here
      if (!n || !type->struct_name) {
        named = "unnamed struct";
        named_length = 14;
        break;
      }
      // The extra 8 bytes are the 7 characters of "struct " and the terminator. A name of length 5
      // takes 13 bytes, with the terminator at index 12.
      char* out = static_cast<char*>(pool_alloc(pool, n + 8));
      if (!out) return nullptr;
      memcpy(out, "struct ", 7);
      memcpy(out + 7, type->struct_name, n);
      out[n + 7] = 0;
      return out;
    }
    case TYPE_INTERFACE_BLOCK:
      // A block without a name still sets named, to an empty string, so the copy below runs and
      // buffer, which is unset on this path, is not read.
      named = type->block_name ? type->block_name : "";
      named_length = type->block_name ? type->block_name_length : 0;
      break;
    case TYPE_VOID: snprintf(buffer, sizeof(buffer), "void"); break;
    case TYPE_FLOAT: case TYPE_INT: case TYPE_BOOL: {
      uint32_t n = type->dims.vector_size;
      const char* scalar = type->kind == TYPE_FLOAT ? "float" : type->kind == TYPE_BOOL ? "bool"
                           : type->is_unsigned ? "uint" : "int";
      const char* prefix = type->kind == TYPE_FLOAT ? "" : type->kind == TYPE_BOOL ? "b"
                           : type->is_unsigned ? "u" : "i";
      // Size 1 prints the scalar name and larger sizes use the prefix: an unsigned size 3 gives
      // "uvec3", a bool of size 2 gives "bvec2".
      if (n <= 1) snprintf(buffer, sizeof(buffer), "%s", scalar);
      else snprintf(buffer, sizeof(buffer), "%svec%u", prefix, n);
      break;
    }
    case TYPE_MATRIX: {
      uint32_t cols = ast_type_columns(type), rows = ast_type_rows(type);
      // Columns are printed before rows, and a square matrix shortens to one number: 2 columns of
      // 3 rows give "mat2x3", 3 by 3 gives "mat3".
      if (cols == rows) snprintf(buffer, sizeof(buffer), "mat%u", cols);
      else snprintf(buffer, sizeof(buffer), "mat%ux%u", cols, rows);
      break;
    }
    case TYPE_ARRAY: {
      // The element is rendered first and the count appended, so nested arrays read from the
      // inside out: 2 elements of type vec3[4] give "vec3[4][2]". A runtime-sized array prints as
      // [0].
      const char* element = ast_type_to_string(pool, type->element);
      if (!element) return nullptr;
      snprintf(buffer, sizeof(buffer), "%s[%u]", element, type->dims.count);
      break;
    }
    default: snprintf(buffer, sizeof(buffer), "%s", type_kind_name(type->kind)); break;
  }
  // These names come with a length, so they are copied by that count and the terminator is added
  // by hand.
  if (named) {
    char* out = static_cast<char*>(pool_alloc(pool, named_length + 1));
    if (!out) return nullptr;
    memcpy(out, named, named_length);
    out[named_length] = 0;
    return out;
  }
  size_t n = strlen(buffer);
  char* out = static_cast<char*>(pool_alloc(pool, n + 1));
  if (!out) return nullptr;
  memcpy(out, buffer, n + 1);
  return out;
}

namespace {

// Sees arrays nested in struct members at any depth, which is what the assignment rule for
// LANGUAGE_ESSL100 needs.
bool contains_array(const ast_type* t) {
  if (t->kind == TYPE_ARRAY || t->kind == TYPE_UNRESOLVED_ARRAY) return true;
  if (t->kind == TYPE_STRUCT)
    for (const ast_member* m = t->members; m; m = m->next)
      if (contains_array(m->type)) return true;
  return false;
}

// A count of 0 on a TYPE_ARRAY marks the runtime size; a TYPE_UNRESOLVED_ARRAY does not match.
bool runtime_sized(const ast_type* t) { return t->kind == TYPE_ARRAY && t->dims.count == 0; }

// Turns a compound assignment operator into the binary operator it applies, by its offset from 62:
// 64 reads map[2] and gives 14, multiplication. Values outside 62 to 70 give 56, so callers must
// rule out OP_ASSIGN first.
uint32_t binary_operator_of(uint32_t op) {
  static const uint32_t map[] = {12, 13, 14, 15, 16, 58, 59, 54, 55};
  return op >= 62 && op <= 70 ? map[op - 62] : 56;
}

}  // namespace

int ast_type_contains_sampler(const ast_type* type) { return contains(type, type_kind_is_sampler); }
int ast_type_contains_image(const ast_type* type) { return contains(type, type_kind_is_image); }

// Unlike contains(), this tests each layer on the way down, so arrays, structs and matrices can be
// found as well as what they hold. Asked for TYPE_FLOAT, it also looks into the columns of a
// matrix. A null type gives 0.
int ast_type_contains_kind(const ast_type* type, uint32_t kind) {
  for (const ast_type* t = type; t; t = t->element) {
    if (t->kind == kind) return 1;
    if (t->kind == TYPE_STRUCT) {
      for (const ast_member* m = t->members; m; m = m->next)
        if (ast_type_contains_kind(m->type, kind)) return 1;
      return 0;
    }
    // Only arrays and matrices are followed through element; other kinds end the search here.
    if (t->kind != TYPE_ARRAY && t->kind != TYPE_UNRESOLVED_ARRAY && t->kind != TYPE_MATRIX) return 0;
  }
  return 0;
}

// The tests on the target come before the split between plain and compound assignment, so both
// forms obey them. The plain form then requires equal types, and the expression takes the type of
// the target.
ast_node* check_assignment(checker_context* c, ast_node* node) {
  ast_node* target = node->children[0];
  ast_node* value = node->children[1];
  if (!check_lvalue(c, target)) return nullptr;
  const ast_type* T = target->type;
  // The version is read through the extension table, so without a table this restriction does not
  // apply.
  if (c->extensions && c->extensions->version == LANGUAGE_ESSL100 && contains_array(T))
    return fail(c, S0027, node, "Cannot assign to arrays or structs with arrays\n");
  if (ast_type_contains_sampler(T)) return fail(c, S0027, node, "Cannot modify sampler variable\n");
  if (ast_type_contains_image(T)) return fail(c, S0027, node, "Cannot modify image variable\n");
  if ((T->kind == TYPE_ARRAY || T->kind == TYPE_UNRESOLVED_ARRAY) && checker_per_vertex_reference(c, target))
    return fail(c, S0027, node, "Per-vertex output used as L-value should be indexed by gl_InvocationID.\n");
  // One array layer is removed so that an array of storage blocks is refused like a single block.
  const ast_type* block = T->kind == TYPE_ARRAY ? T->element : T;
  if (block && block->kind == TYPE_INTERFACE_BLOCK && block->block_kind == 2)
    return fail(c, S0027, node, "Cannot assign to a storage block variable\n");
  // The same node is passed on, so the operator rules see an assignment and refuse to widen a
  // scalar target.
  if (node->op != OP_ASSIGN) return check_binary_operator(c, node, binary_operator_of(node->op));
  // Tested ahead of type equality, so two runtime-sized arrays are refused even when their types
  // match.
  if (runtime_sized(T) || runtime_sized(value->type))
    return fail(c, S0001, node,
                "Assignment of SSBO arrays is allowed only between two statically-sized arrays of same type and "
                "size.\n");
  if (!ast_type_equal(T, value->type, TYPE_EQUAL_SIGNEDNESS)) {
    message_log_error_at(c->log, S0001, node, "Type mismatch, cannot convert from '%s' to '%s'\n",
                         text_of(c, value->type), text_of(c, T));
    return nullptr;
  }
  return typed(c, node, T);
}

// Only logs; callers return null themselves. Operands are named in source order, left then right.
int report_arithmetic_mismatch(checker_context* c, message_log* log, const ast_node* at, const ast_type* left,
                               const ast_type* right) {
  message_log_error_at(log, S0001, at, "Type mismatch in arithmetic operation between '%s' and '%s'\n",
                       text_of(c, left), text_of(c, right));
  return 0;
}

// The operator comes as an argument because a compound assignment keeps its own number in
// node->op. Comparisons overwrite node->op with a typed form, so a second call given that new
// number would not reach the comparison cases again.
ast_node* check_binary_operator(checker_context* c, ast_node* node, uint32_t op) {
  const ast_type* L = node->children[0]->type;
  const ast_type* R = node->children[1]->type;
  switch (op) {
    case 12: case 13: case 14: case 15: return arithmetic(c, node, op, L, R);
    case 16:
      return integer_pair(c, node, L, R, "Remainder operands must be of signed/unsigned integer types.\n",
                          "Remainder operands signs must match.\n",
                          "Remainder operands cannot be vectors of differing size.\n");
    case 54: case 55: case 56:
      return integer_pair(c, node, L, R, "Bitwise operations operands must be of signed/unsigned integer types.\n",
                          "Bitwise operations operands signs must match.\n",
                          "Bitwise operation operands cannot be vectors of different sizes.\n");
    case 58: case 59:
      if (L->kind != TYPE_INT || R->kind != TYPE_INT)
        return fail(c, S0004, node, "Shift operands must be of signed/unsigned integer types.\n");
      // The result has the type of the left operand, so a scalar cannot be shifted by a vector,
      // while ivec3 << int is accepted. Signedness may differ here, unlike in integer_pair().
      if (L->dims.vector_size == 1 && R->dims.vector_size != 1)
        return fail(c, S0001, node,
                    "The first operand of the shift operation is scalar, the second must be scalar as well.\n");
      if (L->dims.vector_size > 1 && R->dims.vector_size > 1 && L->dims.vector_size != R->dims.vector_size)
        return fail(c, S0001, node, "Shift operation operands cannot be vectors of different sizes.\n");
      return typed(c, node, L);
    case 51: case 52: case 53:
      // Vectors of bool are refused too: these operators take single bools and give a single bool.
      if (!is_bool_scalar(L) || !is_bool_scalar(R))
        return fail(c, S0004, node, "Operands to &&, || and ^^ must have boolean type.\n");
      return typed(c, node, type_store_get_highp_raw(c->types, TYPE_BOOL, 1));
    case 17: case 18: case 21: case 22: {
      // Once the types are known to be equal, the tests below need to look at L only.
      if (!ast_type_equal(L, R, TYPE_EQUAL_SIGNEDNESS)) {
        message_log_error_at(c->log, S0001, node, "Cannot compare '%s' with '%s'\n", text_of(c, L), text_of(c, R));
        return nullptr;
      }
      if (!is_numeric(L)) return fail(c, S0004, node, "Cannot compare non-scalar types\n");
      if (!is_scalar(L)) return fail(c, S0004, node, "Cannot compare vectors or matrices\n");
      // The slot is the offset into each typed group: signed forms start at 25 and unsigned ones
      // at 29. Operator 21 on uint has slot 2 and becomes 31; operator 22 on float has slot 3 and
      // becomes 35 + 3 = 38.
      uint32_t slot = op == 17 ? 0 : op == 18 ? 1 : op == 21 ? 2 : 3;
      // Typed forms in the order <, <=, >=, >; the float ones are 33, 34, 37, 38.
      if (L->kind == TYPE_FLOAT) node->op = slot < 2 ? 33 + slot : 35 + slot;
      else node->op = (L->is_unsigned ? 29 : 25) + slot;
      return typed(c, node, type_store_get_highp_raw(c->types, TYPE_BOOL, 1));
    }
    case 19: case 20: {
      if (!ast_type_equal(L, R, TYPE_EQUAL_SIGNEDNESS)) {
        message_log_error_at(c->log, S0001, node, "Cannot compare '%s' with '%s'\n", text_of(c, L), text_of(c, R));
        return nullptr;
      }
      if (c->extensions && c->extensions->version == LANGUAGE_ESSL100 && L->kind == TYPE_ARRAY)
        return fail(c, S0004, node, "Cannot compare arrays\n");
      // These kinds may sit inside a struct or array, so the whole type is searched and not just
      // its outer kind.
      if (contains(L, type_kind_is_sampler)) return fail(c, S0004, node, "Cannot compare samplers\n");
      if (contains(L, is_atomic_kind)) return fail(c, S0004, node, "Cannot compare atomic_uint variables\n");
      if (contains(L, type_kind_is_image)) return fail(c, S0004, node, "Cannot compare images\n");
      // The replacement operator is chosen from the operand type, since the node's own type
      // becomes bool on the next line.
      node->op = op == 19 ? ast_equality_operator_for_type(L) : ast_inequality_operator_for_type(L);
      return typed(c, node, type_store_get_highp_raw(c->types, TYPE_BOOL, 1));
    }
    case OP_INDEX: return index(c, node, L, R);
    default: return typed(c, node, R);
  }
}
