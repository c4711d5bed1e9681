// Spill decisions of register allocation: which ranges may be recomputed,
// how far one reload reaches, the cutting of a range into reload segments,
// the spill iterations of the colouring loop and the take-back of ranges
// that fit whole after all.
#include "codegen/ra_spill.h"

#include <cstring>

#include "support/mem_pool.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_lanes.h"
#include "codegen/cg_prepare.h"
#include "codegen/op_props.h"
#include "codegen/op_tables.h"
#include "codegen/ra_alloc.h"
#include "codegen/ra_events.h"
#include "codegen/ra_occupancy.h"
#include "codegen/sched.h"
#include "ir/ir.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "ir/ir_type.h"

namespace {

enum {
    CLASS_8 = 1u << SIZE_8,
    CLASS_16 = 1u << SIZE_16,
    CLASS_32 = 1u << SIZE_32,
    CLASS_64 = 1u << SIZE_64,
    SHADER_VERTEX = 1,
    SHADER_FRAGMENT = 2,
    // Past this many spill iterations the function is reported as not
    // fitting rather than cut further.
    MAX_SPILL_ITERATIONS = 40,
};

bool is_move_opcode(int32_t op)
{
    return (op >= 48 && op <= 51) || op == 123;
}

bool is_pair_opcode(int32_t op)
{
    return op == 16 || op == 20 || op == 40 || op == 44 || op == 64 || op == 88 || (op >= 112 && op <= 119);
}

bool in_load_set(int32_t op, uint32_t shader_type)
{
    if (op == 416 || op == 417 || (op >= 420 && op <= 424) || op == 426 || op == 432)
        return true;
    if (shader_type == SHADER_FRAGMENT)
        return (op & ~(1 << 14)) == 408 || (op & ~(1 << 12)) == 410 || (op & ~(1 << 12)) == 411 || op == 4504;
    if (shader_type == SHADER_VERTEX)
        return (op & ~(1 << 14)) == 404 || op == 406 || op == 407;
    return false;
}

bool reads_unallocated_value(const gpu_instr *i)
{
    for (const gpu_operand &op : i->operands)
        if (op.used && op.value && !op.const_node && op.reg == REG_NONE)
            return true;
    return false;
}

// A copy of the instruction in a word of its own must read nothing that
// lives only in its original word: the word's constants, a forwarded
// result, a linked sub-instruction.
bool copyable_alone(const gpu_instr *i)
{
    if (instr_is_dual_unit(i))
        return false;
    for (const gpu_operand &op : i->operands)
        if (op.used && (op.const_node || op.sub_instr || is_const_block_reg(op.reg) || op.reg == REG_FORWARD ||
                        op.reg == REG_PIPELINE_0 || op.reg == REG_PIPELINE_1))
            return false;
    return true;
}

bool reads_uniform(const gpu_operand &op, uint32_t budget)
{
    return op.used && op.reg > (int32_t)budget && op.reg < 25;
}

live_event *copy_event(mem_pool *pool, const live_event *from)
{
    live_event *e = (live_event *)pool_alloc(pool, sizeof(live_event));
    if (e)
        *e = *from;
    return e;
}

live_event *new_event(mem_pool *pool, uint32_t kind, int32_t position, uint16_t mask)
{
    live_event *e = ra_event_new(pool, kind, position, mask);
    if (e)
        e->live = mask;
    return e;
}

uint16_t whole_groups(uint16_t lanes)
{
    uint16_t out = 0;
    for (uint32_t g = 0; g < 4; ++g)
        if (lanes & (0xFu << (4 * g)))
            out |= (uint16_t)(0xFu << (4 * g));
    return out;
}

bool is_access(const live_event *e)
{
    return e->kind == LIVE_DEF || e->kind == LIVE_USE;
}

live_range *origin_of(ra_spill_data *d, const live_range *reload)
{
    void *n = nullptr;
    return ptr_map_find(&d->origin, reload, &n) ? (live_range *)n : nullptr;
}

void drop_reload(ra_state *s, live_range *r, live_range *n)
{
    for (live_event *e = r->events; e; e = e->next)
        if (is_access(e) && e->reference)
            *(ir_node **)e->reference = n->value;
    void *info = nullptr;
    if (ptr_map_find(&s->spill->narrowed, r, &info)) {
        for (ra_narrowed_operand *o = ((ra_narrowing *)info)->operands; o; o = o->next)
            o->operand->swizzle = o->lanes;
        ptr_map_remove(&s->spill->narrowed, r);
    }
    ptr_map_remove(&s->table->values, r->value);
    ptr_map_remove(&s->spill->origin, r);
    if (node_annot *a = node_annot_of(r->value))
        a->events = nullptr;
    ir_node_delete(r->value);
}

// Takes every reload range out of the range list, its references back on
// the spilled value; every other range loses its spilled mark.
} // namespace

