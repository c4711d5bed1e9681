// Stands in for the node simplifier until it exists: every node is kept as
// built. Delete this file when the simplifier defines simplify_node.
#include "ir/ir_simplify.h"

ir_node *simplify_node(ir_context *, ir_node *node)
{
    return node;
}
