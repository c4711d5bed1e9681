/*
 * Builds types, derives variants of them and answers questions about their shape. Matrices and
 * arrays form a chain through element down to an innermost type, while structs carry a list of
 * members, so the queries either follow the chain or recurse over members. The type store holds
 * ready-made float, int, uint and bool vectors that many users share; type_store_init has to fill
 * it before type_store_get reads it. Because of that sharing, the functions that derive a type
 * return the input itself or another record and leave the input unchanged. Facts about a kind come
 * from one table indexed by the kind.
 */
#include "frontend/ast_type.h"

#include <string.h>

#include "support/mem_pool.h"
#include "frontend/ast_node.h"

// Looked up by kind number, so rows must stay in the order of the kind enumeration, and a new kind
// needs its row at the matching place. Too few rows would still compile and leave zeroed ones at
// the end, with a null name.
const type_kind_row type_kind_table[TYPE_KIND_COUNT] = {
    {"unknown", 0, 0, 0, 0},
    {"void", 0, 0, 0, 0},
    {"float", 0, 0, 1, 1},
    {"int", 0, 0, 1, 1},
    {"bool", 0, 0, 1, 0},
    {"mat", 0, 0, 1, 0},
    {"sampler1D", 0, 1, 1, 1},
    {"sampler2D", 0, 1, 1, 1},
    {"sampler3D", 0, 1, 1, 1},
    {"samplerCube", 0, 1, 1, 1},
    {"sampler1DShadow", 0, 1, 1, 1},
    {"sampler2DShadow", 0, 1, 1, 1},
    {"samplerCubeShadow", 0, 1, 1, 1},
    {"sampler1DArray", 0, 1, 1, 1},
    {"sampler2DArray", 0, 1, 1, 1},
    {"samplerCubeArray", 0, 1, 1, 1},
    {"sampler1DArrayShadow", 0, 1, 1, 1},
    {"sampler2DArrayShadow", 0, 1, 1, 1},
    {"samplerCubeArrayShadow", 0, 1, 1, 1},
    {"sampler2DMS", 0, 1, 1, 1},
    {"sampler2DMSArray", 0, 1, 1, 1},
    {"samplerOESExternal", 0, 1, 1, 1},
    {"isampler2D", 0, 1, 1, 1},
    {"usampler2D", 0, 1, 1, 1},
    {"isampler3D", 0, 1, 1, 1},
    {"isamplerCube", 0, 1, 1, 1},
    {"isamplerCubeArray", 0, 1, 1, 1},
    {"isampler2DArray", 0, 1, 1, 1},
    {"usampler3D", 0, 1, 1, 1},
    {"usamplerCube", 0, 1, 1, 1},
    {"usamplerCubeArray", 0, 1, 1, 1},
    {"usampler2DArray", 0, 1, 1, 1},
    {"samplerBuffer", 0, 1, 1, 1},
    {"isamplerBuffer", 0, 1, 1, 1},
    {"usamplerBuffer", 0, 1, 1, 1},
    {"struct", 0, 0, 0, 0},
    {"array", 0, 0, 0, 0},
    {"unresolved array", 0, 0, 0, 0},
    {"interface_block", 0, 0, 0, 0},
    {"isampler2DMS", 0, 1, 1, 1},
    {"usampler2DMS", 0, 1, 1, 1},
    {"atomic_uint", 0, 0, 1, 1},
    {"image2D", 1, 0, 1, 1},
    {"iimage2D", 1, 0, 1, 1},
    {"uimage2D", 1, 0, 1, 1},
    {"image2DArray", 1, 0, 1, 1},
    {"iimage2DArray", 1, 0, 1, 1},
    {"uimage2DArray", 1, 0, 1, 1},
    {"image3D", 1, 0, 1, 1},
    {"iimage3D", 1, 0, 1, 1},
    {"uimage3D", 1, 0, 1, 1},
    {"imageCube", 1, 0, 1, 1},
    {"imageCubeArray", 1, 0, 1, 1},
    {"iimageCube", 1, 0, 1, 1},
    {"iimageCubeArray", 1, 0, 1, 1},
    {"uimageCube", 1, 0, 1, 1},
    {"uimageCubeArray", 1, 0, 1, 1},
    {"imageBuffer", 1, 0, 1, 1},
    {"iimageBuffer", 1, 0, 1, 1},
    {"uimageBuffer", 1, 0, 1, 1},
    {"isampler2DMSArray", 0, 1, 1, 1},
    {"usampler2DMSArray", 0, 1, 1, 1},
};

