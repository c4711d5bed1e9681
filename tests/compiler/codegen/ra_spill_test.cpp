// Spilling in register allocation: generated functions with more values
// live together than the budget holds are allocated with stack stores,
// stack loads and recomputations, and a value-flow check simulates the
// final words with every register byte and every stack byte as storage.
#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "support/compiler_options.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "codegen/cg_rmu.h"
#include "codegen/isel.h"
#include "codegen/ra_alloc.h"
#include "codegen/ra_spill.h"
#include "codegen/reg_class.h"
#include "codegen/sched.h"
#include "codegen/ra_events.h"
#include "codegen/ra_occupancy.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "ir/shader_statistics.h"
#include "support/word_stream.h"
#include "core_fixture.h"
#include "core_list.h"
#include "stream_decoder.h"

namespace {

// Four 32-bit lanes make 16 bytes. Buffer offsets therefore step by 16 per vector throughout the
// tests, so neighbouring loads and stores don't overlap.
const ir_type VEC4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4);

// Fixture for whole-function spilling tests. allocate() runs the code generator up to allocation
// and passes observe() along, which records which value each instruction defines and reads.
// check_value_flow() then runs the final words on simulated registers and stack and compares what
// it finds with that record. check_slots() comes last, because it looks up each surviving spill
// store in stored_by, which the flow walk fills.
struct Spill : vornoc_test::CoreFixture, testing::WithParamInterface<uint32_t> {

    // One instruction as the observer saw it: the value it defines (with
    // the value lanes written) and the values its operands read.
    struct read {
        // The value and its components are taken when the words are observed, so they say what the
        // operand is meant to read. The operand pointer leads into the instruction itself and so
        // shows the register and swizzle in force when the check runs. Comparing the two is what
        // tests the rewriting.
        const ir_node *value;
        swizzle_mask comps;
        const gpu_operand *operand;
    };
    struct step {
        const gpu_instr *instr;
        const ir_node *def;
        swizzle_mask def_lanes;
        std::vector<read> reads;
        int32_t reg_of_def;
    };
    struct seen {
        // A word runs as two groups. Results of the first group are visible to reads of the
        // second, while units inside one group don't see each other's results. The simulation
        // depends on this split.
        std::vector<step> early, late;     // per word, in the order the units read and write
    };
    std::vector<seen> words;
    // Where a value was placed: its register, and for each of its 16 possible lanes the register
    // component that holds it. An entry of 16 or more means the lane has no place.
    std::map<const ir_node *, std::pair<int32_t, std::vector<uint8_t>>> placed;     // register and lane map
    // Filled by check_value_flow() from the bytes a store really reads, not from an annotation.
    // check_slots() uses at() on it, so a surviving spill store that the walk didn't reach throws
    // there instead of passing unnoticed.
    std::map<const gpu_instr *, const ir_node *> stored_by;                       // spill store -> value
    uint32_t copies_run = 0;     // register copies made by the clean-up

    uint32_t stage = IR_STAGE_VERTEX;

    // Tests that build several functions call TearDown() and SetUp() themselves between rounds, so
    // this must leave a fresh function and core configuration each time. What observe() recorded
    // stays in the members until the next allocation clears it.
    void SetUp() override
    {
        IrFixture::SetUp();
        use_core(GetParam(), stage, 4096);
    }

    // Values a PHI joins carry one value along the walk of the words in
    // layout order (which takes no back edge): a PHI, its inputs and copies
    // count as one.
    std::map<const ir_node *, const ir_node *> joined;

    // Reload nodes and identities hold the value of their first operand, so following that operand
    // leads to the value that was first computed. A null input comes back as null.
    static const ir_node *through_copies(const ir_node *v)
    {
        while (v && (v->opcode == IR_OP_SPILL || v->opcode == IR_OP_IDENTITY))
            v = ir_node_operand(v, 0);
        return v;
    }

    // Gives the one node that stands for a value in the simulation. Two cells hold the same value
    // exactly when their origins are equal.
    const ir_node *origin(const ir_node *v) const
    {
        v = through_copies(v);
        // Entries can chain. If PHI p takes a, and PHI q takes p, then a leads to p and p to q,
        // and the walk must go on to q. It ends because join_phis() links a node that has no entry
        // yet to a different one that has none either, which can't close a cycle.
        for (auto it = joined.find(v); it != joined.end(); it = joined.find(v))
            v = it->second;
        return v;
    }

    void join_phis()
    {
        joined.clear();
        for (ir_block *bl = ir_function_first_block(f); bl; bl = ir_block_next(bl))
            for (ir_node_list *l = bl->phis; l; l = l->next) {
                // The root must be resolved before the inputs are linked to it. A PHI that already
                // feeds an earlier PHI has an entry by now, and linking to the PHI itself would
                // still work only through that chain.
                const ir_node *root = origin(l->node);
                for (ir_edge *e = l->node->operands; e; e = e->next_in) {
                    // An input that already resolves to the root is skipped. This covers a PHI
                    // that feeds itself round a loop. Without the test it would be entered as its
                    // own parent and origin() would not return.
                    const ir_node *x = origin((const ir_node *)e->source);
                    if (x && x != root)
                        joined[x] = root;
                }
            }
    }

    // Fills in the lane mask, kept in flag bits 1 to 16, for nodes that have none. A four-lane
    // type gives (1 << 4) - 1 = 0xF, shifted by one to 0x1E. A mask that is already set is kept,
    // so a node with fewer live lanes stays that way.
    void mark_lanes()
    {
        for (ir_block *bl = ir_function_first_block(f); bl; bl = ir_block_next(bl))
            for (ir_node *n = bl->first; n; n = n->next)
                if (!((n->flags >> 1) & 0xFFFF))
                    n->flags |= ((1u << ir_type_lanes(n->type)) - 1) << 1;
    }

    static void observe_for(ir_function *function, void *user)
    {
        observe(function, user);
    }

