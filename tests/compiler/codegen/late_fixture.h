// Hand-built words for the passes that run after scheduling, and a
// value-flow check: the words are run symbolically along every path (each
// register byte holds a hash of how it was computed) and the effects (every
// instruction without a register result, with the values it reads) must be
// the same before and after a pass.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "support/compiler_options.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_late.h"
#include "codegen/cg_prepare.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "core_fixture.h"
#include "support/IrTestContext.h"

namespace late_test {

inline uint64_t mix(uint64_t h, uint64_t v)
{
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0xbf58476d1ce4e5b9ull;
    return h ^ (h >> 31);
}

// Effects of one path, sorted (independent effects may change order).
typedef std::vector<uint64_t> path_effects;

struct FlowRun {
    std::map<std::pair<int32_t, uint32_t>, uint64_t> regs;
    path_effects effects;

    uint64_t byte(int32_t reg, uint32_t b)
    {
        auto it = regs.find({reg, b});
        return it != regs.end() ? it->second : mix(mix(7, (uint64_t)reg), b);
    }

    uint64_t element(const instruction_word *w, const gpu_operand &op, uint32_t e)
    {
        uint32_t width = 1u << op.size;
        uint64_t h = mix(11, op.modifier);
        if (op.sub_instr)
            return mix(h, (uint64_t)op.sub_instr->opcode);
        for (uint32_t k = 0; k < width; ++k) {
            uint32_t b = e * width + k;
            if (b >= 16)
                break;
            if (op.reg == REG_CONST_BLOCK || op.reg == 27) {
                uint16_t half = w->consts.halves[b / 2];
                h = mix(h, (half >> (8 * (b & 1))) & 0xFF);
            } else if (op.reg == REG_NONE) {
                h = mix(h, mix((uint64_t)(uintptr_t)op.const_node, 0));
            } else {
                h = mix(h, byte(op.reg, b));
            }
        }
        return h;
    }

    uint64_t signature(const gpu_instr *i)
    {
        uint64_t h = mix(mix(mix(1, (uint64_t)i->opcode), i->op_size), (uint64_t)i->sub_kind);
        h = mix(mix(h, i->dest_mods), i->inline_constant);
        // Addresses may sit in operands that read no register.
        for (const gpu_operand &op : i->operands)
            h = mix(mix(mix(h, (uint64_t)op.const_offset), (uint64_t)(uintptr_t)op.base_symbol), op.index_scale);
        return h;
    }

    // Per result lane: what the lane reads of every operand.
    struct pending_write {
        int32_t reg;
        uint32_t b;
        uint64_t v;
    };

    void read_instr(const instruction_word *w, const gpu_instr *i, std::vector<pending_write> *out)
    {
        uint64_t sig = signature(i);
        bool has_dest = i->dest_reg != REG_NONE && !swizzle_is_empty(i->dest_lanes);
        if (!has_dest) {
            uint64_t h = sig;
            for (const gpu_operand &op : i->operands) {
                if (!op.used)
                    continue;
                for (uint32_t l = 0; l < 16; ++l)
                    if (op.swizzle.lanes[l] < 16)
                        h = mix(mix(h, l), element(w, op, op.swizzle.lanes[l]));
            }
            effects.push_back(h);
            return;
        }
        uint32_t width = 1u << i->dest_size;
        for (uint32_t l = 0; l < 16; ++l) {
            if (i->dest_lanes.lanes[l] >= 16 || l * width >= 16)
                continue;
            uint64_t h = sig;
            for (const gpu_operand &op : i->operands)
                if (op.used)
                    h = mix(h, op.swizzle.lanes[l] < 16 ? element(w, op, op.swizzle.lanes[l]) : 5);
            for (uint32_t k = 0; k < width; ++k)
                out->push_back({i->dest_reg, l * width + k, mix(h, k)});
        }
    }