// ---------------------------------------------------------------------------
// constructors

ast_type* ast_type_alloc(mem_pool* pool) { return static_cast<ast_type*>(pool_alloc(pool, sizeof(ast_type))); }

// Writes just these four fields. The element, access and alignment are taken to start at zero:
// ast_type_innermost stops at a null element, and the deriving functions test the other two for
// zero.
ast_type* ast_type_new_basic(mem_pool* pool, uint32_t kind, uint32_t vector_size, int32_t precision,
                             int32_t is_unsigned) {
  ast_type* t = ast_type_alloc(pool);
  if (!t) return nullptr;
  t->kind = kind;
  t->dims.vector_size = uint8_t(vector_size);
  t->precision = precision;
  t->is_unsigned = is_unsigned;
  return t;
}

// Makes a separate record on each call, since the access qualifiers belong to the particular use.
ast_type* ast_type_new_opaque(type_store* store, uint32_t kind, uint8_t access) {
  ast_type* t = ast_type_alloc(store->pool);
  if (!t) return nullptr;
  t->kind = kind;
  t->access = access;
  // A size of 1 makes an opaque type count as one component in ast_type_count_values.
  t->dims.vector_size = 1;
  return t;
}

// A type built over an element type takes the element's access qualifiers.
static ast_type* new_composite(mem_pool* pool, uint32_t kind, ast_type* element) {
  ast_type* t = ast_type_alloc(pool);
  if (!t) return nullptr;
  t->kind = kind;
  t->element = element;
  t->access = element ? element->access : 0;
  return t;
}

// The element is the column vector and the count is the number of columns. Three columns of a
// four-component vector give ast_type_columns 3 and ast_type_rows 4.
ast_type* ast_type_new_matrix(mem_pool* pool, ast_type* column, uint32_t columns) {
  ast_type* t = new_composite(pool, TYPE_MATRIX, column);
  if (t) t->dims.count = columns;
  return t;
}

ast_type* ast_type_new_array(mem_pool* pool, ast_type* element, uint32_t length) {
  ast_type* t = new_composite(pool, TYPE_ARRAY, element);
  if (t) t->dims.count = length;
  return t;
}

// The length is still an expression, so dims.count is left unset. Code that tests for TYPE_ARRAY
// doesn't look through this kind, whereas ast_type_innermost does, because it follows element
// whatever the kind.
ast_type* ast_type_new_unresolved_array(mem_pool* pool, ast_type* element, ast_node* size_expression) {
  ast_type* t = new_composite(pool, TYPE_UNRESOLVED_ARRAY, element);
  if (t) t->size_expression = size_expression;
  return t;
}

// A shallow copy: the element, members and struct name are still those of the original, so
// changing them through the copy changes both.
ast_type* ast_type_copy(mem_pool* pool, const ast_type* type) {
  ast_type* t = ast_type_alloc(pool);
  if (t) *t = *type;
  return t;
}

// Records the owner but doesn't link the member into the owner's list; the caller does that
// through next. A null name leaves the member unnamed.
ast_member* ast_member_new(mem_pool* pool, ast_type* type, const counted_name* name, ast_type* owner,
                           uint32_t position, const qualifier_block* qualifiers) {
  ast_member* m = static_cast<ast_member*>(pool_alloc(pool, sizeof(ast_member)));
  if (!m) return nullptr;
  m->type = type;
  m->owner = owner;
  if (qualifiers) m->qualifiers = *qualifiers;
  if (name) {
    m->name = name->text;
    m->name_length = name->length;
  }
  m->position = position;
  return m;
}

// ---------------------------------------------------------------------------
// type store

