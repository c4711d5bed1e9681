// Block sequences: a block reached only by an unconditional jump from its
// one predecessor is folded into that predecessor.
#include "support/hash_table.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/cfg_helpers.h"
#include "passes/control_dep.h"
#include "passes/passes.h"

namespace {

int32_t phis_have_inputs(const ir_block *s)
{
    for (ir_node_list *p = s->phis; p; p = p->next)
        if (!p->node->operands)
            return 0;
    return 1;
}

int32_t fold(pass_context *pass, ir_block *r, ir_block *s, control_dep_state *state, int32_t first)
{
    ir_cfg *cfg = r->function->cfg;
    r->outputs = s->outputs;
    s->outputs = nullptr;
    while (s->phis) {
        ir_node *phi = s->phis->node;
        ir_node_replace_uses(phi, ir_edge_source_node(phi->operands));
        ir_node_delete(phi);
    }
    if (first) {
        control_dep_state_init(state, pass->pool);
        if (!control_dep_add_block(pass->pool, state, r))
            return 0;
    }
    ir_node_iter it;
    if (!ir_node_iter_init(pass->pool, s, &it))
        return 0;
    for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it)) {
        if (n->block != s)
            continue;
        if (ir_node_is_ordered(n)) {
            ir_node_pin(n, r);
            if (!control_dep_add_node(state, n))
                return 0;
        } else {
            ir_node_move_to_block(n, r);
        }
    }
    ir_edge *link = ir_block_find_succ_edge(r, s);
    ir_cfg_edge_drop_phi_uses(link);
    ir_cfg_edge_drop_phi_inputs(link);
    ir_cfg_remove_edge(link);
    r->kind = s->kind;
    if (!ir_block_set_condition(r, ir_block_condition(s)))
        return 0;
    block_move_successors(s, r);
    int32_t was_exit = cfg->exit == s;
    ir_cfg_delete_block(cfg, s);
    if (was_exit)
        cfg->exit = r;
    r->function->doms_valid = 0;
    return 1;
}

} // namespace

int32_t optimise_basic_block_sequences(pass_context *pass)
{
    ir_function *f = pass->function;
    ir_block_iter blocks;
    if (!ir_block_iter_init_rpo(pass->pool, f, &blocks))
        return 0;
    ptr_set folded;
    ptr_set_init(&folded, pass->pool);
    for (ir_block *r = ir_block_iter_next(&blocks); r; r = ir_block_iter_next(&blocks)) {
        if (ptr_set_contains(&folded, r))
            continue;
        control_dep_state state;
        int32_t first = 1;
        while (ir_block_is_plain_jump(r) && r->succs) {
            ir_block *s = ir_edge_target_block(r->succs);
            // A jump to itself or back to the entry has nothing to fold.
            if (s == r || s == f->cfg->entry || block_pred_count(s) > 1 || r->outputs || s->preallocated ||
                !phis_have_inputs(s))
                break;
            if (!fold(pass, r, s, &state, first) || !ptr_set_insert(&folded, s))
                return 0;
            first = 0;
        }
    }
    return ir_function_update_dominators(pass->context->pool, f);
}
