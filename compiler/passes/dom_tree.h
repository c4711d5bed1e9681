// Dominator and post-dominator trees with children sets and frontiers,
// built per pass on its scratch pool and reached through each block.
#pragma once

#include <cstdint>

#include "support/hash_table.h"

struct ir_block;
struct ir_function;
struct mem_pool;

struct dom_half {
    int32_t number;  // post-order position in this direction; the root is highest
    ir_block *idom;  // the root points to itself; none when unreached
    ptr_set *frontier;
    ptr_set *children;
};

struct block_dom_info {
    dom_half half[2];  // 0 dominators, 1 post-dominators
};

int32_t dom_trees_build(mem_pool *pool, ir_function *function, int32_t with_postdom);

ir_block *dom_idom(const ir_block *block);
ptr_set *dom_frontier(const ir_block *block);
ptr_set *dom_children(const ir_block *block);
int32_t dom_dominates(const ir_block *a, const ir_block *b);
int32_t dom_control_equivalent(const ir_block *a, const ir_block *b);
ir_block *dom_common_dominator(ir_block *a, ir_block *b);

ir_block *postdom_ipdom(const ir_block *block);
ptr_set *postdom_frontier(const ir_block *block);
ptr_set *postdom_children(const ir_block *block);
ir_block *postdom_common(ir_block *a, ir_block *b);
int32_t postdom_postdominates(const ir_block *a, const ir_block *b);