static int shared_column(uint32_t kind, int32_t is_unsigned) {
  switch (kind) {
    // The column numbers must match the order of kinds in type_store_init, or type_store_get would
    // hand out the wrong type.
    case TYPE_INT: return is_unsigned ? 1 : 0;
    // Bool and float ignore signedness, so asking for an unsigned float gives the ordinary one.
    case TYPE_BOOL: return 2;
    case TYPE_FLOAT: return 3;
    default: return -1;
  }
}

// Fills 2 precisions by 4 sizes by 4 columns, 32 types. A return of 0 means the pool ran out
// partway and the table has empty entries, so the store must not be used.
int type_store_init(type_store* store, mem_pool* pool) {
  store->pool = pool;
  // TYPE_INT appears twice: column 0 is signed and column 1 unsigned, which is what k == 1 passes
  // on.
  static const uint32_t kinds[4] = {TYPE_INT, TYPE_INT, TYPE_BOOL, TYPE_FLOAT};
  for (int p = 0; p < 2; ++p) {
    for (int size = 0; size < 4; ++size) {
      for (int k = 0; k < 4; ++k) {
        // Counts up from PRECISION_MEDIUMP, so PRECISION_HIGHP has to be the very next value. The
        // lookup in type_store_get rests on the same fact.
        ast_type* t = ast_type_new_basic(pool, kinds[k], uint32_t(size + 1), PRECISION_MEDIUMP + p, k == 1);
        if (!t) return 0;
        store->shared[p][size][k] = t;
      }
    }
  }
  return 1;
}

// May return a shared record, so callers must not modify the result. Requests outside the table
// get a new record each time, so equal types can have different addresses and need ast_type_equal.
ast_type* type_store_get(type_store* store, uint32_t kind, uint32_t vector_size, int32_t precision,
                         int32_t is_unsigned) {
  int column = shared_column(kind, is_unsigned);
  if (column >= 0 && vector_size >= 1 && vector_size <= 4 &&
      (precision == PRECISION_MEDIUMP || precision == PRECISION_HIGHP)) {
    // An unsigned highp int vector of size 3 is found at shared[1][2][1].
    return store->shared[precision - PRECISION_MEDIUMP][vector_size - 1][column];
  }
  return ast_type_new_basic(store->pool, kind, vector_size, precision, is_unsigned);
}

ast_type* type_store_get_signed(type_store* store, uint32_t kind, uint32_t vector_size, int32_t precision) {
  return type_store_get(store, kind, vector_size, precision, 0);
}

ast_type* type_store_get_highp_raw(type_store* store, uint32_t kind, uint32_t vector_size) {
  return type_store_get(store, kind, vector_size, PRECISION_HIGHP, 0);
}

// Decides by the innermost kind, so an array of float vectors is treated as float. Float, int and
// bool get highp when asked for it and mediump for any other request. Atomic counters are highp
// whatever was requested, and the remaining kinds mediump. The target has no influence.
int32_t effective_precision(const ir_target*, const ast_type* type, int32_t requested) {
  uint32_t kind = ast_type_base_kind(type);
  if (kind == TYPE_FLOAT || kind == TYPE_INT || kind == TYPE_BOOL)
    return requested == PRECISION_HIGHP ? PRECISION_HIGHP : PRECISION_MEDIUMP;
  if (kind == TYPE_ATOMIC_UINT) return PRECISION_HIGHP;
  return PRECISION_MEDIUMP;
}

ast_type* type_store_get_highp(type_store* store, uint32_t kind, uint32_t vector_size, const ir_target* target) {
  ast_type* t = type_store_get_highp_raw(store, kind, vector_size);
  if (!t) return nullptr;
  // Lowers the type again where highp doesn't apply. A float comes back as the same shared record,
  // while a sampler is replaced by a mediump one.
  return ast_type_with_precision(store, t, effective_precision(target, t, PRECISION_HIGHP));
}

// ---------------------------------------------------------------------------
// derived types

