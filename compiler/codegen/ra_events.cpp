// Live-range events from the scheduled words: per value, where it is
// defined, read and kept alive, lane by lane. Liveness across blocks is
// solved per block first and then written as markers on the linear word
// order: a restart where a block is not entered from the block above it,
// and a live-through at the end of a block that keeps lanes for a later
// successor.
#include <cstring>
#include <initializer_list>

#include "support/mem_pool.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "codegen/op_props.h"
#include "codegen/reg_class.h"
#include "codegen/ra_events.h"
#include "codegen/sched.h"
#include "ir/ir.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "ir/ir_type.h"

namespace {

enum { FEATURE_TEX_FROM_B = 3, BLOCK_KIND_NO_FLOW = 5 };

struct build {
    range_table *t;
    const ir_target *target;
    ptr_map *node_map;
    uint32_t feature3;
    uint32_t nblocks;
    ir_block **layout;
    // Per block (layout order): value -> lanes, as uintptr.
    ptr_map *gen;
    ptr_map *kill;
    ptr_map *live_start;
    ptr_map *live_end;
};

uint16_t get_lanes(const ptr_map *m, const void *v)
{
    void *x = nullptr;
    return ptr_map_find(m, v, &x) ? (uint16_t)(uintptr_t)x : 0;
}

int32_t set_lanes(ptr_map *m, const void *v, uint16_t lanes)
{
    return ptr_map_insert(m, v, (void *)(uintptr_t)lanes);
}

uint32_t class_bit(uint32_t size_class)
{
    return 1u << (size_class & 3);
}

uint16_t value_lanes(const ir_node *v)
{
    return ra_lane_bytes(ir_type_lanes(v->type), ir_type_size_class(v->type));
}

int32_t add_event(build *b, ir_node *value, uint32_t kind, int32_t position, uint16_t mask, uint32_t classes,
                  void *reference, live_event **out = nullptr)
{
    node_annot *a = node_annot_of(value);
    if (!a)
        return 0;
    live_event *e = ra_event_new(b->t->pool, kind, position, mask);
    if (!e)
        return 0;
    e->size_classes = classes & 31;
    e->reference = reference;
    e->next = (live_event *)a->events;
    a->events = e;
    if (out)
        *out = e;
    return ptr_map_contains(&b->t->values, value) ? 1 : ptr_map_insert(&b->t->values, value, nullptr);
}

int32_t add_reads(build *b, gpu_instr *instr, int32_t position)
{
    for (gpu_operand &op : instr->operands) {
        if (!op.used || op.reg != REG_NONE || !op.value || !ra_is_register_value(b->target, b->node_map, op.value))
            continue;
        uint16_t mask = ra_widen_lane_bits(swizzle_component_bits(op.swizzle), (uint32_t)op.size);
        if (!mask)
            continue;
        uint32_t classes = class_bit((uint32_t)op.size);
        if ((uint32_t)op.size != instr->op_size && op.size == SIZE_32)
            classes = class_bit(SIZE_32) | class_bit(SIZE_16);
        if (!add_event(b, op.value, LIVE_USE, position, mask, classes, &op.value))
            return 0;
    }
    return 1;
}

int32_t add_result(build *b, gpu_instr *instr, int32_t position, bool load_store)
{
    ir_node *v = instr->node;
    if (!v || instr->dest_reg != REG_NONE || !ra_is_register_value(b->target, b->node_map, v))
        return 1;
    uint16_t mask = ra_widen_lane_bits(swizzle_lane_bits(instr->dest_lanes), instr->dest_size);
    if (!mask)
        return 1;
    uint32_t classes;
    if (load_store) {
        for (uint32_t g = 0; g < 4; ++g)
            if (mask & (0xFu << (4 * g)))
                mask |= (uint16_t)(0xFu << (4 * g));
        classes = class_bit(instr->dest_size) | class_bit(instr->dest_size > SIZE_32 ? instr->dest_size : SIZE_32);
    } else {
        classes = class_bit(instr->dest_size) | class_bit(instr->op_size);
    }
    live_event *e = nullptr;
    if (!add_event(b, v, LIVE_DEF, position, mask, classes, &instr->node, &e))
        return 0;
    e->exclusive = instr_writes_exclusive(instr) ? 1 : 0;
    return 1;
}

int32_t word_events(build *b, instruction_word *w)
{
    int32_t n = (int32_t)w->index * 10;
    // Spill code may move the branch and the instructions computing its
    // condition into a word after this one, behind everything else this
    // word writes: what they read is read after every write of the word.
    auto moves_with_branch = [b, w](const gpu_instr *i) {
        if (!b->t->may_spill || !w->slot_branch)
            return false;
        if (i == w->slot_branch)
            return true;
        for (const gpu_operand &op : w->slot_branch->operands)
            if (op.sub_instr == i)
                return true;
        return false;
    };
    for (gpu_instr *i : {w->slot_ls1, w->slot_tex, w->slot_v1, w->slot_s1, w->slot_lut})
        if (i && !add_result(b, i, n + 1, i == w->slot_ls1))
            return 0;
    // The branch's own reads sit with the later units' reads.
    for (gpu_instr *i : {w->slot_ls1, w->slot_tex, w->slot_v1, w->slot_s1, w->slot_lut, w->slot_branch})
        if (i && !add_reads(b, i, moves_with_branch(i) ? n : n + 2))
            return 0;
    for (gpu_instr *i : {w->slot_ls0, w->slot_v0, w->slot_s0})
        if (i && !add_result(b, i, n + 3, i == w->slot_ls0))
            return 0;
    if (w->slot_branch && w->slot_branch->opcode == 775 && w->attached_instr && w->attached_instr->node &&
        !add_result(b, w->attached_instr, n + 3, false))
        return 0;
    for (gpu_instr *i : {w->slot_ls0, w->slot_v0, w->slot_s0})
        if (i && !add_reads(b, i, moves_with_branch(i) ? n : n + 4))
            return 0;
    return 1;
}

int32_t start_of(const ir_block *bl)
{
    return (int32_t)cg_block_of(bl)->last_index * 10 + 9;
}

int32_t end_of(const ir_block *bl)
{
    return (int32_t)cg_block_of(bl)->first_index * 10;
}

bool flows_from(const ir_block *pred, const ir_block *block)
{
    if (pred->kind == BLOCK_KIND_NO_FLOW)
        return false;
    for (ir_edge *e = block->preds; e; e = e->next_in)
        if (ir_edge_source_block(e) == pred)
            return true;
    return false;
}

// Constants, undefined values and values in uniform registers reach a PHI
// without a register of their own: PHI joining copies them.
bool phi_input_in_register(const ir_node *v)
{
    return v && v->opcode != IR_OP_CONSTANT && v->opcode != IR_OP_UNDEF && !node_is_mapped_uniform_load(v);
}

int32_t add_output_use(build *b, ir_output_binding *o, int32_t position)
{
    live_event *e = nullptr;
    if (!add_event(b, o->node, LIVE_USE, position, value_lanes(o->node), class_bit(ir_type_size_class(o->node->type)),
                   &o->node, &e))
        return 0;
    e->fixed = 1;
    return 1;
}

bool defined_between(ir_node *v, int32_t low, int32_t high)
{
    for (const live_event *e = (const live_event *)node_annot_of(v)->events; e; e = e->next)
        if (e->kind == LIVE_DEF && e->position >= low && e->position <= high)
            return true;
    return false;
}

// Local events of one block, bottom to top so that each value's list
// stays in program order.
int32_t block_events(build *b, ir_block *bl)
{
    int32_t S = start_of(bl), E = end_of(bl);
    for (ir_edge *e = bl->succs; e; e = e->next_out)
        for (ir_node_list *l = ir_edge_target_block(e)->phis; l; l = l->next)
            for (cg_phi_pair *p = cg_phi_pairs(l->node); p; p = p->next)
                if (p->block == bl && phi_input_in_register(p->value) &&
                    !add_event(b, p->value, LIVE_USE, E, value_lanes(p->value),
                               class_bit(ir_type_size_class(p->value->type)), &p->value))
                    return 0;
    for (ir_output_binding *o = bl->outputs; o; o = o->next) {
        // A uniform register or nothing holds these: the fixed-register
        // step copies them into the bound register.
        if (o->node && (o->node->opcode == IR_OP_UNDEF || node_is_mapped_uniform_load(o->node)))
            continue;
        if (o->node && !add_output_use(b, o, E))
            return 0;
    }
    for (instruction_word *w = cg_block_of(bl)->word_tail; w; w = w->prev) {
        if (!word_events(b, w))
            return 0;
        if (w == cg_block_of(bl)->word_head)
            break;
    }
    // Unless a move of the block put the uniform into a register of its
    // own: then that register is what the binding reads, and nothing else
    // copies it there. (Events are sorted before they are used.)
    for (ir_output_binding *o = bl->outputs; o; o = o->next)
        if (o->node && node_is_mapped_uniform_load(o->node) && defined_between(o->node, E, S) &&
            !add_output_use(b, o, E))
            return 0;
    for (ir_node_list *l = bl->phis; l; l = l->next)
        if (!add_event(b, l->node, LIVE_DEF, S, value_lanes(l->node), class_bit(ir_type_size_class(l->node->type)),
                       &l->node))
            return 0;
    for (ir_node_list *l = bl->preallocated; l; l = l->next) {
        live_event *e = nullptr;
        if (!add_event(b, l->node, LIVE_DEF, S, value_lanes(l->node), class_bit(ir_type_size_class(l->node->type)),
                       &l->node, &e))
            return 0;
        e->fixed = 1;
        e->fixed_entry = 1;
    }
    return 1;
}

live_event *&events_of(ir_node *v)
{
    return *(live_event **)&node_annot_of(v)->events;
}

// Sorts the value's events and recomputes their live masks.
void settle(ir_node *v)
{
    live_range tmp;
    memset(&tmp, 0, sizeof tmp);
    tmp.value = v;
    tmp.events = events_of(v);
    ra_range_recompute(&tmp);
    events_of(v) = tmp.events;
}

int32_t block_of_position(const build *b, int32_t position)
{
    for (uint32_t i = 0; i < b->nblocks; ++i)
        if (position <= start_of(b->layout[i]) && position >= end_of(b->layout[i]))
            return (int32_t)i;
    return -1;
}

// The first block (layout order) whose words hold a position, by word
// index: every event of every value asks, and a walk of the blocks at each
// question grows with blocks times events.
struct word_blocks {
    int32_t *block = nullptr;   // null: ask block_of_position
    uint32_t count = 0;

