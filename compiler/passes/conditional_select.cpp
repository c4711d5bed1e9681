// If-conversion: a block that only computes a second branch condition is
// folded into its predecessor's branch; short side-effect-free branches
// become selects at their join, and the head, the sides and the join one
// block.
#include "support/hash_table.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/cfg_helpers.h"
#include "passes/control_dep.h"
#include "passes/passes.h"
#include "simplify/expand.h"

namespace {

// True when the block has a condition and at least two successor edges, which is what the two edge
// lookups below rely on to find both ways out.
int32_t is_two_way(const ir_block *b)
{
    return b->kind == IR_TERM_JUMP && ir_block_condition(b) && b->succs && b->succs->next_out;
}

// A nonzero flag on an edge marks the way taken when the condition holds. Null means that no edge
// carries it.
ir_edge *taken_edge(const ir_block *b)
{
    for (ir_edge *e = b->succs; e; e = e->next_out)
        if (e->flag)
            return e;
    return nullptr;
}

ir_edge *not_taken_edge(const ir_block *b)
{
    for (ir_edge *e = b->succs; e; e = e->next_out)
        if (!e->flag)
            return e;
    return nullptr;
}

// The input of a PHI arriving along one CFG edge.
ir_edge *input_along(const ir_node *phi, const ir_edge *edge)
{
    // Compares the edge itself, not its source block, so it can tell two edges from the same block
    // apart. phi_input_edge_from cannot.
    for (ir_edge *e = phi->operands; e; e = e->next_in)
        if (ir_edge_is_phi_input(e) && ir_edge_phi_cfg_edge(e) == edge)
            return e;
    return nullptr;
}

void delete_phis(ir_block *b)
{
    // Deleting a PHI takes it off the list, so the head is read afresh each time.
    while (b->phis)
        ir_node_delete(b->phis->node);
}

// ---- phase 1: condition merging ----

int32_t mergeable_body(const ir_block *b)
{
    // After a merge these nodes run even when the first branch would have skipped them. Ordered
    // nodes therefore rule it out, and so do loads outside the attribute and uniform spaces.
    for (ir_node *n = b->first; n; n = n->next) {
        if (ir_node_is_ordered(n))
            return 0;
        if (n->opcode == IR_OP_LOAD) {
            uint32_t space = ir_type_address_space(ir_node_operand(n, 0)->type);
            if (space != IR_SPACE_ATTRIBUTE_PRIMARY && space != IR_SPACE_ATTRIBUTE_SECONDARY &&
                space != IR_SPACE_UNIFORM)
                return 0;
        }
    }
    return 1;
}

// Looks for p branching to b and a, where b branches to a and d, and lets p test both conditions.
// "If cp, then if cb go to d, else a; else a" becomes a branch on cp AND cb. If b is on the false
// side, the joined test is cp OR cb, and d is reached when both are false. It stops after one
// merge, as the block iterator was built for the old graph; the caller repeats it.
int32_t merge_conditions_once(pass_context *pass, int32_t *merged)
{
    ir_function *f = pass->function;
    ir_context *c = pass->context;
    *merged = 0;
    ir_block_iter blocks;
    if (!ir_block_iter_init_rpo(pass->pool, f, &blocks))
        return 0;
    for (ir_block *b = ir_block_iter_next(&blocks); b; b = ir_block_iter_next(&blocks)) {
        // With one incoming edge, b runs only through p, so its work can move there without
        // another path needing it.
        if (b == f->cfg->entry || b == f->cfg->exit || block_pred_count(b) != 1 || !is_two_way(b))
            continue;
        ir_edge *pb = b->preds;
        ir_block *p = ir_edge_source_block(pb);
        if (p == b || !is_two_way(p))
            continue;
        int32_t b_is_true = pb->flag != 0;
        ir_edge *pa = b_is_true ? not_taken_edge(p) : taken_edge(p);
        ir_block *a = ir_edge_target_block(pa);
        ir_edge *ba = b_is_true ? not_taken_edge(b) : taken_edge(b);
        ir_edge *bd = b_is_true ? taken_edge(b) : not_taken_edge(b);
        // Both branches must share the exit a, or one joined condition could not describe them.
        if (a == b || ir_edge_target_block(ba) != a || !bd)
            continue;
        ir_block *d = ir_edge_target_block(bd);
        if (d == a || d == b || !mergeable_body(b))
            continue;
        // a is about to lose its edge from b, leaving p's edge to stand for both paths. That works
        // only if its PHIs receive equal constants along the two; even the same non-constant node
        // on both refuses the merge.
        int32_t constants_agree = 1;
        for (ir_node_list *l = a->phis; l && constants_agree; l = l->next) {
            ir_edge *from_p = input_along(l->node, pa), *from_b = input_along(l->node, ba);
            if (!from_p || !from_b)
                continue;
            ir_node *x = ir_edge_source_node(from_p), *y = ir_edge_source_node(from_b);
            constants_agree = x->opcode == IR_OP_CONSTANT && y->opcode == IR_OP_CONSTANT && ir_constants_equal(x, y);
        }
        if (!constants_agree)
            continue;
        // The merge.
        while (b->phis) {
            // b has one predecessor, so a PHI here has a single value to offer, and that value
            // replaces it.
            ir_node *phi = b->phis->node;
            ir_node_replace_uses(phi, ir_edge_source_node(phi->operands));
            ir_node_delete(phi);
        }
        ir_node_iter it;
        if (!ir_node_iter_init(pass->pool, b, &it))
            return 0;
        for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it))
            if (n->block == b)
                ir_node_move_to_block(n, p);
        // The joining operation needs operands of one width. With a 16-bit and a 32-bit condition,
        // the 16-bit one is widened.
        ir_node *cp = ir_block_condition(p), *cb = ir_block_condition(b);
        if (ir_type_size_class(cp->type) < ir_type_size_class(cb->type))
            cp = ir_new_op1(c, p, IR_OP_BEXT, cb->type, cp);
        else if (ir_type_size_class(cb->type) < ir_type_size_class(cp->type))
            cb = ir_new_op1(c, p, IR_OP_BEXT, cp->type, cb);
        if (!cp || !cb)
            return 0;
        ir_node *joined = ir_new_op2(c, p, b_is_true ? IR_OP_AND : IR_OP_OR, cp->type, cp, cb);
        if (!joined || !ir_block_set_condition(p, joined))
            return 0;
        // PHI inputs name the CFG edge they arrive on. Those in d must move from bd to pb, which
        // takes over this path, before bd is removed.
        for (ir_node_list *l = d->phis; l; l = l->next) {
            ir_edge *in = input_along(l->node, bd);
            if (in)
                in->word = (uint64_t)(uintptr_t)pb;
        }
        ir_cfg_remove_edge(bd);
        // a also stops receiving values from b; p's own edge already supplies the same constants.
        ir_cfg_edge_drop_phi_inputs(ba);
        ir_cfg_remove_edge(ba);
        // Redirecting the existing edge keeps its flag, so d stays on the side of p's branch where
        // b was.
        graph_edge_set_end(pb, 1, &d->vertex);
        delete_phis(b);
        ir_cfg_delete_block(f->cfg, b);
        f->doms_valid = 0;
        *merged = 1;
        return 1;
    }
    return 1;
}

