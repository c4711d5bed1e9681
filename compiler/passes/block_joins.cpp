// Block joins: a block that only jumps on to a join block is removed; the
// values it gives the join's PHIs are computed in its predecessors, which
// then jump to the join directly.
#include "support/hash_table.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/cfg_helpers.h"
#include "passes/control_dep.h"
#include "passes/passes.h"

namespace {

int32_t has_operand_in(const ir_node *n, const ir_block *b)
{
    for (ir_edge *e = n->operands; e; e = e->next_in)
        if (ir_edge_source_node(e)->block == b)
            return 1;
    return 0;
}

int32_t shares_predecessor(const ir_block *q, const ir_block *s)
{
    for (ir_edge *a = q->preds; a; a = a->next_in)
        for (ir_edge *b = s->preds; b; b = b->next_in)
            if (a->source == b->source)
                return 1;
    return 0;
}

// Whether q can go; *single is set to q's one predecessor when q's work
// must first move up into it.
int32_t removable(pass_context *pass, ir_block *q, ir_block *s, ir_block **single)
{
    ir_function *f = q->function;
    *single = nullptr;
    int32_t has_ordered = 0;
    for (ir_node *n = q->first; n; n = n->next) {
        if (!ir_node_is_ordered(n))
            continue;
        has_ordered = 1;
        if (!ir_node_is_movable(n) || ir_op_writes_memory(n))
            return 0;
    }
    if (q->phis) {
        if (!s->phis)
            return 0;
        for (ir_node_list *p = q->phis; p; p = p->next)
            for (ir_edge *u = p->node->users; u; u = u->next_out) {
                ir_node *user = ir_edge_target_node(u);
                if (!ir_edge_is_phi_input(u) || user->block != s || user->opcode != IR_OP_PHI ||
                    ir_edge_target_block(ir_edge_phi_cfg_edge(u)) != s)
                    return 0;
            }
    }
    int32_t mark = graph_mark_begin(f->nodes);
    if (mark == GRAPH_MARK_NONE)
        return -1;
    int32_t ok = 1, shared = shares_predecessor(q, s);
    for (ir_node_list *p = s->phis; ok && p; p = p->next)
        for (ir_edge *e = p->node->operands; ok && e; e = e->next_in) {
            ir_node *v = ir_edge_source_node(e);
            ir_edge *along = ir_edge_phi_cfg_edge(e);
            if (!along)
                continue;
            if (v->block == q)
                graph_set_mark(&v->vertex, mark);
            ir_block *from = ir_edge_source_block(along);
            if (from == q) {
                if (shared || (v->block == q && ir_node_is_ordered(v)))
                    ok = 0;
                else if (v->block == q && v->opcode != IR_OP_PHI && has_operand_in(v, q)) {
                    if (block_pred_count(q) != 1 || has_ordered)
                        ok = 0;
                    else
                        *single = ir_edge_source_block(q->preds);
                }
            } else if (s->po_number >= from->po_number) {
                ok = 0;
            }
        }
    for (ir_node *n = q->first; ok && n; n = n->next) {
        if (n->opcode == IR_OP_PHI)
            continue;
        for (ir_edge *e = n->operands; ok && e; e = e->next_in) {
            ir_node *v = ir_edge_source_node(e);
            if (graph_is_marked(&v->vertex, mark))
                ok = 0;
            else if (v->block != q && v->block->function == f && !ir_block_dominates(v->block, s))
                ok = 0;
        }
    }
    graph_mark_end(f->nodes, mark);
    if (!ok)
        return 0;
    mark = graph_mark_begin(f->nodes);
    if (mark == GRAPH_MARK_NONE)
        return -1;
    uint32_t cost = 0;
    ir_edge *link = q->succs;
    for (ir_node_list *p = s->phis; p; p = p->next)
        for (ir_edge *e = p->node->operands; e; e = e->next_in)
            if (ir_edge_phi_cfg_edge(e) == link)
                cost += block_expr_cost(ir_edge_source_node(e), q, mark);
    graph_mark_end(f->nodes, mark);
    (void)pass;
    return cost <= 3;
}

int32_t remove_block(pass_context *pass, ir_block *q, ir_block *s, ir_block *single)
{
    ir_function *f = q->function;
    ir_cfg *cfg = f->cfg;
    if (single && !block_join_hoist(pass->pool, q, single))
        return 0;
    if (q->preallocated) {
        ir_node_list **tail = &s->preallocated;
        while (*tail)
            tail = &(*tail)->next;
        *tail = q->preallocated;
        q->preallocated = nullptr;
    }
    ir_edge *link = q->succs;
    ir_edge *first_pred = q->preds;
    ir_node_list *moving = nullptr;
    for (ir_node_list *p = s->phis; p; p = p->next) {
        ir_node *x = p->node;
        ir_edge *next;
        for (ir_edge *e = x->operands; e; e = next) {
            next = e->next_in;
            if (ir_edge_phi_cfg_edge(e) != link)
                continue;
            ir_node *v = ir_edge_source_node(e);
            if (v->opcode == IR_OP_PHI && v->block == q) {
                for (ir_edge *w = v->operands; w; w = w->next_in)
                    if (!ir_phi_add_input(f, ir_edge_source_node(w), x, ir_edge_phi_cfg_edge(w)))
                        return 0;
                graph_edge_delete(e);
                ir_node_update_unused(v);
                continue;
            }
            e->word = (uint64_t)(uintptr_t)first_pred;
            if (v->block == q) {
                ir_node_list *cell = (ir_node_list *)pool_alloc(pass->pool, sizeof(ir_node_list));
                if (!cell)
                    return 0;
                cell->node = v;
                cell->next = moving;
                moving = cell;
            }
            for (ir_edge *pe = first_pred->next_in; pe; pe = pe->next_in) {
                // A value computed outside the removed block already reaches
                // every predecessor: it is used as it is.
                ir_node *copy = v;
                if (v->block == q) {
                    copy = ir_node_clone(v);
                    if (!copy)
                        return 0;
                    ir_node_move_to_block(copy, ir_edge_source_block(pe));
                }
                if (!ir_phi_add_input(f, copy, x, pe))
                    return 0;
            }
        }
    }
    for (ir_node_list *m = moving; m; m = m->next)
        if (m->node->block == q)
            ir_node_move_to_block(m->node, ir_edge_source_block(first_pred));
    if (!block_join_hoist(pass->pool, q, s))
        return 0;
    while (q->succs) {
        ir_edge *e = q->succs;
        ir_cfg_edge_drop_phi_inputs(e);
        ir_cfg_remove_edge(e);
    }
    while (q->preds) {
        ir_edge *e = q->preds;
        ir_cfg_edge_drop_phi_inputs(e);
        graph_edge_set_end(e, 1, &s->vertex);
    }
    for (int32_t changed = 1; changed;) {
        changed = 0;
        for (ir_edge *e = s->preds; e && !changed; e = e->next_in) {
            ir_block *p = ir_edge_source_block(e);
            if (p->kind != IR_TERM_JUMP || !ir_block_condition(p) || block_succ_count(p) != 2 ||
                p->succs->target != p->succs->next_out->target)
                continue;
            ir_edge *extra = p->succs->flag ? p->succs->next_out : p->succs;
            ir_cfg_edge_drop_phi_uses(extra);
            ir_cfg_edge_drop_phi_inputs(extra);
            ir_cfg_remove_edge(extra);
            p->succs->flag = 0;
            if (!ir_block_set_condition(p, nullptr))
                return 0;
            changed = 1;
        }
    }
    while (q->phis)
        ir_node_delete(q->phis->node);
    ir_cfg_delete_block(cfg, q);
    f->doms_valid = 0;
    return 1;
}

} // namespace

