// Helpers shared by the general optimisation passes: lane maps, growing
// arrays on a pool and the common rewriting walk.
#pragma once

#include <cstring>

#include "support/swizzle.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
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

// Appends to an array on the pool, doubling it when full; the old array is
// simply left to the pool. 0 when out of memory.
template <typename T>
int32_t pool_array_push(mem_pool *pool, T **items, uint32_t *count, uint32_t *capacity, T item)
{
    if (*count == *capacity) {
        uint32_t bigger = *capacity ? *capacity * 2 : 32;
        T *grown = (T *)pool_alloc(pool, sizeof(T) * bigger);
        if (!grown)
            return 0;
        if (*count)
            memcpy((void *)grown, (const void *)*items, sizeof(T) * *count);
        *items = grown;
        *capacity = bigger;
    }
    (*items)[(*count)++] = item;
    return 1;
}

// Nodes in the order found, on a pool.
struct node_list {
    ir_node **items;
    uint32_t count, capacity;
};

inline int32_t node_list_push(mem_pool *pool, node_list *l, ir_node *n)
{
    return pool_array_push(pool, &l->items, &l->count, &l->capacity, n);
}

// A node's replacement (the node itself to keep it), NULL out of memory.
typedef ir_node *(*node_rewrite_fn)(ir_context *c, mem_pool *pool, ir_node *n, void *user);

// The rewriting walk: blocks in reverse post-order, a snapshot of each
// block's nodes in program order; every node still in use and in its block
// is handed to `rewrite` and its users move to the result. With `sweep`
// the dead nodes go after each block.
inline int32_t pass_rewrite_nodes_rpo(pass_context *pass, node_rewrite_fn rewrite, void *user, int32_t sweep)
{
    ir_function *f = pass->function;
    if (!f->cfg->entry)
        return 1;
    ir_block_iter blocks;
    if (!ir_block_iter_init_rpo(pass->pool, f, &blocks))
        return 0;
    for (ir_block *b = ir_block_iter_next(&blocks); b; b = ir_block_iter_next(&blocks)) {
        ir_node_iter it;
        if (!ir_node_iter_init(pass->pool, b, &it))
            return 0;
        for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it)) {
            if (n->list_state == IR_LIST_UNUSED || n->block != b)
                continue;
            ir_node *to = rewrite(pass->context, pass->pool, n, user);
            if (!to)
                return 0;
            ir_node_replace_uses(n, to);
        }
        if (sweep && !ir_function_sweep_dead(f))
            return 0;
    }
    return 1;
}