// ---- phase 2: if-conversion ----

int32_t cs_is_simple_side(const ir_block *x, const ir_block *h)
{
    // A side must be reached from h alone and have no PHIs. Ending in an EXIT is accepted here,
    // but such a side has no continuation and so fits none of the shapes in if_convert.
    if (x->phis || !(ir_block_is_plain_jump(x) || x->kind == IR_TERM_EXIT) || !x->preds)
        return 0;
    for (ir_edge *e = x->preds; e; e = e->next_in)
        if (e->source != &h->vertex)
            return 0;
    return 1;
}

ir_block *continuation(const ir_block *x)
{
    return x->kind == IR_TERM_JUMP && x->succs ? ir_edge_target_block(x->succs) : nullptr;
}

int32_t cs_side_has_effects(const ir_block *x)
{
    // Texture operations count as effects even when they are not ordered, so a side containing one
    // keeps its branch.
    for (ir_node *n = x->first; n; n = n->next)
        if (ir_node_is_ordered(n) || ir_op_is_texture(n))
            return 1;
    return 0;
}

// Handles a side whose only work is one unconditional DISCARD or KILL: the node moves into h and
// fires on the branch condition instead. negate is set for the false side. done is set only if h's
// branch was then made constant. A side that does not fit is left alone and still returns 1.
int32_t cs_hoist_kill(pass_context *pass, ir_block *h, ir_block *x, int32_t negate, int32_t *done)
{
    ir_context *c = pass->context;
    *done = 0;
    ir_node *k = nullptr;
    for (ir_node *n = x->first; n; n = n->next) {
        if (n->opcode == IR_OP_UNDEF || n->opcode == IR_OP_CONSTANT)
            continue;
        // A second kill, or any other real work, ends the attempt before anything has changed.
        if (k || (n->opcode != IR_OP_DISCARD && n->opcode != IR_OP_KILL))
            return 1;
        k = n;
    }
    if (!k)
        return 1;
    ir_node *flag = ir_node_operand(k, 0);
    // Only a constant true flag may be overwritten; another condition would be lost when the
    // branch condition replaces it.
    if (!flag || flag->opcode != IR_OP_CONSTANT || !ir_constant_all_truth(flag, 1))
        return 1;
    ir_node *cond = ir_block_condition(h);
    // NAND of a value with itself is its negation, so the false side's kill fires when the branch
    // is not taken.
    if (negate)
        cond = ir_new_op2(c, h, IR_OP_NAND, cond->type, cond, cond);
    if (cond && cond->type != flag->type)
        cond = bool_convert_to_type(c, h, cond, flag->type);
    if (!cond)
        return 0;
    ir_node_replace_operand(k, 0, cond);
    // Links the kill to the head's ordered nodes that have no dependents yet. Those with
    // dependents are already part of a chain. The kill is not in h at this point, so the loop
    // cannot link it to itself.
    for (ir_node *n = h->first; n; n = n->next)
        if (ir_node_is_ordered(n) && !n->dependents && !ir_node_add_dependency(h->function, n, k))
            return 0;
    // Operands defined in the side must move up too, or the kill would use values from a block
    // that runs later.
    for (uint32_t i = 1; i <= 2; ++i) {
        ir_node *v = ir_node_operand(k, i);
        if (v && v->block == x)
            ir_node_move_to_block(v, h);
    }
    ir_node_pin(k, h);
    ir_node *a = ir_node_operand(k, 1), *b = ir_node_operand(k, 2);
    if (k->opcode == IR_OP_KILL && a && b && a->opcode == IR_OP_CONSTANT && b->opcode == IR_OP_CONSTANT &&
        ir_constant_is_all_zero(a) && ir_constant_is_all_zero(b)) {
        // Makes the branch always go past the emptied side: false when the kill came from the true
        // side, true when it came from the false side.
        ir_node *fixed = ir_new_bool_splat(c, h, negate ? 1 : 0, 1, IR_SIZE_32);
        if (!fixed || !ir_block_set_condition(h, fixed))
            return 0;
        *done = 1;
    }
    return 1;
}

