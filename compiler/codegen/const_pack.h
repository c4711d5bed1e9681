// Constant packing: a constant operand of an arithmetic instruction becomes
// the instruction's 16-bit inline constant (second source only) or is
// placed in the 128-bit constant block of its word, which the operand then
// reads as register 26 through a rewritten lane map.
#pragma once

#include <cstdint>

#include "codegen/cg_instr.h"

// The values of one constant operand, as the IR holds them.
struct cg_constant {
    uint32_t size;              // element size class
    uint32_t count;             // elements
    uint64_t elements[16];
    ir_symbol *address_symbol;  // an address constant (its value comes by relocation)
};

// Reads the constant behind an operand's const_node; 0 when it has none.
typedef int32_t (*cg_constant_reader)(const ir_node *node, cg_constant *out);
// The reader over the IR's own constants and address nodes.
int32_t cg_read_constant(const ir_node *node, cg_constant *out);

int32_t fits_small_float(uint64_t double_bits, uint32_t exponent_bits, uint32_t mantissa_bits, uint32_t *out);

int32_t pack_halves(const_block *block, uint32_t upper, uint32_t operand_size, const uint16_t source[8],
                    int32_t sharing, uint32_t needed, swizzle_mask *out_lanes);

// Packs one constant read through `swizzle`. On success *out_reg is -1 with
// *out_inline holding the inline bits, or 26 with *out_lanes mapping the
// operand's components onto the block.
int32_t pack_constant(const_block *block, const cg_constant *constant, swizzle_mask swizzle, int32_t is_float,
                      uint32_t operand_size, int32_t inline_allowed, int32_t *out_reg, swizzle_mask *out_lanes,
                      uint32_t *out_inline);

int32_t pack_instr_constants(const_block *block, gpu_instr *instr, uint32_t format_index, cg_constant_reader read);
int32_t constants_fit(const_block *block, const gpu_instr *instr, uint32_t format_index, cg_constant_reader read);

// What the first constant operand of an instruction asks of its word's
// block, when that alone can refuse it: an element `halves` halfwords wide
// (1, 2 or 4) with bits `value`, which no unit could take inline. Such an
// instruction fits no block that has no free place for the element and
// holds `value` at none of the shareable places (const_block_room). Read
// once when the instruction becomes ready, so a full block turns away all
// of them without reading their constants.
struct const_need {
    uint32_t halves;            // 0: no summary, the constants are asked each time
    uint64_t value;
};

int32_t const_need_of(const gpu_instr *instr, cg_constant_reader read, const_need *out);

// A block's room for an element `halves` wide: 1 when some aligned place
// with room has a free halfword (every element may fit), else 0 with
// out_values holding the distinct bits of the places that are all held and
// shareable (at most 8), the only elements it can still take.
int32_t const_block_room(const const_block *block, uint32_t halves, uint64_t out_values[8], uint32_t *out_count);
