// Warping, for cores that issue two halves of a word together: a 32-bit
// vector operation is split into two lane-pair operations so that an idle
// unit of its word takes one pair, or the third lanes of two three-lane
// operations move into a new word in front. What is computed never changes.
#include <initializer_list>

#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_lanes.h"
#include "codegen/cg_late.h"
#include "codegen/op_props.h"
#include "codegen/sched.h"
#include "codegen/stats.h"
#include "ir/ir.h"
#include "ir/ir_target.h"

namespace {

// SPLIT_MAX covers the fullest case in redistribute: one piece each split from the lut, v1 and v0
// slots, plus the s1 and s0 instructions lifted whole.
enum { FEATURE_DUAL_ISSUE = 20, SPLIT_MAX = 5, FIRST_HALF_UNITS = 0x48, SECOND_HALF_UNITS = 0xB0 };

// One step that undo can take back. With a partner, `moved` is the piece split off it and the
// saved units are the partner's; without one, `moved` was lifted whole and the saved units and
// position are its own.
struct split_entry {
    gpu_instr *moved;
    gpu_instr *partner;
    uint32_t saved_units;
    int32_t saved_pos;
};

struct split_record {
    mem_pool *pool;
    split_entry entries[SPLIT_MAX];
    uint32_t count;
};

// Tally that classify_vector_slot fills over the three vector slots and redistribute compares, so
// that a word which cannot balance is turned away before anything in it is changed.
struct balance_counters {
    int32_t free_vector;
    int32_t pair_needs;
    int32_t four_lane;
    int32_t free_scalar;
};

struct op_range {
    int32_t lo, hi;
};

// Both ends of each range are included, so {8, 8} admits just opcode 8.
const op_range SPLIT_OPCODES[] = {
    {8, 8},       {16, 24},     {40, 55},     {64, 79},     {88, 88},     {96, 105},    {108, 110},
    {112, 125},   {128, 132},   {152, 165},   {184, 191},   {198, 199},   {65608, 65615}, {65636, 65639},
    {65656, 65657},
};

bool split_opcode_allowed(int32_t opcode)
{
    for (const op_range &r : SPLIT_OPCODES)
        if (opcode >= r.lo && opcode <= r.hi)
            return true;
    return false;
}

uint32_t packed_bytes(const gpu_instr *i)
{
    return ir_swizzle_lane_mask_packed(i->op_size, i->dest_lanes.lanes);
}

uint32_t used_lanes(const gpu_instr *i, int32_t *highest)
{
    uint32_t n = 0;
    *highest = -1;
    for (uint32_t l = 0; l < 16; ++l)
        if (lane_used(i->dest_lanes.lanes[l])) {
            ++n;
            *highest = (int32_t)l;
        }
    return n;
}

bool can_split(const gpu_instr *i)
{
    return i && i->op_size == SIZE_32 && instr_port_class(i) == 0;
}

// Keeps lanes `first` and `first + 1` and blanks the others in the destination and in each operand
// in use. Lanes are not shifted down, so two pieces of one instruction occupy disjoint positions
// and merge_split can join them again.
void keep_lanes(gpu_instr *i, uint32_t first)
{
    for (uint32_t l = 0; l < 16; ++l) {
        if (l == first || l == first + 1)
            continue;
        i->dest_lanes.lanes[l] = SWIZZLE_UNUSED;
        for (gpu_operand &op : i->operands)
            if (op.used)
                op.swizzle.lanes[l] = SWIZZLE_UNUSED;
    }
}

// Leaves one lane pair in `i`, which stays in its slot, and returns the other as a new instruction
// that has no slot yet. Null means the allocation failed, with `i` untouched.
gpu_instr *split_instruction(split_record *rec, gpu_instr *i)
{
    gpu_instr *copy = gpu_instr_new_empty(rec->pool);
    if (!copy)
        return nullptr;
    *copy = *i;
    uint32_t bytes = packed_bytes(i);
    // The instruction in place keeps a full pair where there is one. Writing lanes 1, 2 and 3
    // gives byte mask 0xFFF0, so the copy takes lane 1 and `i` keeps 2 and 3; lanes 0, 1 and 2
    // give 0x0FFF, so the copy takes lane 2.
    bool copy_low = (bytes & 0xFF00) == 0xFF00 && (bytes & 0xFF) != 0xFF;
    keep_lanes(copy, copy_low ? 0 : 2);
    keep_lanes(i, copy_low ? 2 : 0);
    // With fewer lanes the copy may suit more units than the whole did, so its candidates are
    // worked out afresh, and only after its lanes were cut.
    copy->units = instr_unit_mask(copy);
    if (rec->count < SPLIT_MAX)
        rec->entries[rec->count++] = split_entry{copy, i, i->units, i->sched_pos};
    return copy;
}

// Inverse of split_instruction: fills just the lanes that the partner leaves unused, so it holds
// whichever pair the copy had taken.
void merge_split(gpu_instr *partner, const gpu_instr *moved)
{
    for (uint32_t l = 0; l < 16; ++l) {
        if (!lane_used(partner->dest_lanes.lanes[l]))
            partner->dest_lanes.lanes[l] = moved->dest_lanes.lanes[l];
        for (uint32_t k = 0; k < 6; ++k) {
            gpu_operand &op = partner->operands[k];
            if (op.used && !lane_used(op.swizzle.lanes[l]))
                op.swizzle.lanes[l] = moved->operands[k].swizzle.lanes[l];
        }
    }
}

// 0 blocks the word.
int32_t classify_vector_slot(balance_counters *c, const gpu_instr *i, bool is_v1)
{
    if (!i) {
        c->free_vector += 1;
        return 1;
    }
    if (instr_writes_temp(i))
        return 0;
    // An instruction with a port class stays where it is and counts for nothing, whatever its
    // size.
    if (instr_port_class(i))
        return 1;
    if (i->op_size != SIZE_32 || instr_uses_forwarding(i))
        return 0;
    int32_t highest = -1;
    uint32_t n = used_lanes(i, &highest);
    if (!split_opcode_allowed(i->opcode) || highest > 3)
        return 0;
    if (n == 4) {
        if (is_v1)
            return 0;
        c->four_lane += 1;
    } else if (n == 3) {
        // Three lanes split into a pair and a single lane, and the single one counts against the
        // free scalar units.
        c->pair_needs += 1;
    } else if (n == 2 && (packed_bytes(i) & 0xFF) && (packed_bytes(i) & 0xFF00)) {
        // Two lanes that lie in different pairs, such as 1 and 2, split into two single lanes.
        c->free_vector += 1;
        c->pair_needs += 2;
    }
    return 1;
}

bool feeds_if_dest(const gpu_instr *w, const gpu_instr *r)
{
    return w && r && w->dest_reg != REG_NONE && instr_feeds(w, r, nullptr);
}

bool conflicts(const gpu_instr *a, const gpu_instr *b)
{
    return a && b && instr_conflict(a, b);
}

// Tells whether an item from the first half may cross to the second: it must not conflict with
// what shares its own half, and must be independent of everything in the other, since crossing
// changes its order against those.
bool first_half_ok(const gpu_instr *item, const instruction_word *w)
{
    if (conflicts(item, w->slot_s0) || conflicts(item, w->slot_v0))
        return false;
    for (const gpu_instr *x : {w->slot_v1, w->slot_s1, w->slot_lut})
        if (x && !instrs_independent(item, x))
            return false;
    return true;
}

// Lifted and split-off items are in no slot, so the slot tests miss them; this compares them with
// one another. `items` contains the item itself, which is skipped.
bool pieces_compatible(const gpu_instr *item, gpu_instr *const items[SPLIT_MAX], uint32_t n)
{
    for (uint32_t k = 0; k < n; ++k)
        if (items[k] && items[k] != item && instr_conflict(items[k], item))
            return false;
    return true;
}

uint32_t stage_of(uint32_t unit)
{
    return unit & FIRST_HALF_UNITS ? 1 : 0;
}

void put(instruction_word *w, gpu_instr *i, uint32_t unit)
{
    *word_slot_for_unit(w, unit) = i;
    i->units = unit;
    // Each word spans four positions, and its first half gets the higher one: in word 3 a
    // first-half unit gives 13 and a second-half unit gives 12.
    i->sched_pos = (int32_t)(stage_of(unit) + 4 * w->index);
    w->slot_mask |= unit;
}

// Takes an instruction out of its slot and widens its units from the one it held to all it could
// use. One that uses forwarding stays put, and null is returned. The caller must leave room in the
// record, as the count is not checked here.
gpu_instr *lift(split_record *rec, instruction_word *w, uint32_t unit)
{
    gpu_instr **slot = word_slot_for_unit(w, unit);
    gpu_instr *i = *slot;
    if (!i || instr_uses_forwarding(i))
        return nullptr;
    *slot = nullptr;
    w->slot_mask &= ~unit;
    rec->entries[rec->count++] = split_entry{i, nullptr, i->units, i->sched_pos};
    i->units = instr_unit_mask(i);
    return i;
}

void undo(split_record *rec, instruction_word *w)
{
    // Goes from the newest entry to the oldest.
    for (uint32_t k = rec->count; k-- > 0;) {
        split_entry &e = rec->entries[k];
        uint32_t units = e.moved->units;
        bool single = units && !(units & (units - 1));
        // An item still waiting has no slot to clear, even if a single unit is left to it.
        // Comparing the slot also matters because a scalar put back earlier in this loop may have
        // overwritten this item there; clearing the slot would then lose the scalar.
        if (single && *word_slot_for_unit(w, units) == e.moved) {
            *word_slot_for_unit(w, units) = nullptr;
            w->slot_mask &= ~units;
        }
        if (e.partner) {
            merge_split(e.partner, e.moved);
            e.partner->units = e.saved_units;
        } else {
            put(w, e.moved, e.saved_units);
            // put() derives a position from the unit, so the saved one must be written after it.
            e.moved->sched_pos = e.saved_pos;
        }
    }
    rec->count = 0;
}

// Step 2; true when the word was rebalanced.
int32_t redistribute(split_record *rec, instruction_word *w, bool *done)
{
    *done = false;
    balance_counters c = {};
    if (!classify_vector_slot(&c, w->slot_v0, false) || !classify_vector_slot(&c, w->slot_v1, true) ||
        !classify_vector_slot(&c, w->slot_lut, false))
        return 1;
    c.free_scalar += !w->slot_s0;
    c.free_scalar += !w->slot_s1;
    // For example, four lanes in v0, v1 empty, a port-class instruction in lut and one free scalar
    // give 1 <= 1 and 1 + 0 <= 1 + 1, so the word goes on. A refused word returns 1 with `done`
    // false, which lets the caller try pairing; 0 is kept for failed allocation.
    if (!(c.free_vector <= c.four_lane && c.free_vector + c.pair_needs <= c.four_lane + c.free_scalar))
        return 1;
    rec->count = 0;
    gpu_instr *items[SPLIT_MAX] = {};
    uint32_t n = 0;
    for (gpu_instr *src : {w->slot_lut, w->slot_v1})
        if (can_split(src)) {
            gpu_instr *copy = split_instruction(rec, src);
            if (!copy)
                return 0;
            items[n++] = copy;
        }
    if (w->slot_s1)
        if (gpu_instr *s1 = lift(rec, w, UNIT_S1))
            items[n++] = s1;
    // Items from the second half that fail the test may still move, but only among the units of
    // that half.
    for (uint32_t k = 0; k < n; ++k)
        if (!second_half_ok(w, items[k]) || !pieces_compatible(items[k], items, n))
            items[k]->units &= SECOND_HALF_UNITS;
    // Items from here on come from the first half and are tested the other way round.
    uint32_t first_group = n;
    if (can_split(w->slot_v0)) {
        gpu_instr *copy = split_instruction(rec, w->slot_v0);
        if (!copy)
            return 0;
        items[n++] = copy;
    }
    if (w->slot_s0)
        if (gpu_instr *s0 = lift(rec, w, UNIT_S0))
            items[n++] = s0;
    for (uint32_t k = first_group; k < n; ++k)
        if (!first_half_ok(items[k], w) || !pieces_compatible(items[k], items, n))
            items[k]->units &= FIRST_HALF_UNITS;
    // Scalar units are tried first, which leaves the vector units to items that can go nowhere
    // else.
    static const uint32_t order[] = {UNIT_S1, UNIT_S0, UNIT_V0, UNIT_LUT, UNIT_V1};
    bool pending[SPLIT_MAX] = {};
    for (uint32_t k = 0; k < n; ++k)
        pending[k] = true;
    for (uint32_t left = n; left > 0; --left) {
        int32_t pick = -1;
        // The item with the fewest candidate units goes first, before a more flexible one takes
        // its place; on a tie the earlier item wins. An item with no units left is picked at once
        // and ends the attempt through undo.
        for (uint32_t k = 0; k < n; ++k)
            if (pending[k] && (pick < 0 || bit_count(items[k]->units) < bit_count(items[pick]->units)))
                pick = (int32_t)k;
        gpu_instr *item = items[pick];
        uint32_t unit = 0;
        for (uint32_t u : order)
            if (!(w->slot_mask & u) && (item->units & u)) {
                unit = u;
                break;
            }
        if (!unit) {
            undo(rec, w);
            return 1;
        }
        put(w, item, unit);
        pending[pick] = false;
    }
    // Emptying the record makes the new placement final.
    rec->count = 0;
    *done = true;
    return 1;
}

bool pairing_ready(instruction_word *w)
{
    gpu_instr *v0 = w->slot_v0, *v1 = w->slot_v1;
    if (w->slot_s0 || w->slot_s1 || !v0 || !v1 || !split_opcode_allowed(v0->opcode) ||
        !split_opcode_allowed(v1->opcode))
        return false;
    for (const gpu_instr *i : {v0, v1})
        if (instr_writes_temp(i) || instr_uses_forwarding(i))
            return false;
    gpu_instr *lut = w->slot_lut;
    if (!lut) {
        w->slot_mask &= ~UNIT_LUT;
        return word_port_cost(w, 16, 2) == 0;
    }
    if (!instr_port_class(lut) || feeds_if_dest(v1, lut) || instr_touches_pipeline_reg(lut))
        return false;
    // The port cost is measured with the lut slot emptied, then the slot and its mask bit are
    // restored. Only if that cost is zero is the full word measured too, and both must be zero.
    w->slot_lut = nullptr;
    w->slot_mask &= ~UNIT_LUT;
    uint32_t cost = word_port_cost(w, 16, 2);
    w->slot_lut = lut;
    w->slot_mask |= UNIT_LUT;
    if (cost == 0)
        cost = word_port_cost(w, 16, 1);
    return cost == 0;
}

bool three_lanes(const gpu_instr *i)
{
    int32_t highest = -1;
    return i->op_size == SIZE_32 && used_lanes(i, &highest) == 3 && highest <= 4;
}

// Step 3; *added when a word went in front.
int32_t pair_third_lanes(split_record *rec, mem_pool *pool, ir_block *block, instruction_word *w, bool *added)
{
    if (!pairing_ready(w) || !three_lanes(w->slot_v0) || !three_lanes(w->slot_v1))
        return 1;
    rec->count = 0;
    gpu_instr *v0 = w->slot_v0, *v1 = w->slot_v1;
    gpu_instr *c0 = split_instruction(rec, v0);
    gpu_instr *c1 = c0 ? split_instruction(rec, v1) : nullptr;
    if (!c1)
        return 0;
    rec->count = 0;
    // The split-off pieces will run before v0 and v1. If one wrote a register that its other half
    // reads, as when an instruction overwrites its own source, that half would see the new value;
    // the pieces are then merged back and the word stays as it was.
    if (instr_conflict(c1, v0) || feeds_if_dest(c1, v1) || feeds_if_dest(c0, v0)) {
        merge_split(v0, c0);
        merge_split(v1, c1);
        return 1;
    }
    instruction_word *front = instruction_word_create(pool, WORD_KIND_ARITH, (uint32_t)-1, nullptr);
    if (!front)
        return 0;
    // The pieces carry copies of the original operands, which may read the word's constants, so
    // the new word needs the same ones.
    front->consts = w->consts;
    block_insert_word_after(front, w->prev, block);
    put(front, c0, UNIT_V0);
    put(front, c1, UNIT_V1);
    front->slot_mask = UNIT_V0 | UNIT_V1;
    *added = true;
    return 1;
}

} // namespace