void move_work(ir_block *from, ir_block *to)
{
    for (ir_node *n = from->first, *next; n; n = next) {
        // Moving n relinks it into the other block's list, so its successor is read first.
        next = n->next;
        if (n->opcode == IR_OP_PHI)
            continue;
        // Ordered nodes are pinned, which ties them to their new block; the others are simply
        // moved.
        if (ir_node_is_ordered(n))
            ir_node_pin(n, to);
        else
            ir_node_move_to_block(n, to);
    }
}

// Reused by every conversion of one run.
struct node_buffer {
    ir_node **items;
    uint32_t count;
    uint32_t capacity;
};

// Doubles the array when full, from 64 to 128 and so on, copying the old entries. Old arrays stay
// with the pool. Null from the pool gives 0 and leaves the buffer unchanged.
int32_t node_buffer_push(mem_pool *pool, node_buffer *buffer, ir_node *n)
{
    if (buffer->count == buffer->capacity) {
        uint32_t capacity = buffer->capacity ? buffer->capacity * 2 : 64;
        ir_node **items = (ir_node **)pool_alloc(pool, sizeof(ir_node *) * capacity);
        if (!items)
            return 0;
        for (uint32_t i = 0; i < buffer->count; ++i)
            items[i] = buffer->items[i];
        buffer->items = items;
        buffer->capacity = capacity;
    }
    buffer->items[buffer->count++] = n;
    return 1;
}

