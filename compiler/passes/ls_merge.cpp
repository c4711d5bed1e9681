// Load and store merging: accesses of one block to neighbouring bytes of
// one base become one access of up to 16 bytes, the old loads served from
// it through lane views and the old stores' values combined into it.
#include <cstdlib>
#include <cstring>

#include "support/hash_table.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/ls_merge.h"
#include "passes/passes.h"

// Goes block by block, strings the memory-related nodes into a linked chain and files mergeable
// loads and stores into lists per base, sorted by index and offset. Windows are cut from the head
// of each list, and the chain is reordered where dependencies allow so that a window's accesses
// stand side by side. A plan then picks type and address for the wide access, which takes over
// edges, uses and chain place of the nodes it replaces. Loads are handled before stores, over the
// same chain, and failed allocations travel up as 0.
struct ls_cell {
    ls_cell *prev;
    ls_cell *next;
    ir_node *node;
    int32_t position;  // chain nodes after it
};

namespace {

// l is the type the memory access is made with, v the type in which lanes are cut out or put
// together. The two differ only for spans of 6 and 12 bytes. b and c bound the covered offsets, c
// being one past the last byte. typed means the members keep their own element type instead of
// being handled as bytes.
struct ls_plan {
    ir_type l, v;
    uint64_t b, c;
    uint32_t e;
    ir_node *address;
    int32_t typed;
};

// Per block: the memory chain (ordered nodes and every load, in program
// order), which the pass reorders to bring accesses together.
struct ls_state {
    ir_context *c;
    mem_pool *pool;
    ir_block *block;
    ls_cell *first;
    ls_cell *last;
    int32_t stale;  // positions no longer follow the chain
};

// Reads the index node, so it may run only while the lists are being built, before a merge can
// delete a load that serves as an index.
int64_t index_key(const ls_access *a)
{
    return a->index ? (int64_t)ir_node_id(a->index) : -1;
}

// A store is measured by the value it stores, since its own type may be void. A store without a
// value counts as 0 bytes.
uint32_t access_bytes(const ir_node *n)
{
    if (n->opcode == IR_OP_STORE) {
        ir_node *v = ir_node_operand(n, 1);
        return v ? ir_type_byte_size(v->type) : 0;
    }
    return ir_type_byte_size(n->type);
}

ir_type access_type(const ir_node *n)
{
    if (n->opcode == IR_OP_STORE) {
        ir_node *v = ir_node_operand(n, 1);
        return v ? v->type : IR_TYPE_VOID;
    }
    return n->type;
}

} // namespace

