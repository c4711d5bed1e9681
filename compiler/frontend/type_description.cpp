/*
 * Turns a checked type into output records allocated from the pool, setting the one pointer of a
 * qtk2_type that suits the type's kind. qtk2_type_from_ast_type and qtk2_type_members call each
 * other: structs and blocks hand over their member lists, and each member comes back as a type
 * with its own precision and interpolation. Strides and offsets come from the layout functions, so
 * they follow the same c, m and r. A failure at any depth returns 0 or null up the chain, and
 * records already made stay in the pool.
 */
#include "frontend/type_description.h"

#include <string.h>

#include "support/mem_pool.h"
#include "frontend/ast_type.h"
#include "frontend/qualifiers.h"

namespace {

template <typename T>
T* zeroed(mem_pool* pool) {
  T* r = static_cast<T*>(pool_alloc(pool, sizeof(T)));
  if (r) memset(r, 0, sizeof(T));
  return r;
}

// The two scales run opposite ways: 1 becomes 3, 3 becomes 1, 2 stays, and any other value gives
// 0.
uint32_t precision_code(uint32_t p) {
  switch (p) {
    case 1: return 3;
    case 2: return 2;
    case 3: return 1;
    default: return 0;
  }
}

// Adds one low value from x (0, 1, 2, or 4 for anything above) to one high value from a (8, 16 or
// 32). For example x = 3 with a = 0 gives 4 + 8 = 12.
uint32_t aux_qualifier(uint32_t x, uint32_t a) {
  uint32_t v = x <= 2 ? x : 4;
  if (a == 0 || a == 2) return v + 8;
  if (a == 3) return v + 32;
  return v + 16;
}

// Struct and block members alike.
uint32_t member_count(const ast_type* type) {
  uint32_t n = 0;
  for (const ast_member* m = type->members; m; m = m->next) ++n;
  return n;
}

uint32_t block_kind_code(uint32_t kind) {
  switch (kind) {
    case 0: case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return 1;
  }
}

// Indexed by type kind, so the entries must stay in the order of the kind enumeration.
const uint8_t kSamplerCodes[TYPE_KIND_COUNT] = {
    0,  0,  0,  0,  0,  0,  4,  5,  6,  7,  27, 8,  38, 28, 29, 30, 32, 33, 34, 37, 31,
    9,  35, 36, 39, 40, 78, 41, 42, 43, 79, 44, 86, 87, 88, 0,  0,  0,  0,  46, 47, 0,
    49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 80, 59, 81, 60, 82, 83, 85, 84, 61, 62,
};

}  // namespace

uint32_t qtk2_sampler_kind_code(uint32_t type_kind) {
  return type_kind < TYPE_KIND_COUNT ? kSamplerCodes[type_kind] : 0;
}

// Fills everything but the stride, which the caller sets. On failure nothing has been written to
// out.
int qtk2_tpge_from_ast_type(const ast_type* type, uint32_t precision, uint32_t aux, qtk2_tpge* out) {
  if (type->precision != PRECISION_MEDIUMP && type->precision != PRECISION_HIGHP) return 0;
  switch (type->kind) {
    case TYPE_FLOAT: out->scalar_type = 1; break;
    case TYPE_INT: out->scalar_type = type->is_unsigned ? 3 : 2; break;
    case TYPE_BOOL: out->scalar_type = 4; break;
    default: return 0;
  }
  out->vector_size = type->dims.vector_size;
  out->scalar_size = type->precision == PRECISION_MEDIUMP ? 1 : 2;
  out->precision = precision;
  out->aux_qualifier = aux;
  return 1;
}

