/*
 * Creates instructions and instruction words and answers the questions other passes ask about
 * them: which slots are filled, which registers and bytes an instruction touches, and where a new
 * one could go. A word's kind decides which of its slots count, so the slot helpers branch on it
 * first. Dependence tests build on one another: lane masks give the written and read bytes, and
 * overlap and feeding are intersections of those masks on a shared register. Apart from creation
 * and the removal of nop moves, the functions leave their words and instructions unchanged.
 */
#include "codegen/cg_instr.h"

#include <cstring>

#include "support/mem_pool.h"
#include "codegen/cg_lanes.h"
#include "ir/ir.h"

// Returns null if the pool has no memory. Registers start as REG_NONE and lanes as unused, so a
// new instruction neither writes nor feeds anything until it is filled in. Fields not set here
// keep what pool_alloc gave them.
gpu_instr *gpu_instr_create(mem_pool *pool, uint32_t units, int32_t opcode, int32_t sched_pos)
{
    gpu_instr *instr = (gpu_instr *)pool_alloc(pool, sizeof(gpu_instr));
    if (!instr)
        return nullptr;
    instr->units = units;
    instr->opcode = opcode;
    instr->sched_pos = sched_pos;
    instr->dest_reg = REG_NONE;
    swizzle_fill_unused(&instr->dest_lanes);
    for (gpu_operand &op : instr->operands) {
        op.reg = REG_NONE;
        swizzle_fill_unused(&op.swizzle);
        op.index_scale = 1;
    }
    return instr;
}

// No unit and opcode -1, which matches none of the opcode tests, until the caller fills them in.
gpu_instr *gpu_instr_new_empty(mem_pool *pool)
{
    return gpu_instr_create(pool, 0, -1, 0);
}

instruction_word *instruction_word_create(mem_pool *pool, uint32_t kind, uint32_t index,
                                          const instruction_word *initial_temps)
{
    instruction_word *word = (instruction_word *)pool_alloc(pool, sizeof(instruction_word));
    if (!word)
        return nullptr;
    word->kind = kind;
    word->index = index;
    // The value -1 keeps a place not yet known apart from offset 0.
    word->stream_offset = -1;
    word->branch_field_word = -1;
    word->branch_field_bit = -1;
    if (initial_temps) {
        word->held_temps[0] = initial_temps->held_temps[0];
        word->held_temps[1] = initial_temps->held_temps[1];
        word->held_temps_initial = initial_temps->held_temps_initial;
    }
    return word;
}

namespace {

// Hands out the addresses of the filled slots, packed without gaps, so a caller can replace or
// clear an instruction in the word through them.
uint32_t collect(gpu_instr **const *slots, uint32_t n, gpu_instr **out[9])
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < n; ++i)
        if (*slots[i])
            out[count++] = slots[i];
    return count;
}

} // namespace

uint32_t word_slots(instruction_word *word, gpu_instr **out[9])
{
    if (word->kind == WORD_KIND_ARITH) {
        gpu_instr **const slots[6] = {&word->slot_v0, &word->slot_s0, &word->slot_v1,
                                      &word->slot_s1, &word->slot_lut, &word->slot_branch};
        return collect(slots, 6, out);
    }
    gpu_instr **const slots[3] = {&word->slot_ls0, &word->slot_ls1, &word->slot_tex};
    return collect(slots, 3, out);
}

// Group 1 is the V0 and S0 half, and other group numbers give the rest. A word that is not
// arithmetic answers only for the rest, so visiting both groups meets each instruction once.
uint32_t word_slot_group(instruction_word *word, gpu_instr **out[9], uint32_t group)
{
    if (word->kind == WORD_KIND_ARITH) {
        if (group == 1) {
            gpu_instr **const slots[2] = {&word->slot_v0, &word->slot_s0};
            return collect(slots, 2, out);
        }
        gpu_instr **const slots[4] = {&word->slot_v1, &word->slot_s1, &word->slot_lut, &word->slot_branch};
        return collect(slots, 4, out);
    }
    if (group == 1)
        return 0;
    gpu_instr **const slots[3] = {&word->slot_ls0, &word->slot_ls1, &word->slot_tex};
    return collect(slots, 3, out);
}

// Never returns null. UNIT must be a single unit bit: a combined mask or an unknown value matches
// no case and gives the branch slot.
gpu_instr **word_slot_for_unit(instruction_word *word, uint32_t unit)
{
    switch (unit) {
    case UNIT_TEX:
        return &word->slot_tex;
    case UNIT_LS0:
        return &word->slot_ls0;
    case UNIT_LS1:
        return &word->slot_ls1;
    case UNIT_V0:
        return &word->slot_v0;
    case UNIT_S1:
        return &word->slot_s1;
    case UNIT_V1:
        return &word->slot_v1;
    case UNIT_S0:
        return &word->slot_s0;
    case UNIT_LUT:
        return &word->slot_lut;
    default:
        return &word->slot_branch;
    }
}

