// Memory to register promotion: every distinct byte range of an ALLOCA that
// is only loaded and stored at constant offsets becomes an SSA value, with
// PHIs on the iterated dominance frontier of its stores.
#include <cstring>
#include <initializer_list>

#include "support/mem_pool.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/dom_tree.h"
#include "passes/lane_maps.h"
#include "passes/passes.h"

namespace {

// Link of a slot's value stack during renaming. The top is the value that the latest store or PHI
// on the current dominator tree path gave the slot. Cells come from the pool and popping just
// unlinks them.
struct value_cell {
    value_cell *next;
    ir_node *value;
};

// One promotable byte range of an ALLOCA. The slots of one ALLOCA must never overlap, since each
// becomes an independent SSA value. `stores` seeds PHI placement, and together with `loads` it is
// what the owner map is filled from.
struct mem2reg_slot {
    mem2reg_slot *next;  // in first-byte order within its ALLOCA
    ir_node *alloca_node;
    // Both bounds are inclusive: a 4-byte access at offset 8 gives first 8 and last 11.
    uint32_t first, last;
    ir_type type;
    ptr_set stores;
    ptr_set loads;
    ptr_set phi_blocks;
    value_cell *stack;
};

// Once `escaped` is set the ALLOCA stays in memory for this round. Classification stops early at
// that point, so `slots` may then be incomplete and must not be relied on.
struct alloca_record {
    mem2reg_slot *slots;
    int32_t escaped;
};

// A MEMCPY with what is known of its two sides: the ALLOCA and byte offset
// of a side that addresses one, none for other memory.
struct mem2reg_copy {
    mem2reg_copy *next;  // in order of discovery
    ir_node *memcpy_node;
    ir_node *alloca_of[2];  // [0] destination, [1] source
    uint64_t offset_of[2];
};

// State shared by the steps of one round. The three maps and the copy list are rebuilt at the
// start of each round, so a PHI placed in an earlier round has no owner later and counts as an
// ordinary value.
struct mem2reg_state {
    ir_context *c;
    mem_pool *pool;
    ir_function *f;
    ptr_map allocas;  // ALLOCA -> alloca_record
    ptr_map owner;    // LOAD, STORE or PHI -> its slot
    ptr_map copies;   // MEMCPY -> mem2reg_copy
    mem2reg_copy *copy_list, **copy_tail;
};

struct use_item {
    ir_node *address;
    uint64_t offset;
};

// Files a LOAD or STORE under the slot with exactly its byte range, making the slot if needed. It
// returns 0 only when an allocation or insertion fails; an access that rules out promotion sets
// `escaped` and still returns 1.
int32_t classify_access(mem2reg_state *s, alloca_record *rec, ir_node *alloca_node, ir_node *access,
                        uint64_t offset, int32_t is_store)
{
    if (rec->escaped)
        return 1;
    // A STORE is measured by the value it writes, operand 1, and a LOAD by its result.
    ir_type t = is_store ? ir_node_operand(access, 1)->type : access->type;
    uint64_t size = ir_type_byte_size(t);
    if (size == 0 || offset + size - 1 > 0xffffffffull) {
        rec->escaped = 1;
        return 1;
    }
    uint32_t first = (uint32_t)offset, last = (uint32_t)(offset + size - 1);
    mem2reg_slot **link = &rec->slots;
    for (; *link; link = &(*link)->next) {
        mem2reg_slot *slot = *link;
        if (slot->first == first && slot->last == last) {
            // The last type that is not BOOL wins, so a slot stays BOOL only while all its
            // accesses are BOOL. Accesses of another type are reconciled later by a BITCAST in
            // current_value.
            if (ir_type_kind(t) != IR_KIND_BOOL)
                slot->type = t;
            return ptr_set_insert(is_store ? &slot->stores : &slot->loads, access);
        }
        // A partial overlap cannot be split into separate values. With a slot at bytes 0 to 7, an
        // access to bytes 4 to 7 matches no slot exactly but shares bytes with one, so the whole
        // ALLOCA escapes.
        if (slot->first <= last && first <= slot->last) {
            rec->escaped = 1;
            return 1;
        }
        // The list is sorted and free of overlaps, so nothing further on can match. `link` now
        // marks the insertion point that keeps the order.
        if (slot->first > last)
            break;
    }
    mem2reg_slot *slot = (mem2reg_slot *)pool_alloc(s->pool, sizeof(mem2reg_slot));
    if (!slot)
        return 0;
    slot->alloca_node = alloca_node;
    slot->first = first;
    slot->last = last;
    slot->type = t;
    ptr_set_init(&slot->stores, s->pool);
    ptr_set_init(&slot->loads, s->pool);
    ptr_set_init(&slot->phi_blocks, s->pool);
    slot->next = *link;
    *link = slot;
    return ptr_set_insert(is_store ? &slot->stores : &slot->loads, access);
}

// Records one side of a MEMCPY. When both sides address ALLOCAs this is called once for each, and
// the map makes both calls fill the same record, so the copy appears once in the list.
int32_t note_copy(mem2reg_state *s, ir_node *m, uint32_t side, ir_node *alloca_node, uint64_t offset)
{
    void *found = nullptr;
    mem2reg_copy *copy;
    if (ptr_map_find(&s->copies, m, &found)) {
        copy = (mem2reg_copy *)found;
    } else {
        copy = (mem2reg_copy *)pool_alloc(s->pool, sizeof(mem2reg_copy));
        if (!copy || !ptr_map_insert(&s->copies, m, copy))
            return 0;
        *copy = {};
        copy->memcpy_node = m;
        *s->copy_tail = copy;
        s->copy_tail = &copy->next;
    }
    copy->alloca_of[side] = alloca_node;
    copy->offset_of[side] = offset;
    return 1;
}

// Walks every use of an ALLOCA's address through constant ADDs, with a
// work list instead of recursion.
int32_t classify_alloca(mem2reg_state *s, ir_node *alloca_node, alloca_record *rec)
{
    uint32_t capacity = 16, top = 0;
    use_item *work = (use_item *)pool_alloc(s->pool, sizeof(use_item) * capacity);
    if (!work)
        return 0;
    work[top++] = {alloca_node, 0};
    // Each item is an address derived from the ALLOCA with its total byte offset. ADDs of 8 and
    // then 4 lead to accesses classified at offset 12.
    while (top && !rec->escaped) {
        use_item item = work[--top];
        for (ir_edge *e = item.address->users; e && !rec->escaped; e = e->next_out) {
            ir_node *user = ir_edge_target_node(e);
            // A PHI input gets an index that matches none of the cases below, so an address that
            // flows into a PHI escapes.
            uint32_t index = ir_edge_is_phi_input(e) ? 0xffffffffu : (uint32_t)e->word;
            if (user->opcode == IR_OP_ADD && ir_node_operand_count(user) == 2 && index < 2 &&
                ir_node_operand(user, 1 - index)->opcode == IR_OP_CONSTANT) {
                use_item next = {user, item.offset + ir_constant_element(ir_node_operand(user, 1 - index), 0)};
                if (!pool_array_push(s->pool, &work, &top, &capacity, next))
                    return 0;
            } else if (user->opcode == IR_OP_MEMCPY && index < 2) {
                if (!note_copy(s, user, index, alloca_node, item.offset))
                    return 0;
            } else if (user->opcode == IR_OP_LOAD && index == 0) {
                // The address must be operand 0 of the access. A STORE that has it as the stored
                // value falls through to the escape case, even when it stores the address through
                // itself.
                if (!classify_access(s, rec, alloca_node, user, item.offset, 0))
                    return 0;
            } else if (user->opcode == IR_OP_STORE && index == 0 && ir_node_operand(user, 1) != item.address) {
                if (!classify_access(s, rec, alloca_node, user, item.offset, 1))
                    return 0;
            } else {
                // Escaping ends the walk, so MEMCPYs among the remaining uses may go unrecorded
                // from this side. If such a copy is found from its other side, this one is treated
                // as other memory, which is right for an ALLOCA that stays in memory.
                rec->escaped = 1;
            }
        }
    }
    return 1;
}

int32_t push_value(mem2reg_state *s, mem2reg_slot *slot, ir_node *value)
{
    value_cell *cell = (value_cell *)pool_alloc(s->pool, sizeof(value_cell));
    if (!cell)
        return 0;
    cell->value = value;
    cell->next = slot->stack;
    slot->stack = cell;
    return 1;
}

int32_t pop_value(mem2reg_slot *slot)
{
    if (!slot->stack)
        return 0;
    slot->stack = slot->stack->next;
    return 1;
}

// The slot's current value as a node of the wanted type, built in block b.
ir_node *current_value(mem2reg_state *s, mem2reg_slot *slot, ir_type want, ir_block *b)
{
    if (!slot->stack)
        return ir_new_nullary(s->c, b, IR_OP_UNDEF, want);
    ir_node *v = slot->stack->value;
    if (v->type == want)
        return v;
    return ir_new_op1(s->c, b, IR_OP_BITCAST, want, v);
}

mem2reg_slot *owner_of(mem2reg_state *s, const ir_node *n)
{
    void *slot = nullptr;
    return ptr_map_find(&s->owner, n, &slot) ? (mem2reg_slot *)slot : nullptr;
}

// A slot without stores gets no PHIs, and its loads become UNDEF. Loads are not consulted, so a
// PHI may be placed where nothing reads the slot.
int32_t place_phis(mem2reg_state *s, mem2reg_slot *slot)
{
    // Iterated dominance frontier of the stores' blocks, by a work list.
    ptr_set work;
    ptr_set_init(&work, s->pool);
    ptr_set_iter it;
    ptr_set_iter_init(&it, &slot->stores);
    for (const void *st = ptr_set_iter_next(&it); st; st = ptr_set_iter_next(&it))
        if (!ptr_set_insert(&work, ((const ir_node *)st)->block))
            return 0;
    // The blocks to visit sit in an array: the set only answers membership,
    // since it may be rebuilt while it grows.
    uint32_t count = 0, capacity = 0;
    const void **pending = nullptr;
    ptr_set_iter_init(&it, &work);
    for (const void *b = ptr_set_iter_next(&it); b; b = ptr_set_iter_next(&it))
        if (!pool_array_push(s->pool, &pending, &count, &capacity, b))
            return 0;
    // `count` grows inside the loop as frontier blocks are appended. `work` holds each block ever
    // queued, which keeps a block from being visited twice and ends the loop.
    for (uint32_t next = 0; next < count; ++next) {
        const void *b = pending[next];
        ptr_set *frontier = dom_frontier((const ir_block *)b);
        if (!frontier)
            continue;
        ptr_set_iter fit;
        ptr_set_iter_init(&fit, frontier);
        for (const void *d = ptr_set_iter_next(&fit); d; d = ptr_set_iter_next(&fit)) {
            if (ptr_set_contains(&slot->phi_blocks, d))
                continue;
            // The PHI starts without inputs. Recording its owner is what lets enter_block push it
            // as the slot's value and fill in one input for each incoming edge it walks.
            ir_node *phi = ir_new_phi(s->c, (ir_block *)d, slot->type);
            if (!phi || !ptr_set_insert(&slot->phi_blocks, d) || !ptr_map_insert(&s->owner, phi, slot))
                return 0;
            if (ptr_set_contains(&work, d))
                continue;
            // A PHI is itself a new definition of the slot, so its block's frontier needs PHIs
            // too, even if the block holds no store.
            if (!ptr_set_insert(&work, d))
                return 0;
            if (!pool_array_push(s->pool, &pending, &count, &capacity, d))
                return 0;
        }
    }
    return 1;
}

// A frame is seen twice: first to enter the block, then, once its dominated subtree is finished,
// to leave it.
struct rename_frame {
    ir_block *block;
    int32_t entered;
};

// Renames one block for all slots at once. Its pushes stay in force for the blocks it dominates,
// and leave_block must later undo exactly as many.
int32_t enter_block(mem2reg_state *s, ir_block *b)
{
    // PHIs define their slots at the top of the block, so they are pushed before any load in the
    // block is looked up.
    for (ir_node_list *p = b->phis; p; p = p->next) {
        mem2reg_slot *slot = owner_of(s, p->node);
        if (slot && !push_value(s, slot, p->node))
            return 0;
    }
    ir_node_iter it;
    if (!ir_node_iter_init(s->pool, b, &it))
        return 0;
    for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it)) {
        if (n->opcode == IR_OP_PHI)
            continue;
        mem2reg_slot *slot = owner_of(s, n);
        if (!slot)
            continue;
        if (n->opcode == IR_OP_STORE) {
            // The operand is read at this moment because a load it came from has already been
            // replaced. The STORE itself stays until leave_block, which counts the remaining
            // stores to know how many values to pop.
            if (!push_value(s, slot, ir_node_operand(n, 1)))
                return 0;
            continue;
        }
        ir_node *value = current_value(s, slot, n->type, b);
        if (!value)
            return 0;
        // Uses are redirected before the LOAD is deleted, so later stores and PHI inputs never
        // pick up the dead node.
        ir_node_replace_uses(n, value);
        if (!ir_node_bypass(n))
            return 0;
        ir_node_delete(n);
    }
    // By now the stacks hold the values at the end of the block, which are what its successors'
    // PHIs must receive. Any BITCAST is built here in the predecessor, and two edges to the same
    // successor each add their own input.
    for (ir_edge *e = b->succs; e; e = e->next_out) {
        ir_block *succ = ir_edge_target_block(e);
        for (ir_node_list *p = succ->phis; p; p = p->next) {
            mem2reg_slot *slot = owner_of(s, p->node);
            if (!slot)
                continue;
            ir_node *value = current_value(s, slot, p->node->type, b);
            if (!value || !ir_phi_add_input(s->f, value, p->node, e))
                return 0;
        }
    }
    return 1;
}