// Splits an address into base, optional index and constant byte offset. It gives 0 only for a
// uniform load whose offset is not constant. Nodes that are neither loads nor stores succeed with
// a null base, so that callers can go on to the reordering test with them.
int32_t ls_merge_decompose(ir_node *n, ir_node **base, ir_node **index, uint64_t *offset)
{
    *base = *index = nullptr;
    *offset = 0;
    if (n->opcode == IR_OP_LD_UNIFORM) {
        ir_node *k = ir_node_operand(n, 1);
        if (!k || k->opcode != IR_OP_CONSTANT)
            return 0;
        *base = ir_node_operand(n, 0);
        *offset = ir_constant_element(k, 0);
        return 1;
    }
    if (n->opcode != IR_OP_LOAD && n->opcode != IR_OP_STORE)
        return 1;
    ir_node *a = ir_node_operand(n, 0);
    if (!a || a->opcode != IR_OP_ADD) {
        *base = a;
        return 1;
    }
    ir_node *x = ir_node_operand(a, 0), *y = ir_node_operand(a, 1);
    if (y && y->opcode == IR_OP_ZEXT)
        y = ir_node_operand(y, 0);
    if (y && y->opcode == IR_OP_CONSTANT) {
        *base = x;
        *offset = ir_constant_element(y, 0);
        return 1;
    }
    if (x && x->opcode == IR_OP_CONSTANT) {
        *base = y;
        *offset = ir_constant_element(x, 0);
        return 1;
    }
    *base = x;
    // For p + (i + 8) this yields base p, index i, offset 8. The constant is looked for only as
    // the second operand of the inner sum; otherwise the whole sum becomes the index.
    if (y && y->opcode == IR_OP_ADD) {
        ir_node *k = ir_node_operand(y, 1);
        if (k && k->opcode == IR_OP_CONSTANT) {
            *index = ir_node_operand(y, 0);
            *offset = ir_constant_element(k, 0);
            return 1;
        }
    }
    if (y && y->opcode == IR_OP_SWIZZLE) {
        ir_node *inner = ir_node_operand(y, 0);
        uint32_t lane = y->payload.lanes[0];
        // The lane test keeps the element read inside the constant, as a swizzle may name a lane
        // its source does not have.
        if (inner && inner->opcode == IR_OP_CONSTANT && lane < ir_type_lanes(inner->type)) {
            *offset = ir_constant_element(inner, lane);
            return 1;
        }
        ir_node *s = inner && inner->opcode == IR_OP_ADD ? ir_node_operand(inner, 0) : nullptr;
        ir_node *k = inner && inner->opcode == IR_OP_ADD ? ir_node_operand(inner, 1) : nullptr;
        ir_node *one = s && s->opcode == IR_OP_SWIZZLE ? ir_node_operand(s, 0) : nullptr;
        // Recognises one lane of a vector sum of a spread scalar and a constant vector. With i
        // spread over four lanes plus {0, 4, 8, 12} and lane 2 selected, the index is i and the
        // offset 8, so accesses using different lanes of the sum still share an index.
        if (one && ir_type_lanes(one->type) == 1 && k && k->opcode == IR_OP_CONSTANT &&
            lane < ir_type_lanes(k->type)) {
            *index = one;
            *offset = ir_constant_element(k, lane);
            return 1;
        }
    }
    *index = y;
    return 1;
}

// The answer is not symmetric: reads_pass and the final test on the kind of base look at y only,
// so the order of the pair matters. Callers pass the node that stays as x and the candidate to be
// moved or crossed as y.
int32_t ls_merge_may_reorder(ir_node *x, ir_node *xb, ir_node *xi, ir_node *y, ir_node *yb, ir_node *yi,
                             int32_t reads_pass)
{
    if (ir_op_reads_memory(y) && reads_pass)
        return 1;
    if (!ir_op_reads_memory(x) || !ir_op_reads_memory(y))
        return ir_op_writes_memory(x);
    if (xb && xb == yb && xi == yi)
        return 1;
    if (!yb || yi)
        return 0;
    return yb->opcode == IR_OP_ADDR_OF || yb->opcode == IR_OP_BUFFER_OF || yb->opcode == IR_OP_ALLOCA;
}

namespace {

// Looks at direct edges only. A dependency through a third node is not found here, so callers have
// to test the nodes in between themselves.
int32_t depends_on(const ir_node *later, const ir_node *earlier)
{
    for (ir_edge *e = later->deps; e; e = e->next_in)
        if (ir_edge_source_node(e) == earlier)
            return 1;
    return 0;
}

} // namespace

// One refusal among the records is enough to stop the crossing. A node whose address cannot be
// decomposed is refused outright, because nothing is known about where it reads.
int32_t ls_merge_can_cross(ls_access *const *records, uint32_t count, ir_node *node, int32_t reads_pass)
{
    ir_node *base, *index;
    uint64_t offset;
    if (!ls_merge_decompose(node, &base, &index, &offset))
        return 0;
    for (uint32_t i = 0; i < count; ++i)
        if (depends_on(node, records[i]->node) ||
            !ls_merge_may_reorder(records[i]->node, records[i]->base, records[i]->index, node, base, index,
                                  reads_pass))
            return 0;
    return 1;
}

