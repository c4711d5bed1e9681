// PHI joining and fixed-register conflicts over the built live ranges, and
// the word insertion both need. A PHI and an input share one range (and so
// one register) where their lifetimes never meet; elsewhere a copy goes
// into the words and the copy joins instead. Every merge is checked, so a
// copy that cannot share the PHI's register fails the pass instead of
// handing two live values one register.
#include "codegen/ra_phi.h"

#include <cstring>

#include "support/hash_table.h"
#include "support/mem_pool.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_late.h"
#include "codegen/cg_lanes.h"
#include "codegen/cg_prepare.h"
#include "codegen/cg_rmu.h"
#include "codegen/op_props.h"
#include "codegen/ra_events.h"
#include "codegen/reg_class.h"
#include "codegen/sched.h"
#include "ir/ir.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "ir/ir_type.h"

namespace {

enum { OP_WRITEOUT = 775, FEATURE_TEX_FROM_B = 3, NO_REGISTER = 255, BLOCK_KIND_NO_FLOW = 5 };

live_range *range_of(range_table *t, const ir_node *v)
{
    void *r = nullptr;
    return v && ptr_map_find(&t->values, v, &r) ? (live_range *)r : nullptr;
}

uint32_t class_bit(uint32_t size_class)
{
    return 1u << (size_class & 3);
}

uint16_t value_lanes(const ir_node *v)
{
    return ra_lane_bytes(ir_type_lanes(v->type), ir_type_size_class(v->type));
}

live_event *new_event(range_table *t, uint32_t kind, int32_t position, uint16_t mask, uint32_t classes, void *ref)
{
    live_event *e = ra_event_new(t->pool, kind, position, mask);
    if (!e)
        return nullptr;
    e->size_classes = classes & 31;
    e->reference = ref;
    return e;
}

// Lanes live just before the first event at or below `position`: what the
// range holds at that point.
uint16_t live_at(const live_range *r, int32_t position)
{
    for (const live_event *e = r->events; e; e = e->next)
        if (e->position <= position)
            return e->live;
    return 0;
}

void unlink_range(range_table *t, live_range *r)
{
    for (live_range **link = &t->ranges; *link; link = &(*link)->next)
        if (*link == r) {
            *link = r->next;
            break;
        }
    r->next = nullptr;
    ptr_map_remove(&t->values, r->value);
}

int32_t enter_range(range_table *t, live_range *r)
{
    r->next = t->ranges;
    t->ranges = r;
    return ptr_map_insert(&t->values, r->value, r);
}

bool points_into(const void *ref, const gpu_instr *i)
{
    return i && (const char *)ref >= (const char *)i && (const char *)ref < (const char *)(i + 1);
}

// Moves every event at `from` or later of the ranges whose reference lies
// in one of `moved` by `delta` positions, keeping each list in order.
int32_t move_instr_events(range_table *t, gpu_instr *const *moved, uint32_t count, int32_t from, int32_t delta)
{
    for (live_range *r = t->ranges; r; r = r->next) {
        bool touched = false;
        for (live_event *e = r->events; e; e = e->next)
            for (uint32_t k = 0; k < count; ++k)
                if (e->position >= from && e->reference && points_into(e->reference, moved[k])) {
                    e->position += delta;
                    touched = true;
                }
        if (touched)
            ra_range_recompute(r);
    }
    return 1;
}

void put_in_order(live_range *r, live_event *e)
{
    live_event **link = &r->events;
    while (*link && (*link)->position >= e->position)
        link = &(*link)->next;
    e->next = *link;
    *link = e;
}

live_event *take_event(live_range *r, const void *ref)
{
    for (live_event **link = &r->events; *link; link = &(*link)->next)
        if ((*link)->reference == ref) {
            live_event *e = *link;
            *link = e->next;
            e->next = nullptr;
            return e;
        }
    return nullptr;
}

struct fit_state {
    const ir_target *target;
};

int32_t copy_fits(void *state, const instruction_word *word, const gpu_instr *instr, uint32_t unit)
{
    // A writeout word's units belong to the output it writes.
    if (word->slot_branch && word->slot_branch->opcode == OP_WRITEOUT)
        return 0;
    const fit_state *s = (const fit_state *)state;
    return instr_fits_unit_in_word(nullptr, word, (gpu_instr *)instr, unit, s->target);
}

} // namespace

void ra_carry_constants(const instruction_word *from, instruction_word *to, const gpu_instr *instr)
{
    for (const gpu_operand &op : instr->operands) {
        if (!op.used || op.reg != REG_CONST_BLOCK)
            continue;
        uint32_t bytes = lanes_byte_mask_read((uint32_t)op.size, op.swizzle);
        for (uint32_t h = 0; h < 8; ++h) {
            if (!(bytes & (3u << (2 * h))))
                continue;
            to->consts.halves[h] = from->consts.halves[h];
            to->consts.used_mask |= from->consts.used_mask & (1u << h);
            to->consts.exact_mask |= from->consts.exact_mask & (1u << h);
        }
        for (int32_t i = 0; i < from->consts.reloc_count && i < 2; ++i) {
            const word_reloc &r = from->consts.relocs[i];
            bool read = bytes & (3u << r.byte_position);
            bool known = false;
            for (int32_t j = 0; j < to->consts.reloc_count; ++j)
                known |= to->consts.relocs[j].byte_position == r.byte_position;
            if (read && !known && to->consts.reloc_count < 2)
                to->consts.relocs[to->consts.reloc_count++] = r;
        }
    }
}