// Restores the stacks to their state before enter_block: one pop for each owned PHI and one for
// each owned STORE. Values from this block would otherwise leak into sibling subtrees it does not
// dominate. An empty stack here is reported as failure.
int32_t leave_block(mem2reg_state *s, ir_block *b)
{
    for (ir_node_list *p = b->phis; p; p = p->next) {
        mem2reg_slot *slot = owner_of(s, p->node);
        if (slot && !pop_value(slot))
            return 0;
    }
    ir_node_iter it;
    if (!ir_node_iter_init(s->pool, b, &it))
        return 0;
    for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it)) {
        mem2reg_slot *slot = n->opcode == IR_OP_STORE ? owner_of(s, n) : nullptr;
        if (!slot)
            continue;
        if (!pop_value(slot) || !ir_node_bypass(n))
            return 0;
        ir_node_delete(n);
    }
    return 1;
}

// The renaming walk over the dominator tree, with an explicit stack.
int32_t rename(mem2reg_state *s, uint32_t block_count)
{
    // A block is pushed once, by its parent in the dominator tree, so the stack needs no more than
    // one frame for each block. The array never moves, which keeps the reference `fr` valid.
    rename_frame *stack = (rename_frame *)pool_alloc(s->pool, sizeof(rename_frame) * (block_count + 1));
    if (!stack)
        return 0;
    uint32_t top = 0;
    stack[top++] = {s->f->cfg->entry, 0};
    while (top) {
        rename_frame &fr = stack[top - 1];
        if (fr.entered) {
            ir_block *b = fr.block;
            --top;
            if (!leave_block(s, b))
                return 0;
            continue;
        }
        // The frame stays on the stack under its children, so leave_block runs only after all of
        // them are done.
        fr.entered = 1;
        ir_block *b = fr.block;
        if (!enter_block(s, b))
            return 0;
        ptr_set_iter it;
        // Pushing the children in reverse makes the first child the next one popped.
        ptr_set_iter_init_reverse(&it, dom_children(b));
        for (const void *child = ptr_set_iter_prev(&it); child; child = ptr_set_iter_prev(&it)) {
            if (top > block_count)
                return 0;
            stack[top++] = {(ir_block *)child, 0};
        }
    }
    return 1;
}

} // namespace