    int32_t of(const build *b, int32_t position) const
    {
        if (!block)
            return block_of_position(b, position);
        if (position < 0 || (uint32_t)position / 10 >= count)
            return -1;
        return block[(uint32_t)position / 10];
    }
};

int32_t index_word_blocks(const build *b, word_blocks *out)
{
    uint64_t words = 0, filled = 0;
    for (uint32_t i = 0; i < b->nblocks; ++i) {
        const cg_block_fields *bf = cg_block_of(b->layout[i]);
        if (bf->first_index > bf->last_index)
            continue;
        if (bf->last_index + 1ull > words)
            words = bf->last_index + 1ull;
        filled += bf->last_index - bf->first_index + 1ull;
    }
    // Word numbers whose positions would leave 32 bits, or ranges that
    // overlap far more than block boundaries do, keep the walk.
    if (words > (uint64_t)INT32_MAX / 10 - 1 || filled > 4 * words + 64)
        return 1;
    int32_t *block = (int32_t *)pool_alloc_uninit(b->t->pool, (words ? words : 1) * sizeof(int32_t));
    if (!block)
        return 0;
    for (uint64_t w = 0; w < words; ++w)
        block[w] = -1;
    // From the last block to the first, so that the first one holding a
    // word keeps it, as the walk finds it.
    for (uint32_t i = b->nblocks; i-- > 0;) {
        const cg_block_fields *bf = cg_block_of(b->layout[i]);
        for (uint64_t w = bf->first_index; bf->first_index <= bf->last_index && w <= bf->last_index; ++w)
            block[w] = (int32_t)i;
    }
    out->block = block;
    out->count = (uint32_t)words;
    return 1;
}

// Per block and value: lanes read before any write in the block, and
// lanes written in it.
int32_t local_sets(build *b)
{
    word_blocks blocks;
    if (!index_word_blocks(b, &blocks))
        return 0;
    ptr_map_iter it;
    ptr_map_iter_init(&it, &b->t->values);
    void *unused = nullptr;
    for (const void *k = ptr_map_iter_next(&it, &unused); k; k = ptr_map_iter_next(&it, &unused)) {
        ir_node *v = (ir_node *)k;
        settle(v);
        int32_t current = -1;
        uint16_t gen = 0, kill = 0;
        for (live_event *e = events_of(v);; e = e->next) {
            int32_t blk = e ? blocks.of(b, e->position) : -2;
            if (blk != current) {
                if (current >= 0 &&
                    (!set_lanes(&b->gen[current], v, (uint16_t)(get_lanes(&b->gen[current], v) | gen)) ||
                     !set_lanes(&b->kill[current], v, (uint16_t)(get_lanes(&b->kill[current], v) | kill))))
                    return 0;
                current = blk;
                gen = kill = 0;
            }
            if (!e)
                break;
            if (blk < 0)
                return 0;
            if (e->kind == LIVE_USE || e->kind == LIVE_THROUGH)
                gen |= (uint16_t)(e->mask & ~kill);
            else
                kill |= e->mask;
        }
    }
    return 1;
}

int32_t solve(build *b)
{
    bool changed = true;
    // Liveness settles within a few sweeps per loop level; far more means a
    // fault in the maps, not a deep loop nest.
    for (uint32_t sweep = 0; changed; ++sweep) {
        if (sweep > 4 * b->nblocks + 16)
            return 0;
        changed = false;
        for (uint32_t i = b->nblocks; i-- > 0;) {
            ir_block *bl = b->layout[i];
            ptr_map_iter it;
            void *unused = nullptr;
            if (bl->kind != BLOCK_KIND_NO_FLOW)
                for (ir_edge *e = bl->succs; e; e = e->next_out) {
                    uint32_t si = ir_edge_target_block(e)->layout_index;
                    if (si >= b->nblocks)
                        continue;
                    ptr_map_iter_init(&it, &b->live_start[si]);
                    void *lanes = nullptr;
                    for (const void *k = ptr_map_iter_next(&it, &lanes); k; k = ptr_map_iter_next(&it, &lanes)) {
                        uint16_t old = get_lanes(&b->live_end[i], k);
                        uint16_t now = (uint16_t)(old | (uint16_t)(uintptr_t)lanes);
                        if (now != old && !set_lanes(&b->live_end[i], k, now))
                            return 0;
                    }
                }
            for (ptr_map *m : {&b->gen[i], &b->live_end[i]}) {
                ptr_map_iter_init(&it, m);
                for (const void *k = ptr_map_iter_next(&it, &unused); k; k = ptr_map_iter_next(&it, &unused)) {
                    uint16_t in = (uint16_t)(get_lanes(&b->gen[i], k) |
                                             (get_lanes(&b->live_end[i], k) & ~get_lanes(&b->kill[i], k)));
                    if (in != get_lanes(&b->live_start[i], k)) {
                        if (!set_lanes(&b->live_start[i], k, in))
                            return 0;
                        changed = true;
                    }
                }
            }
        }
    }
    return 1;
}

int32_t boundary_markers(build *b)
{
    for (uint32_t i = 1; i < b->nblocks; ++i) {
        ir_block *bl = b->layout[i], *p = b->layout[i - 1];
        bool falls = flows_from(p, bl);
        ptr_map_iter it;
        void *lanes = nullptr;
        if (!falls) {
            ptr_map_iter_init(&it, &b->live_start[i]);
            for (const void *k = ptr_map_iter_next(&it, &lanes); k; k = ptr_map_iter_next(&it, &lanes))
                if ((uint16_t)(uintptr_t)lanes &&
                    !add_event(b, (ir_node *)k, LIVE_RESTART, start_of(bl), (uint16_t)(uintptr_t)lanes, 0, nullptr))
                    return 0;
        }
        ptr_map_iter_init(&it, &b->live_end[i - 1]);
        for (const void *k = ptr_map_iter_next(&it, &lanes); k; k = ptr_map_iter_next(&it, &lanes)) {
            uint16_t l = (uint16_t)(uintptr_t)lanes;
            if (!l || (falls && l == get_lanes(&b->live_start[i], k)))
                continue;
            if (!add_event(b, (ir_node *)k, LIVE_THROUGH, end_of(p), l, 0, nullptr))
                return 0;
        }
    }
    return 1;
}

void drop_redundant_through(ir_node *v)
{
    live_event **link = &events_of(v);
    while (*link) {
        live_event *e = *link;
        // A use at the same place may be a PHI input's, which a joining copy
        // takes away later: the marker must then still carry the lanes out.
        bool before_use = e->next && e->next->kind == LIVE_USE && e->next->position == e->position;
        if (e->kind == LIVE_THROUGH && !before_use && e->live == (e->next ? e->next->live : 0))
            *link = e->next;
        else
            link = &e->next;
    }
}

live_event *marker_after(range_table *t, live_event *d, uint16_t k, int32_t position)
{
    live_event *m = ra_event_new(t->pool, LIVE_THROUGH, position, k);
    if (!m)
        return nullptr;
    m->live = (uint16_t)(k | (d->next ? d->next->live : 0));
    m->next = d->next;
    d->next = m;
    return m;
}

uint32_t element_width(uint32_t classes)
{
    return classes & 8 ? 8 : classes & 4 ? 4 : classes & 2 ? 2 : 1;
}

} // namespace

