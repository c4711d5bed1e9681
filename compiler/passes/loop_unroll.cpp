// Loop unrolling: innermost loops with a known trip count are copied out
// completely when small once their induction work is discounted, or into a
// loop of two copies with one more copy for an odd count.
#include <cstring>

#include "support/hash_table.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/cfg_helpers.h"
#include "passes/dom_tree.h"
#include "passes/loop_nest.h"
#include "passes/passes.h"

namespace {

// Replaces counted innermost loops by copies of their blocks. loop_unroll finds the loops and
// hands them one at a time to unroll_loop, which determines the count, weighs the body and picks
// complete or two-way unrolling. Before a copy is made, loop_unroll_seed_map must save the
// previous copy's images, because loop_unroll_clone_loop overwrites them in the shared
// unroll_state. Copies are chained through continuation blocks, and the original loop serves as
// the template until remove_loop_blocks takes it out at the end. A loop that does not qualify is
// left alone and counts as success; 0 means failure.
enum {
    MAX_HEADER_RUNS = 128,   // copies of a complete unrolling
    MAX_UNROLLED_NODES = 2048,
    MAX_TWO_WAY_BODY = 180
};

// Working data for one loop at a time. loop and header keep naming the original blocks, while the
// maps lead from them to the copies.
struct unroll_state {
    ir_context *c;
    mem_pool *pool;
    ir_function *f;
    ir_loop *loop;
    ir_block *header;
    ptr_map map;    // node or block -> its image in the last copy
    ptr_map prev;   // header PHI input -> its image before the current copy
    ptr_map first;  // header PHI -> its copy in copy 0
    // PHIs in the blocks the loop leaves to, listed before the first copy is made.
    ir_node **exit_phis;
    uint32_t exit_phi_count;
};

// A key without an entry stands for itself, which is how values and blocks from outside the loop
// are used by the copies unchanged.
void *lookup(const ptr_map *map, const void *key)
{
    void *value = nullptr;
    return ptr_map_find(map, key, &value) ? value : (void *)key;
}

ir_node *image(unroll_state *s, ir_node *n) { return (ir_node *)lookup(&s->map, n); }
ir_block *image(unroll_state *s, ir_block *b) { return (ir_block *)lookup(&s->map, b); }

// The header is tested apart because loop->blocks leaves it out.
int32_t in_loop(const unroll_state *s, const ir_block *b)
{
    return b == s->header || ptr_set_contains(s->loop->blocks, b);
}

// Saves what the header PHIs' inputs mean in the copy just finished. If one header PHI feeds
// another over the back edge, map would give the new copy's PHI after cloning, where the previous
// copy's is needed. Before the first copy the map is empty, so inputs are saved as themselves.
int32_t loop_unroll_seed_map(unroll_state *s)
{
    ptr_map_clear(&s->prev);
    for (ir_node_list *l = s->header->phis; l; l = l->next)
        for (ir_edge *e = l->node->operands; e; e = e->next_in) {
            ir_node *v = ir_edge_source_node(e);
            if (!ptr_map_insert(&s->prev, v, image(s, v)))
                return 0;
        }
    return 1;
}

// Copies b's nodes into nb in list order and records their images. Operands are resolved through
// map, so the blocks that define them must have been copied already.
int32_t clone_nodes(unroll_state *s, ir_block *b, ir_block *nb)
{
    for (ir_node *n = b->first; n; n = n->next) {
        ir_node *copy;
        if (n->opcode == IR_OP_PHI) {
            // A PHI copy starts empty: its inputs belong to CFG edges, which do not exist until
            // the terminators are copied.
            copy = ir_new_phi(s->c, nb, n->type);
            if (!copy)
                return 0;
        } else {
            copy = ir_node_alloc(nb, n->opcode, n->type);
            if (!copy)
                return 0;
            for (ir_edge *e = n->operands; e; e = e->next_in)
                if (!ir_edge_is_phi_input(e) &&
                    !ir_node_set_operand(copy, (uint32_t)e->word, image(s, ir_edge_source_node(e))))
                    return 0;
            // The ordered flag is masked out here; ordered nodes go through ir_node_pin below
            // instead.
            copy->flags |= n->flags & (IR_NODE_CLONED_FLAGS & ~(uint32_t)IR_NODE_ORDERED);
            copy->payload = n->payload;
            if (ir_node_is_ordered(n))
                ir_node_pin(copy, nb);
            // A copied call is one more call site of its callee, so the callee's count has to
            // follow.
            if (n->opcode == IR_OP_CALL && n->payload.words[0])
                ((ir_function *)(uintptr_t)n->payload.words[0])->call_count += 1;
            if (n->opcode == IR_OP_ALLOCA && s->f->allocas && !ptr_set_insert(s->f->allocas, copy))
                return 0;
        }
        if (!ptr_map_insert(&s->map, n, copy))
            return 0;
        // Ordering is rebuilt between copies only. A dependency on a node outside the loop, which
        // is its own image, is not carried over.
        for (ir_edge *e = n->deps; e; e = e->next_in) {
            ir_node *earlier = ir_edge_source_node(e);
            ir_node *mapped = image(s, earlier);
            if (mapped != earlier && !ir_node_add_dependency(s->f, mapped, copy))
                return 0;
        }
    }
    return 1;
}

// Copies the header and the loop's blocks in dominator-tree order, so that
// every operand has its image before its users are copied.
int32_t loop_unroll_clone_blocks(unroll_state *s)
{
    uint32_t capacity = 16, top = 0;
    ir_block **stack = (ir_block **)pool_alloc(s->pool, sizeof(ir_block *) * capacity);
    if (!stack)
        return 0;
    stack[top++] = s->header;
    while (top) {
        ir_block *b = stack[--top];
        ir_block *nb = ir_block_create(s->f);
        if (!nb || !ptr_map_insert(&s->map, b, nb) || !clone_nodes(s, b, nb))
            return 0;
        // The dominator tree has to be current here: with a stale one, blocks could be missed or
        // users copied before their operands.
        ptr_set *children = dom_children(b);
        if (!children)
            continue;
        ptr_set_iter it;
        ptr_set_iter_init(&it, children);
        for (const void *child = ptr_set_iter_next(&it); child; child = ptr_set_iter_next(&it)) {
            if (!ptr_set_contains(s->loop->blocks, child))
                continue;
            if (top == capacity) {
                ir_block **bigger = (ir_block **)pool_alloc(s->pool, sizeof(ir_block *) * capacity * 2);
                if (!bigger)
                    return 0;
                memcpy(bigger, stack, sizeof(ir_block *) * top);
                stack = bigger;
                capacity *= 2;
            }
            stack[top++] = (ir_block *)child;
        }
    }
    return 1;
}

uint32_t branch_opcode(uint32_t kind)
{
    switch (kind) {
    case IR_TERM_BRD: return IR_OP_BRD;
    case IR_TERM_BRND: return IR_OP_BRND;
    case IR_TERM_BRNDOUT: return IR_OP_BRNDOUT;
    default: return IR_OP_BR;
    }
}

// Gives the copy of b the same branch with translated targets: the header becomes cont, loop
// blocks become their images, and outside blocks stay, so exits still lead to the original exit
// blocks. It must wait until the whole loop is cloned, or a target not yet copied would resolve to
// the wrong block.
int32_t copy_terminator(unroll_state *s, ir_block *b, ir_block *cont)
{
    ir_block *nb = image(s, b);
    ir_block *taken = nullptr, *other = nullptr;
    uint32_t count = 0;
    for (ir_edge *e = b->succs; e; e = e->next_out, ++count) {
        ir_block *to = ir_edge_target_block(e);
        to = to == s->header ? cont : image(s, to);
        if (e->flag)
            taken = to;
        else
            other = to;
    }
    // The flag tells the two edges apart, so the side taken when the condition holds is the same
    // in the copy.
    if (count == 2 && taken && other)
        return ir_block_set_terminator(s->c, nb, branch_opcode(b->kind), image(s, ir_block_condition(b)), taken,
                                       other) != nullptr;
    if (count == 1)
        return ir_block_set_terminator(s->c, nb, IR_OP_BR, nullptr, taken ? taken : other, nullptr) != nullptr;
    return 0;
}

// The CFG edge from pred to the PHI's block must already exist; without it this fails.
int32_t add_input(unroll_state *s, ir_node *phi, ir_node *value, ir_block *pred)
{
    ir_edge *edge = ir_block_find_succ_edge(pred, phi->block);
    return edge && ir_phi_add_input(s->f, value, phi, edge);
}

// Makes one copy of the loop, with the back edge going to cont. Blocks come first, then
// terminators, then PHI inputs, as each step needs what the one before made. Header PHIs are left
// without inputs, because what enters them differs from copy to copy and the caller supplies it.
int32_t loop_unroll_clone_loop(unroll_state *s, ir_block *cont)
{
    if (!loop_unroll_clone_blocks(s) || !copy_terminator(s, s->header, cont))
        return 0;
    ptr_set_iter it;
    ptr_set_iter_init(&it, s->loop->blocks);
    for (const void *v = ptr_set_iter_next(&it); v; v = ptr_set_iter_next(&it))
        if (!copy_terminator(s, (ir_block *)v, cont))
            return 0;
    ptr_set_iter_init(&it, s->loop->blocks);
    for (const void *v = ptr_set_iter_next(&it); v; v = ptr_set_iter_next(&it)) {
        ir_block *b = (ir_block *)v;
        for (ir_node_list *l = b->phis; l; l = l->next)
            for (ir_edge *e = l->node->operands; e; e = e->next_in) {
                ir_edge *along = ir_edge_phi_cfg_edge(e);
                if (along && !add_input(s, image(s, l->node), image(s, ir_edge_source_node(e)),
                                        image(s, ir_edge_source_block(along))))
                    return 0;
            }
    }
    for (uint32_t i = 0; i < s->exit_phi_count; ++i) {
        ir_node *x = s->exit_phis[i];
        // The inputs from the original loop: one more per copy.
        uint32_t count = 0;
        for (ir_edge *e = x->operands; e; e = e->next_in)
            ++count;
        // add_input extends the operand list of x, so the edges are gathered before any is added.
        ir_edge **inputs = (ir_edge **)pool_alloc(s->pool, sizeof(ir_edge *) * (count ? count : 1));
        if (!inputs)
            return 0;
        count = 0;
        for (ir_edge *e = x->operands; e; e = e->next_in)
            inputs[count++] = e;
        for (uint32_t k = 0; k < count; ++k) {
            ir_edge *along = ir_edge_phi_cfg_edge(inputs[k]);
            // Inputs from earlier copies come from cloned blocks, which in_loop rejects; those of
            // the original loop serve as the pattern.
            if (!along || !in_loop(s, ir_edge_source_block(along)))
                continue;
            if (!add_input(s, x, image(s, ir_edge_source_node(inputs[k])), image(s, ir_edge_source_block(along))))
                return 0;
        }
    }
    return 1;
}

// Closes a continuation block that has no further copy to enter by branching to the function's
// exit.
int32_t end_in_exit(unroll_state *s, ir_block *e)
{
    ir_block *exit = s->f->cfg->exit;
    if (!exit || !ir_block_set_terminator(s->c, e, IR_OP_BR, nullptr, exit, nullptr))
        return 0;
    // The path is never taken: its PHI inputs only keep the IR whole.
    for (ir_node_list *l = exit->phis; l; l = l->next) {
        ir_node *undef = ir_new_nullary(s->c, e, IR_OP_UNDEF, l->node->type);
        if (!undef || !add_input(s, l->node, undef, e))
            return 0;
    }
    return 1;
}

// With flag 1 the block takes its flagged edge, with 0 the other one.
int32_t set_constant_condition(unroll_state *s, ir_block *b, uint32_t flag)
{
    ir_node *k = ir_new_bool_splat(s->c, b, flag, 1, IR_SIZE_32);
    return k && ir_block_set_condition(b, k);
}

// The number of times the header of a header-tested loop runs: the counter
// goes from its start by its step until the compare holds, once more for
// the leaving test. 0 when it cannot be told or the count is too large;
// *matched tells whether the loop has the header-tested form at all.
uint32_t header_runs(const ir_loop *loop, ir_node **phi_out, int32_t *matched)
{
    ir_node *phi = nullptr;
    int32_t trip = 0;
    *matched = 0;
    // The trip figure is not used: the count is worked out below with the compare's own signedness
    // and for any positive step.
    if (!loop_match_header_count(loop, &phi, &trip))
        return 0;
    *matched = 1;
    *phi_out = phi;
    ir_block *h = loop->header;
    ir_node *cmp = ir_block_condition(h), *limit = ir_node_operand(cmp, 1), *start = nullptr, *again = nullptr;
    for (ir_edge *e = phi->operands; e; e = e->next_in) {
        ir_edge *along = ir_edge_phi_cfg_edge(e);
        if (!along)
            continue;
        if (ptr_set_contains(loop->blocks, ir_edge_source_block(along)))
            again = ir_edge_source_node(e);
        else
            start = ir_edge_source_node(e);
    }
    // The range checks below are for 32-bit counters, so other widths are refused.
    if (ir_type_size_class(phi->type) != IR_SIZE_32 || !start || !again)
        return 0;
    int64_t step = (int32_t)ir_constant_element(ir_node_operand(again, 1), 0);
    // 64-bit variables hold signed and unsigned 32-bit bounds alike, and the sums below fit in
    // them.
    int64_t s, l, top;
    if (cmp->payload.u32[0] == IR_COND_SGE) {
        s = (int32_t)ir_constant_element(start, 0);
        l = (int32_t)ir_constant_element(limit, 0);
        top = INT32_MAX;
    } else {
        s = (uint32_t)ir_constant_element(start, 0);
        l = (uint32_t)ir_constant_element(limit, 0);
        top = UINT32_MAX;
    }
    if (s >= l)
        return 1;  // the body never runs
    // A counter that never reaches the limit, or wraps on the way, is no
    // counted loop.
    if (step <= 0 || l + step - 1 > top)
        return 0;
    // Rounded-up division counts the body runs, and the leaving test adds one. Start 0, limit 10
    // and step 3 give 12 / 3 + 1 = 5, for the header values 0, 3, 6, 9 and 12. The last of these
    // is l + step - 1, the highest value a counter can reach, which the guard above compares with
    // top.
    int64_t runs = (l - s + step - 1) / step + 1;
    return runs > MAX_HEADER_RUNS ? 0 : (uint32_t)runs;
}

// Tells whether the branch goes back to h when its condition holds; a block without a flagged edge
// gives 0.
int32_t latch_continues(const ir_block *t, const ir_block *h)
{
    for (ir_edge *e = t->succs; e; e = e->next_out)
        if (e->flag)
            return ir_edge_target_block(e) == h;
    return 0;
}

// Lists the PHIs of the blocks the loop leaves to, once even if several exits lead there. It has
// to run after the exits have received their closing PHIs, or those PHIs would gain no inputs from
// the copies.
int32_t collect_exit_phis(unroll_state *s)
{
    uint32_t capacity = 8;
    s->exit_phi_count = 0;
    s->exit_phis = (ir_node **)pool_alloc(s->pool, sizeof(ir_node *) * capacity);
    if (!s->exit_phis)
        return 0;
    ptr_set seen;
    ptr_set_init(&seen, s->pool);
    ir_block *blocks[1] = {s->header};
    ptr_set_iter it;
    ptr_set_iter_init(&it, s->loop->blocks);
    // Starts with the header, which the set does not hold, and then takes the blocks of the set.
    for (const void *v = blocks[0]; v; v = ptr_set_iter_next(&it)) {
        const ir_block *b = (const ir_block *)v;
        for (ir_edge *e = b->succs; e; e = e->next_out) {
            ir_block *to = ir_edge_target_block(e);
            if (in_loop(s, to) || ptr_set_contains(&seen, to))
                continue;
            if (!ptr_set_insert(&seen, to))
                return 0;
            for (ir_node_list *l = to->phis; l; l = l->next) {
                if (s->exit_phi_count == capacity) {
                    ir_node **bigger = (ir_node **)pool_alloc(s->pool, sizeof(ir_node *) * capacity * 2);
                    if (!bigger)
                        return 0;
                    memcpy(bigger, s->exit_phis, sizeof(ir_node *) * capacity);
                    s->exit_phis = bigger;
                    capacity *= 2;
                }
                s->exit_phis[s->exit_phi_count++] = l->node;
            }
        }
    }
    return 1;
}

// The condition is cleared first because it refers to a node that may be about to go.
int32_t delete_block_nodes(mem_pool *pool, ir_block *b)
{
    ir_block_set_condition(b, nullptr);
    ir_node_iter it;
    if (!ir_node_iter_init(pool, b, &it))
        return 0;
    for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it))
        ir_node_delete(n);
    return 1;
}

