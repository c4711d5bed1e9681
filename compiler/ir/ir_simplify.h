// The node simplifier's entry as the IR constructors call it: the node to
// use instead of the one passed (uses already moved), or NULL out of memory.
#pragma once

struct ir_context;
struct ir_node;

ir_node *simplify_node(ir_context *context, ir_node *node);
