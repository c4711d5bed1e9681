// Constant folding of IR nodes: a node whose operands are all CONSTANT
// nodes is evaluated lane by lane, bit-exactly as the GPU computes it.
#pragma once

#include <cstdint>

struct ir_context;
struct ir_node;

// The node itself when it does not fold (an operand is not a constant, the
// opcode has no rule, or the operands do not have the shape the rule reads);
// a new CONSTANT in the node's block (the node keeps its users); for an
// identity SWIZZLE its operand; NULL when the constant cannot be allocated.
ir_node *constant_fold_node(ir_context *context, ir_node *node);
// constant_fold_node's folding of a node whose operands are all constants.
ir_node *constant_fold_of_constants(ir_context *context, ir_node *node);

// The gpu_rounding_mode of a conversion's rounding code (0-2 as they are,
// anything else nearest even).
unsigned conversion_rounding_mode(uint32_t code);
