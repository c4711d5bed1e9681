// Constant branch folding: the values that decide control flow are folded,
// the edge a constant branch never takes goes, blocks left unreachable are
// deleted and PHIs that see one value collapse to it.
#include <cstring>

#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/passes.h"
#include "simplify/constant_fold.h"

namespace {

// State of one run. A node that needed no change maps to itself in folded, so a missing entry
// means "not folded yet", never "unchanged".
struct fold_state {
    ir_context *c;
    ir_function *f;
    mem_pool *pool;
    ptr_map folded;  // node -> its folded replacement
    // Work stack of fold_value. It lives here rather than in the call so that storage grown for
    // one deep expression serves the next.
    ir_node **stack;
    uint32_t depth, capacity;
};

// Returns 0 when the pool cannot supply a larger array. Capacity goes 64, 128, 256 and so on; the
// outgrown array is left to the pool.
int32_t push(fold_state *s, ir_node *n)
{
    if (s->depth == s->capacity) {
        uint32_t bigger = s->capacity ? s->capacity * 2 : 64;
        ir_node **grown = (ir_node **)pool_alloc(s->pool, sizeof(ir_node *) * bigger);
        if (!grown)
            return 0;
        if (s->depth)
            memcpy(grown, s->stack, sizeof(ir_node *) * s->depth);
        s->stack = grown;
        s->capacity = bigger;
    }
    s->stack[s->depth++] = n;
    return 1;
}

ir_node *lookup(fold_state *s, ir_node *n)
{
    void *v = nullptr;
    return ptr_map_find(&s->folded, n, &v) ? (ir_node *)v : nullptr;
}

// The out parameter takes the source of each input in turn, so it is meaningful only when the
// count is 1; with no inputs it is not written.
uint32_t phi_input_count(const ir_node *phi, ir_node **only)
{
    uint32_t count = 0;
    for (ir_edge *e = phi->operands; e; e = e->next_in)
        if (ir_edge_is_phi_input(e)) {
            ++count;
            *only = ir_edge_source_node(e);
        }
    return count;
}

// Folds one node whose operands are folded already.
ir_node *fold_one(fold_state *s, ir_node *n)
{
    // A PHI with a single input stands for that input, so its uses move over before the node is
    // deleted. The caller must go on with the returned node, not with n.
    if (n->opcode == IR_OP_PHI) {
        ir_node *only = nullptr;
        if (phi_input_count(n, &only) != 1)
            return n;
        ir_node_replace_uses(n, only);
        ir_node_delete(n);
        return only;
    }
    // Operands must point at their folded forms before constant_fold_node looks at n, or it would
    // miss constants that were found a moment ago.
    for (ir_edge *e = n->operands; e; e = e->next_in) {
        ir_node *operand = ir_edge_source_node(e);
        ir_node *to = lookup(s, operand);
        if (to && to != operand)
            ir_node_replace_uses(operand, to);
    }
    ir_node *result = constant_fold_node(s->c, n);
    if (result && result != n)
        graph_vertex_renumber(s->f->nodes, &result->vertex);
    return result;
}

// The folded form of a node, each node folded once per run; an explicit
// stack keeps deep expression chains off the call stack.
ir_node *fold_value(fold_state *s, ir_node *root)
{
    // Post-order walk: a node stays on the stack until its operands have entries in folded, then
    // is folded and popped. Null means failure, and the pass gives up on it.
    if (ir_node *done = lookup(s, root))
        return done;
    uint32_t base = s->depth;
    if (!push(s, root))
        return nullptr;
    while (s->depth > base) {
        ir_node *n = s->stack[s->depth - 1];
        // A node can be pushed twice before it is folded, as a is for a + a, or when two users
        // share it. The second copy is dropped here.
        if (lookup(s, n)) {
            --s->depth;
            continue;
        }
        int32_t pending = 0;
        // PHIs count as leaves: their inputs may come round a loop, and following them could
        // cycle. fold_phi_inputs_from folds those values from the predecessor's side.
        if (n->opcode != IR_OP_PHI)
            for (ir_edge *e = n->operands; e; e = e->next_in) {
                ir_node *operand = ir_edge_source_node(e);
                if (!ir_edge_is_phi_input(e) && !lookup(s, operand)) {
                    if (!push(s, operand))
                        return nullptr;
                    pending = 1;
                }
            }
        if (pending)
            continue;
        --s->depth;
        ir_node *result = fold_one(s, n);
        // The result also gets an entry to itself, so meeting it later as an operand does not fold
        // it again.
        if (!result || !ptr_map_insert(&s->folded, n, result) ||
            (result != n && !lookup(s, result) && !ptr_map_insert(&s->folded, result, result)))
            return nullptr;
    }
    return lookup(s, root);
}

// Folds the values that b passes to PHIs in its successors. Inputs are matched by CFG edge, not by
// block, so two edges from b to the same target are each handled with their own inputs.
int32_t fold_phi_inputs_from(fold_state *s, ir_block *b)
{
    for (ir_edge *succ = b->succs; succ; succ = succ->next_out) {
        ir_block *t = ir_edge_target_block(succ);
        for (ir_node_list *p = t->phis; p; p = p->next) {
            for (ir_edge *e = p->node->operands; e; e = e->next_in) {
                if (!ir_edge_is_phi_input(e) || ir_edge_phi_cfg_edge(e) != succ)
                    continue;
                ir_node *value = ir_edge_source_node(e);
                if (!value)
                    return 0;
                ir_node *to = fold_value(s, value);
                if (!to)
                    return 0;
                if (to != value)
                    ir_node_replace_uses(value, to);
            }
        }
    }
    return 1;
}

// Folds the condition of b and, if it turns out constant, removes the edge not taken. Returns 0
// only on failure; a branch that has to stay is a success.
int32_t fold_branch(fold_state *s, ir_block *b)
{
    ir_node *v = ir_block_condition(b);
    if (!v)
        return 1;
    ir_node *to = fold_value(s, v);
    if (!to)
        return 0;
    if (to != v) {
        ir_node_replace_uses(v, to);
        // Replacing the uses may already have updated the condition, so it is set by hand only if
        // it still differs.
        if (ir_block_condition(b) != to && !ir_block_set_condition(b, to))
            return 0;
    }
    if (b->kind != IR_TERM_JUMP || to->opcode != IR_OP_CONSTANT)
        return 1;
    // Any nonzero constant selects the edge with flag 1: a condition of 5 gives k = 1, so the flag
    // 1 edge is taken and the flag 0 edge is the one to go.
    uint32_t k = ir_constant_element(to, 0) != 0;
    ir_edge *taken = nullptr, *other = nullptr;
    for (ir_edge *e = b->succs; e; e = e->next_out) {
        if (e->flag == k && !taken)
            taken = e;
        else if (e->flag != k && !other)
            other = e;
    }
    // A taken edge that leads backwards is a loop's back edge: both stay.
    if (!taken || !other || ir_edge_target_block(taken)->po_number >= b->po_number)
        return 1;
    // PHI inputs are tied to their CFG edge, so they have to go while the edge still exists.
    ir_cfg_edge_drop_phi_inputs(other);
    ir_cfg_remove_edge(other);
    return ir_block_set_condition(b, nullptr);
}

// Empties and deletes a block that no processed block leads to. Successor PHIs lose their inputs
// from b first, so none still refers to a value deleted below.
int32_t drop_unreachable(fold_state *s, ir_block *b)
{
    ir_function *f = s->f;
    for (ir_edge *e = b->succs; e; e = e->next_out)
        ir_cfg_edge_drop_phi_inputs(e);
    while (b->phis)
        ir_node_delete(b->phis->node);
    // The exit block stays in the graph even when unreachable; it only loses its PHIs and what it
    // fed to successors.
    if (b == f->cfg->exit)
        return 1;
    ir_node_iter it;
    if (!ir_node_iter_init(s->pool, b, &it))
        return 0;
    for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it))
        if (n->opcode != IR_OP_UNDEF || n->operands || n->deps || n->dependents)
            ir_node_delete(n);
    if (!ir_block_set_condition(b, nullptr))
        return 0;
    // A predecessor that branched to b is about to lose that edge, so its condition is cleared.
    for (ir_edge *e = b->preds; e; e = e->next_in) {
        ir_block *x = ir_edge_source_block(e);
        if (x == b)
            continue;
        if (!ir_block_set_condition(x, nullptr))
            return 0;
        // If the edge to b had flag 0, the surviving edge had the other flag and is reset: edges 0
        // to b and 1 to t leave one edge to t with flag 0.
        if (e->flag == 0)
            for (ir_edge *o = x->succs; o; o = o->next_out)
                if (o != e)
                    o->flag = 0;
    }
    ir_cfg_delete_block(f->cfg, b);
    return 1;
}

} // namespace