// Folds h, its sides and the join j into h. A null side means that the branch edge goes straight
// to j. Deleted blocks are added to gone, so that if_convert does not touch them again. A return
// of 0 can leave the graph half converted, so the caller must give up.
int32_t convert(pass_context *pass, ir_block *h, ir_block *side_t, ir_block *side_f, ir_block *j, ptr_set *gone,
                node_buffer *ordered)
{
    ir_context *c = pass->context;
    ir_function *f = h->function;
    ir_cfg *cfg = f->cfg;
    // Both edges are looked up before any are removed, because the PHIs of j may be keyed by them.
    ir_edge *ht = taken_edge(h), *hf = not_taken_edge(h);
    ir_node *cond = ir_block_condition(h);
    // The sides' work joins the head's, then the selects, then the join's.
    if (side_t)
        move_work(side_t, h);
    if (side_f)
        move_work(side_f, h);
    while (j->phis) {
        ir_node *phi = j->phis->node;
        // A value computed in a side arrives from that block; without a side it arrives on the
        // head's own edge.
        ir_edge *vt = side_t ? phi_input_edge_from(phi, side_t) : input_along(phi, ht);
        ir_edge *vf = side_f ? phi_input_edge_from(phi, side_f) : input_along(phi, hf);
        // Inputs keyed to the head without telling its two edges apart.
        if (!side_t && !vt)
            vt = phi_input_edge_from(phi, h);
        if (!side_f && !vf)
            vf = phi_input_edge_from(phi, h);
        if (!vt || !vf)
            return 0;
        ir_node *m = bool_convert_to_type(c, h, cond, phi->type);
        // The true side's value comes first and the false side's second. Deleting the PHI below
        // advances the loop.
        ir_node *mux = m ? ir_new_op3(c, h, IR_OP_MUX, phi->type, ir_edge_source_node(vt), ir_edge_source_node(vf), m)
                         : nullptr;
        if (!mux)
            return 0;
        ir_node_replace_uses(phi, mux);
        ir_node_delete(phi);
    }
    // The merged block needs one dependence order, so a new state is fed the head's nodes, now
    // including the sides', and then the join's.
    control_dep_state state;
    control_dep_state_init(&state, pass->pool);
    // Adding a dependency can reorder the head, so its ordered nodes are fed
    // in the order they stand now. Only they are read, and nothing here
    // changes which nodes are ordered.
    ordered->count = 0;
    for (ir_node *n = h->first; n; n = n->next)
        if (ir_node_is_ordered(n) && !node_buffer_push(pass->pool, ordered, n))
            return 0;
    for (uint32_t i = 0; i < ordered->count; ++i)
        if (!control_dep_add_node(&state, ordered->items[i]))
            return 0;
    // Each node leaves the join when its turn comes and every reordering
    // stays inside the head, so the join's own list keeps the order.
    for (ir_node *n = ir_block_move_leading_unordered(j, h); n; n = ir_block_move_leading_unordered(j, h)) {
        ir_node_pin(n, h);
        if (!control_dep_add_node(&state, n))
            return 0;
    }
    // The join's entries go to the end of the head's list, after those already there.
    if (j->preallocated) {
        ir_node_list **tail = &h->preallocated;
        while (*tail)
            tail = &(*tail)->next;
        *tail = j->preallocated;
        j->preallocated = nullptr;
    }
    if (!h->outputs) {
        h->outputs = j->outputs;
        j->outputs = nullptr;
    }
    // Old edges may go only now, as the selects above were found through them.
    while (h->succs)
        ir_cfg_remove_edge(h->succs);
    ir_block *sides[2] = {side_t, side_f};
    for (ir_block *side : sides) {
        if (!side || ptr_set_contains(gone, side))
            continue;
        while (side->succs)
            ir_cfg_remove_edge(side->succs);
        ir_cfg_delete_block(cfg, side);
        if (!ptr_set_insert(gone, side))
            return 0;
    }
    while (j->preds)
        ir_cfg_remove_edge(j->preds);
    // h now ends the way j did. The successor edges are moved rather than made anew, and this has
    // to happen before j is deleted.
    h->kind = j->kind;
    if (!ir_block_set_condition(h, ir_block_condition(j)))
        return 0;
    block_move_successors(j, h);
    // Read before the deletion, so the exit can be handed on to h.
    int32_t was_exit = cfg->exit == j;
    ir_cfg_delete_block(cfg, j);
    if (was_exit)
        cfg->exit = h;
    f->doms_valid = 0;
    return ptr_set_insert(gone, j);
}