// ---- copies between private memory ----

struct work_slot {
    work_slot *next;
    uint32_t first, last;
    ir_type type;
};

struct copy_vertex;

// A MEMCPY seen as an edge from its source to its destination. An invalid edge still joins its two
// sides into one component, so that it can make the whole component escape.
struct copy_edge {
    mem2reg_copy *copy;
    copy_vertex *from, *to;
    uint64_t size;
    uint64_t from_offset, to_offset;  // 0 for a side that is not an ALLOCA
    bool valid;
};

struct edge_ref {
    edge_ref *next;
    copy_edge *edge;
};

// One side of some copy: an ALLOCA, or the address node of other memory. Two address nodes get
// separate vertices even if they may point to the same bytes.
struct copy_vertex {
    copy_vertex *next;  // in order of creation
    ir_node *key;
    alloca_record *rec;  // none for other memory
    int32_t component;
    // A scratch copy of the ALLOCA's slots, refined by the merging. The real slots change only
    // after the whole component is known to be free of conflicts.
    work_slot *work;
    edge_ref *edges;
    bool queued;
};

struct copy_graph {
    mem2reg_state *s;
    ptr_map vertices;
    copy_vertex *list, **tail;
};

copy_vertex *vertex_of(copy_graph *g, ir_node *key, alloca_record *rec)
{
    void *found = nullptr;
    if (ptr_map_find(&g->vertices, key, &found))
        return (copy_vertex *)found;
    copy_vertex *v = (copy_vertex *)pool_alloc(g->s->pool, sizeof(copy_vertex));
    if (!v || !ptr_map_insert(&g->vertices, key, v))
        return nullptr;
    *v = {};
    v->key = key;
    v->rec = rec;
    v->component = -1;
    *g->tail = v;
    g->tail = &v->next;
    return v;
}

