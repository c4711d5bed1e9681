// The final fix-up before encoding: drops moves onto themselves and
// repeated writes of the per-word temporaries, hoists lone instructions
// into their block's only predecessor, folds a lone vector operation into a
// scalar copy next to its consumer, copies a block's first word into the
// predecessors that jump to it, and empties words by moving instructions
// between neighbours. Every move is guarded by byte-lane liveness.
#include <cstring>

#include "support/hash_table.h"
#include "support/mem_pool.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_lanes.h"
#include "codegen/cg_late.h"
#include "codegen/cg_prepare.h"
#include "codegen/emit.h"
#include "codegen/op_props.h"
#include "codegen/sched.h"
#include "codegen/stats.h"
#include "ir/graph_arena.h"
#include "ir/ir.h"
#include "ir/ir_target.h"

namespace {

// TRACKED is the number of indexes tracked_reg_index can return: 24 + 4 + 2 = 30. TERM_JUMP and
// TERM_CALL are compared with a block's kind, and FEATURE_DUAL_ISSUE is a bit number in the
// feature word, not a mask. HOIST_LOOKAHEAD counts the words examined from the top of a block,
// including those that turn out not to qualify.
enum {
    TRACKED = 30,
    TERM_JUMP = 4,
    TERM_CALL = 6,
    OP_BRANCH = 770,
    FEATURE_DUAL_ISSUE = 20,
    HOIST_LOOKAHEAD = 6
};

// Liveness of one block, indexed by tracked_reg_index. Each mask has one bit per byte lane, so two
// instructions that use different parts of one register do not block each other.
struct block_liveness {
    uint16_t upward_uses[TRACKED];
    uint16_t defs[TRACKED];
    uint16_t live_in[TRACKED];
};

// A free place in a word: the unit's bit, as used in slot_mask, and the position number that
// word_place_instr takes with it.
struct slot_choice {
    uint32_t unit;
    uint32_t position;
};

struct copy_entry {
    instruction_word *word;
    slot_choice choice;
};

// Everything copied into one predecessor, kept so that the copies can be taken out again if the
// whole word does not fit or the block is left alone. The array size matches the limit of 12 that
// copy_into checks before it stores an entry.
struct copy_record {
    copy_record *next;
    copy_entry entries[12];
    uint32_t count;
    ir_block *pred;
};

// Values shared by the steps of one run. Memory from scratch is gone when the pass ends, so
// instructions, words and block fields that stay in the function must come from the context's pool
// instead.
struct final_state {
    codegen_context *context;
    ir_function *function;
    ir_cfg *cfg;
    mem_pool *scratch;
    const ir_target *target;
    stats_target stats;
    uint32_t work;
    bool dual_issue;
};

// Maps a register number to a dense index: 0 to 23 map to themselves, 32 to 35 give 24 to 27, and
// 38 and 39 give 28 and 29. So 33 becomes 25, while 24 gives -1. Callers must test for -1 before
// they index a liveness array.
int32_t tracked_reg_index(int32_t reg)
{
    if (reg >= 0 && reg < 24)
        return reg;
    if (reg >= 32 && reg <= 35)
        return reg - 8;
    if (reg == 38 || reg == 39)
        return reg - 10;
    return -1;
}

uint32_t read_lanes(const gpu_instr *reader, const gpu_operand &op)
{
    return instr_operand_read_lanes(reader, op) & 0xFFFF;
}

bool overlap(const gpu_instr *a, const gpu_instr *b)
{
    return a && b && instr_dest_overlap(a, b);
}

bool feeds(const gpu_instr *a, const gpu_instr *b)
{
    return a && b && instr_feeds(a, b, nullptr);
}

// True when the two instructions may not swap places: both write a common lane, or either one
// reads what the other writes. A null argument conflicts with nothing.
bool conflict(const gpu_instr *a, const gpu_instr *b)
{
    return overlap(a, b) || feeds(a, b) || feeds(b, a);
}

// Weaker than the negation of conflict: b may still write what a reads. That is harmless when the
// two run together, because a then reads the value from before b's write.
bool unrelated(const gpu_instr *a, const gpu_instr *b)
{
    return !overlap(a, b) && !feeds(a, b);
}

// Registers without an index have no liveness information, so an instruction that reads one is not
// moved across blocks.
bool tracked_operands(const gpu_instr *a)
{
    for (const gpu_operand &op : a->operands)
        if (op.used && tracked_reg_index(op.reg) < 0)
            return false;
    return true;
}

// Also accepts an operand without a register whose value is a constant node, since that value
// travels with the instruction. Register 27, which same_operand ties to the word's own constants,
// has no index, so an instruction reading it is turned down.
bool tracked_or_const(const gpu_instr *a)
{
    for (const gpu_operand &op : a->operands)
        if (op.used && tracked_reg_index(op.reg) < 0 && !(op.reg == REG_NONE && op.const_node))
            return false;
    return true;
}

// Tells whether a write by this instruction would destroy a value the block of this record still
// needs on entry. A null record, as for a predecessor with no other successor, means nothing is at
// risk.
bool live_into(const gpu_instr *a, const block_liveness *l)
{
    int32_t t = tracked_reg_index(a->dest_reg);
    return l && t >= 0 && (instr_dest_lanes(a) & l->live_in[t]) != 0;
}

// Once an instruction has moved above a block, its result arrives from outside. Adding the lanes
// to live_in keeps later moves from overwriting that result in a predecessor.
void add_written(block_liveness *l, const gpu_instr *a)
{
    int32_t t = tracked_reg_index(a->dest_reg);
    if (l && t >= 0)
        l->live_in[t] |= (uint16_t)instr_dest_lanes(a);
}

// Only lanes the block has not yet written count as read from above. With defs at 0x000F, a read
// of 0x00FF adds 0x00F0. The result therefore depends on calling this and account_def in execution
// order.
void account_uses(block_liveness *l, const gpu_instr *i)
{
    if (!i)
        return;
    for (const gpu_operand &op : i->operands) {
        int32_t t = op.used ? tracked_reg_index(op.reg) : -1;
        if (t >= 0)
            l->upward_uses[t] |= (uint16_t)(read_lanes(i, op) & ~l->defs[t]);
    }
}

void account_def(block_liveness *l, const gpu_instr *i)
{
    int32_t t = i ? tracked_reg_index(i->dest_reg) : -1;
    if (t >= 0)
        l->defs[t] |= (uint16_t)instr_dest_lanes(i);
}

// Null for a null block and for one that has no record, so callers can pass the result of
// other_successor straight in.
block_liveness *liveness_of(ptr_map *m, const ir_block *b)
{
    void *v = nullptr;
    return b && ptr_map_find(m, b, &v) ? (block_liveness *)v : nullptr;
}

// Backward liveness over byte lanes: one scan per block collects upward reads and writes, then
// live_in is propagated along the successor edges until it settles. Returns 0 when memory runs
// out. The map is set up afresh on every call, so a second call replaces the earlier records.
int32_t final_liveness(mem_pool *pool, ir_cfg *cfg, ptr_map *map)
{
    ptr_map_init(map, pool, ptr_map_pool_alloc, nullptr);
    for (uint32_t bi = 0; bi < cfg->layout_count; ++bi) {
        ir_block *b = cfg->layout[bi];
        block_liveness *l = (block_liveness *)pool_alloc(pool, sizeof(block_liveness));
        if (!l || !ptr_map_insert(map, b, l))
            return 0;
        // The order of these calls models the word's stages. V0, S0 and LS0 all read before any of
        // them counts as written, so an S0 that reads what V0 writes in the same word still needs
        // the older value. The later group sees the first group's results.
        for (instruction_word *w = cg_block_of(b)->word_head; w; w = w->next) {
            account_uses(l, w->slot_v0);
            account_uses(l, w->slot_s0);
            account_uses(l, w->slot_ls0);
            account_def(l, w->slot_v0);
            account_def(l, w->slot_s0);
            account_def(l, w->slot_ls0);
            account_def(l, w->attached_instr);
            account_uses(l, w->slot_s1);
            account_uses(l, w->slot_v1);
            account_uses(l, w->slot_lut);
            account_uses(l, w->slot_ls1);
            account_def(l, w->slot_s1);
            account_def(l, w->slot_v1);
            account_def(l, w->slot_lut);
            account_def(l, w->slot_ls1);
            account_uses(l, w->slot_branch);
            account_def(l, w->slot_branch);
            account_uses(l, w->slot_tex);
            account_def(l, w->slot_tex);
        }
        // Outputs are read at the end of the block, so they are counted after all of its words,
        // and only for lanes the block did not write itself.
        for (const ir_output_binding *o = b->outputs; o; o = o->next) {
            int32_t t = tracked_reg_index((int32_t)o->location);
            if (t >= 0)
                l->upward_uses[t] |= (uint16_t)(ir_swizzle_lane_mask(o->size_class, o->lanes, 0) & ~l->defs[t]);
        }
    }
    // Live lanes are only ever added, so the loop must end. For example, out 0x00FF with defs
    // 0x000F makes 0x00F0 live on entry. Walking the layout backwards lets most facts reach
    // earlier blocks within one round; loops need further rounds.
    for (bool changed = true; changed;) {
        changed = false;
        for (uint32_t bi = cfg->layout_count; bi-- > 0;) {
            ir_block *b = cfg->layout[bi];
            block_liveness *l = liveness_of(map, b);
            uint16_t out[TRACKED] = {};
            for (ir_edge *e = b->succs; e; e = e->next_out)
                if (block_liveness *s = liveness_of(map, (ir_block *)e->target))
                    for (uint32_t t = 0; t < TRACKED; ++t)
                        out[t] |= s->live_in[t];
            // Stored whether or not it grew, the differences gathered: a loop
            // without a branch, which the compiler can run lanes at a time.
            uint16_t grown = 0;
            for (uint32_t t = 0; t < TRACKED; ++t) {
                uint16_t v = (uint16_t)(l->live_in[t] | (out[t] & ~l->defs[t]) | l->upward_uses[t]);
                grown |= (uint16_t)(v ^ l->live_in[t]);
                l->live_in[t] = v;
            }
            changed = changed || grown != 0;
        }
    }
    return 1;
}

// ---- slots ----

gpu_instr **slot_of_unit(instruction_word *w, uint32_t unit)
{
    return word_slot_for_unit(w, unit);
}

// The slot pointer and its bit in slot_mask have to change together, because the searches test the
// mask while the dependence checks follow the pointers.
void clear_unit(instruction_word *w, uint32_t unit)
{
    *slot_of_unit(w, unit) = nullptr;
    w->slot_mask &= ~unit;
}

void place(instruction_word *w, gpu_instr *i, slot_choice c)
{
    word_place_instr(w, i, word_unit_slot{c.unit, c.position}, 0, 0);
}

uint32_t position_of_unit(uint32_t unit)
{
    return unit == UNIT_V0 || unit == UNIT_S0 ? 0 : 1;
}

// Estimates whether adding the instruction makes the word take more port cycles. It is put into
// the first empty slot of a copy, which need not be the slot it finally gets, and y itself is not
// changed. With all five slots full the answer is false, and the caller then finds no free unit
// anyway.
bool final_cost_rises(const final_state *s, const instruction_word *y, gpu_instr *i)
{
    static const uint32_t order[] = {UNIT_V1, UNIT_V0, UNIT_S0, UNIT_S1, UNIT_LUT};
    instruction_word copy = *y;
    for (uint32_t unit : order) {
        gpu_instr **slot = slot_of_unit(&copy, unit);
        if (*slot)
            continue;
        *slot = i;
        copy.slot_mask |= unit;
        return word_port_cycles(&s->stats, &copy, (int32_t)s->work) > word_port_cycles(&s->stats, y, (int32_t)s->work);
    }
    return false;
}

// True when i cannot run beside z although it came after z: it reads z's result or writes a lane z
// also writes. The opposite case, z reading what i overwrites, is fine, since z still sees the old
// value.
bool needs(const gpu_instr *i, const gpu_instr *z)
{
    return z && (feeds(z, i) || overlap(i, z));
}

// Decides whether the instruction can sit in this unit without changing results. V0 and S0 run
// together first, then V1, S1 and LUT together. Direction 1 means the instruction comes from an
// earlier word, 0 from a later one.
bool unit_ok(instruction_word *y, const gpu_instr *i, uint32_t unit, uint32_t direction)
{
    gpu_instr *v0 = y->slot_v0, *s0 = y->slot_s0, *v1 = y->slot_v1, *s1 = y->slot_s1, *lut = y->slot_lut;
    auto into = [&](const gpu_instr *z) { return overlap(i, z) || feeds(i, z); };
    // The word's branch reads its condition with the later units: it must
    // not see what the moved instruction writes.
    if (feeds(i, y->slot_branch) || (unit == UNIT_V1 && word_v1_reserved(y)))
        return false;
    // Coming from above, the instruction used to run before the whole word. In V0 or S0 it still
    // precedes the later units, so only its partner matters. In a later unit it would follow V0
    // and S0, so no dependence on those is allowed, and its new companions must not read its
    // result.
    if (direction == 1) {
        switch (unit) {
        case UNIT_V0:
            return !into(s0);
        case UNIT_S0:
            return !into(v0);
        case UNIT_S1:
            return !conflict(i, v0) && !conflict(i, s0) && !into(lut) && !into(v1);
        case UNIT_V1:
            return !conflict(i, v0) && !conflict(i, s0) && !into(lut) && !into(s1);
        default:
            return !conflict(i, v0) && !conflict(i, s0) && !into(s1) && !into(v1);
        }
    }
    // Coming from below, the instruction used to run after the whole word. In V0 or S0 it would
    // now precede the later units, so no conflict with them is allowed. In a later unit it still
    // follows V0 and S0 and may read their results.
    switch (unit) {
    case UNIT_V0:
        return !needs(i, s0) && !conflict(i, v1) && !conflict(i, s1) && !conflict(i, lut);
    case UNIT_S0:
        return !needs(i, v0) && !conflict(i, v1) && !conflict(i, s1) && !conflict(i, lut);
    case UNIT_S1:
        return !needs(i, v1) && !needs(i, lut);
    case UNIT_V1:
        return !needs(i, s1) && !needs(i, lut);
    default:
        return !needs(i, v1) && !needs(i, s1);
    }
}

// The search may step past a word only when this is false for it, since crossing the word swaps
// the instruction with everything inside.
bool word_conflicts(instruction_word *y, const gpu_instr *i)
{
    gpu_instr **slots[9];
    uint32_t n = word_slots(y, slots);
    for (uint32_t k = 0; k < n; ++k)
        if (conflict(*slots[k], i))
            return true;
    return false;
}

bool lowers_port_class(instruction_word *y, gpu_instr *i, uint32_t unit)
{
    instruction_word copy = *y;
    *slot_of_unit(&copy, unit) = i;
    copy.slot_mask |= unit;
    return word_port_class(&copy) < word_port_class(y);
}

// Walks from start, forward for direction 1 and backward for 0, and keeps the last place that
// fits, which is the farthest one reached. A word that conflicts can still take the instruction
// itself, but ends the walk. Outputs are written only when a place is found.
bool final_find_slot(const final_state *s, instruction_word *start, gpu_instr *i, uint32_t direction,
                     instruction_word **out_word, slot_choice *out)
{
    static const uint32_t later[] = {UNIT_S1, UNIT_V1, UNIT_S0, UNIT_V0, UNIT_LUT};
    static const uint32_t earlier[] = {UNIT_V0, UNIT_S1, UNIT_V1, UNIT_S0, UNIT_LUT};
    const uint32_t *order = direction ? later : earlier;
    uint32_t allowed = instr_unit_mask(i);
    bool found = false;
    for (instruction_word *y = start; y; y = direction ? y->next : y->prev) {
        // Words with an empty mask are passed over, so a word that compaction has emptied is not
        // filled again.
        if (y->kind == WORD_KIND_ARITH && y->slot_mask != 0 && !final_cost_rises(s, y, i)) {
            for (uint32_t k = 0; k < 5; ++k) {
                uint32_t unit = order[k];
                if ((y->slot_mask & unit) || !(allowed & unit) || !unit_ok(y, i, unit, direction))
                    continue;
                if (s->dual_issue && lowers_port_class(y, i, unit))
                    continue;
                *out_word = y;
                *out = slot_choice{unit, position_of_unit(unit)};
                found = true;
                break;
            }
        }
        if (word_conflicts(y, i))
            break;
    }
    return found;
}

// Takes the whole word out of its block and puts its single instruction into the target. The
// caller must have checked that the word holds nothing else, because only the first filled slot is
// carried over.
void final_move_lone_instr(instruction_word *target, slot_choice c, instruction_word *lone, ir_block *block)
{
    gpu_instr **slots[9];
    uint32_t n = word_slots(lone, slots);
    gpu_instr *i = n ? *slots[0] : nullptr;
    block_unlink_word(lone, block);
    if (i)
        place(target, i, c);
}

// Clears exactly the slots noted in the record. The copies must still be where copy_into put them,
// so this has to run before compaction moves anything. Resetting the count makes a second call
// harmless.
void final_undo_copies(copy_record *r)
{
    for (uint32_t k = 0; k < r->count; ++k)
        clear_unit(r->entries[k].word, r->entries[k].choice.unit);
    r->count = 0;
}

// Order in which the word's arithmetic instructions may run one after
// another with the effect of running them together.
uint32_t final_word_order(instruction_word *x, gpu_instr **out[9], int32_t *ok)
{
    *ok = 1;
    uint32_t n = 0;
    gpu_instr **v0 = &x->slot_v0, **s0 = &x->slot_s0;
    // Both read before either writes. If V0 writes what S0 reads, S0 must go first to see the old
    // value; if each writes what the other reads, no sequence gives the same result and the word
    // is rejected.
    if (*v0 && *s0 && feeds(*v0, *s0)) {
        if (feeds(*s0, *v0)) {
            *ok = 0;
            return 0;
        }
        out[n++] = s0;
        out[n++] = v0;
    } else {
        if (*v0)
            out[n++] = v0;
        if (*s0)
            out[n++] = s0;
    }
    gpu_instr **v1 = &x->slot_v1, **s1 = &x->slot_s1, **lut = &x->slot_lut;
    // before(u, v): u has to run before v, which overwrites what u reads.
    auto before = [](gpu_instr *u, gpu_instr *v) { return u && v && feeds(v, u); };
    // Two of the three later units that each overwrite the other's source cannot be put in
    // sequence.
    gpu_instr **trio[3] = {v1, s1, lut};
    for (uint32_t a = 0; a < 3; ++a)
        for (uint32_t b = a + 1; b < 3; ++b)
            if (before(*trio[a], *trio[b]) && before(*trio[b], *trio[a])) {
                *ok = 0;
                return 0;
            }
    gpu_instr **seq[3];
    // Picks a unit that no other has to precede, then orders the remaining two. If V1 writes what
    // S1 reads and nothing else is related, V1 cannot lead, LUT can, and the result is LUT, S1,
    // V1. When no unit can lead, the three form a cycle and the word is rejected.
    if (!before(*s1, *v1) && !before(*lut, *v1)) {
        seq[0] = v1;
        bool lut_first = before(*lut, *s1);
        seq[1] = lut_first ? lut : s1;
        seq[2] = lut_first ? s1 : lut;
    } else if (before(*v1, *lut) || before(*s1, *lut)) {
        if (before(*v1, *s1) || before(*lut, *s1)) {
            *ok = 0;
            return 0;
        }
        seq[0] = s1;
        bool lut_first = before(*lut, *v1);
        seq[1] = lut_first ? lut : v1;
        seq[2] = lut_first ? v1 : lut;
    } else {
        seq[0] = lut;
        bool s1_first = before(*s1, *v1);
        seq[1] = s1_first ? s1 : v1;
        seq[2] = s1_first ? v1 : s1;
    }
    for (gpu_instr **p : seq)
        if (*p)
            out[n++] = p;
    // The branch goes last, after everything whose result its condition may read. The array holds
    // the addresses of slots, so it is valid only while the word itself exists.
    if (x->slot_branch)
        out[n++] = &x->slot_branch;
    return n;
}

// ---- repeated writes of the temporaries ----

bool same_operand(const gpu_operand &a, const gpu_operand &b, const instruction_word *wa, const instruction_word *wb,
                  const gpu_instr *ia, const gpu_instr *ib)
{
    if (a.used != b.used)
        return false;
    if (!a.used)
        return true;
    // A pipeline register never compares equal, not even with itself, so an instruction that reads
    // one is not taken for a repeat.
    if (a.reg == REG_PIPELINE_0 || a.reg == REG_PIPELINE_1)
        return false;
    if (a.reg != b.reg || a.modifier != b.modifier || a.size != b.size || !swizzle_equal(a.swizzle, b.swizzle))
        return false;
    // The register number alone does not tell the value here: it comes from the constants of the
    // word that holds the instruction, so the two words' constants must match byte for byte.
    if ((a.reg == REG_CONST_BLOCK || a.reg == 27) && memcmp(&wa->consts, &wb->consts, sizeof(const_block)) != 0)
        return false;
    if (a.reg == REG_NONE && ia->inline_constant != ib->inline_constant)
        return false;
    return true;
}

// Both instructions must agree in operation, destination, lanes, modifiers and all six operands.
// Whether the sources still hold the same values is not checked here; the caller forgets an entry
// when a source is overwritten.
bool is_repeat(const gpu_instr *i, const instruction_word *wi, const gpu_instr *e, const instruction_word *we)
{
    if (i->word_kind != WORD_KIND_ARITH || e->word_kind != WORD_KIND_ARITH || i->opcode != e->opcode ||
        i->dest_reg != e->dest_reg || i->op_size != e->op_size || i->sub_kind != e->sub_kind ||
        i->dest_mods != e->dest_mods || !swizzle_equal(i->dest_lanes, e->dest_lanes))
        return false;
    for (uint32_t k = 0; k < 6; ++k)
        if (!same_operand(i->operands[k], e->operands[k], wi, we, i, e))
            return false;
    return true;
}

// Remembers up to four writes for each of the four temporaries and removes a later instruction
// that would write the same value again. The table starts empty for each block, so nothing is
// assumed about values from a predecessor.
bool drop_repeated_temp_writes(ir_block *b)
{
    gpu_instr *rem[4][4] = {};
    instruction_word *rem_word[4][4] = {};
    bool changed = false;
    for (instruction_word *w = cg_block_of(b)->word_head; w; w = w->next) {
        for (uint32_t group = 1; group <= 2; ++group) {
            gpu_instr **slots[9];
            uint32_t n = word_slot_group(w, slots, group == 1 ? 1 : 0);
            bool removed = false;
            for (uint32_t k = 0; k < n; ++k) {
                gpu_instr *i = *slots[k];
                bool repeat = false;
                for (uint32_t r = 0; r < 4 && !repeat; ++r)
                    for (uint32_t e = 0; e < 4 && !repeat; ++e)
                        repeat = rem[r][e] && is_repeat(i, w, rem[r][e], rem_word[r][e]);
                if (repeat) {
                    // The bit is cleared through the instruction's own units field, which
                    // therefore has to name the slot it sits in.
                    w->slot_mask &= ~i->units;
                    *slots[k] = nullptr;
                    removed = changed = true;
                    continue;
                }
                for (uint32_t r = 0; r < 4; ++r) {
                    if (i->dest_reg != REG_TEMP_FIRST + (int32_t)r)
                        continue;
                    bool stored = false;
                    // The new write takes the first entry that is free or that it overwrites, and
                    // later entries it overwrites are dropped, so no two entries claim the same
                    // lane. If four separate writes are already held, the new one is simply not
                    // remembered, which only loses a chance to drop a repeat.
                    for (uint32_t e = 0; e < 4; ++e) {
                        if (!stored && (!rem[r][e] || overlap(rem[r][e], i))) {
                            rem[r][e] = i;
                            rem_word[r][e] = w;
                            stored = true;
                        } else if (stored && rem[r][e] && overlap(rem[r][e], i)) {
                            rem[r][e] = nullptr;
                        }
                    }
                }
            }
            if (removed)
                n = word_slot_group(w, slots, group == 1 ? 1 : 0);
            // Forget a remembered write when another instruction of the group overwrites one of
            // its sources: the same operation would now give a different value.
            for (uint32_t r = 0; r < 4; ++r)
                for (uint32_t e = 0; e < 4; ++e)
                    for (uint32_t k = 0; k < n && rem[r][e]; ++k)
                        if (*slots[k] != rem[r][e] && feeds(*slots[k], rem[r][e]))
                            rem[r][e] = nullptr;
        }
    }
    return changed;
}

// ---- hoisting a lone instruction into the only predecessor ----

ir_block *other_successor(const ir_block *p, const ir_block *b)
{
    // Returns the first successor that differs from b, or null. Callers check liveness for this
    // one block only, so they rely on a block having at most two different successors.
    for (ir_edge *e = p->succs; e; e = e->next_out)
        if ((ir_block *)e->target != b)
            return (ir_block *)e->target;
    return nullptr;
}

uint32_t filled_slots(instruction_word *w)
{
    gpu_instr **slots[9];
    return word_slots(w, slots);
}

bool is_plain_arith(const instruction_word *x)
{
    return x->kind == WORD_KIND_ARITH && !x->ends_block && !x->slot_branch;
}

// Moves single instructions from the first six words of a block to the end of its only
// predecessor, which saves a word. Returns 0 only when memory runs out.
int32_t hoist_lone_words(final_state *s, ptr_map *live, bool *changed)
{
    ir_cfg *cfg = s->cfg;
    for (uint32_t bi = 1; bi < cfg->layout_count; ++bi) {
        ir_block *b = cfg->layout[bi];
        // With a second predecessor, the path through it would lose the instruction.
        if (!b->preds || b->preds->next_in)
            continue;
        ir_block *p = (ir_block *)b->preds->source;
        if (p->kind == TERM_CALL)
            continue;
        block_liveness *t = liveness_of(live, other_successor(p, b));
        cg_block_fields *bf = cg_block_of(b);
        cg_block_fields *pf = cg_block_of(p);
        uint32_t looked = 0;
        for (instruction_word *x = bf->word_head, *next; x && looked < HOIST_LOOKAHEAD; x = next, ++looked) {
            // Read before the move, which unlinks x from the list.
            next = x->next;
            if (!is_plain_arith(x) || filled_slots(x) != 1)
                continue;
            gpu_instr **slots[9];
            word_slots(x, slots);
            gpu_instr *i = *slots[0];
            // Above the branch, the instruction also runs on the way to the other successor, so it
            // must not overwrite lanes live there. It must also be independent of the words before
            // it in its own block, since it jumps over them.
            if (!tracked_operands(i) || live_into(i, t) || !block_words_independent(nullptr, x->prev, i))
                continue;
            instruction_word *y = nullptr;
            slot_choice c;
            if (!pf->word_tail || !final_find_slot(s, pf->word_tail, i, 0, &y, &c))
                continue;
            final_move_lone_instr(y, c, x, b);
            add_written(liveness_of(live, b), i);
            *changed = true;
        }
        // A block left without words gets one blank word, so that it still has a head and a tail.
        // It comes from the context's pool because it outlives the pass.
        if (!bf->word_head) {
            instruction_word *w = instruction_word_create(s->context->pool, WORD_KIND_ARITH, 0, nullptr);
            if (!w)
                return 0;
            bf->word_head = bf->word_tail = w;
        }
    }
    return 1;
}

// ---- folding a lone vector operation into a scalar copy ----

bool in_one_component(uint32_t l, uint32_t *component)
{
    static const uint32_t outside[4] = {0xFFF0, 0xFF0F, 0xF0FF, 0x0FFF};
    for (uint32_t k = 0; k < 4; ++k)
        if (!(l & outside[k])) {
            *component = k;
            return true;
        }
    return false;
}

uint32_t lanes_reading(const gpu_instr *reader, const gpu_instr *writer)
{
    uint32_t lanes = 0;
    instr_feeds(writer, reader, &lanes);
    return lanes;
}

int32_t first_used_lane(swizzle_mask m)
{
    for (uint32_t l = 0; l < 16; ++l)
        if (lane_used(m.lanes[l]))
            return (int32_t)l;
    return -1;
}

// Word x holds only a V1 operation whose result the next word n uses in S1 or LUT. The operation
// cannot just move to V1 of n, where it would run beside its reader. So the needed component is
// also computed by a scalar copy in S0, which runs earlier, and x goes away. Returning 1 without
// setting changed means the pair did not qualify.
int32_t fold_pair(final_state *s, ir_block *block, instruction_word *x, instruction_word *n, bool *changed)
{
    gpu_instr *a = x->slot_v1;
    if (!a || x->slot_v0 || x->slot_s0 || x->slot_s1 || x->slot_lut || x->slot_branch)
        return 1;
    if (!(a->opcode == 16 || (a->opcode >= 152 && a->opcode <= 159)) || a->op_size != SIZE_32 ||
        !tracked_operands(a) || n->slot_v1 || word_v1_reserved(n))
        return 1;
    gpu_instr *m = n->slot_s0;
    // When S0 of n is filled, it must be a scalar operation that takes the vector result as
    // operand 1 and passes it on. The new scalar instruction then does the work of both and takes
    // over that slot.
    if (m) {
        if (!((m->opcode >= 48 && m->opcode <= 51) || m->opcode == 123))
            return 1;
        const gpu_operand &o1 = m->operands[1];
        if (!o1.used || o1.reg != a->dest_reg || !feeds(a, m) || (o1.modifier & ~8u))
            return 1;
        if (a->dest_mods == 0) {
            if (a->opcode == 16 ? (m->dest_mods & 8) != 0 : (m->dest_mods & 0xF0) != 0)
                return 1;
        } else if (m->dest_mods != 0) {
            return 1;
        }
        if (overlap(a, m) || feeds(m, a))
            return 1;
    }
    // The vector operation moves from before n's V0 to after it, so the two must not depend on
    // each other in any way.
    if ((n->slot_v0 && conflict(n->slot_v0, a)) || final_cost_rises(s, n, a))
        return 1;
    gpu_instr *src = m ? m : a;
    gpu_instr *consumer = nullptr;
    // One of the two units has to read the value. The other will run beside the vector operation
    // in V1, so it must neither read its result nor write the same lanes.
    if (n->slot_lut && feeds(src, n->slot_lut) && (!n->slot_s1 || unrelated(a, n->slot_s1)))
        consumer = n->slot_lut;
    else if (n->slot_s1 && feeds(src, n->slot_s1) && (!n->slot_lut || unrelated(a, n->slot_lut)))
        consumer = n->slot_s1;
    else
        return 1;
    uint32_t l = lanes_reading(consumer, src);
    if (m) {
        if (!unrelated(a, consumer))
            return 1;
        l = lanes_reading(m, a);
    }
    if (overlap(a, consumer))
        return 1;
    uint32_t component = 0;
    if (!in_one_component(l, &component))
        return 1;
    uint32_t lane = component;
    // For 16-bit results the lane is a half-word index. Lanes 0x0C00 lie in component 2, upper
    // half, so the lane is 2 * 2 + 1 = 5. Lanes 0x0F00 need both halves, which one scalar result
    // of this size cannot supply.
    if (a->dest_size == SIZE_16) {
        uint32_t low = (l >> (4 * component)) & 0x3, high = (l >> (4 * component)) & 0xC;
        if (low && high)
            return 1;
        lane = 2 * component + (low ? 0 : 1);
    }
    gpu_instr *sc = gpu_instr_create(s->context->pool, UNIT_S0, a->opcode, 1);
    if (!sc)
        return 0;
    sc->word_kind = WORD_KIND_ARITH;
    sc->op_size = SIZE_32;
    uint32_t k;
    // Takes the destination of the operation being replaced, so the reader in S1 or LUT finds its
    // value where it did before. The earlier checks allow modifiers on only one of the two
    // instructions, so one set is enough.
    if (m) {
        sc->dest_reg = m->dest_reg;
        sc->node = m->node;
        sc->dest_size = m->dest_size;
        sc->dest_lanes = m->dest_lanes;
        sc->dest_mods = m->dest_mods ? m->dest_mods : a->dest_mods;
        int32_t first = first_used_lane(m->dest_lanes);
        if (first < 0)
            return 1;
        k = (uint32_t)first;
    } else {
        // The scalar copy writes these lanes before the vector operation runs in V1. If the vector
        // operation read them as a source, it would get the new value instead of the old one.
        for (const gpu_operand &op : a->operands)
            if (op.used && op.reg == a->dest_reg && (read_lanes(a, op) & l))
                return 1;
        sc->dest_reg = a->dest_reg;
        sc->node = a->node;
        sc->dest_size = a->dest_size;
        sc->dest_mods = a->dest_mods;
        swizzle_fill_unused(&sc->dest_lanes);
        sc->dest_lanes.lanes[lane] = (uint8_t)lane;
        k = lane;
    }
    // Each source keeps only the selector for the lane being computed, moved to position k, where
    // the scalar destination has its lane. All other selectors are marked unused.
    for (uint32_t j = 0; j < 6; ++j) {
        if (!a->operands[j].used)
            continue;
        sc->operands[j] = a->operands[j];
        swizzle_fill_unused(&sc->operands[j].swizzle);
        sc->operands[j].swizzle.lanes[k] = a->operands[j].swizzle.lanes[lane];
    }
    if (m)
        clear_unit(n, UNIT_S0);
    place(n, sc, slot_choice{UNIT_S0, 1});
    final_move_lone_instr(n, slot_choice{UNIT_V1, 0}, x, block);
    *changed = true;
    return 1;
}

int32_t fold_lone_vectors(final_state *s, bool *changed)
{
    for (uint32_t bi = 0; bi < s->cfg->layout_count; ++bi) {
        ir_block *b = s->cfg->layout[bi];
        for (instruction_word *x = cg_block_of(b)->word_head; x && x->next;) {
            // Taken before the fold, which may unlink x; the walk then goes on from n.
            instruction_word *n = x->next;
            if (x->kind == WORD_KIND_ARITH && n->kind == WORD_KIND_ARITH) {
                bool folded = false;
                if (!fold_pair(s, b, x, n, &folded))
                    return 0;
                *changed = *changed || folded;
            }
            x = n;
        }
    }
    return 1;
}

// ---- copying a block's first word into jumping predecessors ----

bool last_has_branch(const ir_block *b)
{
    const instruction_word *t = cg_block_of(b)->word_tail;
    return t && t->slot_branch;
}

// 2 when every instruction found a place, 1 when one did not, 0 when out
// of memory.
int32_t copy_into(final_state *s, copy_record *r, ir_block *pred, ir_block *b, gpu_instr **order[9], uint32_t count,
                  ptr_map *live)
{
    block_liveness *t = liveness_of(live, other_successor(pred, b));
    instruction_word *tail = cg_block_of(pred)->word_tail;
    for (uint32_t k = 0; k < count; ++k) {
        gpu_instr *i = *order[k];
        // The predecessor may also lead elsewhere, and the copy would run on that path too, so its
        // result must not overwrite anything live there.
        if (live_into(i, t) || r->count >= 12)
            return 1;
        instruction_word *y = nullptr;
        slot_choice c;
        if (!tail || !final_find_slot(s, tail, i, 0, &y, &c))
            return 1;
        gpu_instr *copy = gpu_instr_new_empty(s->context->pool);
        if (!copy)
            return 0;
        *copy = *i;
        // The copy starts out with the units of the original's slot and must name its new one,
        // since other code uses this field to clear bits in the mask.
        copy->units = c.unit;
        place(y, copy, c);
        r->entries[r->count++] = copy_entry{y, c};
    }
    return 2;
}

// If a block's first word fits into free slots of predecessors that end in a jump, those paths
// save a word. Predecessors that could not take it must still run it, so the word is dropped,
// moved to the end of the layout predecessor, or put into a new block between the two. Returns 0
// only on failure.
int32_t duplicate_first_words(final_state *s, ptr_map *live, ptr_map *inserted, bool *changed)
{
    ir_cfg *cfg = s->cfg;
    mem_pool *pool = s->context->pool;
    for (uint32_t i = cfg->layout_count; i-- > 1;) {
        ir_block *b = cfg->layout[i], *p = cfg->layout[i - 1];
        cg_block_fields *bf = cg_block_of(b);
        instruction_word *x = bf->word_head;
        // A second word is required, so that the block is not empty once the first one is taken
        // away.
        if (!x || !x->next || !is_plain_arith(x))
            continue;
        gpu_instr **order[9];
        int32_t ok = 0;
        uint32_t count = final_word_order(x, order, &ok);
        if (!ok)
            continue;
        bool all_tracked = true;
        for (uint32_t k = 0; k < count; ++k)
            all_tracked = all_tracked && tracked_or_const(*order[k]);
        if (!all_tracked)
            continue;
        copy_record *successes = nullptr, *failures = nullptr;
        uint32_t pred_count = 0;
        for (ir_edge *e = b->preds; e; e = e->next_in)
            ++pred_count;
        // Collects the edges whose source did not receive the full set of copies. One extra
        // element avoids a request for zero bytes when there are no predecessors.
        ir_edge **others = (ir_edge **)pool_alloc(s->scratch, sizeof(ir_edge *) * (pred_count + 1));
        if (!others)
            return 0;
        uint32_t other_count = 0;
        bool p_succeeded = false;
        for (ir_edge *e = b->preds; e; e = e->next_in) {
            ir_block *src = (ir_block *)e->source;
            bool success = false;
            if (src != b && src->kind == TERM_JUMP) {
                copy_record *r = (copy_record *)pool_alloc(s->scratch, sizeof(copy_record));
                if (!r)
                    return 0;
                r->pred = src;
                int32_t got = copy_into(s, r, src, b, order, count, live);
                if (!got)
                    return 0;
                success = got == 2;
                if (success) {
                    r->next = successes;
                    successes = r;
                    if (src == p)
                        p_succeeded = true;
                } else {
                    r->next = failures;
                    failures = r;
                }
            }
            if (!success)
                others[other_count++] = e;
        }
        auto undo = [](copy_record *list) {
            for (copy_record *r = list; r; r = r->next)
                final_undo_copies(r);
        };
        // No predecessor took the whole word, so partial copies are removed and the block stays as
        // it was.
        if (!successes) {
            undo(successes);
            undo(failures);
            continue;
        }
        // Every way into the block now carries the copies, so the word itself is no longer needed.
        if (other_count == 0) {
            // Only the link to the block is removed; x and its slots are read again below to
            // update liveness.
            block_unlink_word(x, b);
        } else if (other_count == 1 && (ir_block *)others[0]->source == p && !last_has_branch(p)) {
            block_unlink_word(x, b);
            block_insert_word_after(x, cg_block_of(p)->word_tail, p);
        } else {
            // Several paths still need the word, so it gets a block j of its own between p and b.
            // If p took the copies, it must jump over j, which needs an arithmetic last word with
            // a free branch slot. Otherwise p falls into j. When the conditions fail, all copies
            // are undone.
            instruction_word *y = cg_block_of(p)->word_tail;
            uint32_t success_count = 0;
            for (copy_record *r = successes; r; r = r->next)
                ++success_count;
            bool refuse = !y || y->kind != WORD_KIND_ARITH || y->ends_block || (p_succeeded && y->slot_branch) ||
                          (!p_succeeded && y->slot_branch &&
                           (success_count >= 2 || cg_block_of(successes->pred)->word_head !=
                                                      cg_block_of(successes->pred)->word_tail));
            if (refuse) {
                undo(successes);
                undo(failures);
                continue;
            }
            ir_block *j = ir_block_alloc(s->function);
            cg_block_fields *jf = j ? (cg_block_fields *)pool_alloc(pool, sizeof(cg_block_fields)) : nullptr;
            block_liveness *jl = jf ? (block_liveness *)pool_alloc(s->scratch, sizeof(block_liveness)) : nullptr;
            gpu_instr *br = nullptr;
            if (jl && p_succeeded) {
                br = gpu_instr_create(pool, UNIT_BRANCH, OP_BRANCH, 0);
                if (!br)
                    return 0;
            }
            // The new block is filed under p, so that the layout step knows where it belongs. Each
            // p precedes just one b in the layout, so a key is used at most once.
            if (!jl || !ir_cfg_add_edge(cfg, j, b, 0) || !ptr_map_insert(live, j, jl) ||
                !ptr_map_insert(inserted, p, j))
                return 0;
            j->codegen = jf;
            // The word moves rather than being copied, so the paths through j run the same
            // instructions as before.
            block_unlink_word(x, b);
            jf->word_head = jf->word_tail = x;
            *jl = *liveness_of(live, b);
            j->kind = TERM_JUMP;
            jf->exec_weight = bf->exec_weight;
            // Edges without copies now lead to j. A predecessor that reached b by a branch also
            // needs its branch target changed; p reaches j by falling through, so its branch, if
            // it has one, is left alone.
            for (uint32_t k = 0; k < other_count; ++k) {
                ir_edge *e = others[k];
                ir_block *src = (ir_block *)e->source;
                graph_edge_set_end(e, 1, &j->vertex);
                instruction_word *st = cg_block_of(src)->word_tail;
                if (src != p && st && st->slot_branch)
                    st->slot_branch->target_block = j;
            }
            // p already holds the copies, so running j as well would compute the word twice; the
            // branch takes it straight to b.
            if (br) {
                br->word_kind = WORD_KIND_ARITH;
                br->op_size = SIZE_32;
                br->dest_size = SIZE_32;
                br->branch_truth = 0xFFFF;
                br->target_block = b;
                br->sub_kind = 1;
                y->slot_branch = br;
                y->slot_mask |= UNIT_BRANCH;
            }
        }
        block_liveness *bl = liveness_of(live, b);
        gpu_instr **slots[9];
        uint32_t n = word_slots(x, slots);
        // The word's results now arrive in b from above in all three cases. This must come after
        // j's record was copied, because j still computes them and needs only what b needed
        // before.
        for (uint32_t k = 0; k < n; ++k)
            add_written(bl, *slots[k]);
        // Failed predecessors still hold partial copies, and their paths run the original word, so
        // the leftovers are always removed.
        undo(failures);
        *changed = true;
    }
    return 1;
}

// ---- compaction ----

bool final_compact_block(final_state *s, ir_block *b, uint32_t direction)
{
    bool moved = false;
    cg_block_fields *bf = cg_block_of(b);
    for (instruction_word *x = direction ? bf->word_tail : bf->word_head; x;) {
        instruction_word *next = direction ? x->prev : x->next;
        instruction_word *neighbour = direction ? x->next : x->prev;
        int32_t ok = 0;
        gpu_instr **order[9];
        uint32_t count = 0;
        if (neighbour && is_plain_arith(x))
            count = final_word_order(x, order, &ok);
        for (uint32_t k = 0; ok && k < count; ++k) {
            // Going down, the instruction that runs last has to leave first; going up, the one
            // that runs first. Otherwise an instruction would overtake others of its own word that
            // it depends on.
            gpu_instr **slot = order[direction ? count - 1 - k : k];
            gpu_instr *i = *slot;
            instruction_word *y = nullptr;
            slot_choice c;
            // The first instruction that cannot move ends the work on this word, since the
            // remaining ones would have to cross it.
            if (!tracked_or_const(i) || tracked_reg_index(i->dest_reg) < 0 ||
                !final_find_slot(s, neighbour, i, direction, &y, &c))
                break;
            x->slot_mask &= ~i->units;
            *slot = nullptr;
            place(y, i, c);
            moved = true;
        }
        x = next;
    }
    return moved;
}

} // namespace

