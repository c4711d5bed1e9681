// Loop-nesting forest by depth-first numbering and union-find collapsing of
// loop bodies. Every walk keeps its own stack or work list.
#include "passes/loop_nest.h"

#include "support/mem_pool.h"
#include "ir/ir.h"

namespace {

// Builds the loop nest of a function and answers questions about its loops. loop_tree_build
// numbers the reachable blocks depth first, sorts predecessors into back edges and others, then
// collapses loop bodies from the inside out, with build_state carrying the arrays from step to
// step. Loop records go into the tree pool, working data into the scratch pool. The other public
// functions read a finished tree: the matchers recognise counted loops by the compare, ADD and PHI
// that drive them, and the collectors gather loops or blocks into a set. Failure shows as a null
// tree or a return of 0.
struct num_list {
    num_list *next;
    uint32_t value;
};

// Arrays are indexed by depth-first number, which starts at 1, so 0 can mean "no number". type
// holds 0 for no loop, 1 for a block whose only back edge is its own, 2 for a reducible body and 3
// for a body with a second entry.
struct build_state {
    mem_pool *scratch;
    uint32_t n;
    ir_block **block;
    uint32_t *last;
    uint32_t *parent;
    uint32_t *header;
    uint32_t *type;
    num_list **back;
    num_list **other;
};

// Gives the representative of the collapsed region x lies in: x itself until a loop absorbs it,
// afterwards the header of the outermost loop collapsed so far. If 5 was absorbed into 3 and 3
// into 2, find(5) gives 2.
uint32_t find(build_state &s, uint32_t x)
{
    uint32_t r = x;
    while (s.parent[r] != r)
        r = s.parent[r];
    // The second walk points the numbers on the path straight at r to shorten later lookups; up is
    // saved before the link is overwritten.
    while (s.parent[x] != r) {
        uint32_t up = s.parent[x];
        s.parent[x] = r;
        x = up;
    }
    return r;
}

// Prepends, so a walk already under way on the list does not meet the new cell. Returns 0 with the
// list unchanged when there is no memory.
int32_t push(build_state &s, num_list **head, uint32_t v)
{
    num_list *cell = (num_list *)pool_alloc(s.scratch, sizeof(num_list));
    if (!cell)
        return 0;
    cell->value = v;
    cell->next = *head;
    *head = cell;
    return 1;
}

// One level of the depth-first walk: edge is the next successor edge to follow, null once the
// block is done.
struct dfs_frame {
    ir_block *block;
    ir_edge *edge;
};

// The tree of an entry without successors, as most functions of a small
// shader have: the root alone, as the general build leaves it, without its
// numbering, intervals and queue.
ir_loop *root_alone(mem_pool *tree_pool, ir_function *f)
{
    ir_block *entry = f->cfg->entry;
    entry->loop = nullptr;
    ir_loop *root = (ir_loop *)pool_alloc(tree_pool, sizeof(ir_loop));
    if (!root || !(root->blocks = ptr_set_new(tree_pool)) || !(root->children = ptr_set_new(tree_pool)))
        return nullptr;
    root->kind = IR_LOOP_ROOT;
    root->header = entry;
    root->depth = 0;
    entry->loop = root;
    f->loop_tree = root;
    return root;
}

} // namespace