void ra_spill_undo(ra_state *s)
{
    live_range **link = &s->table->ranges;
    while (*link) {
        live_range *r = *link;
        if (r->marks & RANGE_SPILL_VALUE) {
            live_range *n = origin_of(s->spill, r);
            if (n) {
                *link = r->next;
                drop_reload(s, r, n);
                continue;
            }
        } else {
            r->marks &= (uint8_t)~RANGE_SPILLED;
        }
        link = &r->next;
    }
    ptr_map_clear(&s->spill->replacement);
}

namespace {

int32_t record_order(ra_state *s)
{
    ra_spill_data *d = s->spill;
    uint32_t n = 0;
    for (live_range *r = s->table->ranges; r; r = r->next)
        ++n;
    d->order = (live_range **)pool_alloc(s->pool, sizeof(live_range *) * (n ? n : 1));
    if (!d->order)
        return 0;
    n = 0;
    for (live_range *r = s->table->ranges; r; r = r->next)
        d->order[n++] = r;
    d->order_count = n;
    return ptr_set_insert_all(&d->snapshot, &s->spill_set);
}

void restore_order(ra_state *s)
{
    ra_spill_data *d = s->spill;
    live_range *head = nullptr;
    for (uint32_t k = d->order_count; k-- > 0;) {
        d->order[k]->next = head;
        head = d->order[k];
    }
    s->table->ranges = head;
}

uint32_t count_ranges(const range_table *t)
{
    uint32_t n = 0;
    for (const live_range *r = t->ranges; r; r = r->next)
        ++n;
    return n;
}

// One reload segment of range n: the copied accesses, with a reload at its
// start when the value is live there and a store point at its end when it
// defines the value.
struct segment {
    live_event *first;
    live_event *last;
    int32_t first_word;
    int32_t last_word;
    bool has_def;
};

// A PHI's definition at the start of its block: the reference is the
// block's PHI list entry.
bool is_phi_def(ra_state *s, const live_event *e)
{
    if (e->kind != LIVE_DEF || e->position % 10 != 9)
        return false;
    ir_block *block = nullptr;
    if (!cfg_word_by_index(s->caller_pool, s->cfg, (uint32_t)(e->position / 10), &block) || !block)
        return false;
    for (ir_node_list *l = block->phis; l; l = l->next)
        if ((void *)&l->node == e->reference)
            return true;
    return false;
}

// A PHI input read at the end of its predecessor.
bool is_phi_input(ra_state *s, const live_event *e)
{
    if (e->kind != LIVE_USE || e->position % 10 != 0)
        return false;
    ir_block *block = nullptr;
    if (!cfg_word_by_index(s->caller_pool, s->cfg, (uint32_t)(e->position / 10), &block) || !block)
        return false;
    for (ir_edge *edge = block->succs; edge; edge = edge->next_out)
        for (ir_node_list *l = ir_edge_target_block(edge)->phis; l; l = l->next)
            for (cg_phi_pair *p = cg_phi_pairs(l->node); p; p = p->next)
                if (p->block == block && (void *)&p->value == e->reference)
                    return true;
    return false;
}

// The operand of an instruction in the event's word whose value field the
// event names; null when it names something else (a PHI input, a block
// boundary entry, a result).
gpu_operand *operand_of(ra_state *s, const live_event *e)
{
    instruction_word *w = cfg_word_by_index(s->caller_pool, s->cfg, (uint32_t)(e->position / 10), nullptr);
    if (!w)
        return nullptr;
    gpu_instr **slots[9];
    uint32_t n = word_slots(w, slots);
    for (uint32_t k = 0; k < n; ++k)
        for (gpu_operand &op : (*slots[k])->operands)
            if (op.used && (void *)&op.value == e->reference)
                return &op;
    return nullptr;
}

// A segment of a 64-bit value that reads only one 32-bit half reloads that
// half alone: the byte offset of the half, or -1 when it cannot. Every read
// must be a 32-bit operand of an instruction.
int32_t narrow_half(ra_state *s, live_range *n, const segment &seg, bool remat)
{
    if (ir_type_size_class(n->value->type) != SIZE_64 || !seg.first->live || seg.has_def)
        return -1;
    void *info = nullptr;
    if (remat && (!ptr_map_find(&s->spill->remat, n, &info) ||
                  !in_load_set(((ra_remat *)info)->instr->opcode, s->target ? s->target->stage : 0)))
        return -1;
    uint16_t lanes = 0;
    for (live_event *e = seg.first;; e = e->next) {
        if (is_access(e)) {
            lanes |= e->mask;
            gpu_operand *op = operand_of(s, e);
            if (!op || op->size != SIZE_32)
                return -1;
        }
        if (e == seg.last)
            break;
    }
    return lanes == 0x000F ? 0 : lanes == 0x00F0 ? 4 : -1;
}

// Points the segment's operands at the 32-bit lane of the narrowed reload.
int32_t narrow_operands(ra_state *s, live_range *r, live_event *events, uint32_t offset)
{
    ra_narrowing *info = (ra_narrowing *)pool_alloc(s->pool, sizeof(ra_narrowing));
    if (!info)
        return 0;
    *info = {offset, nullptr};
    for (live_event *e = events; e; e = e->next) {
        e->mask = e->mask ? 0x000F : 0;
        if (!is_access(e))
            continue;
        gpu_operand *op = operand_of(s, e);
        ra_narrowed_operand *o = (ra_narrowed_operand *)pool_alloc(s->pool, sizeof(ra_narrowed_operand));
        if (!op || !o)
            return 0;
        *o = {info->operands, op, op->swizzle};
        info->operands = o;
        for (uint8_t &lane : op->swizzle.lanes)
            if (lane < 16)
                lane = lane == offset / 4 ? 0 : (uint8_t)SWIZZLE_UNUSED;
    }
    return ptr_map_insert(&s->spill->narrowed, r, info);
}

ir_type narrow_type(ir_type t)
{
    if (ir_type_kind(t) == IR_KIND_POINTER)
        return ir_type_make_pointer(IR_SIZE_32, ir_type_address_space(t));
    return ir_type_make(ir_type_kind(t), IR_SIZE_32, 1);
}

int32_t close_segment(ra_state *s, live_range *n, const segment &seg, bool remat)
{
    int32_t half = narrow_half(s, n, seg, remat);
    mem_pool *pool = s->pool;
    live_event *head = nullptr, **tail = &head;
    // A spilled PHI is kept in its slot across the edges into its block:
    // every predecessor's input is stored there and the PHI's definition
    // becomes a reload. The PHI itself stays in its block's list.
    bool phi_start = is_phi_def(s, seg.first);
    uint16_t reload = phi_start ? seg.first->mask : seg.first->live;
    if (reload) {
        live_event *restart = new_event(pool, LIVE_RESTART, seg.first_word * 10 + 9, whole_groups(reload));
        if (!restart)
            return 0;
        restart->size_classes = CLASS_32;
        restart->exclusive = n->events ? n->events->exclusive : 0;
        *tail = restart;
        tail = &restart->next;
    }
    bool has_def = false;
    uint32_t copied = 0;
    bool word_value = ir_type_size_class(n->value->type) == SIZE_32;
    for (live_event *e = seg.first;; e = e->next) {
        if (is_access(e) && !(phi_start && e == seg.first)) {
            has_def = has_def || e->kind == LIVE_DEF;
            ++copied;
            live_event *c = copy_event(pool, e);
            if (!c)
                return 0;
            // A 64-bit access keeps its class: a 32-bit value written or
            // read two lanes at a time by a 64-bit operation must stay on
            // an aligned lane pair in its reload's register. So does the
            // 16-bit class of a 32-bit value read by an operation of
            // another size: it holds the reload's lanes in one 64-bit half,
            // the only lanes a 64-bit operation can widen them from; and
            // the 8-bit class of one whose bytes an 8-bit operation reads,
            // eight at a time from one 64-bit half.
            uint32_t kept = word_value ? CLASS_8 | CLASS_16 | CLASS_64 : CLASS_64;
            c->size_classes = (uint8_t)(CLASS_32 | (e->size_classes & kept));
            c->spill_segment_end = 0;
            c->next = nullptr;
            *tail = c;
            tail = &c->next;
        }
        if (e == seg.last)
            break;
    }
    // A restart marker next has live 0 (nothing comes from the block above
    // in the layout), yet its lanes arrive along a branch from here: they
    // are live after the segment and must be stored.
    const live_event *next = seg.last->next;
    uint16_t after = next ? next->live | (next->kind == LIVE_RESTART ? next->mask : 0) : 0;
    if (has_def && after) {
        live_event *end = new_event(pool, LIVE_THROUGH, seg.last_word * 10, after);
        if (!end)
            return 0;
        end->spill_segment_end = 1;
        *tail = end;
    }
    if (!copied)
        return 1;
    ir_node *value = cg_copy_ir_node(s->caller_pool, IR_OP_SPILL, n->value, n->value->block);
    if (!value)
        return 0;
    if (half >= 0) {
        value->type = narrow_type(n->value->type);
        value->flags = (value->flags & ~0x1FFFEu) | 2u;
    }
    for (live_event *e = head; e; e = e->next)
        if (is_access(e) && e->reference)
            *(ir_node **)e->reference = value;
    live_range *r = ra_range_new(s->table, value, head);
    if (!r || (half >= 0 && !narrow_operands(s, r, head, (uint32_t)half)))
        return 0;
    ra_range_recompute(r);
    r->marks |= RANGE_SPILL_VALUE;
    if (remat) {
        r->size_classes |= RANGE_REMATERIALISED;
        void *info = nullptr;
        if (ptr_map_find(&s->spill->remat, n, &info) && !ptr_map_insert(&s->spill->remat, r, info))
            return 0;
    }
    r->next = s->table->ranges;
    s->table->ranges = r;
    return ptr_map_insert(&s->table->values, value, r) && ptr_map_insert(&s->spill->origin, r, n);
}

int32_t spill_range(ra_state *s, live_range *n)
{
    ra_spill_data *d = s->spill;
    bool remat = (n->marks & RANGE_REMATERIALISABLE) != 0;
    if (!remat && !ptr_map_contains(&d->value_slots, n->value)) {
        uint32_t size = ra_slot_size(n->value);
        int32_t slot = codegen_alloc_stack(s->function, size, size);
        if (!ptr_map_insert(&d->slot_map, ra_slot_key(slot), n->value) ||
            !ptr_map_insert(&d->value_slots, n->value, (void *)(intptr_t)slot))
            return 0;
    }
    // A PHI input at the end of a predecessor needs no register of its
    // own: every definition of the value is stored, and the PHI reloads.
    auto counts = [&](const live_event *e) { return is_access(e) && !is_phi_input(s, e); };
    live_event *start = n->events;
    if (remat && start)
        start = start->next;
    while (start && !counts(start))
        start = start->next;
    if (!start)
        return 1;
    int32_t end = 0;
    uint32_t reach = ra_reload_reach(s, start, &end);
    if (end && start == n->events)
        return 1;
    segment seg = {nullptr, nullptr, 0, 0, false};
    for (live_event *e = start; e; e = e->next) {
        if (!counts(e))
            continue;
        int32_t word = e->position / 10;
        if (seg.first) {
            bool inside = seg.first_word - word < (int32_t)reach;
            // A definition in a later word starts a segment of its own, so
            // that every segment stores what it defines before the value
            // is reloaded again.
            bool redefines = e->kind == LIVE_DEF && word != seg.first_word;
            if (inside && !redefines) {
                seg.last = e;
                seg.last_word = word;
                seg.has_def = seg.has_def || e->kind == LIVE_DEF;
                continue;
            }
            if (!close_segment(s, n, seg, remat))
                return 0;
            end = 0;
            reach = ra_reload_reach(s, e, &end);
        }
        seg = {e, e, word, word, e->kind == LIVE_DEF};
    }
    if (seg.first && !close_segment(s, n, seg, remat))
        return 0;
    n->marks |= RANGE_SPILLED;
    return ptr_set_insert(&s->spilled, n);
}

} // namespace