namespace {

// Chooses the wide type, first trying a vector of the members' common type and then falling back
// to bytes. Two 32-bit floats at offsets 0 and 4 give a span of 8 and a two-lane float vector. A
// 32-bit integer at 0 with a 16-bit one at 4 gives a span of 6, loaded as three 16-bit lanes and
// viewed as six bytes. A result of 0 means that no type fits, not that memory ran out.
int32_t ls_merge_plan(ls_access **group, uint32_t count, ls_plan *plan)
{
    uint64_t b = UINT64_MAX, c = 0;
    ls_access *at_b = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t end = group[i]->offset + access_bytes(group[i]->node);
        // An end below its start means the offset wrapped around 64 bits, and the span computed
        // from it would be meaningless.
        if (end < group[i]->offset)
            return 0;
        if (group[i]->offset < b) {
            b = group[i]->offset;
            at_b = group[i];
        }
        if (end > c)
            c = end;
    }
    ir_node *first = group[0]->node;
    plan->b = b;
    plan->c = c;
    // The address and e both come from the member with the lowest offset, because the wide access
    // starts exactly there. A zero payload word is replaced by that member's own size.
    plan->address = ir_node_operand(at_b->node, 0);
    uint32_t word = at_b->node->opcode == IR_OP_LD_UNIFORM ? 0 : at_b->node->payload.u32[0];
    plan->e = word ? word : access_bytes(at_b->node);
    uint64_t s = c - b;
    ir_type t = access_type(first);
    plan->typed = 0;
    if (ir_type_kind(t) != IR_KIND_POINTER && plan->e) {
        int32_t same = 1;
        // Whole types are compared, lane count included, so a scalar next to a vector of the same
        // element type goes the byte way.
        for (uint32_t i = 0; i < count && same; ++i)
            same = access_type(group[i]->node) == t && (group[i]->offset - b) % plan->e == 0;
        uint32_t m = ir_type_size_class(t), bytes = ir_size_class_bytes(m);
        if (same && s % bytes == 0) {
            int32_t typed = m >= IR_SIZE_32 || (m == IR_SIZE_16 && s / 2 != 5 && s / 2 != 7) ||
                            (m == IR_SIZE_8 && (s == 1 || s == 2 || s == 3 || s == 4 || s == 8 || s == 16));
            uint64_t lanes = s / bytes;
            if (typed && lanes >= 1 && lanes <= ir_size_class_max_lanes(m)) {
                plan->typed = 1;
                plan->l = plan->v = ir_type_with_lanes(t, (uint32_t)lanes);
                return 1;
            }
        }
    }
    if (s < 1 || s > 16)
        return 0;
    if (s == 1 || s == 2 || s == 3 || s == 4 || s == 8 || s == 16) {
        plan->l = plan->v = ir_type_make(IR_KIND_INT, IR_SIZE_8, (uint32_t)s);
        return 1;
    }
    if (s == 6 || s == 12) {
        plan->l = ir_type_make(IR_KIND_INT, IR_SIZE_16, (uint32_t)s / 2);
        plan->v = ir_type_make(IR_KIND_INT, IR_SIZE_8, (uint32_t)s);
        return 1;
    }
    return 0;
}

// Cuts the lanes of t out of value, beginning at lane from. When that is the entire value in the
// same type, no swizzle is made.
ir_node *lanes_of(ls_state *s, ir_node *value, ir_type t, uint32_t from)
{
    uint32_t n = ir_type_lanes(t);
    if (n == ir_type_lanes(value->type) && from == 0 && t == value->type)
        return value;
    uint8_t map[16];
    ir_swizzle_init(map);
    for (uint32_t k = 0; k < n && k < 16; ++k)
        map[k] = (uint8_t)(from + k);
    uint64_t lo, hi;
    pass_pack_lane_map(t, map, &lo, &hi);
    return ir_new_swizzle(s->c, s->block, t, lo, hi, value);
}

int32_t in_group(ls_access **group, uint32_t count, const ir_node *n)
{
    for (uint32_t i = 0; i < count; ++i)
        if (group[i]->node == n)
            return 1;
    return 0;
}

