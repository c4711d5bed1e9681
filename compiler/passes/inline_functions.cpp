// Function inlining: every call inside an entry point, repeatedly, until
// none but calls of noinline functions is left.
#include "support/mem_pool.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/passes.h"

namespace {

// Replaces calls in entry points by copies of the called bodies. Each round first collects the
// calls of one entry point, then expands them one at a time, and the rounds go on until none
// qualifies. An expansion splits the caller's block at the call, clones the callee's blocks and
// nodes, wires up branches and then phis, and redirects the results. All these steps share one map
// from old to new, which holds for a single call and is cleared before the next. For the cl
// backend, calls to be kept are marked before the first round.
struct inline_state {
    ir_context *c;
    mem_pool *pool;
    ptr_map map;  // callee block or node -> its copy in the caller
};

// Null means that no copy exists yet. Some callers take that as a failure, while clone_nodes uses
// a non-null answer to skip parameters.
void *mapped(inline_state *s, const void *old)
{
    void *value = nullptr;
    return ptr_map_find(&s->map, old, &value) ? value : nullptr;
}

ir_function *callee_of(const ir_node *call) { return (ir_function *)(uintptr_t)call->payload.words[0]; }

// Copies one block's nodes in list order. Non-phi operands and dependencies must already be in the
// map, or it returns 0; this is why the caller walks dominators first.
int32_t clone_nodes(inline_state *s, ir_function *into, ir_block *old, ir_block *nb)
{
    for (ir_node *n = old->first; n; n = n->next) {
        if (n->opcode == IR_OP_RET || mapped(s, n))
            continue;  // the return is replaced by a jump; parameters are the arguments
        ir_node *copy;
        if (n->opcode == IR_OP_PHI) {
            copy = ir_new_phi(s->c, nb, n->type);
        } else {
            copy = ir_node_alloc(nb, n->opcode, n->type);
            if (!copy)
                return 0;
            for (ir_edge *e = n->operands; e; e = e->next_in) {
                // Phi inputs may come over a back edge from a node not copied yet, so phis start
                // empty and are filled once all blocks are done.
                if (ir_edge_is_phi_input(e))
                    continue;
                ir_node *value = (ir_node *)mapped(s, e->source);
                if (!value || !ir_node_set_operand(copy, (uint32_t)e->word, value))
                    return 0;
            }
            // The ordered flag is held back from the copied flags; pinning the copy below makes it
            // ordered in its new block.
            copy->flags |= n->flags & (IR_NODE_CLONED_FLAGS & ~(uint32_t)IR_NODE_ORDERED);
            copy->payload = n->payload;
            if (ir_node_is_ordered(n))
                ir_node_pin(copy, nb);
            if (n->opcode == IR_OP_ALLOCA && into->allocas && !ptr_set_insert(into->allocas, copy))
                return 0;
            // The copy is one more call site of the same function. If g calls h once, h goes from
            // 1 to 2 here and drops back to 1 when g's own nodes are freed; without this, h could
            // be freed while the copied call still needs it.
            if (n->opcode == IR_OP_CALL && callee_of(n))
                callee_of(n)->call_count += 1;
        }
        if (!copy || !ptr_map_insert(&s->map, n, copy))
            return 0;
        for (ir_edge *e = n->deps; e; e = e->next_in) {
            ir_node *earlier = (ir_node *)mapped(s, e->source);
            if (!earlier || !ir_node_add_dependency(into, earlier, copy))
                return 0;
        }
    }
    return 1;
}

// The exit block's condition is either a return node, whose operand k is the result, or the single
// returned value itself, which answers only for k = 0. A return of (a, b) gives b for k = 1 and
// null for k = 2.
ir_node *returned_value(ir_block *exit, uint32_t k)
{
    ir_node *value = exit ? ir_block_condition(exit) : nullptr;
    if (!value)
        return nullptr;
    if (value->opcode == IR_OP_RET)
        return k < ir_node_operand_count(value) ? ir_node_operand(value, k) : nullptr;
    return k == 0 ? value : nullptr;
}

void unlink_function(ir_module *m, ir_function *g)
{
    // Walking the links themselves lets the first entry be removed like the others. The removed
    // entry keeps its own next pointer.
    for (ir_function_list **l = &m->functions; *l; l = &(*l)->next)
        if ((*l)->function == g) {
            *l = (*l)->next;
            return;
        }
}

void free_function_nodes(ir_function *g)
{
    // Calls first, so that the functions they call lose this call site.
    for (ir_block *b = ir_function_first_block(g); b; b = ir_block_next(b))
        for (ir_node *n = b->first; n; n = n->next)
            if (n->opcode == IR_OP_CALL && ir_node_is_ordered(n))
                ir_node_delete(n);
    for (ir_block *b = ir_function_first_block(g); b; b = ir_block_next(b)) {
        // The condition refers to one of the nodes about to be freed, so it is dropped first.
        ir_block_set_condition(b, nullptr);
        while (b->first)
            ir_node_free(b->first);
    }
}

// Expands one call in f. A 0 can come after the block has been split and partly filled, so the
// caller must give up on the pass.
int32_t inline_call(inline_state *s, ir_function *f, ir_node *call)
{
    ir_function *g = callee_of(call);
    ir_context *c = s->c;
    ir_block *b = call->block;
    ir_block *cont = ir_block_split(b, call, 1);
    if (!cont)
        return 0;
    // The block must end in a jump to the callee's entry copy, which is set further down. An edge
    // left over from the split would give cont a second predecessor that bypasses the inlined
    // body.
    while (b->succs)
        ir_cfg_remove_edge(b->succs);
    // The same callee may be expanded many times. Entries from an earlier call would make
    // clone_nodes skip nodes and wire this copy to the other one's values.
    ptr_map_clear(&s->map);
    // Parameters map straight to the call's arguments, so uses in the cloned body read the
    // caller's values with no copy in between.
    for (uint32_t i = 0; i < g->param_count; ++i)
        if (g->param_nodes[i] && i < ir_node_operand_count(call) &&
            !ptr_map_insert(&s->map, g->param_nodes[i], ir_node_operand(call, i)))
            return 0;
    ir_block_iter blocks;
    if (!ir_function_update_dominators(c->pool, g) || !ir_block_iter_init_rpo(s->pool, g, &blocks))
        return 0;
    // Reverse post-order puts every block after its dominator, so operands
    // are copied before their users.
    for (ir_block *old = ir_block_iter_next(&blocks); old; old = ir_block_iter_next(&blocks)) {
        ir_block *nb = ir_block_create(f);
        if (!nb || !ptr_map_insert(&s->map, old, nb) || !clone_nodes(s, f, old, nb))
            return 0;
    }
    // Branches wait for this second walk because a target may come later in the order than its
    // source; by now every block reached has its copy.
    ir_block_iter_init_rpo(s->pool, g, &blocks);
    for (ir_block *old = ir_block_iter_next(&blocks); old; old = ir_block_iter_next(&blocks)) {
        ir_block *nb = (ir_block *)mapped(s, old);
        // The return was not cloned, so the exit copy simply continues with the code behind the
        // call.
        if (old == g->cfg->exit) {
            if (!ir_block_set_terminator(c, nb, IR_OP_BR, nullptr, cont, nullptr))
                return 0;
            continue;
        }
        ir_node *cond = ir_block_condition(old);
        ir_node *new_cond = cond ? (ir_node *)mapped(s, cond) : nullptr;
        if (cond && !new_cond)
            return 0;
        ir_block *taken = nullptr, *other = nullptr;
        for (ir_edge *e = old->succs; e; e = e->next_out)
            (e->flag ? taken : other) = (ir_block *)mapped(s, e->target);
        // The table is indexed by the block's kind, so its order has to follow the values from
        // IR_TERM_BRD to IR_TERM_JUMP.
        static const uint32_t term_opcode[] = {0, IR_OP_BRD, IR_OP_BRND, IR_OP_BRNDOUT, IR_OP_BR};
        if (old->kind < IR_TERM_BRD || old->kind > IR_TERM_JUMP)
            continue;
        // A conditional branch needs both targets and a condition; with anything less the block
        // jumps to the one target it has.
        ir_function *ok = taken && other && new_cond
                              ? ir_block_set_terminator(c, nb, term_opcode[old->kind], new_cond, taken, other)
                              : ir_block_set_terminator(c, nb, IR_OP_BR, nullptr, taken ? taken : other, nullptr);
        if (!ok)
            return 0;
    }
    ir_block_iter_init_rpo(s->pool, g, &blocks);
    // Phis come last, when all values and edges exist. In a loop with i = phi(0, i + 1), the copy
    // of i + 1 is made after that of the phi, so only now can both inputs be found.
    for (ir_block *old = ir_block_iter_next(&blocks); old; old = ir_block_iter_next(&blocks))
        for (ir_node_list *p = old->phis; p; p = p->next) {
            ir_node *phi = (ir_node *)mapped(s, p->node);
            for (ir_edge *e = p->node->operands; e; e = e->next_in) {
                ir_edge *cfg_edge = ir_edge_phi_cfg_edge(e);
                ir_node *value = (ir_node *)mapped(s, e->source);
                ir_block *pred = cfg_edge ? (ir_block *)mapped(s, cfg_edge->source) : nullptr;
                if (!phi || !value || !pred || !ir_phi_add_incoming(c, (ir_block *)mapped(s, old), phi, value, pred))
                    return 0;
            }
        }
    ir_block *entry_copy = (ir_block *)mapped(s, g->cfg->entry);
    if (!entry_copy || !ir_block_set_terminator(c, b, IR_OP_BR, nullptr, entry_copy, nullptr))
        return 0;
    // Results: every GETRESULT's users read the returned value's copy.
    for (ir_edge *e = call->users; e; e = e->next_out) {
        ir_node *user = ir_edge_target_node(e);
        if (user->opcode != IR_OP_GETRESULT)
            continue;
        // If the callee returns one of its parameters, the map yields the caller's argument, and
        // the users read that directly.
        ir_node *value = returned_value(g->cfg->exit, user->payload.u32[0]);
        ir_node *copy = value ? (ir_node *)mapped(s, value) : nullptr;
        if (!copy)
            return 0;
        ir_node_replace_uses(user, copy);
    }
    ir_node_delete(call);
    // A function no call site is left for goes: its nodes are freed and it
    // leaves the module's list, so that no later pass walks freed nodes.
    if (g->call_count == 0 && !g->entry_point) {
        free_function_nodes(g);
        unlink_function(f->module, g);
    }
    return 1;
}

// For the cl backend: calls inside functions that stay real functions (the
// noinline ones and what they reach) and calls of noinline functions are
// kept. Each function is walked once, on an explicit stack.
int32_t inline_mark_keep_calls(ir_module *m, mem_pool *pool)
{
    struct walk {
        walk *next;
        ir_function *f;
        bool kept;
    };
    ptr_set visited;
    ptr_set_init(&visited, pool);
    for (ir_function_list *l = m->functions; l; l = l->next) {
        // An entry point that another one already reached through a call has been walked and is
        // not started again.
        if (!l->function->entry_point || ptr_set_contains(&visited, l->function))
            continue;
        walk *stack = (walk *)pool_alloc(pool, sizeof(walk));
        if (!stack || !ptr_set_insert(&visited, l->function))
            return 0;
        *stack = {nullptr, l->function, l->function->noinline != 0};
        while (stack) {
            walk *w = stack;
            stack = stack->next;
            for (ir_block *b = ir_function_first_block(w->f); b; b = ir_block_next(b))
                for (ir_node *n = b->first; n; n = n->next) {
                    ir_function *g = n->opcode == IR_OP_CALL ? callee_of(n) : nullptr;
                    if (!g)
                        continue;
                    // A call is kept if its target is noinline or if the function holding it is
                    // itself kept. The state is handed on to the callee: from main to a noinline n
                    // to h, both calls are marked, and h is walked as kept.
                    if (w->kept || g->noinline)
                        n->flags |= PASS_NODE_KEEP_CALL;
                    if (ptr_set_contains(&visited, g))
                        continue;
                    walk *next = (walk *)pool_alloc(pool, sizeof(walk));
                    if (!next || !ptr_set_insert(&visited, g))
                        return 0;
                    *next = {stack, g, w->kept || g->noinline};
                    stack = next;
                }
        }
    }
    return 1;
}

} // namespace