// An edge hangs on both of its ends so that components can be walked in either direction. A copy
// within one ALLOCA is attached once by the caller, to avoid handling it twice.
int32_t attach(mem_pool *pool, copy_vertex *v, copy_edge *e)
{
    edge_ref *r = (edge_ref *)pool_alloc(pool, sizeof(edge_ref));
    if (!r)
        return 0;
    *r = {v->edges, e};
    v->edges = r;
    return 1;
}

bool constant_zero(const ir_node *n) { return n->opcode == IR_OP_CONSTANT && ir_constant_element(n, 0) == 0; }

// Carries the slots of `from` that lie in its window [a, a+size) into the
// window at b of `into`. Equal slots meet, new ones are inserted; a slot
// that straddles a window edge or overlaps another unequally is a conflict.
int32_t mem2reg_merge_slots(mem_pool *pool, work_slot *from, uint64_t a, work_slot **into, uint64_t b,
                            uint64_t size, bool *changed, bool *conflict)
{
    uint64_t a_end = a + size, b_end = b + size;
    // The receiving side is checked as well, since a slot cut by the window would be only partly
    // written or read by the copy.
    for (work_slot *t = *into; t; t = t->next)
        if ((t->first < b && t->last >= b) || (t->first < b_end && t->last >= b_end))
            *conflict = true;
    for (work_slot *f = from; f && !*conflict; f = f->next) {
        if ((f->first < a && f->last >= a) || (f->first < a_end && f->last >= a_end)) {
            *conflict = true;
            break;
        }
        if (f->first < a || f->first >= a_end)
            continue;
        uint64_t first = f->first - a + b, last = f->last - a + b;
        work_slot **link = into;
        bool present = false;
        for (; *link; link = &(*link)->next) {
            work_slot *t = *link;
            if (t->first == first && t->last == last) {
                present = true;
                break;
            }
            if (t->first <= last && first <= t->last) {
                *conflict = true;
                return 1;
            }
            if (t->first > last)
                break;
        }
        if (present)
            continue;
        work_slot *n = (work_slot *)pool_alloc(pool, sizeof(work_slot));
        if (!n)
            return 0;
        *n = {*link, (uint32_t)first, (uint32_t)last, f->type};
        *link = n;
        *changed = true;
    }
    return 1;
}

