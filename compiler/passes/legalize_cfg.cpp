// Control-flow legalisation: every block reachable from the entry, and the
// exit reachable from every block, so that both dominator directions see
// the whole function.
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/passes.h"

int32_t legalize_cfg(pass_context *pass)
{
    ir_function *f = pass->function;
    ir_cfg *cfg = f->cfg;
    ir_context *c = pass->context;
    if (!cfg->entry)
        return 1;
    uint32_t n = 0;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        ++n;
    int32_t mark = graph_mark_begin(cfg->arena);
    if (mark == GRAPH_MARK_NONE)
        return 0;
    uint32_t m = n;
    graph_vertex **order =
        graph_dfs_postorder(pass->pool, cfg->arena, 0, &cfg->entry->vertex, GRAPH_SIDE_OUT, mark, &m);
    if (!order) {
        graph_mark_end(cfg->arena, mark);
        return 0;
    }
    if (m < n) {
        ir_block *next;
        for (ir_block *b = ir_function_first_block(f); b; b = next) {
            next = ir_block_next(b);
            if (graph_is_marked(&b->vertex, mark) || b == cfg->exit)
                continue;
            for (ir_edge *e = b->succs; e; e = e->next_out)
                ir_cfg_edge_drop_phi_inputs(e);
            ir_node_iter it;
            if (!ir_node_iter_init(pass->pool, b, &it)) {
                graph_mark_end(cfg->arena, mark);
                return 0;
            }
            for (ir_node *node = ir_node_iter_next(&it); node; node = ir_node_iter_next(&it))
                ir_node_delete(node);
            ir_cfg_delete_block(cfg, b);
        }
    }
    graph_mark_end(cfg->arena, mark);
    if (!ir_cfg_number_postorder(cfg, c->pool))
        return 0;
    // New jump blocks land at the end of the list already given their exit
    // edge; the walk stops before them.
    ir_block *last = ir_function_first_block(f);
    while (ir_block_next(last))
        last = ir_block_next(last);
    for (ir_block *b = ir_function_first_block(f);; b = ir_block_next(b)) {
        if (!ir_block_add_exit_edge(c->pool, f, b))
            return 0;
        if (b == last)
            break;
    }
    f->doms_valid = 0;
    return ir_function_update_dominators(c->pool, f);
}
