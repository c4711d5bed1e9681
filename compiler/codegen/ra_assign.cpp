// Register assignment in the order simplification left, the rewriting of
// registers and lane maps into the instructions, and the allocation pass
// for one register budget. A function that does not fit reports what is
// missing to the driver's ladder; nothing is spilled.
#include <cstring>
#include <initializer_list>

#include "support/mem_pool.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/op_props.h"
#include "codegen/ra_alloc.h"
#include "codegen/ra_events.h"
#include "codegen/ra_occupancy.h"
#include "codegen/ra_phi.h"
#include "codegen/ra_pipeline.h"
#include "codegen/ra_spill.h"
#include "codegen/sched.h"
#include "ir/ir.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "ir/ir_type.h"

namespace {

// NO_REGISTER is the highest number that set_annot_register can store in its eight bits; an
// annotation holding it counts as having no register.
enum {
    FEATURE_TEX_FROM_B = 3,
    FEATURE_DUAL_ISSUE = 20,
    NO_REGISTER = 255,
    OP_MOVE = 48,
    OP_WRITEOUT = 775,
    BLOCK_KIND_BRNDOUT = 3,
    OP_STACK_LOAD = 392,
    REG_STACK_POINTER = 49,
    REG_STACK_POINTER_ALT = 50,
    FORMAT_LS_CONVERT = 16385,
};

// Null for a null node and for a value without a range; callers take null as nothing to allocate.
live_range *range_of(range_table *t, const ir_node *v)
{
    void *r = nullptr;
    return v && ptr_map_find(&t->values, v, &r) ? (live_range *)r : nullptr;
}

uint32_t annot_register(const node_annot *a)
{
    return (a->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT;
}

// Replaces the register bits alone and leaves the other annotation flags as they were. The number
// is cut to eight bits, so it must not exceed 255.
void set_annot_register(node_annot *a, uint32_t reg)
{
    a->flags = (uint16_t)((a->flags & ~ANNOT_REGISTER_MASK) | ((reg & 0xFF) << ANNOT_REGISTER_SHIFT));
}

// Positions run ten to a word, so dividing by 10 gives the word: 40 and 47 share word 4, while 49
// and 50 do not share one. Only the first and last events are compared, which relies on the list
// being in position order. A range without events gives false.
bool same_word(const live_range *r)
{
    if (!r->events)
        return false;
    const live_event *last = r->events;
    while (last->next)
        last = last->next;
    return r->events->position / 10 == last->position / 10;
}

// An annotation keeps its lane map in the size class of the value's type, while an instruction
// counts lanes in its own size. Maps must pass through here before they are composed with an
// instruction's lanes.
swizzle_mask lanes_in_size(const uint8_t map[16], uint32_t from, uint32_t to)
{
    swizzle_mask out;
    if (from == to) {
        memcpy(out.lanes, map, 16);
    } else {
        ir_swizzle_convert(map, from, to, out.lanes);
    }
    return out;
}

bool never_noop(const gpu_instr *i)
{
    // Branches write no lanes; the empty-destination rule must not drop them.
    return i->word_kind == WORD_KIND_LS || op_has_no_result(i->opcode) || op_has_effects(i->opcode);
}

// Two kinds of instruction can go: one that writes no lanes, and a move of a register onto itself
// with the same lanes and size. The second kind shows only once registers are filled in, so
// ra_rewrite_registers asks both before and after rewriting.
bool is_noop(const instruction_word *w, const gpu_instr *i)
{
    if (never_noop(i))
        return false;
    if (swizzle_is_empty(i->dest_lanes))
        return true;
    // Beside a writeout branch even a move onto itself stays in the word; only the
    // empty-destination rule above can still remove it.
    if (w->slot_branch && w->slot_branch->opcode == OP_WRITEOUT)
        return false;
    const gpu_operand &src = i->operands[1];
    // A clamp or narrowing on the destination makes the move do work.
    return i->opcode == OP_MOVE && i->dest_reg != REG_NONE && i->dest_reg == src.reg && src.used &&
           (uint32_t)src.size == i->dest_size && swizzle_equal(i->dest_lanes, src.swizzle) && src.modifier == 0 &&
           i->dest_mods == 0 && !src.const_node && !src.sub_instr;
}

bool swaps_halves(const gpu_instr *i)
{
    int32_t op = i->opcode;
    return i->op_size <= SIZE_16 && ((op >= 60 && op <= 63) || (op >= 136 && op <= 148) || (op >= 168 && op <= 181));
}

// A narrow operation whose result went to the upper half of the register
// reads its operands with the halves exchanged.
void swap_operand_halves(gpu_instr *i)
{
    // n is the lane count at the destination size. With size class 1, n is 8 and the lower half is
    // mask 0x0F: lanes 0x30 lie wholly in the upper half and go on to the exchange, while 0x18
    // touches both halves and returns here.
    uint32_t n = 16u >> (i->dest_size & 3);
    uint32_t bits = swizzle_lane_bits(i->dest_lanes) & ((1u << n) - 1);
    if (!bits || (bits & ((1u << (n / 2)) - 1)))
        return;
    for (gpu_operand &op : i->operands) {
        if (!op.used)
            continue;
        // Each operand is exchanged by its own lane count. With m = 8 and h = 4, lane 1 takes the
        // entry of lane 5 and lane 5 that of lane 1. The result is built in a copy because writing
        // in place would overwrite entries still to be read.
        uint32_t m = 16u >> ((uint32_t)op.size & 3), h = m / 2;
        swizzle_mask swapped = op.swizzle;
        for (uint32_t j = 0; j < m; ++j)
            swapped.lanes[j] = op.swizzle.lanes[j ^ h];
        op.swizzle = swapped;
    }
}

// A stack store keeps its lanes: the slot of a narrow value may be two
// bytes wide, with another slot right after it.
bool is_stack_load(const gpu_instr *i)
{
    const gpu_operand &base = i->operands[0];
    return i->opcode == OP_STACK_LOAD && base.used &&
           (base.reg == REG_STACK_POINTER || base.reg == REG_STACK_POINTER_ALT);
}

// The stack is read into whole 32-bit lanes (a reload is defined in whole
// 32-bit lanes): a narrow map covers both halves of every 32-bit lane it
// touches.
void round_to_words(gpu_instr *i)
{
    if (i->dest_size > SIZE_16)
        return;
    uint8_t wide[16];
    // The trip up to 32-bit lanes and back does the rounding: a map that touches only 16-bit lane
    // 3 becomes 32-bit lane 1, which comes back as 16-bit lanes 2 and 3.
    ir_swizzle_convert(i->dest_lanes.lanes, i->dest_size, SIZE_32, wide);
    ir_swizzle_convert(wide, SIZE_32, i->dest_size, i->dest_lanes.lanes);
}

// The conversions of the load/store unit write their lanes in place.
bool writes_in_place(const gpu_instr *i)
{
    // The opcode alone does not decide: the format for this operation size must also be the
    // load/store conversion one.
    int32_t op = i->opcode;
    return (op == 260 || (op >= 262 && op <= 264) || op == 266 || op == 267) &&
           op_format_of(op, i->op_size).format == FORMAT_LS_CONVERT;
}

// Lane-wise operands follow their result to the lanes `dest` names (for
// each lane now written, the lane it computed before). A sub-instruction
// linked into such an operand hands its result over lane by lane inside
// the word, so it moves to the same lanes, counted in its own element size,
// and its operands follow in turn. Selection links none into a
// sub-instruction's own operands, so this goes one level deep.
void follow_lanes(gpu_instr *i, swizzle_mask dest)
{
    // Only operands whose lane pattern is 0 are lane-wise and get reordered; the others keep their
    // swizzle, since their lanes do not correspond one to one with result lanes.
    op_format f = op_format_of(i->opcode, i->op_size);
    for (uint32_t k = 0; k < 6; ++k) {
        gpu_operand &op = i->operands[k];
        if (!op.used || f.lane_pattern[k] != 0)
            continue;
        // Lane r now reads what its old lane dest[r] read: op.swizzle[dest[r]].
        swizzle_mask read = swizzle_compose(op.swizzle, dest);
        gpu_instr *sub = op.sub_instr;
        if (!sub) {
            op.swizzle = read;
            continue;
        }
        swizzle_mask moved;
        if (i->dest_size < i->op_size && (uint32_t)op.size == i->op_size) {
            // A narrowed result keeps the operation's lanes: destination lane
            // r comes from lane r modulo the lane count at the operation's
            // size, in whichever half of the register it is written. The
            // sub-instruction is addressed in those lanes, not in the
            // destination's.
            uint32_t n = 16u >> (i->op_size & 3);
            swizzle_mask wide;
            // Starts with no lane in use, so that only lanes really read are passed on to the
            // sub-instruction.
            swizzle_from_lane_bits(&wide, 0);
            for (uint32_t r = 0; r < 16; ++r) {
                op.swizzle.lanes[r] = (uint8_t)SWIZZLE_UNUSED;
                if (read.lanes[r] == SWIZZLE_UNUSED)
                    continue;
                // With four lanes at the operation's size and a result in the upper half, r = 5
                // gives lane 1: the sub-instruction must deliver there what read.lanes[5] names,
                // and the operand's lane 5 then reads lane 1.
                wide.lanes[r & (n - 1)] = read.lanes[r];
                op.swizzle.lanes[r] = (uint8_t)(r & (n - 1));
            }
            moved = lanes_in_size(wide.lanes, i->op_size, sub->dest_size);
        } else {
            // The sub-instruction takes over the reordering, so the link itself becomes lane for
            // lane. Leaving the old swizzle here would apply the permutation twice.
            swizzle_used_lanes_identity(&op.swizzle, read);
            moved = lanes_in_size(read.lanes, i->dest_size, sub->dest_size);
        }
        // The sub-instruction's new destination is its old one seen through the moved lanes. If
        // nothing changes, its operands already fit and the recursion is skipped.
        swizzle_mask sub_dest = swizzle_compose(sub->dest_lanes, moved);
        if (!swizzle_equal(sub_dest, sub->dest_lanes))
            follow_lanes(sub, sub_dest);
    }
    // The operands now carry the whole permutation, so each written lane computes its own result
    // and the destination shrinks to a plain lane mask.
    swizzle_used_lanes_identity(&i->dest_lanes, dest);
}

// Fills in registers and lanes from the annotations of the values an instruction defines and
// reads. The links to the values are cleared on the way, so a second call would find nothing to
// place. `arithmetic` tells whether the lanes of the operands must follow those of the result.
void rewrite_instr(gpu_instr *i, bool arithmetic)
{
    bool placed = false;
    if (i->node && i->dest_reg == REG_NONE) {
        const node_annot *a = node_annot_of(i->node);
        uint32_t reg = a ? annot_register(a) : NO_REGISTER;
        if (a && reg != NO_REGISTER) {
            // The lane map leads from value lane to register lane and is inverted for a
            // destination. If value lanes 0 and 1 sit in register lanes 2 and 3, held[2] is 0 and
            // held[3] is 1, so register lane 2 gets what was computed in dest_lanes[0].
            swizzle_mask held = lanes_in_size(a->lane_map, ir_type_size_class(i->node->type), i->dest_size);
            swizzle_invert(&held);
            // Register lane r holds value lane held[r], computed in dest_lanes[held[r]].
            swizzle_mask dest = swizzle_compose(i->dest_lanes, held);
            // An arithmetic unit computes lane by lane, so moving the result means moving the
            // operands too. Elsewhere the destination map can express the new order by itself.
            if (arithmetic && !swizzle_equal(dest, i->dest_lanes)) {
                follow_lanes(i, dest);
            } else {
                i->dest_lanes = dest;
            }
            i->dest_reg = (int32_t)reg;
            placed = true;
        }
        i->node = nullptr;
    }
    for (gpu_operand &op : i->operands) {
        // Constants keep their value link; they have no register to look up.
        if (!op.used || !op.value || op.const_node)
            continue;
        const node_annot *a = node_annot_of(op.value);
        uint32_t reg = a ? annot_register(a) : NO_REGISTER;
        // An operand that already names a register keeps both it and its swizzle, and only loses
        // the link to the value.
        if (a && reg != NO_REGISTER && op.reg == REG_NONE) {
            swizzle_mask held = lanes_in_size(a->lane_map, ir_type_size_class(op.value->type), (uint32_t)op.size);
            // Reads use the map without inverting it: the swizzle picks a value lane and held says
            // where that lane sits. With value lanes 0 and 1 in register lanes 2 and 3, an operand
            // lane that read value lane 1 now reads register lane 3.
            op.swizzle = swizzle_compose(held, op.swizzle);
            op.reg = (int32_t)reg;
        }
        op.value = nullptr;
    }
    // Comes after the operand loop because the exchange must work on swizzles that already name
    // register lanes. An instruction whose result was not placed by this call is left alone.
    if (placed && arithmetic && swaps_halves(i))
        swap_operand_halves(i);
    if (!arithmetic && is_stack_load(i))
        round_to_words(i);
    if (!arithmetic && writes_in_place(i))
        swizzle_used_lanes_identity(&i->dest_lanes, i->dest_lanes);
}

void raise(uint32_t *count, int32_t reg, uint32_t top)
{
    // The count is one more than the highest register seen: register 7 raises a count of 5 to 8.
    // Negative numbers and registers above `top` do not take part.
    if (reg >= 0 && (uint32_t)reg <= top && (uint32_t)reg + 1 > *count)
        *count = (uint32_t)reg + 1;
}

} // namespace

// Commits a range to a register. The timeline is marked first, so a failure there leaves the
// annotation and the range's marks unchanged. Registers at or beyond the timeline's count are
// recorded in the annotation only and do not raise `touched`.
int32_t ra_give_register(ra_state *s, live_range *r, int32_t reg, const uint8_t lane_map[16])
{
    node_annot *a = node_annot_of(r->value);
    if (!a)
        return 0;
    if (reg < s->timeline->count) {
        if (!timeline_mark(s->timeline, r, reg, lane_map))
            return 0;
        if (reg + 1 > s->touched)
            s->touched = reg + 1;
    }
    set_annot_register(a, (uint32_t)reg);
    a->flags |= ANNOT_FIXED_REGISTER;
    memcpy(a->lane_map, lane_map, 16);
    r->marks |= RANGE_ASSIGNED;
    return 1;
}

// Copies the location and lanes of each output binding into the value's annotation. This reserves
// nothing on the timeline; ra_assign_range does that later, when it reads the annotation of a
// fixed range.
int32_t ra_pin_fixed_ranges(ra_state *s)
{
    for (ir_block *b = ir_function_first_block(s->function); b; b = ir_block_next(b))
        for (ir_output_binding *o = b->outputs; o; o = o->next) {
            live_range *r = range_of(s->table, o->node);
            if (!r)
                continue;
            node_annot *a = node_annot_of(o->node);
            if (!a)
                return 0;
            set_annot_register(a, o->location);
            memcpy(a->lane_map, o->lanes, 16);
            if (b->kind == BLOCK_KIND_BRNDOUT)
                r->marks |= RANGE_UNSPILLABLE;
        }
    for (live_range *r = s->table->ranges; r; r = r->next) {
        // A range that starts and ends in one word is already as short as it can get, so spilling
        // it would not relieve the pressure.
        if ((r->marks & RANGE_SPILL_VALUE) || same_word(r))
            r->marks |= RANGE_UNSPILLABLE;
        r->vertex = nullptr;
    }
    return 1;
}

// Returns 0 only when a step fails. A range that finds no room is put into the spill set instead,
// and the caller must look there to learn whether everything fitted.
int32_t ra_assign_range(ra_state *s, live_range *r)
{
    // Makes repeated calls harmless, which ra_assign needs: it visits outputs and preallocated
    // values first and then walks the whole table again.
    if (r->marks & (RANGE_ASSIGNED | RANGE_SPILLED))
        return 1;
    uint8_t map[16];
    memset(map, LANE_MAP_UNUSED, sizeof map);
    if (!(r->marks & RANGE_FIXED_REGISTER)) {
        bool scan_order = !s->timeline->feature20 && ptr_set_size(&s->spill_set) == 0 &&
                          ptr_set_size(&s->spilled) == 0;
        int32_t reg = pick_register(s->timeline, r, map, scan_order);
        if (reg < 0)
            return ptr_set_insert(&s->spill_set, r);
        return ra_give_register(s, r, reg, map);
    }
    node_annot *a = node_annot_of(r->value);
    if (!a)
        return 0;
    int32_t reg = (int32_t)annot_register(a);
    // Registers 38 and 39 become 0 and 1 on hardware with this feature. The annotation is updated
    // too, so that it agrees with the register tested and marked below.
    if ((r->size_classes & RANGE_F3_SPECIAL) && (reg == 38 || reg == 39) &&
        hw_has_feature(ir_target_hw_id(s->target), FEATURE_TEX_FROM_B)) {
        reg -= 38;
        set_annot_register(a, (uint32_t)reg);
    }
    memcpy(map, a->lane_map, 16);
    int32_t free = 1;
    // The return value reports failure of the query; whether the register is free comes back in
    // `free`. An occupied register, or none at all, sends the range to the spill set.
    if (!timeline_is_free(s->timeline, r, reg, map, &free))
        return 0;
    if (free && reg != NO_REGISTER)
        return ra_give_register(s, r, reg, map);
    return ptr_set_insert(&s->spill_set, r);
}

// A texture result that its word writes straight into register 0 or 1
// holds that register from its definition on; taken after the picker has
// handed the register to a value living across that stretch, it could not
// have it.
static bool pinned_from_definition(const live_range *r)
{
    return r->events && r->events->kind == LIVE_DEF && r->events->fixed && !r->events->fixed_entry;
}

// Outputs and preallocated values choose first, while the timeline is emptiest; the rest follow in
// table order. Optimistic ranges wait for that last walk, except outputs pinned from their
// definition on.
int32_t ra_assign(ra_state *s)
{
    for (ir_block *b = ir_function_first_block(s->function); b; b = ir_block_next(b)) {
        for (ir_output_binding *o = b->outputs; o; o = o->next) {
            live_range *r = range_of(s->table, o->node);
            if (r && (!(r->marks & RANGE_OPTIMISTIC) || pinned_from_definition(r)) && !ra_assign_range(s, r))
                return 0;
        }
        for (ir_node_list *l = b->preallocated; l; l = l->next) {
            live_range *r = range_of(s->table, l->node);
            if (r && !(r->marks & RANGE_OPTIMISTIC) && !ra_assign_range(s, r))
                return 0;
        }
    }
    for (live_range *r = s->table->ranges; r; r = r->next)
        if (!ra_assign_range(s, r))
            return 0;
    // Ranges left in the spill set are not an error here. The caller decides between another
    // attempt and spilling, and ra_take_back runs only when the set is empty.
    if (ptr_set_size(&s->spill_set))
        return 1;
    return ra_take_back(s);
}

// Undoes an attempt so that simplification and assignment can start again. The register number
// stays in the annotation, where ra_assign_range reads it again for a fixed range.
int32_t ra_reset_ranges(range_table *t)
{
    for (live_range *r = t->ranges; r; r = r->next) {
        node_annot *a = node_annot_of(r->value);
        if (!a)
            return 0;
        // Ranges in registers 64 and up stay assigned, so the next attempt passes over them.
        if ((r->marks & RANGE_ASSIGNED) && annot_register(a) < 64) {
            a->flags &= (uint16_t)~ANNOT_FIXED_REGISTER;
            r->marks &= (uint8_t)~RANGE_ASSIGNED;
        }
        r->marks &= (uint8_t)~RANGE_OPTIMISTIC;
        r->vertex = nullptr;
    }
    return 1;
}

void ra_reset_word_state(ir_cfg *cfg)
{
    for (ir_block *b = (ir_block *)cfg->arena->vertex_list; b; b = ir_block_next(b)) {
        cg_block_fields *bf = cg_block_of(b);
        for (instruction_word *w = bf ? bf->word_head : nullptr; w; w = w->next) {
            w->regs_read_mask = 0;
            w->regs_written_mask = 0;
            memset(w->port_counters, 0, sizeof w->port_counters);
            memset(w->port_flags, 1, sizeof w->port_flags);
            // Two 16-bit starting counts are packed in one word, the first in the low half:
            // 0x00030002 gives 2 and 3.
            w->held_temps[0] = (uint16_t)(w->held_temps_initial & 0xFFFF);
            w->held_temps[1] = (uint16_t)(w->held_temps_initial >> 16);
        }
    }
}

// Works in two passes over all words: the first drops instructions without effect and fills in
// registers, the second counts registers over what is left. Returns one more than the highest
// register counted.
uint32_t ra_rewrite_registers(ir_cfg *cfg, uint32_t callback_word)
{
    uint32_t count = 0;
    // Capping the subtrahend keeps the unsigned result from wrapping: 0 gives a top of 23, and 30
    // gives 0.
    uint32_t top = 23 - (callback_word > 23 ? 23 : callback_word);
    for (uint32_t pass = 0; pass < 2; ++pass)
        for (ir_block *b = (ir_block *)cfg->arena->vertex_list; b; b = ir_block_next(b)) {
            cg_block_fields *bf = cg_block_of(b);
            for (instruction_word *w = bf ? bf->word_head : nullptr; w; w = w->next) {
                gpu_instr **slots[9];
                // The slots come back by address so that an instruction can be taken out of its
                // word in place. They are collected anew in the second pass, after the first has
                // emptied some.
                uint32_t n = word_slots(w, slots);
                for (uint32_t k = 0; k < n; ++k) {
                    gpu_instr *i = *slots[k];
                    if (pass == 0 && is_noop(w, i)) {
                        // The units must leave the mask together with the instruction, or the word
                        // would still claim a slot that is empty.
                        w->slot_mask &= ~i->units;
                        *slots[k] = nullptr;
                        continue;
                    }
                    if (pass == 0)
                        rewrite_instr(i, w->kind == WORD_KIND_ARITH);
                    // Rewriting can turn a move into a copy onto itself, for instance when source
                    // and result both landed in register 3 with the same lanes, so the test is
                    // repeated.
                    if (is_noop(w, i)) {
                        w->slot_mask &= ~i->units;
                        *slots[k] = nullptr;
                        continue;
                    }
                    if (pass == 1) {
                        raise(&count, i->dest_reg, top);
                        for (const gpu_operand &op : i->operands)
                            if (op.used)
                                raise(&count, op.reg, top);
                    }
                }
                // The attached instruction is not reached through the slots, so it is rewritten
                // separately, and without moving operand lanes.
                if (pass == 0 && w->attached_instr) {
                    w->attached_instr->units = 0;
                    rewrite_instr(w->attached_instr, false);
                }
            }
        }
    // Output locations count even if no remaining instruction names them: a binding at location 4
    // makes the count at least 5.
    for (ir_block *b = (ir_block *)cfg->arena->vertex_list; b; b = ir_block_next(b))
        for (ir_output_binding *o = b->outputs; o; o = o->next)
            if (o->location + 1 > count)
                count = o->location + 1;
    return count;
}

int32_t cg_pass_register_allocation(codegen_context *context, ir_function *function, void *argument,
                                    int32_t *changed)
{
    // The untyped pass argument must point to an alloc_result. `changed` receives its done flag,
    // so a pass that ran without completing an allocation is told apart from one that failed.
    alloc_result *result = (alloc_result *)argument;
    int32_t ok = ra_run_allocation(context, function, result, nullptr, nullptr);
    if (ok && changed)
        *changed = result->done;
    return ok;
}

// Runs one allocation attempt for the context's register budget. Returns 0 when a step fails; an
// allocation that could not be completed still returns 1, without the instructions' registers
// being rewritten. Each break leads to the common cleanup at the end, with `ok` still 0 unless it
// was set just before.
int32_t ra_run_allocation(codegen_context *context, ir_function *function, alloc_result *result,
                          ra_rewrite_observer observer, void *user)
{
    if (!result || !context->module || !context->module->target)
        return 0;
    mem_pool pool;
    if (!pool_init(&pool, 0, pool_root(context->pool)))
        return 0;
    int32_t ok = 0;
    ra_state *s = (ra_state *)pool_alloc(&pool, sizeof(ra_state));
    do {
        if (!s)
            break;
        memset(s, 0, sizeof *s);
        s->caller_pool = context->pool;
        s->pool = &pool;
        s->function = function;
        s->cfg = function->cfg;
        s->target = context->module->target;
        s->rmu = context->rmu;
        s->budget = context->reg_config.work_regs;
        s->spill_neighbours = context->spill_neighbours;
        ptr_set_init(&s->spill_set, &pool);
        ptr_set_init(&s->spilled, &pool);
        if (!ra_spill_init(s))
            break;
        int32_t spill_allowed = context->reg_config.allow_spill || context->ladder_state == CG_LADDER_SPILL;
        s->table = ra_build_ranges(context->pool, &pool, function, s->target, spill_allowed != 0);
        if (!s->table)
            break;
        if (!ra_join_phis(s->table, s->rmu) ||
            !ra_resolve_fixed_registers(context->pool, s->table, ra_place_copy, fixed_lanes_fit, 16, s->rmu))
            break;
        uint32_t hw = ir_target_hw_id(s->target);
        // The register picker weighs register ports by the word's class.
        if (hw_has_feature(hw, FEATURE_DUAL_ISSUE))
            for (ir_block *b = ir_function_first_block(function); b; b = ir_block_next(b))
                for (instruction_word *w = cg_block_of(b) ? cg_block_of(b)->word_head : nullptr; w; w = w->next)
                    w->port_class = word_port_class(w);
        if (!assign_pipeline_registers(context->pool, s->table, function->cfg,
                                       context->reg_config.mark_branch_feeders))
            break;
        if (hw_has_feature(hw, FEATURE_TEX_FROM_B)) {
            bool failed = false;
            for (live_range *r = s->table->ranges; r && !failed; r = r->next)
                if (r->size_classes & RANGE_F3_SPECIAL)
                    failed = !ra_add_dead_write_events(s->table, r);
            if (failed)
                break;
        }
        if (spill_allowed && !ra_mark_rematerialisable(context->pool, function->cfg, s->table, s->budget,
                                                       s->target->stage, &s->spill->remat))
            break;
        ir_block *first = function->cfg->layout_count ? function->cfg->layout[0] : nullptr;
        // The last position of the last word, at ten positions per word: a last index of 12 gives
        // 129. Without a block the timeline still covers one word, positions 0 to 9.
        int32_t last_position = first ? (int32_t)cg_block_of(first)->last_index * 10 + 9 : 9;
        s->timeline = timeline_create(&pool, hw, function->cfg, (int32_t)s->budget, last_position);
        if (!s->timeline)
            break;
        ra_reset_word_state(function->cfg);
        // Must come before the first simplification, since it sets the marks for unspillable
        // ranges and clears old vertex links.
        if (!ra_pin_fixed_ranges(s))
            break;
        bool failed = false;
        // Runs at most three attempts, the second with `doubled` set. A retry happens only for a
        // budget of at most 4 with one or two ranges left over: budget 4 with two left tries
        // again, while three left goes straight on to the spill step.
        for (uint32_t attempt = 0;; ++attempt) {
            int32_t reordered = 0;
            if (!ra_simplify(context->pool, &pool, s->table, s->budget, &reordered, attempt == 1) || !ra_assign(s)) {
                failed = true;
                break;
            }
            uint32_t left = ptr_set_size(&s->spill_set);
            if (!(s->budget <= 4 && (left == 1 || left == 2) && attempt != 2))
                break;
            // Spill set, range marks, timeline, `touched` and word state must all be reset
            // together; anything kept from the old attempt would count against the new one.
            ptr_set_clear(&s->spill_set);
            if (!ra_reset_ranges(s->table) || !timeline_reset(s->timeline)) {
                failed = true;
                break;
            }
            s->touched = 0;
            ra_reset_word_state(function->cfg);
        }
        if (failed)
            break;
        int32_t finished = 0;
        if (!ra_spill_iterations(s, spill_allowed, result, &finished))
            break;
        if (!finished) {
            ok = 1;
            break;
        }
        int32_t spilled = 0;
        if (!ra_insert_spill_code(s, &spilled))
            break;
        // Spill code that could not be placed is reported through `done`, not as an error, and
        // registers are not written into the instructions.
        if (s->spill->placement_failed) {
            result->done = 0;
            ok = 1;
            break;
        }
        if (!ra_insert_guard_words(s))
            break;
        ra_remove_rematerialised_defs(s);
        // The observer has to run before the rewriting, which clears the links from instructions
        // to their values.
        if (observer)
            observer(function, user);
        uint32_t used = ra_rewrite_registers(function->cfg, 0);
        if (!ra_spill_cleanup(context->pool, s, function))
            break;
        cg_cfg_fields *cf = cg_cfg_of(function->cfg);
        if (cf)
            cf->regs_used = used;
        result->regs_used = used;
        result->spill_weight = s->spill->spill_weight;
        result->spilled = (uint32_t)spilled;
        result->done = 1;
        ok = 1;
    } while (false);
    // The events lived in the allocator's pool: leave no annotation
    // pointing into it.
    if (s && s->table)
        for (live_range *r = s->table->ranges; r; r = r->next)
            if (node_annot *a = node_annot_of(r->value))
                a->events = nullptr;
    // Last of all, because the state and the range table used just above are reached through
    // memory of this pool.
    pool_release(&pool);
    return ok;
}