// The ALLOCAs of a component escape together: a MEMCPY left in place needs both its sides in
// memory, and that reaches along every chain of copies.
void mem2reg_component_escape(copy_vertex **members, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (members[i]->rec)
            members[i]->rec->escaped = 1;
}

// The real slot with these bytes, made when the ALLOCA has none yet.
mem2reg_slot *slot_at(mem2reg_state *s, alloca_record *rec, ir_node *alloca_node, uint32_t first, uint32_t last,
                      ir_type type)
{
    mem2reg_slot **link = &rec->slots;
    for (; *link && (*link)->first < first; link = &(*link)->next)
        ;
    if (*link && (*link)->first == first && (*link)->last == last)
        return *link;
    mem2reg_slot *slot = (mem2reg_slot *)pool_alloc(s->pool, sizeof(mem2reg_slot));
    if (!slot)
        return nullptr;
    slot->alloca_node = alloca_node;
    slot->first = first;
    slot->last = last;
    slot->type = type;
    slot->stack = nullptr;
    ptr_set_init(&slot->stores, s->pool);
    ptr_set_init(&slot->loads, s->pool);
    ptr_set_init(&slot->phi_blocks, s->pool);
    slot->next = *link;
    *link = slot;
    return slot;
}

ir_node *at_offset(mem2reg_state *s, ir_block *b, ir_node *base, uint64_t offset)
{
    if (!offset)
        return base;
    ir_node *k = ir_new_int_splat(s->c, b, offset, 1, ir_type_size_class(base->type));
    return k ? ir_new_op2(s->c, b, IR_OP_ADD, base->type, base, k) : nullptr;
}

// Puts a new memory access in the copy's place, ordered, with the copy's
// ordering edges.
int32_t in_copy_place(ir_node *m, ir_node *n)
{
    ir_node_pin(n, m->block);
    ir_node_move_before(m, n);
    return ir_node_copy_dependencies(m, n) && ir_node_copy_dependents(m, n);
}