bool ra_is_register_value(const ir_target *target, ptr_map *node_map, const ir_node *value)
{
    void *e = nullptr;
    const node_instr_entry *entry =
        node_map && ptr_map_find(node_map, value, &e) ? (const node_instr_entry *)e : nullptr;
    int32_t bank = sreg_bank_of(target, entry);
    if (bank == -1)
        return true;
    return bank == SREG_BANK_A && target && hw_has_feature(ir_target_hw_id(target), FEATURE_TEX_FROM_B);
}

int32_t ra_add_partial_write_events(range_table *t)
{
    for (live_range *r = t->ranges; r; r = r->next) {
        for (live_event *d = r->events; d; d = d->next) {
            bool def = d->kind == LIVE_DEF || (d->kind == LIVE_RESTART && d->size_classes);
            if (!def || !d->mask)
                continue;
            live_event *n = d->next;
            // Other units of the same word may write further lanes of the
            // value at this position: their live masks already hold these
            // lanes, so what counts is what is live once the word is done.
            live_event *last = d;
            while (last->next && last->next->position == d->position && last->next->kind == LIVE_DEF)
                last = last->next;
            bool siblings = last != d && !(last->next && last->next->position == d->position);
            if (siblings)
                n = last->next;
            uint16_t a = n ? n->live : 0;
            uint16_t m = d->mask, k = 0;
            if (d->fixed_entry) {
                k = n ? (uint16_t)(m & ~a) : m;
            } else {
                uint32_t w = element_width(d->size_classes);
                uint16_t unit = (uint16_t)((1u << w) - 1);
                for (uint32_t byte = 0; byte < 16; byte += w) {
                    uint16_t em = (uint16_t)(unit << byte);
                    if ((em & m) && (em & a))
                        k |= (uint16_t)(em & m & ~a);
                }
            }
            if (!k)
                continue;
            if (siblings) {
                if (!marker_after(t, last, k, d->position - 1))
                    return 0;
            } else if (n && n->position == d->position) {
                live_event *x = n;
                live_event *prev = d;
                for (; x && x->position == d->position; prev = x, x = x->next) {
                    if (x->live & k) {
                        if (!marker_after(t, prev, k, d->position))
                            return 0;
                        break;
                    }
                    x->live |= k;
                }
            } else if (!marker_after(t, d, k, d->position - 1)) {
                return 0;
            } else {
                d = d->next;
            }
            r->ever_live |= k;
        }
    }
    return 1;
}