// Mirror of first_half_ok for an item of the second half: independent of v0 and s0, and free of
// conflict with v1, s1 and lut.
int32_t second_half_ok(const instruction_word *w, const gpu_instr *item)
{
    for (const gpu_instr *x : {w->slot_v0, w->slot_s0})
        if (x && !instrs_independent(x, item))
            return 0;
    return !conflicts(item, w->slot_v1) && !conflicts(item, w->slot_s1) && !conflicts(item, w->slot_lut);
}

int32_t cg_pass_warping(codegen_context *context, ir_function *function, void *, int32_t *changed)
{
    *changed = 1;
    const ir_target *target = context->module->target;
    if (!target || !hw_has_feature(ir_target_hw_id(target), FEATURE_DUAL_ISSUE))
        return 1;
    split_record rec = {};
    rec.pool = context->pool;
    ir_cfg *cfg = function->cfg;
    bool added = false;
    for (uint32_t bi = cfg->layout_count; bi-- > 0;) {
        ir_block *b = cfg->layout[bi];
        cg_block_fields *bf = cg_block_of(b);
        bf->first_index = 1;
        for (instruction_word *w = bf->word_tail, *prev; w; w = prev) {
            // Taken before the word is changed, because pairing may insert a new word between
            // `prev` and `w`; the walk then passes over that word.
            prev = w->prev;
            if (w->kind != WORD_KIND_ARITH || word_port_class(w) != 0 || w->slot_branch)
                continue;
            bool done = false;
            if (!redistribute(&rec, w, &done))
                return 0;
            // Pairing is tried only on words that were not rebalanced.
            if (!done && !pair_third_lanes(&rec, context->pool, b, w, &added))
                return 0;
        }
    }
    // Inserted words disturb the numbering, which is redone once after all blocks.
    if (added)
        cfg_renumber_words(cfg);
    return 1;
}