namespace {

int32_t try_word(range_table *t, instruction_word *w, gpu_instr *instr, int32_t latest, int32_t earliest)
{
    if (w->kind != instr->word_kind)
        return 0;
    fit_state fs = {t->target};
    const word_unit_slot *slot = word_free_unit_between(&fs, copy_fits, w, instr, latest, earliest);
    if (!slot)
        return 0;
    return word_place_instr(w, instr, *slot, 1, 1) ? 1 : -1;
}

// Places `instr` in `block` between the positions; 1 placed, 0 no room.
// The bounds are positions of events, so they move with an insertion.
int32_t place_between(range_table *t, gpu_instr *instr, int32_t *latest, int32_t *earliest, ir_block *block)
{
    cg_block_fields *bf = cg_block_of(block);
    if (!bf || !bf->word_head)
        return 0;
    instruction_word *found = nullptr;
    for (instruction_word *w = bf->word_head; w; w = w->next)
        if ((int32_t)w->index * 10 < *latest) {
            found = w;
            break;
        }
    for (instruction_word *w = found; w && (int32_t)w->index * 10 + 8 >= *earliest; w = w->next) {
        int32_t r = try_word(t, w, instr, *latest, *earliest);
        if (r)
            return r > 0;
        if (w == bf->word_tail)
            break;
    }
    instruction_word *nw = nullptr;
    int32_t at = 0;
    if (!found) {
        at = (int32_t)bf->word_tail->index * 10 + 1;
        nw = ra_insert_word_after(t, instr->word_kind, bf->word_tail, block, 1);
    } else if ((int32_t)found->index * 10 < *earliest) {
        at = (int32_t)found->index * 10 + 9;
        nw = ra_insert_word_before(t, instr->word_kind, found, block);
    } else {
        at = (int32_t)found->index * 10 + 1;
        nw = ra_insert_word_after(t, instr->word_kind, found, block, 1);
    }
    if (!nw)
        return 0;
    // A bound one below a shifted word's start, or at a shifted event,
    // moves with it; an earliest bound in the word the new one follows
    // stays with the block's end.
    auto shift_bounds = [latest, earliest](int32_t inserted_at) {
        if (*latest >= inserted_at - 2)
            *latest += 10;
        if (*earliest >= inserted_at + 2)
            *earliest += 10;
    };
    shift_bounds(at);
    int32_t r = try_word(t, nw, instr, *latest, *earliest);
    if (r || !nw->slot_branch)
        return r > 0;
    // The new word took the branch and its condition inputs with their
    // embedded constants, which may leave no room for the copy's: a word
    // of its own goes in front of the branch word.
    at = (int32_t)nw->index * 10 + 9;
    instruction_word *before = ra_insert_word_before(t, instr->word_kind, nw, block);
    if (!before)
        return 0;
    shift_bounds(at);
    return try_word(t, before, instr, *latest, *earliest) > 0;
}

node_annot *fresh_annot(mem_pool *pool, ir_node *n)
{
    node_annot *a = node_annot_of(n);
    if (!a && !(a = node_annot_attach(pool, n)))
        return nullptr;
    a->flags = (uint16_t)((a->flags & ~(ANNOT_REGISTER_MASK | ANNOT_FIXED_REGISTER)) |
                          (NO_REGISTER << ANNOT_REGISTER_SHIFT) | ANNOT_INITIALISED);
    memset(a->lane_map, 255, sizeof a->lane_map);
    a->events = nullptr;
    return a;
}

// A copy of `value` made in `block` with its move placed between the
// bounds; the copy's new range holds the move's definition, `value`'s range
// the move's read. 0 without memory or room.
struct placed_copy {
    ir_node *node;
    gpu_instr *instr;
    live_range *range;
    int32_t read_position;
    int32_t write_position;
};

int32_t make_copy(range_table *t, rmu_state *rmu, ir_node *value, ir_block *block, int32_t latest, int32_t earliest,
              placed_copy *out)
{
    ir_node *copy = ir_node_alloc(block, IR_OP_IDENTITY, value->type);
    if (!copy || !ir_node_set_operand(copy, 0, value) || !fresh_annot(t->caller_pool, copy))
        return 0;
    copy->flags = (copy->flags & ~0x1FFFEu) | (value->flags & 0x1FFFEu);
    int32_t rp = 0, wp = 0;
    ir_node **op_ref = nullptr, **res_ref = nullptr;
    gpu_instr *m = ra_place_copy(t, value, copy, latest, earliest, block, &rp, &wp, &op_ref, &res_ref);
    if (!m)
        return 0;
    if (node_is_mapped_uniform_load(value) && rmu && !rmu_note_operand(rmu, &m->operands[1], ir_node_operand(value, 1)))
        return 0;
    uint32_t classes = class_bit(ir_type_size_class(value->type));
    live_event *def = new_event(t, LIVE_DEF, wp, value_lanes(value), classes, res_ref);
    if (!def)
        return 0;
    def->exclusive = instr_writes_exclusive(m) ? 1 : 0;
    live_range *r = ra_range_new(t, copy, def);
    if (!r || !enter_range(t, r))
        return 0;
    if (value->opcode != IR_OP_CONSTANT && !node_is_mapped_uniform_load(value)) {
        live_range *src = range_of(t, value);
        live_event *use = new_event(t, LIVE_USE, rp, value_lanes(value), classes, op_ref);
        if (!src || !use)
            return 0;
        put_in_order(src, use);
        ra_range_recompute(src);
    }
    out->node = copy;
    out->instr = m;
    out->range = r;
    out->read_position = rp;
    out->write_position = wp;
    return 1;
}

// ---- PHI groups ----

struct phi_group {
    ir_node *phi;
    ir_block *block;
    live_range *range;
};

// Whether `r` holds lanes in the last steps of a block ending at `end`:
// read there, or defined there and still live past the block's end (a
// value defined in the last word and read by a successor has no event at
// the end itself).
bool live_at_end(const live_range *r, int32_t end)
{
    for (const live_event *e = r->events; e; e = e->next) {
        if (e->position > end + 2)
            continue;
        if (e->live)
            return true;
        if (e->position < end)
            return false;
    }
    return false;
}

// Whether `r` holds a value where a copy for an input of the group would
// go: at the end of a predecessor other than those `r` itself comes from.
bool interferes(const live_range *r, const phi_group *g)
{
    for (cg_phi_pair *p = cg_phi_pairs(g->phi); p; p = p->next) {
        if (!p->block || p->value == r->value)
            continue;
        const cg_block_fields *bf = cg_block_of(p->block);
        if (bf && live_at_end(r, (int32_t)bf->first_index * 10))
            return true;
    }
    return false;
}

// A copy of the value placed in `block` between the bounds takes over
// every event after it; the value keeps the events before.
live_range *copy_between(range_table *t, rmu_state *rmu, ir_node *value, live_range *pr, ir_block *block,
                         int32_t latest, int32_t earliest)
{
    placed_copy c;
    if (!make_copy(t, rmu, value, block, latest, earliest, &c))
        return nullptr;
    live_event **link = &pr->events;
    live_event *moved = nullptr, **tail = &moved;
    while (*link) {
        live_event *e = *link;
        if (e->position < c.read_position) {
            *link = e->next;
            e->next = nullptr;
            if (e->reference)
                *(ir_node **)e->reference = c.node;
            *tail = e;
            tail = &e->next;
        } else {
            link = &e->next;
        }
    }
    for (live_event *e = moved; e;) {
        live_event *next = e->next;
        put_in_order(c.range, e);
        e = next;
    }
    ra_range_recompute(c.range);
    ra_range_recompute(pr);
    return c.range;
}

// The value keeps its definition at the block start and the copy takes
// over every later event.
live_range *copy_at_start(range_table *t, rmu_state *rmu, ir_node *value, live_range *pr, ir_block *block)
{
    cg_block_fields *bf = cg_block_of(block);
    return copy_between(t, rmu, value, pr, block, (int32_t)bf->last_index * 10 + 9,
                        (int32_t)bf->first_index * 10 + 2);
}

int32_t copy_phi_at_start(range_table *t, rmu_state *rmu, phi_group *g)
{
    return copy_at_start(t, rmu, g->phi, g->range, g->block) != nullptr;
}

bool joinable(range_table *t, const phi_group *g, const ir_node *v)
{
    if (!v || v->opcode == IR_OP_PHI || v->opcode == IR_OP_CONSTANT || v->opcode == IR_OP_UNDEF ||
        node_is_mapped_uniform_load(v))
        return false;
    live_range *r = range_of(t, v);
    return r && r != g->range && !(r->marks & RANGE_SPILL_VALUE) && !interferes(r, g);
}

// The lowest position of the group's range inside `block` above its end:
// a copy into the range's register must come after it.
int32_t last_event_in(const live_range *r, const cg_block_fields *bf)
{
    int32_t top = (int32_t)bf->last_index * 10 + 9, end = (int32_t)bf->first_index * 10;
    int32_t low = top + 1;
    for (const live_event *e = r->events; e; e = e->next)
        if (e->position <= top && e->position > end && e->live)
            low = e->position;
    return low;
}

// A copy of the value that `ref` names at the end of `block`, after the
// value's last definition there and after every live event of `keep`; the
// use that `ref` makes at the block end moves to the copy, and `ref` names
// the copy. The copy's range, or null.
live_range *copy_at_end(range_table *t, rmu_state *rmu, ir_node **ref, ir_block *block, const live_range *keep,
                        bool pinned = false)
{
    ir_node *v = *ref;
    cg_block_fields *bf = cg_block_of(block);
    if (!bf)
        return nullptr;
    int32_t end = (int32_t)bf->first_index * 10;
    int32_t latest = (int32_t)bf->last_index * 10 + 9;
    // After the value's last definition in the block, in a later word.
    live_range *vr = v->opcode == IR_OP_CONSTANT || node_is_mapped_uniform_load(v) ? nullptr : range_of(t, v);
    if (vr)
        for (const live_event *e = vr->events; e; e = e->next)
            if (e->kind == LIVE_DEF && e->position <= latest && e->position > end)
                latest = e->position / 10 * 10 - 1;
    if (keep) {
        int32_t low = last_event_in(keep, bf);
        if (low - 1 < latest)
            latest = low - 1;
    }
    placed_copy c;
    if (!make_copy(t, rmu, v, block, latest, end, &c))
        return nullptr;
    live_event *use = vr ? take_event(vr, ref) : nullptr;
    if (vr)
        ra_range_recompute(vr);
    if (!use) {
        use = new_event(t, LIVE_USE, (int32_t)cg_block_of(block)->first_index * 10, value_lanes(v),
                        class_bit(ir_type_size_class(v->type)), ref);
        if (!use)
            return nullptr;
        use->fixed = pinned ? 1 : 0;
    }
    *ref = c.node;
    put_in_order(c.range, use);
    ra_range_recompute(c.range);
    return c.range;
}

// The input's use at the predecessor's end now reads a copy that shares
// the PHI's range.
int32_t copy_input(range_table *t, rmu_state *rmu, phi_group *g, cg_phi_pair *p)
{
    live_range *c = copy_at_end(t, rmu, &p->value, p->block, g->range);
    return c && ra_range_merge(t, g->range, c);
}

// Whether control reaches `block` by falling out of the block above it.
bool entered_from_above(const ir_cfg *cfg, const ir_block *block)
{
    for (uint32_t i = 1; i < cfg->layout_count; ++i) {
        if (cfg->layout[i] != block)
            continue;
        const ir_block *above = cfg->layout[i - 1];
        if (above->kind == BLOCK_KIND_NO_FLOW)
            return false;
        for (ir_edge *e = block->preds; e; e = e->next_in)
            if (ir_edge_source_block(e) == above)
                return true;
        return false;
    }
    return false;
}

struct joined_refs {
    ptr_map defs;               // a PHI's list entry field -> its block
    ptr_set uses;               // an input's field in its PHI's pair list
};

// Where a PHI shares its inputs' register nothing is written at the
// PHI's block start and nothing read at a predecessor's end: the PHI's
// definition keeps the lanes live after it, where the block is not
// entered from above, as a restart marker; an input's use keeps, as a
// through marker, only the lanes that nothing later keeps.
int32_t mark_joined_events(range_table *t, live_range *r, joined_refs *refs, mem_pool *scratch)
{
    uint32_t n = 0;
    for (live_event *e = r->events; e; e = e->next)
        ++n;
    if (!n)
        return 1;
    live_event **order = (live_event **)pool_alloc(scratch, n * sizeof(live_event *));
    if (!order)
        return 0;
    n = 0;
    for (live_event *e = r->events; e; e = e->next)
        order[n++] = e;
    bool changed = false;
    uint16_t after = 0;
    for (uint32_t k = n; k-- > 0;) {
        live_event *e = order[k];
        void *block = nullptr;
        if (e->kind == LIVE_DEF && e->reference && ptr_map_find(&refs->defs, e->reference, &block)) {
            changed = true;
            if (!after || entered_from_above(t->cfg, (const ir_block *)block)) {
                order[k] = nullptr;
                continue;
            }
            e->kind = LIVE_RESTART;
            e->mask = after;
            e->reference = nullptr;
        } else if (e->kind == LIVE_USE && e->reference && ptr_set_contains(&refs->uses, e->reference)) {
            changed = true;
            uint16_t left = (uint16_t)(e->mask & ~after);
            if (!left) {
                order[k] = nullptr;
                continue;
            }
            e->kind = LIVE_THROUGH;
            e->mask = left;
            e->reference = nullptr;
            e->late = 0;
        }
        bool keeps = e->kind == LIVE_USE || e->kind == LIVE_THROUGH;
        after = keeps ? (uint16_t)(e->mask | after) : (uint16_t)(after & ~e->mask);
    }
    if (!changed)
        return 1;
    live_event *head = nullptr, **tail = &head;
    for (uint32_t k = 0; k < n; ++k)
        if (order[k]) {
            *tail = order[k];
            tail = &order[k]->next;
        }
    *tail = nullptr;
    r->events = head;
    ra_range_recompute(r);
    return 1;
}

int32_t mark_all_joined_events(range_table *t)
{
    mem_pool scratch;
    if (!pool_init(&scratch, 0, pool_root(t->pool)))
        return 0;
    joined_refs refs;
    ptr_map_init(&refs.defs, &scratch, ptr_map_pool_alloc, nullptr);
    ptr_set_init(&refs.uses, &scratch);
    int32_t ok = 1;
    for (uint32_t i = 0; ok && i < t->cfg->layout_count; ++i) {
        ir_block *bl = t->cfg->layout[i];
        for (ir_node_list *l = bl->phis; ok && l; l = l->next) {
            ok = ptr_map_insert(&refs.defs, &l->node, bl);
            for (cg_phi_pair *p = cg_phi_pairs(l->node); ok && p; p = p->next)
                ok = ptr_set_insert(&refs.uses, &p->value);
        }
    }
    for (live_range *r = t->ranges; ok && r; r = r->next)
        ok = mark_joined_events(t, r, &refs, &scratch);
    pool_release(&scratch);
    return ok;
}

} // namespace