// Expands one copy into a load and a store for each working slot inside its window. Bytes that no
// slot covers are dropped. A copy of size 0 has no slot inside its window and is simply deleted.
int32_t replace_copy(mem2reg_state *s, copy_edge *e)
{
    ir_node *m = e->copy->memcpy_node;
    ir_block *b = m->block;
    copy_vertex *dst = e->to, *src = e->from;
    uint32_t align = m->payload.u32[0];
    if (dst->rec && src->rec) {
        // Merging has given both windows matching slots, so walking the destination's list covers
        // the source too. The source range is found by shifting: with a destination window at 16
        // and a source window at 0, slot 20 to 23 is loaded from bytes 4 to 7.
        for (work_slot *w = dst->work; w; w = w->next) {
            if (w->first < e->to_offset || w->last >= e->to_offset + e->size)
                continue;
            uint64_t r = w->first - e->to_offset, len = w->last - w->first;
            mem2reg_slot *to = slot_at(s, dst->rec, dst->key, w->first, w->last, w->type);
            mem2reg_slot *from = to ? slot_at(s, src->rec, src->key, (uint32_t)(e->from_offset + r),
                                              (uint32_t)(e->from_offset + r + len), w->type)
                                    : nullptr;
            ir_node *from_at = from ? at_offset(s, b, src->key, e->from_offset + r) : nullptr;
            ir_node *to_at = from_at ? at_offset(s, b, dst->key, w->first) : nullptr;
            ir_node *ld = to_at ? ir_new_mem_op1(s->c, b, IR_OP_LOAD, to->type, 1, from_at) : nullptr;
            ir_node *st = ld ? ir_new_mem_op2(s->c, b, IR_OP_STORE, to->type, 1, to_at, ld) : nullptr;
            // The new accesses join the slots' sets so that this round's owner map includes them
            // and renaming turns them into plain values.
            if (!st || !in_copy_place(m, ld) || !in_copy_place(m, st) || !ptr_set_insert(&from->loads, ld) ||
                !ptr_set_insert(&to->stores, st))
                return 0;
        }
    } else {
        // Exactly one side is an ALLOCA here, since a copy is only discovered through one. Only
        // accesses to the ALLOCA join a slot's sets; those to the other memory remain as real
        // loads and stores.
        copy_vertex *side = dst->rec ? dst : src;
        ir_node *other = dst->rec ? ir_node_operand(m, 1) : ir_node_operand(m, 0);
        uint64_t window = dst->rec ? e->to_offset : e->from_offset;
        bool uniform = ir_type_kind(other->type) == IR_KIND_POINTER &&
                       ir_type_address_space(other->type) == IR_SPACE_UNIFORM;
        for (work_slot *w = side->work; w; w = w->next) {
            if (w->first < window || w->last >= window + e->size)
                continue;
            uint64_t r = w->first - window;
            uint64_t bits = align | r;
            // Isolates the lowest set bit, the alignment still guaranteed r bytes into the window.
            // With align 16, r = 0 gives 16, r = 4 gives 4 and r = 24 gives 8.
            uint32_t access = (uint32_t)(bits & (~bits + 1));
            mem2reg_slot *slot = slot_at(s, side->rec, side->key, w->first, w->last, w->type);
            ir_node *k = slot ? ir_new_int_splat(s->c, b, r, 1, ir_type_size_class(other->type)) : nullptr;
            ir_node *mem_at = k ? ir_new_op2(s->c, b, IR_OP_ADD, other->type, other, k) : nullptr;
            ir_node *slot_addr = mem_at ? at_offset(s, b, side->key, w->first) : nullptr;
            if (!slot_addr)
                return 0;
            ir_node *ld, *st;
            if (dst->rec) {
                ld = ir_new_mem_op1(s->c, b, IR_OP_LOAD, slot->type, uniform ? 1 : access, mem_at);
                st = ld ? ir_new_mem_op2(s->c, b, IR_OP_STORE, slot->type, 1, slot_addr, ld) : nullptr;
                // A load without side effects needs no fixed place in the memory order; being the
                // store's operand is enough to put it before the store.
                if (!st || (ir_node_has_side_effects(ld) && !in_copy_place(m, ld)) || !in_copy_place(m, st) ||
                    !ptr_set_insert(&slot->stores, st))
                    return 0;
            } else {
                ld = ir_new_mem_op1(s->c, b, IR_OP_LOAD, slot->type, 1, slot_addr);
                st = ld ? ir_new_mem_op2(s->c, b, IR_OP_STORE, slot->type, access, mem_at, ld) : nullptr;
                if (!st || !in_copy_place(m, ld) || !in_copy_place(m, st) || !ptr_set_insert(&slot->loads, ld))
                    return 0;
            }
        }
    }
    ir_node_delete(m);
    return 1;
}

// A null result is also what an ALLOCA without slots gives, so failure has to be told through
// `failed`.
work_slot *working_copy(mem_pool *pool, const mem2reg_slot *slots, bool *failed)
{
    work_slot *head = nullptr, **tail = &head;
    for (const mem2reg_slot *r = slots; r; r = r->next) {
        work_slot *w = (work_slot *)pool_alloc(pool, sizeof(work_slot));
        if (!w) {
            *failed = true;
            return nullptr;
        }
        *w = {nullptr, r->first, r->last, r->type};
        *tail = w;
        tail = &w->next;
    }
    return head;
}

