// Before register allocation: brings pairable load/store words next to
// each other and marks the pairs, so that allocation keeps their registers
// compatible; then notes which lanes of the special registers 32 and 33
// are live after every word.
#include <cstring>

#include "support/mem_pool.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_lanes.h"
#include "codegen/cg_late.h"
#include "codegen/emit.h"
#include "codegen/op_props.h"
#include "ir/ir.h"
#include "ir/ir_target.h"

namespace {

enum { OP_DISCARD = 772, SREG_A = 32, SREG_B = 33 };

uint32_t annot_reg(const node_annot *a)
{
    return (a->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT;
}

// Converts a lane map between component sizes; when both are equal, it is copied as it stands.
swizzle_mask map_in_size(const uint8_t map[16], uint32_t from, uint32_t to)
{
    swizzle_mask out;
    if (from == to)
        memcpy(out.lanes, map, 16);
    else
        ir_swizzle_convert(map, from, to, out.lanes);
    return out;
}

// Register lanes the instruction's value lands in, indexed by register lane.
swizzle_mask written_register_lanes(const gpu_instr *i, const node_annot *a)
{
    // The annotation's map leads from value lane to register lane, so it is inverted before
    // composing. If value lane 0 sits in register lane 2, the inverted map holds 0 at entry 2.
    swizzle_mask held = map_in_size(a->lane_map, ir_type_size_class(i->node->type), i->dest_size);
    swizzle_invert(&held);
    return swizzle_compose(i->dest_lanes, held);
}

// The fixed special register the instruction writes and its components.
bool fixed_write(const gpu_instr *i, int32_t *reg, uint32_t *components)
{
    // Only a value with a fixed register and at least one written lane counts. On false the
    // outputs are not set, so callers must test the result before using them.
    const node_annot *a = i->node ? node_annot_of(i->node) : nullptr;
    if (!a || !(a->flags & ANNOT_FIXED_REGISTER) || swizzle_is_empty(i->dest_lanes))
        return false;
    swizzle_mask m = written_register_lanes(i, a);
    swizzle_used_lanes_identity(&m, m);
    *reg = (int32_t)annot_reg(a);
    *components = lanes_component_mask(m.lanes, i->dest_size);
    return true;
}

// Compares the components the whole value occupies, without applying the operand's own swizzle. A
// read of one lane therefore counts as a read of all the value's lanes, which can refuse a move
// but not miss a conflict.
bool reads_fixed(const gpu_instr *i, int32_t reg, uint32_t components)
{
    for (const gpu_operand &op : i->operands) {
        if (!op.used || !op.value)
            continue;
        const node_annot *a = node_annot_of(op.value);
        if (!a || !(a->flags & ANNOT_FIXED_REGISTER) || (int32_t)annot_reg(a) != reg)
            continue;
        swizzle_mask m = map_in_size(a->lane_map, ir_type_size_class(op.value->type), (uint32_t)op.size);
        swizzle_invert(&m);
        swizzle_used_lanes_identity(&m, m);
        if (lanes_component_mask(m.lanes, (uint32_t)op.size) & components)
            return true;
    }
    return false;
}

// Two instructions conflict when both write a common component of one fixed register, or when
// either reads what the other writes. Writes to components 0b0011 and 0b1100 of the same register
// do not conflict. Swapping x and y gives the same answer.
int32_t sreg_write_conflict(const gpu_instr *x, const gpu_instr *y)
{
    int32_t rx = -1, ry = -1;
    uint32_t cx = 0, cy = 0;
    bool wx = fixed_write(x, &rx, &cx), wy = fixed_write(y, &ry, &cy);
    if (wx && wy && rx == ry && (cx & cy))
        return 1;
    if (wx && reads_fixed(y, rx, cx))
        return 1;
    return wy && reads_fixed(x, ry, cy) ? 1 : 0;
}

// Registers are not assigned yet at this stage, so a dependency is found by comparing the value
// node an operand reads with the node the writer produces.
bool reads_value_of(const gpu_instr *reader, const gpu_instr *writer)
{
    if (!writer->node)
        return false;
    for (const gpu_operand &op : reader->operands)
        if (op.used && op.value == writer->node)
            return true;
    return false;
}

// Asks whether `a` may sink below the word `w`. Each instruction of the word is tested as the
// later one, so none of them may depend on `a` or read its value.
int32_t may_pass_down_early(const instruction_word *w, const gpu_instr *a)
{
    gpu_instr **slots[9];
    uint32_t n = word_slots((instruction_word *)w, slots);
    for (uint32_t i = 0; i < n; ++i) {
        const gpu_instr *x = *slots[i];
        if (ordered_depends_on(x, a) || reads_value_of(x, a) || sreg_write_conflict(x, a))
            return 0;
    }
    return 1;
}

// The mirror case: `b` rises above `w`, so `b` is the one that must not depend on the word. A
// discard in the word also stops the move.
int32_t may_pass_up_early(const instruction_word *w, const gpu_instr *b)
{
    gpu_instr **slots[9];
    uint32_t n = word_slots((instruction_word *)w, slots);
    for (uint32_t i = 0; i < n; ++i) {
        const gpu_instr *x = *slots[i];
        if (ordered_depends_on(b, x) || reads_value_of(b, x) || sreg_write_conflict(x, b) ||
            x->opcode == OP_DISCARD)
            return 0;
    }
    return 1;
}

// Limits how far apart two words may be: 11 index steps for classes 2 and 3, and 6 for the rest.
// Indices 20 and 12 are 8 apart, which passes only for the larger limit. An instruction without a
// node or with a fixed register has no limit.
int32_t within_pair_distance(const instruction_word *w, const instruction_word *b_word)
{
    const gpu_instr *b = b_word->slot_ls1;
    const node_annot *a = b->node ? node_annot_of(b->node) : nullptr;
    if (!b->node || (a && (a->flags & ANNOT_FIXED_REGISTER)))
        return 1;
    uint32_t klass = ls_op_class(b);
    int64_t distance = (int64_t)w->index - (int64_t)b_word->index;
    return distance <= (klass == 2 || klass == 3 ? 11 : 6);
}

// The pair key depends on the word's position, so it is refreshed after the word has been inserted
// at its new place.
void move_after(pair_context *pc, instruction_word *w, instruction_word *after, ir_block *block)
{
    block_unlink_word(w, block);
    block_insert_word_after(w, after, block);
    pair_key_moved(pc, w);
}

// Lanes of registers 32 and 33 live after each word, bottom-up per block.
void note_live_special_lanes(ir_cfg *cfg)
{
    for (uint32_t bi = 0; bi < cfg->layout_count; ++bi) {
        cg_block_fields *bf = cfg->layout[bi] ? cg_block_of(cfg->layout[bi]) : nullptr;
        if (!bf)
            continue;
        // Each block starts from its end with nothing live, so no lane is carried from one block
        // into another.
        uint32_t live[2] = {0, 0};
        for (instruction_word *w = bf->word_tail; w; w = w->prev) {
            // The masks are taken before the word's own reads and writes are applied, so they
            // describe the state after the word. The walk tracks 8-bit lanes, while the word
            // stores 32-bit ones.
            uint16_t a = (uint16_t)lane_mask_resize(live[0], SIZE_8, SIZE_32);
            uint16_t b = (uint16_t)lane_mask_resize(live[1], SIZE_8, SIZE_32);
            w->held_temps[0] = a;
            w->held_temps[1] = b;
            // Packs both masks into one value, the second register in the upper half: masks 0x3
            // and 0x1 give 0x00010003.
            w->held_temps_initial = (uint32_t)a | ((uint32_t)b << 16);
            gpu_instr **slots[9];
            uint32_t n = word_slots(w, slots);
            for (uint32_t s = 0; s < n; ++s) {
                const gpu_instr *i = *slots[s];
                if (i->units == UNIT_BRANCH && (i->operands[0].sub_instr || i->operands[1].sub_instr ||
                                                i->operands[2].sub_instr || i->operands[3].sub_instr))
                    continue;
                const node_annot *an = i->node ? node_annot_of(i->node) : nullptr;
                // Going upwards, an instruction's writes end the life of lanes before its reads
                // start it. In the other order, an instruction that reads and writes the same lane
                // would lose its own read.
                if (an && !swizzle_is_empty(i->dest_lanes)) {
                    uint32_t reg = annot_reg(an);
                    if (reg == SREG_A || reg == SREG_B)
                        live[reg - SREG_A] &=
                            ~instr_lane_mask(i->dest_size, i->op_size, written_register_lanes(i, an));
                }
                for (const gpu_operand &op : i->operands) {
                    if (!op.used || !op.value)
                        continue;
                    const node_annot *va = node_annot_of(op.value);
                    if (!va || !(va->flags & ANNOT_FIXED_REGISTER))
                        continue;
                    uint32_t reg = annot_reg(va);
                    if (reg != SREG_A && reg != SREG_B)
                        continue;
                    swizzle_mask m =
                        map_in_size(va->lane_map, ir_type_size_class(op.value->type), (uint32_t)op.size);
                    swizzle_mask read = swizzle_compose(m, op.swizzle);
                    live[reg - SREG_A] |= ir_swizzle_lane_mask((uint32_t)op.size, read.lanes, 0);
                }
            }
        }
    }
}

} // namespace

// For each block, collects the candidate words, finds a partner for each in turn, moves the two
// together and marks them. The four callbacks set first decide which moves pair_context may make.
// Returns 0 when out of memory.
int32_t cg_pass_reorder(codegen_context *context, ir_function *function, void *, int32_t *changed)
{
    ir_cfg *cfg = function->cfg;
    late_scope scope;
    pair_context *pc = pair_context_open(&scope, context, cfg);
    if (!pc)
        return 0;
    pc->may_pass_down = may_pass_down_early;
    pc->may_pass_up = may_pass_up_early;
    pc->conflict = sreg_write_conflict;
    pc->within_distance = within_pair_distance;
    bool any = false;
    for (uint32_t bi = 0; bi < cfg->layout_count; ++bi) {
        ir_block *block = cfg->layout[bi];
        cg_block_fields *bf = block ? cg_block_of(block) : nullptr;
        if (!bf || !bf->word_tail)
            continue;
        // The end mark belongs to the last word, and a move may change which word that is. It is
        // taken off here and put back on the block once all moves are done.
        uint32_t ended = bf->word_tail->ends_block;
        bf->word_tail->ends_block = 0;
        pair_keys_assign(pc, block);
        pair_node *list = nullptr;
        // Walking from the tail and prepending leaves the list in program order.
        for (instruction_word *w = bf->word_tail; w; w = w->prev) {
            if (w->kind != WORD_KIND_LS || !ls_pair_candidate(pc->ir, pc->features, w))
                continue;
            pair_node *n = (pair_node *)pool_alloc(&scope.scratch, sizeof(pair_node));
            if (!n) {
                pool_release(&scope.scratch);
                return 0;
            }
            n->word = w;
            n->next = list;
            list = n;
        }
        pair_index_build(pc, list);
        for (pair_node *n = list; n && n->next; n = n->next) {
            pair_found found;
            if (!find_pair(pc, n, &found))
                continue;
            instruction_word *a = n->word, *b = found.second;
            // Words already adjacent are only marked. Otherwise the first word may have to sink to
            // the chosen spot before the second is put right behind it.
            if (a->next != b) {
                if (found.insert_after)
                    move_after(pc, a, found.insert_after, block);
                move_after(pc, b, a, block);
                any = true;
            }
            a->slot_ls1->pair_mark = 1;
            b->slot_ls1->pair_mark = 2;
        }
        block_mark_end(block, ended);
    }
    if (any)
        cfg_renumber_words(cfg);
    pool_release(&scope.scratch);
    // Runs after the last move, because the live lanes stored in each word hold only for the final
    // order.
    note_live_special_lanes(cfg);
    *changed = 1;
    return 1;
}
