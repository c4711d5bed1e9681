/*
 * Joins two vector expressions into one wider vector node, and tells texture calls from other
 * nodes.
 */
#include "support/swizzle.h"
#include "frontend/ast_node.h"
#include "frontend/ast_type.h"

int32_t ast_is_texture_call(const ast_node *node)
{
    return ast_node_kind_of(node) == AST_TEXTURE_CALL;
}

// A null operand yields the other one unchanged, without a new node; with both present, null means
// too many lanes or a node or type that could not be made.
ast_node *ast_concat_vectors(mem_pool *pool, type_store *store, ast_node *a, ast_node *b, const ast_node *origin)
{
    if (!a)
        return b;
    if (!b)
        return a;
    uint32_t n = ast_type_vector_size(a->type);
    uint32_t m = ast_type_vector_size(b->type);
    if (n + m > SWIZZLE_LANES)
        return nullptr;
    // Derived from a's type alone; b's type gives only its lane count.
    ast_type *joined = ast_type_resize_vector(store, a->type, n + m);
    if (!joined)
        return nullptr;
    ast_node *first = ast_new_unary(pool, OP_SWIZZLE, a);
    ast_node *second = ast_new_unary(pool, OP_SWIZZLE, b);
    ast_node *combine = ast_new_vector_combine(pool, 2);
    if (!first || !second || !combine)
        return nullptr;
    first->type = joined;
    second->type = joined;
    combine->type = joined;
    first->position = origin->position;
    second->position = origin->position;
    combine->position = origin->position;
    ast_node_set_child(combine, 0, first);
    ast_node_set_child(combine, 1, second);

    // Both swizzles span the joined width, so an operand's value already sits in its final lane
    // and the combine only picks the child: sizes 2 and 1 give lanes 0,0,1, from_a 0,1,unused and
    // from_b unused,unused,0.
    uint8_t *lanes = ast_node_lanes(combine);
    uint8_t *from_a = ast_node_lanes(first);
    uint8_t *from_b = ast_node_lanes(second);
    for (uint32_t i = 0; i < n; ++i) {
        lanes[i] = 0;
        from_a[i] = (uint8_t)i;
        from_b[i] = SWIZZLE_UNUSED;
    }
    for (uint32_t i = n; i < n + m; ++i) {
        lanes[i] = 1;
        from_a[i] = SWIZZLE_UNUSED;
        from_b[i] = (uint8_t)(i - n);
    }
    return combine;
}
