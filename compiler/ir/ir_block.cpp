// Blocks, CFG edges, terminators, PHI inputs along edges, block surgery,
// block orders and the dominator computation.
#include <cstring>

#include "support/hash_table.h"
#include "ir/ir.h"

namespace {

inline graph_vertex *V(ir_block *b) { return &b->vertex; }
// Edge changes must end up here or clear doms_valid themselves, because
// ir_function_update_dominators does nothing while the flag is set.
inline void invalidate(ir_block *b) { b->function->doms_valid = 0; }

mem_pool *context_pool(ir_function *f)
{
    return f->module->context->pool;
}

ir_block *taken_successor(const ir_block *b)
{
    for (ir_edge *e = b->succs; e; e = e->next_out)
        if (e->flag)
            return ir_edge_target_block(e);
    return nullptr;
}

ir_block *not_taken_successor(const ir_block *b)
{
    for (ir_edge *e = b->succs; e; e = e->next_out)
        if (!e->flag)
            return ir_edge_target_block(e);
    return nullptr;
}

} // namespace

ir_cfg *ir_cfg_create(mem_pool *pool, ir_module *module)
{
    ir_cfg *cfg = (ir_cfg *)pool_alloc(pool, sizeof(ir_cfg));
    if (!cfg)
        return nullptr;
    // The arena gets the module's block_ids, so the graphs of all functions in a module share it.
    cfg->arena = graph_arena_create(pool, &module->block_ids, nullptr, sizeof(ir_block), sizeof(ir_edge), 1);
    return cfg->arena ? cfg : nullptr;
}

ir_block *ir_block_alloc(ir_function *f)
{
    // The block isn't in the vertex list yet. ir_block_create puts it at the head, while
    // ir_cfg_insert_fallthrough_blocks places it after a chosen block.
    ir_block *b = (ir_block *)graph_vertex_alloc(f->cfg->arena);
    if (!b)
        return nullptr;
    b->function = f;
    b->po_number = -1;
    f->doms_valid = 0;
    return b;
}

ir_block *ir_block_create(ir_function *f)
{
    ir_block *b = ir_block_alloc(f);
    if (!b)
        return nullptr;
    graph_arena *arena = f->cfg->arena;
    b->vertex.next = arena->vertex_list;
    if (arena->vertex_list)
        arena->vertex_list->prev = V(b);
    arena->vertex_list = V(b);
    // The first block created in a function becomes its entry; later ones leave the entry alone,
    // although they go to the front of the list.
    if (!f->cfg->entry)
        f->cfg->entry = b;
    return b;
}

ir_node *ir_block_condition(const ir_block *b)
{
    // The condition is operand 0 of a separate holder node, which makes the block an ordinary user
    // of the value. For an exit block the same slot holds the return value.
    return b->holder ? ir_node_operand(b->holder, 0) : nullptr;
}

int32_t ir_block_set_condition(ir_block *b, ir_node *value)
{
    if (b->holder) {
        ir_edge *e;
        // Deleting an edge unlinks it from the operand list, so the head is read afresh each time.
        // The source is fetched before the deletion and checked for remaining uses after it.
        while ((e = b->holder->operands) != nullptr) {
            ir_node *old = ir_edge_source_node(e);
            graph_edge_delete(e);
            ir_node_update_unused(old);
        }
        b->holder = nullptr;
    }
    if (!value)
        return 1;
    ir_node *holder = ir_node_alloc(b, IR_OP_GRAPH_BOUNDARY, value->type);
    if (!holder)
        return 0;
    // The holder is allocated in the block but must not appear among its instructions, so it is
    // detached and reached through b->holder alone.
    ir_node_detach(holder);
    b->holder = holder;
    return ir_node_set_operand(holder, 0, value);
}

int32_t ir_block_is_plain_jump(const ir_block *b)
{
    // A conditional BR also has kind IR_TERM_JUMP, so the kind by itself doesn't tell an
    // unconditional jump.
    return b->kind == IR_TERM_JUMP && !ir_block_condition(b);
}

ir_edge *ir_cfg_add_edge(ir_cfg *cfg, ir_block *from, ir_block *to, uint32_t taken)
{
    ir_edge *e = graph_edge_add(cfg->arena, V(from), V(to), 0);
    if (!e)
        return nullptr;
    e->flag = taken;
    // The taken edge trades places with the edge after it, so that the other way out comes first.
    // ir_cfg_remove_edge looks at the head of the list with this order in mind.
    if (taken && e->next_out)
        graph_edges_swap(e, e->next_out);
    invalidate(from);
    return e;
}

void ir_cfg_remove_edge(ir_edge *e)
{
    ir_block *from = ir_edge_source_block(e);
    // When the head goes, the remaining edge becomes the block's sole way on and must not stay
    // marked taken. With successors X (flag 0) and Y (flag 1), removing X leaves Y with flag 0.
    if (from->succs == e && e->next_out)
        e->next_out->flag = 0;
    graph_edge_delete(e);
    invalidate(from);
}