// Returns 1 on success, whether or not anything changed, and 0 on failure, which can leave the
// function partly rewritten.
int32_t constant_fold_blocks(pass_context *pass)
{
    ir_function *f = pass->function;
    if (!f->cfg->entry)
        return 1;
    fold_state s = {};
    s.c = pass->context;
    s.f = f;
    s.pool = pass->pool;
    ptr_map_init(&s.folded, pass->pool, ptr_map_pool_alloc, nullptr);
    ptr_set reachable;
    ptr_set_init(&reachable, pass->pool);
    if (!ptr_set_insert(&reachable, f->cfg->entry))
        return 0;
    // Reverse post-order visits a block after its forward predecessors, so by then they have
    // marked it reachable or left it unmarked.
    ir_block_iter blocks;
    if (!ir_block_iter_init_rpo(pass->pool, f, &blocks))
        return 0;
    for (ir_block *b = ir_block_iter_next(&blocks); b; b = ir_block_iter_next(&blocks)) {
        if (ptr_set_contains(&reachable, b)) {
            if (!fold_phi_inputs_from(&s, b) || !fold_branch(&s, b))
                return 0;
            // Successors are read after fold_branch, so a target whose edge was just removed is
            // not marked through it.
            for (ir_edge *e = b->succs; e; e = e->next_out)
                if (!ptr_set_insert(&reachable, ir_edge_target_block(e)))
                    return 0;
        } else if (!drop_unreachable(&s, b)) {
            return 0;
        }
        // Values from forward predecessors are folded by now. Inputs are compared as nodes, so two
        // separate nodes holding equal constants still differ. Null values are skipped, and a PHI
        // with no value at all is left alone.
        for (ir_node_list *p = b->phis; p; p = p->next) {
            ir_node *same = nullptr;
            int32_t differ = 0;
            for (ir_edge *e = p->node->operands; e && !differ; e = e->next_in) {
                if (!ir_edge_is_phi_input(e))
                    continue;
                ir_node *value = ir_edge_source_node(e);
                if (!ir_edge_phi_cfg_edge(e))
                    return 0;
                if (!value)
                    continue;
                if (!same)
                    same = value;
                else if (value != same)
                    differ = 1;
            }
            if (same && !differ && same != p->node)
                ir_node_replace_uses(p->node, same);
        }
    }
    return 1;
}