// Returns the root, also stored in f->loop_tree, or null on failure. Blocks the entry cannot reach
// get no number, and their loop field is not touched.
ir_loop *loop_tree_build(mem_pool *tree_pool, mem_pool *scratch, ir_function *f)
{
    // The numbering does not use the dominators, but loop_match_induction reads the idom of a
    // header found here.
    if (!ir_function_update_dominators(f->module->context->pool, f) || !f->cfg->entry)
        return nullptr;
    if (!f->cfg->entry->succs)
        return root_alone(tree_pool, f);
    build_state s = {};
    s.scratch = scratch;
    uint32_t count = 0;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        ++count;
    s.n = count;
    // Numbers run from 1 to count, so the arrays need one slot more than there are blocks.
    uint32_t slots = count + 1;
    s.block = (ir_block **)pool_alloc(scratch, sizeof(ir_block *) * slots);
    s.last = (uint32_t *)pool_alloc(scratch, sizeof(uint32_t) * slots);
    s.parent = (uint32_t *)pool_alloc(scratch, sizeof(uint32_t) * slots);
    s.header = (uint32_t *)pool_alloc(scratch, sizeof(uint32_t) * slots);
    s.type = (uint32_t *)pool_alloc(scratch, sizeof(uint32_t) * slots);
    s.back = (num_list **)pool_alloc(scratch, sizeof(num_list *) * slots);
    s.other = (num_list **)pool_alloc(scratch, sizeof(num_list *) * slots);
    dfs_frame *stack = (dfs_frame *)pool_alloc(scratch, sizeof(dfs_frame) * slots);
    ptr_map number;
    ptr_map_init(&number, scratch, ptr_map_pool_alloc, nullptr);
    if (!s.block || !s.last || !s.parent || !s.header || !s.type || !s.back || !s.other || !stack)
        return nullptr;
    auto number_of = [&](ir_block *b) -> uint32_t {
        void *v = nullptr;
        return ptr_map_find(&number, b, &v) ? (uint32_t)(uintptr_t)v : 0;
    };
    // Depth-first numbering from 1, with the last descendant of each block.
    uint32_t next = 0, top = 0;
    s.block[++next] = f->cfg->entry;
    if (!ptr_map_insert(&number, f->cfg->entry, (void *)(uintptr_t)next))
        return nullptr;
    stack[top++] = {f->cfg->entry, f->cfg->entry->succs};
    while (top) {
        // fr refers into the stack, whose size is fixed, and its edge is moved on before a
        // successor is pushed, so the walk later resumes at the following edge.
        dfs_frame &fr = stack[top - 1];
        if (!fr.edge) {
            // next is now the highest number given inside this block's subtree. Descendants are
            // numbered consecutively, so v is w or lies below it exactly when w <= v <= last[w].
            s.last[number_of(fr.block)] = next;
            --top;
            continue;
        }
        ir_block *succ = ir_edge_target_block(fr.edge);
        fr.edge = fr.edge->next_out;
        // The bound on next keeps the block array and the stack inside their slots.
        if (ptr_map_contains(&number, succ) || next >= count)
            continue;
        s.block[++next] = succ;
        if (!ptr_map_insert(&number, succ, (void *)(uintptr_t)next))
            return nullptr;
        stack[top++] = {succ, succ->succs};
    }
    uint32_t n = next;
    for (uint32_t w = 1; w <= n; ++w) {
        // Number 1, the entry, is the default owner, which puts blocks outside loops directly
        // under the root.
        s.header[w] = 1;
        s.type[w] = 0;
        s.parent[w] = w;
        for (ir_edge *e = s.block[w]->preds; e; e = e->next_in) {
            uint32_t v = number_of(ir_edge_source_block(e));
            if (!v)
                continue;  // an unreachable predecessor takes no part
            if (w <= v && v <= s.last[w]) {
                if (!push(s, &s.back[w], v))
                    return nullptr;
            } else if (!push(s, &s.other[w], v)) {
                return nullptr;
            }
        }
    }
    // Descending numbers handle an inner header before the outer one above it. For 1->2->3->4->5
    // with back edges 4->3 and 5->2, w = 3 absorbs 4; at w = 2 the predecessor 4 of block 5 is
    // looked up as 3, which gives the body {5, 3} and nests loop 3 in loop 2.
    for (uint32_t w = n; w >= 1; --w) {
        num_list *body = nullptr, *work = nullptr;
        ptr_set in_body;
        ptr_set_init(&in_body, scratch);
        for (num_list *v = s.back[w]; v; v = v->next) {
            if (v->value == w) {
                s.type[w] = 1;
            } else {
                // find replaces a block of a collapsed loop with that loop's header, so an inner
                // loop joins the body as one member. in_body stops repeats when several back edges
                // lead to it.
                uint32_t r = find(s, v->value);
                if (!ptr_set_contains(&in_body, (void *)(uintptr_t)r)) {
                    if (!ptr_set_insert(&in_body, (void *)(uintptr_t)r) || !push(s, &body, r) ||
                        !push(s, &work, r))
                        return nullptr;
                }
            }
        }
        // A real body overrides the self-loop mark; the walk below may still raise the type to 3.
        if (body)
            s.type[w] = 2;
        // Walks backwards from the sources of the back edges over the other predecessors, stopping
        // at w.
        while (work) {
            uint32_t x = work->value;
            work = work->next;
            for (num_list *y = s.other[x]; y; y = y->next) {
                uint32_t yr = find(s, y->value);
                // A predecessor outside w's subtree means the loop can be entered without passing
                // w. It is handed to w's own list so that an enclosing header, once w is in its
                // body, still follows that predecessor.
                if (yr < w || yr > s.last[w]) {
                    s.type[w] = 3;
                    if (!push(s, &s.other[w], yr))
                        return nullptr;
                } else if (yr != w && !ptr_set_contains(&in_body, (void *)(uintptr_t)yr)) {
                    if (!ptr_set_insert(&in_body, (void *)(uintptr_t)yr) || !push(s, &body, yr) ||
                        !push(s, &work, yr))
                        return nullptr;
                }
            }
        }
        // Members are linked to w only when the body is complete, since find must tell them apart
        // while it is gathered. Afterwards searches see w in their place, so a member's header is
        // not assigned again by an outer loop.
        for (num_list *x = body; x; x = x->next) {
            s.header[x->value] = w;
            s.parent[find(s, x->value)] = find(s, w);
        }
    }
    // Records: the root, then one per header.
    ir_loop **record = (ir_loop **)pool_alloc(scratch, sizeof(ir_loop *) * slots);
    f->cfg->entry->loop = nullptr;
    ir_loop *root = (ir_loop *)pool_alloc(tree_pool, sizeof(ir_loop));
    if (!record || !root || !(root->blocks = ptr_set_new(tree_pool)) || !(root->children = ptr_set_new(tree_pool)))
        return nullptr;
    root->kind = IR_LOOP_ROOT;
    root->header = f->cfg->entry;
    record[1] = root;
    // Starts at 2: a cycle back to the entry gets no record of its own, and its blocks hang from
    // the root.
    for (uint32_t w = 2; w <= n; ++w) {
        if (!s.type[w])
            continue;
        ir_loop *l = (ir_loop *)pool_alloc(tree_pool, sizeof(ir_loop));
        if (!l || !(l->blocks = ptr_set_new(tree_pool)) || !(l->children = ptr_set_new(tree_pool)))
            return nullptr;
        l->kind = s.type[w] == 3 ? IR_LOOP_IRREDUCIBLE : IR_LOOP_REDUCIBLE;
        l->header = s.block[w];
        record[w] = l;
    }
    for (uint32_t w = 2; w <= n; ++w) {
        // The owner is either 1 or a block with a nonzero type, so its record exists. A nested
        // header is listed in the blocks of the loop around it.
        ir_loop *owner = record[s.header[w]];
        s.block[w]->loop = owner;
        if (!ptr_set_insert(owner->blocks, s.block[w]))
            return nullptr;
        if (s.type[w]) {
            record[w]->parent = owner;
            if (!ptr_set_insert(owner->children, record[w]))
                return nullptr;
        }
    }
    // Depths from the root down, breadth first through a queue.
    ir_loop **queue = (ir_loop **)pool_alloc(scratch, sizeof(ir_loop *) * slots);
    if (!queue)
        return nullptr;
    uint32_t head = 0, tail = 0;
    queue[tail++] = root;
    while (head < tail) {
        ir_loop *l = queue[head++];
        // The parent left the queue earlier, so its depth is final.
        l->depth = l->parent ? l->parent->depth + 1 : 0;
        // The breadth-first order matters for nested headers: the parent, whose blocks include
        // them, first points them at itself, and the child, dequeued later, points them at its own
        // loop.
        l->header->loop = l;
        ptr_set_iter it;
        ptr_set_iter_init(&it, l->blocks);
        for (const void *b = ptr_set_iter_next(&it); b; b = ptr_set_iter_next(&it))
            ((ir_block *)b)->loop = l;
        ptr_set_iter_init(&it, l->children);
        for (const void *c = ptr_set_iter_next(&it); c; c = ptr_set_iter_next(&it))
            if (tail < slots)
                queue[tail++] = (ir_loop *)c;
    }
    f->loop_tree = root;
    return root;
}

