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