    void run_word(const instruction_word *w)
    {
        const gpu_instr *early[] = {w->slot_ls0, w->slot_v0, w->slot_s0};
        // A conditional branch's condition is an effect; jumps only pick
        // the path, and passes may add them.
        const gpu_instr *branch = w->slot_branch && w->slot_branch->branch_truth != 0xFFFF ? w->slot_branch : nullptr;
        const gpu_instr *late[] = {w->slot_ls1, w->slot_tex, w->slot_v1, w->slot_s1, w->slot_lut, branch};
        std::vector<pending_write> writes;
        for (const gpu_instr *i : early)
            if (i)
                read_instr(w, i, &writes);
        for (const pending_write &p : writes)
            regs[{p.reg, p.b}] = p.v;
        writes.clear();
        for (const gpu_instr *i : late)
            if (i)
                read_instr(w, i, &writes);
        for (const pending_write &p : writes)
            regs[{p.reg, p.b}] = p.v;
    }
};

// Runs the function from its first layout block; the k-th conditional
// branch met is taken when bit k of `choices` is set.
inline path_effects run_path(ir_function *f, uint32_t choices)
{
    FlowRun run;
    ir_cfg *cfg = f->cfg;
    std::map<const ir_block *, uint32_t> index;
    for (uint32_t i = 0; i < cfg->layout_count; ++i)
        index[cfg->layout[i]] = i;
    uint32_t at = 0, decisions = 0;
    for (uint32_t steps = 0; at < cfg->layout_count && steps < 64; ++steps) {
        cg_block_fields *bf = cg_block_of(cfg->layout[at]);
        const gpu_instr *branch = nullptr;
        for (instruction_word *w = bf->word_head; w; w = w->next) {
            run.run_word(w);
            if (w->slot_branch && w->slot_branch->target_block)
                branch = w->slot_branch;
        }
        bool taken = false;
        if (branch)
            taken = branch->branch_truth == 0xFFFF || ((choices >> decisions++) & 1);
        if (taken) {
            auto it = index.find(branch->target_block);
            if (it == index.end())
                break;
            at = it->second;
        } else {
            if (cfg->layout[at]->kind == IR_TERM_EXIT || cfg->layout[at]->kind == IR_TERM_RETURN)
                break;
            ++at;
        }
    }
    std::sort(run.effects.begin(), run.effects.end());
    return run.effects;
}

inline std::vector<path_effects> all_paths(ir_function *f)
{
    std::vector<path_effects> out;
    for (uint32_t choices = 0; choices < 16; ++choices)
        out.push_back(run_path(f, choices));
    return out;
}

struct LateFixture : vornoc_test::IrFixture {
    ir_target *target = nullptr;
    compiler_options *options = nullptr;
    ir_function *f = nullptr;
    cg_function_fields *ff = nullptr;
    codegen_context ctx = {};

    void SetUp() override
    {
        IrFixture::SetUp();
        use_core(0x40001, IR_STAGE_FRAGMENT);
    }

    void use_core(uint32_t hw_id, uint32_t stage)
    {
        options = compiler_options_create(c->pool);
        compiler_options_set_hw_id(options, hw_id);
        target = ir_target_create(c->pool, stage, options);
        c->target = target;
        c->module->target = target;
        c->module->codegen = pool_alloc(c->pool, sizeof(cg_module_fields));
        f = function("main");
        f->entry_point = 1;
        ff = (cg_function_fields *)pool_alloc(c->pool, sizeof(cg_function_fields));
        ff->reschedule = 1;
        ff->work_regs_used = 8;
        f->codegen = ff;
        ctx.pool = c->pool;
        ctx.module = c->module;
        ctx.options = options;
    }

    std::vector<ir_block *> blocks(uint32_t n)
    {
        std::vector<ir_block *> out;
        for (uint32_t i = 0; i < n; ++i)
            out.push_back(ir_build_block(c, f));
        return out;
    }

    // One block ending the function.
    ir_block *single_block()
    {
        ir_block *b = ir_build_block(c, f);
        EXPECT_TRUE(ir_block_set_return(c, b, 0, nullptr));
        layout();
        return b;
    }

    void layout()
    {
        ASSERT_TRUE(cg_order_blocks(c->pool, f));
        for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
            if (!b->codegen)
                b->codegen = pool_alloc(c->pool, sizeof(cg_block_fields));
        if (!f->cfg->codegen)
            cg_cfg_attach(c->pool, f->cfg);
    }

    instruction_word *word(ir_block *b, uint32_t kind) { return vornoc_test::append_word(c->pool, b, kind); }

    gpu_instr *put(instruction_word *w, uint32_t unit, int32_t opcode)
    {
        gpu_instr *i = gpu_instr_create(c->pool, unit, opcode, unit & 0x4A ? 1 : 0);
        *word_slot_for_unit(w, unit) = i;
        w->slot_mask |= unit;
        i->word_kind = w->kind;
        i->op_size = SIZE_32;
        i->dest_size = SIZE_32;
        return i;
    }

