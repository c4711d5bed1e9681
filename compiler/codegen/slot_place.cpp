// Word slot placement: putting an instruction into a unit of a word with
// its partner or sub-operations, and the questions whether it may go or
// leave there.
#include <cstring>

#include "codegen/cg_ir.h"
#include "codegen/cg_rmu.h"
#include "codegen/const_pack.h"
#include "codegen/op_props.h"
#include "codegen/sched.h"
#include "ir/ir.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"

namespace {

enum {
    OP_MOV_CALL = 64,
    OP_BRANCH = 770,
    OP_KILL = 772,
    OP_WRITEOUT = 775,
    FEATURE_SMALL_SCALAR = 2,
    MOD_SIGN_EXTEND = 12,
    MOD_ZERO_EXTEND = 13,
    DEST_EXTENDED = 14,
    FORMAT_SCALAR_16 = 11,
};

// Pairs of unit and stage. The branch entry must stay first, because arith_slot_entry_for_unit
// returns it by index.
const word_unit_slot ARITH_SLOTS[] = {{UNIT_BRANCH, 0}, {UNIT_LUT, 0}, {UNIT_S1, 0},
                                      {UNIT_V1, 0},     {UNIT_S0, 1},  {UNIT_V0, 1}};
// Indexed by operand number: the sub-instruction in operand i of a branch-unit instruction goes to
// entry i. The stages agree with ARITH_SLOTS.
const word_unit_slot SUB_SLOTS[4] = {{UNIT_S1, 0}, {UNIT_S0, 1}, {UNIT_V0, 1}, {UNIT_V1, 0}};

bool is_scalar_unit(uint32_t u)
{
    return u == UNIT_S0 || u == UNIT_S1;
}

// Both possible answers are stage 1 units, which matches the stage + 1 that word_place_instr gives
// the partner.
uint32_t partner_unit(const gpu_instr *instr)
{
    return instr->opcode == 193 || instr->opcode == 197 ? UNIT_S0 : UNIT_V0;
}

// Ask instr_is_dual_unit first: operand 2 of a branch-unit instruction can hold a sub-instruction
// too, and that one is no partner.
gpu_instr *partner_of(const gpu_instr *instr)
{
    return instr->operands[2].sub_instr;
}

int32_t constants_test(const_block *block, const gpu_instr *instr, uint32_t unit)
{
    if (instr->word_kind != WORD_KIND_ARITH)
        return 1;
    return constants_fit(block, instr, is_scalar_unit(unit) ? 0 : 1, cg_read_constant);
}

// Kind 2, a register, leaves both pointers null. Modifier and the other fields keep what the
// operand had, so this is meant for a copy of the instruction.
void put_alt_operand(gpu_operand *op, const sched_alt_form::operand &from)
{
    op->reg = from.reg;
    op->size = from.size;
    op->swizzle = from.swizzle;
    op->value = from.kind == 1 ? from.node : nullptr;
    op->const_node = from.kind == 0 ? from.node : nullptr;
}

} // namespace

int32_t word_put_instr(instruction_word *word, gpu_instr *instr, uint32_t unit, uint32_t stage, int32_t pack)
{
    // A 16-bit operation of this format runs in a scalar unit as a 32-bit one, with its operands
    // widened by sign or zero to match its signedness. This changes the instruction itself and
    // replaces the modifiers of its used operands; with op_size now 32, a second placement does
    // not do it again.
    if (is_scalar_unit(unit) && instr->op_size == SIZE_16) {
        op_format f = op_format_of(instr->opcode, instr->op_size);
        if (f.format == FORMAT_SCALAR_16 && f.dest_caps == FORMAT_SCALAR_16) {
            uint32_t mod = op_is_unsigned(instr) ? MOD_ZERO_EXTEND : MOD_SIGN_EXTEND;
            for (gpu_operand &op : instr->operands)
                if (op.used)
                    op.modifier = mod;
            instr->op_size = SIZE_32;
            instr->dest_mods = DEST_EXTENDED;
        }
    }
    *word_slot_for_unit(word, unit) = instr;
    // From here on units names the one unit taken, which word_place_instr relies on when it
    // compares it with UNIT_BRANCH.
    instr->units = unit;
    // Four positions per word: stage 1 of word 3 is 13.
    instr->sched_pos = (int32_t)(stage + 4 * word->index);
    word->slot_mask |= unit;
    // Without packing the result is the position, which is 0 for stage 0 of word 0, so it serves
    // as a success flag only when pack is set.
    if (!pack)
        return instr->sched_pos;
    // When packing fails the slot, the mask and the instruction have already been changed, so ask
    // instr_fits_unit beforehand.
    if (instr->word_kind == WORD_KIND_ARITH &&
        !pack_instr_constants(&word->consts, instr, is_scalar_unit(unit) ? 0 : 1, cg_read_constant))
        return 0;
    return 1;
}