// Tries each two-way block as a head. In postorder, inner branches outside loops come before the
// ones around them, so a nested branch can already be a single block when its outer head is tried.
int32_t if_convert(pass_context *pass, int32_t *converted)
{
    ir_function *f = pass->function;
    // The cost limit is 8 for compute and 20 for other stages, or when there is no target.
    uint32_t limit = pass->context->target && pass->context->target->stage == IR_STAGE_COMPUTE ? 8 : 20;
    ir_block_iter blocks;
    if (!ir_block_iter_init_postorder(pass->pool, f, &blocks))
        return 0;
    ptr_set gone;
    ptr_set_init(&gone, pass->pool);
    node_buffer ordered = {nullptr, 0, 0};
    for (ir_block *h = ir_block_iter_next(&blocks); h; h = ir_block_iter_next(&blocks)) {
        // The iterator can still return blocks deleted by an earlier conversion, so gone is
        // checked before h is read.
        if (ptr_set_contains(&gone, h) || !is_two_way(h))
            continue;
        // Accepted shapes are both edges going to one block, two sides meeting at one block, and
        // one side on either branch that rejoins the other target.
        ir_block *tt = ir_edge_target_block(taken_edge(h)), *ff = ir_edge_target_block(not_taken_edge(h));
        ir_block *side_t = nullptr, *side_f = nullptr, *j = nullptr;
        if (tt == ff) {
            j = tt;
        } else if (cs_is_simple_side(tt, h) && cs_is_simple_side(ff, h) && continuation(tt) && continuation(tt) == continuation(ff)) {
            side_t = tt;
            side_f = ff;
            j = continuation(tt);
        } else if (cs_is_simple_side(tt, h) && continuation(tt) == ff) {
            side_t = tt;
            j = ff;
        } else if (cs_is_simple_side(ff, h) && continuation(ff) == tt) {
            side_f = ff;
            j = tt;
        } else {
            continue;
        }
        // The join becomes part of h, so it may have no other way in: a third incoming edge rules
        // it out.
        if (j == h || j == side_t || j == side_f || block_pred_count(j) > 2)
            continue;
        int32_t done_t = 0, done_f = 0;
        if ((side_t && !cs_hoist_kill(pass, h, side_t, 0, &done_t)) || (side_f && !cs_hoist_kill(pass, h, side_f, 1, &done_f)))
            return 0;
        // The branch is now constant and skips the side, so there is nothing left to select.
        if (done_t || done_f)
            continue;
        if ((side_t && cs_side_has_effects(side_t)) || (side_f && cs_side_has_effects(side_f)))
            continue;
        int32_t mark = graph_mark_begin(f->nodes);
        if (mark == GRAPH_MARK_NONE)
            return 0;
        uint32_t sum1 = 0, sum2 = 0;
        for (ir_node_list *l = j->phis; l && sum1 < limit && sum2 < limit; l = l->next) {
            uint32_t index = 0;
            // Costs are added by input position, first inputs in sum1 and second in sum2. Inputs
            // coming straight from the head cost nothing, since they are computed there anyway.
            for (ir_edge *e = l->node->operands; e && index < 2; e = e->next_in, ++index) {
                ir_edge *along = ir_edge_phi_cfg_edge(e);
                ir_block *from = along ? ir_edge_source_block(along) : nullptr;
                if (from && (from == side_t || from == side_f)) {
                    uint32_t cost = block_expr_cost(ir_edge_source_node(e), from, mark);
                    (index ? sum2 : sum1) += cost;
                }
            }
        }
        graph_mark_end(f->nodes, mark);
        // Each sum is tested by itself: with a limit of 20, costs of 19 and 19 still convert,
        // while 20 and 0 do not.
        if (sum1 >= limit || sum2 >= limit)
            continue;
        if (!convert(pass, h, side_t, side_f, j, &gone, &ordered))
            return 0;
        *converted = 1;
    }
    return 1;
}

} // namespace

// Merges conditions first, since a folded chain leaves a plain branch that the second phase may
// turn into selects.
int32_t conditional_select(pass_context *pass)
{
    ir_function *f = pass->function;
    // The merges read no dominators, so they are redone once after the last
    // merge: redoing them after each made a chain of k conditions cost k
    // dominator computations over the whole function.
    int32_t any = 0;
    // Each merge deletes a block, so the loop must end.
    for (;;) {
        int32_t merged = 0;
        if (!merge_conditions_once(pass, &merged))
            return 0;
        if (!merged)
            break;
        any = 1;
    }
    if (any && !ir_function_update_dominators(pass->context->pool, f))
        return 0;
    int32_t converted = 0;
    if (!if_convert(pass, &converted))
        return 0;
    // The conversions delete blocks and clear doms_valid, so the dominators are computed again,
    // once for all of them.
    if (converted && !ir_function_update_dominators(pass->context->pool, f))
        return 0;
    return 1;
}
