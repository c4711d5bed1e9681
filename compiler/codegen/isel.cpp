#include "codegen/isel.h"

#include <cstdlib>
#include <cstring>

#include "support/mem_pool.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_lanes.h"
#include "codegen/hw_opcodes.h"
#include "codegen/cg_prepare.h"
#include "ir/ir.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "ir/ir_type.h"

namespace {

enum {
    OP_JUMP = 770,
    OP_BRD = 773,
    OP_BRND = 774,
    OP_WRITEOUT = 775,
    OP_END = 776,
    OP_IADD = 64,
    SUB_KIND_CALL = 2,
    ISSUE_GRDESC_MOVE = 0,
    PRIORITY_FLOOR = -2000000000,
    FAR_DISTANCE = -999,
    // A refused instruction becomes a move and its node is selected once
    // more with a fresh instruction; a fresh one refused again would repeat
    // without end.
    RESELECT_LIMIT = 2
};

ir_node *op(const ir_node *n, uint32_t i)
{
    return i < ir_node_operand_count(n) ? ir_node_operand(n, i) : nullptr;
}

uint32_t size_of(const ir_node *n)
{
    return ir_type_size_class(n->type);
}

bool is_float(const ir_node *n)
{
    return ir_type_kind(n->type) == IR_KIND_FLOAT;
}

node_annot *annot(isel_context *ctx, ir_node *n)
{
    node_annot *a = node_annot_of(n);
    if (!a) {
        a = node_annot_attach(ctx->pool, n);
        if (a) {
            a->flags = (uint16_t)(ANNOT_INITIALISED | (0xFFu << ANNOT_REGISTER_SHIFT));
            a->users_left = a->users_total = 1;
            a->height = (int32_t)op_costs_instruction(n);
        }
    }
    return a;
}

ptr_set *block_ready(ir_block *b)
{
    return (ptr_set *)cg_block_of(b)->ready_set;
}

ir_block *placement_of(isel_context *ctx, ir_node *n)
{
    const node_annot *a = node_annot_of(n);
    return a && a->walk_run == ctx->walker.run_id ? a->walk_place : nullptr;
}

// Every placed node has its annotation: the walker made it before.
int32_t set_placement(isel_context *ctx, ir_node *n, ir_block *p)
{
    node_annot *a = node_annot_of(n);
    if (!a)
        return 0;
    a->walk_run = ctx->walker.run_id;
    a->walk_place = p;
    return 1;
}

// ---- the walker's ready order ----

// Every ready node has its annotation: the walker made it before.
bool ready_has(const isel_walker &w, const ir_node *n)
{
    return node_annot_of(n)->walk_ready == w.run_id;
}

void ready_drop(isel_walker &w, ir_node *n)
{
    if (ptr_set_remove(&w.ready, n))
        node_annot_of(n)->walk_ready = 0;
}

int32_t list_push(mem_pool *pool, isel_node_list *l, ir_node *n)
{
    if (l->count == l->capacity) {
        uint32_t capacity = l->capacity ? 2 * l->capacity : 64;
        // Only the first `count` items are ever read.
        ir_node **items = (ir_node **)pool_alloc_uninit(pool, sizeof(ir_node *) * capacity);
        if (!items)
            return 0;
        if (l->count)
            memcpy(items, l->items, sizeof(ir_node *) * l->count);
        l->items = items;
        l->capacity = capacity;
    }
    l->items[l->count++] = n;
    return 1;
}

// Whether `a` is picked before `b`: the higher priority, then the earlier
// in the ready set.
bool walk_before(const isel_walk_entry &a, const isel_walk_entry &b)
{
    return a.priority > b.priority || (a.priority == b.priority && a.seq < b.seq);
}

int32_t walk_push(isel_walker &w, ir_node *n)
{
    if (w.heap_count == w.heap_capacity) {
        uint32_t capacity = w.heap_capacity ? 2 * w.heap_capacity : 256;
        // Only the first `heap_count` entries are ever read.
        isel_walk_entry *heap = (isel_walk_entry *)pool_alloc_uninit(w.pool, sizeof(isel_walk_entry) * capacity);
        if (!heap)
            return 0;
        if (w.heap_count)
            memcpy(heap, w.heap, sizeof(isel_walk_entry) * w.heap_count);
        w.heap = heap;
        w.heap_capacity = capacity;
    }
    node_annot *a = node_annot_of(n);
    a->walk_stamp = ++w.next_stamp;
    isel_walk_entry e = {isel_priority(n), a->walk_seq, a->walk_stamp, n};
    uint32_t i = w.heap_count++;
    while (i > 0) {
        uint32_t parent = (i - 1) / 2;
        if (!walk_before(e, w.heap[parent]))
            break;
        w.heap[i] = w.heap[parent];
        i = parent;
    }
    w.heap[i] = e;
    return 1;
}

void walk_pop(isel_walker &w)
{
    isel_walk_entry last = w.heap[--w.heap_count];
    uint32_t i = 0;
    for (;;) {
        uint32_t child = 2 * i + 1;
        if (child >= w.heap_count)
            break;
        if (child + 1 < w.heap_count && walk_before(w.heap[child + 1], w.heap[child]))
            ++child;
        if (!walk_before(w.heap[child], last))
            break;
        w.heap[i] = w.heap[child];
        i = child;
    }
    if (w.heap_count)
        w.heap[i] = last;
}

// A node whose priority may have changed gets a fresh entry if ready.
int32_t walk_refresh(isel_context *ctx, ir_node *n)
{
    isel_walker &w = ctx->walker;
    return ready_has(w, n) ? walk_push(w, n) : 1;
}

int32_t walk_insert(isel_context *ctx, ir_node *n)
{
    isel_walker &w = ctx->walker;
    node_annot *a = node_annot_of(n);
    // A member keeps its place in the set's order: only a newcomer goes in.
    if (!ready_has(w, n)) {
        if (!ptr_set_insert(&w.ready, n))
            return 0;
        a->walk_ready = w.run_id;
        a->walk_seq = ++w.next_seq;
    }
    if (!list_push(w.pool, &w.unreleased, n) || (a->pending == 0 && !list_push(w.pool, &w.maybe_idle, n)))
        return 0;
    return walk_push(w, n);
}

void release_pipeline_register(node_annot *a)
{
    uint32_t reg = (a->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT;
    if ((a->flags & ANNOT_FIXED_REGISTER) && (reg == REG_PIPELINE_0 || reg == REG_PIPELINE_1)) {
        a->flags &= (uint16_t)~(ANNOT_FIXED_REGISTER | ANNOT_REGISTER_MASK);
        memset(a->lane_map, 255, sizeof a->lane_map);
    }
}

bool is_modifier(const ir_node *n)
{
    return ir_op_is_folded_modifier(n->opcode) != 0;
}

bool is_narrowing(uint32_t op)
{
    return op == IR_OP_BTRUNC || op == IR_OP_FPTRUNC || op == IR_OP_ITRUNC || op == IR_OP_ITRUNC_KEEPHI ||
           op == IR_OP_ITRUNC_SSAT || op == IR_OP_ITRUNC_USAT;
}

uint32_t clamp_code(uint32_t op)
{
    switch (op) {
    case IR_OP_FCLAMP_0_INF:
        return 1;
    case IR_OP_FCLAMP_M1_1:
        return 2;
    case IR_OP_FCLAMP_0_1:
        return 3;
    default:
        return 0;
    }
}

// The combined clamp, or 0 when the two cannot combine (codes 1 and 2).
uint32_t combine_clamp(uint32_t current, uint32_t code)
{
    if (current == 0 || current == code)
        return code;
    if (current == 3 || code == 3)
        return 3;
    return 0;
}

uint32_t rounding_bit(uint32_t mode)
{
    static const uint32_t BITS[4] = {0x80, 0x40, 0x20, 0x10};
    return mode < 4 ? BITS[mode] : 0;
}

uint32_t narrowing_code(uint32_t op)
{
    switch (op) {
    case IR_OP_ITRUNC_SSAT:
        return 12;
    case IR_OP_ITRUNC_USAT:
        return 13;
    case IR_OP_ITRUNC_KEEPHI:
        return 15;
    default:
        return 14;
    }
}

bool single(isel_context *ctx, ir_node *n)
{
    node_annot *a = annot(ctx, n);
    return a && (uint32_t)a->pending + a->users_left == 1 && a->users_total == 1;
}

void identity_lanes(swizzle_mask *m, uint32_t n)
{
    swizzle_fill_unused(m);
    for (uint32_t i = 0; i < n && i < 16; ++i)
        m->lanes[i] = (uint8_t)i;
}

// Required destination capabilities for `mods` at size `dest_size` of a
// node of size class `own`.
uint32_t needed_caps(uint32_t mods, uint32_t dest_size, uint32_t own)
{
    uint32_t extra = (mods & 0xE0) ? 0x1000 : 0x800;
    if (dest_size == own) {
        if (mods == 0)
            return 0;
        if (mods & 8)
            return 11;
        return extra;
    }
    if (mods & 8)
        return 11;
    return 4 + (mods ? extra : 0);
}

bool swizzle_aligned_groups(swizzle_mask m, uint32_t log2)
{
    return ir_swizzle_is_aligned_groups(m.lanes, log2) != 0;
}

int32_t note_use(isel_context *ctx, ir_node *n, ir_block *b, int32_t d, int32_t o, uint32_t mode)
{
    node_annot *a = annot(ctx, n);
    if (!a)
        return 0;
    if (d != -1) {
        if (d + o > a->max_dist) {
            a->max_dist = d + o;
            if (!walk_refresh(ctx, n))
                return 0;
        }
        if (d < a->min_dist)
            a->min_dist = d;
    }
    a->pending += 1;
    if (a->users_left)
        a->users_left -= 1;
    ir_block *placed = placement_of(ctx, n);
    if (mode != 1) {
        ir_block *p = placed ? ir_block_common_dominator(placed, b) : b;
        if (!p)
            p = b;
        if (p != placed && !set_placement(ctx, n, p))
            return 0;
        placed = p;
    }
    if (n->opcode == IR_OP_PHI || n->opcode == IR_OP_PREALLOCATED_DEF)
        return 1;
    if (a->users_left == 0) {
        if (!placed)
            placed = ctx->walker.current_block ? ctx->walker.current_block : b;
        if (placed == ctx->walker.current_block)
            return walk_insert(ctx, n);
        return ptr_set_insert(block_ready(placed), n);
    }
    return 1;
}

ir_node *walker_pick_scan(isel_context *ctx)
{
    ptr_set_iter it;
    ptr_set_iter_init(&it, &ctx->walker.ready);
    ir_node *best = nullptr;
    int32_t best_priority = PRIORITY_FLOOR;
    ir_node *drop[64];
    uint32_t dropped = 0;
    for (const void *item = ptr_set_iter_next(&it); item; item = ptr_set_iter_next(&it)) {
        ir_node *n = (ir_node *)item;
        node_annot *a = annot(ctx, n);
        release_pipeline_register(a);
        if (a->pending == 0) {
            if (dropped < 64)
                drop[dropped++] = n;
            continue;
        }
        int32_t p = isel_priority(n);
        if (!best || p > best_priority) {
            best = n;
            best_priority = p;
        }
    }
    for (uint32_t i = 0; i < dropped; ++i)
        ready_drop(ctx->walker, drop[i]);
    if (best) {
        ready_drop(ctx->walker, best);
        ctx->walker.current_node = best;
    }
    return best;
}

// The ready set's valid head of the heap, removed from the heap, or null
// with `failed` set when the heap cannot grow.
ir_node *walk_head(isel_walker &w, bool *failed)
{
    while (w.heap_count) {
        isel_walk_entry top = w.heap[0];
        walk_pop(w);
        node_annot *a = node_annot_of(top.node);
        if (a->walk_stamp != top.stamp || !ready_has(w, top.node))
            continue;
        if (top.priority != isel_priority(top.node)) {
            if (!walk_push(w, top.node)) {
                *failed = true;
                return nullptr;
            }
            continue;
        }
        return top.node;
    }
    return nullptr;
}

// The distinct ready nodes with nothing pending, up to 64, from the list of
// those that may be; false when there are more.
bool collect_idle(isel_walker &w, ir_node *idle[64], uint32_t *count)
{
    uint32_t kept = 0;
    bool overflow = false;
    *count = 0;
    for (uint32_t i = 0; i < w.maybe_idle.count; ++i) {
        ir_node *n = w.maybe_idle.items[i];
        if (node_annot_of(n)->pending != 0 || !ready_has(w, n))
            continue;
        w.maybe_idle.items[kept++] = n;
        bool seen = false;
        for (uint32_t j = 0; j < *count && !seen; ++j)
            seen = idle[j] == n;
        if (seen)
            continue;
        if (*count == 64)
            overflow = true;
        else
            idle[(*count)++] = n;
    }
    w.maybe_idle.count = kept;
    return !overflow;
}

#ifdef VORNOC_SCHED_CHECK
// The walk's answer for a fast pick: no ready node idle or holding a
// pipeline register, and the first of the highest priority.
void check_pick(isel_walker &w, ir_node *best)
{
    ptr_set_iter it;
    ptr_set_iter_init(&it, &w.ready);
    ir_node *scan = nullptr;
    int32_t scan_priority = 0;
    for (const void *item = ptr_set_iter_next(&it); item; item = ptr_set_iter_next(&it)) {
        ir_node *n = (ir_node *)item;
        node_annot *a = node_annot_of(n);
        uint32_t reg = (a->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT;
        if (a->pending == 0 ||
            ((a->flags & ANNOT_FIXED_REGISTER) && (reg == REG_PIPELINE_0 || reg == REG_PIPELINE_1)))
            abort();
        int32_t p = isel_priority(n);
        if (!scan || p > scan_priority) {
            scan = n;
            scan_priority = p;
        }
    }
    if (scan != best)
        abort();
}
#endif

// Only nodes entered since the last pick that freed them all can still
// hold a pipeline register.
void release_entered(isel_walker &w)
{
    for (uint32_t i = 0; i < w.unreleased.count; ++i) {
        ir_node *n = w.unreleased.items[i];
        if (ready_has(w, n))
            release_pipeline_register(node_annot_of(n));
    }
    w.unreleased.count = 0;
}

// The heap's head becomes the current node.
ir_node *take_head(isel_walker &w, bool *failed)
{
    ir_node *best = walk_head(w, failed);
#ifdef VORNOC_SCHED_CHECK
    check_pick(w, best);
#endif
    if (!best) {
        *failed = true;
        return nullptr;
    }
    ready_drop(w, best);
    w.current_node = best;
    return best;
}

// walker_pick_scan's pick without its walk while at most 64 ready nodes
// have nothing pending: those are freed and dropped, every ready node's
// pipeline register is freed (only nodes entered since the last pick that
// freed them all can still hold one) and the heap's head is taken.
ir_node *walker_pick(isel_context *ctx, bool *failed)
{
    isel_walker &w = ctx->walker;
    ir_node *idle[64];
    uint32_t idle_count = 0;
    if (!collect_idle(w, idle, &idle_count) || isel_walker_always_walks) {
        ir_node *n = walker_pick_scan(ctx);
        w.unreleased.count = 0;
        return n;
    }
    for (uint32_t i = 0; i < idle_count; ++i) {
        release_pipeline_register(node_annot_of(idle[i]));
        ready_drop(w, idle[i]);
    }
    w.maybe_idle.count = 0;
    release_entered(w);
    if (ptr_set_size(&w.ready) == 0)
        return nullptr;
    return take_head(w, failed);
}

// The next pick while some ready node has something pending, else null; a
// walk of the set drops up to 64 nodes with nothing pending first, and when
// there is a pick it frees every other node's pipeline register, drops up
// to 64 more and takes the first of the highest priority. One walk: asking
// first whether there is a pick and then picking walked the set twice.
ir_node *walker_pick_ready_scan(isel_context *ctx)
{
    ptr_set_iter it;
    ptr_set_iter_init(&it, &ctx->walker.ready);
    ir_node *first_drop[64], *second_drop[64];
    uint32_t first = 0, second = 0;
    bool any = false;
    ir_node *best = nullptr;
    int32_t best_priority = PRIORITY_FLOOR;
    for (const void *item = ptr_set_iter_next(&it); item; item = ptr_set_iter_next(&it)) {
        ir_node *n = (ir_node *)item;
        node_annot *a = annot(ctx, n);
        if (a->pending == 0) {
            if (first < 64) {
                first_drop[first++] = n;
                continue;
            }
            if (second < 64)
                second_drop[second++] = n;
            // Until a node with something pending is met there may be no
            // pick, and then nothing is freed.
            if (any)
                release_pipeline_register(a);
            continue;
        }
        if (!any) {
            any = true;
            // Free the nodes with nothing pending met so far past the first
            // 64 (those are dropped): walked again up to this node rather
            // than kept in a list, which would allocate on every pick.
            if (first == 64) {
                ptr_set_iter again;
                ptr_set_iter_init(&again, &ctx->walker.ready);
                uint32_t idle = 0;
                for (const void *m = ptr_set_iter_next(&again); m && m != item; m = ptr_set_iter_next(&again)) {
                    node_annot *b = annot(ctx, (ir_node *)m);
                    if (b->pending == 0 && ++idle > 64)
                        release_pipeline_register(b);
                }
            }
        }
        release_pipeline_register(a);
        int32_t p = isel_priority(n);
        if (!best || p > best_priority) {
            best = n;
            best_priority = p;
        }
    }
    for (uint32_t i = 0; i < first; ++i)
        ready_drop(ctx->walker, first_drop[i]);
    if (!any)
        return nullptr;
    for (uint32_t i = 0; i < second; ++i)
        ready_drop(ctx->walker, second_drop[i]);
    ready_drop(ctx->walker, best);
    ctx->walker.current_node = best;
    return best;
}

// walker_pick_ready_scan's pick without its walk while at most 64 ready
// nodes have nothing pending (else the walk decides): those are dropped
// unfreed, every other ready node's pipeline register is freed, of which
// only nodes entered since the last such pick can still hold one, and the
// first of the highest priority heads the heap.
ir_node *walker_pick_ready(isel_context *ctx, bool *failed)
{
    isel_walker &w = ctx->walker;
    if (ptr_set_size(&w.ready) == 0)
        return nullptr;
    ir_node *idle[64];
    uint32_t idle_count = 0;
    if (!collect_idle(w, idle, &idle_count) || isel_walker_always_walks) {
        ir_node *n = walker_pick_ready_scan(ctx);
        if (n)
            w.unreleased.count = 0;
        return n;
    }
    bool any = ptr_set_size(&w.ready) > idle_count;
    for (uint32_t i = 0; i < idle_count; ++i)
        ready_drop(w, idle[i]);
    w.maybe_idle.count = 0;
    if (!any)
        return nullptr;
    release_entered(w);
    return take_head(w, failed);
}

int32_t walker_defer(isel_context *ctx, ir_node *n)
{
    ir_block *cur = ctx->walker.current_block;
    ir_block *p = placement_of(ctx, n);
    ir_block *up = cur && cur->idom && cur->idom != cur ? cur->idom : cur;
    p = p ? ir_block_common_dominator(p, up) : up;
    if (!p)
        p = ctx->cfg->entry;
    if (!set_placement(ctx, n, p))
        return 0;
    for (uint32_t i = ctx->walker.remaining; i-- > 0;) {
        ir_block *b = ctx->cfg->layout[i];
        if (b && ir_block_dominates(b, p))
            return ptr_set_insert(block_ready(b), n);
    }
    return ptr_set_insert(block_ready(ctx->cfg->entry), n);
}

int32_t walker_next_block(isel_context *ctx, ir_block **out)
{
    isel_walker &w = ctx->walker;
    ir_block *b = ctx->cfg->layout[--w.remaining];
    w.current_block = b;
    *out = b;
    if (!b)
        return 1;
    for (ir_edge *e = b->succs; e; e = e->next_out)
        for (ir_node_list *l = ir_edge_target_block(e)->phis; l; l = l->next)
            for (cg_phi_pair *p = cg_phi_pairs(l->node); p; p = p->next)
                if (p->block == b && p->value && !note_use(ctx, p->value, b, FAR_DISTANCE, 999, 0))
                    return 0;
    ir_node *term = ir_block_condition(b);
    if (term && !note_use(ctx, term, b, 0, 0, 0))
        return 0;
    if (b->kind == IR_TERM_EXIT && term) {
        node_annot *a = annot(ctx, term);
        a->max_dist = a->min_dist = FAR_DISTANCE;
        if (!walk_refresh(ctx, term))
            return 0;
    }
    for (ir_output_binding *o = b->outputs; o; o = o->next)
        if (o->flags == 0 && o->node) {
            if (!note_use(ctx, o->node, b, 0, 0, 0))
                return 0;
            node_annot *a = annot(ctx, o->node);
            a->max_dist = a->min_dist = FAR_DISTANCE;
            if (!walk_refresh(ctx, o->node))
                return 0;
        }
    w.ordered_left = 0;
    for (ir_node_list *l = cg_block_of(b)->ordered_chain; l; l = l->next) {
        if (!note_use(ctx, l->node, b, -1, 0, 2))
            return 0;
        ++w.ordered_left;
    }
    ptr_set *pending = block_ready(b);
    ptr_set_iter it;
    ptr_set_iter_init(&it, pending);
    for (const void *item = ptr_set_iter_next(&it); item; item = ptr_set_iter_next(&it))
        if (!walk_insert(ctx, (ir_node *)item))
            return 0;
    ptr_set_clear(pending);
    return 1;
}

int32_t count_block_end_uses(isel_context *ctx, ir_block *b)
{
    for (ir_node_list *l = cg_block_of(b)->ordered_chain; l; l = l->next)
        for (ir_edge *e = l->node->deps; e; e = e->next_in) {
            node_instr_entry *entry = node_instr_entry_get(ctx->pool, ctx->node_instr_map, ir_edge_source_node(e));
            if (!entry)
                return 0;
            entry->pending_order_users += 1;
        }
    ir_node *term = ir_block_condition(b);
    if (b->kind == IR_TERM_EXIT && term && !isel_count_use(ctx, term))
        return 0;
    for (ir_output_binding *o = b->outputs; o; o = o->next)
        if (o->node && !isel_count_use(ctx, o->node))
            return 0;
    for (ir_edge *e = b->succs; e; e = e->next_out)
        for (ir_node_list *l = ir_edge_target_block(e)->phis; l; l = l->next) {
            // The first input arriving from this block.
            cg_phi_pair *first = nullptr;
            for (cg_phi_pair *p = cg_phi_pairs(l->node); p; p = p->next)
                if (p->block == b)
                    first = p;
            if (first && first->value && !isel_count_use(ctx, first->value))
                return 0;
        }
    return 1;
}

bool block_is_empty_exit(const ir_block *b)
{
    return b && b->kind == IR_TERM_EXIT && !cg_block_of(b)->ordered_chain && !b->outputs;
}

ir_block *layout_next(isel_context *ctx, const ir_block *b)
{
    uint32_t i = b->layout_index + 1;
    return i < ctx->cfg->layout_count && ctx->cfg->layout[b->layout_index] == b ? ctx->cfg->layout[i] : nullptr;
}

bool is_conditional_jump(const ir_block *b)
{
    return b->kind == IR_TERM_JUMP && ir_block_condition(b) != nullptr;
}

bool droppable_exit(isel_context *ctx, const ir_block *b)
{
    if (!b || !block_is_empty_exit(b) || !ctx->function->entry_point)
        return false;
    uint32_t stage = ctx->target->stage;
    bool fragment_like = stage == IR_STAGE_FRAGMENT || stage == IR_STAGE_BLEND;
    for (ir_edge *e = b->preds; e; e = e->next_in) {
        ir_block *p = ir_edge_source_block(e);
        if (is_conditional_jump(p) && (layout_next(ctx, p) == b || fragment_like))
            return false;
    }
    if (b->layout_index > 0 && ctx->cfg->layout[b->layout_index] == b) {
        ir_block *before = ctx->cfg->layout[b->layout_index - 1];
        if (before && is_conditional_jump(before))
            return false;
    }
    return true;
}

ir_block *successor(const ir_block *b, uint32_t index)
{
    ir_edge *e = b->succs;
    for (uint32_t i = 0; e && i < index; ++i)
        e = e->next_out;
    return e ? ir_edge_target_block(e) : nullptr;
}

int32_t select_exit(isel_context *ctx, ir_block *b)
{
    if (!(ctx->target->flags && !ctx->function->entry_point))
        cg_block_of(b)->ends_flow = 1;
    return 1;
}

int32_t select_terminator(isel_context *ctx, ir_block *b, gpu_instr **out)
{
    *out = nullptr;
    cg_block_fields *bf = cg_block_of(b);
    if (droppable_exit(ctx, b))
        return 1;
    ir_node *leaves[ISEL_LEAVES] = {nullptr, nullptr, nullptr, nullptr};
    uint32_t stage = ctx->target->stage;
    bool fragment_like = stage == IR_STAGE_FRAGMENT || stage == IR_STAGE_BLEND;
    switch (b->kind) {
    case IR_TERM_BRD:
    case IR_TERM_BRND:
        *out = isel_new_branch(ctx, b->kind == IR_TERM_BRD ? OP_BRD : OP_BRND, 0xFFFF, leaves, successor(b, 1));
        return *out != nullptr;
    case IR_TERM_BRNDOUT: {
        ir_node *cond = ir_block_condition(b);
        uint16_t truth = 0xFFFF;
        if (cond && cond->opcode == IR_OP_CONSTANT) {
            truth = ir_constant_element(cond, 0) ? 0xFFFF : 0;
            if (!isel_claim(ctx, &cond))
                return 0;
        } else if (cond) {
            truth = 0xAAAA;
            leaves[0] = cond;
        }
        *out = isel_new_branch(ctx, OP_WRITEOUT, truth, leaves, successor(b, 1));
        if (droppable_exit(ctx, successor(b, 0)))
            bf->ends_flow = 1;
        return *out != nullptr;
    }
    case IR_TERM_JUMP: {
        ir_node *cond = ir_block_condition(b);
        if (!cond) {
            ir_block *t = successor(b, 0);
            if (block_is_empty_exit(t) && ctx->function->entry_point)
                return select_exit(ctx, b);
            if (t == layout_next(ctx, b))
                return 1;
            *out = isel_new_branch(ctx, OP_JUMP, 0xFFFF, leaves, t);
            return *out != nullptr;
        }
        uint16_t truth = 0;
        if (!isel_truth_table(ctx, cond, &truth, leaves))
            return 0;
        if (successor(b, 1) == layout_next(ctx, b)) {
            cg_block_swap_successors(b);
            bf->cg_flags |= CG_BLOCK_SUCCESSORS_SWAPPED;
            truth = (uint16_t)~truth;
        }
        ir_block *taken = successor(b, 1), *not_taken = successor(b, 0);
        bool entry = ctx->function->entry_point != 0;
        if (entry && !fragment_like && block_is_empty_exit(taken))
            *out = isel_new_branch(ctx, OP_END, truth, leaves, nullptr);
        else
            *out = isel_new_branch(ctx, OP_JUMP, truth, leaves, taken);
        if (entry && !fragment_like && block_is_empty_exit(not_taken))
            bf->ends_flow = 1;
        return *out != nullptr;
    }
    case IR_TERM_EXIT:
        return select_exit(ctx, b);
    case IR_TERM_CALL: {
        gpu_instr *br = isel_new_branch(ctx, OP_JUMP, 0xFFFF, leaves, nullptr);
        if (!br)
            return 0;
        br->sub_kind = SUB_KIND_CALL;
        br->callee = b->call_target;
        gpu_instr *sub = gpu_instr_new_empty(ctx->pool);
        ir_node *undef = cg_new_undef(ctx->pool, b, ir_type_make(IR_KIND_INT, SIZE_64, 1));
        if (!sub || !undef)
            return 0;
        sub->opcode = OP_IADD;
        sub->op_size = sub->dest_size = SIZE_64;
        sub->dest_reg = REG_TEMP_FIRST;
        identity_lanes(&sub->dest_lanes, 1);
        sub->operands[0].used = 1;
        sub->operands[0].reg = REG_CALL_SOURCE;
        sub->operands[0].size = SIZE_64;
        swizzle_single(&sub->operands[0].swizzle, 0);
        sub->word_kind = WORD_KIND_ARITH;
        sub->units = UNIT_V1;
        sub->node = undef;
        br->operands[3].sub_instr = sub;
        br->operands[3].reg = REG_FORWARD;
        if (droppable_exit(ctx, successor(b, 0)))
            bf->ends_flow = 1;
        *out = br;
        return 1;
    }
    default:
        return 1;
    }
}

void post_pass(isel_context *ctx)
{
    ptr_map_iter it;
    ptr_map_iter_init(&it, &ctx->split_moves);
    void *value = nullptr;
    for (const void *key = ptr_map_iter_next(&it, &value); key; key = ptr_map_iter_next(&it, &value)) {
        gpu_instr *d = (gpu_instr *)key;
        uint32_t slot = (uint32_t)(uintptr_t)value - 1;
        if (slot >= 6 || swizzle_used_count(d->dest_lanes) > 1)
            continue;
        gpu_instr *m = d->operands[slot].sub_instr;
        if (!m)
            continue;
        gpu_operand &src = m->operands[1];
        ir_node *v = src.value;
        if (!v || !swizzle_is_identity(src.swizzle) || (src.modifier != 0 && src.modifier != 8) ||
            (m->dest_mods != 0 && m->dest_mods != 8))
            continue;
        void *found = nullptr;
        if (!ptr_map_find(ctx->node_instr_map, v, &found))
            continue;
        node_instr_entry *e = (node_instr_entry *)found;
        if (e->pending_users != 1 || e->pending_order_users != 0 || e->split_node || !e->instrs ||
            e->instrs->next)
            continue;
        gpu_instr *p = e->instrs->instr;
        if (!(p->units & m->units) || p->dest_size != m->dest_size)
            continue;
        d->operands[slot].sub_instr = p;
        p->dest_reg = REG_FORWARD;
        p->units = m->units;
    }
}

} // namespace

// ---- lane tests ----

int32_t isel_swizzle_word_groups(swizzle_mask lanes, uint32_t a)
{
    if (a == 2 || a == 3)
        return 1;
    if (a > 3)
        return 0;
    uint32_t group = a == 0 ? 4 : 2;
    for (uint32_t g = 0; g < 16; g += group) {
        int32_t base = -1;
        for (uint32_t i = 0; i < group; ++i) {
            uint8_t c = lanes.lanes[g + i];
            if (c == SWIZZLE_UNUSED)
                continue;
            int32_t b = (int32_t)c - (int32_t)i;
            if (base < 0)
                base = b;
            if (b != base || b < 0 || b % (int32_t)group)
                return 0;
        }
    }
    return 1;
}

int32_t isel_scalar16_ok(swizzle_mask lanes, uint32_t size)
{
    if (size == 2)
        return 1;
    if (size != 1)
        return 0;
    int32_t quarter = -1;
    for (uint32_t i = 0; i < 16; ++i) {
        uint8_t c = lanes.lanes[i];
        if (c == SWIZZLE_UNUSED)
            continue;
        if (i >= 4)
            return 0;
        if (quarter < 0)
            quarter = c / 4;
        if (c / 4 != quarter)
            return 0;
    }
    return 1;
}

int32_t isel_lanes_not_one_half(swizzle_mask lanes, uint32_t a)
{
    if (a > 0) {
        uint32_t code = 0;
        return !narrow_half(lanes, a, &code);
    }
    const uint8_t *l = lanes.lanes;
    for (uint32_t i = 0; i < 16; ++i) {
        uint32_t p = i ^ 4;
        if (l[i] != SWIZZLE_UNUSED && l[p] != SWIZZLE_UNUSED && (uint32_t)l[p] != ((uint32_t)l[i] ^ 4))
            return 1;
    }
    for (uint32_t i = 0; i < 4; ++i)
        for (uint32_t j = 4; j < 16; ++j)
            if (l[i] != SWIZZLE_UNUSED && l[i] == l[j])
                return 1;
    int32_t quarter[4] = {-1, -1, -1, -1};
    for (uint32_t g = 0; g < 4; ++g)
        for (uint32_t i = 0; i < 4; ++i) {
            uint8_t c = l[4 * g + i];
            if (c == SWIZZLE_UNUSED)
                continue;
            if (quarter[g] < 0)
                quarter[g] = c / 4;
            else if (quarter[g] != c / 4)
                return 1;
        }
    for (uint32_t g = 0; g < 4; g += 2)
        if (quarter[g] >= 0 && quarter[g + 1] >= 0 && (((quarter[g] + quarter[g + 1]) & ~4) != 1))
            return 1;
    return 0;
}

int32_t isel_narrow_blocked(swizzle_mask lanes, uint32_t d, uint32_t n, uint32_t s)
{
    uint32_t h = (16u >> d) / 2;
    bool lo = false, hi = false;
    for (uint32_t i = 0; i < 2 * h && i < 16; ++i)
        if (lanes.lanes[i] != SWIZZLE_UNUSED)
            (i < h ? lo : hi) = true;
    bool both = lo && hi;
    if (n > h && !both && s > 1)
        return 1;
    if (!both && d == 0 && s == 1) {
        uint32_t pair[2] = {0, 0};  // half_split reports both groups' halves
        swizzle_mask out;
        return !half_split(lanes, lo ? 1 : 0, pair, &out);
    }
    return both;
}

swizzle_mask isel_push_swizzle(swizzle_mask lanes, swizzle_mask mask, uint32_t d, uint32_t s)
{
    swizzle_mask out;
    swizzle_fill_unused(&out);
    uint32_t limit = d >= 2 ? 16 : (16u >> s);
    int32_t first = -1;
    for (uint32_t i = 0; i < 16 && first < 0; ++i)
        if (mask.lanes[i] != SWIZZLE_UNUSED)
            first = mask.lanes[i];
    bool gap = false;
    for (uint32_t k = 0; k < 16; ++k) {
        uint8_t c = lanes.lanes[k];
        if (c == SWIZZLE_UNUSED)
            continue;
        out.lanes[k] = k < limit && c < 16 ? mask.lanes[c] : SWIZZLE_UNUSED;
        gap = gap || out.lanes[k] == SWIZZLE_UNUSED;
    }
    if (!gap || first < 0)
        return out;
    for (uint32_t k = 0; k < 16; ++k) {
        if (lanes.lanes[k] == SWIZZLE_UNUSED || out.lanes[k] != SWIZZLE_UNUSED)
            continue;
        if (d == 0) {
            uint32_t partner = k ^ 1;
            if (out.lanes[partner] != SWIZZLE_UNUSED && lanes.lanes[partner] != SWIZZLE_UNUSED) {
                int32_t c = out.lanes[partner] + ((k & 1) ? 1 : -1);
                out.lanes[k] = (uint8_t)(c < 0 ? 0 : c);
                continue;
            }
            out.lanes[k] = (uint8_t)((k & 1) ? (first | 1) : (first & ~1));
            continue;
        }
        out.lanes[k] = (uint8_t)first;
    }
    return out;
}

// ---- the walker's shared steps ----

int32_t isel_priority(const ir_node *n)
{
    const node_annot *a = node_annot_of(n);
    int32_t height = a ? a->height : 0;
    if (n->opcode == IR_OP_STORE || n->opcode == IR_OP_VOLATILE_STORE)
        return height - 10000;
    int64_t p = (int64_t)height - 8 * (int64_t)(a ? a->max_dist : 0);
    return p > INT32_MAX ? INT32_MAX : (int32_t)p;
}

uint32_t isel_move_opcode_for(const ir_node *n)
{
    return (uint32_t)isel_move_opcode(n);
}

int32_t isel_count_use(isel_context *ctx, ir_node *value)
{
    node_instr_entry *e = node_instr_entry_get(ctx->pool, ctx->node_instr_map, value);
    if (!e)
        return 0;
    e->pending_users += 1;
    return 1;
}

int32_t isel_walker_mark_selected(isel_context *ctx, ir_node *n, int32_t distance)
{
    node_annot *a = annot(ctx, n);
    if (!a)
        return 0;
    release_pipeline_register(a);
    ir_block *b = ctx->walker.current_block ? ctx->walker.current_block : n->block;
    uint32_t count = ir_node_operand_count(n);
    for (uint32_t i = 0; i < count; ++i) {
        ir_node *x = ir_node_operand(n, i);
        if (x && !note_use(ctx, x, b, distance, 0, 0))
            return 0;
    }
    if (ir_node_is_ordered(n)) {
        for (ir_edge *e = n->deps; e; e = e->next_in)
            if (!note_use(ctx, ir_edge_source_node(e), b, distance, 0, 1))
                return 0;
        if (ctx->walker.ordered_left)
            ctx->walker.ordered_left -= 1;
    }
    if (a->walk_run == ctx->walker.run_id)
        a->walk_place = nullptr;
    ctx->walker.current_node = nullptr;
    return 1;
}

int32_t isel_walker_always_walks = 0;

int32_t isel_walker_note_pending_fall(isel_context *ctx, ir_node *n)
{
    node_annot *a = node_annot_of(n);
    return !a || a->pending != 0 || list_push(ctx->walker.pool, &ctx->walker.maybe_idle, n);
}

int32_t isel_claim(isel_context *ctx, ir_node **ref)
{
    ir_node *n = *ref;
    node_annot *a = annot(ctx, n);
    if (!a)
        return 0;
    if ((uint32_t)a->pending + a->users_left <= 1) {
        if (a->pending > 0)
            a->pending -= 1;
        if (!isel_walker_note_pending_fall(ctx, n))
            return 0;
        return isel_walker_mark_selected(ctx, n, 0);
    }
    ir_node *clone = ir_node_clone(n);
    if (!clone)
        return 0;
    node_annot *ca = node_annot_attach(ctx->pool, clone);
    if (!ca)
        return 0;
    ca->flags = (uint16_t)(ANNOT_INITIALISED | (0xFFu << ANNOT_REGISTER_SHIFT));
    ca->users_left = 1;
    ca->users_total = 1;
    ca->pending = 0;
    ca->height = a->height;
    ca->instr_kind = a->instr_kind;
    uint32_t count = ir_node_operand_count(clone);
    for (uint32_t i = 0; i < count; ++i) {
        ir_node *x = ir_node_operand(clone, i);
        node_annot *xa = x ? annot(ctx, x) : nullptr;
        if (x && !xa)
            return 0;
        // Only this try's count: the saved total must stay what preparation
        // counted, or every retry would wait for readers that never come.
        if (xa)
            xa->users_left += 1;
    }
    if (a->pending > 0)
        a->pending -= 1;
    if (!isel_walker_note_pending_fall(ctx, n))
        return 0;
    *ref = clone;
    return isel_walker_mark_selected(ctx, clone, 0);
}

int32_t isel_materialise_move(isel_context *ctx, gpu_instr *instr, ir_node *n)
{
    uint32_t mods = instr->dest_mods;
    int32_t opcode = mods == 0      ? (int32_t)isel_move_opcode(n)
                     : (mods & 8)    ? 123
                     : (mods & 0x20) ? 49
                     : (mods & 0x80) ? 51
                     : (mods & 0x40) ? 50
                                     : 48;
    instr->opcode = opcode;
    instr->op_size = size_of(n);
    op_format f = op_format_of(opcode, instr->op_size);
    instr->word_kind = f.word_kind;
    swizzle_mask previous = instr->dest_lanes;
    swizzle_used_lanes_identity(&instr->dest_lanes, previous);
    instr->units = instr_unit_mask(instr);
    uint32_t slot = f.first_slot < 6 ? f.first_slot : 0;
    for (gpu_operand &o : instr->operands)
        o.used = 0;
    uint32_t used = 0;
    if (n->opcode == IR_OP_LD_UNIFORM) {
        if (!isel_match_operand(ctx, f.format, 0, 0, instr, slot, &used, n, previous, nullptr, 0))
            return 0;
    } else {
        isel_init_operand(instr, slot, n, 0, previous, size_of(n));
        instr->operands[slot].modifier = opcode == 48 ? 0 : 8;
        if (!isel_count_use(ctx, n))
            return 0;
    }
    if ((instr->units & UNIT_SCALAR_MASK) && instr->op_size == SIZE_16)
        instr->units = instr_unit_mask(instr);
    return 1;
}

// The destination lanes that a combine fills from operand j: lane k reads
// the combine's component lanes[k], which operand j holds at that same
// component. swizzle_compose looks its second mask up through its first, so
// the lanes go second; the other order drops repeated lanes (.xyyz leaves
// lanes unwritten) and misplaces reordered ones (.wzyx).
swizzle_mask combine_operand_lanes(swizzle_mask lanes, swizzle_mask combine_map, uint32_t j)
{
    swizzle_mask reading;
    swizzle_lanes_reading(&reading, combine_map, j);
    return swizzle_compose(reading, lanes);
}

int32_t forward_check(isel_context *ctx, ir_node *n, swizzle_mask lanes, uint32_t mods, uint32_t size,
                      uint32_t count, uint32_t depth)
{
    if (depth > 64 || !single(ctx, n))
        return 0;
    uint32_t opc = n->opcode;
    ir_node *x = op(n, 0);
    if (opc == IR_OP_SWIZZLE && x) {
        swizzle_mask m;
        memcpy(m.lanes, n->payload.lanes, 16);
        return forward_check(ctx, x, isel_push_swizzle(lanes, m, size, size_of(n)), mods, size, count, depth + 1);
    }
    if (opc == IR_OP_VECTOR_COMBINE) {
        static const uint8_t CONFLICT[4][4] = {{0, 2, 1, 1}, {1, 1, 0, 1}, {2, 2, 0, 1}, {1, 1, 1, 1}};
        uint32_t operands = ir_node_operand_count(n);
        swizzle_mask m;
        memcpy(m.lanes, n->payload.lanes, 16);
        for (uint32_t j = 0; j < operands; ++j) {
            ir_node *oj = op(n, j);
            if (!oj)
                continue;
            swizzle_mask lj = combine_operand_lanes(lanes, m, j);
            int32_t r1 = forward_check(ctx, oj, lj, mods, size, count, depth + 1);
            int32_t r2 = forward_check(ctx, oj, lj, 0, size_of(oj), count, depth + 1);
            if (CONFLICT[r1][r2])
                return 3;
        }
        return 2;
    }
    if (is_narrowing(opc) && x && size_of(x) == size_of(n) + 1) {
        if (isel_narrow_blocked(lanes, size, ir_type_lanes(n->type), size_of(x)))
            return 2;
        if (opc == IR_OP_FPTRUNC && !(mods & 8))
            mods |= rounding_bit(n->payload.u32[0]);
        else if (opc != IR_OP_FPTRUNC && is_narrowing(opc) && !(mods & 8))
            mods = narrowing_code(opc);
        else
            return 0;
        return forward_check(ctx, x, lanes, mods, size, count, depth + 1);
    }
    if (clamp_code(opc) && x) {
        uint32_t c = combine_clamp(mods & 3, clamp_code(opc));
        if (c)
            mods = (mods & ~3u) | c;
        return forward_check(ctx, x, lanes, mods, size, count, depth + 1);
    }
    if (is_modifier(n))
        return 1;
    node_annot *a = node_annot_of(n);
    if (opc == IR_OP_PHI || opc == IR_OP_PREALLOCATED_DEF || opc == IR_OP_CONSTANT || node_is_move_like(n) ||
        (opc == IR_OP_LD_UNIFORM && a && (a->flags & ANNOT_UNIFORM_REGISTER)))
        return 0;
    if (size == size_of(n) && mods == 0)
        return 2;
    int32_t swap = 0;
    int32_t opcode = hw_opcode_for_node(n, &swap);
    if (opcode < 0)
        return 0;
    op_format f = op_format_of(opcode, size_of(n));
    uint32_t y = needed_caps(mods, size, size_of(n));
    return (f.dest_caps & y) == y ? 2 : 0;
}

int32_t isel_forward_dest(isel_context *ctx, gpu_instr *instr, ir_node *x)
{
    void *p = nullptr;
    if (ptr_map_find(&ctx->pending_dest, x, &p)) {
        if (!isel_materialise_move(ctx, (gpu_instr *)p, x))
            return 0;
        ptr_map_remove(&ctx->pending_dest, x);
        return isel_materialise_move(ctx, instr, x);
    }
    uint32_t opc = x->opcode;
    if (opc == IR_OP_PHI || opc == IR_OP_PREALLOCATED_DEF || opc == IR_OP_LD_UNIFORM ||
        (hw_has_issue(ctx->hw_id, ISSUE_GRDESC_MOVE) && (opc == IR_OP_TEX_GRDESC || opc == IR_OP_TEX_GRDESC_DER)))
        return isel_materialise_move(ctx, instr, x);
    if (opc == IR_OP_VECTOR_COMBINE &&
        forward_check(ctx, x, instr->dest_lanes, instr->dest_mods, instr->dest_size, ir_type_lanes(x->type), 0) != 2)
        return isel_materialise_move(ctx, instr, x);
    return ptr_map_insert(&ctx->pending_dest, x, instr);
}

namespace {

int32_t fold(isel_context *ctx, gpu_instr *instr, ir_node *n)
{
    if (!isel_walker_mark_selected(ctx, n, 0))
        return 0;
    ir_node *x = op(n, 0);
    if (!x || !isel_forward_dest(ctx, instr, x))
        return 0;
    if (ir_op_is_texture(x))
        instr->aux = x;
    return 1;
}

// 1 folded, 0 failed, -1 general selection.
int32_t fold_modifier(isel_context *ctx, gpu_instr *instr, ir_node *n)
{
    uint32_t opc = n->opcode;
    ir_node *x = op(n, 0);
    if (!x)
        return -1;
    if (opc == IR_OP_VECTOR_COMBINE) {
        if (!isel_walker_mark_selected(ctx, n, 0))
            return 0;
        swizzle_mask m;
        memcpy(m.lanes, n->payload.lanes, 16);
        swizzle_mask whole = instr->dest_lanes;
        uint32_t operands = ir_node_operand_count(n);
        for (uint32_t j = 0; j < operands; ++j) {
            ir_node *oj = op(n, j);
            if (!oj)
                continue;
            swizzle_mask lj = combine_operand_lanes(whole, m, j);
            if (j == 0) {
                instr->dest_lanes = lj;
                if (!isel_forward_dest(ctx, instr, oj))
                    return 0;
                continue;
            }
            if (swizzle_is_empty(lj))
                continue;
            gpu_instr *ij = gpu_instr_new_empty(ctx->pool);
            if (!ij)
                return 0;
            ij->node = instr->node;
            ij->aux = instr->aux;
            ij->dest_reg = instr->dest_reg;
            ij->dest_size = instr->dest_size;
            ij->dest_mods = instr->dest_mods;
            ij->dest_lanes = lj;
            if (!node_instr_add(ctx->pool, ctx->node_instr_map, instr->node, ij) || !isel_forward_dest(ctx, ij, oj))
                return 0;
        }
        return 1;
    }
    if (opc == IR_OP_SWIZZLE) {
        swizzle_mask m;
        memcpy(m.lanes, n->payload.lanes, 16);
        instr->dest_lanes = isel_push_swizzle(instr->dest_lanes, m, instr->dest_size, size_of(n));
        return fold(ctx, instr, n);
    }
    if (is_narrowing(opc)) {
        uint32_t s = size_of(x);
        if (isel_narrow_blocked(instr->dest_lanes, instr->dest_size, ir_type_lanes(instr->node->type), s))
            return -1;
        uint32_t mods = instr->dest_mods;
        if (mods == 0 && is_float(n)) {
            if (opc == IR_OP_FPTRUNC)
                instr->dest_mods |= rounding_bit(n->payload.u32[0]);
            return fold(ctx, instr, n);
        }
        if (mods == 0) {
            instr->dest_mods = narrowing_code(opc);
            return fold(ctx, instr, n);
        }
        if (is_float(n) && !(mods & 8) && s == instr->dest_size + 1) {
            if (opc == IR_OP_FPTRUNC)
                instr->dest_mods |= rounding_bit(n->payload.u32[0]);
            return fold(ctx, instr, n);
        }
        if (mods == 8 && !is_float(n) && s == instr->dest_size + 1) {
            instr->dest_mods = narrowing_code(opc);
            return fold(ctx, instr, n);
        }
        return -1;
    }
    if (clamp_code(opc) && !(instr->dest_mods & 8)) {
        uint32_t c = combine_clamp(instr->dest_mods & 3, clamp_code(opc));
        if (!c)
            return -1;
        instr->dest_mods = (instr->dest_mods & ~3u) | c;
        return fold(ctx, instr, n);
    }
    return -1;
}

uint32_t lane_requirement(const gpu_instr *instr, uint32_t word_kind, uint32_t n)
{
    swizzle_mask l = instr->dest_lanes;
    uint32_t s = instr->dest_size;
    auto lane_test = [&]() -> uint32_t {
        if (!isel_swizzle_word_groups(l, s) || (s < 2 && !swizzle_aligned_groups(l, 2 - s)))
            return 3;
        return 1;
    };
    if (word_kind == WORD_KIND_ARITH)
        return swizzle_is_identity_upto(l, n) ? 0 : lane_test();
    if (word_kind == WORD_KIND_LS) {
        if (swizzle_is_exact_identity_upto(l, n))
            return 0;
        if (swizzle_is_identity_upto(l, n))
            return s > 1 || swizzle_aligned_groups(l, 2 - s) ? 0 : 3;
        return lane_test();
    }
    if (swizzle_is_exact_identity_upto(l, n))
        return 0;
    uint32_t r = lane_test();
    if (r == 1)
        for (uint32_t i = 0; i < n && i < 16; ++i)
            if (l.lanes[i] == SWIZZLE_UNUSED)
                return 3;
    return r;
}

} // namespace

int32_t isel_select_node(isel_context *ctx, ir_node *n)
{
    for (uint32_t attempt = 0; attempt < RESELECT_LIMIT; ++attempt) {
        void *p = nullptr;
        gpu_instr *instr = nullptr;
        bool fresh = false;
        if (ptr_map_find(&ctx->pending_dest, n, &p)) {
            instr = (gpu_instr *)p;
        } else {
            instr = gpu_instr_new_empty(ctx->pool);
            if (!instr)
                return 0;
            instr->node = n;
            instr->aux = ir_op_is_texture(n) ? n : nullptr;
            instr->dest_size = size_of(n);
            identity_lanes(&instr->dest_lanes, ir_type_lanes(n->type));
            if (!node_instr_add(ctx->pool, ctx->node_instr_map, n, instr))
                return 0;
            fresh = true;
        }
        bool modifier = is_modifier(n);
        bool move_like = node_is_move_like(n) != 0;
        if (n->opcode == IR_OP_SWIZZLE) {
            ir_node *x = op(n, 0);
            if (x && node_is_move_like(x) && !single(ctx, x))
                modifier = false;
        }
        if (ir_node_is_ordered(n))
            instr->ordered_node = n;
        bool is_single = single(ctx, n);
        if (modifier && (fresh || is_single)) {
            int32_t r = fold_modifier(ctx, instr, n);
            if (r >= 0)
                return r;
        }
        if (n->opcode == IR_OP_BITCAST && !fresh && is_single && instr->dest_mods == 0 && op(n, 0)) {
            uint32_t u = size_of(n), f = size_of(op(n, 0));
            bool combine_ok = instr->node->opcode != IR_OP_VECTOR_COMBINE ||
                              (ir_type_byte_size(instr->node->type) & (ir_type_byte_size(instr->node->type) - 1)) == 0;
            if (u < f && combine_ok && swizzle_aligned_groups(instr->dest_lanes, f - u)) {
                for (uint32_t k = 0; k < f - u; ++k)
                    ir_swizzle_widen(instr->dest_lanes.lanes);
                instr->dest_size = f;
                return fold(ctx, instr, n);
            }
            if (u == f)
                return fold(ctx, instr, n);
        }
        // General selection.
        instr->op_size = size_of(n);
        int32_t swap = 0;
        instr->opcode = hw_opcode_for_node(n, &swap);
        if (instr->opcode < 0)
            return 0;
        node_annot *a = annot(ctx, n);
        instr->sub_kind = (int32_t)a->instr_kind;
        op_format f = op_format_of(instr->opcode, instr->op_size);
        uint32_t y = needed_caps(instr->dest_mods, instr->dest_size, size_of(n));
        y |= lane_requirement(instr, f.word_kind, ir_type_lanes(instr->node->type));
        ir_node *src = op(n, 0);
        bool byte_to_half = ir_op_is_conversion(n) && src && size_of(src) == 0 && size_of(n) == 1 &&
                            isel_lanes_not_one_half(instr->dest_lanes, 0);
        bool refused = (f.dest_caps & y) != y || byte_to_half || (!fresh && !is_single) || (modifier && !move_like);
        if (!refused) {
            if (!isel_walker_mark_selected(ctx, n, 0))
                return 0;
            instr->word_kind = f.word_kind;
            return isel_select_operands(ctx, instr, n, !move_like, swap, &f, 0);
        }
        if (fresh)
            return 0;
        if (!isel_materialise_move(ctx, instr, n))
            return 0;
        ptr_map_remove(&ctx->pending_dest, n);
    }
    return 0;
}

int32_t cg_pass_iselect(codegen_context *c, ir_function *f, void *, int32_t *result)
{
    isel_context ctx;
    memset(&ctx, 0, sizeof ctx);
    ctx.pool = c->pool;
    ctx.rmu = c->rmu;
    ctx.module = c->module;
    ctx.target = c->module->target;
    ctx.function = f;
    ctx.cfg = f->cfg;
    ctx.hw_id = ir_target_hw_id(ctx.target);
    cg_cfg_fields *cf = cg_cfg_attach(c->pool, f->cfg);
    if (!cf || !ir_function_update_dominators(c->pool, f))
        return 0;
    ctx.node_instr_map = (ptr_map *)pool_alloc(c->pool, sizeof(ptr_map));
    if (!ctx.node_instr_map)
        return 0;
    ptr_map_init(ctx.node_instr_map, c->pool, ptr_map_pool_alloc, nullptr);
    cf->node_instr_map = ctx.node_instr_map;
    ptr_map_init(&ctx.pending_dest, c->pool, ptr_map_pool_alloc, nullptr);
    ptr_map_init(&ctx.split_moves, c->pool, ptr_map_pool_alloc, nullptr);
    isel_walker &w = ctx.walker;
    w.pool = c->pool;
    w.function = f;
    w.cfg = f->cfg;
    w.remaining = f->cfg->layout_count;
    ptr_set_init(&w.ready, c->pool);
    w.run_id = cg_next_run_id();
    for (uint32_t i = 0; i < f->cfg->layout_count; ++i) {
        ir_block *b = f->cfg->layout[i];
        cg_block_fields *bf = b ? cg_block_of(b) : nullptr;
        if (!bf)
            continue;
        if (!bf->ready_set && !(bf->ready_set = ptr_set_new(c->pool)))
            return 0;
        ptr_set_clear((ptr_set *)bf->ready_set);
        bf->term_instr = nullptr;
        bf->ends_flow = 0;
    }
    while (w.remaining > 0) {
        ir_block *b = nullptr;
        if (!walker_next_block(&ctx, &b))
            return 0;
        if (!b)
            continue;
        gpu_instr *term = nullptr;
        if (!select_terminator(&ctx, b, &term))
            return 0;
        cg_block_of(b)->term_instr = term;
        // Each pick removes a node from the ready set, and a node enters it
        // once per block it is deferred to: the loops end.
        bool failed = false;
        while (w.ordered_left > 0) {
            ir_node *n = walker_pick(&ctx, &failed);
            if (!n)
                break;
            if (!isel_select_node(&ctx, n))
                return 0;
        }
        if (failed)
            return 0;
        while (ir_node *n = walker_pick_ready(&ctx, &failed)) {
            ir_block *p = placement_of(&ctx, n);
            if (p && p != b) {
                if (!walker_defer(&ctx, n))
                    return 0;
            } else if (!isel_select_node(&ctx, n)) {
                return 0;
            }
        }
        while (ir_node *n = walker_pick_ready(&ctx, &failed))
            if (!walker_defer(&ctx, n))
                return 0;
        if (failed)
            return 0;
        w.current_block = nullptr;
        if (!count_block_end_uses(&ctx, b))
            return 0;
    }
    post_pass(&ctx);
    if (result)
        *result = 1;
    return 1;
}