int qtk2_type_from_ast_type(mem_pool* pool, const ast_type* type, uint32_t c, uint32_t p, uint32_t m, uint32_t r,
                            uint32_t x, uint32_t a, qtk2_type* out) {
  uint32_t pc = precision_code(p), aux = aux_qualifier(x, a);
  switch (type->kind) {
    case TYPE_FLOAT: case TYPE_INT: case TYPE_BOOL: {
      qtk2_tpge* g = zeroed<qtk2_tpge>(pool);
      if (!g || !qtk2_tpge_from_ast_type(type, pc, aux, g)) return 0;
      g->stride = uint32_t(ast_type_padded_size(type, c, m, r));
      out->tpge = g;
      return 1;
    }
    case TYPE_STRUCT: {
      qtk2_tpst* s = zeroed<qtk2_tpst>(pool);
      if (!s) return 0;
      s->stride = uint32_t(ast_type_padded_size(type, c, m, r));
      s->nof_members = member_count(type);
      s->members = qtk2_type_members(pool, s->nof_members, type->members, c, 0, m, r, x, a);
      // Null members mean failure only when there was something to describe; an empty struct is
      // valid.
      if (!s->members && s->nof_members) return 0;
      out->tpst = s;
      return 1;
    }
    case TYPE_ARRAY: {
      // The array record holds only the count. The distance between elements is the stride in the
      // element's own record.
      qtk2_tpar* ar = zeroed<qtk2_tpar>(pool);
      if (!ar) return 0;
      ar->array_size = type->dims.count;
      if (!qtk2_type_from_ast_type(pool, type->element, c, p, m, r, x, a, &ar->element)) return 0;
      out->tpar = ar;
      return 1;
    }
    case TYPE_INTERFACE_BLOCK: {
      qtk2_tpib* b = zeroed<qtk2_tpib>(pool);
      if (!b) return 0;
      // Row-major adds to 8 and column-major to 4, with r capped at 3, so row-major with r = 2
      // gives 10.
      b->layout = (m == 1 ? 8 : 4) + (r > 2 ? 3 : r);
      b->kind = block_kind_code(type->block_kind);
      // A block's size is taken without the tail padding that a struct's stride includes.
      b->stride = uint32_t(ast_type_size(type, c, m, r));
      b->nof_members = member_count(type);
      b->members = qtk2_type_members(pool, b->nof_members, type->members, c, 1, m, r, x, a);
      if (!b->members && b->nof_members) return 0;
      out->tpib = b;
      return 1;
    }
    case TYPE_ATOMIC_UINT: {
      qtk2_tpac* ac = zeroed<qtk2_tpac>(pool);
      if (!ac) return 0;
      out->tpac = ac;
      return 1;
    }
    case TYPE_MATRIX: case TYPE_UNKNOWN: case TYPE_VOID: case TYPE_UNRESOLVED_ARRAY: {
      const ast_type* column = type->element;
      qtk2_tpma* mt = zeroed<qtk2_tpma>(pool);
      if (!mt || !column || !qtk2_tpge_from_ast_type(column, pc, aux, &mt->column)) return 0;
      mt->nof_columns = uint8_t(type->dims.count);
      mt->is_row_major = m ? 1 : 0;
      mt->column.stride = uint32_t(ast_type_padded_size(column, c, m, r));
      mt->major_stride = mt->column.stride;
      // Row-major storage steps by rows, and a row has as many components as the matrix has
      // columns. The vector size is changed on a copy because the column type belongs to the tree.
      // With 4-byte scalars under std430, 3 columns of 2 rows give a column stride of 8 and a
      // major stride of 16.
      if (m) {
        ast_type* row = ast_type_copy(pool, column);
        if (!row) return 0;
        row->dims.vector_size = uint8_t(type->dims.count);
        mt->major_stride = uint32_t(ast_type_padded_size(row, c, m, r));
      }
      out->tpma = mt;
      return 1;
    }
    // All remaining kinds land here, and one without a table entry gets code 0 instead of failing.
    default: {
      qtk2_tpsa* sa = zeroed<qtk2_tpsa>(pool);
      if (!sa) return 0;
      sa->kind = qtk2_sampler_kind_code(type->kind);
      out->tpsa = sa;
      return 1;
    }
  }
}

qtk2_member* qtk2_type_members(mem_pool* pool, uint32_t count, const ast_member* first, uint32_t c, int is_block,
                               uint32_t m, uint32_t r, uint32_t x, uint32_t a) {
  if (!count) return nullptr;
  qtk2_member* out = static_cast<qtk2_member*>(pool_alloc(pool, uint64_t(count) * sizeof(qtk2_member)));
  if (!out) return nullptr;
  memset(out, 0, uint64_t(count) * sizeof(qtk2_member));
  const ast_member* member = first;
  for (uint32_t i = 0; i < count; ++i, member = member->next) {
    if (!member) return nullptr;
    uint32_t word = member->qualifiers.word;
    // Block members choose their own matrix order, while struct members inherit it from the
    // enclosing type.
    uint32_t row_major = is_block ? ((word & QUAL_ROW_MAJOR) ? 1 : 0) : m;
    uint32_t interpolation = (word >> QUAL_INTERPOLATION_SHIFT) & 3;
    if (!interpolation) interpolation = x;
    uint32_t precision = (word >> QUAL_PRECISION_SHIFT) & 7;
    qtk2_member& rec = out[i];
    if (!qtk2_type_from_ast_type(pool, member->type, c, precision, row_major, r, interpolation, a, &rec.type))
      return nullptr;
    rec.name.length = uint32_t(member->name_length);
    rec.name.text = member->name;
    rec.offset = uint32_t(ast_member_offset(member, c, row_major, r));
    // Bit 0 is invariance, bit 1 an assigned location (0xffff means none), and usage starts at bit
    // 2. Usage 1 with both bits set gives 7.
    rec.flags = (member->usage << 2) | ((word & QUAL_INVARIANT) ? 1 : 0) |
                (member->qualifiers.location != 0xffff ? 2 : 0);
    rec.location = uint16_t(member->qualifiers.location);
    rec.semantics = member->semantics;
  }
  return out;
}

// Out must arrive cleared, because the walk below tests pointers that the conversion leaves alone.
// The counter offset goes to the atomic counter beneath any nesting of arrays.
int qtk2_type_for_symbol(mem_pool* pool, const ast_type* type, uint32_t counter_offset, qtk2_type* out) {
  if (!qtk2_type_from_ast_type(pool, type, 0, 3, 0, 0, 0, 0, out)) return 0;
  qtk2_type* t = out;
  while (t->tpar) t = &t->tpar->element;
  if (t->tpac) t->tpac->offset = counter_offset;
  return 1;
}
