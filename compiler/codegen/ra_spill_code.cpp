// Spill code: the stack stores, stack loads and recomputations that the
// reload segments stand for, put into words of their own once the
// allocation fits; the stores guarding load/store words on hardware with
// issue 10; the removal of recomputed definitions; the stack re-layout.
#include <cstring>

#include "support/mem_pool.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_late.h"
#include "codegen/cg_prepare.h"
#include "codegen/op_props.h"
#include "codegen/ra_alloc.h"
#include "codegen/ra_phi.h"
#include "codegen/ra_spill.h"
#include "codegen/reg_class.h"
#include "ir/ir.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "ir/ir_type.h"

namespace {

enum {
    OP_COPY_MOVE = 123,
    HW_ISSUE_LS_GUARD = 10,
    LS_CLASS_GUARDED = 4,
};

uint32_t annot_register(const ir_node *v)
{
    const node_annot *a = node_annot_of(v);
    return a ? (a->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT : 255;
}

instruction_word *insert_before(mem_pool *pool, ir_block *block, instruction_word *w, uint32_t kind)
{
    instruction_word *nw = instruction_word_create(pool, kind, 0, w->prev ? w->prev : w);
    if (nw)
        ra_link_word_before(block, w, nw);
    return nw;
}

// The stack pointer as an access's address: register 49, 64-bit, lane 0
// reading component 1.
void stack_base(gpu_operand &base, int32_t offset)
{
    base.used = 1;
    base.reg = REG_STACK_BASE;
    base.size = SIZE_64;
    base.swizzle.lanes[0] = 1;
    base.index_scale = 1;
    base.const_offset = offset;
}

// A new word right after `w`, taking over its end-of-block mark.
instruction_word *word_after(mem_pool *pool, ir_block *block, instruction_word *w, uint32_t kind)
{
    instruction_word *nw = instruction_word_create(pool, kind, 0, w);
    if (!nw)
        return nullptr;
    block_insert_word_after(nw, w, block);
    nw->ends_block = w->ends_block;
    w->ends_block = 0;
    return nw;
}

// Moves the branch that ends the block out of `w` into a new arithmetic
// word after it, with the instructions of `w` that compute its condition:
// the branch stays the block's last instruction.
instruction_word *split_off_branch(mem_pool *pool, ir_block *block, instruction_word *w)
{
    // What moves must read nothing the instructions staying behind write
    // in the same word: later it would read their results instead.
    gpu_instr *branch = w->slot_branch;
    gpu_instr **slots[9];
    uint32_t n = word_slots(w, slots);
    auto moves = [&](const gpu_instr *i) {
        if (i == branch)
            return true;
        for (const gpu_operand &op : branch->operands)
            if (op.sub_instr == i)
                return true;
        return false;
    };
    for (uint32_t a = 0; a < n; ++a) {
        if (!moves(*slots[a]))
            continue;
        for (const gpu_operand &op : (*slots[a])->operands)
            if (op.used && op.reg == REG_FORWARD && (!op.sub_instr || !moves(op.sub_instr)))
                return nullptr;
        // A forwarded result reaches only the operands linked to it,
        // which the loop above checked.
        for (uint32_t k = 0; k < n; ++k)
            if (!moves(*slots[k]) && (*slots[k])->dest_reg != REG_FORWARD &&
                instr_feeds(*slots[k], *slots[a], nullptr))
                return nullptr;
    }
    instruction_word *tail = word_after(pool, block, w, WORD_KIND_ARITH);
    if (!tail)
        return nullptr;
    for (const gpu_operand &op : branch->operands) {
        gpu_instr *sub = op.sub_instr;
        gpu_instr **from = sub ? word_slot_for_unit(w, sub->units) : nullptr;
        if (!from || *from != sub)
            continue;
        *from = nullptr;
        w->slot_mask &= ~sub->units;
        *word_slot_for_unit(tail, sub->units) = sub;
        tail->slot_mask |= sub->units;
        ra_carry_constants(w, tail, sub);
    }
    w->slot_branch = nullptr;
    w->slot_mask &= ~(uint32_t)UNIT_BRANCH;
    tail->slot_branch = branch;
    tail->slot_mask |= UNIT_BRANCH;
    return tail;
}

// A word after `w`; when `w` ends its block with a branch, the branch
// first moves into a word of its own after it.
instruction_word *insert_after(mem_pool *pool, ir_block *block, instruction_word *w, uint32_t kind)
{
    if (w->slot_branch && !split_off_branch(pool, block, w))
        return nullptr;
    return word_after(pool, block, w, kind);
}

int32_t put_in_slot(instruction_word *w, gpu_instr *i, uint32_t unit)
{
    gpu_instr **slot = word_slot_for_unit(w, unit);
    if (!slot || *slot)
        return 0;
    *slot = i;
    i->units = unit;
    w->slot_mask |= unit;
    return 1;
}

swizzle_mask value_lanes(const ir_node *v, uint16_t bytes)
{
    // Element lanes of the value that meet the byte lanes.
    uint32_t width = 1u << ir_type_size_class(v->type);
    uint32_t lanes = ir_type_lanes(v->type);
    swizzle_mask out;
    swizzle_fill_unused(&out);
    for (uint32_t l = 0; l < lanes && l < 16 && l * width < 16; ++l)
        if (bytes & (((1u << width) - 1) << (l * width)))
            out.lanes[l] = (uint8_t)l;
    return out;
}

gpu_instr *stack_access(mem_pool *pool, ir_block *block, int32_t opcode, int32_t slot)
{
    gpu_instr *i = gpu_instr_create(pool, UNIT_LS1, opcode, 0);
    if (!i)
        return nullptr;
    i->word_kind = WORD_KIND_LS;
    i->spill_slot = slot;
    stack_base(i->operands[0], slot);
    ir_node *anchor = cg_new_undef(pool, block, ir_type_make(IR_KIND_INT, SIZE_64, 1));
    if (!anchor)
        return nullptr;
    anchor->flags |= 1;
    i->ordered_node = anchor;
    return i;
}

int32_t note_access(ra_state *s, gpu_instr *i, ir_block *block)
{
    ra_spill_data *d = s->spill;
    ra_slot_access *a = (ra_slot_access *)pool_alloc(s->caller_pool, sizeof(ra_slot_access));
    if (!a)
        return 0;
    void *head = nullptr;
    ptr_map_find(&d->slot_accesses, ra_slot_key(i->spill_slot), &head);
    *a = {(ra_slot_access *)head, i, i->ordered_node};
    d->spill_weight += ra_block_weight(block);
    return ptr_map_insert(&d->slot_accesses, ra_slot_key(i->spill_slot), a);
}

int32_t slot_of(ra_spill_data *d, const ir_node *value, int32_t *slot)
{
    void *v = nullptr;
    if (!ptr_map_find(&d->value_slots, value, &v))
        return 0;
    *slot = (int32_t)(intptr_t)v;
    return 1;
}

const live_event *first_access(const live_range *r)
{
    for (const live_event *e = r->events; e; e = e->next)
        if (e->kind == LIVE_DEF || e->kind == LIVE_USE)
            return e;
    return nullptr;
}

// The 32-bit components of a per-word temporary that the value's lanes
// take when they keep their places.
uint16_t temp_components(const ir_node *v)
{
    uint32_t size = ir_type_size_class(v->type);
    uint16_t bytes = ra_lane_bytes(ir_type_lanes(v->type), size);
    uint16_t out = 0;
    for (uint32_t g = 0; g < 4; ++g)
        if (bytes & (0xFu << (4 * g)))
            out |= (uint16_t)(1u << g);
    return out;
}

// The store unit reads its data from a per-word temporary: the value is
// moved into a temporary that holds nothing across the defining word, in
// an arithmetic word of its own, and stored from there by the next word.
int32_t insert_store(ra_state *s, live_range *r, live_range *n, const live_event *marker, int32_t *spilled)
{
    ra_spill_data *d = s->spill;
    int32_t slot = 0;
    const live_event *first = first_access(r);
    if (!first || !slot_of(d, n->value, &slot))
        return 0;
    ir_block *block = nullptr;
    instruction_word *w = cfg_word_by_index(s->caller_pool, s->cfg, (uint32_t)(first->position / 10), &block);
    if (!w || !block)
        return 0;
    // The first word of the segment across which a temporary has the
    // value's components free; the value stays in its register up to the
    // segment's last word.
    uint16_t need = temp_components(r->value);
    int32_t temp = -1;
    for (instruction_word *x = w; x && temp < 0; x = x->next) {
        if (!x->index || (int32_t)x->index < marker->position / 10)
            break;
        for (int32_t t = 0; t < 2 && temp < 0; ++t)
            if (!(x->held_temps[t] & need)) {
                temp = t;
                w = x;
            }
    }
    // No temporary is free anywhere in the segment: lend temporary 32,
    // keeping what it holds in the function's scratch slot meanwhile.
    bool lend = temp < 0;
    if (lend)
        temp = 0;
    instruction_word *save = nullptr;
    if (lend && !(save = insert_after(s->caller_pool, block, w, WORD_KIND_LS))) {
        d->placement_failed = 1;
        return 1;
    }
    instruction_word *mw = insert_after(s->caller_pool, block, save ? save : w, WORD_KIND_ARITH);
    instruction_word *sw = mw ? insert_after(s->caller_pool, block, mw, WORD_KIND_LS) : nullptr;
    instruction_word *restore = sw && lend ? insert_after(s->caller_pool, block, sw, WORD_KIND_LS) : nullptr;
    if (!sw || (lend && !restore)) {
        d->placement_failed = 1;
        return 1;
    }
    if (lend) {
        if (!d->scratch_slot)
            d->scratch_slot = codegen_alloc_stack(s->function, 16, 16);
        swizzle_mask all;
        swizzle_identity_padded(&all, 4, 16);
        gpu_instr *keep = stack_access(s->caller_pool, block, OP_STACK_STORE, 0);
        gpu_instr *back = stack_access(s->caller_pool, block, OP_STACK_LOAD, 0);
        if (!keep || !back)
            return 0;
        keep->operands[0].const_offset = d->scratch_slot;
        back->operands[0].const_offset = d->scratch_slot;
        keep->op_size = keep->dest_size = SIZE_32;
        keep->dest_lanes = all;
        gpu_operand &held = keep->operands[2];
        held.used = 1;
        held.reg = REG_TEMP_FIRST;
        held.size = SIZE_32;
        held.swizzle = all;
        back->op_size = back->dest_size = SIZE_32;
        back->dest_reg = REG_TEMP_FIRST;
        back->dest_lanes = all;
        if (!put_in_slot(save, keep, UNIT_LS1) || !put_in_slot(restore, back, UNIT_LS1) ||
            !ptr_set_insert(&d->scratch_accesses, keep) || !ptr_set_insert(&d->scratch_accesses, back))
            return 0;
        d->spill_weight += 2 * ra_block_weight(block);
    }
    uint32_t size = ir_type_size_class(r->value->type);
    swizzle_mask lanes = value_lanes(r->value, marker->mask);
    gpu_instr *move = gpu_instr_create(s->caller_pool, UNIT_V1, OP_COPY_MOVE, 0);
    gpu_instr *st = stack_access(s->caller_pool, block, OP_STACK_STORE, slot);
    if (!move || !st)
        return 0;
    move->word_kind = WORD_KIND_ARITH;
    move->op_size = size;
    move->dest_size = size;
    move->dest_reg = REG_TEMP_FIRST + temp;
    move->dest_lanes = lanes;
    gpu_operand &from = move->operands[1];
    from.used = 1;
    from.value = r->value;
    from.size = (int32_t)size;
    from.swizzle = lanes;
    gpu_operand &src = st->operands[2];
    src.used = 1;
    src.reg = REG_TEMP_FIRST + temp;
    src.size = (int32_t)size;
    src.swizzle = lanes;
    st->op_size = size;
    st->dest_size = size;
    st->dest_lanes = lanes;
    if (!put_in_slot(mw, move, UNIT_V1) || !put_in_slot(sw, st, UNIT_LS1))
        return 0;
    d->words_inserted = 1;
    *spilled = 1;
    return note_access(s, st, block);
}

int32_t insert_reload(ra_state *s, live_range *r, live_range *n, const live_event *marker)
{
    ra_spill_data *d = s->spill;
    ir_block *block = nullptr;
    instruction_word *w = cfg_word_by_index(s->caller_pool, s->cfg, (uint32_t)(marker->position / 10), &block);
    if (!w || !block)
        return 0;
    void *info = nullptr;
    if (ptr_map_find(&d->remat, n, &info) && (n->marks & RANGE_REMATERIALISABLE)) {
        const ra_remat *m = (const ra_remat *)info;
        instruction_word *nw = insert_before(s->caller_pool, block, w, m->word->kind);
        gpu_instr *copy = (gpu_instr *)pool_alloc(s->caller_pool, sizeof(gpu_instr));
        if (!nw || !copy)
            return 0;
        *copy = *m->instr;
        copy->node = r->value;
        copy->dest_reg = REG_NONE;
        // The copy reads only registers: it orders against nothing and
        // feeds no branch of its own word.
        copy->ordered_node = nullptr;
        copy->feeds_branch = 0;
        copy->pair_mark = 0;
        // A copy reading a uniform register must follow it when the uniform
        // registers are placed again later.
        for (uint32_t k = 0; s->rmu && k < 2; ++k)
            if (!rmu_copy_operand_entry(s->rmu, &m->instr->operands[k], &copy->operands[k]))
                return 0;
        if (!put_in_slot(nw, copy, m->instr->units)) {
            d->placement_failed = 1;
            return 1;
        }
        d->words_inserted = 1;
        return 1;
    }
    int32_t slot = 0;
    if (!slot_of(d, n->value, &slot))
        return 0;
    instruction_word *nw = insert_before(s->caller_pool, block, w, WORD_KIND_LS);
    gpu_instr *ld = nw ? stack_access(s->caller_pool, block, OP_STACK_LOAD, slot) : nullptr;
    if (!ld)
        return 0;
    uint32_t size = ir_type_size_class(r->value->type);
    void *half = nullptr;
    if (ptr_map_find(&d->narrowed, r, &half))
        ld->operands[0].const_offset += (int32_t)((const ra_narrowing *)half)->byte_offset;
    ld->node = r->value;
    ld->op_size = size;
    ld->dest_size = size;
    ld->dest_lanes = value_lanes(r->value, marker->mask);
    if (!put_in_slot(nw, ld, UNIT_LS1)) {
        d->placement_failed = 1;
        return 1;
    }
    d->words_inserted = 1;
    return note_access(s, ld, block);
}

} // namespace

void ra_link_word_before(ir_block *block, instruction_word *at, instruction_word *word)
{
    block_insert_word_after(word, at->prev, block);
}

void ra_renumber_words(ir_cfg *cfg)
{
    uint32_t total = 0;
    for (uint32_t k = 0; k < cfg->layout_count; ++k)
        for (instruction_word *w = cg_block_of(cfg->layout[k])->word_head; w; w = w->next)
            ++total;
    uint32_t index = total;
    for (uint32_t k = 0; k < cfg->layout_count; ++k) {
        cg_block_fields *bf = cg_block_of(cfg->layout[k]);
        // Words are numbered backwards: the head carries the block's last
        // number, the tail its first.
        if (bf->word_head)
            bf->last_index = index;
        for (instruction_word *w = bf->word_head; w; w = w->next, --index) {
            int32_t shift = 4 * ((int32_t)index - (int32_t)w->index);
            gpu_instr **slots[9];
            uint32_t n = word_slots(w, slots);
            for (uint32_t i = 0; i < n; ++i) {
                gpu_instr *instr = *slots[i];
                if (w->index)
                    instr->sched_pos += shift;
                else
                    instr->sched_pos = 4 * (int32_t)index + ((instr->units & (UNIT_V0 | UNIT_S0)) ? 1 : 0);
            }
            w->index = index;
            w->index_copy = index;
            bf->first_index = index;
        }
    }
    cfg_word_index_reset(cfg);
}

int32_t ra_insert_spill_code(ra_state *s, int32_t *spilled)
{
    ra_spill_data *d = s->spill;
    *spilled = 0;
    if (!d)
        return 1;
    for (live_range *r = s->table->ranges; r && !d->placement_failed; r = r->next) {
        if (!(r->marks & RANGE_SPILL_VALUE))
            continue;
        void *o = nullptr;
        if (!ptr_map_find(&d->origin, r, &o))
            continue;
        live_range *n = (live_range *)o;
        if (!(n->marks & RANGE_SPILLED))
            continue;
        for (const live_event *e = r->events; e && !d->placement_failed; e = e->next) {
            if (e->kind == LIVE_THROUGH && e->spill_segment_end) {
                if (!insert_store(s, r, n, e, spilled))
                    return 0;
            } else if (e->kind == LIVE_RESTART && e == r->events) {
                if (!insert_reload(s, r, n, e))
                    return 0;
            }
        }
    }
    // The try is given up: the words are made again for the next one, the
    // IR must not keep the reload values.
    if (d->placement_failed)
        ra_spill_undo(s);
    return 1;
}

int32_t ra_insert_guard_words(ra_state *s)
{
    ra_spill_data *d = s->spill;
    cg_function_fields *ff = (cg_function_fields *)s->function->codegen;
    bool inserted = false;
    bool applies = s->target->stage == IR_STAGE_COMPUTE &&
                   hw_has_issue(ir_target_hw_id(s->target), HW_ISSUE_LS_GUARD);
    for (ir_block *b = ir_function_first_block(s->function); b && applies; b = ir_block_next(b)) {
        cg_block_fields *bf = cg_block_of(b);
        for (instruction_word *w = bf ? bf->word_head : nullptr; w; w = w->next) {
            if (w->kind != WORD_KIND_LS || w->slot_ls0 || !w->slot_ls1 ||
                ls_op_class(w->slot_ls1) != LS_CLASS_GUARDED)
                continue;
            if (!d->guard_slot)
                d->guard_slot = codegen_alloc_stack(s->function, 4, 4);
            instruction_word *nw = insert_before(s->caller_pool, b, w, WORD_KIND_LS);
            gpu_instr *g = gpu_instr_create(s->caller_pool, UNIT_LS1, OP_VOLATILE_STORE, 0);
            if (!nw || !g)
                return 0;
            g->word_kind = WORD_KIND_LS;
            g->op_size = SIZE_32;
            g->dest_size = SIZE_32;
            stack_base(g->operands[0], d->guard_slot);
            gpu_operand &zero = g->operands[2];
            zero.used = 1;
            zero.reg = REG_ZERO;
            zero.size = SIZE_32;
            zero.swizzle.lanes[0] = 0;
            g->dest_lanes = zero.swizzle;
            if (!put_in_slot(nw, g, UNIT_LS1) || !ptr_set_insert(&d->guard_stores, g))
                return 0;
            inserted = true;
            d->words_inserted = 1;
        }
    }
    if (ff)
        ff->reschedule = inserted ? 0 : 1;
    return 1;
}

void ra_remove_rematerialised_defs(ra_state *s)
{
    ra_spill_data *d = s->spill;
    if (!d)
        return;
    ptr_set_iter it;
    ptr_set_iter_init(&it, &s->spilled);
    for (const void *p = ptr_set_iter_next(&it); p; p = ptr_set_iter_next(&it)) {
        void *info = nullptr;
        if (!ptr_map_find(&d->remat, p, &info))
            continue;
        ra_remat *m = (ra_remat *)info;
        if (*m->slot != m->instr)
            continue;
        m->word->slot_mask &= ~m->instr->units;
        *m->slot = nullptr;
    }
}

int32_t ra_spill_relayout(ra_state *s, ir_function *function)
{
    ra_spill_data *d = s->spill;
    if (!d)
        return 1;
    ptr_map_iter it;
    ptr_map_iter_init(&it, &d->slot_map);
    void *ignored = nullptr;
    bool any_slot = ptr_map_iter_next(&it, &ignored) != nullptr;
    if (any_slot) {
        cg_module_fields *mf = (cg_module_fields *)function->module->codegen;
        if (!mf)
            return 0;
        // Lay the used slots out again from the size saved before
        // allocation; a slot whose accesses are all gone gets no room.
        mf->stack_bytes = d->saved_stack;
        ptr_map_iter_init(&it, &d->slot_accesses);
        void *head = nullptr;
        for (const void *key = ptr_map_iter_next(&it, &head); key; key = ptr_map_iter_next(&it, &head)) {
            if (!head)
                continue;
            void *value = nullptr;
            if (!ptr_map_find(&d->slot_map, key, &value) || !value)
                return 0;
            int32_t old_slot = (int32_t)(intptr_t)key;
            uint32_t size = ra_slot_size((const ir_node *)value);
            int32_t slot = codegen_alloc_stack(function, size, size);
            for (ra_slot_access *a = (ra_slot_access *)head; a; a = a->next) {
                a->access->operands[0].const_offset += slot - old_slot;
                a->access->spill_slot = slot;
            }
        }
        // The scratch slot and the issue-10 stores' slot were taken after
        // the spill slots: give them room after the re-laid ones, or they
        // would overlap one of them or lie past the stack's end.
        if (d->scratch_slot) {
            int32_t slot = codegen_alloc_stack(function, 16, 16);
            ptr_set_iter si;
            ptr_set_iter_init(&si, &d->scratch_accesses);
            for (const void *p = ptr_set_iter_next(&si); p; p = ptr_set_iter_next(&si))
                ((gpu_instr *)p)->operands[0].const_offset = slot;
            d->scratch_slot = slot;
        }
        if (d->guard_slot) {
            int32_t slot = codegen_alloc_stack(function, 4, 4);
            ptr_set_iter gi;
            ptr_set_iter_init(&gi, &d->guard_stores);
            for (const void *p = ptr_set_iter_next(&gi); p; p = ptr_set_iter_next(&gi))
                ((gpu_instr *)p)->operands[0].const_offset = slot;
            d->guard_slot = slot;
        }
    }
    return 1;
}