    static void observe(ir_function *function, void *user)
    {
        Spill *t = (Spill *)user;
        // Starting from empty means the last call during an allocation decides what is recorded,
        // so nothing from an earlier attempt or an earlier function is left over.
        t->words.clear();
        t->placed.clear();
        // Records the place of a value once, on first sight. A value without an annotation gets no
        // entry. bytes() then returns nothing for it, and its lanes are passed over instead of
        // being reported as wrong.
        auto note_value = [&](const ir_node *v) {
            if (!v || t->placed.count(v))
                return;
            const node_annot *a = node_annot_of(v);
            if (!a)
                return;
            int32_t reg = (int32_t)((a->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT);
            t->placed[v] = {reg, std::vector<uint8_t>(a->lane_map, a->lane_map + 16)};
        };
        // At this point an operand that reads an allocated value still has no register, which is
        // how it is told apart from constants and from operands with fixed registers. The
        // reference in the loop matters: the address stored has to be that of the instruction's
        // own operand, not of a copy.
        auto take = [&](gpu_instr *i) {
            step s = {i, i->node, i->dest_lanes, {}, -1};
            note_value(i->node);
            for (const gpu_operand &op : i->operands)
                if (op.used && op.value && op.reg == REG_NONE && !op.const_node) {
                    s.reads.push_back({op.value, op.swizzle, &op});
                    note_value(op.value);
                }
            return s;
        };
        for (ir_block *bl = ir_function_first_block(function); bl; bl = ir_block_next(bl))
            for (instruction_word *w = cg_block_of(bl)->word_head; w; w = w->next) {
                seen s;
                for (gpu_instr *i : {w->slot_ls0, w->slot_v0, w->slot_s0})
                    if (i)
                        s.early.push_back(take(i));
                for (gpu_instr *i : {w->slot_ls1, w->slot_tex, w->slot_v1, w->slot_s1, w->slot_lut, w->slot_branch})
                    if (i)
                        s.late.push_back(take(i));
                t->words.push_back(s);
            }
    }

    // Runs instruction selection, register classes and scheduling, then the allocation with this
    // fixture as observer. It returns -1 when a step before the allocation fails, and otherwise
    // the allocator's own result. A result of 1 doesn't mean the values fitted: that is told by
    // the done field, which callers test separately.
    int32_t allocate(uint32_t work_regs, uint32_t allow_spill, alloc_result *r)
    {
        mark_lanes();
        if (!open_codegen())
            return -1;
        // The first two fields are the register budget and whether spilling is allowed. The tests
        // vary these and leave the rest at zero.
        ctx.reg_config = {work_regs, allow_spill, 0, 0, 0, 0};
        int32_t changed = 0;
        if (!cg_pass_iselect(&ctx, f, nullptr, &changed) || !cg_pass_resolve_reg_class(&ctx, f, nullptr, &changed) ||
            !cg_pass_scheduler(&ctx, f, nullptr, &changed))
            return -1;
        return ra_run_allocation(&ctx, f, r, observe, this);
    }

    // Simulates the observed words: a register or stack byte holds (value,
    // byte of the value), reloads copy stack bytes into registers. Every
    // read must find its own value's bytes, every stack load its own
    // slot's.
    uint32_t check_value_flow()
    {
        // A null value marks a byte that nothing has written. Looking up an absent key creates
        // such a cell, so reading an unwritten register or stack byte fails the comparison with
        // the expected value instead of matching by chance.
        struct cell {
            const ir_node *value = nullptr;
            uint32_t byte = 0;
        };
        // Work registers and per-word temporaries, by register byte.
        std::map<std::pair<int32_t, uint32_t>, cell> regs;
        // Keys are signed because stack offsets lie below the base. A 16-byte slot at -16 covers
        // the keys -16 to -1.
        std::map<int64_t, cell> stack;
        // Writes of one unit group land after all of its reads.
        std::vector<std::pair<std::pair<int32_t, uint32_t>, cell>> pending;
        join_phis();
        uint32_t checked = 0;
        uint32_t at_word = 0;
        stored_by.clear();
        copies_run = 0;
        // Turns one lane of a value into the register bytes that hold it. For a 32-bit value whose
        // lane 1 sits in component 2, the width is 4 and the result is bytes 8 to 11. An unplaced
        // value or lane gives an empty list. The register is set as soon as the value is placed,
        // even when the lane itself has no component, which the home register lookup below makes
        // use of.
        auto bytes = [&](const ir_node *v, uint32_t lane, int32_t *reg) {
            std::vector<uint32_t> out;
            auto it = placed.find(v);
            if (it == placed.end())
                return out;
            *reg = it->second.first;
            uint32_t w = 1u << ir_type_size_class(v->type);
            uint8_t comp = lane < 16 ? it->second.second[lane] : 255;
            if (comp >= 16)
                return out;
            for (uint32_t k = 0; k < w; ++k)
                out.push_back(comp * w + k);
            return out;
        };
        auto is_temp = [](int32_t reg) { return reg >= REG_TEMP_FIRST && reg <= REG_TEMP_LAST; };
        // A reload of one half of a 64-bit value reads its slot from that
        // half on: its bytes are the spilled value's from there.
        std::map<const ir_node *, uint32_t> half;
        for (const seen &w : words)
            for (const std::vector<step> *group : {&w.early, &w.late})
                for (const step &st : *group)
                    if (st.def && st.instr->opcode == OP_STACK_LOAD && st.instr->spill_slot)
                        half[st.def] = (uint32_t)(st.instr->operands[0].const_offset - st.instr->spill_slot);
        auto half_of = [&](const ir_node *v) {
            auto it = half.find(v);
            return it == half.end() ? 0u : it->second;
        };
        // A stack access through the base register that carries no spill slot is one that saves or
        // restores a borrowed temporary. It moves bytes without defining a value, so it is handled
        // apart from reloads.
        auto is_scratch = [](const gpu_instr *i) {
            return (i->opcode == OP_STACK_STORE || i->opcode == OP_STACK_LOAD) && !i->spill_slot &&
                   i->operands[0].reg == REG_STACK_BASE;
        };
        // Performs the read half of one instruction and tests it in two ways: through the operand
        // as rewritten, and through the place recorded for the value. Register writes are only
        // queued here, whereas a stack store takes effect at once, so a load written back later in
        // the same group already sees its bytes.
        auto do_reads = [&](const step &s) {
            const gpu_instr *i = s.instr;
            if (i->opcode == OP_STACK_STORE && i->operands[0].reg == REG_STACK_BASE) {
                const gpu_operand &src = i->operands[2];
                uint32_t w = 1u << src.size;
                for (uint32_t l = 0; l < 16; ++l)
                    if (src.swizzle.lanes[l] < 16)
                        for (uint32_t k = 0; k < w; ++k) {
                            // Each register component goes to the same component position in the
                            // slot. With the slot at -32 and 32-bit elements, component 2 lands at
                            // -24 to -21. Reloads use the same layout, which is what allows them
                            // to read a single lane or one half.
                            cell got = regs[{src.reg, src.swizzle.lanes[l] * w + k}];
                            stack[(int64_t)i->operands[0].const_offset + src.swizzle.lanes[l] * w + k] = got;
                            if (!i->spill_slot)
                                continue;
                            // An empty cell here means the move that should have filled the
                            // store's source did not run before the store, or wrote other bytes.
                            EXPECT_NE(nullptr, got.value) << "the store's temporary was filled";
                            // The first byte fixes the value of this store and later bytes must
                            // agree with it. A mixture would mean that the source register was
                            // partly overwritten before the store read it.
                            const ir_node *&by = stored_by[i];
                            EXPECT_TRUE(!by || by == got.value) << "one value per store";
                            by = got.value;
                        }
            }
            for (const read &r : s.reads) {
                const ir_node *want = origin(r.value);
                uint32_t w = 1u << ir_type_size_class(r.value->type);
                // The rewritten operand reads, in its register, bytes of
                // the components it read before (its lanes may have moved
                // with its result's).
                const gpu_operand &op = *r.operand;
                // Lane 0 is passed only to learn the register; the bytes returned are dropped. The
                // value stays at -1 when nothing is known about its place, and the block below is
                // then skipped.
                int32_t home = -1;
                bytes(r.value, 0, &home);
                // The element sizes must match because the component arithmetic below counts in
                // units of the value's own width. Operands that view the register at another size
                // are left to the lane loop further down. Registers 0 to 23 are the ones treated
                // as work registers in this file.
                if ((uint32_t)op.size == ir_type_size_class(r.value->type) && op.reg >= 0 && op.reg < 24 &&
                    home >= 0 && home < 24) {
                    // Collects, from the bytes actually found, which components of the value the
                    // operand reads. Say lane 1 of a 32-bit value sits in component 3: the swizzle
                    // then names component 3, the cells there hold value bytes 4 to 7, and 4 / 4
                    // sets bit 1. A lane that moved in the register therefore still counts as the
                    // component it was before.
                    uint32_t before = swizzle_component_bits(r.comps), after = 0;
                    for (uint32_t l = 0; l < 16; ++l)
                        if (op.swizzle.lanes[l] < 16)
                            for (uint32_t k = 0; k < w; ++k) {
                                cell got = regs[{op.reg, op.swizzle.lanes[l] * w + k}];
                                EXPECT_EQ(want, got.value) << "rewritten operand lane " << l << " word " << at_word;
                                // The bytes of an element must also arrive in order. Finding the
                                // right value at a shifted byte position would give a wrong number
                                // at run time.
                                EXPECT_EQ(k, got.byte % w);
                                // For a reload of the high half the cells carry bytes 4 to 7 of
                                // the wide value. Taking off the half's offset of 4 brings them
                                // back to component 0 of the narrow reload, which is how the
                                // operand's recorded components count.
                                after |= 1u << ((got.byte - half_of(r.value)) / w);
                            }
                    EXPECT_EQ(before, after) << "the rewritten operand reads the components it read before, word "
                                             << at_word;
                }
                for (uint32_t l = 0; l < 16; ++l) {
                    uint8_t comp = r.comps.lanes[l];
                    if (comp >= 16)
                        continue;
                    int32_t reg = -1;
                    std::vector<uint32_t> at = bytes(r.value, comp, &reg);
                    // Values kept in per-word temporaries, or without a register, are not compared
                    // here. Only the work registers have a recorded place that must hold the value
                    // at this point.
                    if (reg < 0 || reg >= 24)
                        continue;
                    EXPECT_EQ(reg, r.operand->reg) << "operand rewritten to its value's register";

                    // Both the owner and the exact byte have to match. Component 2 of a 32-bit
                    // value must be found as bytes 8 to 11, and for a high-half reload 4 is added
                    // first.
                    for (uint32_t k = 0; k < at.size(); ++k) {
                        cell got = regs[{reg, at[k]}];
                        EXPECT_EQ(want, got.value) << "register " << reg << " byte " << at[k] << " word " << at_word;
                        EXPECT_EQ(half_of(r.value) + comp * w + k, got.byte);
                        // A spill store's move: the temporary's lane l
                        // takes the value's lane l; folded, the reload's
                        // register does.
                        int32_t to = s.instr->dest_reg;
                        // A move that defines no node is the one that carries a value into a
                        // store's temporary. do_write() returns early for instructions without a
                        // node, so its result has to be queued here or the following store would
                        // find an empty temporary.
                        if (!s.def && s.instr->opcode == 123 && (is_temp(to) || (to >= 0 && to < 24)) &&
                            s.instr->dest_lanes.lanes[l] < 16)
                            pending.push_back({{to, l * w + k}, got});
                        // Counts register bytes that were really compared. The tests require more
                        // than zero, so a walk that found nothing to compare doesn't pass as a
                        // success.
                        ++checked;
                    }
                }
            }
        };
        // Performs the write half of one instruction by queueing the bytes it defines. It runs
        // after the reads of its whole group, and the queue is applied only when the group is
        // finished.
        auto do_write = [&](const step &s) {
            const gpu_instr *i = s.instr;
            // Restoring a borrowed temporary copies whatever the stack holds, including the owner
            // of each byte. If the save went to another offset, the temporary's next reader sees
            // foreign bytes. Elements are moved four bytes at a time.
            if (i->opcode == OP_STACK_LOAD && is_scratch(i)) {
                for (uint32_t l = 0; l < 16; ++l)
                    if (i->dest_lanes.lanes[l] < 16)
                        for (uint32_t k = 0; k < 4; ++k)
                            pending.push_back(
                                {{i->dest_reg, l * 4 + k},
                                 stack[(int64_t)i->operands[0].const_offset + i->dest_lanes.lanes[l] * 4 + k]});
                return;
            }
            if (!s.def)
                return;
            const ir_node *v = origin(s.def);
            uint32_t w = 1u << ir_type_size_class(s.def->type);
            for (uint32_t l = 0; l < 16; ++l) {
                // Lanes the instruction doesn't write are left alone, so their cells keep whatever
                // an earlier instruction put there. This is what shows a partial write that was
                // wrongly taken for a full one.
                if (s.def_lanes.lanes[l] >= 16)
                    continue;
                int32_t reg = -1;
                std::vector<uint32_t> at = bytes(s.def, l, &reg);
                // Unlike the reads, results placed in per-word temporaries are written too,
                // because a store may take its value straight from there.
                if (reg < 0 || (reg >= 24 && !is_temp(reg)))
                    continue;
                for (uint32_t k = 0; k < at.size(); ++k) {
                    cell put = {v, half_of(s.def) + l * w + k};
                    // A reload takes its cells from the stack instead of being believed. For the
                    // high half of a value in a slot at -16, the load reads from -12 and the cell
                    // there must be byte 4 of that value.
                    if (s.instr->opcode == OP_STACK_LOAD && s.instr->spill_slot) {
                        cell held = stack[(int64_t)s.instr->operands[0].const_offset + l * w + k];
                        EXPECT_EQ(v, held.value) << "a reload reads its own slot";
                        EXPECT_EQ(half_of(s.def) + l * w + k, held.byte);
                        ++checked;
                        // The cell that was found is passed on, not the expected one, so a wrong
                        // reload also shows up at the instructions that read its register.
                        put = held;
                    }
                    pending.push_back({{reg, at[k]}, put});
                }
            }
        };
        // The final words run: what the clean-up removed runs no more, and
        // the register copies and temporary reads it made move register
        // bytes.
        std::map<const gpu_instr *, const step *> observed;
        for (const seen &w : words)
            for (const std::vector<step> *group : {&w.early, &w.late})
                for (const step &st : *group)
                    observed[st.instr] = &st;
        // Moves cells without asking what they hold. A wrong copy is found at the next read of its
        // target register, where the expected value is known. The two kinds of copy keep their
        // source in different operands, hence the choice on the first line.
        auto copy_reads = [&](const gpu_instr *i) {
            const gpu_operand &src = i->opcode == 123 ? i->operands[1] : i->operands[0];
            uint32_t w = 1u << i->dest_size;
            for (uint32_t l = 0; l < 16; ++l)
                if (i->dest_lanes.lanes[l] < 16 && src.swizzle.lanes[l] < 16)
                    for (uint32_t k = 0; k < w; ++k)
                        pending.push_back({{i->dest_reg, l * w + k}, regs[{src.reg, src.swizzle.lanes[l] * w + k}]});
            ++copies_run;
        };
        // Recognises instructions that appeared after the observation: a move between two work
        // registers, or a read of a temporary into a work register. Both replace a reload. Other
        // unrecorded instructions are passed over by the walk.
        auto is_register_copy = [&](const gpu_instr *i) {
            if (i->dest_reg < 0 || i->dest_reg >= 24)
                return false;
            if (i->opcode == 123)
                return i->operands[1].used && i->operands[1].reg >= 0 && i->operands[1].reg < 24;
            return i->opcode == 272 && i->operands[0].used && is_temp(i->operands[0].reg);
        };
        // Each block starts from what its first predecessor walked so far
        // left behind: the block above it in the layout need not lead to
        // it.
        struct machine {
            std::map<std::pair<int32_t, uint32_t>, cell> regs;
            std::map<int64_t, cell> stack;
        };
        // State at the end of each block walked so far. A block that is entered only by a back
        // edge from later in the layout finds no entry and starts empty.
        std::map<const ir_block *, machine> at_end;
        for (ir_block *bl = ir_function_first_block(f); bl; bl = ir_block_next(bl)) {
            regs.clear();
            stack.clear();
            // For a loop header the body comes later in the layout, so its entry is absent and the
            // state from before the loop is taken. Values flowing round the back edge are not
            // followed; join_phis() makes that workable by treating a PHI and its inputs as one
            // value.
            for (ir_edge *e = bl->preds; e; e = e->next_in) {
                auto it = at_end.find(ir_edge_source_block(e));
                if (it != at_end.end()) {
                    regs = it->second.regs;
                    stack = it->second.stack;
                    break;
                }
            }
            // The walk goes over the words as they are now, not over the recorded ones, so words
            // that were added or emptied after the observation are taken as they stand.
            for (instruction_word *w = cg_block_of(bl)->word_head; w; w = w->next) {
                at_word = w->index;
                std::vector<const gpu_instr *> early, late;
                for (gpu_instr *i : {w->slot_ls0, w->slot_v0, w->slot_s0})
                    if (i)
                        early.push_back(i);
                for (gpu_instr *i : {w->slot_ls1, w->slot_tex, w->slot_v1, w->slot_s1, w->slot_lut, w->slot_branch})
                    if (i)
                        late.push_back(i);
                // The order inside a group is all reads, then all writes, then the queue. Applying
                // a write at once would let a unit see the result of a neighbour that runs beside
                // it, and a swap of two registers in one word would look wrong.
                for (const std::vector<const gpu_instr *> *group : {&early, &late}) {
                    pending.clear();
                    for (const gpu_instr *i : *group) {
                        auto it = observed.find(i);
                        if (it != observed.end())
                            do_reads(*it->second);
                        else if (is_register_copy(i))
                            copy_reads(i);
                    }
                    for (const gpu_instr *i : *group) {
                        auto it = observed.find(i);
                        if (it != observed.end())
                            do_write(*it->second);
                    }
                    // Applied in the order they were queued, so the later entry wins if two name
                    // the same byte. The late group then reads the registers with these results in
                    // place.
                    for (auto &p : pending)
                        regs[p.first] = p.second;
                }
            }
            at_end[bl] = {regs, stack};
        }
        return checked;
    }

    // Instructions still present in the words. An observed instruction missing from this set was
    // taken out by the clean-up, which is how the callers tell removed accesses from surviving
    // ones.
    std::set<const gpu_instr *> final_instructions()
    {
        std::set<const gpu_instr *> out;
        for (ir_block *bl = ir_function_first_block(f); bl; bl = ir_block_next(bl))
            for (instruction_word *w = cg_block_of(bl)->word_head; w; w = w->next) {
                gpu_instr **slots[9];
                uint32_t n = word_slots(w, slots);
                for (uint32_t k = 0; k < n; ++k)
                    out.insert(*slots[k]);
            }
        return out;
    }

    // Stack accesses of the final words: the slots of different values
    // never share a byte, every slot lies in the module's stack, and the
    // scratch slot that keeps a borrowed temporary overlaps none of them.
    // Loads the clean-up found already in their register leave the weight
    // unchanged; removed stores take theirs off.
    struct accesses {
        // Counts by kind. The weight adds the removed loads back, because their cost stays in the
        // allocator's figure, while removed stores are already gone from it. With 3 stores, 5
        // loads, 1 scratch access and 2 removed loads the expected weight is 11. This holds where
        // every access weighs 1, so not inside loops.
        uint32_t stores = 0, loads = 0, scratch = 0, loads_kept_in_register = 0, stores_removed = 0;
        uint32_t all() const { return stores + loads + scratch; }
        uint32_t weight() const { return all() + loads_kept_in_register; }
    };
    // Must run after check_value_flow(), which supplies the value behind each store.
    accesses check_slots()
    {
        accesses n;
        std::map<int32_t, std::pair<const ir_node *, int32_t>> slots;     // slot -> value, size
        std::vector<int32_t> scratch;
        uint32_t stack_bytes = ((cg_module_fields *)c->module->codegen)->stack_bytes;
        std::set<const gpu_instr *> present = final_instructions();
        for (const seen &w : words)
            for (const std::vector<step> *group : {&w.early, &w.late})
                for (const step &s : *group) {
                    const gpu_instr *i = s.instr;
                    // A removed instruction takes part in the count only. Its slot is not tested
                    // for overlap, since the room may have been given to something else or
                    // dropped.
                    if (!present.count(i)) {
                        n.loads_kept_in_register += i->opcode == OP_STACK_LOAD && i->spill_slot;
                        n.stores_removed += i->opcode == OP_STACK_STORE && i->spill_slot;
                        continue;
                    }
                    if ((i->opcode != OP_STACK_STORE && i->opcode != OP_STACK_LOAD) ||
                        i->operands[0].reg != REG_STACK_BASE)
                        continue;
                    int32_t at = i->operands[0].const_offset;
                    EXPECT_LT(at, 0);
                    if (!i->spill_slot) {
                        ++n.scratch;
                        // Offsets count down from the base, so the lowest one allowed is minus the
                        // stack size. With 64 bytes of stack, -64 is the last that fits.
                        EXPECT_GE((int64_t)at + stack_bytes, 0) << "the scratch slot lies in the stack";
                        scratch.push_back(at);
                        continue;
                    }
                    // A reload of one half of a 64-bit value reads from
                    // that half of its slot.
                    EXPECT_TRUE(at == i->spill_slot || at == i->spill_slot + 4);
                    // Both halves are filed under the start of the slot. Otherwise a load at slot
                    // + 4 would look like a second slot that overlaps the first.
                    at = i->spill_slot;
                    EXPECT_GE((int64_t)at + stack_bytes, 0) << "inside the module's stack";
                    const ir_node *v = nullptr;
                    if (i->opcode == OP_STACK_STORE) {
                        ++n.stores;
                        v = stored_by.at(i);
                    } else {
                        ++n.loads;
                        v = origin(s.def);
                    }
                    // The size comes from the spilled value behind the reload, not from the
                    // reload, since a 32-bit reload of one half still belongs to an 8-byte slot. A
                    // store has no node of its own, so the value found in its source stands in.
                    int32_t size = (int32_t)ra_slot_size(through_copies(s.def ? s.def : v));
                    auto it = slots.find(at);
                    if (it != slots.end()) {
                        EXPECT_EQ(v, it->second.first) << "one value per slot";
                        continue;
                    }
                    // Two slots are apart when one ends at or before the start of the other. A
                    // 16-byte slot at -32 ends at -16, so it may sit directly below a slot at -16.
                    for (auto &other : slots)
                        EXPECT_TRUE(at + size <= other.first || other.first + other.second.second <= at)
                            << "slots overlap";
                    slots[at] = {v, size};
                }
        // Done after the walk because a scratch access can come before some of the spill slots are
        // known. The scratch slot counts as 16 bytes.
        for (int32_t at : scratch)
            for (auto &other : slots)
                EXPECT_TRUE(at + 16 <= other.first || other.first + other.second.second <= at)
                    << "the scratch slot overlaps a spill slot";
        return n;
    }
};

// Cores with and without the special-register and dual-issue features.
INSTANTIATE_TEST_SUITE_P(Cores, Spill, testing::ValuesIn(vornoc_test::four_cores()));

// The sixteen vectors are loaded first and stored last, so they stay live across the whole chain
// of additions and need four times the budget of four registers. The accumulator adds one more.
TEST_P(Spill, SixteenLiveRegistersFitFourWithStackSlots)
{
    std::vector<ir_node *> vals;
    for (uint32_t i = 0; i < 16; ++i)
        vals.push_back(load(VEC4, 16 * i));
    ir_node *acc = vals[0];
    for (uint32_t i = 1; i < vals.size(); ++i)
        acc = ir_new_op2(c, b, IR_OP_FADD, VEC4, acc, vals[i]);
    // These late stores are what keeps the inputs alive. Without them a vector would die at its
    // addition and the pressure would fall step by step.
    for (uint32_t i = 0; i < vals.size(); ++i)
        store(vals[i], 512 + 16 * i);
    store(acc, 900);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    alloc_result r = {};
    ASSERT_EQ(1, allocate(4, 1, &r));
    ASSERT_EQ(1u, r.done);
    EXPECT_EQ(1u, r.spilled);
    EXPECT_GT(r.spill_weight, 0u);
    EXPECT_LE(r.regs_used, 4u);
    EXPECT_GT(check_value_flow(), 0u);
    accesses n = check_slots();
    EXPECT_GT(n.stores, 0u);
    EXPECT_GT(n.loads, 0u);
    EXPECT_EQ(n.weight(), r.spill_weight) << "one straight block: every access weighs 1";
}

// Random straight-line functions (fixed seeds): loads of scalars and
// vectors, sums and products of earlier values, and a random part of them
// kept to the end by stores. Each budget that needs spilling gets it.
TEST_P(Spill, GeneratedHighPressureFunctionsAllocateWithSpilling)
{
    const ir_type half4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 4);
    auto build = [&](uint32_t seed) {
        // The core takes part in the seed, so each core gets functions of its own, yet a failing
        // run can be repeated exactly.
        std::mt19937 rng(seed * 7919u + GetParam());
        std::vector<ir_node *> vecs, scalars, halves, kept;
        uint32_t offset = 0;
        uint32_t count = 24 + rng() % 16;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t kind = rng() % 4;
            // Two of the four outcomes pick 32-bit vectors, one scalars and one 16-bit vectors.
            // Each pool holds a single type, so an operation can draw both operands from it
            // without a type mismatch. The two operands may turn out to be the same value.
            std::vector<ir_node *> &pool = kind == 0 ? scalars : kind == 1 ? halves : vecs;
            ir_type t = kind == 0 ? IR_TYPE_FLOAT32 : kind == 1 ? half4 : VEC4;
            ir_node *v;
            // A pool with fewer than two values is fed by a load first, so the random pick below
            // never works on an empty pool.
            if (pool.size() < 2 || rng() % 2) {
                v = load(t, offset);
                offset += 16;
            } else {
                ir_node *x = pool[rng() % pool.size()], *y = pool[rng() % pool.size()];
                v = ir_new_op2(c, b, rng() % 2 ? IR_OP_FADD : IR_OP_FMUL, t, x, y);
            }
            pool.push_back(v);
            if (rng() % 2)
                kept.push_back(v);
        }
        // At most 39 loads of 16 bytes end below 624, well under 2048, so these stores don't touch
        // memory the loads read. They also keep about half of the values alive to the end.
        for (uint32_t i = 0; i < kept.size(); ++i)
            store(kept[i], 2048 + 16 * i);
        return ir_block_set_return(c, b, 0, nullptr) != 0;
    };
    uint32_t spilled_runs = 0, retried = 0, kept = 0, removed = 0, copies = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        // The framework has already run one SetUp(), so each round tears down first. The last
        // round is closed by the framework's own TearDown().
        TearDown();
        SetUp();
        ASSERT_TRUE(build(seed));
        // Odd seeds get four registers and even seeds eight. The retry below applies to the odd
        // ones alone, and a function that doesn't fit eight fails the test.
        uint32_t budget = seed % 2 ? 4 : 8;
        alloc_result r = {};
        ASSERT_EQ(1, allocate(budget, 1, &r));
        if (!r.done && budget == 4) {
            // A reload that finds no register even when it serves a single
            // word leaves the function to the next configuration, as in the
            // driver's ladder: the same function then fits 8.
            EXPECT_GT(r.excess_values, 0u);
            for (ir_node *n = b->first; n; n = n->next)
                EXPECT_NE(IR_OP_SPILL, n->opcode) << "no reload value is left for the next try";
            ++retried;
            TearDown();
            SetUp();
            ASSERT_TRUE(build(seed));
            budget = 8;
            r = {};
            ASSERT_EQ(1, allocate(budget, 1, &r));
        }
        ASSERT_EQ(1u, r.done) << "budget " << budget;
        EXPECT_LE(r.regs_used, budget);
        EXPECT_GT(check_value_flow(), 0u);
        accesses n = check_slots();
        EXPECT_EQ(n.weight(), r.spill_weight);
        // The function counts as spilled exactly when a spill store was recorded, including stores
        // the clean-up took out afterwards. Functions that fitted must show none.
        EXPECT_EQ(n.stores + n.stores_removed > 0, r.spilled != 0);
        spilled_runs += r.spilled;
        kept += n.loads_kept_in_register;
        copies += copies_run;
        removed += n.stores_removed;
    }
    EXPECT_GE(spilled_runs, 6u) << "most of the generated functions need the stack";
    // At most two of the six runs with a budget of four may fall back to eight. More would mean
    // that the tight budget is hardly being exercised.
    EXPECT_LE(retried, 2u);
    EXPECT_GT(kept, 0u) << "a reload into the register an earlier reload filled goes";
    EXPECT_GT(copies, 0u) << "a reload into another register becomes a copy of the register an earlier reload filled";
    (void)removed;
}