// Works in passes over the whole loop: leaving edges with their PHI inputs, then nodes, then
// blocks. The nodes go before the first block does, because values are used across blocks.
int32_t remove_loop_blocks(unroll_state *s)
{
    ir_cfg *cfg = s->f->cfg;
    uint32_t count = ptr_set_size(s->loop->blocks) + 1, n = 0;
    ir_block **blocks = (ir_block **)pool_alloc(s->pool, sizeof(ir_block *) * count);
    if (!blocks)
        return 0;
    blocks[n++] = s->header;
    ptr_set_iter it;
    ptr_set_iter_init(&it, s->loop->blocks);
    for (const void *v = ptr_set_iter_next(&it); v && n < count; v = ptr_set_iter_next(&it))
        blocks[n++] = (ir_block *)v;
    for (uint32_t i = 0; i < n; ++i)
        for (ir_edge *e = blocks[i]->succs, *next; e; e = next) {
            // Read ahead, since the edge may be removed below.
            next = e->next_out;
            if (!in_loop(s, ir_edge_target_block(e))) {
                ir_cfg_edge_drop_phi_inputs(e);
                ir_cfg_remove_edge(e);
            }
        }
    for (uint32_t i = 0; i < n; ++i)
        if (!delete_block_nodes(s->pool, blocks[i]))
            return 0;
    for (uint32_t i = 0; i < n; ++i)
        ir_cfg_delete_block(cfg, blocks[i]);
    return 1;
}