    static void dest(gpu_instr *i, int32_t reg, uint32_t lanes)
    {
        i->dest_reg = reg;
        swizzle_fill_unused(&i->dest_lanes);
        for (uint32_t l = 0; l < 4; ++l)
            if (lanes & (1u << l))
                i->dest_lanes.lanes[l] = (uint8_t)l;
    }

    static void src(gpu_instr *i, uint32_t k, int32_t reg, uint32_t lanes, uint32_t size = SIZE_32)
    {
        gpu_operand &op = i->operands[k];
        op.used = 1;
        op.reg = reg;
        op.size = (int32_t)size;
        swizzle_fill_unused(&op.swizzle);
        for (uint32_t l = 0; l < 4; ++l)
            if (lanes & (1u << l))
                op.swizzle.lanes[l] = (uint8_t)l;
    }

    // A lane-wise arithmetic operation reg_d.lanes = reg_a op reg_b.
    gpu_instr *arith(instruction_word *w, uint32_t unit, int32_t opcode, int32_t d, int32_t a, int32_t b,
                     uint32_t lanes = 0xF)
    {
        gpu_instr *i = put(w, unit, opcode);
        dest(i, d, lanes);
        src(i, 0, a, lanes);
        if (b != REG_NONE)
            src(i, 1, b, lanes);
        return i;
    }

    // A memory write of register `reg` at `offset` (an effect).
    gpu_instr *store(instruction_word *w, int32_t reg, int32_t offset, int32_t opcode = 448)
    {
        gpu_instr *i = put(w, w->kind == WORD_KIND_LS ? UNIT_LS1 : UNIT_V1, opcode);
        src(i, 0, 40, 1, SIZE_64);
        i->operands[0].const_offset = offset;
        src(i, 2, reg, 0xF);
        return i;
    }

    gpu_instr *load(instruction_word *w, int32_t reg, int32_t offset, int32_t opcode = 404)
    {
        gpu_instr *i = put(w, UNIT_LS1, opcode);
        dest(i, reg, 0xF);
        src(i, 0, 40, 1, SIZE_64);
        i->operands[0].const_offset = offset;
        return i;
    }

    gpu_instr *jump(instruction_word *w, ir_block *to, uint16_t truth = 0xFFFF)
    {
        gpu_instr *br = put(w, UNIT_BRANCH, 770);
        br->branch_truth = truth;
        br->sub_kind = 1;
        br->target_block = to;
        br->dest_reg = REG_NONE;
        return br;
    }

    static uint32_t count_words(ir_block *b)
    {
        uint32_t n = 0;
        for (instruction_word *w = cg_block_of(b)->word_head; w; w = w->next)
            ++n;
        return n;
    }

    static std::vector<instruction_word *> words_of(ir_block *b)
    {
        std::vector<instruction_word *> out;
        for (instruction_word *w = cg_block_of(b)->word_head; w; w = w->next)
            out.push_back(w);
        return out;
    }

    // Links, slot masks and numbering: words numbered from 1 at the end of
    // the function, every instruction's position agreeing with its word.
    void check_words(bool numbered = true)
    {
        ir_cfg *cfg = f->cfg;
        uint32_t n = 1;
        for (uint32_t bi = cfg->layout_count; bi-- > 0;) {
            cg_block_fields *bf = cg_block_of(cfg->layout[bi]);
            instruction_word *prev = nullptr;
            for (instruction_word *w = bf->word_head; w; prev = w, w = w->next)
                ASSERT_EQ(prev, w->prev);
            ASSERT_EQ(prev, bf->word_tail);
            for (instruction_word *w = bf->word_tail; w; w = w->prev, ++n) {
                gpu_instr **slots[9];
                uint32_t k = word_slots(w, slots);
                for (uint32_t s = 0; s < k; ++s) {
                    gpu_instr *i = *slots[s];
                    EXPECT_TRUE(w->slot_mask & i->units) << "slot mask holds unit " << i->units;
                    if (numbered)
                        EXPECT_EQ((int32_t)n, i->sched_pos >> 2);
                }
                if (numbered)
                    EXPECT_EQ(n, w->index);
            }
        }
    }

    int32_t run(int32_t (*pass)(codegen_context *, ir_function *, void *, int32_t *))
    {
        int32_t change = 0;
        int32_t r = pass(&ctx, f, nullptr, &change);
        EXPECT_EQ(1, change);
        return r;
    }
};

} // namespace late_test