// The wide access takes over the group's ordering edges to the outside;
// edges among the members go with them.
int32_t take_edges(ls_access **group, uint32_t count, ir_node *wide)
{
    ir_function *f = wide->block->function;
    // The members' edge lists are the source here, so this must run before any member is deleted.
    // A lost edge would let the wide access drift past something a member was ordered against.
    for (uint32_t i = 0; i < count; ++i)
        for (ir_edge *e = group[i]->node->deps; e; e = e->next_in) {
            ir_node *y = ir_edge_source_node(e);
            if (y != wide && !in_group(group, count, y) && !ir_node_add_dependency(f, y, wide))
                return 0;
        }
    for (uint32_t i = 0; i < count; ++i)
        for (ir_edge *e = group[i]->node->dependents; e; e = e->next_out) {
            ir_node *z = ir_edge_target_node(e);
            if (z != wide && !in_group(group, count, z) && !ir_node_add_dependency(f, wide, z))
                return 0;
        }
    return 1;
}

// Gives the wide load, or none when memory ran out.
ir_node *ls_merge_loads(ls_state *s, ls_access **group, uint32_t count, const ls_plan &plan)
{
    ir_node *first = group[0]->node;
    ir_context *c = s->c;
    ir_node *wide;
    if (first->opcode == IR_OP_LD_UNIFORM) {
        ir_node *base = group[0]->base;
        // The new offset constant keeps the size class of the old offset operand.
        ir_node *k = ir_new_int_splat(c, s->block, plan.b, 1, ir_type_size_class(ir_node_operand(first, 1)->type));
        wide = k ? ir_new_op2(c, s->block, IR_OP_LD_UNIFORM, plan.l, base, k) : nullptr;
    } else {
        wide = ir_new_mem_op1(c, s->block, IR_OP_LOAD, plan.l, plan.e, plan.address);
    }
    if (!wide)
        return nullptr;
    // If the first member was an ordered node, the wide load has to be one too, or it would be
    // free to move where that member was not.
    if (ir_node_is_ordered(first))
        ir_node_pin(wide, s->block);
    if (!take_edges(group, count, wide))
        return nullptr;
    ir_node *view = plan.l == plan.v ? wide : ir_new_op1(c, s->block, IR_OP_BITCAST, plan.v, wide);
    if (!view)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        ir_node *x = group[i]->node;
        uint32_t start = (uint32_t)(group[i]->offset - plan.b);
        ir_node *r;
        if (plan.typed) {
            // Byte distance becomes a lane number: with b at 16 and 32-bit elements, a load at
            // offset 24 starts at byte 8 and so reads lane 2.
            r = lanes_of(s, view, x->type, start / ir_size_class_bytes(ir_type_size_class(plan.v)));
        } else {
            // In the byte view the load's bytes are cut out first and only then cast back to its
            // own type, so members of different types can share one wide load.
            r = lanes_of(s, view, ir_type_make(IR_KIND_INT, IR_SIZE_8, access_bytes(x)), start);
            if (r && r->type != x->type)
                r = ir_new_op1(c, s->block, IR_OP_BITCAST, x->type, r);
        }
        if (!r)
            return nullptr;
        // Uses must move to the new value before the old load is deleted.
        ir_node_replace_uses(x, r);
        // Before the first user: the view chain and the wide load follow.
        ir_node_order_before_users(r);
        ir_node_delete(x);
    }
    return wide;
}

int32_t ls_merge_has_hole(ls_access **group, uint32_t count, uint64_t b)
{
    // Covered bytes from b must be one run: at most 16 of them.
    uint32_t covered = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t from = group[i]->offset - b, bytes = access_bytes(group[i]->node);
        for (uint64_t k = from; k < from + bytes && k < 32; ++k)
            covered |= 1u << k;
    }
    // A mask of the form 2^n - 1 has no bit in common with itself plus one. Four-byte stores at 0
    // and 8 give 0xF0F, and 0xF0F & 0xF10 is 0xF00, which reports the gap. Loads may read over
    // such a gap, but a wide store would write bytes that no member stored.
    return (covered & (covered + 1)) != 0;
}