// A hand-filled loop record hung on the blocks so that accesses inside them are weighted as loop
// accesses. It lives on the test's stack, so the blocks must let go of it before it goes out of
// scope.
struct fake_loop {
    int32_t kind;
    ir_block *header;
    void *blocks;
    int32_t depth;
};

// Values made before a loop and read inside it and after it; the loop's
// counter lives in memory, so no value meets another at a join. Reloads
// inside the loop weigh 20 each.
TEST_P(Spill, ValuesLiveAcrossALoopAreReloadedInside)
{
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        TearDown();
        SetUp();
        std::mt19937 rng(seed * 104729u + GetParam());
        ir_block *entry = b;
        ir_block *body = ir_build_block(c, f), *exit = ir_build_block(c, f);
        std::vector<ir_node *> vals;
        // Ten to seventeen vectors are live across the loop against a budget of four registers, so
        // some must wait in memory while the body runs.
        uint32_t count = 10 + rng() % 8;
        for (uint32_t i = 0; i < count; ++i)
            vals.push_back(load(VEC4, 16 * i));
        ASSERT_TRUE(ir_block_set_terminator(c, entry, IR_OP_BR, nullptr, body, nullptr));
        b = body;
        // Loaded, increased and stored back in each turn. With the counter in memory the header
        // needs no PHI, which keeps joins out of this test.
        ir_node *n = load(IR_TYPE_INT32, 1024);
        ir_node *next = ir_new_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, n, ir_new_int_splat(c, b, 1, 1, IR_SIZE_32));
        store(next, 1024);
        ir_node *acc = vals[rng() % vals.size()];
        for (uint32_t i = 0; i < 4; ++i)
            acc = ir_new_op2(c, b, IR_OP_FADD, VEC4, acc, vals[rng() % vals.size()]);
        store(acc, 1040);
        ir_node *more = ir_new_op2_mod(c, b, IR_OP_ICMP, IR_TYPE_BOOL32, IR_COND_ULT, next,
                                       ir_new_int_splat(c, b, 8, 1, IR_SIZE_32));
        ASSERT_TRUE(ir_block_set_terminator(c, body, IR_OP_BR, more, body, exit));
        b = exit;
        // Reading the vectors again after the loop forces them to live through it, including those
        // the body doesn't use.
        for (uint32_t i = 0; i < vals.size(); ++i)
            store(vals[i], 2048 + 16 * i);
        ASSERT_TRUE(ir_block_set_return(c, exit, 0, nullptr));
        fake_loop loop = {1, body, nullptr, 1};
        body->loop = &loop;
        alloc_result r = {};
        ASSERT_EQ(1, allocate(4, 1, &r));
        ASSERT_EQ(1u, r.done);
        EXPECT_EQ(1u, r.spilled);
        EXPECT_GT(check_value_flow(), 0u);
        accesses made = check_slots();
        EXPECT_GT(made.loads, 0u);
        // check_slots() counts an access once wherever it stands, while the allocator weighs those
        // in the loop more heavily. A strictly larger figure shows that at least some access was
        // placed, and weighed, inside the loop.
        EXPECT_GT(r.spill_weight, made.weight()) << "accesses inside the loop weigh more";
        // Words count backwards: a block's first number is its tail's, its
        // last its head's (ranges and the timeline read them so).
        for (ir_block *bl = ir_function_first_block(f); bl; bl = ir_block_next(bl)) {
            const cg_block_fields *bf = cg_block_of(bl);
            if (!bf->word_head)
                continue;
            EXPECT_EQ(bf->word_tail->index, bf->first_index);
            EXPECT_EQ(bf->word_head->index, bf->last_index);
        }
        // The record is a local of this round, so the link is cut before the round ends and the
        // block's function is torn down.
        body->loop = nullptr;
    }
}