int32_t word_place_instr(instruction_word *word, gpu_instr *instr, word_unit_slot slot, int32_t pack,
                         int32_t partner)
{
    int32_t r = word_put_instr(word, instr, slot.unit, slot.stage, pack);
    // The lead sits at stage 0 and its partner one stage later: a lead at position 8 puts the
    // partner at 9.
    if (partner && instr_is_dual_unit(instr) && partner_of(instr))
        r = word_put_instr(word, partner_of(instr), partner_unit(instr), slot.stage + 1, pack);
    if (instr->units == UNIT_BRANCH)
        for (uint32_t i = 0; i < 4; ++i)
            if (gpu_instr *sub = instr->operands[i].sub_instr)
                r = word_put_instr(word, sub, SUB_SLOTS[i].unit, SUB_SLOTS[i].stage, pack);
    return r;
}

const word_unit_slot *arith_slot_entry_for_unit(uint32_t unit)
{
    if (unit == UNIT_BRANCH)
        return &ARITH_SLOTS[0];
    for (const word_unit_slot &s : ARITH_SLOTS)
        if (s.unit == unit)
            return &s;
    // Null for a unit outside the arithmetic table; word_replace_in_unit then places nothing.
    return nullptr;
}

void word_replace_in_unit(instruction_word *word, gpu_instr *instr, uint32_t unit, uint32_t units_to_clear)
{
    // The bits are cleared before placing, since placing sets the bits of the units taken again.
    // Constants are not packed here, so the word's constant block stays as it is.
    word->slot_mask &= ~units_to_clear;
    const word_unit_slot *slot = arith_slot_entry_for_unit(unit);
    if (slot)
        word_place_instr(word, instr, *slot, 0, 1);
}

int32_t word_v1_reserved(const instruction_word *word)
{
    // A kill that keeps lanes (its arguments not both zero) and always
    // fires takes the lanes to keep from whatever V1 computes: the field
    // says nothing of whether V1 is its input. With the condition folded
    // to a constant there is no input, and an instruction there would
    // decide which samples survive.
    const gpu_instr *b = word->slot_branch;
    // Operand 3's sub-instruction is the one SUB_SLOTS sends to V1. When it is there, V1 holds the
    // kill's own input and nothing needs reserving.
    return b && b->opcode == OP_KILL && b->branch_truth == 0xFFFF && (b->kill_args[0] || b->kill_args[1]) &&
           !b->operands[3].sub_instr;
}

int32_t instr_fits_unit(const ptr_map *alt_forms, const instruction_word *word, gpu_instr *instr, uint32_t unit,
                        const_block *block, const ir_target *target)
{
    if (!(instr->units & unit) || (word->slot_mask & unit) || (unit == UNIT_V1 && word_v1_reserved(word)))
        return 0;
    void *found = nullptr;
    // The cast holds because the scheduler's record begins with its sched_alt_form.
    sched_alt_form *alt = alt_forms && ptr_map_find(alt_forms, instr, &found) ? (sched_alt_form *)found : nullptr;
    if (alt) {
        // Works on copies, as the form is settled only once the slot is known. In a unit that runs
        // the other form the constants of that form must fit: a multiply by 8 that would become a
        // shift needs 3 in the block, not 8.
        gpu_instr trial = *instr;
        trial.opcode = alt->pseudo;
        uint32_t special = instr_unit_mask_special(&trial);
        if (special & unit) {
            gpu_instr other = *instr;
            put_alt_operand(&other.operands[1], alt->other);
            other.opcode = alt->pseudo;
            return constants_test(block, &other, unit);
        }
    }
    if (!constants_test(block, instr, unit))
        return 0;
    // The partner must fit in its own fixed unit, tested against the same constant block.
    if (instr_is_dual_unit(instr) && partner_of(instr))
        return instr_fits_unit(alt_forms, word, partner_of(instr), partner_unit(instr), block, target);
    // Every sub-instruction must fit as well. They are not marked in slot_mask during the test,
    // but their four units differ, so no two ask for the same one.
    if (instr->units == UNIT_BRANCH || (instr->units & UNIT_BRANCH && unit == UNIT_BRANCH))
        for (uint32_t i = 0; i < 4; ++i)
            if (gpu_instr *sub = instr->operands[i].sub_instr)
                if (!instr_fits_unit(alt_forms, word, sub, SUB_SLOTS[i].unit, block, target))
                    return 0;
    return 1;
}

int32_t instr_fits_unit_in_word(const ptr_map *alt_forms, const instruction_word *word, gpu_instr *instr,
                                uint32_t unit, const ir_target *target)
{
    if (!(instr->units & unit) || (word->slot_mask & unit))
        return 0;
    // The test takes a writable block; the copy keeps the word's own constants as they are,
    // whatever the test writes.
    const_block copy = word->consts;
    return instr_fits_unit(alt_forms, word, instr, unit, &copy, target);
}