// Node figures of the body: all nodes, loads from constant or uniform
// memory at induction-derived addresses, and other induction-derived work.
void body_figures(unroll_state *s, ir_node *induction, uint32_t *j, uint32_t *i, uint32_t *c, int32_t mark)
{
    *j = *i = *c = 0;
    // A mark means "derived from the induction PHI" and spreads from operands to users during the
    // walk.
    graph_set_mark(&induction->vertex, mark);
    ptr_set_iter it;
    ptr_set_iter_init(&it, s->loop->blocks);
    for (const void *v = s->header; v; v = ptr_set_iter_next(&it)) {
        const ir_block *b = (const ir_block *)v;
        for (ir_node *n = b->first; n; n = n->next) {
            *j += 1;
            if (n->opcode == IR_OP_LOAD) {
                ir_node *a = ir_node_operand(n, 0);
                uint32_t space = a ? ir_type_address_space(a->type) : 0;
                if ((space == IR_SPACE_CONSTANT || space == IR_SPACE_UNIFORM) && graph_is_marked(&a->vertex, mark)) {
                    *i += 1;
                    graph_set_mark(&n->vertex, mark);
                    continue;
                }
            }
            // Memory accesses other than the loads counted above appear in j alone.
            if (ir_op_is_memory_access(n))
                continue;
            // A node without operands stays derived and is counted, as is one fed only by
            // constants, ADDR_OF nodes and marked nodes.
            int32_t derived = 1;
            for (ir_edge *e = n->operands; e && derived; e = e->next_in) {
                ir_node *o = ir_edge_source_node(e);
                derived = o->opcode == IR_OP_ADDR_OF || o->opcode == IR_OP_CONSTANT || graph_is_marked(&o->vertex, mark);
            }
            if (derived) {
                *c += 1;
                graph_set_mark(&n->vertex, mark);
            }
        }
    }
}

