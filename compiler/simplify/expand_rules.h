// The expansion rules kept apart from the main dispatch, each giving the
// node itself when nothing applies, its replacement, or NULL out of memory.
#pragma once

#include "ir/ir.h"

// POPCNT, SHUFFLE, SHUFFLE2, the encodes, CL_ALL/CL_ANY, LENGTH of two or
// more lanes, NORMALIZE, REFRACT, SMOOTHSTEP and the float SIGN.
ir_node *expand_lane_rule(ir_context *context, ir_node *node);
// DISCARD, KILL, the derivative and cube-map descriptors, ATOMIC_CMPXCHG.
ir_node *late_expand_effect_rule(ir_context *context, ir_node *node);