int32_t instr_may_move_to_unit(const instruction_word *word, const gpu_instr *instr, uint32_t unit,
                               const ir_target *target)
{
    uint32_t hw = ir_target_hw_id(target);
    // A partner chain is short; the bound only guards a damaged chain.
    for (uint32_t step = 0; instr && step < 8; ++step) {
        // A placed instruction has units cut down to its present unit, so the mask of its opcode
        // is asked too. Constants are not tested here.
        if (!(instr->units & unit) && !(instr_unit_mask(instr) & unit))
            return 0;
        if ((word->slot_mask & unit) || (unit == UNIT_V1 && word_v1_reserved(word)))
            return 0;
        const gpu_operand &o = instr->operands[0];
        if (instr->opcode == OP_MOV_CALL && o.used && o.reg == REG_CALL_SOURCE &&
            hw_has_feature(hw, FEATURE_SMALL_SCALAR))
            return 0;
        if (!instr_is_dual_unit(instr) || !partner_of(instr))
            return 1;
        // Goes on with the partner in its own unit; the move is allowed only when the last of the
        // chain passes.
        unit = partner_unit(instr);
        instr = partner_of(instr);
    }
    return 0;
}

int32_t instr_may_leave_slot(const instruction_word *word, const gpu_instr *instr, uint32_t hw_id)
{
    const gpu_instr *branch = word->slot_branch;
    if (branch && instr->dest_reg == REG_FORWARD)
        return 0;
    const gpu_instr *owner = word->slot_v1 ? word->slot_v1 : word->slot_s1;
    // A partner may not leave while its lead stays in the word.
    if (owner && instr_is_dual_unit(owner) && partner_of(owner) == instr)
        return 0;
    if (branch && word->slot_v1 == instr) {
        if (branch->opcode == OP_WRITEOUT && hw_has_feature(hw_id, FEATURE_SMALL_SCALAR))
            return 0;
        if (branch->opcode == OP_BRANCH)
            return branch->sub_kind != 2;
    }
    return 1;
}

int32_t instrs_independent(const gpu_instr *a, const gpu_instr *b)
{
    // Overlapping destinations count as dependence even if neither reads the other, since swapping
    // the two would change which write lasts.
    return !instr_dest_overlap(a, b) && !instr_feeds(a, b, nullptr);
}

void block_output_bindings_by_kind(const ir_block *block, output_binding_pick *colour, output_binding_pick *kind_1a,
                                   output_binding_pick *kind_1b, output_binding_pick *kind_1c)
{
    output_binding_pick *all[4] = {colour, kind_1a, kind_1b, kind_1c};
    // A caller may pass null for a pick it does not want. The others are cleared first, so a
    // missing binding reads as a null node.
    for (output_binding_pick *p : all)
        if (p) {
            p->node = nullptr;
            p->lanes = nullptr;
        }
    // Later bindings overwrite earlier ones of the same pick. At location 1 a first lane of 0 or 1
    // goes to kind_1a, 2 to kind_1b and 3 to kind_1c; anything higher is passed over, as are other
    // locations.
    for (const ir_output_binding *o = block->outputs; o; o = o->next) {
        output_binding_pick *p = nullptr;
        if (o->location == 0)
            p = colour;
        else if (o->location == 1)
            p = o->lanes[0] <= 1 ? kind_1a : o->lanes[0] == 2 ? kind_1b : o->lanes[0] == 3 ? kind_1c : nullptr;
        if (p) {
            p->node = o->node;
            // Points at the binding's own lanes, so the pick is good only as long as they are.
            p->lanes = o->lanes;
        }
    }
}

int32_t rmu_drop_constant_operands(rmu_state *rmu)
{
    if (!rmu)
        return 1;
    // Removal during a walk would disturb the iterator: collect first.
    ptr_map_iter it;
    ptr_map_iter_init(&it, &rmu->operand_ranges);
    void *range = nullptr;
    // Each pass finds one matching key, removes it and starts a new walk, so three matches take
    // four walks. The keys are operand addresses and are read through, so those operands must
    // still exist.
    for (;;) {
        const void *key = nullptr;
        for (key = ptr_map_iter_next(&it, &range); key; key = ptr_map_iter_next(&it, &range)) {
            const gpu_operand *op = (const gpu_operand *)key;
            if (op->const_node && !op->value)
                break;
        }
        // A null key means the walk ran to its end without a match, so nothing is left to drop.
        if (!key)
            return 1;
        ptr_map_remove(&rmu->operand_ranges, key);
        ptr_map_iter_init(&it, &rmu->operand_ranges);
    }
}