int32_t block_join_hoist(mem_pool *pool, ir_block *from, ir_block *to)
{
    // The moved work lands behind the target's own, so the target's ordered
    // nodes are fed first: the rebuilt edges then follow the new order.
    control_dep_state state;
    control_dep_state_init(&state, pool);
    if (!control_dep_add_block(pool, &state, to) || !control_dep_add_block(pool, &state, from))
        return 0;
    ir_node_iter it;
    if (!ir_node_iter_init(pool, from, &it))
        return 0;
    for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it)) {
        if (n->opcode == IR_OP_PHI || n->block != from)
            continue;
        if (ir_node_is_ordered(n))
            ir_node_pin(n, to);
        else
            ir_node_move_to_block(n, to);
    }
    return 1;
}

int32_t optimise_basic_block_joins(pass_context *pass)
{
    ir_function *f = pass->function;
    ir_block_iter blocks;
    if (!ir_block_iter_init_rpo(pass->pool, f, &blocks))
        return 0;
    for (ir_block *q = ir_block_iter_next(&blocks); q; q = ir_block_iter_next(&blocks)) {
        if (q == f->cfg->entry || q->kind != IR_TERM_JUMP || block_succ_count(q) != 1 || !q->preds)
            continue;
        ir_block *s = ir_edge_target_block(q->succs);
        if (s == q || block_pred_count(s) < 2)
            continue;
        ir_block *single;
        int32_t verdict = removable(pass, q, s, &single);
        if (verdict < 0)
            return 0;
        if (verdict && !remove_block(pass, q, s, single))
            return 0;
    }
    return ir_function_update_dominators(pass->context->pool, f);
}