ir_edge *ir_block_find_succ_edge(const ir_block *b, const ir_block *target)
{
    // If both edges of a block lead to the same target, this gives the first one; a caller that
    // needs a particular one must look at the flag too.
    for (ir_edge *e = b->succs; e; e = e->next_out)
        if (e->target == &target->vertex)
            return e;
    return nullptr;
}

ir_function *ir_block_set_terminator(ir_context *, ir_block *b, uint32_t opcode, ir_node *value, ir_block *first,
                                     ir_block *second)
{
    ir_function *f = b->function;
    ir_cfg *cfg = f->cfg;
    switch (opcode) {
    case IR_OP_BR: case IR_OP_BRD: case IR_OP_BRND: case IR_OP_BRNDOUT: case IR_OP_RET:
        break;
    default:
        return nullptr;
    }
    // An unknown opcode has returned by now with the block untouched. The old edges go without a
    // look at the PHIs of the old successors, so callers drop or rename those inputs themselves.
    while (b->succs)
        graph_edge_delete(b->succs);
    invalidate(b);
    // A return has no successors. The block becomes the function's exit, and its value, which may
    // be null, is kept in the condition slot.
    if (opcode == IR_OP_RET) {
        cfg->exit = b;
        b->kind = IR_TERM_EXIT;
        return ir_block_set_condition(b, value) ? f : nullptr;
    }
    if (!ir_block_set_condition(b, value))
        return nullptr;
    // Without a value there is one edge, with flag 0, and `second` is ignored.
    if (opcode == IR_OP_BR && !value) {
        b->kind = IR_TERM_JUMP;
        return ir_cfg_add_edge(cfg, b, first, 0) ? f : nullptr;
    }
    b->kind = opcode == IR_OP_BR ? IR_TERM_JUMP : opcode == IR_OP_BRD ? IR_TERM_BRD
            : opcode == IR_OP_BRND ? IR_TERM_BRND : IR_TERM_BRNDOUT;
    // `first` is the taken target and `second` the other. A failure here leaves the block with its
    // new kind but without all of its edges.
    if (!ir_cfg_add_edge(cfg, b, first, 1) || !ir_cfg_add_edge(cfg, b, second, 0))
        return nullptr;
    return f;
}

int32_t ir_block_set_return(ir_context *c, ir_block *b, uint32_t count, ir_node *const *values)
{
    ir_node *ret = nullptr;
    // Several values are gathered as operands 0 to count - 1 of one RET node, which becomes the
    // exit block's condition. A count of 0 gives a return with no value.
    if (count) {
        ret = ir_node_alloc(b, IR_OP_RET, IR_TYPE_INT32X4);
        if (!ret)
            return 0;
        for (uint32_t i = 0; i < count; ++i)
            if (!ir_node_set_operand(ret, i, values[i]))
                return 0;
    }
    return ir_block_set_terminator(c, b, IR_OP_RET, ret, nullptr, nullptr) != nullptr;
}

void ir_cfg_delete_block(ir_cfg *cfg, ir_block *b)
{
    // Clearing the condition first releases the use of its value, which may belong to another
    // block. The block's own nodes and the PHI inputs along its edges are the caller's job, as in
    // ir_function_remove_unreachable_blocks.
    ir_block_set_condition(b, nullptr);
    while (b->succs)
        graph_edge_delete(b->succs);
    while (b->preds)
        graph_edge_delete(b->preds);
    graph_arena *arena = cfg->arena;
    if (arena->vertex_list == V(b))
        arena->vertex_list = b->vertex.next;
    if (b->vertex.prev)
        b->vertex.prev->next = b->vertex.next;
    if (b->vertex.next)
        b->vertex.next->prev = b->vertex.prev;
    // The links are gone after this, so a loop over the list must fetch the next block before
    // deleting the current one.
    b->vertex.prev = b->vertex.next = nullptr;
    if (cfg->exit == b)
        cfg->exit = nullptr;
    invalidate(b);
}

// ---- PHI inputs along edges ----

ir_node *ir_phi_add_incoming(ir_context *, ir_block *b, ir_node *phi, ir_node *value, ir_block *pred)
{
    // A PHI input is tied to a CFG edge, not to a predecessor block, so the edge from pred to b
    // has to exist before the input is added.
    ir_edge *edge = ir_block_find_succ_edge(pred, b);
    return ir_phi_add_input(b->function, value, phi, edge) ? phi : nullptr;
}

int32_t ir_block_phis_rename_pred(ir_block *b, ir_block *old_pred, ir_block *new_pred)
{
    // Call this once new_pred has its edge to b. Inputs are matched by the source of the edge they
    // record, so that old edge must still exist and still start at old_pred, though its target may
    // have been changed.
    ir_edge *new_edge = ir_block_find_succ_edge(new_pred, b);
    for (ir_node_list *p = b->phis; p; p = p->next)
        for (ir_edge *e = p->node->operands; e; e = e->next_in) {
            ir_edge *cfg_edge = ir_edge_phi_cfg_edge(e);
            if (ir_edge_is_phi_input(e) && cfg_edge && cfg_edge->source == &old_pred->vertex)
                e->word = (uint64_t)(uintptr_t)new_edge;
        }
    return new_edge != nullptr;
}