int32_t ra_add_dead_write_events(range_table *t, live_range *r)
{
    for (live_event *d = r->events; d; d = d->next) {
        if (d->kind != LIVE_DEF)
            continue;
        uint16_t m = d->mask;
        uint16_t k = d->next ? (uint16_t)(m & ~d->next->live) : m;
        if (k) {
            if (!marker_after(t, d, k, d->position - 1))
                return 0;
            d = d->next;
        }
        r->ever_live |= m;
    }
    return 1;
}

int32_t ra_collect_events(range_table *t)
{
    build b;
    memset(&b, 0, sizeof b);
    b.t = t;
    cg_cfg_fields *cf = cg_cfg_of(t->cfg);
    b.node_map = cf ? cf->node_instr_map : nullptr;
    b.target = t->target;
    b.feature3 = t->target && hw_has_feature(ir_target_hw_id(t->target), FEATURE_TEX_FROM_B) ? 1 : 0;
    b.nblocks = t->cfg->layout_count;
    b.layout = t->cfg->layout;
    if (!b.nblocks)
        return 1;
    ptr_map **maps[4] = {&b.gen, &b.kill, &b.live_start, &b.live_end};
    for (ptr_map **m : maps) {
        *m = (ptr_map *)pool_alloc(t->pool, b.nblocks * sizeof(ptr_map));
        if (!*m)
            return 0;
        for (uint32_t i = 0; i < b.nblocks; ++i)
            ptr_map_init(&(*m)[i], t->pool, ptr_map_pool_alloc, nullptr);
    }
    for (uint32_t i = b.nblocks; i-- > 0;)
        if (!cg_block_of(b.layout[i]) || !block_events(&b, b.layout[i]))
            return 0;
    if (!local_sets(&b) || !solve(&b) || !boundary_markers(&b))
        return 0;
    ptr_map_iter it;
    ptr_map_iter_init(&it, &t->values);
    void *unused = nullptr;
    for (const void *k = ptr_map_iter_next(&it, &unused); k; k = ptr_map_iter_next(&it, &unused)) {
        ir_node *v = (ir_node *)k;
        settle(v);
        // Read before any definition: nothing gives it a value.
        if (events_of(v) && events_of(v)->live)
            return 0;
        drop_redundant_through(v);
        settle(v);
    }
    // The map gets the ranges in a second walk: inserting while walking
    // would disturb the iterator.
    live_range *list = nullptr;
    ptr_map_iter_init(&it, &t->values);
    for (const void *k = ptr_map_iter_next(&it, &unused); k; k = ptr_map_iter_next(&it, &unused)) {
        ir_node *v = (ir_node *)k;
        live_range *r = ra_range_new(t, v, events_of(v));
        if (!r)
            return 0;
        if (v->opcode == IR_OP_SPILL)
            r->marks |= RANGE_SPILL_VALUE;
        if (b.feature3 && !ra_is_register_value(t->target, b.node_map, v)) {
            r->marks |= RANGE_FIXED_REGISTER | RANGE_UNSPILLABLE;
            r->size_classes |= RANGE_F3_SPECIAL;
            if (r->events)
                r->events->fixed = 1;
        }
        r->next = list;
        list = r;
    }
    for (live_range *r = list; r; r = r->next)
        if (!ptr_map_insert(&t->values, r->value, r))
            return 0;
    t->ranges = list;
    return 1;
}

range_table *ra_build_ranges(mem_pool *caller_pool, mem_pool *pool, ir_function *function, ir_target *target,
                             bool may_spill)
{
    range_table *t = (range_table *)pool_alloc(pool, sizeof(range_table));
    if (!t)
        return nullptr;
    memset(t, 0, sizeof *t);
    t->caller_pool = caller_pool;
    t->pool = pool;
    t->function = function;
    t->cfg = function->cfg;
    t->target = target;
    t->may_spill = may_spill ? 1 : 0;
    ptr_map_init(&t->values, pool, ptr_map_pool_alloc, nullptr);
    if (!ra_collect_events(t) || !ra_add_partial_write_events(t)) {
        // The events live in the caller's scratch pool: unhook them.
        ptr_map_iter it;
        ptr_map_iter_init(&it, &t->values);
        void *unused = nullptr;
        for (const void *k = ptr_map_iter_next(&it, &unused); k; k = ptr_map_iter_next(&it, &unused))
            if (node_annot *a = node_annot_of((const ir_node *)k))
                a->events = nullptr;
        return nullptr;
    }
    return t;
}
