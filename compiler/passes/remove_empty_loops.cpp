// Counted loops that compute nothing visible are ended: their exit test
// leaves at once, and the body goes with the dead-node sweep and the later
// control-flow passes.
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/loop_nest.h"
#include "passes/passes.h"

namespace {

// Whether a node of the loop has an effect or a user outside the loop.
int32_t node_is_visible(const ir_node *n, const ptr_set *blocks)
{
    if (ir_node_is_ordered(n))
        return 1;
    for (ir_edge *e = n->users; e; e = e->next_out)
        if (!ptr_set_contains(blocks, ir_edge_target_node(e)->block))
            return 1;
    return 0;
}

int32_t end_if_empty(pass_context *pass, ir_loop *loop)
{
    ir_block *exiting = nullptr;
    if (!loop_find_single_exit(loop, &exiting) || !exiting ||
        !loop_match_simple_count(loop, exiting, nullptr, nullptr, nullptr))
        return 1;
    ptr_set blocks;
    ptr_set_init(&blocks, pass->pool);
    if (!loop_collect_blocks(loop, &blocks))
        return 0;
    ptr_set_iter it;
    ptr_set_iter_init(&it, &blocks);
    for (const void *p = ptr_set_iter_next(&it); p; p = ptr_set_iter_next(&it)) {
        const ir_block *b = (const ir_block *)p;
        for (ir_node_list *phi = b->phis; phi; phi = phi->next)
            if (node_is_visible(phi->node, &blocks))
                return 1;
        for (const ir_node *n = b->first; n; n = n->next)
            if (node_is_visible(n, &blocks))
                return 1;
    }
    ir_edge *taken = nullptr;
    for (ir_edge *e = exiting->succs; e && !taken; e = e->next_out)
        if (e->flag)
            taken = e;
    ir_block *inside = taken ? ir_edge_target_block(taken) : nullptr;
    uint32_t leave = !(inside && (inside == loop->header || ptr_set_contains(&blocks, inside)));
    ir_node *k = ir_new_bool_splat(pass->context, exiting, leave, 1, IR_SIZE_32);
    return k && ir_block_set_condition(exiting, k);
}

// Inner loops first, so that an outer loop holding only an emptied inner
// one can go in the same run.
int32_t visit(pass_context *pass, ir_loop *loop)
{
    if (loop->children) {
        ptr_set_iter it;
        ptr_set_iter_init(&it, loop->children);
        for (const void *child = ptr_set_iter_next(&it); child; child = ptr_set_iter_next(&it))
            if (!visit(pass, (ir_loop *)child))
                return 0;
    }
    return loop->kind == IR_LOOP_REDUCIBLE ? end_if_empty(pass, loop) : 1;
}

} // namespace

int32_t remove_empty_loops(pass_context *pass)
{
    ir_function *f = pass->function;
    if (!f->cfg->entry)
        return 1;
    ir_loop *root = loop_tree_build(pass->context->pool, pass->pool, f);
    return root && visit(pass, root);
}