// A counting loop whose accumulator is a PHI, with more vectors live
// across it than the budget holds: the PHI's range is spilled like any
// other rather than ending the try.
TEST_P(Spill, ALoopPhiUnderPressureIsSpilled)
{
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        TearDown();
        SetUp();
        std::mt19937 rng(seed * 7727u + GetParam());
        ir_block *entry = b;
        ir_block *head = ir_build_block(c, f), *body = ir_build_block(c, f), *exit = ir_build_block(c, f);
        std::vector<ir_node *> vals, accs;
        // Ten to twelve accumulators meet in the header against eight registers, so at least two
        // of them have no room there, even before the counter and the three to six outside vectors
        // are counted.
        uint32_t count = 3 + rng() % 4, phis = 10 + rng() % 3;
        for (uint32_t k = 0; k < count; ++k)
            vals.push_back(load(VEC4, 16 * k));
        std::vector<ir_node *> starts;
        for (uint32_t k = 0; k < phis; ++k)
            starts.push_back(load(VEC4, 512 + 16 * k));
        ASSERT_TRUE(ir_block_set_terminator(c, entry, IR_OP_BR, nullptr, head, nullptr));
        ir_node *i = ir_new_phi(c, head, IR_TYPE_INT32);
        for (uint32_t k = 0; k < phis; ++k)
            accs.push_back(ir_new_phi(c, head, VEC4));
        ir_node *more = ir_new_op2_mod(c, head, IR_OP_ICMP, IR_TYPE_BOOL32, IR_COND_SLT, i,
                                       ir_new_int_splat(c, head, 8, 1, IR_SIZE_32));
        ASSERT_TRUE(ir_block_set_terminator(c, head, IR_OP_BR, more, body, exit));
        b = body;
        ir_node *next = ir_new_op2(c, body, IR_OP_ADD, IR_TYPE_INT32, i, ir_new_int_splat(c, body, 1, 1, IR_SIZE_32));
        std::vector<ir_node *> sums;
        // Half of the sums may take the next accumulator as second operand. Such an accumulator is
        // read in a turn after the sum that replaces its neighbour, so the PHIs can't simply be
        // updated one at a time in the same registers.
        for (uint32_t k = 0; k < phis; ++k)
            sums.push_back(ir_new_op2(c, body, rng() % 2 ? IR_OP_FADD : IR_OP_FMUL, VEC4, accs[k],
                                      k + 1 < phis && rng() % 2 ? accs[k + 1] : vals[rng() % vals.size()]));
        ASSERT_TRUE(ir_block_set_terminator(c, body, IR_OP_BR, nullptr, head, nullptr));
        // The back-edge inputs exist only once the body has been built, so the PHIs are created
        // empty in the header and get their inputs here, one for each predecessor.
        ir_phi_add_incoming(c, head, i, ir_new_int_splat(c, entry, 0, 1, IR_SIZE_32), entry);
        ir_phi_add_incoming(c, head, i, next, body);
        for (uint32_t k = 0; k < phis; ++k) {
            ir_phi_add_incoming(c, head, accs[k], starts[k], entry);
            ir_phi_add_incoming(c, head, accs[k], sums[k], body);
        }
        b = exit;
        for (uint32_t k = 0; k < phis; ++k)
            store(accs[k], 1024 + 16 * k);
        for (uint32_t k = 0; k < vals.size(); ++k)
            store(vals[k], 2048 + 16 * k);
        ASSERT_TRUE(ir_block_set_return(c, exit, 0, nullptr));
        fake_loop loop = {1, head, nullptr, 1};
        // Both the header and the body belong to the loop, so both carry the record.
        head->loop = &loop;
        body->loop = &loop;
        alloc_result r = {};
        ASSERT_EQ(1, allocate(8, 1, &r));
        ASSERT_EQ(1u, r.done);
        EXPECT_EQ(1u, r.spilled);
        EXPECT_LE(r.regs_used, 8u);
        EXPECT_GT(check_value_flow(), 0u);
        accesses made = check_slots();
        EXPECT_GT(made.loads, 0u);
        // Some PHI lives in a slot: its block reloads it at its start.
        uint32_t phi_reloads = 0;
        // The search uses through_copies() and not origin(). The latter folds a PHI's inputs into
        // it, so a reload of an input could be mistaken for a reload of the PHI itself.
        std::set<const gpu_instr *> present = final_instructions();
        for (const seen &w : words)
            for (const std::vector<step> *group : {&w.early, &w.late})
                for (const step &st : *group)
                    if (present.count(st.instr) && st.instr->opcode == OP_STACK_LOAD && st.def &&
                        through_copies(st.def)->opcode == IR_OP_PHI)
                        ++phi_reloads;
        EXPECT_GT(phi_reloads, 0u);
        head->loop = body->loop = nullptr;
    }
}

// Vertex attributes read early and used last: under pressure they are
// read again next to their uses rather than kept in stack slots.
TEST_P(Spill, AttributeLoadsAreRecomputedNotStored)
{
    // Room for sixteen vectors, of which the six attributes below use the first 96 bytes.
    ir_symbol *attributes = ir_symbol_create(c, "a", IR_SPACE_ATTRIBUTE_PRIMARY, 256, 16);
    ir_type p = ir_type_make_pointer(IR_SIZE_64, IR_SPACE_ATTRIBUTE_PRIMARY);
    std::vector<ir_node *> attrs;
    for (uint32_t i = 0; i < 6; ++i) {
        ir_node *at = ir_new_addr_of(c, b, p, attributes);
        if (i)
            at = ir_new_op2(c, b, IR_OP_ADD, p, at, ir_new_int_splat(c, b, 16 * i, 1, IR_SIZE_64));
        attrs.push_back(ir_build_load(c, b, IR_OP_FLOAD, VEC4, 0, at));
    }
    std::vector<ir_node *> vals;
    for (uint32_t i = 0; i < 8; ++i)
        vals.push_back(load(VEC4, 16 * i));
    // Each attribute is read once early and once late.
    ir_node *acc = vals[0];
    // The early reads make the attributes live from the start. Their second use comes only after
    // the other vectors have been summed, so holding them in registers would cost six of the four
    // available.
    for (uint32_t i = 0; i < attrs.size(); ++i)
        acc = ir_new_op2(c, b, IR_OP_FADD, VEC4, acc, attrs[i]);
    store(acc, 1008);
    for (uint32_t i = 1; i < vals.size(); ++i)
        acc = ir_new_op2(c, b, IR_OP_FADD, VEC4, acc, vals[i]);
    for (uint32_t i = 0; i < vals.size(); ++i)
        store(vals[i], 1024 + 16 * i);
    store(acc, 2000);
    // Each product needs the final accumulator, so these reads can't be moved up to the early
    // ones. The attributes have to stay live or be fetched again.
    for (uint32_t i = 0; i < attrs.size(); ++i)
        store(ir_new_op2(c, b, IR_OP_FMUL, VEC4, attrs[i], acc), 2048 + 16 * i);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    alloc_result r = {};
    ASSERT_EQ(1, allocate(4, 1, &r));
    ASSERT_EQ(1u, r.done);
    EXPECT_GT(check_value_flow(), 0u);
    // Called for the expectations inside it; the counts are not needed here.
    check_slots();
    std::set<const gpu_instr *> present = final_instructions();
    uint32_t recomputed = 0;
    for (const seen &w : words)
        for (const std::vector<step> *group : {&w.early, &w.late})
            for (const step &st : *group)
                if (present.count(st.instr) && st.def && st.def->opcode == IR_OP_SPILL &&
                    std::find(attrs.begin(), attrs.end(), origin(st.def)) != attrs.end()) {
                    EXPECT_NE(OP_STACK_LOAD, st.instr->opcode);
                    ++recomputed;
                }
    EXPECT_GT(recomputed, 0u) << "an attribute is read again before a use";
    // The other side of the same rule: none of the stores that ran may have held an attribute. The
    // map holds origins, so plain comparison with the load nodes is enough.
    for (auto &e : stored_by)
        EXPECT_TRUE(std::find(attrs.begin(), attrs.end(), e.second) == attrs.end())
            << "a recomputed value takes no stack slot";
}

int32_t no_change(codegen_context *, ir_function *, void *, int32_t *changed)
{
    if (changed)
        *changed = 0;
    return 1;
}

int32_t no_module_change(codegen_context *, ir_function *, void *, const codegen_pass_descriptor *)
{
    return 1;
}

// The pass entry has no parameter for a test object, because its result pointer already carries
// the allocation result. The running test is therefore handed over through this variable, set just
// before the driver runs and cleared after it.
Spill *observing = nullptr;

// Takes the place of the allocation pass in the driver. It runs the same allocation with the
// observer added, so the recorded words come from the driver's own attempts.
int32_t observed_allocation(codegen_context *context, ir_function *function, void *result, int32_t *)
{
    return ra_run_allocation(context, function, (alloc_result *)result, Spill::observe_for, observing);
}

// Through the driver: twenty vectors live together exceed every budget of
// a vertex shader's list; the configuration that may spill takes them, the
// function and module report the spilling, and the stream decodes with the
// stack loads and stores in it.
TEST_P(Spill, TheDriverAcceptsASpillingConfigurationAndEmitsIt)
{
    std::vector<ir_node *> vals;
    for (uint32_t i = 0; i < 20; ++i)
        vals.push_back(load(VEC4, 16 * i));
    ir_node *acc = vals[0];
    for (uint32_t i = 1; i < vals.size(); ++i)
        acc = ir_new_op2(c, b, i % 2 ? IR_OP_FADD : IR_OP_FMUL, VEC4, acc, vals[i]);
    for (uint32_t i = 0; i < vals.size(); ++i)
        store(vals[i], 1024 + 16 * i);
    store(acc, 2000);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    // The driver runs here instead of allocate(), so the lane masks have to be filled in by hand
    // before it starts.
    mark_lanes();
    // The registry is copied so that the replacements below affect this run only and the shared
    // table stays as it was.
    codegen_pass_descriptor passes[CG_PASS_COUNT];
    for (uint32_t i = 0; i < CG_PASS_COUNT; ++i)
        passes[i] = codegen_pass_registry[i];
    // With these passes replaced they can't rearrange or change the words after the allocation, so
    // the recorded instructions can still be matched with the emitted ones. The uniform
    // reallocation is switched off on the module side for the same run.
    for (uint32_t which : {CG_PASS_REORDER, CG_PASS_REORDER_AND_PAIR, CG_PASS_FINAL, CG_PASS_WARPING,
                           CG_PASS_RESCHEDULER})
        passes[which].per_function_entry = no_change;
    passes[CG_PASS_REALLOC_UNIFORM].module_entry = no_module_change;
    passes[CG_PASS_REGISTER_ALLOCATION].per_function_entry = observed_allocation;
    observing = this;
    ASSERT_EQ(1, codegen_run_with_passes(c->pool, nullptr, target, c->module, options, passes));
    observing = nullptr;
    const cg_function_fields *ff = (const cg_function_fields *)f->codegen;
    EXPECT_GT(ff->spill_weight, 0u);
    shader_statistics stats = {};
    ASSERT_EQ(1, stats_collect_entry(c->pool, f, &stats));
    // The same weight must arrive at three places: the function's fields, the collected statistics
    // and, below, the count of accesses in the words. The code is one block, so each access weighs
    // 1.
    EXPECT_EQ((int32_t)ff->spill_weight, stats.spilling) << "the statistics report the spilling";
    EXPECT_LE(ff->work_regs_used, 16u);
    EXPECT_EQ(1u, c->module->spilling);
    EXPECT_GT(((cg_module_fields *)c->module->codegen)->stack_bytes, 0u);
    EXPECT_GT(check_value_flow(), 0u);
    accesses n = check_slots();
    EXPECT_GT(n.stores, 0u);
    EXPECT_EQ(n.weight(), ff->spill_weight);
    // The code ends where the last word's encoding does; constant data
    // follows it.
    uint32_t words = 0;
    // From here on the name words means a local counter that hides the fixture's recorded words.
    // The recorded ones are last needed by the checks above.
    int64_t end = 0;
    for (instruction_word *w = cg_block_of(b)->word_head; w; w = w->next, ++words)
        end = std::max(end, w->stream_offset + w->encoded_size);
    ASSERT_NE(nullptr, f->code);
    ASSERT_GE((int64_t)f->code->word_count, end);
    // Only the part up to the end of the last word is decoded. The constant data behind it is no
    // instruction stream and would not decode to the expected number of words.
    std::vector<uint32_t> code(f->code->words, f->code->words + end);
    std::vector<decoded_word> decoded;
    std::string error;
    EXPECT_TRUE(decode_stream(code, &decoded, &error)) << error;
    EXPECT_EQ(words, decoded.size());
}

} // namespace

namespace {

// Rematerialisation marks over hand-made words: which defining
// instructions may be recomputed next to a use instead of stored.
// One function of one block whose words the tests lay down by hand.
struct HandWords : vornoc_test::OneBlockFixture {
    // Attaching the code generator's data to the control flow graph gives the single block the
    // fields that word() and cg_block_of() work on. Blocks created later by a test don't have them
    // yet.
    void SetUp() override
    {
        OneBlockFixture::SetUp();
        ASSERT_NE(nullptr, cg_cfg_attach(c->pool, f->cfg));
    }