int32_t ra_range_merge(range_table *t, live_range *into, live_range *from)
{
    if (into == from)
        return 1;
    if ((into->marks & RANGE_FIXED_REGISTER) && (from->marks & RANGE_FIXED_REGISTER))
        return 0;
    const live_event *a = into->events, *b = from->events;
    while (a || b) {
        int32_t p = !a ? b->position : !b ? a->position : (a->position > b->position ? a->position : b->position);
        if ((a ? a->live : 0) && (b ? b->live : 0))
            return 0;
        while (a && a->position == p)
            a = a->next;
        while (b && b->position == p)
            b = b->next;
    }
    live_event *merged = nullptr, **tail = &merged;
    live_event *x = into->events, *y = from->events;
    while (x || y) {
        live_event **pick = x && (!y || x->position >= y->position) ? &x : &y;
        live_event *e = *pick;
        *pick = e->next;
        e->next = nullptr;
        if (e->reference)
            *(ir_node **)e->reference = into->value;
        *tail = e;
        tail = &e->next;
    }
    into->events = merged;
    from->events = nullptr;
    into->marks |= (uint8_t)(from->marks & RANGE_UNSPILLABLE);
    ra_range_recompute(into);
    unlink_range(t, from);
    return 1;
}

int32_t ra_shift_positions(range_table *t, int32_t a, ir_block *block)
{
    ir_cfg *cfg = t->cfg;
    for (uint32_t i = 0; i < cfg->layout_count; ++i) {
        cg_block_fields *bf = cg_block_of(cfg->layout[i]);
        if (!bf)
            continue;
        if (i <= block->layout_index)
            bf->last_index += 1;
        if (i < block->layout_index)
            bf->first_index += 1;
        for (instruction_word *w = bf->word_head; w; w = w->next) {
            if ((int64_t)w->index * 10 + 8 >= a) {
                if (w->index_copy == w->index)
                    w->index_copy += 1;
                w->index += 1;
                gpu_instr **slots[9];
                uint32_t n = word_slots(w, slots);
                for (uint32_t k = 0; k < n; ++k)
                    (*slots[k])->sched_pos += 4;
                if (w->attached_instr)
                    w->attached_instr->sched_pos += 4;
            }
            if (w == bf->word_tail)
                break;
        }
    }
    for (live_range *r = t->ranges; r; r = r->next) {
        if (r->first_position >= a)
            r->first_position += 10;
        for (live_event *e = r->events; e; e = e->next)
            if (e->position >= a)
                e->position += 10;
    }
    cfg_word_index_reset(cfg);
    return 1;
}