// Runs the steps in a fixed order: clean-up, hoisting, folding, copying first words, a new layout
// if blocks were added, then compaction within each block. Returns 0 on failure, and 1 on success
// or when the function has no fields for this pass to work on.
int32_t cg_pass_final(codegen_context *context, ir_function *function, void *, int32_t *changed)
{
    cg_function_fields *ff = late_pass_fields(function, changed);
    if (!ff)
        return 1;
    late_scope scope;
    if (!late_scope_open(&scope, context))
        return 0;
    final_state s = {};
    s.context = context;
    s.function = function;
    s.cfg = function->cfg;
    s.scratch = &scope.scratch;
    s.target = context->module->target;
    s.stats.hw_id = s.target ? ir_target_hw_id(s.target) : 0;
    s.stats.features = late_hw_features(s.target);
    s.stats.ir = &scope.access;
    s.work = ff->work_regs_used;
    s.dual_issue = (s.stats.features >> FEATURE_DUAL_ISSUE) & 1;
    ir_cfg *cfg = function->cfg;
    bool renumber = false;
    for (ir_block *b = ir_function_first_block(function); b; b = ir_block_next(b))
        if (cg_block_fields *bf = cg_block_of(b))
            for (instruction_word *w = bf->word_head; w; w = w->next)
                word_drop_nop_moves(w);
    // The call stands on the left of the || so that it runs for every block, even after an earlier
    // one has reported a change.
    for (uint32_t bi = 0; bi < cfg->layout_count; ++bi)
        renumber = drop_repeated_temp_writes(cfg->layout[bi]) || renumber;
    ptr_map live;
    ptr_map inserted;
    // Liveness is computed twice: hoisting and folding move writes between words and blocks, and
    // copying first words needs masks that match the new code.
    int32_t ok = final_liveness(&scope.scratch, cfg, &live) && hoist_lone_words(&s, &live, &renumber) &&
                 fold_lone_vectors(&s, &renumber) && final_liveness(&scope.scratch, cfg, &live);
    if (ok) {
        ptr_map_init(&inserted, &scope.scratch, ptr_map_pool_alloc, nullptr);
        ok = duplicate_first_words(&s, &live, &inserted, &renumber);
    }
    ptr_map_iter it;
    void *unused_value = nullptr;
    if (ok)
        ptr_map_iter_init(&it, &inserted);
    // The layout is rebuilt only if a block was inserted, that is, if the map has at least one
    // entry. The postorder numbers are then refreshed to include the new blocks.
    if (ok && ptr_map_iter_next(&it, &unused_value))
        ok = cg_relayout_with_inserted(context->pool, function, &inserted) &&
             ir_cfg_number_postorder(cfg, context->pool);
    if (ok)
        for (ir_block *b = ir_function_first_block(function); b; b = ir_block_next(b))
            if (cg_block_of(b)) {
                // Both directions are run before the results are combined, so a change in the
                // first does not skip the second.
                bool later = final_compact_block(&s, b, 1);
                bool earlier = final_compact_block(&s, b, 0);
                renumber = renumber || later || earlier;
            }
    if (ok && renumber)
        cfg_renumber_words(cfg);
    // Releases the liveness records, maps and copy records on success and failure alike, so none
    // of them may be used past this point.
    pool_release(&scope.scratch);
    if (!ok)
        return 0;
    *changed = 1;
    return 1;
}