    // Appends to whatever block b names at the moment, so a test fills another block by assigning
    // b first.
    instruction_word *word(uint32_t kind, uint32_t index = 0)
    {
        return vornoc_test::append_word(c->pool, b, kind, index);
    }
};

struct Remat : HandWords {
    // Arithmetic words numbered 10 (the head) down to 1 (the tail).
    cg_block_fields *ten_words()
    {
        // The head is appended first and gets the highest number, since words count down towards
        // the end of the block. That is why the block's first number below is 1, the tail's.
        for (uint32_t i = 10; i >= 1; --i)
            word(WORD_KIND_ARITH, i);
        cg_block_fields *bf = cg_block_of(b);
        bf->first_index = 1;
        bf->last_index = 10;
        return bf;
    }

    // Makes a zeroed event owned by the pool. A position is ten times the word number plus a small
    // place inside the word: 34 is a use in word 3, 103 a definition in word 10. The mask counts
    // bytes, so the default 0xF is one 32-bit lane.
    live_event *event(uint32_t kind, int32_t position)
    {
        auto *e = (live_event *)pool_alloc(c->pool, sizeof(live_event));
        memset(e, 0, sizeof *e);
        e->kind = kind;
        e->position = position;
        e->mask = 0xF;
        return e;
    }

    // A spill state over `table`, both in `pool`, as the allocator sets
    // them up for one function.
    bool spill_state(mem_pool *pool, ra_state *st, range_table *table)
    {
        *st = {};
        st->caller_pool = c->pool;
        st->pool = pool;
        st->function = f;
        st->cfg = f->cfg;
        ptr_set_init(&st->spill_set, pool);
        ptr_set_init(&st->spilled, pool);
        if (!ra_spill_init(st))
            return false;
        *table = {};
        table->caller_pool = c->pool;
        table->pool = pool;
        table->function = f;
        table->cfg = f->cfg;
        ptr_map_init(&table->values, pool, ptr_map_pool_alloc, nullptr);
        st->table = table;
        return true;
    }

    // The first source of a vector instruction `opcode` at `op_size` in
    // word 3, reading `value` at `size` through the first `count` swizzle
    // entries in order; null when the word is missing.
    gpu_operand *vector_read_in_word3(uint32_t opcode, uint32_t op_size, ir_node *value, uint32_t size,
                                      uint32_t count)
    {
        instruction_word *w = cfg_word_by_index(c->pool, f->cfg, 3, nullptr);
        if (!w)
            return nullptr;
        gpu_instr *instr = gpu_instr_create(c->pool, UNIT_V0, opcode, 0);
        instr->word_kind = WORD_KIND_ARITH;
        instr->op_size = op_size;
        // The slot pointer and the mask bit describe the same fact and are set together, here and
        // wherever else a word is filled by hand.
        w->slot_v0 = instr;
        w->slot_mask |= UNIT_V0;
        gpu_operand *read = &instr->operands[0];
        read->used = 1;
        read->value = value;
        read->size = size;
        swizzle_sequence(&read->swizzle, 0, count);
        return read;
    }

    // `value`, read by `read` with `lanes` live and the size classes the
    // reading instruction gives it, spilled in the state's table: the
    // reload's range, or null when the spill did not give the read one.
    live_range *spill_for_read(ra_state *st, range_table *table, ir_node *value, gpu_operand *read, uint32_t lanes,
                               uint32_t classes)
    {
        // Defined in word 10 and read in word 3, far enough apart for a store and a reload to lie
        // between.
        live_event *def = event(LIVE_DEF, 103), *use = event(LIVE_USE, 34);
        def->mask = use->mask = lanes;
        use->size_classes = classes;
        // The event points at the operand's value field itself. Spilling writes the reload's node
        // through it, which is why an unchanged field further down means that the read got no
        // reload.
        use->reference = &read->value;
        def->next = use;
        live_range *n = ra_range_new(table, value, def);
        if (!n)
            return nullptr;
        ra_range_recompute(n);
        table->ranges = n;
        // A range to be spilled has to be known in both places: the table's map finds it by value,
        // and the spill set selects it.
        if (!ptr_map_insert(&table->values, value, n) || !ptr_set_insert(&st->spill_set, n))
            return nullptr;
        if (ra_spill_ranges(st) != 1 || read->value == value)
            return nullptr;
        void *v = nullptr;
        return ptr_map_find(&table->values, read->value, &v) ? (live_range *)v : nullptr;
    }