int32_t ir_block_succs_rename_pred(ir_block *old_pred, ir_block *new_pred)
{
    int32_t ok = 1;
    // A failure in one successor doesn't stop the others from being renamed; the result is 1 only
    // if each call succeeded.
    for (ir_edge *e = new_pred->succs; e; e = e->next_out)
        ok &= ir_block_phis_rename_pred(ir_edge_target_block(e), old_pred, new_pred);
    return ok;
}

int32_t ir_cfg_edge_drop_phi_inputs(ir_edge *edge)
{
    int32_t dropped = 0;
    for (ir_node_list *p = ir_edge_target_block(edge)->phis; p; p = p->next) {
        ir_edge *next;
        for (ir_edge *e = p->node->operands; e; e = next) {
            // The deletion unlinks e, so its successor in the list is saved first.
            next = e->next_in;
            if (ir_edge_is_phi_input(e) && ir_edge_phi_cfg_edge(e) == edge) {
                // The value may have lost its last use, hence the check after the deletion. The
                // CFG edge itself stays; callers that remove it must do so after this call,
                // because inputs are found by comparing with it.
                ir_node *value = ir_edge_source_node(e);
                graph_edge_delete(e);
                ir_node_update_unused(value);
                dropped = 1;
            }
        }
    }
    return dropped;
}

int32_t ir_cfg_edge_drop_phi_uses(ir_edge *edge)
{
    int32_t dropped = 0;
    // This is the opposite view: it takes PHIs of the edge's source block and deletes their uses
    // as PHI inputs along that edge, as happens when a loop's PHI feeds another PHI over the back
    // edge.
    for (ir_node_list *p = ir_edge_source_block(edge)->phis; p; p = p->next) {
        ir_edge *next;
        for (ir_edge *e = p->node->users; e; e = next) {
            next = e->next_out;
            if (ir_edge_is_phi_input(e) && ir_edge_phi_cfg_edge(e) == edge) {
                graph_edge_delete(e);
                dropped = 1;
            }
        }
        ir_node_update_unused(p->node);
    }
    return dropped;
}

int32_t ir_cfg_edge_phi_inputs_undef(ir_edge *edge)
{
    // A target without PHIs also passes. ir_cfg_remove_fake_exit_edges uses this to tell that an
    // edge carries no real value.
    for (ir_node_list *p = ir_edge_target_block(edge)->phis; p; p = p->next)
        for (ir_edge *e = p->node->operands; e; e = e->next_in)
            if (ir_edge_is_phi_input(e) && ir_edge_phi_cfg_edge(e) == edge &&
                ir_edge_source_node(e)->opcode != IR_OP_UNDEF)
                return 0;
    return 1;
}

// ---- splitting ----

int32_t ir_node_mark_block_inputs(ir_node *node, ir_block *b, int32_t mark)
{
    // An explicit work list: long dependency chains must not exhaust the stack.
    // A split's inputs are mostly few, so the list starts here and moves to
    // the pool only when it outgrows that.
    ir_node *local[64];
    ir_node **stack = local;
    uint32_t capacity = 64, top = 0;
    graph_set_mark(&node->vertex, mark);
    stack[top++] = node;
    while (top) {
        // A PHI is marked but not followed, because its inputs arrive over incoming edges and need
        // not be computed earlier in this block.
        ir_node *n = stack[--top];
        if (n->opcode == IR_OP_PHI)
            continue;
        // Round 0 follows operands, round 1 dependency edges, and the second round applies to
        // ordered nodes alone.
        for (int kind = 0; kind < 2; ++kind) {
            if (kind == 1 && !ir_node_is_ordered(n))
                break;
            for (ir_edge *e = kind ? n->deps : n->operands; e; e = e->next_in) {
                ir_node *input = ir_edge_source_node(e);
                if (input->block != b || input->list_state == IR_LIST_HOLDER ||
                    graph_is_marked(&input->vertex, mark))
                    continue;
                // Marking before the push puts a node on the stack at most once, even if many
                // nodes use it or dependencies form a ring.
                graph_set_mark(&input->vertex, mark);
                if (top == capacity) {
                    // The first growth happens when 64 nodes wait and another arrives: the 64 are
                    // copied to a pool array for 128. Later growths double again, and the smaller
                    // arrays are left to the pool.
                    ir_node **grown = (ir_node **)pool_alloc_uninit(context_pool(b->function),
                                                                    sizeof(ir_node *) * 2 * (uint64_t)capacity);
                    if (!grown)
                        return 0;
                    memcpy(grown, stack, sizeof(ir_node *) * capacity);
                    stack = grown;
                    capacity *= 2;
                }
                stack[top++] = input;
            }
        }
    }
    return 1;
}