bool ra_spill_cuttable(const live_range *n)
{
    // A value pinned to a register at a block boundary is not cut.
    return !(n->marks & (RANGE_FIXED_REGISTER | RANGE_SPILL_VALUE | RANGE_SPILLED | RANGE_UNSPILLABLE));
}

uint32_t ra_slot_size(const ir_node *value)
{
    uint32_t lanes = ir_type_lanes(value->type);
    if (lanes == 3)
        lanes = 4;
    else if (lanes >= 5 && lanes <= 7)
        lanes = 8;
    else if (lanes >= 9 && lanes <= 15)
        lanes = 16;
    return (1u << ir_type_size_class(value->type)) * (lanes ? lanes : 1);
}

uint32_t ra_block_weight(const ir_block *block)
{
    uint32_t depth = block ? cg_block_loop_depth(block) : 0;
    return depth ? 20 * depth : 1;
}

int32_t ra_spill_init(ra_state *s)
{
    ra_spill_data *d = (ra_spill_data *)pool_alloc(s->pool, sizeof(ra_spill_data));
    if (!d)
        return 0;
    memset(d, 0, sizeof *d);
    const cg_module_fields *mf = (const cg_module_fields *)s->function->module->codegen;
    d->saved_stack = mf ? mf->stack_bytes : 0;
    d->reload_reach = 4;
    d->widest_reload = 0;
    ptr_map_init(&d->slot_map, s->pool, ptr_map_pool_alloc, nullptr);
    ptr_map_init(&d->value_slots, s->pool, ptr_map_pool_alloc, nullptr);
    ptr_map_init(&d->replacement, s->pool, ptr_map_pool_alloc, nullptr);
    ptr_map_init(&d->slot_accesses, s->pool, ptr_map_pool_alloc, nullptr);
    ptr_map_init(&d->remat, s->pool, ptr_map_pool_alloc, nullptr);
    ptr_map_init(&d->origin, s->pool, ptr_map_pool_alloc, nullptr);
    ptr_set_init(&d->snapshot, s->pool);
    ptr_set_init(&d->guard_stores, s->pool);
    ptr_set_init(&d->scratch_accesses, s->pool);
    ptr_map_init(&d->narrowed, s->pool, ptr_map_pool_alloc, nullptr);
    s->spill = d;
    return 1;
}

