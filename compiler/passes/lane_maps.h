// Small lane-map helpers shared by the lane-narrowing passes.
#pragma once

#include <cstring>

#include "api/swizzle.h"
#include "ir/ir.h"
#include "passes/passes.h"

// A SWIZZLE of `value` with `map` (lanes past the type's count unused).
inline ir_node *lane_swizzle(ir_context *c, ir_block *b, ir_type t, const uint8_t map[16], ir_node *value)
{
    uint64_t lo, hi;
    pass_pack_lane_map(t, map, &lo, &hi);
    return ir_new_swizzle(c, b, t, lo, hi, value);
}

inline ir_node *lane_combine(ir_context *c, ir_block *b, ir_type t, const uint8_t map[16], uint32_t count,
                             ir_node *const *operands)
{
    uint64_t lo, hi;
    pass_pack_lane_map(t, map, &lo, &hi);
    return ir_new_vector_combine(c, b, t, lo, hi, count, operands);
}

inline swizzle_mask lane_mask_of(const uint8_t map[16])
{
    swizzle_mask m;
    memcpy(m.lanes, map, 16);
    return m;
}

inline uint32_t lanes_of(const ir_node *n) { return ir_type_lanes(n->type); }