ir_block *ir_block_split(ir_block *b, ir_node *node, uint32_t rename)
{
    ir_function *f = b->function;
    ir_cfg *cfg = f->cfg;
    ir_block *nb = ir_block_create(f);
    if (!nb)
        return nullptr;
    // The old out edges must move before the edge from b to nb is added, or that edge would move
    // with them. b then ends in a plain jump, while its terminator, condition, outputs and role as
    // exit pass to nb.
    graph_move_out_edges(cfg->arena, V(b), V(nb), 0);
    if (!ir_cfg_add_edge(cfg, b, nb, 0))
        return nullptr;
    nb->kind = b->kind;
    nb->holder = b->holder;
    nb->outputs = b->outputs;
    b->holder = nullptr;
    b->outputs = nullptr;
    b->kind = IR_TERM_JUMP;
    if (cfg->exit == b)
        cfg->exit = nb;
    int32_t mark = graph_mark_begin(f->nodes);
    // The marked nodes are `node` and what it needs inside b. They stay in b, and the unmarked
    // ones are moved to nb. A failure from here on returns null with the edges already moved.
    if (mark == GRAPH_MARK_NONE || !ir_node_mark_block_inputs(node, b, mark)) {
        graph_mark_end(f->nodes, mark);
        return nullptr;
    }
    // Nodes that had to wait for `node` now sit in nb, so the edge between the blocks keeps that
    // order and the dependency edges are no longer needed.
    graph_clear_edges_kind(f->nodes, &node->vertex, GRAPH_SIDE_OUT, IR_EDGE_DEPENDENCY);
    ir_block_move_unmarked(b, nb, mark);
    graph_mark_end(f->nodes, mark);
    f->doms_valid = 0;
    if (rename)
        ir_block_succs_rename_pred(b, nb);
    return nb;
}

// ---- orders ----

static uint32_t list_count(ir_function *f)
{
    uint32_t count = 0;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        ++count;
    return count;
}

int32_t ir_cfg_order_blocks(mem_pool *pool, ir_cfg *cfg, ir_block_iter *iter)
{
    // The cleared iterator makes a function without an entry a success with zero blocks.
    memset(iter, 0, sizeof(*iter));
    if (!cfg->entry)
        return 1;
    uint32_t count = 0;
    for (graph_vertex *v = cfg->arena->vertex_list; v; v = v->next)
        ++count;
    // Most functions of a small shader are one block: its order is that
    // block, with no walk, marks or frame array. Only while the walk could
    // take a mark slot, so that a walk that would fail still fails.
    if (count && !graph_first_edge(V(cfg->entry), 0, GRAPH_SIDE_OUT) &&
        (cfg->arena->mark_slots & ((1u << GRAPH_MARK_SLOTS) - 1)) != (1u << GRAPH_MARK_SLOTS) - 1) {
        ir_block **order = (ir_block **)pool_alloc(pool, sizeof(ir_block *));
        if (!order)
            return 0;
        order[0] = cfg->entry;
        iter->blocks = order;
        iter->size = 1;
        return 1;
    }
    int32_t mark = graph_mark_begin(cfg->arena);
    if (mark == GRAPH_MARK_NONE)
        return 0;
    uint32_t n = count;
    graph_vertex **order = graph_dfs_postorder(pool, cfg->arena, 0, V(cfg->entry), GRAPH_SIDE_OUT, mark, &n);
    // The mark slot is given back before the result is examined, so a failed walk doesn't keep it.
    graph_mark_end(cfg->arena, mark);
    if (!order || n > count)
        return 0;
    iter->blocks = (ir_block **)order;
    // Blocks the entry can't reach aren't in the order, so the size can be smaller than the length
    // of the vertex list.
    iter->size = n;
    return 1;
}

int32_t ir_block_iter_init_rpo(mem_pool *pool, ir_function *f, ir_block_iter *iter)
{
    if (!ir_cfg_order_blocks(pool, f->cfg, iter))
        return 0;
    iter->mode = 0;
    // The array is in postorder and is read from its end. If it holds D, B, C, A, the iterator
    // yields A, C, B, D, starting with the entry. Blocks added during the walk aren't seen.
    iter->next = iter->size;
    return 1;
}

int32_t ir_block_iter_init_postorder(mem_pool *pool, ir_function *f, ir_block_iter *iter)
{
    if (!ir_cfg_order_blocks(pool, f->cfg, iter))
        return 0;
    iter->mode = 1;
    iter->next = 0;
    return 1;
}

void ir_block_iter_init_list(ir_function *f, ir_block_iter *iter)
{
    memset(iter, 0, sizeof(*iter));
    // List order needs no array and can't fail. It also covers blocks the entry can't reach,
    // unlike the two orders above.
    iter->mode = 2;
    iter->current = ir_function_first_block(f);
}

ir_block *ir_block_iter_next(ir_block_iter *iter)
{
    switch (iter->mode) {
    case 0:
        return iter->next ? iter->blocks[--iter->next] : nullptr;
    case 1:
        return iter->next < iter->size ? iter->blocks[iter->next++] : nullptr;
    default: {
        ir_block *b = iter->current;
        // The position advances before b is returned, so the caller may unlink b itself, but not
        // the block that follows it.
        if (b)
            iter->current = ir_block_next(b);
        return b;
    }
    }
}