// Copies between private memory (and between it and other memory) become
// per-slot loads and stores, so both sides can be promoted; a component of
// copies that cannot be cut that way keeps all its ALLOCAs in memory.
int32_t replace_copies(mem2reg_state *s)
{
    copy_graph g;
    g.s = s;
    ptr_map_init(&g.vertices, s->pool, ptr_map_pool_alloc, nullptr);
    g.list = nullptr;
    g.tail = &g.list;
    uint32_t edge_count = 0;
    for (mem2reg_copy *c = s->copy_list; c; c = c->next)
        ++edge_count;
    copy_edge *edges = (copy_edge *)pool_alloc(s->pool, sizeof(copy_edge) * edge_count);
    if (!edges)
        return 0;
    uint32_t i = 0;
    for (mem2reg_copy *c = s->copy_list; c; c = c->next, ++i) {
        ir_node *m = c->memcpy_node;
        copy_vertex *side[2];
        for (uint32_t k = 0; k < 2; ++k) {
            // A side with no recorded ALLOCA is identified by its operand's address node and has
            // no record, which marks it as other memory from here on.
            ir_node *key = c->alloca_of[k] ? c->alloca_of[k] : ir_node_operand(m, k);
            void *rec = nullptr;
            if (c->alloca_of[k] && !ptr_map_find(&s->allocas, c->alloca_of[k], &rec))
                return 0;
            if (!(side[k] = vertex_of(&g, key, (alloca_record *)rec)))
                return 0;
        }
        copy_edge *e = &edges[i];
        ir_node *size = ir_node_operand_count(m) >= 5 ? ir_node_operand(m, 2) : nullptr;
        e->copy = c;
        e->from = side[1];
        e->to = side[0];
        e->valid = size && size->opcode == IR_OP_CONSTANT && ir_constant_element(size, 0) <= 0xfffffffeull &&
                   constant_zero(ir_node_operand(m, 3)) && constant_zero(ir_node_operand(m, 4));
        e->size = size && size->opcode == IR_OP_CONSTANT ? ir_constant_element(size, 0) : 0;
        e->from_offset = c->alloca_of[1] ? c->offset_of[1] : 0;
        e->to_offset = c->alloca_of[0] ? c->offset_of[0] : 0;
        // Slot bounds are 32 bits wide, so a window whose end goes beyond that range makes the
        // copy invalid.
        if (e->from_offset + e->size > 0xffffffffull || e->to_offset + e->size > 0xffffffffull)
            e->valid = false;
        // Invalid edges are attached as well; the component scan below must see them to keep their
        // ALLOCAs in memory.
        if (!attach(s->pool, side[1], e) || (side[0] != side[1] && !attach(s->pool, side[0], e)))
            return 0;
    }
    uint32_t vertex_count = 0;
    for (copy_vertex *v = g.list; v; v = v->next)
        ++vertex_count;
    copy_vertex **members = (copy_vertex **)pool_alloc(s->pool, sizeof(copy_vertex *) * vertex_count);
    if (!members)
        return 0;
    int32_t component = 0;
    for (copy_vertex *start = g.list; start; start = start->next) {
        if (start->component >= 0)
            continue;
        // Collect the component breadth first over edges in either direction.
        uint32_t count = 0;
        start->component = component;
        members[count++] = start;
        // `count` grows while the loop runs. A vertex is numbered when it is added, so it enters
        // `members` once and the array of vertex_count entries suffices for each component.
        for (uint32_t k = 0; k < count; ++k)
            for (edge_ref *r = members[k]->edges; r; r = r->next)
                for (copy_vertex *v : {r->edge->from, r->edge->to})
                    if (v->component < 0) {
                        v->component = component;
                        members[count++] = v;
                    }
        ++component;
        bool escape = false, reads_memory = false, writes_memory = false;
        for (uint32_t k = 0; k < count; ++k) {
            copy_vertex *v = members[k];
            if (v->rec && v->rec->escaped)
                escape = true;
            for (edge_ref *r = v->edges; r; r = r->next) {
                escape |= !r->edge->valid;
                if (!v->rec) {
                    reads_memory |= r->edge->from == v;
                    writes_memory |= r->edge->to == v;
                }
            }
        }
        // Memory that flows in and out again may cross bytes without any slot. If a global is
        // copied into an ALLOCA that is never loaded, and that ALLOCA is copied to other memory,
        // replacement by slots would lose the data.
        if (escape || (reads_memory && writes_memory)) {
            mem2reg_component_escape(members, count);
            continue;
        }
        bool failed = false;
        for (uint32_t k = 0; k < count; ++k)
            if (members[k]->rec) {
                members[k]->work = working_copy(s->pool, members[k]->rec->slots, &failed);
                members[k]->queued = true;
            }
        if (failed)
            return 0;
        bool conflict = false;
        // Slots spread along the copies in both directions until nothing changes. In a chain A to
        // B to C, a slot used only in C reaches B and then A. Only vertices that gained slots are
        // queued again, and since slots are only ever added, the loop ends.
        for (bool again = true; again && !conflict;) {
            again = false;
            for (uint32_t k = 0; k < count && !conflict; ++k) {
                copy_vertex *v = members[k];
                if (!v->queued)
                    continue;
                v->queued = false;
                for (edge_ref *r = v->edges; r && !conflict; r = r->next) {
                    copy_edge *e = r->edge;
                    for (int dir = 0; dir < 2; ++dir) {
                        copy_vertex *self = dir ? e->to : e->from, *u = dir ? e->from : e->to;
                        // Slots are never carried into other memory, so they do not spread from
                        // one ALLOCA to another through a shared address node.
                        if (self != v || !u->rec)
                            continue;
                        bool changed = false;
                        uint64_t mine = dir ? e->to_offset : e->from_offset, theirs = dir ? e->from_offset : e->to_offset;
                        if (!mem2reg_merge_slots(s->pool, v->work, mine, &u->work, theirs, e->size, &changed,
                                                 &conflict))
                            return 0;
                        if (changed) {
                            u->queued = true;
                            again = true;
                        }
                    }
                }
            }
        }
        // Merging skipped the edges to other memory, so their windows are checked here, on the
        // final slots. A slot at bytes 4 to 7 against a copy of bytes 0 to 5 could not be moved by
        // one whole load and store.
        for (uint32_t k = 0; k < count && !conflict; ++k) {
            copy_vertex *v = members[k];
            for (edge_ref *r = v->edges; r && v->rec; r = r->next) {
                copy_edge *e = r->edge;
                copy_vertex *other = e->from == v ? e->to : e->from;
                if (other->rec)
                    continue;
                uint64_t w = e->from == v ? e->from_offset : e->to_offset, end = w + e->size;
                for (work_slot *slot = v->work; slot; slot = slot->next)
                    if ((slot->first < w && slot->last >= w) || (slot->first < end && slot->last >= end))
                        conflict = true;
            }
        }
        if (conflict) {
            mem2reg_component_escape(members, count);
            continue;
        }
        for (uint32_t k = 0; k < edge_count; ++k)
            if (edges[k].to->component == component - 1 && !replace_copy(s, &edges[k]))
                return 0;
    }
    return 1;
}

