// Base alignments, sizes, array strides and member offsets of types under
// the shared, packed, std140 and std430 rules; inputs and outputs measure
// in locations instead of bytes.
#include "frontend/ast_type.h"

// An alignment of 0 leaves x unchanged.
static uint64_t round_up(uint64_t x, uint64_t a) { return a ? (x + a - 1) / a * a : x; }

int variable_class_is_location(uint32_t c) {
  switch (c) {
    case 5: case 6: case 7: case 8: case 16: case 17: case 18: case 20: case 21: case 22: case 25:
      return 1;
    default:
      return 0;
  }
}

static bool is_record(const ast_type* t) { return t->kind == TYPE_STRUCT || t->kind == TYPE_INTERFACE_BLOCK; }

static uint64_t vector_alignment_lanes(uint32_t n) {
  if (n == 3) return 4;
  if (n >= 5 && n <= 7) return 8;
  if (n >= 9 && n <= 15) return 16;
  return n;
}

uint64_t ast_type_alignment(const ast_type* t, uint32_t c, uint32_t m, uint32_t r) {
  uint64_t a;
  if (t->kind == TYPE_ARRAY) {
    a = ast_type_alignment(t->element, c, m, r);
    if (r == LAYOUT_STD140 && a < 16) a = 16;
  } else if (is_record(t)) {
    // Starting at 1 gives an empty record a usable alignment.
    a = 1;
    for (const ast_member* x = t->members; x; x = x->next) {
      uint64_t xa = t->packed ? 1 : ast_type_alignment(x->type, c, m, r);
      if (xa > a) a = xa;
    }
    if (r == LAYOUT_STD140 && a < 16) a = 16;
  } else if (t->kind == TYPE_MATRIX) {
    if (r == LAYOUT_STD140) return 16;
    if (!m) {
      a = ast_type_alignment(t->element, c, 0, r);
    } else {
      // A row-major matrix aligns like one of its rows, so 3 columns count as 4 components.
      uint64_t columns = t->dims.count == 3 ? 4 : t->dims.count;
      a = columns * precision_scalar_bytes(t->element->precision);
    }
  } else {
    if (variable_class_is_location(c)) return 1;
    a = vector_alignment_lanes(t->dims.vector_size) * precision_scalar_bytes(t->precision);
  }
  if (t->align_exponent) {
    uint64_t minimum = uint64_t(1) << t->align_exponent;
    if (a < minimum) a = minimum;
  }
  return a;
}