// Gives the wide store, or none when memory ran out.
ir_node *ls_merge_stores(ls_state *s, ls_access **group, uint32_t count, const ls_plan &plan)
{
    ir_context *c = s->c;
    ir_node *parts[16];
    uint8_t map[16];
    ir_swizzle_init(map);
    uint32_t elem = ir_size_class_bytes(ir_type_size_class(plan.v));
    for (uint32_t i = 0; i < count; ++i) {
        ir_node *x = group[i]->node, *v = ir_node_operand(x, 1);
        uint32_t k, start;
        if (plan.typed) {
            k = ir_type_lanes(v->type);
            start = (uint32_t)(group[i]->offset - plan.b) / elem;
        } else {
            k = access_bytes(x);
            start = (uint32_t)(group[i]->offset - plan.b);
            ir_type bytes = ir_type_make(IR_KIND_INT, IR_SIZE_8, k);
            if (v->type != bytes)
                v = ir_new_op1(c, s->block, IR_OP_BITCAST, bytes, v);
            if (!v)
                return nullptr;
        }
        uint8_t lanes[16];
        ir_swizzle_init(lanes);
        for (uint32_t j = 0; j < k && start + j < 16; ++j) {
            lanes[start + j] = (uint8_t)j;
            // The group is in program order, so where two stores cover the same lane the later one
            // overwrites the map entry and its value is the one kept. Two floats side by side give
            // the map 0, 1.
            map[start + j] = (uint8_t)i;
        }
        uint64_t lo, hi;
        pass_pack_lane_map(plan.v, lanes, &lo, &hi);
        parts[i] = ir_new_swizzle(c, s->block, plan.v, lo, hi, v);
        if (!parts[i])
            return nullptr;
    }
    uint64_t lo, hi;
    pass_pack_lane_map(plan.v, map, &lo, &hi);
    ir_node *value = ir_new_vector_combine(c, s->block, plan.v, lo, hi, count, parts);
    if (value && plan.l != plan.v)
        value = ir_new_op1(c, s->block, IR_OP_BITCAST, plan.l, value);
    // A store's own type is void or the stored value's.
    ir_type own = group[0]->node->type == IR_TYPE_VOID ? IR_TYPE_VOID : plan.l;
    ir_node *wide = value ? ir_new_mem_op2(c, s->block, IR_OP_STORE, own, plan.e, plan.address, value) : nullptr;
    if (!wide)
        return nullptr;
    ir_node_pin(wide, s->block);
    if (!take_edges(group, count, wide))
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        ir_node_delete(group[i]->node);
    return wide;
}

int32_t is_chain_node(const ir_node *n)
{
    return ir_node_is_ordered(n) || n->opcode == IR_OP_LOAD || n->opcode == IR_OP_LD_UNIFORM;
}

// ---- the memory chain ----

void chain_unlink(ls_state *s, ls_cell *cell)
{
    (cell->prev ? cell->prev->next : s->first) = cell->next;
    (cell->next ? cell->next->prev : s->last) = cell->prev;
    cell->prev = cell->next = nullptr;
    s->stale = 1;
}

void chain_insert_before(ls_state *s, ls_cell *anchor, ls_cell *cell)
{
    cell->next = anchor;
    cell->prev = anchor->prev;
    (anchor->prev ? anchor->prev->next : s->first) = cell;
    anchor->prev = cell;
    s->stale = 1;
}

void chain_insert_after(ls_state *s, ls_cell *anchor, ls_cell *cell)
{
    cell->prev = anchor;
    cell->next = anchor->next;
    (anchor->next ? anchor->next->prev : s->last) = cell;
    anchor->next = cell;
    s->stale = 1;
}

void chain_recount(ls_state *s)
{
    int32_t k = 0;
    // Counting from the end matches the numbering run_block gives the first time, so the
    // comparison used for sorting holds for both.
    for (ls_cell *cell = s->last; cell; cell = cell->prev)
        cell->position = k++;
    s->stale = 0;
}

// Program order: the larger position comes first.
int32_t sort_by_position(const void *a, const void *b)
{
    const ls_access *x = *(ls_access *const *)a, *y = *(ls_access *const *)b;
    return x->cell->position < y->cell->position ? 1 : x->cell->position > y->cell->position ? -1 : 0;
}

