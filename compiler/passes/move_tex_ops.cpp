// Texture operation motion: a sample outside loops whose uses all lie
// further down sinks into a later block that runs exactly as often, past
// texture work inside loops, so that its latency overlaps that work.
#include <cstring>

#include "support/hash_table.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/dom_tree.h"
#include "passes/loop_nest.h"
#include "passes/passes.h"

namespace {

struct scan_result {
    int32_t found;
    int32_t outside_loops;
};

int32_t holds_texture(const ir_block *b)
{
    for (ir_node *n = b->first; n; n = n->next)
        if (ir_op_is_texture(n))
            return 1;
    return 0;
}

// Walks from `from` backwards over predecessor edges up to `stop`, noting
// the texture operations met.
int32_t move_tex_ops_scan(mem_pool *pool, ir_block *from, ir_block *stop, scan_result *out)
{
    out->found = out->outside_loops = 0;
    if (from == stop)
        return 1;
    graph_arena *arena = from->function->cfg->arena;
    int32_t mark = graph_mark_begin(arena);
    if (mark == GRAPH_MARK_NONE)
        return 0;
    uint32_t capacity = 16, top = 0;
    ir_block **stack = (ir_block **)pool_alloc(pool, sizeof(ir_block *) * capacity);
    int32_t ok = stack != nullptr;
    if (ok) {
        graph_set_mark(&from->vertex, mark);
        graph_set_mark(&stop->vertex, mark);
        stack[top++] = from;
    }
    while (ok && top) {
        ir_block *b = stack[--top];
        for (ir_node *n = b->first; n; n = n->next)
            if (ir_op_is_texture(n)) {
                out->found = 1;
                if (!ir_block_in_loop(n->block))
                    out->outside_loops = 1;
            }
        for (ir_edge *e = b->preds; e; e = e->next_in) {
            ir_block *p = ir_edge_source_block(e);
            if (graph_is_marked(&p->vertex, mark))
                continue;
            graph_set_mark(&p->vertex, mark);
            if (top == capacity) {
                ir_block **bigger = (ir_block **)pool_alloc(pool, sizeof(ir_block *) * capacity * 2);
                if (!bigger) {
                    ok = 0;
                    break;
                }
                memcpy(bigger, stack, sizeof(ir_block *) * top);
                stack = bigger;
                capacity *= 2;
            }
            stack[top++] = p;
        }
    }
    graph_mark_end(arena, mark);
    return ok;
}

ir_block *target_block(ir_node *t)
{
    ir_block *target = nullptr;
    for (ir_edge *u = t->users; u; u = u->next_out) {
        ir_node *user = ir_edge_target_node(u);
        ir_block *b = user->block;
        if (user->opcode == IR_OP_PHI) {
            // The predecessor the value arrives from; the last such input wins.
            b = nullptr;
            for (ir_edge *e = user->operands; e; e = e->next_in)
                if (ir_edge_source_node(e) == t && ir_edge_phi_cfg_edge(e))
                    b = ir_edge_source_block(ir_edge_phi_cfg_edge(e));
            if (!b)
                return nullptr;
        }
        target = target ? dom_common_dominator(target, b) : b;
        if (!target)
            return nullptr;
    }
    return target;
}

} // namespace

int32_t move_tex_ops(pass_context *pass)
{
    ir_function *f = pass->function;
    if (!dom_trees_build(pass->pool, f, 1) || !loop_tree_build(pass->pool, pass->pool, f))
        return 0;
    uint32_t count = 0;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        for (ir_node *n = b->first; n; n = n->next)
            count += n->opcode == IR_OP_TEX_TEX;
    if (!count)
        return 1;
    ir_node **samples = (ir_node **)pool_alloc(pass->pool, sizeof(ir_node *) * count);
    if (!samples)
        return 0;
    count = 0;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        for (ir_node *n = b->first; n; n = n->next)
            if (n->opcode == IR_OP_TEX_TEX)
                samples[count++] = n;
    ir_block_iter order;
    if (!ir_block_iter_init_rpo(pass->pool, f, &order))
        return 0;
    for (uint32_t k = 0; k < count; ++k) {
        ir_node *t = samples[k];
        ir_block *b = t->block;
        if (t->deps || t->dependents || ir_block_in_loop(b) || !t->users)
            continue;
        ir_block *p = target_block(t);
        if (!p || p == b)
            continue;
        if (!dom_control_equivalent(b, p)) {
            p = dom_idom(p);
            if (!p || !dom_control_equivalent(b, p))
                continue;
        }
        scan_result scan;
        if (!move_tex_ops_scan(pass->pool, p, b, &scan))
            return 0;
        if (!scan.found || scan.outside_loops || ir_block_in_loop(p))
            continue;
        int32_t later = 0, seen = 0;
        // The array holds post-order: reverse post-order runs it backwards.
        for (uint32_t i = order.size; i > 0 && !later; --i) {
            ir_block *x = order.blocks[i - 1];
            if (seen)
                later = holds_texture(x);
            seen = seen || x == p;
        }
        if (later)
            continue;
        ir_node_pin(t, p);
    }
    return 1;
}