int32_t inline_functions(pass_context *pass)
{
    inline_state s;
    s.c = pass->context;
    s.pool = pass->pool;
    ptr_map_init(&s.map, pass->pool, ptr_map_pool_alloc, nullptr);
    ptr_set calls;
    ptr_set_init(&calls, pass->pool);
    if (s.c->backend == IR_BACKEND_CL && !inline_mark_keep_calls(pass->module, pass->pool))
        return 0;
    // The list can shrink during this walk, but only functions that are not entry points are
    // unlinked, so the element l stands on remains in it.
    for (ir_function_list *l = pass->module->functions; l; l = l->next) {
        ir_function *f = l->function;
        if (!f->entry_point)
            continue;
        for (;;) {
            // Calls are gathered before any is expanded, since expansion splits the very blocks
            // being walked. Calls that arrive with a cloned body wait for the next round: if main
            // calls a and a calls b, the first round expands a, the second b, and the third finds
            // nothing. Direct calls of f to itself are left out.
            ptr_set_clear(&calls);
            for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
                for (ir_node *n = b->first; n; n = n->next)
                    if (n->opcode == IR_OP_CALL && !(n->flags & PASS_NODE_KEEP_CALL) && callee_of(n) &&
                        !callee_of(n)->noinline &&
                        callee_of(n) != f && !ptr_set_insert(&calls, n))
                        return 0;
            if (!ptr_set_size(&calls))
                break;
            ptr_set_iter it;
            ptr_set_iter_init(&it, &calls);
            for (const void *call = ptr_set_iter_next(&it); call; call = ptr_set_iter_next(&it))
                if (!inline_call(&s, f, (ir_node *)call))
                    return 0;
            // Clears what expansion leaves without users, such as the GETRESULT nodes whose uses
            // were redirected, before the next round.
            if (!ir_function_sweep_dead(f))
                return 0;
        }
        // Expansion added blocks and edges, so the dominators computed earlier for f no longer
        // describe it.
        if (!ir_function_update_dominators(s.c->pool, f))
            return 0;
    }
    // The ordering runs after all expansion, so it sees the list without the functions that were
    // unlinked.
    if (pass->context->target->flags) {
        uint32_t recursion = 0;
        if (!ir_module_order_functions(pass->context, &recursion))
            return 0;
    }
    return 1;
}