ast_type* ast_type_with_precision(type_store* store, ast_type* type, int32_t precision) {
  // Precision belongs to the innermost type, so the chain is rebuilt from the inside out: an array
  // of matrices gets a new matrix and a new array. These outer records are copied even if the
  // precision already matches.
  if (type->element) {
    ast_type* element = ast_type_with_precision(store, type->element, precision);
    if (!element) return nullptr;
    ast_type* copy = ast_type_copy(store->pool, type);
    if (!copy) return nullptr;
    copy->element = element;
    return copy;
  }
  if (type->precision == precision) return type;
  // Types in the store have no access qualifiers or alignment, so one may stand in just when this
  // type has neither. Otherwise a copy keeps them.
  if (type->access == 0 && type->align_exponent == 0)
    return type_store_get(store, type->kind, type->dims.vector_size, precision, type->is_unsigned);
  ast_type* copy = ast_type_copy(store->pool, type);
  if (copy) copy->precision = precision;
  return copy;
}

// Returns null for matrices, arrays and structs, which have no vector size of their own, and also
// when memory runs out.
ast_type* ast_type_resize_vector(type_store* store, ast_type* type, uint32_t vector_size) {
  if (type->element || type->kind == TYPE_STRUCT) return nullptr;
  if (type->dims.vector_size == vector_size) return type;
  if (type->access == 0 && type->align_exponent == 0)
    return type_store_get(store, type->kind, vector_size, type->precision, type->is_unsigned);
  ast_type* copy = ast_type_copy(store->pool, type);
  if (copy) copy->dims.vector_size = uint8_t(vector_size);
  return copy;
}

// Images keep their qualifiers and come back unchanged. For other types the outer record alone is
// cleared; an element keeps its own access.
ast_type* ast_type_unqualified(mem_pool* pool, ast_type* type) {
  if ((type->access == 0 && type->align_exponent == 0) || type_kind_is_image(type->kind)) return type;
  ast_type* copy = ast_type_copy(pool, type);
  if (copy) copy->access = copy->align_exponent = 0;
  return copy;
}

// ---------------------------------------------------------------------------
// queries

ast_type* ast_type_element(const ast_type* type) { return type->element; }
uint32_t ast_type_vector_size(const ast_type* type) { return type->dims.vector_size; }
uint32_t ast_type_columns(const ast_type* type) { return type->dims.count; }
// Meant for a matrix, whose element is its column. A type without an element gives 0.
uint32_t ast_type_rows(const ast_type* type) { return type->element ? type->element->dims.vector_size : 0; }

// Goes through both arrays and matrices, so an array of matrices ends at the column vector. The
// type must not be null.
const ast_type* ast_type_innermost(const ast_type* type) {
  while (type->element) type = type->element;
  return type;
}

uint32_t ast_type_base_kind(const ast_type* type) { return ast_type_innermost(type)->kind; }
int32_t ast_type_base_precision(const ast_type* type) { return ast_type_innermost(type)->precision; }

// Looks at the outer kind alone: a float vector is basic, a float matrix is not.
int ast_type_is_basic(const ast_type* type) {
  return type->kind == TYPE_FLOAT || type->kind == TYPE_INT || type->kind == TYPE_BOOL;
}

// Unlike ast_type_innermost, it stops at a matrix.
static const ast_type* strip_arrays(const ast_type* type) {
  while (type->kind == TYPE_ARRAY && type->element) type = type->element;
  return type;
}

// The range check comes first because the kind is used as a table index.
int type_kind_is_sampler(uint32_t kind) { return kind < TYPE_KIND_COUNT && type_kind_table[kind].sampler; }
int type_kind_is_image(uint32_t kind) { return kind < TYPE_KIND_COUNT && type_kind_table[kind].image; }
// An array of samplers counts as a sampler, but a struct that contains one doesn't;
// ast_type_sampler_count finds those.
int ast_type_is_sampler(const ast_type* type) { return type_kind_is_sampler(strip_arrays(type)->kind); }
int ast_type_is_image(const ast_type* type) { return type_kind_is_image(strip_arrays(type)->kind); }
const char* type_kind_name(uint32_t kind) { return kind < TYPE_KIND_COUNT ? type_kind_table[kind].name : "unknown"; }