int32_t ir_cfg_index_blocks(mem_pool *pool, ir_cfg *cfg)
{
    uint32_t count = 0;
    for (graph_vertex *v = cfg->arena->vertex_list; v; v = v->next)
        ++count;
    // At least one slot is requested, so that null means failure even for an empty list. The array
    // is kept in the cfg, so the pool must live as long as it is used.
    cfg->layout = (ir_block **)pool_alloc(pool, sizeof(ir_block *) * (count ? count : 1));
    if (!cfg->layout)
        return 0;
    uint32_t i = 0;
    for (graph_vertex *v = cfg->arena->vertex_list; v; v = v->next, ++i) {
        // The cast relies on `vertex` being the first member of ir_block.
        cfg->layout[i] = (ir_block *)v;
        ((ir_block *)v)->layout_index = i;
    }
    cfg->layout_count = count;
    return 1;
}

namespace {
// One suspended block of the depth-first walk, with the next out edge to follow when the walk
// returns to it.
struct po_frame {
    ir_block *block;
    ir_edge *edge;
};
} // namespace

int32_t ir_cfg_number_postorder(ir_cfg *cfg, mem_pool *pool)
{
    uint32_t count = 0;
    for (graph_vertex *v = cfg->arena->vertex_list; v; v = v->next) {
        ((ir_block *)v)->po_number = -1;
        ++count;
    }
    // Both arrays are kept for the next numbering: dominators are redone
    // after every pass.
    if (count > cfg->postorder_capacity || !cfg->postorder || !cfg->walk_stack) {
        cfg->postorder = (ir_block **)pool_alloc(pool, sizeof(ir_block *) * (count ? count : 1));
        cfg->walk_stack = pool_alloc(pool, sizeof(po_frame) * (count + 1));
        if (!cfg->postorder || !cfg->walk_stack)
            return 0;
        cfg->postorder_capacity = count;
    }
    cfg->block_count = 0;
    if (!cfg->entry)
        return 1;
    // The frames replace recursion, so a deep graph can't exhaust the call stack. Each block is
    // entered once, which keeps the depth within the list's length.
    po_frame *stack = (po_frame *)cfg->walk_stack;
    uint32_t top = 0, next_number = 0;
    cfg->entry->po_number = 1;  // visiting
    stack[top++] = {cfg->entry, cfg->entry->succs};
    while (top) {
        po_frame &frame = stack[top - 1];
        if (!frame.edge) {
            // A block is numbered after everything reached through it. With A to B and C, both to
            // D, and B followed first, D gets 0, B 1, C 2 and A 3. The entry has the highest
            // number, block_count - 1, and unreachable blocks keep -1.
            frame.block->po_number = (int32_t)next_number;
            cfg->postorder[next_number++] = frame.block;
            --top;
            continue;
        }
        ir_block *succ = ir_edge_target_block(frame.edge);
        // The frame moves on to its next edge before the successor is pushed, so the walk resumes
        // in the right place.
        frame.edge = frame.edge->next_out;
        // -1 unvisited; anything else is being visited or done.
        if (succ->po_number == -1 && top <= count) {
            succ->po_number = 1;
            stack[top++] = {succ, succ->succs};
        }
    }
    cfg->block_count = next_number;
    return 1;
}

ir_block *ir_block_common_dominator(ir_block *a, ir_block *b)
{
    // A block's dominator has a higher postorder number, so the side with the lower number climbs.
    // With B 1, C 2 and A 3 dominating both, B climbs to A, then C does, and A is returned. The
    // entry is its own idom; climbing past it ends in null.
    while (a && b && a != b) {
        while (a && b && a->po_number < b->po_number)
            a = a->idom == a ? nullptr : a->idom;
        while (a && b && b->po_number < a->po_number)
            b = b->idom == b ? nullptr : b->idom;
    }
    return a && b ? a : nullptr;
}

int32_t ir_cfg_dominance_frontiers(ir_cfg *cfg)
{
    for (uint32_t i = 0; i < cfg->block_count; ++i) {
        ir_block *b = cfg->postorder[i];
        // Frontiers are gathered at joins, so blocks with fewer than two incoming edges are passed
        // over.
        if (!b->preds || !b->preds->next_in)
            continue;
        for (ir_edge *e = b->preds; e; e = e->next_in) {
            ir_block *r = ir_edge_source_block(e);
            // Predecessors the entry cannot reach have no dominator chain.
            if (!r->idom)
                continue;
            // Each block from the predecessor up to, but not including, b's dominator gets b in
            // its frontier. If B and C both lead to D and A dominates all three, B and C get D and
            // A gets nothing. A loop header can end up in its own frontier.
            while (r && r != b->idom) {
                if (!ptr_set_insert(r->frontier, b))
                    return 0;
                r = r->idom == r ? nullptr : r->idom;
            }
        }
    }
    return 1;
}