// The group, a run of the chain ending at `group[count - 1]`, moves down
// past the nodes after it while each may pass all of its accesses.
void move_down(ls_state *s, ls_access **group, uint32_t count, const ls_access *g)
{
    ls_cell *run = group[0]->cell, *h = group[count - 1]->cell;
    // Instead of moving the group, each following node is taken out and put before the group's
    // first cell, which keeps the crossed nodes in their own order: A B X Y G becomes X Y A B G.
    // When a node blocks the way, the moves made so far stay.
    for (ls_cell *z = h->next; z && z != g->cell; z = h->next) {
        if (z->node->opcode != IR_OP_UNDEF && !ls_merge_can_cross(group, count, z->node, 0))
            return;
        chain_unlink(s, z);
        chain_insert_before(s, run, z);
    }
}

// g's access moves up to stand right after the group's last access when
// nothing between orders against it.
int32_t move_up(ls_state *s, ls_access **group, uint32_t count, ls_access *g)
{
    ls_cell *h = group[count - 1]->cell;
    ls_cell *cell = h;
    for (; cell && cell != g->cell; cell = cell->next) {
        ir_node *n = cell->node, *base, *index;
        uint64_t offset;
        if (n->opcode == IR_OP_UNDEF)
            continue;
        // The candidate must be able to pass every node from the group's last access up to its own
        // place, and must not depend directly on one of them.
        if (!ls_merge_decompose(n, &base, &index, &offset) || depends_on(g->node, n) ||
            !ls_merge_may_reorder(n, base, index, g->node, g->base, g->index, 1))
            return 0;
    }
    // An empty cell means the walk ran off the chain without meeting g. The whole group is checked
    // as well, since the walk above covered only its last member.
    if (!cell || !ls_merge_can_cross(group, count, g->node, 1))
        return 0;
    if (h->next != g->cell) {
        chain_unlink(s, g->cell);
        chain_insert_after(s, h, g->cell);
    }
    return 1;
}

// One gathering over `live` (program order): the group starts with the
// first record; each later record joins when it follows the group in the
// chain or can be brought next to it.
uint32_t gather(ls_state *s, ls_access **live, uint32_t count, ls_access **group)
{
    uint32_t m = 0;
    group[m++] = live[0];
    int32_t only_up = 0;
    for (uint32_t i = 1; i < count; ++i) {
        ls_access *g = live[i];
        int32_t joins;
        if (only_up) {
            joins = move_up(s, group, m, g);
        } else {
            if (group[m - 1]->cell->next != g->cell)
                move_down(s, group, m, g);
            if (group[m - 1]->cell->next == g->cell) {
                joins = ls_merge_can_cross(group, m, g->node, 1);
            } else {
                // Once a node has stopped the group it would also stop a larger one, as all
                // members must be able to cross it. From here on, candidates can only come up to
                // the group.
                only_up = 1;
                joins = move_up(s, group, m, g);
            }
        }
        if (joins)
            group[m++] = g;
    }
    return m;
}

// The group around the window's head offset: gatherings that hold no
// access at that offset are set aside for later windows and the rest is
// gathered again.
uint32_t ls_merge_group(ls_state *s, ls_access **window, uint32_t count, uint64_t head_offset, ls_access **group)
{
    ls_access *live[16];
    uint32_t live_count = count;
    memcpy(live, window, sizeof(ls_access *) * count);
    for (;;) {
        if (live_count == 1) {
            group[0] = live[0];
            return 1;
        }
        // The previous gathering may have moved cells, and sorting by old positions would give a
        // wrong program order.
        if (s->stale)
            chain_recount(s);
        qsort(live, live_count, sizeof(ls_access *), sort_by_position);
        uint32_t m = gather(s, live, live_count, group);
        int32_t holds_head = 0;
        for (uint32_t i = 0; i < m && !holds_head; ++i)
            holds_head = group[i]->offset == head_offset;
        if (holds_head)
            return m;
        uint32_t kept = 0;
        for (uint32_t i = 0; i < live_count; ++i) {
            int32_t aside = 0;
            for (uint32_t k = 0; k < m && !aside; ++k)
                aside = group[k] == live[i];
            if (!aside)
                live[kept++] = live[i];
        }
        live_count = kept;
    }
}

