// The qualifier record that declarations, symbols, members and parameters
// carry, copied whole between them.
#ifndef VORNOC_FRONTEND_QUALIFIERS_H
#define VORNOC_FRONTEND_QUALIFIERS_H

#include <stdint.h>

// Bits of the first qualifier word.
enum : uint32_t {
  QUAL_STORAGE_MASK = 0x1fffu,
  QUAL_INTERPOLATION_SHIFT = 13,
  QUAL_AUXILIARY_SHIFT = 15,
  QUAL_PRECISE = 1u << 17,
  QUAL_INVARIANT = 1u << 18,
  QUAL_PRECISION_SHIFT = 19,
  QUAL_READONLY = 1u << 26,
  QUAL_WRITEONLY = 1u << 27,
  QUAL_PACKING_SHIFT = 28,
  QUAL_ROW_MAJOR = 1u << 30
};

struct qualifier_block {
  uint32_t word;
  uint32_t word2;
  uint32_t word3;
  uint32_t direction;  // parameters: 1 in, 2 out, 3 inout
  uint64_t location;   // 0xffff when unset
  uint64_t binding;    // 0xffff when unset
  uint32_t offset;     // 0xffffffff when unset
  int64_t local_size_x;
  int64_t local_size_y;
  int64_t local_size_z;
  uint32_t vertices;
  uint32_t invocations;
  uint32_t max_vertices;
  uint32_t num_views;
};

static_assert(sizeof(qualifier_block) == 80, "qualifier block layout");

// Clears the qualifier bits and sets every layout field to its unset value;
// bit 31 of the first two words and bits 5-31 of the third are kept.
inline void qualifier_block_reset(qualifier_block* q) {
  q->word &= 0x80000000u;
  q->word2 &= 0x80000000u;
  q->word3 &= ~0x1fu;
  q->direction = 0;
  q->location = 0xffff;
  q->binding = 0xffff;
  q->offset = 0xffffffffu;
  q->local_size_x = q->local_size_y = q->local_size_z = -1;
  q->vertices = 0;
  q->invocations = 0xffff;
  q->max_vertices = 0xffff;
  q->num_views = 0;
}

#endif