int32_t ir_function_update_dominators(mem_pool *, ir_function *f)
{
    if (f->doms_valid)
        return 1;
    ir_cfg *cfg = f->cfg;
    // Frontiers and the numbering arrays outlive this call, so they come from the context's pool
    // and the pool argument goes unused.
    mem_pool *keep = context_pool(f);
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b)) {
        b->idom = nullptr;
        b->po_number = 0;
        // Existing sets are emptied and reused instead of being allocated anew on each update.
        if (b->frontier)
            ptr_set_clear(b->frontier);
        else if (!(b->frontier = ptr_set_new(keep)))
            return 0;
    }
    if (!ir_cfg_number_postorder(cfg, keep))
        return 0;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        b->idom = nullptr;
    if (!cfg->entry) {
        f->doms_valid = 1;
        return 1;
    }
    // The entry as its own idom is the starting point: a null idom means not yet processed or
    // unreachable, and such predecessors are left out below.
    cfg->entry->idom = cfg->entry;
    int32_t changed = 1;
    while (changed) {
        changed = 0;
        // Going from the highest number down visits the entry first and a block before most of
        // what follows it, so few rounds are needed. Rounds repeat until no idom changes, because
        // a back edge can bring in a predecessor that had no idom before.
        for (uint32_t i = cfg->block_count; i-- > 0;) {
            ir_block *b = cfg->postorder[i];
            if (b == cfg->entry || !b->preds)
                continue;
            ir_edge *first = b->preds;
            ir_block *candidate = ir_edge_source_block(first);
            for (ir_edge *e = first->next_in; e; e = e->next_in) {
                ir_block *p = ir_edge_source_block(e);
                // The first predecessor with an idom becomes the candidate, and later ones are
                // merged into it. For a loop header with predecessors A and latch C, the first
                // round sees C without an idom and picks A.
                if (!candidate->idom)
                    candidate = p;
                else if (p->idom)
                    candidate = ir_block_common_dominator(p, candidate);
            }
            if (candidate && !candidate->idom)
                candidate = nullptr;
            if (candidate != b->idom) {
                b->idom = candidate;
                changed = 1;
            }
        }
    }
    if (!ir_cfg_dominance_frontiers(cfg))
        return 0;
    // The flag is set after the frontiers are done, so an update that failed halfway is repeated
    // in full next time.
    f->doms_valid = 1;
    return 1;
}

int32_t ir_block_dominates(const ir_block *a, const ir_block *b)
{
    if (a == b)
        return 1;
    const ir_block *entry = b->function->cfg->entry;
    // Nothing but the entry dominates the entry. An unreachable b has no idom, so the walk ends at
    // once with 0. The dominators must be current; this doesn't refresh them.
    if (b == entry)
        return 0;
    for (const ir_block *r = b->idom; r; r = r->idom) {
        if (r == a)
            return 1;
        if (r == entry || r->idom == r)
            return 0;
    }
    return 0;
}

ptr_set **ir_cfg_dom_children(mem_pool *pool, ir_cfg *cfg)
{
    ptr_set **sets = (ptr_set **)pool_alloc(pool, sizeof(ptr_set *) * (cfg->block_count ? cfg->block_count : 1));
    if (!sets)
        return nullptr;
    for (uint32_t i = 0; i < cfg->block_count; ++i)
        if (!(sets[i] = ptr_set_new(pool)))
            return nullptr;
    for (uint32_t i = 0; i < cfg->block_count; ++i) {
        ir_block *b = cfg->postorder[i];
        // Sets are indexed by po_number, so a valid numbering is required. The entry is left out,
        // being its own idom. If A has number 3 and dominates B, C and D, sets[3] holds those
        // three and the other sets are empty, not null.
        if (b != cfg->entry && b->idom && !ptr_set_insert(sets[b->idom->po_number], b))
            return nullptr;
    }
    return sets;
}

int32_t ir_function_remove_unreachable_blocks(mem_pool *pool, ir_function *f)
{
    ir_cfg *cfg = f->cfg;
    if (!cfg->entry)
        return 1;
    int32_t mark = graph_mark_begin(cfg->arena);
    if (mark == GRAPH_MARK_NONE)
        return 0;
    uint32_t count = list_count(f);
    graph_vertex **order = graph_dfs_postorder(pool, cfg->arena, 0, V(cfg->entry), GRAPH_SIDE_OUT, mark, &count);
    if (!order) {
        graph_mark_end(cfg->arena, mark);
        return 0;
    }
    ir_block *next;
    for (ir_block *b = ir_function_first_block(f); b; b = next) {
        next = ir_block_next(b);
        if (graph_is_marked(V(b), mark))
            continue;
        // PHI inputs are dropped while the edges still exist, since ir_cfg_delete_block removes
        // the edges without touching them. The block's nodes are deleted next, the block last.
        for (ir_edge *e = b->succs; e; e = e->next_out)
            ir_cfg_edge_drop_phi_inputs(e);
        ir_node_iter it;
        ir_node_iter_init_live(b, &it);
        for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it))
            ir_node_delete(n);
        ir_cfg_delete_block(cfg, b);
    }
    // The marks tell reachable blocks apart throughout the loop, so they are released only now.
    graph_mark_end(cfg->arena, mark);
    return 1;
}