instruction_word *ra_insert_word_before(range_table *t, uint32_t kind, instruction_word *w, ir_block *block)
{
    cg_block_fields *bf = cg_block_of(block);
    if (!bf || !w)
        return nullptr;
    uint32_t index = w->index;
    if (!ra_shift_positions(t, (int32_t)index * 10 + 9, block))
        return nullptr;
    bool head = bf->word_head == w;
    instruction_word *n = instruction_word_create(t->caller_pool, kind, index + 1, !head && w->prev ? w->prev : w);
    if (!n)
        return nullptr;
    n->index_copy = n->index;
    block_insert_word_after(n, w->prev, block);
    return n;
}

instruction_word *ra_insert_word_after(range_table *t, uint32_t kind, instruction_word *w, ir_block *block,
                                       int32_t placement)
{
    (void)placement;
    cg_block_fields *bf = cg_block_of(block);
    if (!bf || !w)
        return nullptr;
    bool carries = w->slot_branch || w->ends_block;
    // A load/store or texture word cannot take the block's branch: an
    // arithmetic word takes it and the new word goes in front of that one.
    if (carries && kind != WORD_KIND_ARITH) {
        instruction_word *arith = ra_insert_word_after(t, WORD_KIND_ARITH, w, block, placement);
        return arith ? ra_insert_word_before(t, kind, arith, block) : nullptr;
    }
    uint32_t index = w->index;
    if (!ra_shift_positions(t, (int32_t)index * 10 + 1, block))
        return nullptr;
    instruction_word *n = instruction_word_create(t->caller_pool, kind, index, w);
    if (!n)
        return nullptr;
    n->index_copy = n->index;
    block_insert_word_after(n, w, block);
    n->ends_block = w->ends_block;
    w->ends_block = 0;
    if (gpu_instr *branch = w->slot_branch) {
        // The branch stays the block's last instruction; its condition
        // inputs in the other units go with it.
        gpu_instr *moved[5] = {branch};
        uint32_t count = 1;
        for (uint32_t i = 0; i < 4; ++i) {
            gpu_instr *sub = branch->operands[i].sub_instr;
            if (!sub)
                continue;
            gpu_instr **from = word_slot_for_unit(w, sub->units);
            if (*from != sub)
                continue;
            *from = nullptr;
            w->slot_mask &= ~sub->units;
            *word_slot_for_unit(n, sub->units) = sub;
            n->slot_mask |= sub->units;
            ra_carry_constants(w, n, sub);
            sub->sched_pos -= 4;
            moved[count++] = sub;
        }
        w->slot_branch = nullptr;
        w->slot_mask &= ~(uint32_t)UNIT_BRANCH;
        n->slot_branch = branch;
        n->slot_mask |= UNIT_BRANCH;
        branch->sched_pos -= 4;
        // Only what the shift above carried into `w` comes back: the reads
        // that already sit at the new word's place stay.
        if (!move_instr_events(t, moved, count, (int32_t)index * 10 + 11, -10))
            return nullptr;
    }
    return n;
}

