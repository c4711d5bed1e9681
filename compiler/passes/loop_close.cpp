// Loop-closing PHI repair: every value a loop defines and uses after the
// loop reaches its outside users through PHIs at the loop's exits, so that
// the loop body can be copied without a second definition.
#include <cstring>

#include "ir/ir.h"
#include "passes/dom_tree.h"
#include "passes/loop_nest.h"
#include "passes/passes.h"

namespace {

// Working state for repairing one value. loop_close_values sets up a new one per value, so PHIs
// made for one value are not mistaken for those of another.
struct close_state {
    ir_context *c;
    mem_pool *pool;
    ir_function *f;
    ptr_map block_phi;  // block -> its new PHI
    // Tells PHIs that still need an input for each incoming edge from those already in the
    // function, where only existing inputs are redirected.
    ptr_set new_phis;
    ptr_set users;      // the value's users that are not PHIs
    ir_node *value;
};

// Appends to a pool-backed array that starts as null with zero capacity and then doubles from 32.
// Items are moved with memcpy, so T must be plain data. Returns 0 if the pool cannot supply the
// larger array.
template <typename T>
int32_t push(mem_pool *pool, T **items, uint32_t *count, uint32_t *capacity, T item)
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

ir_node *phi_at(const close_state *s, const ir_block *b)
{
    void *v = nullptr;
    return ptr_map_find(&s->block_phi, b, &v) ? (ir_node *)v : nullptr;
}

// The PHI starts without inputs; loop_close_rename adds them once the reaching definitions are
// known.
int32_t new_phi(close_state *s, ir_block *b)
{
    ir_node *phi = ir_new_phi(s->c, b, s->value->type);
    return phi && ptr_map_insert(&s->block_phi, b, phi) && ptr_set_insert(&s->new_phis, phi);
}

} // namespace

// PHIs on the iterated dominance frontier of `block`, with a work list.
int32_t loop_close_place_phis(close_state *s, ir_block *block)
{
    ir_block **work = nullptr;
    uint32_t count = 0, capacity = 0;
    if (!push(s->pool, &work, &count, &capacity, block))
        return 0;
    while (count) {
        ir_block *b = work[--count];
        ptr_set *frontier = dom_frontier(b);
        // No frontier set means there is nowhere to place a PHI for this block.
        if (!frontier)
            continue;
        ptr_set_iter it;
        ptr_set_iter_init(&it, frontier);
        for (const void *p = ptr_set_iter_next(&it); p; p = ptr_set_iter_next(&it)) {
            ir_block *d = (ir_block *)p;
            // One new PHI per block is enough for one value. This test also ends the loop, since a
            // block in a cycle of frontiers is queued only once.
            if (phi_at(s, d))
                continue;
            // The new PHI is itself a definition, so the frontier of its block needs PHIs as well.
            if (!new_phi(s, d) || !push(s->pool, &work, &count, &capacity, d))
                return 0;
        }
    }
    return 1;
}

// The renaming walk down the dominator tree from `entry`.
int32_t loop_close_rename(close_state *s, ir_block *entry)
{
    struct frame {
        ir_block *block;
        // The definition in force at the end of the dominating parent block, or null if there is
        // none yet.
        ir_node *reaching;
    };
    frame *work = nullptr;
    uint32_t count = 0, capacity = 0;
    if (!push(s->pool, &work, &count, &capacity, frame{entry, nullptr}))
        return 0;
    ir_node *v = s->value;
    while (count) {
        frame fr = work[--count];
        ir_block *x = fr.block;
        // The block's own definition wins: the value where it is defined, then a new PHI, and
        // otherwise what the dominator passed down.
        ir_node *here = x == v->block ? v : phi_at(s, x) ? phi_at(s, x) : fr.reaching;
        ptr_set_iter ui;
        ptr_set_iter_init(&ui, &s->users);
        for (const void *p = ptr_set_iter_next(&ui); p && here; p = ptr_set_iter_next(&ui)) {
            ir_node *u = (ir_node *)p;
            // Only users in this block are rewritten, since this definition is the one they see.
            // Without any reaching definition the loop does not run and the uses stay as they are.
            if (u->block != x || u == here)
                continue;
            for (ir_edge *e = u->operands; e; e = e->next_in)
                if (ir_edge_source_node(e) == v && !ir_edge_is_phi_input(e))
                    ir_edge_set_value(e, here);
        }
        // A PHI input is read at the end of the predecessor, so the inputs of the successors are
        // set from here, with the definition leaving x.
        for (ir_edge *succ = x->succs; succ; succ = succ->next_out) {
            ir_block *t = ir_edge_target_block(succ);
            for (ir_node_list *p = t->phis; p; p = p->next) {
                ir_node *phi = p->node;
                if (ptr_set_contains(&s->new_phis, phi)) {
                    // A path that never passed the definition supplies an undefined value, because
                    // the new PHI needs an input for this edge too.
                    ir_node *in = here ? here : ir_new_nullary(s->c, x, IR_OP_UNDEF, v->type);
                    if (!in || !ir_phi_add_input(s->f, in, phi, succ))
                        return 0;
                } else if (here) {
                    // An older PHI may use the value on several edges. Only the input belonging to
                    // this edge is redirected; the others follow when their own predecessors are
                    // visited.
                    for (ir_edge *e = phi->operands; e; e = e->next_in)
                        if (ir_edge_is_phi_input(e) && ir_edge_phi_cfg_edge(e) == succ &&
                            ir_edge_source_node(e) == v)
                            ir_edge_set_value(e, here);
                }
            }
        }
        // Children are pushed with the definition found here, so a block is handled only after its
        // dominator has settled what reaches it.
        ptr_set *children = dom_children(x);
        if (!children)
            continue;
        ptr_set_iter ci;
        ptr_set_iter_init(&ci, children);
        for (const void *c = ptr_set_iter_next(&ci); c; c = ptr_set_iter_next(&ci))
            if (!push(s->pool, &work, &count, &capacity, frame{(ir_block *)c, here}))
                return 0;
    }
    return 1;
}