// Repeats rounds of classification, copy replacement and renaming until no slot is left to
// promote. Returns 1 on success, also when there was nothing to do, and 0 on failure, which may
// leave the function partly rewritten.
int32_t mem2reg(pass_context *pass)
{
    ir_function *f = pass->function;
    if (!f->cfg->entry || !f->allocas || !ptr_set_size(f->allocas))
        return 1;
    uint32_t block_count = 0;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        ++block_count;
    // Built once for all rounds: the pass adds and removes nodes but leaves the blocks and the
    // edges between them alone.
    if (!dom_trees_build(pass->pool, f, 0))
        return 0;
    mem2reg_state s;
    s.c = pass->context;
    s.pool = pass->pool;
    s.f = f;
    // Promotion can free further ALLOCAs. If the address of A is stored in B, A escapes in the
    // first round; once B is promoted that store is gone, its loads have become A's address, and
    // the next round may promote A.
    for (;;) {
        ptr_map_init(&s.allocas, s.pool, ptr_map_pool_alloc, nullptr);
        ptr_map_init(&s.owner, s.pool, ptr_map_pool_alloc, nullptr);
        ptr_map_init(&s.copies, s.pool, ptr_map_pool_alloc, nullptr);
        s.copy_list = nullptr;
        s.copy_tail = &s.copy_list;
        ptr_set_iter it;
        ptr_set_iter_init(&it, f->allocas);
        for (const void *a = ptr_set_iter_next(&it); a; a = ptr_set_iter_next(&it)) {
            ir_node *alloca_node = (ir_node *)a;
            if (alloca_node->opcode != IR_OP_ALLOCA || !alloca_node->block->domtree)
                continue;
            alloca_record *rec = (alloca_record *)pool_alloc(s.pool, sizeof(alloca_record));
            if (!rec || !ptr_map_insert(&s.allocas, alloca_node, rec) || !classify_alloca(&s, alloca_node, rec))
                return 0;
        }
        if (s.copy_list && !replace_copies(&s))
            return 0;
        uint32_t variables = 0;
        ptr_map_iter mit;
        ptr_map_iter_init(&mit, &s.allocas);
        void *value = nullptr;
        for (const void *a = ptr_map_iter_next(&mit, &value); a; a = ptr_map_iter_next(&mit, &value)) {
            alloca_record *rec = (alloca_record *)value;
            if (rec->escaped)
                continue;
            for (mem2reg_slot *slot = rec->slots; slot; slot = slot->next) {
                ptr_set *sets[2] = {&slot->loads, &slot->stores};
                // Owners are assigned only now, so that accesses made from copies are included and
                // those of escaped ALLOCAs, left without an owner, are passed over by renaming.
                for (ptr_set *set : sets) {
                    ptr_set_iter sit;
                    ptr_set_iter_init(&sit, set);
                    for (const void *n = ptr_set_iter_next(&sit); n; n = ptr_set_iter_next(&sit))
                        if (!ptr_map_insert(&s.owner, n, slot))
                            return 0;
                }
                ++variables;
            }
        }
        if (!variables)
            return 1;
        // The PHIs of all slots must be in place before renaming starts, because the single walk
        // fills the inputs of every slot's PHIs as it leaves each predecessor.
        ptr_map_iter_init(&mit, &s.allocas);
        for (const void *a = ptr_map_iter_next(&mit, &value); a; a = ptr_map_iter_next(&mit, &value)) {
            alloca_record *rec = (alloca_record *)value;
            if (!rec->escaped)
                for (mem2reg_slot *slot = rec->slots; slot; slot = slot->next)
                    if (!place_phis(&s, slot))
                        return 0;
        }
        if (!rename(&s, block_count))
            return 0;
    }
}