// The root holds blocks that are in no loop, so it does not count as one.
int32_t ir_block_in_loop(const ir_block *b)
{
    return b->loop && ((const ir_loop *)b->loop)->kind != IR_LOOP_ROOT;
}

// Counts leaving edges, not blocks: two exits from one block make it fail. A loop without a
// leaving edge succeeds with *out set to null.
int32_t loop_find_single_exit(const ir_loop *loop, ir_block **out)
{
    ir_block *found = nullptr;
    int32_t leaving = 0;
    auto look = [&](ir_block *b) {
        for (ir_edge *e = b->succs; e; e = e->next_out) {
            ir_block *t = ir_edge_target_block(e);
            if (t == loop->header || ptr_set_contains(loop->blocks, t))
                continue;
            if (++leaving == 1)
                found = b;
        }
    };
    look(loop->header);
    ptr_set_iter it;
    ptr_set_iter_init(&it, loop->blocks);
    for (const void *b = ptr_set_iter_next(&it); b; b = ptr_set_iter_next(&it))
        look((ir_block *)b);
    if (leaving > 1)
        return 0;
    if (out)
        *out = found;
    return 1;
}

namespace {

// Finds the value phi receives along the edge from the given block, or null if there is none.
// Inputs without a CFG edge are passed over.
ir_node *phi_input_from(ir_node *phi, const ir_block *from)
{
    for (ir_edge *e = phi->operands; e; e = e->next_in)
        if (ir_edge_is_phi_input(e) && ir_edge_phi_cfg_edge(e) &&
            ir_edge_source_block(ir_edge_phi_cfg_edge(e)) == from)
            return ir_edge_source_node(e);
    return nullptr;
}

bool is_op(const ir_node *n, uint32_t op) { return n && n->opcode == op; }

} // namespace