// Returns 1 with *changed untouched when the loop does not qualify. *changed is set once the exits
// are prepared, before the first copy is made.
int32_t unroll_loop(unroll_state *s, int32_t *changed)
{
    ir_context *c = s->c;
    ir_function *f = s->f;
    ir_block *h = s->header;
    ir_edge *e1 = h->preds, *e2 = e1 ? e1->next_in : nullptr;
    // Requires one way in and one way back, since the header PHIs are wired from a single p and a
    // single t.
    if (!e2 || e2->next_in)
        return 1;
    ir_block *p, *t;
    // The predecessor that immediately dominates the header is the way in, p; the other, t, closes
    // the loop. The membership test below confirms both roles.
    if (ir_edge_source_block(e1) == dom_idom(h)) {
        p = ir_edge_source_block(e1);
        t = ir_edge_source_block(e2);
    } else {
        p = ir_edge_source_block(e2);
        t = ir_edge_source_block(e1);
    }
    if (p == t || !in_loop(s, t) || in_loop(s, p))
        return 1;
    ir_node *induction = nullptr;
    int32_t header_form = 0, simple = 0;
    // A header-tested count includes the final run that only leaves, so n copies stand for n - 1
    // full passes.
    uint32_t n = header_runs(s->loop, &induction, &header_form);
    if (!header_form) {
        int64_t start = 0, limit = 0;
        if (!loop_match_simple_count(s->loop, t, &induction, &start, &limit))
            return 1;
        // The latch-tested form has one copy per body run; the matcher's limits keep the
        // difference between 0 and 127.
        n = (uint32_t)(limit - start);
        simple = 1;
    }
    // Also turns away the 0 of an unknown count and the 1 of a body that never runs.
    if (n < 2 || !induction)
        return 1;
    int32_t mark = graph_mark_begin(f->nodes);
    if (mark == GRAPH_MARK_NONE)
        return 0;
    uint32_t j, i, k;
    body_figures(s, induction, &j, &i, &k, mark);
    graph_mark_end(f->nodes, mark);
    // Guards the divisions below against zero.
    if (!j)
        return 1;
    float q1 = (float)i / (float)j;
    float q2 = (float)((uint64_t)k * k) / (float)((uint64_t)j * j);
    // x is the share of the body expected to remain. With j = 20, i = 4 and k = 10 it is 1 - 0.2 -
    // 0.25 = 0.55. For n = 8 that gives 4.4 <= 8, 11 <= 36 and 160 <= 2048 nodes, so the loop is
    // unrolled completely; n = 15 gives 8.25 and is not.
    float x = (float)(1.0 - (double)q1 - (double)q2);
    int32_t complete = (float)n * x <= 8.0f && x * (float)j <= 36.0f && n <= MAX_HEADER_RUNS &&
                       (uint64_t)n * j <= MAX_UNROLLED_NODES;
    uint32_t copies = n, odd = 0;
    if (!complete) {
        // Two copies only for a latch that goes back when its compare holds.
        if (!simple || j > MAX_TWO_WAY_BODY || !latch_continues(t, h))
            return 1;
        // A round of the new loop makes two passes, so an odd count leaves one for an extra copy:
        // 7 becomes three rounds and one pass.
        copies = 2;
        odd = n & 1;
    }
    // Prepare: values used after the loop reach their users through PHIs
    // at the exits.
    if (!dom_trees_build(s->pool, f, 1) || !loop_close_values(c, s->loop, s->pool) ||
        !ir_exit_block_insert_phis(c, f, s->pool) || !ir_function_sweep_dead(f) || !collect_exit_phis(s))
        return 0;
    *changed = 1;
    // Images left by a loop handled earlier must not be taken for copies of this one.
    ptr_map_clear(&s->map);
    ptr_map_clear(&s->first);
    ir_block *cont = nullptr, *previous = nullptr, *first_header = nullptr;
    for (uint32_t copy = 0; copy < copies; ++copy) {
        if (!loop_unroll_seed_map(s))
            return 0;
        cont = ir_block_create(f);
        if (!cont || !loop_unroll_clone_loop(s, cont))
            return 0;
        ir_block *hc = image(s, h);
        if (copy == 0) {
            first_header = hc;
            ir_edge *entry = ir_block_find_succ_edge(p, h);
            if (!entry)
                return 0;
            // The way in is moved to the first copied header by changing the edge's target, so p's
            // terminator is not rebuilt. The original header PHIs keep their inputs, which are
            // still read below.
            graph_edge_set_end(entry, 1, &hc->vertex);
            for (ir_node_list *l = h->phis; l; l = l->next) {
                ir_edge *in = phi_input_edge_from(l->node, p);
                if (!in || !ir_phi_add_input(f, ir_edge_source_node(in), image(s, l->node), entry) ||
                    !ptr_map_insert(&s->first, l->node, image(s, l->node)))
                    return 0;
            }
        } else {
            // A later copy is entered from the previous continuation block. Its header PHIs take
            // the back-edge value through prev, because map already describes the current copy.
            if (!ir_block_set_terminator(c, previous, IR_OP_BR, nullptr, hc, nullptr))
                return 0;
            for (ir_node_list *l = h->phis; l; l = l->next) {
                ir_edge *in = phi_input_edge_from(l->node, t);
                if (!in || !add_input(s, image(s, l->node), (ir_node *)lookup(&s->prev, ir_edge_source_node(in)),
                                      previous))
                    return 0;
            }
        }
        // In the two-way loop the first copy's latch is fixed to go on. The odd pass is split off,
        // so a round is never left after its first half.
        if (!complete && copy + 1 < copies && !set_constant_condition(s, image(s, t), 1))
            return 0;
        previous = cont;
    }
    // Complete unrolling has as many copies as runs, so the last copy leaves through its own exit
    // and cont is not reached.
    if (complete) {
        if (!end_in_exit(s, cont))
            return 0;
    } else {
        // Closes the new loop: the last copy's values go back into the PHIs of copy 0, which are
        // kept in first because map now holds the last copy.
        if (!ir_block_set_terminator(c, cont, IR_OP_BR, nullptr, first_header, nullptr))
            return 0;
        for (ir_node_list *l = h->phis; l; l = l->next) {
            ir_edge *in = phi_input_edge_from(l->node, t);
            if (!in || !add_input(s, (ir_node *)lookup(&s->first, l->node), image(s, ir_edge_source_node(in)), cont))
                return 0;
        }
    }
    // Splits off the last pass by lowering the limit by one and sending the loop's exit into an
    // extra copy. With start 0 and limit 7 the sums tested are 2, 4 and 6; 6 < 6 fails, and the
    // extra copy makes the seventh pass.
    if (odd) {
        if (!loop_unroll_seed_map(s))
            return 0;
        // d is the latch that decides in the two-way loop; it has to be fetched before the next
        // cloning replaces its image.
        ir_block *d = image(s, t);
        ir_node *cmp = ir_block_condition(d);
        ir_node *limit = cmp ? ir_node_operand(cmp, 1) : nullptr;
        if (!limit || limit->opcode != IR_OP_CONSTANT)
            return 0;
        // An odd n is at least 3 here and start is not negative, so the limit is at least 3 and
        // the subtraction cannot wrap.
        uint64_t lowered = ir_constant_element(limit, 0) - 1;
        ir_node *k = ir_new_int_splat(c, d, lowered, 1, ir_type_size_class(limit->type));
        // A new compare is built, so the old one and its limit constant stay as they are for other
        // users.
        ir_node *early = k ? ir_new_op2_mod(c, d, cmp->opcode, cmp->type, cmp->payload.u32[0], ir_node_operand(cmp, 0), k)
                           : nullptr;
        if (!early || !ir_block_set_condition(d, early))
            return 0;
        ir_block *rest = ir_block_create(f);
        if (!rest || !loop_unroll_clone_loop(s, rest))
            return 0;
        // latch_continues held for t, so the unflagged edge is the one that leaves.
        ir_edge *leave = nullptr;
        for (ir_edge *e = d->succs; e; e = e->next_out)
            if (!e->flag)
                leave = e;
        if (!leave)
            return 0;
        // This edge will no longer reach the exit block, so the inputs that cloning gave the exit
        // PHIs along it are dropped before it is retargeted.
        ir_cfg_edge_drop_phi_inputs(leave);
        ir_block *hr = image(s, h);
        graph_edge_set_end(leave, 1, &hr->vertex);
        f->doms_valid = 0;
        for (ir_node_list *l = h->phis; l; l = l->next) {
            ir_edge *in = phi_input_edge_from(l->node, t);
            if (!in || !ir_phi_add_input(f, (ir_node *)lookup(&s->prev, ir_edge_source_node(in)), image(s, l->node),
                                         leave))
                return 0;
        }
        // The extra copy is the final pass: its latch is fixed to leave, and the block after it is
        // connected only formally.
        if (!end_in_exit(s, rest) || !set_constant_condition(s, image(s, t), 0))
            return 0;
    }
    if (!remove_loop_blocks(s))
        return 0;
    f->doms_valid = 0;
    return 1;
}

} // namespace