// ---- fake exit edges and fall-through blocks ----

int32_t ir_exit_block_insert_phis(ir_context *c, ir_function *f, mem_pool *pool)
{
    ir_block *exit = f->cfg->exit;
    if (!exit)
        return 1;
    ptr_map made;
    ptr_map_init(&made, pool, ptr_map_pool_alloc, nullptr);
    ir_node_iter it;
    if (!ir_node_iter_init(pool, exit, &it))
        return 0;
    for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it)) {
        if (n->opcode == IR_OP_PHI)
            continue;
        for (ir_edge *e = n->operands; e; e = e->next_in) {
            ir_node *value = ir_edge_source_node(e);
            // A value from the entry block reaches the exit on any path, so it can be used
            // directly. Another block's value may stop dominating the exit once a new edge is
            // added, and is passed through a PHI.
            if (value->block == exit || value->block == f->cfg->entry)
                continue;
            void *found = nullptr;
            ir_node *phi;
            // One PHI serves all uses of a value in the exit block. It gets the same value along
            // each present incoming edge, so the result doesn't change.
            if (ptr_map_find(&made, value, &found)) {
                phi = (ir_node *)found;
            } else {
                if (!(phi = ir_new_phi(c, exit, value->type)))
                    return 0;
                for (ir_edge *p = exit->preds; p; p = p->next_in)
                    if (!ir_phi_add_input(f, value, phi, p))
                        return 0;
                if (!ptr_map_insert(&made, value, phi))
                    return 0;
            }
            ir_edge_set_value(e, phi);
        }
    }
    return 1;
}

int32_t ir_block_add_fake_exit(mem_pool *pool, ir_function *f, ir_block *b)
{
    ir_context stack_context;
    memset(&stack_context, 0, sizeof(stack_context));
    stack_context.pool = pool;
    stack_context.module = f->module;
    // The condition is constantly true, so the flag 0 edge added below isn't followed at run time.
    // The caller must have given the block's real edge flag 1.
    ir_node *truth = ir_new_bool_splat(&stack_context, b, 1, 1, IR_SIZE_32);
    if (!truth || !ir_block_set_condition(b, truth))
        return 0;
    // This must precede the new edge: the PHIs are filled for the edges that exist now, and the
    // loop below adds an undefined input for the new edge to old and new PHIs alike.
    if (!ir_exit_block_insert_phis(f->module->context, f, pool))
        return 0;
    ir_block *exit = f->cfg->exit;
    ir_edge *edge = ir_cfg_add_edge(f->cfg, b, exit, 0);
    if (!edge)
        return 0;
    for (ir_node_list *p = exit->phis; p; p = p->next) {
        ir_node *undef = ir_node_alloc(b, IR_OP_UNDEF, p->node->type);
        if (!undef || !ir_phi_add_input(f, undef, p->node, edge))
            return 0;
    }
    return 1;
}

int32_t ir_block_add_exit_edge(mem_pool *pool, ir_function *f, ir_block *b)
{
    ir_cfg *cfg = f->cfg;
    if (b == cfg->exit || b->kind != IR_TERM_JUMP || !b->succs || !cfg->exit)
        return 1;
    // A successor with a lower number leads forward, and nothing is added then. What remains are
    // blocks whose edges all go back: a latch numbered 0 that jumps to its header numbered 1
    // qualifies. The postorder numbers must be current.
    for (ir_edge *e = b->succs; e; e = e->next_out)
        if (ir_edge_target_block(e)->po_number < b->po_number)
            return 1;
    if (!ir_block_condition(b)) {
        b->succs->flag = 1;
        return ir_block_add_fake_exit(pool, f, b);
    }
    // Both ways out are in use already, so a new block goes onto the first edge and carries the
    // fake exit instead of b.
    ir_edge *edge = b->succs;
    ir_block *old_target = ir_edge_target_block(edge);
    ir_block *jump = ir_block_create(f);
    if (!jump)
        return 0;
    graph_edge_set_end(edge, 1, V(jump));
    jump->kind = IR_TERM_JUMP;
    if (!ir_cfg_add_edge(cfg, jump, old_target, 1))
        return 0;
    if (!ir_block_add_fake_exit(pool, f, jump))
        return 0;
    // The redirected edge still starts at b, which is how the old inputs are found; they are moved
    // to the edge from the new block.
    ir_block_phis_rename_pred(old_target, b, jump);
    return 1;
}