// Recognises a loop tested in b after its ADD: the PHI takes a constant from the header's
// immediate dominator and the sum phi + step from b, and that sum is compared with a constant.
// Outputs are optional and written only on success.
int32_t loop_match_induction(const ir_loop *loop, ir_block *b, ir_node **phi_out, int64_t *start, int64_t *limit,
                             int64_t *step)
{
    ir_edge *taken = nullptr;
    for (ir_edge *e = b->succs; e && !taken; e = e->next_out)
        if (e->flag)
            taken = e;
    // If the flagged edge goes back to the header, the compare means "continue" and must be a
    // less-than; otherwise only an equality test is accepted.
    bool continue_form = taken && ir_edge_target_block(taken) == loop->header;
    ir_node *cmp = ir_block_condition(b);
    if (!is_op(cmp, IR_OP_ICMP) || ir_node_operand_count(cmp) < 2)
        return 0;
    uint32_t cond = cmp->payload.u32[0];
    if (continue_form ? (cond != IR_COND_SLT && cond != IR_COND_ULT) : cond != IR_COND_EQ)
        return 0;
    ir_node *add = ir_node_operand(cmp, 0), *lim = ir_node_operand(cmp, 1);
    if (!is_op(add, IR_OP_ADD) || !is_op(lim, IR_OP_CONSTANT))
        return 0;
    ir_node *phi = ir_node_operand(add, 0), *st = ir_node_operand(add, 1);
    if (!is_op(phi, IR_OP_PHI) || !is_op(st, IR_OP_CONSTANT))
        return 0;
    ir_block *d = loop->header->idom;
    ir_node *init = phi_input_from(phi, d), *again = phi_input_from(phi, b);
    // The back input must be the very ADD the compare reads, or the
    // numbers found would not describe the loop's counting.
    if (!is_op(init, IR_OP_CONSTANT) || again != add)
        return 0;
    if (phi_out)
        *phi_out = phi;
    if (start)
        *start = ir_constant_element_signed(init, 0);
    if (limit)
        *limit = ir_constant_element_signed(lim, 0);
    if (step)
        *step = ir_constant_element_signed(st, 0);
    return 1;
}

// Narrows the match to step 1 and 0 <= start <= limit <= 127, so that limit - start serves as the
// count: start 0 and limit 10 give ten runs, the ADD reaching 10 in the last.
int32_t loop_match_simple_count(const ir_loop *loop, ir_block *b, ir_node **phi, int64_t *start, int64_t *limit)
{
    ir_node *p = nullptr;
    int64_t s = 0, l = 0, st = 0;
    if (!loop_match_induction(loop, b, &p, &s, &l, &st))
        return 0;
    int32_t s32 = (int32_t)s, l32 = (int32_t)l;
    if (s32 < 0 || l32 > 127 || s32 > l32 || (int32_t)st != 1)
        return 0;
    if (phi)
        *phi = p;
    if (start)
        *start = s32;
    if (limit)
        *limit = l32;
    return 1;
}