gpu_instr *ra_place_copy(range_table *t, ir_node *value, ir_node *copy, int32_t latest, int32_t earliest,
                         ir_block *block, int32_t *read_position, int32_t *write_position, ir_node ***operand_ref,
                         ir_node ***result_ref)
{
    swizzle_mask lanes;
    swizzle_fill_unused(&lanes);
    for (uint32_t i = 0; i < ir_type_lanes(value->type) && i < SWIZZLE_LANES; ++i)
        lanes.lanes[i] = (uint8_t)i;
    gpu_instr *m = gpu_instr_new_move(t->caller_pool, t->cfg, copy, value, lanes, WORD_KIND_ARITH);
    if (!m)
        return nullptr;
    gpu_operand &op = m->operands[1];
    if (value->opcode == IR_OP_CONSTANT) {
        op.value = nullptr;
        op.const_node = value;
    } else if (node_is_mapped_uniform_load(value)) {
        // Read straight from the uniform register the value lives in.
        const node_annot *a = node_annot_of(value);
        swizzle_mask held;
        memcpy(held.lanes, a->lane_map, 16);
        op.swizzle = swizzle_compose(held, op.swizzle);
        op.reg = (int32_t)((a->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT);
        op.value = nullptr;
    }
    if (!place_between(t, m, &latest, &earliest, block))
        return nullptr;
    int32_t n = m->sched_pos / 4, s = m->sched_pos % 4;
    *read_position = 10 * n + 2 * s + 2;
    *write_position = 10 * n + 2 * s + 1;
    *operand_ref = &op.value;
    *result_ref = &m->node;
    return m;
}

int32_t ra_join_phis(range_table *t, rmu_state *rmu)
{
    ir_cfg *cfg = t->cfg;
    if (cfg->layout_count < 2)
        return 1;
    uint32_t count = 0;
    for (uint32_t i = 0; i < cfg->layout_count; ++i)
        for (ir_node_list *l = cfg->layout[i]->phis; l; l = l->next)
            ++count;
    if (!count)
        return 1;
    phi_group *groups = (phi_group *)pool_alloc(t->pool, count * sizeof(phi_group));
    if (!groups)
        return 0;
    uint32_t n = 0;
    for (uint32_t i = 0; i < cfg->layout_count; ++i)
        for (ir_node_list *l = cfg->layout[i]->phis; l; l = l->next) {
            live_range *r = range_of(t, l->node);
            if (!r)
                continue;
            groups[n++] = {l->node, cfg->layout[i], r};
        }
    // A PHI still live where an input's copy would go keeps only its
    // definition; a copy at the block start carries the value on.
    for (uint32_t i = 0; i < n; ++i)
        if (interferes(groups[i].range, &groups[i]) && !copy_phi_at_start(t, rmu, &groups[i]))
            return 0;
    // Inputs whose lifetimes never meet the PHI's share its range.
    ptr_set joined;
    ptr_set_init(&joined, t->pool);
    for (uint32_t i = 0; i < n; ++i)
        for (cg_phi_pair *p = cg_phi_pairs(groups[i].phi); p; p = p->next) {
            if (!joinable(t, &groups[i], p->value) || ptr_set_contains(&joined, p->value))
                continue;
            ir_node *v = p->value;
            if (ra_range_merge(t, groups[i].range, range_of(t, v)) && !ptr_set_insert(&joined, v))
                return 0;
        }
    // The others are copied at the end of their predecessor, and the copy
    // shares the PHI's range; one that cannot is not handed a register.
    for (uint32_t i = 0; i < n; ++i)
        for (cg_phi_pair *p = cg_phi_pairs(groups[i].phi); p; p = p->next) {
            if (!p->value || !p->block || p->value == groups[i].phi || p->value->opcode == IR_OP_UNDEF)
                continue;
            if (!copy_input(t, rmu, &groups[i], p))
                return 0;
        }
    return mark_all_joined_events(t);
}

bool ra_live_together(const live_range *x, const live_range *y)
{
    const live_event *a = x->events, *b = y->events;
    while (a || b) {
        int32_t p = !a ? b->position : !b ? a->position : (a->position > b->position ? a->position : b->position);
        if ((a ? a->live : 0) && (b ? b->live : 0))
            return true;
        while (a && a->position == p)
            a = a->next;
        while (b && b->position == p)
            b = b->next;
    }
    return false;
}

ra_event_span ra_span_of(const live_range *r)
{
    const live_event *e = r->events;
    ra_event_span s = {e->position, e->position, e->live};
    while (e->next)
        e = e->next;
    s.last = e->position;
    return s;
}

// Events of x all before y's (larger positions are earlier): the walk meets
// y's first event with each of x's, and nothing after x's last.
bool ra_spans_apart(const ra_event_span &a, const ra_event_span &b)
{
    return (a.last > b.first && !b.first_live) || (b.last > a.first && !a.first_live);
}

namespace {

struct fixed_entry {
    uint32_t side;              // 0 live-in, 1 live-out
    ir_node **value;            // the list entry's value field
    int32_t reg;
    uint32_t size_class;
    uint8_t lanes[16];
    ir_block *block;
    uint16_t bytes;             // register bytes of the lane map, asked of every pair in a bucket
    // The entry's range as last looked up, with the positions of its first
    // and last events and the live lanes of its first event: a bucket's
    // pairs are many and overlap seldom. Good while `stamp` is the
    // resolution's count of copies made and the value is the same.
    uint32_t stamp;
    const ir_node *seen_value;
    live_range *range;
    ra_event_span span;
};

// The entry's range and its span, looked up again only after a copy.
live_range *entry_range(range_table *t, fixed_entry &e, uint32_t stamp)
{
    if (e.stamp == stamp && e.seen_value == *e.value)
        return e.range;
    e.stamp = stamp;
    e.seen_value = *e.value;
    e.range = range_of(t, *e.value);
    if (e.range && e.range->events)
        e.span = ra_span_of(e.range);
    return e.range;
}

// Register bytes the entry's lane map covers.
uint16_t register_bytes(const fixed_entry &e)
{
    uint32_t w = 1u << (e.size_class & 3);
    uint16_t out = 0;
    for (uint32_t i = 0; i < 16 / w; ++i)
        if (e.lanes[i] < 16 / w)
            out |= (uint16_t)(((1u << w) - 1) << (e.lanes[i] * w));
    return out;
}

int32_t boundary_of(const fixed_entry &e)
{
    const cg_block_fields *bf = cg_block_of(e.block);
    return e.side ? (int32_t)bf->first_index * 10 : (int32_t)bf->last_index * 10 + 9;
}

// A copy takes the entry's place at its boundary: before the block end
// for a live-out entry, after the block start for a live-in one.
int32_t copy_entry(range_table *t, rmu_state *rmu, fixed_entry &e)
{
    live_range *r = range_of(t, *e.value);
    if (e.side)
        return copy_at_end(t, rmu, e.value, e.block, nullptr, true) != nullptr;
    if (!r)
        return 0;
    live_range *c = copy_at_start(t, rmu, *e.value, r, e.block);
    if (!c)
        return 0;
    if (r->size_classes & RANGE_F3_SPECIAL) {
        // The special register goes with the copy.
        node_annot *from = node_annot_of(r->value), *to = node_annot_of(c->value);
        to->flags = (uint16_t)((to->flags & ~ANNOT_REGISTER_MASK) | (from->flags & ANNOT_REGISTER_MASK) |
                               ANNOT_FIXED_REGISTER);
        memcpy(to->lane_map, from->lane_map, 16);
        from->flags = (uint16_t)((from->flags & ~(ANNOT_REGISTER_MASK | ANNOT_FIXED_REGISTER)) |
                                 (NO_REGISTER << ANNOT_REGISTER_SHIFT));
        memset(from->lane_map, 255, 16);
    }
    return 1;
}

uint32_t annot_register(const node_annot *a)
{
    return (a->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT;
}

// A texture result that the hardware writes into register 0 or 1 (bound
// there on its block's live-out list from register 38 or 39) is pinned
// only where it is written: a copy right after that, before `other`
// starts, carries it on in a register of its own. 1 split, 0 not such a
// case, -1 failed.
int32_t split_texture_result(range_table *t, rmu_state *rmu, const fixed_entry &e, live_range *r,
                             const live_range *other)
{
    const node_annot *a = node_annot_of(r->value);
    uint32_t reg = a ? annot_register(a) : NO_REGISTER;
    if (!e.side || (reg != 38 && reg != 39) || e.reg != (int32_t)reg - 38 || !r->events ||
        r->events->kind != LIVE_DEF)
        return 0;
    int32_t def = r->events->position;
    if (live_at(other, def))
        return 0;
    int32_t start = 0;
    for (const live_event *ev = other->events; ev; ev = ev->next)
        if (ev->position < def) {
            start = ev->position;
            break;
        }
    const cg_block_fields *bf = cg_block_of(e.block);
    int32_t latest = def / 10 * 10 - 1;
    int32_t earliest = (int32_t)bf->first_index * 10 + 2;
    if (start + 1 > earliest)
        earliest = start + 1;
    if (earliest > latest)
        return 0;
    return copy_between(t, rmu, r->value, r, e.block, latest, earliest) ? 1 : -1;
}

} // namespace

int32_t ra_resolve_fixed_registers(mem_pool *caller_pool, range_table *t, ra_copy_fn copy, ra_fixed_fit_fn fits,
                                   uint32_t bucket_count, rmu_state *rmu)
{
    (void)copy;
    ir_cfg *cfg = t->cfg;
    bool feature3 = t->target && hw_has_feature(ir_target_hw_id(t->target), FEATURE_TEX_FROM_B);
    if (feature3)
        for (live_range *r = t->ranges; r; r = r->next) {
            const node_annot *a = node_annot_of(r->value);
            uint32_t reg = a ? annot_register(a) : NO_REGISTER;
            if ((reg != 38 && reg != 39) || !r->events)
                continue;
            // The texture word itself writes the result into the bound
            // register, so the range is pinned from its definition on, and
            // the lanes it writes that nothing reads are taken there too.
            r->events->fixed = 1;
            r->marks |= RANGE_FIXED_REGISTER;
            if (!ra_add_dead_write_events(t, r))
                return 0;
            instruction_word *w = nullptr;
            ir_block *home = nullptr;
            if (!(w = cfg_word_by_index(caller_pool, cfg, (uint32_t)(r->first_position / 10), &home)) || !home)
                return 0;
            // Made once per value: a retry starts without the bindings of the try before.
            bool bound = false;
            for (ir_output_binding *x = home->outputs; x; x = x->next)
                bound |= x->node == r->value && x->location == reg - 38;
            if (bound)
                continue;
            ir_output_binding *o = ir_output_binding_create(caller_pool, r->value, reg - 38, nullptr, nullptr);
            if (!o)
                return 0;
            o->size_class = ir_type_size_class(r->value->type);
            memcpy(o->lanes, a->lane_map, 16);
            ir_output_binding **link = &home->outputs;
            while (*link)
                link = &(*link)->next;
            *link = o;
        }
    if (!bucket_count)
        bucket_count = 1;
    ptr_set *buckets = (ptr_set *)pool_alloc(t->pool, bucket_count * sizeof(ptr_set));
    if (!buckets)
        return 0;
    for (uint32_t i = 0; i < bucket_count; ++i)
        ptr_set_init(&buckets[i], t->pool);
    uint32_t copies = 1;
    for (uint32_t i = 0; i < cfg->layout_count; ++i) {
        ir_block *b = cfg->layout[i];
        for (uint32_t side = 0; side < 2; ++side) {
            ir_node_list *in = side ? nullptr : b->preallocated;
            ir_output_binding *out = side ? b->outputs : nullptr;
            while (in || out) {
                fixed_entry *e = (fixed_entry *)pool_alloc(t->pool, sizeof(fixed_entry));
                if (!e)
                    return 0;
                e->side = side;
                e->block = b;
                if (side) {
                    e->value = &out->node;
                    e->reg = (int32_t)out->location;
                    e->size_class = out->size_class;
                    memcpy(e->lanes, out->lanes, 16);
                    out = out->next;
                } else {
                    e->value = &in->node;
                    const node_annot *a = node_annot_of(in->node);
                    e->reg = a ? (int32_t)annot_register(a) : NO_REGISTER;
                    e->size_class = ir_type_size_class(in->node->type);
                    if (a)
                        memcpy(e->lanes, a->lane_map, 16);
                    else
                        memset(e->lanes, 255, 16);
                    in = in->next;
                }
                if (!*e->value || e->reg < 0 || e->reg == NO_REGISTER)
                    continue;
                e->bytes = register_bytes(*e);
                ptr_set *bucket = &buckets[(uint32_t)e->reg % bucket_count];
                ptr_set_iter it;
                ptr_set_iter_init(&it, bucket);
                for (const void *k = ptr_set_iter_next(&it); k; k = ptr_set_iter_next(&it)) {
                    fixed_entry *o = (fixed_entry *)k;
                    if (o->reg != e->reg || *o->value == *e->value || !(o->bytes & e->bytes))
                        continue;
                    live_range *x = entry_range(t, *e, copies), *y = entry_range(t, *o, copies);
                    if (!x || !y)
                        continue;
                    if (x->events && y->events && ra_spans_apart(e->span, o->span))
                        continue;
                    if (!ra_live_together(x, y))
                        continue;
                    ++copies;
                    int32_t split = split_texture_result(t, rmu, *e, x, y);
                    if (!split)
                        split = split_texture_result(t, rmu, *o, y, x);
                    if (split < 0)
                        return 0;
                    // The value live across the other's boundary is copied,
                    // so that its pinned part starts after the overlap.
                    fixed_entry *moved = live_at(x, boundary_of(*o)) ? e : o;
                    if (!split && !copy_entry(t, rmu, *moved))
                        return 0;
                    x = range_of(t, *e->value);
                    y = range_of(t, *o->value);
                    if (x && y && ra_live_together(x, y))
                        return 0;
                }
                if (!ptr_set_insert(bucket, e))
                    return 0;
            }
        }
    }
    for (uint32_t i = 0; i < bucket_count; ++i) {
        ptr_set_iter it;
        ptr_set_iter_init(&it, &buckets[i]);
        for (const void *k = ptr_set_iter_next(&it); k; k = ptr_set_iter_next(&it)) {
            fixed_entry *e = (fixed_entry *)k;
            live_range *r = range_of(t, *e->value);
            // A value without a register of its own (a uniform) is
            // copied into the bound one.
            bool own = r || (*e->value)->opcode == IR_OP_CONSTANT;
            if (e->side && !own && (*e->value)->opcode != IR_OP_UNDEF && !copy_entry(t, rmu, *e))
                return 0;
            if (r && fits && !fits(r, e->lanes, e->size_class) && !copy_entry(t, rmu, *e))
                return 0;
        }
    }
    if (feature3)
        for (uint32_t i = 0; i < cfg->layout_count; ++i)
            for (ir_node_list **link = &cfg->layout[i]->preallocated; *link;) {
                live_range *r = range_of(t, (*link)->node);
                if (r && (r->size_classes & RANGE_F3_SPECIAL))
                    *link = (*link)->next;
                else
                    link = &(*link)->next;
            }
    return 1;
}