    // Four registers over the block, lane 0 of the first `registers` of
    // them held throughout; null when the timeline cannot be made.
    occupancy_timeline *lane0_held(range_table *table, int32_t registers)
    {
        occupancy_timeline *t = timeline_create(c->pool, 0, nullptr, 4, 200);
        ir_node *held = ir_new_int_splat(c, b, 1, 1, IR_SIZE_32);
        if (!t || !held || !node_annot_attach(c->pool, held))
            return nullptr;
        // From position 150, before word 10, to position 1, after word 1's uses. The held lane is
        // thus taken wherever the reload under test might want it.
        live_event *hd = event(LIVE_DEF, 150), *hu = event(LIVE_USE, 1);
        hd->next = hu;
        hu->live = 0xF;
        live_range *h = ra_range_new(table, held, hd);
        if (!h)
            return nullptr;
        ra_range_recompute(h);
        uint8_t lane0[16];
        // 255 marks a lane that needs no component. Only lane 0 is mapped, to component 0, so the
        // other three components of each register stay free.
        memset(lane0, 255, sizeof lane0);
        lane0[0] = 0;
        for (int32_t g = 0; g < registers; ++g)
            if (timeline_mark(t, h, g, lane0) != 1)
                return nullptr;
        return t;
    }
};

// How many words one reload serves, from the events after it in one block
// of ten words (numbered 10 down to 1).
TEST_F(Remat, OneReloadServesTheUsesWithinItsReach)
{
    // A row gives the first event and those after it. With reach 4 from word 9, uses in words 8, 7
    // and 6 are served, since 9 - 6 = 3, but the one in word 5 is four away and needs a new
    // reload, so the answer is 4 words with no end. A definition in word 7 stops the count after
    // words 9 and 8, which gives 2. The end flag tells whether the rest of the value's uses were
    // covered.
    struct row {
        const char *name;
        uint32_t reach;
        int32_t start;          // word of the first event
        uint32_t start_kind;
        uint16_t start_live;
        std::vector<std::pair<uint32_t, int32_t>> after;     // kind, word
        bool branch_at_end;
        uint32_t words;
        bool end;
    } rows[] = {
        {"uses within reach: the whole rest", 4, 9, LIVE_USE, 0xF, {{LIVE_USE, 8}, {LIVE_USE, 7}}, false, 3, true},
        {"a use four words below starts another", 4, 9, LIVE_USE, 0xF,
         {{LIVE_USE, 8}, {LIVE_USE, 7}, {LIVE_USE, 6}, {LIVE_USE, 5}}, false, 4, false},
        {"a definition ends the walk", 4, 9, LIVE_USE, 0xF, {{LIVE_USE, 8}, {LIVE_DEF, 7}}, false, 2, false},
        {"reach 1 serves one word", 1, 9, LIVE_USE, 0xF, {{LIVE_USE, 8}}, false, 1, false},
        {"a definition that keeps lanes serves one word", 4, 9, LIVE_DEF, 0x3, {{LIVE_USE, 8}}, false, 1, false},
        {"a definition starting the value", 4, 9, LIVE_DEF, 0, {{LIVE_USE, 8}}, false, 2, true},
        {"the block's last word", 4, 1, LIVE_USE, 0xF, {}, false, 1, false},
        {"a use in a last word with a branch ends the segment", 4, 3, LIVE_USE, 0xF,
         {{LIVE_USE, 2}, {LIVE_USE, 1}}, true, 2, false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        cg_block_fields *bf = ten_words();
        // The branch sits in word 1, the tail. The use there is then not served together with the
        // one before it, so the row starting at word 3 expects 2 words and not 3.
        if (r.branch_at_end)
            bf->word_tail->slot_branch = gpu_instr_create(c->pool, UNIT_BRANCH, 770, 0);
        mem_pool pool;
        ASSERT_TRUE(pool_init(&pool, 0, pool_root(c->pool)));
        ra_state st = {};
        st.caller_pool = c->pool;
        st.pool = &pool;
        st.function = f;
        st.cfg = f->cfg;
        ASSERT_EQ(1, ra_spill_init(&st));
        // Set after the initialisation, which creates the spill record this field belongs to.
        st.spill->reload_reach = r.reach;
        live_event *first = event(r.start_kind, r.start * 10 + 4);
        first->live = r.start_live;
        live_event *tail = first;
        for (auto &a : r.after) {
            tail->next = event(a.first, a.second * 10 + 4);
            tail = tail->next;
        }
        int32_t end = 0;
        EXPECT_EQ(r.words, ra_reload_reach(&st, first, &end));
        EXPECT_EQ(r.end, end != 0);
        pool_release(&pool);
    }
}

// Where the store of a vector defined in the first of two words can take
// a per-word temporary (both temporaries hold something across the first).
TEST_F(Remat, StorePlacementClasses)
{
    // The masks give the components each of the two temporaries holds across a word. In the second
    // row the first word has 0x1 and 0x2 taken, so neither temporary is wholly free there; in the
    // next word the second one is empty, so the store can be placed there. In the row before last
    // each temporary has some component held in the next word too, and no place is found.
    struct row {
        const char *name;
        uint16_t first[2];
        uint32_t next_kind;     // 0: no next word
        uint16_t next[2];
        bool next_vectors_busy;
        int32_t cls;
        bool at_next;
    } rows[] = {
        {"a temporary free across the word", {0, 0xF}, WORD_KIND_ARITH, {0xF, 0xF}, false, 0, false},
        {"free in the next arithmetic word", {0x1, 0x2}, WORD_KIND_ARITH, {0x1, 0}, false, 1, true},
        {"free in the next load/store word", {0x1, 0x2}, WORD_KIND_LS, {0, 0x1}, false, 2, true},
        {"free where both vector units are busy", {0x1, 0x2}, WORD_KIND_ARITH, {0, 0x3}, true, 2, true},
        {"a component held in every word", {0x1, 0x2}, WORD_KIND_ARITH, {0x4, 0x8}, false, 3, false},
        {"the block ends first", {0x1, 0x2}, 0, {0, 0}, false, 3, false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        ir_node *v = ir_new_op2(c, b, IR_OP_FADD, VEC4, ir_new_float_splat(c, b, 4, IR_SIZE_32, 1.0),
                                ir_new_float_splat(c, b, 4, IR_SIZE_32, 2.0));
        // The four live lanes of the vector are set by hand, since no pass has run. They decide
        // how many components the temporary must offer.
        v->flags |= 0xFu << 1;
        instruction_word *w = word(WORD_KIND_ARITH, 2);
        w->held_temps[0] = r.first[0];
        w->held_temps[1] = r.first[1];
        instruction_word *x = nullptr;
        if (r.next_kind) {
            x = word(r.next_kind, 1);
            x->held_temps[0] = r.next[0];
            x->held_temps[1] = r.next[1];
            if (r.next_vectors_busy) {
                // With both vector units filled the next word has a free temporary but no unit for
                // the move, so the row expects the same class as for a load/store word.
                x->slot_v0 = gpu_instr_create(c->pool, UNIT_V0, 16, 0);
                x->slot_v1 = gpu_instr_create(c->pool, UNIT_V1, 16, 0);
            }
        }
        instruction_word *found = nullptr;
        EXPECT_EQ(r.cls, ra_store_placement(w, v, 0, 8, 1, &found));
        // The word that was found is compared only for the two classes that point to a later word.
        // For the others the test makes no statement about it.
        if (r.cls == 1 || r.cls == 2)
            EXPECT_EQ(r.at_next ? x : w, found);
    }
}

TEST_F(Remat, WhichDefinitionsAreRecomputed)
{
    // A byte-sized value, used to show that a move which qualifies at 32 bits is turned down at 8
    // bits.
    const ir_type i8 = ir_type_make(IR_KIND_INT, IR_SIZE_8, 1);
    struct row {
        const char *name;
        uint32_t shader;
        uint32_t word_kind;
        int32_t opcode;
        uint32_t node_op;       // 0: a float sum
        bool narrow;
        int32_t reg0, reg1;     // operand registers; -2 reads an unallocated value
        bool two_defs;
        bool marked;
    } rows[] = {
        {"fragment varying load", 2, WORD_KIND_LS, 408, 0, false, 40, -1, false, true},
        {"fragment varying load, bit 14 set", 2, WORD_KIND_LS, 408 | 0x4000, 0, false, 40, -1, false, true},
        {"the same load in a vertex shader", 1, WORD_KIND_LS, 408, 0, false, 40, -1, false, false},
        {"vertex attribute load", 1, WORD_KIND_LS, 404, 0, false, 40, -1, false, true},
        {"load reading a value still to allocate", 2, WORD_KIND_LS, 408, 0, false, -2, -1, false, false},
        {"uniform load in any shader", 4, WORD_KIND_LS, 416, 0, false, 40, -1, false, true},
        {"work-item query", 4, WORD_KIND_LS, 272, IR_OP_OSTRAFEN_GET_LOCAL_ID, false, 40, -1, false, true},
        {"move from a uniform register", 1, WORD_KIND_ARITH, 48, 0, false, -1, 20, false, true},
        {"move from a work register", 1, WORD_KIND_ARITH, 48, 0, false, -1, 5, false, false},
        {"8-bit move from a uniform register", 1, WORD_KIND_ARITH, 48, 0, true, -1, 20, false, false},
        {"sum of two uniform registers", 1, WORD_KIND_ARITH, 16, 0, false, 20, 21, false, true},
        {"sum of a uniform and a work register", 1, WORD_KIND_ARITH, 16, 0, false, 20, 3, false, false},
        {"two definitions", 2, WORD_KIND_LS, 408, 0, false, 40, -1, true, false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        // The node matters only through its opcode and type. The instruction built below carries
        // the opcode and operands the marking looks at, and is linked to the node as its
        // definition.
        ir_node *value;
        if (r.node_op)
            value = ir_new_nullary(c, b, r.node_op, ir_type_make(IR_KIND_INT, IR_SIZE_32, 4));
        else if (r.narrow)
            value = ir_new_op2(c, b, IR_OP_ADD, i8, ir_new_int_splat(c, b, 1, 1, IR_SIZE_8),
                               ir_new_int_splat(c, b, 2, 1, IR_SIZE_8));
        else
            value = ir_new_op2(c, b, IR_OP_FADD, VEC4, ir_new_float_splat(c, b, 4, IR_SIZE_32, 1.0),
                               ir_new_float_splat(c, b, 4, IR_SIZE_32, 2.0));
        // Stands for an operand that has no register yet. Repeating such an instruction elsewhere
        // would lengthen the life of a value still waiting for a place.
        ir_node *other = ir_new_float_splat(c, b, 4, IR_SIZE_32, 3.0);
        ASSERT_NE(nullptr, value);
        ASSERT_NE(nullptr, other);
        instruction_word *w = word(r.word_kind, 3);
        word(WORD_KIND_ARITH, 2);
        word(WORD_KIND_ARITH, 1);
        gpu_instr *i = gpu_instr_create(c->pool, r.word_kind == WORD_KIND_LS ? UNIT_LS0 : UNIT_V0, r.opcode, 0);
        i->node = value;
        i->word_kind = r.word_kind;
        *word_slot_for_unit(w, i->units) = i;
        w->slot_mask |= i->units;
        int32_t regs[2] = {r.reg0, r.reg1};
        for (uint32_t k = 0; k < 2; ++k) {
            if (regs[k] == -1)
                continue;
            gpu_operand &op = i->operands[k];
            op.used = 1;
            op.size = SIZE_32;
            // -2 in a row becomes an operand without a register that names a value, and -1 leaves
            // the operand unused. Other numbers are registers already fixed, which can be read
            // again at a later word only if nothing overwrites them.
            op.reg = regs[k] == -2 ? REG_NONE : regs[k];
            op.value = regs[k] == -2 ? other : nullptr;
        }
        range_table table = {};
        table.pool = c->pool;
        live_range range = {};
        range.value = value;
        live_event *def = event(LIVE_DEF, 33), *use = event(LIVE_USE, 12);
        // With two definitions the second goes between the first and the use, in word 2. Neither
        // instruction alone then makes the value, so repeating one of them would not be enough.
        def->next = r.two_defs ? event(LIVE_DEF, 22) : use;
        if (r.two_defs)
            def->next->next = use;
        range.events = def;
        table.ranges = &range;
        ptr_map remat;
        ptr_map_init(&remat, c->pool, ptr_map_pool_alloc, nullptr);
        ASSERT_EQ(1, ra_mark_rematerialisable(c->pool, f->cfg, &table, 8, r.shader, &remat));
        EXPECT_EQ(r.marked, (range.marks & RANGE_REMATERIALISABLE) != 0);
        // The mark on the range and the entry in the map must agree, for rejected definitions as
        // well.
        EXPECT_EQ(r.marked, ptr_map_contains(&remat, &range) != 0);
    }
}

// A 64-bit value defined first and read in its low half, then in its high
// half, one word per reload: each read reloads a 32-bit clone of the half
// it reads from that half of the slot; a read of both halves reloads the
// whole value. Undoing the spill gives the operands their lanes back.
TEST_F(Remat, ReloadsOfOneHalfOfA64BitValueAre32Bit)
{
    // Masks are in bytes of the 64-bit value: 0x00F0 is bytes 4 to 7, its high half, and 0x00FF
    // the whole. The offsets are those expected of the reloads inside the slot, and -1 stands for
    // a reload that keeps the full width.
    struct row {
        const char *name;
        uint32_t late_size;     // size class of the last read
        uint8_t late_comp;
        uint16_t late_mask;
        int32_t early_offset, late_offset;     // -1: not narrowed
    } rows[] = {
        {"low half, then high half", SIZE_32, 1, 0x00F0, 0, 4},
        {"low half, then the whole value", SIZE_64, 0, 0x00FF, 0, -1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        cg_block_fields *bf = ten_words();
        ir_node *value = ir_new_int_splat(c, b, 7, 1, IR_SIZE_64);
        ASSERT_NE(nullptr, node_annot_attach(c->pool, value));
        // Bit 1 of the flags is lane 0, the single lane of this scalar.
        value->flags |= 2;
        // Readers in words 8 and 3.
        gpu_operand *reads[2];
        const uint32_t at[2] = {8, 3};
        for (uint32_t k = 0; k < 2; ++k) {
            instruction_word *w = cfg_word_by_index(c->pool, f->cfg, at[k], nullptr);
            ASSERT_NE(nullptr, w);
            gpu_instr *i = gpu_instr_create(c->pool, UNIT_V0, 16, 0);
            i->word_kind = WORD_KIND_ARITH;
            w->slot_v0 = i;
            w->slot_mask |= UNIT_V0;
            reads[k] = &i->operands[0];
            reads[k]->used = 1;
            reads[k]->value = value;
            reads[k]->size = k ? (int32_t)r.late_size : SIZE_32;
            // Component 1 at 32 bits is the upper half of the 64-bit register lane. After
            // narrowing, the same read must name lane 0 of the clone, so the swizzle has to change
            // along with the value.
            swizzle_single(&reads[k]->swizzle, k ? r.late_comp : 0);
        }
        // Kept from before the spill, to compare with once the spill has been undone.
        swizzle_mask late_before = reads[1]->swizzle;
        mem_pool pool;
        ASSERT_TRUE(pool_init(&pool, 0, pool_root(c->pool)));
        ra_state st;
        range_table table;
        ASSERT_TRUE(spill_state(&pool, &st, &table));
        // A reach of one word keeps the two reads from sharing a reload. Shared, they would need
        // the whole value and nothing could be narrowed.
        st.spill->reload_reach = 1;
        live_event *def = event(LIVE_DEF, 103), *early = event(LIVE_USE, 84), *late = event(LIVE_USE, 34);
        def->mask = 0xFF;
        early->mask = 0x0F;
        early->reference = &reads[0]->value;
        late->mask = r.late_mask;
        late->reference = &reads[1]->value;
        def->next = early;
        early->next = late;
        live_range *n = ra_range_new(&table, value, def);
        ASSERT_NE(nullptr, n);
        ra_range_recompute(n);
        table.ranges = n;
        ASSERT_TRUE(ptr_map_insert(&table.values, value, n));
        ASSERT_TRUE(ptr_set_insert(&st.spill_set, n));
        ASSERT_EQ(1, ra_spill_ranges(&st));
        int32_t slot = 0;
        {
            void *v = nullptr;
            ASSERT_TRUE(ptr_map_find(&st.spill->value_slots, value, &v));
            // Slots are kept in the map as integers cast to pointers, so the value found is
            // converted back and not followed.
            slot = (int32_t)(intptr_t)v;
        }
        const int32_t offsets[2] = {r.early_offset, r.late_offset};
        for (uint32_t k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            ir_node *reload = reads[k]->value;
            ASSERT_EQ(IR_OP_SPILL, reload->opcode);
            EXPECT_EQ(value, ir_node_operand(reload, 0));
            EXPECT_EQ(offsets[k] >= 0 ? SIZE_32 : SIZE_64, ir_type_size_class(reload->type));
            if (offsets[k] >= 0)
                EXPECT_EQ(0, reads[k]->swizzle.lanes[0]) << "the operand reads the clone's one lane";
            live_range *rr = nullptr;
            {
                void *v = nullptr;
                ASSERT_TRUE(ptr_map_find(&table.values, reload, &v));
                rr = (live_range *)v;
            }
            for (live_event *e = rr->events; e; e = e->next)
                if (offsets[k] >= 0)
                    EXPECT_EQ(0x000F, e->mask);
        }
        // The reloads read their half of the slot.
        int32_t spilled = 0;
        ASSERT_EQ(1, ra_insert_spill_code(&st, &spilled));
        std::vector<int32_t> loads;
        // The walk starts at the head, so the reload for word 8 comes before the one for word 3
        // and the list can be compared in order. Offsets are taken relative to the slot: 0 and 4
        // for the two halves, 0 and 0 when the second read needs the full value.
        for (instruction_word *w = bf->word_head; w; w = w->next)
            if (w->slot_ls1 && w->slot_ls1->opcode == OP_STACK_LOAD) {
                loads.push_back(w->slot_ls1->operands[0].const_offset - slot);
                // The first reload is narrow in both rows. The second is narrow only if the row
                // gives it an offset, and otherwise loads 64 bits.
                EXPECT_EQ(w->slot_ls1->node == reads[0]->value || r.late_offset >= 0 ? SIZE_32 : SIZE_64,
                          w->slot_ls1->op_size);
            }
        std::vector<int32_t> want = {r.early_offset, std::max(r.late_offset, 0)};
        EXPECT_EQ(want, loads);
        // An attempt that fails is undone before the next one starts, so a changed swizzle left
        // behind would make the operand read the wrong half of the original value.
        ra_spill_undo(&st);
        EXPECT_EQ(value, reads[1]->value);
        EXPECT_TRUE(swizzle_equal(late_before, reads[1]->swizzle)) << "undone, the operand reads as before";
        pool_release(&pool);
    }
}

// A two-lane 32-bit value spilled and reloaded for a 64-bit operation that
// widens it: the operation reads its source from one 64-bit half of the
// register only (lanes 0-1 or 2-3), so the reload must land there even when
// the register's first lane is taken.
TEST_F(Remat, AReloadReadByA64BitOperationStaysInOneHalf)
{
    ten_words();
    ir_node *value = ir_new_int_splat(c, b, 7, 2, IR_SIZE_32);
    ASSERT_NE(nullptr, node_annot_attach(c->pool, value));
    value->flags |= 2;
    // The operation works on 64-bit elements but its source is 32 bits wide, read through entries
    // 0 and 1. Two lanes of four bytes give the live mask 0xFF below.
    gpu_operand *read = vector_read_in_word3(188, SIZE_64, value, SIZE_32, 2);
    ASSERT_NE(nullptr, read);
    mem_pool pool;
    ASSERT_TRUE(pool_init(&pool, 0, pool_root(c->pool)));
    ra_state st;
    range_table table;
    ASSERT_TRUE(spill_state(&pool, &st, &table));
    // The classes a read gives a 32-bit operand of another element size.
    live_range *reload = spill_for_read(&st, &table, value, read, 0xFF, (1u << SIZE_32) | (1u << SIZE_16));
    ASSERT_NE(nullptr, reload);

    // Lane 0 is taken in all four registers, so lanes 0-1 are out everywhere. The lowest free pair
    // is 1-2, which crosses the middle of the register, so the choice has to go on to 2-3.
    occupancy_timeline *t = lane0_held(&table, 4);
    ASSERT_NE(nullptr, t);

    uint8_t map[16];
    ASSERT_GE(pick_register(t, reload, map, false), 0);
    ASSERT_NE(255u, map[0]);
    ASSERT_NE(255u, map[1]);
    // Halving a lane number gives its 64-bit half. Lanes 2 and 3 both give 1, while 1 and 2 give 0
    // and 1 and would fail.
    EXPECT_EQ(map[0] / 2, map[1] / 2) << "lanes " << int(map[0]) << " and " << int(map[1]);
    pool_release(&pool);
}

// A three-lane 32-bit value spilled and reloaded for an 8-bit operation
// that reads its bytes (a per-byte bit count): each eight source bytes of
// such an operation come from one 64-bit half of the register, and the
// third lane must sit at the first lane's place in its own half. With the
// first lane taken in some registers, the reload must still land where the
// encoder can read it.
TEST_F(Remat, AReloadReadByAByteOperationKeepsEncodableLanes)
{
    ten_words();
    ir_node *value = ir_new_int_splat(c, b, 7, 3, IR_SIZE_32);
    ASSERT_NE(nullptr, node_annot_attach(c->pool, value));
    // 14 sets flag bits 1 to 3, the three lanes of the value.
    value->flags |= 14;
    // Twelve byte entries cover the three 32-bit lanes, so the bytes read are 0 to 11 and the live
    // mask is 0xFFF.
    gpu_operand *read = vector_read_in_word3(122, SIZE_8, value, SIZE_8, 12);
    ASSERT_NE(nullptr, read);
    mem_pool pool;
    ASSERT_TRUE(pool_init(&pool, 0, pool_root(c->pool)));
    ra_state st;
    range_table table;
    ASSERT_TRUE(spill_state(&pool, &st, &table));
    // The class a read gives an operand of the operation's own element size.
    live_range *reload = spill_for_read(&st, &table, value, read, 0xFFF, 1u << SIZE_8);
    ASSERT_NE(nullptr, reload);

    // Two of the four registers have lane 0 taken and two are free, so a register that allows an
    // encodable placement does exist. In the first two, lanes 1, 2 and 3 are free but would split
    // the first pair across the halves.
    occupancy_timeline *t = lane0_held(&table, 2);
    ASSERT_NE(nullptr, t);

    uint8_t map[16];
    ASSERT_GE(pick_register(t, reload, map, false), 0);
    // This also rejects 255, so a lane left without a component fails here before the arithmetic
    // below uses it.
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_GT(4u, map[i]);
    // The first two lanes must share a half, and the third must sit at the same place in its half
    // as the first does. The map 0, 1, 2 passes: 0 and 1 lie in half 0, and 0 and 2 are both even.
    // The map 1, 2, 3 fails the first condition.
    EXPECT_EQ(map[0] / 2, map[1] / 2) << "lanes " << int(map[0]) << " and " << int(map[1]);
    EXPECT_EQ(map[0] % 2, map[2] % 2) << "lanes " << int(map[0]) << " and " << int(map[2]);
    pool_release(&pool);
}

// A spilled value defined in the block's last word, whose branch reads
// the condition another unit of the word forwards to it, while a third
// unit forwards its result to a fourth that stays: the store goes in words
// of its own, the branch moves behind them with its condition and the
// embedded constant the condition reads, and what stays keeps its link.
TEST_F(Remat, AStoreAfterTheBranchWordMovesTheBranchWithItsConditionAndConstants)
{
    cg_block_fields *bf = ten_words();
    instruction_word *last = bf->word_tail;
    // Fills one unit of the last word with a one-lane 32-bit instruction. The destination tells
    // whether its result is forwarded inside the word.
    auto put = [&](uint32_t unit, int32_t opcode, int32_t dest) {
        gpu_instr *i = gpu_instr_create(c->pool, unit, opcode, 4);
        i->word_kind = WORD_KIND_ARITH;
        i->op_size = i->dest_size = SIZE_32;
        i->dest_reg = dest;
        swizzle_single(&i->dest_lanes, 0);
        *word_slot_for_unit(last, unit) = i;
        last->slot_mask |= unit;
        return i;
    };
    // Fills one operand. For a forwarded source the link to the producing instruction is set as
    // well, and it is this link that ties the two to the same word.
    auto operand = [](gpu_instr *i, uint32_t k, int32_t reg, gpu_instr *sub) {
        gpu_operand &op = i->operands[k];
        op.used = 1;
        op.reg = reg;
        op.size = SIZE_32;
        op.sub_instr = sub;
        swizzle_single(&op.swizzle, 0);
    };
    ir_node *value = ir_new_int_splat(c, b, 7, 1, IR_SIZE_32);
    ASSERT_NE(nullptr, node_annot_attach(c->pool, value));
    value->flags |= 2;
    // The definition under test. It fills the first vector unit and the reader below fills the
    // second, so this word has no vector unit left for the move into a temporary.
    gpu_instr *def = put(UNIT_V0, 44, REG_NONE);
    def->node = value;
    gpu_instr *fwd = put(UNIT_S0, 130, REG_FORWARD);
    gpu_instr *reader = put(UNIT_V1, 197, REG_NONE);
    operand(reader, 2, REG_FORWARD, fwd);
    // The branch depends on this comparison through forwarding, and the comparison on the
    // constants embedded in the word. Moving the branch alone would leave it without its
    // condition, and moving both without the constants would make the comparison read whatever the
    // new word holds.
    gpu_instr *cmp = put(UNIT_S1, 164, REG_FORWARD);
    operand(cmp, 0, REG_CONST_BLOCK, nullptr);
    operand(cmp, 1, 23, nullptr);
    gpu_instr *branch = put(UNIT_BRANCH, 770, REG_NONE);
    operand(branch, 0, REG_FORWARD, cmp);
    // Two 16-bit halves are in use, which make up the 32-bit constant the comparison reads. The
    // two differ, so a copy in the wrong order is noticed.
    last->consts.used_mask = 0x3;
    last->consts.halves[0] = 0x1234;
    last->consts.halves[1] = 0x5678;

    mem_pool pool;
    ASSERT_TRUE(pool_init(&pool, 0, pool_root(c->pool)));
    ra_state st;
    range_table table;
    ASSERT_TRUE(spill_state(&pool, &st, &table));
    // The segment: defined in the last word and carried out of the block.
    live_event *d = event(LIVE_DEF, 13), *through = event(LIVE_THROUGH, 10);
    d->mask = through->mask = 0xF;
    through->spill_segment_end = 1;
    d->next = through;
    live_range *segment = ra_range_new(&table, value, d);
    // The range that was spilled, without events of its own. The segment points back to it through
    // the origin map, and the slot is found by the value.
    live_range *spilled = ra_range_new(&table, value, nullptr);
    ASSERT_TRUE(segment && spilled);
    ra_range_recompute(segment);
    segment->marks |= RANGE_SPILL_VALUE;
    spilled->marks |= RANGE_SPILLED;
    table.ranges = segment;
    ASSERT_TRUE(ptr_map_insert(&st.spill->origin, segment, spilled));
    ASSERT_TRUE(ptr_map_insert(&st.spill->value_slots, value, (void *)(intptr_t)-16));

    int32_t stored = 0;
    ASSERT_EQ(1, ra_insert_spill_code(&st, &stored));
    EXPECT_EQ(0u, st.spill->placement_failed);
    EXPECT_EQ(1, stored);
    // The last word keeps the definition and the forwarding pair; then the
    // move into a temporary, the store, and the branch word.
    EXPECT_EQ(def, last->slot_v0);
    EXPECT_EQ(fwd, last->slot_s0);
    EXPECT_EQ(reader, last->slot_v1);
    EXPECT_EQ(nullptr, last->slot_branch);
    EXPECT_EQ(nullptr, last->slot_s1);
    // The move still names the value as its source, since registers are assigned only later. The
    // store in the next word reads the temporary this move fills.
    instruction_word *move = last->next;
    ASSERT_NE(nullptr, move);
    ASSERT_NE(nullptr, move->slot_v1);
    EXPECT_EQ(value, move->slot_v1->operands[1].value);
    instruction_word *store = move->next;
    ASSERT_NE(nullptr, store);
    ASSERT_NE(nullptr, store->slot_ls1);
    EXPECT_EQ(OP_STACK_STORE, store->slot_ls1->opcode);
    instruction_word *tail = store->next;
    ASSERT_NE(nullptr, tail);
    // The block's tail must follow the added words. A stale tail would still be the definition's
    // word, which no longer holds the branch.
    EXPECT_EQ(tail, bf->word_tail);
    EXPECT_EQ(branch, tail->slot_branch);
    EXPECT_EQ(cmp, tail->slot_s1);
    EXPECT_EQ(0x3u, tail->consts.used_mask & 0x3u) << "the condition's constant comes along";
    EXPECT_EQ(0x1234, tail->consts.halves[0]);
    EXPECT_EQ(0x5678, tail->consts.halves[1]);
    pool_release(&pool);
}

} // namespace

namespace {

// The clean-up over hand-made words after rewriting: stores of one slot
// from temporary 32, loads of it into work registers, arithmetic writing a
// register between them.
struct Cleanup : HandWords {
    mem_pool alloc_pool;
    ra_state state = {};
    std::vector<gpu_instr *> made;

    void SetUp() override
    {
        HandWords::SetUp();
        ASSERT_TRUE(pool_init(&alloc_pool, 0, pool_root(c->pool)));
        state.caller_pool = c->pool;
        state.pool = &alloc_pool;
        state.function = f;
        state.cfg = f->cfg;
        ptr_set_init(&state.spilled, &alloc_pool);
        ASSERT_EQ(1, ra_spill_init(&state));
    }

    void TearDown() override
    {
        // This pool was set up on the root of the context's pool, so it is released before the
        // base class takes the context down.
        pool_release(&alloc_pool);
        HandWords::TearDown();
    }

    gpu_instr *access(int32_t opcode, int32_t slot)
    {
        instruction_word *w = word(WORD_KIND_LS);
        gpu_instr *i = gpu_instr_create(c->pool, UNIT_LS1, opcode, 0);
        i->word_kind = WORD_KIND_LS;
        i->spill_slot = slot;
        i->operands[0].used = 1;
        i->operands[0].reg = REG_STACK_BASE;
        i->operands[0].size = SIZE_64;
        i->operands[0].const_offset = slot;
        i->op_size = i->dest_size = SIZE_32;
        swizzle_identity_padded(&i->dest_lanes, 4, 16);
        w->slot_ls1 = i;
        w->slot_mask |= UNIT_LS1;
        void *head = nullptr;
        // The head stays null for the first access of a slot. New entries go in front, so the list
        // runs from the latest access to the earliest.
        ptr_map_find(&state.spill->slot_accesses, ra_slot_key(slot), &head);
        auto *a = (ra_slot_access *)pool_alloc(c->pool, sizeof(ra_slot_access));
        *a = {(ra_slot_access *)head, i, nullptr};
        ptr_map_insert(&state.spill->slot_accesses, ra_slot_key(slot), a);
        // Each access counts 1 here, as in a block outside loops, so the weights taken in the
        // table are simply numbers of accesses.
        state.spill->spill_weight += 1;
        made.push_back(i);
        return i;
    }

    ir_symbol *symbol = nullptr;

    gpu_instr *store_from(int32_t reg, uint32_t lanes)
    {
        gpu_instr *st = access(OP_STACK_STORE, -16);
        st->operands[2].used = 1;
        st->operands[2].reg = reg;
        st->operands[2].size = SIZE_32;
        // Starts from a swizzle with no lanes and adds the chosen ones at their own positions.
        // Mask 0x5 gives a store of lanes 0 and 2 with gaps at 1 and 3.
        swizzle_fill_unused(&st->operands[2].swizzle);
        for (uint32_t l = 0; l < 4; ++l)
            if (lanes & (1u << l))
                st->operands[2].swizzle.lanes[l] = (uint8_t)l;
        st->dest_lanes = st->operands[2].swizzle;
        st->dest_reg = REG_NONE;
        return st;
    }

    // Word program: S store from r5, T store from temporary 32, H store of
    // lanes 0 and 2 of temporary 32; L load into r0, l load into r1, K load
    // of lanes 0-2 into r0, M load into temporary 32; U and V a store from
    // temporary 32 and a load into r0 through a symbol; A, B arithmetic
    // writing r0, r1; P arithmetic filling temporary 32, X another write of
    // it; Z arithmetic reading temporary 32 into r1.
    void build(const char *program)
    {
        for (const char *p = program; *p; ++p) {
            if (*p == 'S' || *p == 'T' || *p == 'H') {
                store_from(*p == 'S' ? 5 : REG_TEMP_FIRST, *p == 'H' ? 0x5 : 0xF);
            } else if (*p == 'L' || *p == 'l' || *p == 'M' || *p == 'K') {
                gpu_instr *ld = access(OP_STACK_LOAD, -16);
                ld->dest_reg = *p == 'l' ? 1 : *p == 'M' ? REG_TEMP_FIRST : 0;
                // Dropping lane 3 gives a load of three lanes. The store with the gap lacks lane
                // 1, so it can't serve this load even though lanes 0 and 2 match.
                if (*p == 'K')
                    ld->dest_lanes.lanes[3] = SWIZZLE_UNUSED;
            } else if (*p == 'U' || *p == 'V') {
                // Accesses through a symbol are built without access(), so they have no spill
                // slot, no list entry and no weight. The rows that use them therefore expect no
                // weight to be taken and no spill room to remain.
                if (!symbol)
                    symbol = ir_symbol_create(c, "spilled", IR_SPACE_THREAD_LOCAL, 16, 16);
                instruction_word *w = word(WORD_KIND_LS);
                gpu_instr *i = gpu_instr_create(c->pool, UNIT_LS1, *p == 'U' ? OP_STACK_STORE : OP_STACK_LOAD, 0);
                i->word_kind = WORD_KIND_LS;
                i->operands[0].used = 1;
                i->operands[0].reg = REG_STACK_BASE;
                i->operands[0].size = SIZE_64;
                i->operands[0].base_symbol = symbol;
                i->op_size = i->dest_size = SIZE_32;
                swizzle_identity_padded(&i->dest_lanes, 4, 16);
                if (*p == 'U') {
                    i->operands[2].used = 1;
                    i->operands[2].reg = REG_TEMP_FIRST;
                    i->operands[2].size = SIZE_32;
                    i->operands[2].swizzle = i->dest_lanes;
                    i->dest_reg = REG_NONE;
                } else {
                    i->dest_reg = 0;
                }
                w->slot_ls1 = i;
                w->slot_mask |= UNIT_LS1;
                made.push_back(i);
            } else {
                instruction_word *w = word(WORD_KIND_ARITH);
                gpu_instr *i = gpu_instr_create(c->pool, UNIT_V0, 16, 0);
                i->word_kind = WORD_KIND_ARITH;
                // The register also identifies the letter when the words are read back, so a
                // filling instruction redirected to r0 shows up as A.
                i->dest_reg = *p == 'A' ? 0 : *p == 'B' || *p == 'Z' ? 1 : REG_TEMP_FIRST;
                i->op_size = i->dest_size = SIZE_32;
                swizzle_identity_padded(&i->dest_lanes, 4, 4);
                // The second write of the temporary leaves lane 0 out. That tells it apart from
                // the first when read back, and it still spoils the temporary as a source for all
                // four lanes.
                if (*p == 'X')
                    i->dest_lanes.lanes[0] = SWIZZLE_UNUSED;
                if (*p == 'Z') {
                    i->operands[0].used = 1;
                    i->operands[0].reg = REG_TEMP_FIRST;
                    i->operands[0].size = SIZE_32;
                    swizzle_identity_padded(&i->operands[0].swizzle, 4, 4);
                }
                w->slot_v0 = i;
                w->slot_mask |= UNIT_V0;
                made.push_back(i);
            }
        }
    }

    // Writes one letter per word of the block named by b. An emptied word gives a dash, so
    // positions stay comparable with the program. C is a register copy, and R or r a read of the
    // temporary into r0 or r1. Tests on the registers involved sit inside, since the letter alone
    // wouldn't show them.
    std::string left()
    {
        std::string out;
        for (instruction_word *w = cg_block_of(b)->word_head; w; w = w->next) {
            gpu_instr *i = w->slot_ls1 ? w->slot_ls1 : w->slot_v0;
            // Tested first because a copy sits in the second vector unit, which the choice of
            // instruction above doesn't look at. The word would otherwise read as empty.
            if (w->slot_v1 && w->slot_v1->opcode == 123) {
                // A register copy: r1 takes what r0 holds.
                EXPECT_EQ(1, w->slot_v1->dest_reg);
                EXPECT_EQ(0, w->slot_v1->operands[1].reg);
                out += 'C';
            } else if (!i) {
                out += '-';
            } else if (i->opcode == 272) {
                // A read of the temporary the store read.
                EXPECT_EQ(REG_TEMP_FIRST, i->operands[0].reg);
                EXPECT_TRUE(swizzle_is_identity(i->operands[0].swizzle));
                out += i->dest_reg == 0 ? 'R' : 'r';
            } else if (i->opcode == OP_STACK_STORE) {
                out += i->operands[0].base_symbol       ? 'U'
                       : i->operands[2].reg == 5         ? 'S'
                       : i->operands[2].swizzle.lanes[1] < 16 ? 'T'
                                                          : 'H';
            } else if (i->opcode == OP_STACK_LOAD) {
                out += i->operands[0].base_symbol ? 'V'
                       : i->dest_reg == 1         ? 'l'
                       : i->dest_reg != 0         ? 'M'
                       : i->dest_lanes.lanes[3] < 16 ? 'L'
                                                    : 'K';
            } else {
                out += i->operands[0].used ? 'Z' : i->dest_reg == 0 ? 'A' : i->dest_reg == 1 ? 'B'
                       : i->dest_lanes.lanes[0] < 16 ? 'P' : 'X';
            }
        }
        return out;
    }
};

// In "PTL" the fill, store and load become "A--": the fill writes r0 itself, so both the store and
// the load go, the weight drops by 2 and no stack is left. "SLl" becomes "SL-C": the load word is
// emptied and a copy from r0 to r1 appears in a word behind it, with no weight taken.
TEST_F(Cleanup, StoresAndLoadsThatChangeNothingGo)
{
    struct row {
        const char *name;
        const char *program;
        const char *left;
        uint32_t weight_taken;
        uint32_t stack_bytes;
    } rows[] = {
        {"a second load into the same register goes, unweighed", "SLL", "SL-", 0, 16},
        {"a write between keeps the second load", "SLAL", "SLAL", 0, 16},
        {"a load into another register becomes a copy after it", "SLl", "SL-C", 0, 16},
        {"the copy goes before the word that overwrites the first register", "SLAl", "SLCA-", 0, 16},
        {"a word touching the second register keeps the load", "SLABl", "SLABl", 0, 16},
        {"a store overwritten before any load goes", "SSL", "-SL", 1, 16},
        {"a load between keeps both stores", "SLSL", "SLSL", 0, 16},
        {"a slot never loaded loses its store and its room", "SA", "-A", 1, 0},
        // Store forwarding from the temporary the store read.
        {"a load after a store from a temporary reads the temporary", "TL", "-R", 1, 0},
        {"every later load of the slot reads it too", "TLl", "-Rr", 1, 0},
        {"a load of the temporary itself goes, weighed", "TM", "--", 2, 0},
        {"the temporary overwritten: the load moves up before that", "TXL", "-RX", 1, 0},
        {"a load that cannot move up past a write of its register stays", "TXAL", "TXAL", 0, 16},
        {"a load of lanes the store did not write stays", "HK", "HK", 0, 16},
        {"a store through a symbol serves a load of the symbol", "UV", "UR", 0, 0},
        {"not once its temporary is overwritten", "UXV", "UXV", 0, 0},
        // Folding the read into the instruction that filled the temporary.
        {"the filling instruction writes the load's register itself", "PTL", "A--", 2, 0},
        {"not across a write of the load's register", "PTAL", "P-AR", 1, 0},
        {"not across a read of the temporary", "PTZL", "P-ZR", 1, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        made.clear();
        // The symbol belongs to the context of the previous row, which has just been torn down.
        // Keeping the pointer would make build() use it again.
        symbol = nullptr;
        ir_node *value = ir_new_float_splat(c, b, 4, IR_SIZE_32, 1.0);
        // The slot is entered in both directions, from slot to value and from value to slot,
        // before any access refers to it.
        ptr_map_insert(&state.spill->slot_map, ra_slot_key(-16), value);
        ptr_map_insert(&state.spill->value_slots, value, (void *)(intptr_t)-16);
        build(r.program);
        uint32_t before = state.spill->spill_weight;
        ((cg_module_fields *)c->module->codegen)->stack_bytes = 16;
        ASSERT_EQ(1, ra_spill_cleanup(c->pool, &state, f));
        EXPECT_EQ(r.left, left());
        // Compared with the weight counted while the program was built, so a row names only the
        // difference. A second load that is dropped leaves the weight alone, while a dropped store
        // takes 1 off.
        EXPECT_EQ(before - r.weight_taken, state.spill->spill_weight);
        EXPECT_EQ(r.stack_bytes, ((cg_module_fields *)c->module->codegen)->stack_bytes)
            << "slots laid out again from the size before allocation";
    }
}

// The second sweep: a join whose two predecessors both end with an intact
// store of the slot from one temporary, at one offset with one swizzle,
// reads the temporary instead of the slot.
TEST_F(Cleanup, StoresAllPredecessorsEndWithServeTheJoin)
{
    struct row {
        const char *name;
        const char *left_side, *right_side;
        const char *join_left;
    } rows[] = {
        {"both sides store the slot from temporary 32", "T", "T", "R"},
        {"one side overwrites the temporary after its store", "T", "TX", "L"},
        {"the other side overwrites it", "TX", "T", "L"},
        {"one side does not store the slot", "T", "A", "L"},
        {"the other side does not", "A", "T", "L"},
        {"one side stores only some lanes", "T", "H", "L"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        TearDown();
        SetUp();
        made.clear();
        ir_block *entry = b;
        ir_block *left_block = ir_build_block(c, f), *right_block = ir_build_block(c, f), *join = ir_build_block(c, f);
        ir_node *cond = ir_new_op2_mod(c, entry, IR_OP_ICMP, IR_TYPE_BOOL32, IR_COND_ULT,
                                       ir_new_int_splat(c, entry, 1, 1, IR_SIZE_32),
                                       ir_new_int_splat(c, entry, 2, 1, IR_SIZE_32));
        ASSERT_TRUE(ir_block_set_terminator(c, entry, IR_OP_BR, cond, left_block, right_block));
        ASSERT_TRUE(ir_block_set_terminator(c, left_block, IR_OP_BR, nullptr, join, nullptr));
        ASSERT_TRUE(ir_block_set_terminator(c, right_block, IR_OP_BR, nullptr, join, nullptr));
        ASSERT_TRUE(ir_block_set_return(c, join, 0, nullptr));
        // The fixture attached its data before these three blocks existed, so they are given their
        // fields here. Words can't be added to them earlier.
        for (ir_block *x : {left_block, right_block, join})
            x->codegen = pool_alloc(c->pool, sizeof(cg_block_fields));
        ASSERT_TRUE(cg_order_blocks(c->pool, f));
        ir_node *value = ir_new_float_splat(c, entry, 4, IR_SIZE_32, 1.0);
        ptr_map_insert(&state.spill->slot_map, ra_slot_key(-16), value);
        ptr_map_insert(&state.spill->value_slots, value, (void *)(intptr_t)-16);
        // Assigning b directs build() to each block in turn. The join comes last, so left() then
        // reads the join's words.
        b = entry;
        build("A");
        b = left_block;
        build(r.left_side);
        b = right_block;
        build(r.right_side);
        b = join;
        build("L");
        ((cg_module_fields *)c->module->codegen)->stack_bytes = 16;
        ASSERT_EQ(1, ra_spill_cleanup(c->pool, &state, f));
        EXPECT_EQ(r.join_left, left());
    }
}

// A compute shader on a core with issue 10: a lone atomic in the second
// load/store slot gets a store word before it, and the store's 4-byte slot
// stays inside the stack and clear of the spill slots laid out again.
TEST_F(Cleanup, GuardStoresBeforeLoneAtomicsKeepTheirSlotClear)
{
    uint32_t hw = 0;
    // Takes the first known core that has the issue. The assertion after the loop keeps the test
    // from running on a core number of 0 when there is none.
    for (const hw_core_info &row : hw_known_cores)
        if (hw_has_issue(row.hw_id, 10)) {
            hw = row.hw_id;
            break;
        }
    ASSERT_NE(0u, hw);
    compiler_options *options = compiler_options_create(c->pool);
    compiler_options_set_hw_id(options, hw);
    state.target = ir_target_create(c->pool, IR_STAGE_COMPUTE, options);
    f->codegen = pool_alloc(c->pool, sizeof(cg_function_fields));
    ((cg_function_fields *)f->codegen)->reschedule = 1;
    ir_node *value = ir_new_float_splat(c, b, 4, IR_SIZE_32, 1.0);
    ptr_map_insert(&state.spill->slot_map, ra_slot_key(-16), value);
    ptr_map_insert(&state.spill->value_slots, value, (void *)(intptr_t)-16);
    ((cg_module_fields *)c->module->codegen)->stack_bytes = 16;
    build("SL");
    instruction_word *atomic_word = word(WORD_KIND_LS);
    gpu_instr *atomic = gpu_instr_create(c->pool, UNIT_LS1, 320, 0);
    atomic->word_kind = WORD_KIND_LS;
    atomic_word->slot_ls1 = atomic;
    atomic_word->slot_mask = UNIT_LS1;
    // The counterexample: the same atomic, but with the word's first load/store slot filled. Its
    // predecessor must still be the lone atomic's word afterwards, so nothing was put between
    // them.
    instruction_word *paired = word(WORD_KIND_LS);
    paired->slot_ls0 = gpu_instr_create(c->pool, UNIT_LS0, 392, 0);
    paired->slot_ls1 = gpu_instr_create(c->pool, UNIT_LS1, 320, 0);
    paired->slot_mask = UNIT_LS0 | UNIT_LS1;
    ASSERT_EQ(1, ra_insert_guard_words(&state));
    ASSERT_NE(nullptr, atomic_word->prev);
    gpu_instr *guard = atomic_word->prev->slot_ls1;
    ASSERT_NE(nullptr, guard);
    EXPECT_EQ(OP_VOLATILE_STORE, guard->opcode);
    EXPECT_EQ(REG_STACK_BASE, guard->operands[0].reg);
    EXPECT_EQ(REG_ZERO, guard->operands[2].reg);
    EXPECT_EQ(atomic_word, paired->prev) << "an atomic beside a filled first slot needs no guard";
    EXPECT_EQ(0u, ((cg_function_fields *)f->codegen)->reschedule);
    // The clean-up lays the spill slots out again from the saved size.
    ASSERT_EQ(1, ra_spill_cleanup(c->pool, &state, f));
    uint32_t stack = ((cg_module_fields *)c->module->codegen)->stack_bytes;
    int32_t at = guard->operands[0].const_offset;
    // The spill slot covers -16 to -1, so the guard's four bytes must end at or below -16. An
    // offset of -20 is the highest that fits, and the stack must then be at least 20 bytes.
    EXPECT_LE(-(int64_t)stack, at) << "inside the stack";
    EXPECT_LE(at + 4, -16) << "clear of the spill slot at -16";
}

} // namespace