int32_t ra_mark_rematerialisable(mem_pool *caller_pool, ir_cfg *cfg, range_table *table, uint32_t budget,
                                 uint32_t shader_type, ptr_map *remat)
{
    for (live_range *r = table->ranges; r; r = r->next) {
        live_event *def = nullptr;
        uint32_t defs = 0;
        for (live_event *e = r->events; e; e = e->next)
            if (e->kind == LIVE_DEF) {
                def = e;
                ++defs;
            }
        if (defs != 1)
            continue;
        instruction_word *w = cfg_word_by_index(caller_pool, cfg, (uint32_t)(def->position / 10), nullptr);
        if (!w)
            continue;
        gpu_instr **slots[9];
        uint32_t n = word_slots(w, slots);
        gpu_instr **slot = nullptr;
        for (uint32_t k = 0; k < n && !slot; ++k)
            if ((*slots[k])->node == r->value)
                slot = slots[k];
        if (!slot)
            continue;
        gpu_instr *i = *slot;
        if (w->kind == WORD_KIND_ARITH && ir_type_size_class(r->value->type) < SIZE_32)
            continue;
        if (!copyable_alone(i))
            continue;
        const ir_node *node = i->node;
        bool ok = false;
        if (in_load_set(i->opcode, shader_type)) {
            ok = !reads_unallocated_value(i);
        } else if ((i->opcode == 272 || i->opcode == 262) && node->opcode >= IR_OP_OSTRAFEN_GET_LOCAL_ID &&
                   node->opcode <= IR_OP_OSTRAFEN_GET_GLOBAL_ID) {
            ok = true;
        } else if (op_costs_instruction(node) && !node_is_move_like(node) && node->opcode != IR_OP_PHI) {
            if (is_move_opcode(i->opcode))
                ok = reads_uniform(i->operands[1], budget);
            else if (is_pair_opcode(i->opcode) && !i->dest_mods)
                ok = reads_uniform(i->operands[0], budget) && reads_uniform(i->operands[1], budget);
        }
        if (!ok)
            continue;
        ra_remat *info = (ra_remat *)pool_alloc(table->pool, sizeof(ra_remat));
        if (!info)
            return 0;
        *info = {i, w, slot};
        if (!ptr_map_insert(remat, r, info))
            return 0;
        r->marks |= RANGE_REMATERIALISABLE;
    }
    return 1;
}