struct ls_list {
    ls_access *head;
};

void list_unlink(ls_list *list, ls_access *a)
{
    (a->prev ? a->prev->next : list->head) = a->next;
    if (a->next)
        a->next->prev = a->prev;
    a->prev = a->next = nullptr;
}

// The wide access takes the chain place of the first access it replaces.
int32_t chain_replace(ls_state *s, ls_access **group, uint32_t count, ir_node *wide)
{
    ls_cell *cell = (ls_cell *)pool_alloc(s->pool, sizeof(ls_cell));
    if (!cell)
        return 0;
    memset(cell, 0, sizeof(*cell));
    cell->node = wide;
    chain_insert_before(s, group[0]->cell, cell);
    for (uint32_t i = 0; i < count; ++i)
        chain_unlink(s, group[i]->cell);
    return 1;
}

// Each round unlinks at least one record, so the list runs empty. Records that were in the window
// but not in the group stay for a later window.
int32_t merge_list(ls_state *s, ls_list *list, int32_t loads)
{
    ls_access *window[16], *group[16];
    while (list->head) {
        ls_access *n = list->head;
        uint32_t count = 0;
        for (ls_access *r = n; r && count < 16; r = r->next) {
            uint32_t bytes = access_bytes(r->node);
            // Index nodes compare as pointers: a merged load may have
            // been one and is gone.
            if (r->index != n->index || r->offset < n->offset || bytes > 16 ||
                r->offset - n->offset > 16 - bytes)
                break;
            window[count++] = r;
        }
        // An access wider than a register stays alone.
        if (count == 0 || (count == 1 && loads)) {
            list_unlink(list, n);
            continue;
        }
        // The window shrinks from its far end until the span can be served and, for stores, has no
        // gap. A 4-byte load at 0 and a 1-byte load at 4 span 5 bytes, so the second is left for a
        // later window.
        for (;;) {
            ls_access *last = window[count - 1];
            uint64_t span = last->offset + access_bytes(last->node) - n->offset;
            int32_t bad = span == 5 || span == 7 || span == 9 || span == 11 || span == 13 || span == 14 ||
                          span == 15;
            if (!loads && !bad)
                bad = ls_merge_has_hole(window, count, n->offset);
            if (!bad || count <= 1)
                break;
            --count;
        }
        uint32_t size = ls_merge_group(s, window, count, n->offset, group);
        // Plans that fail drop the group's first access and try again.
        uint32_t from = 0;
        ls_plan plan;
        while (size - from > 1) {
            if (ls_merge_plan(group + from, size - from, &plan) &&
                (loads || !ls_merge_has_hole(group + from, size - from, plan.b)))
                break;
            ++from;
        }
        if (size - from > 1) {
            ir_node *wide = loads ? ls_merge_loads(s, group + from, size - from, plan)
                                  : ls_merge_stores(s, group + from, size - from, plan);
            if (!wide || !chain_replace(s, group + from, size - from, wide))
                return 0;
        }
        // Members dropped while planning leave the list too and remain as separate accesses. Only
        // the records are touched here, as the nodes of merged members are already deleted.
        for (uint32_t i = 0; i < size; ++i)
            list_unlink(list, group[i]);
    }
    return 1;
}

// Sorted by index node id (none first) and offset; a record equal to the
// head goes right after it.
void insert_sorted(ls_list *list, ls_access *a)
{
    ls_access *head = list->head;
    int64_t ka = index_key(a);
    ls_access *before = nullptr;
    // Keeping the head in place matters because the list is filled backwards through the block;
    // elsewhere in the list a record goes in front of its equals.
    if (head && index_key(head) == ka && head->offset == a->offset) {
        before = head->next;
        a->prev = head;
    } else {
        ls_access *prev = nullptr;
        before = head;
        while (before && (index_key(before) < ka || (index_key(before) == ka && before->offset < a->offset))) {
            prev = before;
            before = before->next;
        }
        a->prev = prev;
    }
    a->next = before;
    (a->prev ? a->prev->next : list->head) = a;
    if (before)
        before->prev = a;
}