// Looks at the slots that belong to the word's kind, not at slot_mask or the end mark, so an empty
// word may still carry ends_block. A word of another kind counts as empty.
int32_t word_is_empty(const instruction_word *word)
{
    if (word->kind == WORD_KIND_ARITH)
        return !word->slot_v0 && !word->slot_s0 && !word->slot_v1 && !word->slot_s1 && !word->slot_lut &&
               !word->slot_branch;
    if (word->kind == WORD_KIND_LS)
        return !word->slot_ls0 && !word->slot_ls1;
    if (word->kind == WORD_KIND_TEX)
        return !word->slot_tex;
    return 1;
}

// A word without a branch counts as plain too.
int32_t word_branch_is_plain(const instruction_word *word)
{
    const gpu_instr *b = word->slot_branch;
    return !b || (b->opcode == 770 && b->branch_truth == 0xFFFF);
}

int32_t instr_uses_forwarding(const gpu_instr *instr)
{
    if (instr->dest_reg == REG_FORWARD)
        return 1;
    for (const gpu_operand &op : instr->operands)
        if (op.used && op.reg == REG_FORWARD)
            return 1;
    return 0;
}

int32_t instr_touches_pipeline_reg(const gpu_instr *instr)
{
    if (instr->dest_reg == REG_PIPELINE_0 || instr->dest_reg == REG_PIPELINE_1)
        return 1;
    for (const gpu_operand &op : instr->operands)
        if (op.used && (op.reg == REG_PIPELINE_0 || op.reg == REG_PIPELINE_1))
            return 1;
    return 0;
}

int32_t instr_writes_temp(const gpu_instr *instr)
{
    return instr->dest_reg >= REG_TEMP_FIRST && instr->dest_reg <= REG_TEMP_LAST;
}

int32_t is_const_block_reg(int32_t reg)
{
    return reg == REG_CONST_BLOCK;
}

// The pair form is used only when both sizes are 0; in other cases the mask follows dest_size.
uint32_t instr_lane_mask(uint32_t dest_size, uint32_t op_size, swizzle_mask swizzle)
{
    if (dest_size != 0 || op_size != 0)
        return lanes_byte_mask_packed(dest_size, swizzle);
    return lanes_byte_mask_pairs(0, swizzle);
}

uint32_t instr_dest_lanes(const gpu_instr *instr)
{
    uint32_t lanes = instr_lane_mask(instr->dest_size, instr->op_size, instr->dest_lanes);
    // The load/store unit writes its destination in whole 32-bit words: a
    // narrow load also wipes the other half of each word it names.
    if (instr->word_kind == WORD_KIND_LS)
        for (uint32_t g = 0; g < 4; ++g)
            if (lanes & (0xFu << (4 * g)))
                lanes |= 0xFu << (4 * g);
    return lanes;
}

// Writing the same register is not enough: masks 0x00FF and 0xFF00 share no byte and do not
// overlap. Null on either side gives 0.
int32_t instr_dest_overlap(const gpu_instr *a, const gpu_instr *b)
{
    return a && b && a->dest_reg != REG_NONE && a->dest_reg == b->dest_reg &&
           (instr_dest_lanes(a) & instr_dest_lanes(b)) != 0;
}

uint32_t instr_operand_read_lanes(const gpu_instr *reader, const gpu_operand &op)
{
    // A result narrower than its operands keeps their lanes at its own
    // positions, past the operand's lane count when it lands in the
    // upper half (the encoder folds them down): those are read too.
    return reader->dest_size < (uint32_t)op.size ? ir_swizzle_lane_mask((uint32_t)op.size, op.swizzle.lanes, 1)
                                                 : lanes_byte_mask_read((uint32_t)op.size, op.swizzle);
}

// Adds up the written bytes over the operands that read the register. If WRITER has no
// destination, *out_lanes is left untouched, so a caller must not read it without setting it
// first.
int32_t instr_feeds(const gpu_instr *writer, const gpu_instr *reader, uint32_t *out_lanes)
{
    if (writer->dest_reg == REG_NONE)
        return 0;
    // Most pairs share no register: the written lanes only once one does.
    uint32_t written = 0;
    bool have_written = false;
    uint32_t found = 0;
    for (const gpu_operand &op : reader->operands)
        if (op.used && op.reg == writer->dest_reg) {
            if (!have_written) {
                written = instr_dest_lanes(writer);
                have_written = true;
            }
            found |= instr_operand_read_lanes(reader, op) & written;
        }
    if (out_lanes)
        *out_lanes = found;
    return found != 0;
}

