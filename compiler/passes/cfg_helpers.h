// Small CFG queries and edits shared by the passes that reshape blocks.
#pragma once

#include <cstdint>

#include "ir/ir.h"
#include "passes/control_dep.h"

inline uint32_t block_pred_count(const ir_block *b)
{
    uint32_t n = 0;
    for (ir_edge *e = b->preds; e; e = e->next_in)
        ++n;
    return n;
}

inline uint32_t block_succ_count(const ir_block *b)
{
    uint32_t n = 0;
    for (ir_edge *e = b->succs; e; e = e->next_out)
        ++n;
    return n;
}

// Moves every successor edge of `from` to `to`, keeping their order, so
// that the PHI inputs keyed by these edges stay valid.
inline void block_move_successors(ir_block *from, ir_block *to)
{
    ir_edge *edges[2] = {nullptr, nullptr};
    uint32_t n = 0;
    for (ir_edge *e = from->succs; e && n < 2; e = e->next_out)
        edges[n++] = e;
    while (n)
        graph_edge_set_end(edges[--n], 0, &to->vertex);
}

// The input of a PHI arriving from the block `pred`; null when none does.
inline ir_edge *phi_input_edge_from(const ir_node *phi, const ir_block *pred)
{
    for (ir_edge *e = phi->operands; e; e = e->next_in) {
        ir_edge *along = ir_edge_phi_cfg_edge(e);
        if (ir_edge_is_phi_input(e) && along && along->source == &pred->vertex)
            return e;
    }
    return nullptr;
}

// Hands the block's ordered nodes to the dependence state.
inline int32_t control_dep_add_block(mem_pool *pool, control_dep_state *state, ir_block *b)
{
    ir_node_iter it;
    if (!ir_node_iter_init(pool, b, &it))
        return 0;
    for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it))
        if (ir_node_is_ordered(n) && !control_dep_add_node(state, n))
            return 0;
    return 1;
}