// Gathers the exit edges of the loop, then repairs each value that has a user outside. PHIs go to
// the exit targets and their frontiers first, then one renaming walk connects definitions and
// uses. Returns 0 when a step fails.
int32_t loop_close_values(ir_context *context, ir_loop *loop, mem_pool *pool)
{
    ptr_set blocks;
    ptr_set_init(&blocks, pool);
    if (!loop_collect_blocks_header_first(loop, &blocks))
        return 0;
    ir_edge **exits = nullptr;
    uint32_t exit_count = 0, exit_capacity = 0;
    ptr_set_iter it;
    ptr_set_iter_init(&it, &blocks);
    // An exit is an edge from a loop block to a block outside. The list is made once, as the
    // repair adds nodes but no control-flow edges.
    for (const void *p = ptr_set_iter_next(&it); p; p = ptr_set_iter_next(&it))
        for (ir_edge *e = ((ir_block *)p)->succs; e; e = e->next_out)
            if (!ptr_set_contains(&blocks, ir_edge_target_block(e)) &&
                !push(pool, &exits, &exit_count, &exit_capacity, e))
                return 0;
    ptr_set_iter_init(&it, &blocks);
    for (const void *p = ptr_set_iter_next(&it); p; p = ptr_set_iter_next(&it)) {
        ir_block *b = (ir_block *)p;
        ir_node_iter ni;
        if (!ir_node_iter_init(pool, b, &ni))
            return 0;
        for (ir_node *v = ir_node_iter_next(&ni); v; v = ir_node_iter_next(&ni)) {
            // Skips nodes that are out of use or no longer belong to the block being walked.
            if (v->list_state == IR_LIST_UNUSED || v->block != b)
                continue;
            // One outside user is enough to need repair. Values used only within the loop get no
            // PHIs.
            int32_t outside = 0;
            for (ir_edge *e = v->users; e && !outside; e = e->next_out)
                outside = !ptr_set_contains(&blocks, ir_edge_target_node(e)->block);
            if (!outside)
                continue;
            close_state s = {};
            s.c = context;
            s.pool = pool;
            s.f = b->function;
            s.value = v;
            ptr_map_init(&s.block_phi, pool, ptr_map_pool_alloc, nullptr);
            ptr_set_init(&s.new_phis, pool);
            ptr_set_init(&s.users, pool);
            for (uint32_t i = 0; i < exit_count; ++i) {
                ir_edge *e = exits[i];
                // An exit whose source block is not dominated by b can be reached without
                // computing v, so no PHI is seeded there.
                if (!dom_dominates(b, ir_edge_source_block(e)))
                    continue;
                ir_block *target = ir_edge_target_block(e);
                if (!new_phi(&s, target) || !loop_close_place_phis(&s, target))
                    return 0;
            }
            // The users are recorded before renaming because renaming redirects their edges and so
            // changes the list walked here. PHI users are left out, as the walk reaches them
            // through the control-flow edges.
            for (ir_edge *e = v->users; e; e = e->next_out) {
                ir_node *u = ir_edge_target_node(e);
                if (u->opcode != IR_OP_PHI && !ptr_set_insert(&s.users, u))
                    return 0;
            }
            // The walk starts at the function entry, not at the loop, so edges that reach a new
            // PHI around the loop also get their input.
            if (!loop_close_rename(&s, s.f->cfg->entry))
                return 0;
        }
    }
    return 1;
}
