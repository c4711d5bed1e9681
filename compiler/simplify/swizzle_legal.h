// Which lane permutations the GPU performs: 32- and 64-bit elements move
// freely; 16-bit elements move as register halves; 8-bit elements move as
// 16-bit units within halves. The filling of unused lanes is the one the
// hardware applies.
#pragma once

#include <cstdint>

#include "support/swizzle.h"
#include "ir/ir_type.h"

struct ir_node;

// 1 when the hardware performs the swizzle. With fill, unused lanes are
// filled first; an 8-bit swizzle that then reads past its source is legal
// only when lanes_needed is given (it receives the source lanes it needs).
int32_t swizzle_check_legal(swizzle_mask mask, ir_type result, uint32_t source_lanes, int32_t fill,
                            uint32_t *lanes_needed);
void swizzle_fill_unused_lanes(swizzle_mask *mask, uint32_t size_class, uint32_t lanes);
int32_t swizzle_node_mask_is_legal(swizzle_mask mask, const ir_node *node, int32_t fill);
int32_t swizzle_mask_is_legal(swizzle_mask mask, ir_type result, uint32_t source_lanes);
int32_t swizzle_node_is_legal(const ir_node *node);
int32_t vector_combine_mask_is_legal(swizzle_mask mask, const ir_node *node);
int32_t vector_combine_node_is_legal(const ir_node *node);