// Returns 0 only on failure; a function without suitable loops gives 1. If the last loop was
// changed, the dominators are left marked out of date.
int32_t loop_unroll(pass_context *pass)
{
    ir_function *f = pass->function;
    unroll_state s = {};
    s.c = pass->context;
    s.pool = pass->pool;
    s.f = f;
    ptr_map_init(&s.map, pass->pool, ptr_map_pool_alloc, nullptr);
    ptr_map_init(&s.prev, pass->pool, ptr_map_pool_alloc, nullptr);
    ptr_map_init(&s.first, pass->pool, ptr_map_pool_alloc, nullptr);
    if (!dom_trees_build(pass->pool, f, 1))
        return 0;
    ir_loop *root = loop_tree_build(pass->pool, pass->pool, f);
    if (!root)
        return 0;
    ptr_set innermost;
    ptr_set_init(&innermost, pass->pool);
    // Innermost loops share no blocks, so the set gathered once stays usable while they are
    // rewritten one after another.
    if (!loop_collect_innermost(root, &innermost))
        return 0;
    ptr_set_iter it;
    ptr_set_iter_init(&it, &innermost);
    int32_t changed = 0;
    for (const void *v = ptr_set_iter_next(&it); v; v = ptr_set_iter_next(&it)) {
        if (changed) {
            // The next loop's matchers read the current dominators.
            if (!ir_function_update_dominators(pass->context->pool, f) || !dom_trees_build(pass->pool, f, 1))
                return 0;
            changed = 0;
        }
        s.loop = (ir_loop *)v;
        s.header = s.loop->header;
        if (!unroll_loop(&s, &changed))
            return 0;
    }
    return 1;
}