// The mode sets how the tail is treated: LAYOUT_PADDED leaves room for whatever follows,
// LAYOUT_LAST drops the padding after the final part, and LAYOUT_TIGHT drops it at every level it
// is passed to.
uint64_t ast_type_layout_size(const ast_type* t, uint32_t c, uint32_t m, uint32_t r, uint32_t mode) {
  if (is_record(t)) {
    uint64_t off = 0, maxa = 0;
    for (const ast_member* x = t->members; x; x = x->next) {
      // A block member's own row_major decides its matrix shape, as it does
      // for the member offsets; measured otherwise the block ends before its
      // last member does.
      uint32_t mx = t->kind == TYPE_INTERFACE_BLOCK ? ((x->qualifiers.word & QUAL_ROW_MAJOR) ? 1 : 0) : m;
      uint64_t a = ast_type_alignment(x->type, c, mx, r);
      if (!t->packed)
        off = round_up(off, a);
      else
        a = 1;
      if (a > maxa) maxa = a;
      uint32_t member_mode = mode;
      // Only the final member may end without padding; those before it have a neighbour to make
      // room for.
      if (mode == LAYOUT_LAST) member_mode = x->next ? LAYOUT_PADDED : LAYOUT_LAST;
      off += ast_type_layout_size(x->type, c, mx, r, member_mode);
    }
    if (mode == LAYOUT_PADDED) {
      if (r == LAYOUT_STD140 && maxa < 16) maxa = 16;
      return round_up(off, maxa);
    }
    return t->round_up ? round_up(off, maxa) : off;
  }
  if (t->kind == TYPE_MATRIX) {
    uint64_t columns = t->dims.count, rows = t->element->dims.vector_size;
    // vl is the number of components in each stored vector and nv the number of such vectors,
    // which is also the number of locations used.
    uint64_t vl = m ? columns : rows, nv = m ? rows : columns;
    if (variable_class_is_location(c)) return nv;
    uint64_t sb = precision_scalar_bytes(t->element->precision);
    if (r == LAYOUT_STD140) return nv * 4 * sb;
    // The last vector is measured apart because its fourth lane may be left off. With 4-byte
    // scalars under std430, a 3 by 3 matrix takes 12 + 2 * 16 = 44 bytes as the last part, 48 when
    // padded and 36 when tight.
    uint64_t last = (vl == 3 && (mode == LAYOUT_PADDED || r == LAYOUT_SHARED)) ? 4 * sb : vl * sb;
    uint64_t other = (vl == 3 && (r == LAYOUT_SHARED || mode != LAYOUT_TIGHT)) ? 4 * sb : vl * sb;
    return nv ? last + (nv - 1) * other : 0;
  }
  if (t->kind == TYPE_ARRAY) {
    // An array without a count is measured as one element.
    uint64_t n = t->dims.count ? t->dims.count : 1;
    const ast_type* e = t->element;
    // An array of these blocks has the size of a single block, whatever its count.
    if (e->kind == TYPE_INTERFACE_BLOCK && e->block_kind <= 2)
      return ast_type_layout_size(e, c, m, r, r == LAYOUT_PACKED ? LAYOUT_TIGHT : LAYOUT_LAST);
    uint64_t es = ast_type_padded_size(e, c, m, r);
    // All elements but the last take a full stride. Three 3-component vectors of 4-byte scalars
    // under std430 give 2 * 16 + 12 = 44.
    if (mode == LAYOUT_LAST) return (n - 1) * es + ast_type_layout_size(e, c, m, r, LAYOUT_LAST);
    if (mode == LAYOUT_TIGHT) return n * es;
    return round_up(n * es, ast_type_alignment(t, c, m, r));
  }
  if (variable_class_is_location(c)) return 1;
  uint64_t n = t->dims.vector_size;
  // Under the shared rule a 3-component vector fills its fourth lane, so a scalar after it starts
  // at byte 16; under std430 it starts at byte 12.
  if (n == 3 && mode == LAYOUT_PADDED && r == LAYOUT_SHARED) n = 4;
  return n * precision_scalar_bytes(t->precision);
}

uint64_t ast_type_size(const ast_type* t, uint32_t c, uint32_t m, uint32_t r) {
  return ast_type_layout_size(t, c, m, r, r == LAYOUT_PACKED ? LAYOUT_TIGHT : LAYOUT_LAST);
}

// This is the stride between array elements. Std140 raises it to a multiple of 16, so a lone
// 4-byte scalar takes 16 there but 4 under std430.
uint64_t ast_type_padded_size(const ast_type* t, uint32_t c, uint32_t m, uint32_t r) {
  uint64_t a = ast_type_alignment(t, c, m, r);
  if (r == LAYOUT_STD140 && a < 16) return round_up(ast_type_layout_size(t, c, m, r, LAYOUT_PADDED), 16);
  uint64_t s = ast_type_layout_size(t, c, m, r, r == LAYOUT_PACKED ? LAYOUT_TIGHT : LAYOUT_PADDED);
  return (r == LAYOUT_STD140 || r == LAYOUT_STD430) ? round_up(s, a) : s;
}

// Repeats the steps of ast_type_layout_size up to the member, so the two must change together or
// offsets and sizes will disagree. Returns -1 when the member has no owner or is not in its
// owner's list.
int64_t ast_member_offset(const ast_member* member, uint32_t c, uint32_t m, uint32_t r) {
  const ast_type* owner = member->owner;
  if (!owner) return -1;
  uint64_t off = 0;
  for (const ast_member* x = owner->members; x; x = x->next) {
    uint32_t mx = owner->kind == TYPE_INTERFACE_BLOCK ? ((x->qualifiers.word & QUAL_ROW_MAJOR) ? 1 : 0) : m;
    uint64_t a = ast_type_alignment(x->type, c, mx, r);
    if (!owner->packed) off = round_up(off, a);
    if (x == member) return int64_t(off);
    off += ast_type_layout_size(x->type, c, mx, r, r == LAYOUT_PACKED ? LAYOUT_TIGHT : LAYOUT_PADDED);
  }
  return -1;
}