// Asks about the innermost kind, so arrays and matrices answer for their components.
int ast_type_has_precision(const ast_type* type) {
  uint32_t kind = ast_type_base_kind(type);
  return kind < TYPE_KIND_COUNT && type_kind_table[kind].has_precision;
}

int type_kind_allows_default_precision(uint32_t kind) {
  return kind < TYPE_KIND_COUNT && type_kind_table[kind].default_precision_allowed;
}

// Counts saturate instead of wrapping: arrays of arrays can name more
// values than 64 bits hold, and a wrapped count would pass every limit.
static uint64_t saturating_mul(uint64_t a, uint64_t b) {
  uint64_t r;
  return __builtin_mul_overflow(a, b, &r) ? UINT64_MAX : r;
}

// Counts components if scalars is nonzero, otherwise vectors. For an array of 3 matrices with 4
// columns of size 3, the multiplier reaches 3 * 4 = 12, giving 12 vectors or 36 components.
uint64_t ast_type_count_values(const ast_type* type, int scalars) {
  uint64_t multiplier = 1;
  while (type->kind == TYPE_MATRIX || type->kind == TYPE_ARRAY) {
    multiplier = saturating_mul(multiplier, type->dims.count);
    type = type->element;
  }
  if (type->kind == TYPE_STRUCT || type->kind == TYPE_INTERFACE_BLOCK) {
    uint64_t sum = 0;
    for (const ast_member* m = type->members; m; m = m->next) {
      uint64_t n = ast_type_count_values(m->type, scalars);
      // An unsigned sum that comes out smaller than before has wrapped, so it is pinned to the
      // maximum.
      sum = sum + n < sum ? UINT64_MAX : sum + n;
    }
    // The multiplier covers arrays around the struct. Five structs of a 3-vector and a float[2]
    // give 5 * (1 + 2) = 15 vectors or 5 * (3 + 2) = 25 components; a struct without members gives
    // 0.
    return saturating_mul(multiplier, sum);
  }
  return scalars ? saturating_mul(multiplier, type->dims.vector_size) : multiplier;
}

uint64_t ast_type_vector_count(const ast_type* type) { return ast_type_count_values(type, 0); }
uint64_t ast_type_component_count(const ast_type* type) { return ast_type_count_values(type, 1); }

// Interface blocks and arrays of structs give 0; strip the arrays before asking.
uint32_t ast_type_member_count(const ast_type* type) {
  if (type->kind != TYPE_STRUCT) return 0;
  uint32_t n = 0;
  for (const ast_member* m = type->members; m; m = m->next) ++n;
  return n;
}

// A filter of 0 accepts any sampler kind. An array multiplies the count of its element, so 3
// structs with 2 samplers each give 6.
uint64_t ast_type_sampler_count(const ast_type* type, uint32_t kind_filter) {
  if (type->kind == TYPE_ARRAY) return type->dims.count * ast_type_sampler_count(type->element, kind_filter);
  if (type->kind == TYPE_STRUCT) {
    uint64_t sum = 0;
    for (const ast_member* m = type->members; m; m = m->next) sum += ast_type_sampler_count(m->type, kind_filter);
    return sum;
  }
  if (type_kind_is_sampler(type->kind) && (kind_filter == 0 || kind_filter == type->kind)) return 1;
  return 0;
}

// Walks arrays and structs in the same way as ast_type_sampler_count, without a filter.
uint64_t ast_type_image_count(const ast_type* type) {
  if (type->kind == TYPE_ARRAY) return type->dims.count * ast_type_image_count(type->element);
  if (type->kind == TYPE_STRUCT) {
    uint64_t sum = 0;
    for (const ast_member* m = type->members; m; m = m->next) sum += ast_type_image_count(m->type);
    return sum;
  }
  return type_kind_is_image(type->kind) ? 1 : 0;
}