uint32_t ra_reload_reach(ra_state *s, const live_event *e, int32_t *end)
{
    uint32_t reach = s->spill->reload_reach;
    bool starts = e->kind == LIVE_USE || (e->kind == LIVE_DEF && e->live == 0);
    if (reach <= 1 || !starts)
        return 1;
    int32_t w = e->position / 10;
    ir_block *block = nullptr;
    if (!cfg_word_by_index(s->caller_pool, s->cfg, (uint32_t)w, &block) || !block)
        return 1;
    // Words count backwards: the block's last word carries its first
    // (smallest) number.
    const cg_block_fields *bf = cg_block_of(block);
    int32_t b = (int32_t)bf->first_index;
    if (w == b)
        return 1;
    bool branch_at_end = bf->word_tail && bf->word_tail->slot_branch;
    int32_t last = w;
    uint32_t answer = 0;
    const live_event *x = e->next;
    for (; x; x = x->next) {
        int32_t xw = x->position / 10;
        bool ok = x->kind == LIVE_USE && xw >= b && w - xw < (int32_t)reach && !(xw == b && branch_at_end);
        if (!ok)
            break;
        last = xw;
    }
    if (!x) {
        *end = 1;
        answer = (uint32_t)(w - last + 1);
    } else if (x->position / 10 < w) {
        answer = (uint32_t)(w - x->position / 10);
        if (answer > (uint32_t)(w - last + 1))
            answer = (uint32_t)(w - last + 1);
    } else {
        answer = 1;
    }
    if (answer < 1)
        answer = 1;
    if (answer > s->spill->widest_reload)
        s->spill->widest_reload = answer;
    return answer;
}