int32_t run_block(ls_state *s, int32_t split_uniform, int32_t guard_thread_local)
{
    ir_block *b = s->block;
    s->first = s->last = nullptr;
    s->stale = 0;
    uint32_t count = 0;
    for (ir_node *n = b->first; n; n = n->next) {
        if (!is_chain_node(n))
            continue;
        ls_cell *cell = (ls_cell *)pool_alloc(s->pool, sizeof(ls_cell));
        if (!cell)
            return 0;
        memset(cell, 0, sizeof(*cell));
        cell->node = n;
        cell->prev = s->last;
        (s->last ? s->last->next : s->first) = cell;
        s->last = cell;
        ++count;
    }
    if (count < 2)
        return 1;
    ptr_map loads, stores;
    ptr_map_init(&loads, s->pool, ptr_map_pool_alloc, nullptr);
    ptr_map_init(&stores, s->pool, ptr_map_pool_alloc, nullptr);
    int32_t position = 0;
    for (ls_cell *cell = s->last; cell; cell = cell->prev) {
        cell->position = position++;
        ir_node *n = cell->node;
        int32_t is_load = n->opcode == IR_OP_LOAD || n->opcode == IR_OP_LD_UNIFORM;
        if (!is_load && n->opcode != IR_OP_STORE)
            continue;
        ir_node *a = ir_node_operand(n, 0);
        uint32_t space = a ? ir_type_address_space(a->type) : 0;
        // Accesses skipped here get no record and are never merged, but they stay in the chain and
        // can still block a move.
        if (!a || (guard_thread_local && space == IR_SPACE_THREAD_LOCAL) || (split_uniform && space == IR_SPACE_UNIFORM))
            continue;
        ls_access *r = (ls_access *)pool_alloc(s->pool, sizeof(ls_access));
        if (!r)
            return 0;
        memset(r, 0, sizeof(*r));
        r->node = n;
        r->cell = cell;
        if (!ls_merge_decompose(n, &r->base, &r->index, &r->offset) || !r->base)
            continue;
        ptr_map *lists = is_load ? &loads : &stores;
        void *found = nullptr;
        ls_list *list = ptr_map_find(lists, r->base, &found) ? (ls_list *)found : nullptr;
        if (!list) {
            list = (ls_list *)pool_alloc(s->pool, sizeof(ls_list));
            if (!list || !ptr_map_insert(lists, r->base, list))
                return 0;
            // The head must be cleared before insert_sorted reads it.
            list->head = nullptr;
        }
        insert_sorted(list, r);
    }
    // Both kinds share one chain, so the stores are tested against the wide loads made in the
    // first pass.
    for (int32_t pass = 0; pass < 2; ++pass) {
        ptr_map *lists = pass == 0 ? &loads : &stores;
        ptr_map_iter it;
        ptr_map_iter_init(&it, lists);
        void *value;
        for (const void *key = ptr_map_iter_next(&it, &value); key; key = ptr_map_iter_next(&it, &value))
            if (!merge_list(s, (ls_list *)value, pass == 0))
                return 0;
    }
    return 1;
}

} // namespace

// Gives 0 only when a step failed, in which case merges already made stay in the function. A
// result of 1 does not tell whether anything changed.
int32_t ls_merge_run(ir_context *c, mem_pool *pool, ir_function *f)
{
    ls_state s = {};
    s.c = c;
    s.pool = pool;
    // Only the presence of the variable counts, whatever its value.
    int32_t split_uniform = getenv("SPLIT_UNIFORM_LOADS") != nullptr;
    int32_t guard = c->backend != IR_BACKEND_CL && c->target && hw_has_issue(ir_target_hw_id(c->target), 1);
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b)) {
        s.block = b;
        if (!run_block(&s, split_uniform, guard))
            return 0;
    }
    return 1;
}

int32_t ls_merge(pass_context *pass)
{
    return ls_merge_run(pass->context, pass->pool, pass->function);
}