// A struct counts just when a matrix or an array turns up among its members, at any depth of
// nested structs. One made of vectors and scalars alone gives 0.
int ast_type_is_aggregate(const ast_type* type) {
  if (type->kind == TYPE_MATRIX || type->kind == TYPE_ARRAY) return 1;
  if (type->kind == TYPE_STRUCT) {
    for (const ast_member* m = type->members; m; m = m->next) {
      if (ast_type_is_aggregate(m->type)) return 1;
    }
  }
  return 0;
}

// Anything other than mediump takes the full 4 bytes.
uint32_t precision_scalar_bytes(int32_t precision) { return precision == PRECISION_MEDIUMP ? 2 : 4; }

// The node must be of a kind whose union holds op. Both ends of the range are included; the typed
// equality operators 39 to 48 listed in kComparisonOperators lie outside it.
int ast_op_is_comparison(const ast_node* node) { return node->op >= 23 && node->op <= 38; }

// The == and != operators that compare values of a type kind; the last row
// serves every other kind.
struct comparison_operators {
  uint32_t kind;
  uint32_t equal;
  uint32_t not_equal;
};

// The row for other kinds has to stay last, because the search falls back on position and not on
// its kind value.
static const comparison_operators kComparisonOperators[] = {
    {TYPE_FLOAT, 41, 40},  {TYPE_INT, 42, 39},    {TYPE_BOOL, 42, 39},
    {TYPE_MATRIX, 43, 44}, {TYPE_STRUCT, 45, 46}, {TYPE_ARRAY, 47, 48},
    {0, 23, 24},
};

// Stops at the last row without comparing its kind. The outer kind decides: an int vector gets 42
// and 39, an array 47 and 48 whatever its elements are, and a sampler falls through to 23 and 24.
static const comparison_operators& comparison_operators_for(const ast_type* type) {
  const uint32_t last = sizeof(kComparisonOperators) / sizeof(kComparisonOperators[0]) - 1;
  uint32_t i = 0;
  while (i < last && kComparisonOperators[i].kind != type->kind) ++i;
  return kComparisonOperators[i];
}

uint32_t ast_equality_operator_for_type(const ast_type* type) { return comparison_operators_for(type).equal; }

uint32_t ast_inequality_operator_for_type(const ast_type* type) {
  return comparison_operators_for(type).not_equal;
}

// Works by exclusion: an operator missing from the list gives 1, even one that isn't a texture
// built-in. Call it just for texture operators, and add any new one with an explicit level to the
// list.
int texture_builtin_uses_implicit_lod(uint32_t op) {
  static const uint32_t explicit_lod[] = {133, 134, 135, 138, 139, 141, 147, 150, 155, 156,
                                          157, 158, 159, 160, 161, 227, 228, 252};
  for (uint32_t e : explicit_lod) {
    if (e == op) return 0;
  }
  return 1;
}

// Walks two matrix or array chains in step and compares what lies at their ends. The flags add
// precision and signedness to the comparison; without them a mediump and a highp vector of the
// same kind and size are equal.
int ast_type_equal(const ast_type* a, const ast_type* b, uint32_t flags) {
  for (;;) {
    // Settles shared records quickly, and makes two null types equal.
    if (a == b) return 1;
    if (!a || !b || a->kind != b->kind) return 0;
    if (a->kind == TYPE_MATRIX || a->kind == TYPE_ARRAY) {
      if (a->dims.count != b->dims.count) return 0;
      a = a->element;
      b = b->element;
      continue;
    }
    if (a->kind == TYPE_STRUCT) {
      // Structs are matched by identity and name, not member by member. Two distinct records
      // without a name are never equal.
      if (a->identity != b->identity || !a->struct_name || !b->struct_name) return 0;
      // For a struct the precision field holds the length of its name. Comparing the lengths first
      // keeps memcmp from reading beyond the shorter name.
      return a->precision == b->precision && memcmp(a->struct_name, b->struct_name, uint32_t(a->precision)) == 0;
    }
    if ((flags & TYPE_EQUAL_PRECISION) && a->precision != b->precision) return 0;
    if ((flags & TYPE_EQUAL_SIGNEDNESS) && a->is_unsigned != b->is_unsigned) return 0;
    return a->dims.vector_size == b->dims.vector_size;
  }
}