// Recognises the form whose header tests the PHI itself, phi >= limit, before the body runs; the
// taken edge must leave the loop.
int32_t loop_match_header_count(const ir_loop *loop, ir_node **phi_out, int32_t *trip)
{
    ir_block *h = loop->header;
    ir_node *cmp = ir_block_condition(h);
    if (!is_op(cmp, IR_OP_ICMP) || ir_node_operand_count(cmp) < 2)
        return 0;
    uint32_t cond = cmp->payload.u32[0];
    if (cond != IR_COND_SGE && cond != IR_COND_UGE)
        return 0;
    ir_node *phi = ir_node_operand(cmp, 0), *lim = ir_node_operand(cmp, 1);
    if (!is_op(phi, IR_OP_PHI) || phi->block != h || !is_op(lim, IR_OP_CONSTANT) || !h->succs)
        return 0;
    ir_edge *taken = h->succs->flag ? h->succs : h->succs->next_out;
    if (!taken)
        return 0;
    ir_block *t = ir_edge_target_block(taken);
    if (t == h || ptr_set_contains(loop->blocks, t))
        return 0;
    ir_node *start = nullptr, *again = nullptr;
    for (ir_edge *e = phi->operands; e; e = e->next_in) {
        if (!ir_edge_is_phi_input(e) || !ir_edge_phi_cfg_edge(e))
            continue;
        ir_block *from = ir_edge_source_block(ir_edge_phi_cfg_edge(e));
        if (ptr_set_contains(loop->blocks, from))
            again = ir_edge_source_node(e);
        else
            start = ir_edge_source_node(e);
    }
    if (!is_op(start, IR_OP_CONSTANT) || !is_op(again, IR_OP_ADD) || ir_node_operand(again, 0) != phi ||
        !is_op(ir_node_operand(again, 1), IR_OP_CONSTANT))
        return 0;
    int32_t step = (int32_t)ir_constant_element_signed(ir_node_operand(again, 1), 0);
    if (step == 0)
        return 0;
    int32_t s = (int32_t)ir_constant_element_signed(start, 0), l = (int32_t)ir_constant_element_signed(lim, 0);
    if (phi_out)
        *phi_out = phi;
    // The sum is formed in 64 bits, so a limit of INT32_MAX does not overflow. Start 0, limit 10
    // and step 1 give 11: ten passes and the header run that leaves.
    if (trip)
        *trip = (int32_t)(((int64_t)l + 1 - s) / step);
    return 1;
}

// Adds the reducible loops without children. An irreducible leaf adds nothing and still counts as
// success.
int32_t loop_collect_innermost(ir_loop *loop, ptr_set *set)
{
    if (loop->kind == IR_LOOP_REDUCIBLE && ptr_set_size(loop->children) == 0)
        return ptr_set_insert(set, loop);
    ptr_set_iter it;
    ptr_set_iter_init(&it, loop->children);
    for (const void *c = ptr_set_iter_next(&it); c; c = ptr_set_iter_next(&it))
        if (!loop_collect_innermost((ir_loop *)c, set))
            return 0;
    return 1;
}

// With header_first zero the header goes in ahead of the nested loops; with it nonzero, after them
// but still ahead of the loop's own blocks. A nested header is met twice, in the child and among
// this loop's blocks, and the set holds it once.
static int32_t collect_blocks(ir_loop *loop, ptr_set *set, int32_t header_first)
{
    ptr_set_iter it;
    if (!header_first && !ptr_set_insert(set, loop->header))
        return 0;
    ptr_set_iter_init(&it, loop->children);
    for (const void *c = ptr_set_iter_next(&it); c; c = ptr_set_iter_next(&it))
        if (!collect_blocks((ir_loop *)c, set, header_first))
            return 0;
    if (header_first && !ptr_set_insert(set, loop->header))
        return 0;
    ptr_set_iter_init(&it, loop->blocks);
    for (const void *b = ptr_set_iter_next(&it); b; b = ptr_set_iter_next(&it))
        if (!ptr_set_insert(set, b))
            return 0;
    return 1;
}

int32_t loop_collect_blocks(ir_loop *loop, ptr_set *set) { return collect_blocks(loop, set, 0); }
int32_t loop_collect_blocks_header_first(ir_loop *loop, ptr_set *set) { return collect_blocks(loop, set, 1); }