// True if swapping the two could change a result: both write a common byte, or either reads what
// the other writes. Unlike instr_dest_overlap, this needs both pointers to be non-null.
int32_t instr_conflict(const gpu_instr *a, const gpu_instr *b)
{
    return instr_dest_overlap(a, b) || instr_feeds(a, b, nullptr) || instr_feeds(b, a, nullptr);
}

uint32_t instr_dest_bytes(const gpu_instr *instr)
{
    return (uint32_t)(lanes_highest_used(instr->dest_lanes) + 1) << instr->op_size;
}

// Measures up to the highest lane number, not the count of lanes. Lanes 2 and 3 with op_size 1
// give (3 + 1) << 1 = 8, though only two are used. With no used lane, top stays -1 and the result
// is 0.
uint32_t instr_lane_span(const gpu_instr *instr)
{
    int32_t top = -1;
    for (uint8_t v : instr->dest_lanes.lanes)
        if (lane_used(v) && v > top)
            top = v;
    return (uint32_t)(top + 1) << instr->op_size;
}

// Ten steps per word leave room for positions inside it. In word 7, units in 0xB0 give 72, those
// in 0x48 give 74, and others 70. The first test wins if a mask meets both.
int32_t word_unit_position(const instruction_word *word, const gpu_instr *instr)
{
    int32_t base = (int32_t)word->index * 10;
    if (instr->units & 0xB0)
        return base + 2;
    if (instr->units & 0x48)
        return base + 4;
    return base;
}

namespace {

// The move must copy a register onto itself with equal size and lanes and no destination modifier.
// Source modifier bit 8 is ignored, while another modifier bit makes it a real operation.
int32_t is_nop_move(const gpu_instr *m)
{
    if (m->opcode != 123 && m->opcode != 48)
        return 0;
    const gpu_operand &src = m->operands[1];
    if (!src.used || m->dest_reg < 0 || src.reg != m->dest_reg || m->dest_mods != 0)
        return 0;
    if ((uint32_t)src.size != m->dest_size || !swizzle_equal(src.swizzle, m->dest_lanes))
        return 0;
    return (src.modifier & ~8u) == 0;
}

} // namespace

void word_drop_nop_moves(instruction_word *word)
{
    // Words with a branch or the end mark are left as they are, even if they hold such moves.
    if (word->kind != WORD_KIND_ARITH || word->slot_branch || word->ends_block)
        return;
    static const uint32_t units[5] = {UNIT_V0, UNIT_S0, UNIT_V1, UNIT_S1, UNIT_LUT};
    for (uint32_t unit : units) {
        gpu_instr **slot = word_slot_for_unit(word, unit);
        if (*slot && is_nop_move(*slot)) {
            *slot = nullptr;
            word->slot_mask &= ~unit;
        }
    }
}

// Units are tried in table order and the first that fits wins, so an arithmetic word offers S0 and
// V0 last. The result points into a static table and must not be freed; null means no unit fits.
const word_unit_slot *word_free_unit_between(void *state, word_unit_fit_fn fits, const instruction_word *word,
                                             const gpu_instr *instr, int64_t latest, int64_t earliest)
{
    static const word_unit_slot arith[] = {{UNIT_BRANCH, 0}, {UNIT_LUT, 0}, {UNIT_S1, 0},
                                           {UNIT_V1, 0},     {UNIT_S0, 1},  {UNIT_V0, 1}};
    static const word_unit_slot ls[] = {{UNIT_LS1, 0}};
    static const word_unit_slot tex[] = {{UNIT_TEX, 0}};
    const word_unit_slot *list = nullptr;
    uint32_t count = 0;
    switch (word->kind) {
    case WORD_KIND_ARITH:
        list = arith;
        count = 6;
        break;
    case WORD_KIND_LS:
        list = ls;
        count = 1;
        break;
    case WORD_KIND_TEX:
        list = tex;
        count = 1;
        break;
    default:
        return nullptr;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (word->slot_mask & list[i].unit)
            continue;
        // In word 5, a stage 0 unit has e = 50 and needs latest >= 52 and earliest <= 51; stage 1
        // has e = 52 and needs 54 and 53. A window from 50 to 52 thus admits stage 0 only.
        int64_t e = (int64_t)word->index * 10 + 2 * (int64_t)list[i].stage;
        if (latest >= e + 2 && e + 1 >= earliest && fits(state, word, instr, list[i].unit))
            return &list[i];
    }
    return nullptr;
}