int32_t ir_cfg_remove_fake_exit_edges(mem_pool *pool, ir_function *f)
{
    ir_cfg *cfg = f->cfg;
    ptr_set collected;
    ptr_set_init(&collected, pool);
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b)) {
        ir_node *value = ir_block_condition(b);
        if (b->kind != IR_TERM_JUMP || !value || value->opcode != IR_OP_CONSTANT || ir_type_lanes(value->type) != 1)
            continue;
        // A constant 0 means the taken edge is dead, any other value the flag 0 edge.
        // ir_block_add_fake_exit uses constant 1, so `never` is 0 and matches the edge it added.
        uint32_t never = ir_constant_element(value, 0) == 0 ? 1 : 0;  // the edge never followed
        for (ir_edge *e = b->succs; e; e = e->next_out)
            if (e->flag == never && ir_edge_target_block(e)->kind == IR_TERM_EXIT &&
                ir_cfg_edge_phi_inputs_undef(e) && !ptr_set_insert(&collected, e))
                return 0;
    }
    if (!ptr_set_size(&collected) || !cfg->exit)
        return 1;
    // If each edge into the exit were collected, removing them would leave the exit unreachable,
    // so then all are kept. This is why edges are collected first and removed afterwards.
    int32_t some_stay = 0;
    for (ir_edge *e = cfg->exit->preds; e; e = e->next_in)
        some_stay |= !ptr_set_contains(&collected, e);
    if (!some_stay)
        return 1;
    ptr_set_iter it;
    ptr_set_iter_init(&it, &collected);
    for (const void *item = ptr_set_iter_next(&it); item; item = ptr_set_iter_next(&it)) {
        ir_edge *e = (ir_edge *)item;
        ir_block *source = ir_edge_source_block(e);
        ir_cfg_edge_drop_phi_inputs(e);
        ir_cfg_remove_edge(e);
        // With the dead edge gone there is nothing left to decide; the block becomes a plain jump,
        // whose edge carries flag 0.
        ir_block_set_condition(source, nullptr);
        if (source->succs)
            source->succs->flag = 0;
    }
    return 1;
}

int32_t ir_cfg_insert_fallthrough_blocks(mem_pool *pool, ir_function *f)
{
    ir_cfg *cfg = f->cfg;
    if (!ir_cfg_index_blocks(pool, cfg))
        return 0;
    int32_t inserted = 0;
    // The loop runs over the layout taken beforehand, so blocks inserted on the way aren't
    // visited.
    for (uint32_t i = 0; i < cfg->layout_count; ++i) {
        ir_block *b = cfg->layout[i];
        if ((b->kind != IR_TERM_BRNDOUT && b->kind != IR_TERM_JUMP) || !ir_block_condition(b) || b == cfg->exit)
            continue;
        ir_block *s = not_taken_successor(b), *t = taken_successor(b);
        ir_block *next = ir_block_next(b);
        // A conditional jump is fine when either successor comes next, but BRNDOUT needs the flag
        // 0 successor there. Otherwise, with list order b, x, s, the result is b, nb, x, s, where
        // nb jumps to s.
        if (!s || s == next || (t == next && b->kind != IR_TERM_BRNDOUT))
            continue;
        ir_block *nb = ir_block_alloc(f);
        if (!nb)
            return 0;
        graph_vertex_insert_after(V(b), V(nb));
        nb->kind = IR_TERM_JUMP;
        ir_edge *edge = ir_block_find_succ_edge(b, s);
        // Both edges may lead to s; the taken one is skipped, as the new block belongs on the
        // other.
        while (edge && edge->flag)
            edge = edge->next_out;
        if (!edge)
            return 0;
        graph_edge_set_end(edge, 1, V(nb));
        if (!(nb->placeholders[0] = ir_block_new_phi(nb)) || !(nb->placeholders[1] = ir_block_new_phi(nb)))
            return 0;
        nb->fallthrough_word = b->fallthrough_word;
        if (!ir_cfg_add_edge(cfg, nb, s, 0))
            return 0;
        // The new edge from nb to s must exist by now, because the PHI inputs of s are pointed at
        // it.
        ir_block_phis_rename_pred(s, b, nb);
        inserted = 1;
    }
    if (inserted)
        return ir_cfg_index_blocks(pool, cfg) && ir_function_update_dominators(pool, f);
    return 1;
}

// ---- output bindings ----

ir_output_binding *ir_output_binding_create(mem_pool *pool, ir_node *node, uint32_t location, ir_node *aux0,
                                            ir_node *aux1)
{
    ir_output_binding *o = (ir_output_binding *)pool_alloc(pool, sizeof(ir_output_binding));
    if (!o)
        return nullptr;
    o->node = node;
    o->location = location;
    // The class is derived from the node at creation, or is 0 without one.
    // ir_output_binding_set_node replaces the node and leaves this field and the lanes as they
    // are.
    o->size_class = node ? ir_type_size_class(node->type) : 0;
    memset(o->lanes, 255, 16);
    o->aux[0] = aux0;
    o->aux[1] = aux1;
    return o;
}

ir_node *ir_output_binding_node(const ir_output_binding *o)
{
    return o->node;
}

int32_t ir_output_binding_set_node(ir_output_binding *o, ir_node *node)
{
    o->node = node;
    return 1;
}