int32_t ra_spill_ranges(ra_state *s)
{
    // The set changes while ranges are cut: walk a copy in range order.
    ptr_set_iter it;
    ptr_set_iter_init(&it, &s->spill_set);
    for (const void *p = ptr_set_iter_next(&it); p; p = ptr_set_iter_next(&it)) {
        live_range *n = (live_range *)p;
        if (!ra_spill_cuttable(n))
            continue;
        if (!spill_range(s, n))
            return 0;
    }
    return 1;
}

namespace {

struct reload_list {
    live_range **items;
    uint32_t count;
};

// Marks a dropped reload range until the range list is pruned once at the end.
char dropped_mark;

} // namespace

int32_t ra_take_back(ra_state *s)
{
    ra_spill_data *d = s->spill;
    if (!d || !ptr_set_size(&s->spilled))
        return 1;
    ptr_set copy;
    ptr_set_init(&copy, s->pool);
    if (!ptr_set_insert_all(&copy, &s->spilled))
        return 0;
    // The reload ranges of each spilled value in range order, gathered in one
    // walk: no range is made while values are taken back, and only a value's
    // own reloads leave the list.
    ptr_map reloads;
    ptr_map_init(&reloads, s->pool, ptr_map_pool_alloc, nullptr);
    uint32_t total = 0;
    for (live_range *r = s->table->ranges; r; r = r->next)
        if (r->marks & RANGE_SPILL_VALUE) {
            live_range *n = origin_of(d, r);
            if (!n || !ptr_set_contains(&copy, n))
                continue;
            void *found = nullptr;
            if (!ptr_map_find(&reloads, n, &found)) {
                found = pool_alloc(s->pool, sizeof(reload_list));
                if (!found || !ptr_map_insert(&reloads, n, found))
                    return 0;
            }
            ((reload_list *)found)->count += 1;
            ++total;
        }
    live_range **slots = (live_range **)pool_alloc(s->pool, ((uint64_t)total + 1) * sizeof(live_range *));
    if (!slots)
        return 0;
    {
        ptr_map_iter mi;
        ptr_map_iter_init(&mi, &reloads);
        void *value = nullptr;
        uint32_t at = 0;
        for (const void *k = ptr_map_iter_next(&mi, &value); k; k = ptr_map_iter_next(&mi, &value)) {
            reload_list *l = (reload_list *)value;
            l->items = slots + at;
            at += l->count;
            l->count = 0;
        }
        for (live_range *r = s->table->ranges; r; r = r->next)
            if (r->marks & RANGE_SPILL_VALUE) {
                live_range *n = origin_of(d, r);
                void *found = nullptr;
                if (n && ptr_map_find(&reloads, n, &found)) {
                    reload_list *l = (reload_list *)found;
                    l->items[l->count++] = r;
                }
            }
    }
    bool pruned = false;
    // Called on every way out: the list never keeps a range whose value is gone.
    auto prune = [&](int32_t status) {
        if (pruned)
            for (live_range **link = &s->table->ranges; *link;) {
                if ((*link)->vertex == &dropped_mark)
                    *link = (*link)->next;
                else
                    link = &(*link)->next;
            }
        return status;
    };
    ptr_set_iter it;
    ptr_set_iter_init(&it, &copy);
    for (const void *p = ptr_set_iter_next(&it); p; p = ptr_set_iter_next(&it)) {
        live_range *n = (live_range *)p;
        reload_list none = {nullptr, 0};
        void *found = nullptr;
        const reload_list *own = ptr_map_find(&reloads, n, &found) ? (const reload_list *)found : &none;
        n->marks = (uint8_t)((n->marks & ~RANGE_SPILLED) | RANGE_OPTIMISTIC);
        for (uint32_t i = 0; i < own->count; ++i) {
            live_range *r = own->items[i];
            node_annot *a = node_annot_of(r->value);
            uint32_t reg = a ? (a->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT : 255;
            if ((r->marks & RANGE_ASSIGNED) && (int32_t)reg < s->timeline->count)
                timeline_release(s->timeline, r);
        }
        // The whole value reads and writes where its reloads did.
        for (live_event *e = n->events; e; e = e->next)
            if (is_access(e) && e->reference)
                *(ir_node **)e->reference = n->value;
        if (!ra_assign_range(s, n))
            return prune(0);
        if (ptr_set_contains(&s->spill_set, n)) {
            ptr_set_remove(&s->spill_set, n);
            for (uint32_t i = 0; i < own->count; ++i) {
                live_range *r = own->items[i];
                for (live_event *e = r->events; e; e = e->next)
                    if (is_access(e) && e->reference)
                        *(ir_node **)e->reference = r->value;
                node_annot *a = node_annot_of(r->value);
                uint32_t reg = a ? (a->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT : 255;
                if (a && (r->marks & RANGE_ASSIGNED) && (int32_t)reg < s->timeline->count &&
                    !timeline_mark(s->timeline, r, (int32_t)reg, a->lane_map))
                    return prune(0);
            }
            n->marks = (uint8_t)((n->marks & ~RANGE_OPTIMISTIC) | RANGE_SPILLED);
            continue;
        }
        ptr_set_remove(&s->spilled, n);
        for (uint32_t i = 0; i < own->count; ++i) {
            live_range *r = own->items[i];
            drop_reload(s, r, n);
            r->vertex = &dropped_mark;
            pruned = true;
        }
    }
    return prune(1);
}

namespace {

// Lanes of the range live just above position p.
uint16_t live_above(const live_range *r, int32_t p)
{
    for (const live_event *e = r->events; e; e = e->next)
        if (e->position < p)
            return e->live;
    return 0;
}

// A range that may not be spilled and found no register at the shortest
// reach is kept out by the values living across it. One of them with no
// access in the range's words frees its register there once cut: each such
// range puts the one cheapest per lane into the spill set. The number put.
int32_t spill_neighbours(ra_state *s, uint32_t *added)
{
    *added = 0;
    ptr_set held_out;
    ptr_set_init(&held_out, s->pool);
    for (live_range *r = s->table->ranges; r; r = r->next)
        if (r->events && !ra_spill_cuttable(r) && ptr_set_contains(&s->spill_set, r) &&
            !ptr_set_insert(&held_out, r))
            return 0;
    ptr_set_iter it;
    ptr_set_iter_init(&it, &held_out);
    for (const void *p = ptr_set_iter_next(&it); p; p = ptr_set_iter_next(&it)) {
        const live_range *r = (const live_range *)p;
        int32_t high = r->events->position / 10, low = high;
        for (const live_event *e = r->events; e; e = e->next)
            low = e->position / 10;
        live_range *best = nullptr;
        float best_cost = 0;
        for (live_range *q = s->table->ranges; q; q = q->next) {
            if (!(q->marks & RANGE_ASSIGNED) || !ra_spill_cuttable(q) || ptr_set_contains(&s->spill_set, q))
                continue;
            const node_annot *a = node_annot_of(q->value);
            uint32_t reg = a ? (a->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT : 255;
            if ((int32_t)reg >= s->timeline->count || !live_above(q, low * 10))
                continue;
            bool inside = false;
            for (const live_event *e = q->events; e && !inside; e = e->next)
                inside = is_access(e) && e->position / 10 <= high && e->position / 10 >= low;
            if (inside)
                continue;
            // The simplification's cached cost stays as it would find it.
            float cached = q->spill_cost;
            float cost = ra_spill_cost(s->caller_pool, s->cfg, q, s->budget) / (float)bit_count(q->ever_live);
            q->spill_cost = cached;
            if (!best || cost < best_cost) {
                best = q;
                best_cost = cost;
            }
        }
        if (best) {
            if (!ptr_set_insert(&s->spill_set, best))
                return 0;
            *added += 1;
        }
    }
    return 1;
}

} // namespace

int32_t ra_spill_iterations(ra_state *s, int32_t spill_allowed, alloc_result *result, int32_t *finished)
{
    ra_spill_data *d = s->spill;
    *finished = 0;
    cg_module_fields *mf = (cg_module_fields *)s->function->module->codegen;
    for (uint32_t i = 0;;) {
        if (!ptr_set_size(&s->spill_set)) {
            *finished = 1;
            return 1;
        }
        if (!spill_allowed || !d || i > MAX_SPILL_ITERATIONS) {
            // The next try starts from the IR as it was: no reload value
            // stays behind reading the spilled ones.
            if (d)
                ra_spill_undo(s);
            result->excess_values = ptr_set_size(&s->spill_set);
            result->total_values = count_ranges(s->table);
            result->done = 0;
            return 1;
        }
        bool stuck = false;
        for (live_range *r = s->table->ranges; r && !stuck; r = r->next)
            stuck = !ra_spill_cuttable(r) && ptr_set_contains(&s->spill_set, r);
        if (stuck) {
            // Where giving up fails the shader (the largest budget, or the
            // ladder's last try) the values keeping the range out are
            // spilled instead, once the reach is down to one word.
            bool neighbours = s->spill_neighbours || s->budget > 15;
            uint32_t added = 0;
            if (neighbours && d->reload_reach == 1 && !spill_neighbours(s, &added))
                return 0;
            bool last = d->reload_reach == 1 || (d->widest_reload == 1 && !neighbours);
            if (last && !added) {
                if (s->budget > 15)
                    return 0;
                result->excess_values = ptr_set_size(&s->spill_set);
                result->done = 0;
                ra_spill_undo(s);
                return 1;
            }
            if (i & 1)
                ++i;
        }
        if (d->reload_reach > 1 && !(i & 1)) {
            ra_spill_undo(s);
            d->widest_reload = 1;
            d->reload_reach = 4u >> (i / 2);
            if (!d->reload_reach)
                d->reload_reach = 1;
            if (i == 0) {
                if (!record_order(s))
                    return 0;
            } else {
                ptr_set_clear(&s->spill_set);
                if (!ptr_set_insert_all(&s->spill_set, &d->snapshot))
                    return 0;
                restore_order(s);
                ptr_set_clear(&s->spilled);
                ptr_map_clear(&d->slot_map);
                ptr_map_clear(&d->value_slots);
                if (mf)
                    mf->stack_bytes = d->saved_stack;
            }
        }
        if (!ra_spill_ranges(s) || !ra_add_partial_write_events(s->table))
            return 0;
        ptr_set_clear(&s->spill_set);
        if (!timeline_reset(s->timeline) || !ra_reset_ranges(s->table))
            return 0;
        s->touched = 0;
        ra_reset_word_state(s->cfg);
        int32_t reordered = 0;
        if (!ra_pin_fixed_ranges(s) ||
            !ra_simplify(s->caller_pool, s->pool, s->table, s->budget, &reordered, 0) || !ra_assign(s))
            return 0;
        ++i;
    }
}

int32_t ra_store_placement(instruction_word *w, ir_node *v, int32_t skip, uint32_t k, int32_t temps,
                           instruction_word **out)
{
    *out = w;
    const node_annot *va = node_annot_of(v);
    bool v_fixed = va && (va->flags & ANNOT_FIXED_REGISTER);
    uint32_t v_reg = va ? (va->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT : 255;
    if (!skip && (temps ? (w->held_temps[0] == 0 || w->held_temps[1] == 0) : (v_fixed && v_reg == 32)))
        return 0;
    bool v_reload = v->opcode == IR_OP_SPILL;
    for (instruction_word *x = w; x; x = x->next) {
        uint16_t masks[2] = {x->held_temps[0], x->held_temps[1]};
        if (sreg_try_assign(masks, 2, v, nullptr, nullptr)) {
            *out = x;
            return x->kind != WORD_KIND_ARITH || (x->slot_v0 && x->slot_v1) ? 2 : 1;
        }
        gpu_instr **slots[9];
        uint32_t n = word_slots(x, slots);
        for (uint32_t i = 0; i < n; ++i) {
            const gpu_instr *in = *slots[i];
            const ir_node *iv = in->node;
            if (!iv)
                continue;
            const node_annot *a = node_annot_of(iv);
            bool fixed = a && (a->flags & ANNOT_FIXED_REGISTER);
            uint32_t reg = a ? (a->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT : 255;
            if (!fixed && v_reload && iv->opcode == IR_OP_SPILL)
                return 3;
            if (fixed && v_fixed && reg == v_reg && reg < k)
                return 3;
            if (v_reload && iv->opcode == IR_OP_SPILL && ir_node_operand(iv, 0) == ir_node_operand(v, 0))
                return 3;
            if (v_reload && fixed && v_fixed && reg == v_reg) {
                uint16_t mine = 0, theirs = 0;
                for (uint32_t l = 0; l < 16; ++l) {
                    if (va->lane_map[l] < 16)
                        mine |= (uint16_t)(1u << va->lane_map[l]);
                    if (a->lane_map[l] < 16)
                        theirs |= (uint16_t)(1u << a->lane_map[l]);
                }
                if (mine & theirs)
                    return 3;
            }
        }
    }
    return 3;
}

float ra_store_cost(mem_pool *pool, ir_cfg *cfg, const live_range *r, int32_t word, uint32_t k)
{
    static const float COST[4] = {10, 15, 20, 40};
    if (r->marks & RANGE_REMATERIALISABLE)
        return 0;
    instruction_word *w = cfg_word_by_index(pool, cfg, (uint32_t)word, nullptr);
    if (!w)
        return 0;
    instruction_word *found = nullptr;
    int32_t cls = ra_store_placement(w, r->value, 0, k, 1, &found);
    return cls >= 0 && cls < 4 ? COST[cls] : 0;
}
