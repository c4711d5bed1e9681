// The simplifier's expansion steps and the helpers that passes share.
// Every function gives the node itself when nothing applies, the node that
// computes the same value, or NULL out of memory.
#pragma once

#include <cstdint>

#include "ir/ir.h"

ir_node *expand_node(ir_context *context, ir_node *node);
ir_node *late_expand_node(ir_context *context, ir_node *node);
// expand_node's step for a conversion of one operand.
ir_node *expand_conversion(ir_context *context, ir_node *node);

// The node evaluated at another float element size and rounded back.
ir_node *expand_at_f32(ir_context *context, ir_node *node, uint32_t size_class);
// A special function brought to one 32-bit lane at a time.
ir_node *expand_special_f32(ir_context *context, ir_node *node);
// The node as one-lane operations joined again.
ir_node *scalarize_node(ir_context *context, ir_node *node);
// Two one-lane values as a 2-lane vector of type t's kind and size.
ir_node *pair_scalars(ir_context *context, ir_block *block, ir_node *a, ir_node *b, ir_type t);
// A one-lane bool: every (any = 0) or some (any = 1) lane of v is true.
ir_node *build_bool_reduce(ir_context *context, ir_node *v, uint32_t any);
// A bool value at type t's element size and lane count.
ir_node *bool_convert_to_type(ir_context *context, ir_block *block, ir_node *v, ir_type t);
// An expensive operation computed once per distinct lane.
ir_node *dedupe_equal_lanes(ir_context *context, ir_node *node);
