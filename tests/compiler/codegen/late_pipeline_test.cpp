// The late passes on code the code generator made itself: a function is
// selected, scheduled, paired and allocated on each of four cores, and
// after every late pass the words must still compute what they computed
// when allocation finished.
#include <algorithm>

#include "codegen/cg_rmu.h"
#include "codegen/isel.h"
#include "codegen/ra_alloc.h"
#include "codegen/reg_class.h"
#include "codegen/sched.h"
#include "late_fixture.h"
#include "support/word_stream.h"
#include "stream_decoder.h"

namespace {

using late_test::LateFixture;

struct Pipeline : LateFixture, testing::WithParamInterface<uint32_t> {
    ir_block *b = nullptr;
    ir_symbol *global = nullptr;

    void SetUp() override
    {
        IrFixture::SetUp();
        use_core(GetParam(), IR_STAGE_VERTEX);
        global = ir_symbol_create(c, "g", IR_SPACE_GLOBAL, 1024, 16);
        b = ir_build_block(c, f);
    }

    ir_node *address(uint32_t offset)
    {
        ir_type p = ir_type_make_pointer(IR_SIZE_64, IR_SPACE_GLOBAL);
        ir_node *base = ir_new_addr_of(c, b, p, global);
        return offset ? ir_new_op2(c, b, IR_OP_ADD, p, base, ir_new_int_splat(c, b, offset, 1, IR_SIZE_64)) : base;
    }

    ir_node *load_at(ir_type t, uint32_t offset)
    {
        return ir_build_load(c, b, IR_OP_LOAD, t, 0, address(offset));
    }

    void store_at(ir_node *value, uint32_t offset)
    {
        ir_build_store(c, b, IR_OP_STORE, IR_TYPE_VOID, 0, address(offset), value);
    }

    // Selection to allocation, as the driver's try does it; false when a
    // step before the late passes gives up.
    bool try_allocate(uint32_t work = 16)
    {
        for (ir_node *n = b->first; n; n = n->next)
            if (!((n->flags >> 1) & 0xFFFF))
                n->flags |= ((1u << ir_type_lanes(n->type)) - 1) << 1;
        if (!codegen_prepare_functions(c->pool, target, c->module))
            return false;
        ff = (cg_function_fields *)f->codegen;
        ctx.rmu = rmu_state_create(c->pool, c->module, 0);
        ctx.reg_config = {work, 0, 0, 0, 0, 0};
        int32_t changed = 0;
        alloc_result r = {};
        if (!cg_pass_iselect(&ctx, f, nullptr, &changed) || !cg_pass_resolve_reg_class(&ctx, f, nullptr, &changed) ||
            !cg_pass_scheduler(&ctx, f, nullptr, &changed) || !cg_pass_reorder(&ctx, f, nullptr, &changed) ||
            !cg_pass_register_allocation(&ctx, f, &r, &changed) || !r.done)
            return false;
        ff->work_regs_used = r.regs_used;
        ctx.max_work_regs_used = r.regs_used;
        return true;
    }

    void allocate()
    {
        for (ir_node *n = b->first; n; n = n->next)
            if (!((n->flags >> 1) & 0xFFFF))
                n->flags |= ((1u << ir_type_lanes(n->type)) - 1) << 1;
        ASSERT_TRUE(codegen_prepare_functions(c->pool, target, c->module));
        ff = (cg_function_fields *)f->codegen;
        ctx.rmu = rmu_state_create(c->pool, c->module, 0);
        ctx.reg_config = {16, 0, 0, 0, 0, 0};
        int32_t changed = 0;
        ASSERT_TRUE(cg_pass_iselect(&ctx, f, nullptr, &changed));
        ASSERT_TRUE(cg_pass_resolve_reg_class(&ctx, f, nullptr, &changed));
        ASSERT_TRUE(cg_pass_scheduler(&ctx, f, nullptr, &changed));
        ASSERT_TRUE(cg_pass_reorder(&ctx, f, nullptr, &changed));
        alloc_result r = {};
        ASSERT_TRUE(cg_pass_register_allocation(&ctx, f, &r, &changed));
        ASSERT_EQ(1u, r.done);
        ff->work_regs_used = r.regs_used;
        ctx.max_work_regs_used = r.regs_used;
    }
};

std::vector<uint32_t> four_cores()
{
    std::vector<uint32_t> out;
    auto take = [&](bool (*want)(uint32_t)) {
        for (const hw_core_info &row : hw_known_cores)
            if (want(row.hw_id) && std::find(out.begin(), out.end(), row.hw_id) == out.end()) {
                out.push_back(row.hw_id);
                return;
            }
    };
    take([](uint32_t hw) { return hw_has_feature(hw, 0) != 0; });
    take([](uint32_t hw) { return hw_has_feature(hw, 20) != 0; });
    take([](uint32_t hw) { return hw_has_feature(hw, 10) != 0 || hw_has_feature(hw, 11) != 0; });
    take([](uint32_t hw) { return !hw_has_feature(hw, 0) && !hw_has_feature(hw, 20); });
    return out;
}

INSTANTIATE_TEST_SUITE_P(Cores, Pipeline, testing::ValuesIn(four_cores()));

TEST_P(Pipeline, EveryLatePassKeepsWhatTheWordsCompute)
{
    const ir_type vec4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4);
    const ir_type vec3 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 3);
    std::vector<ir_node *> leaves;
    for (uint32_t i = 0; i < 8; ++i)
        leaves.push_back(load_at(i % 3 == 0 ? IR_TYPE_FLOAT32 : i % 3 == 1 ? vec3 : vec4, 16 * i));
    ir_node *acc = leaves[2];
    for (uint32_t i = 0; i < leaves.size(); ++i) {
        ir_node *x = leaves[i];
        if (ir_type_lanes(x->type) == 4)
            acc = ir_new_op2(c, b, i % 2 ? IR_OP_FMUL : IR_OP_FADD, vec4, acc, x);
    }
    ir_node *p = ir_new_op2(c, b, IR_OP_FMUL, vec3, leaves[1], leaves[4]);
    ir_node *q = ir_new_op2(c, b, IR_OP_FADD, vec3, leaves[4], leaves[7]);
    store_at(acc, 256);
    store_at(p, 272);
    store_at(q, 288);
    store_at(leaves[3], 304);
    store_at(ir_new_op2(c, b, IR_OP_FADD, IR_TYPE_FLOAT32, leaves[0], leaves[6]), 320);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    allocate();
    if (HasFatalFailure())
        return;
    cfg_renumber_words(f->cfg);
    std::vector<late_test::path_effects> before = late_test::all_paths(f);
    ASSERT_FALSE(before[0].empty());
    ASSERT_EQ(1, cg_pass_realloc_uniform(&ctx, nullptr, nullptr, nullptr));
    struct step {
        const char *name;
        int32_t (*pass)(codegen_context *, ir_function *, void *, int32_t *);
    } steps[] = {{"reorder_and_pair", cg_pass_reorder_and_pair},
                 {"final", cg_pass_final},
                 {"warping", cg_pass_warping},
                 {"rescheduler", cg_pass_rescheduler}};
    for (const step &s : steps) {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(1, run(s.pass));
        EXPECT_EQ(before, late_test::all_paths(f));
    }
    check_words();
}

// Generated straight-line functions (fixed seed): loads of mixed widths,
// lane-wise arithmetic over them and stores of some results.
TEST_P(Pipeline, GeneratedFunctionsKeepWhatTheyComputeThroughEveryLatePass)
{
    uint32_t seed = 0x9e3779b9u ^ GetParam();
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    uint32_t compiled = 0;
    for (uint32_t round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        TearDown();
        SetUp();
        const ir_type types[] = {IR_TYPE_FLOAT32, ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 2),
                                 ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 3),
                                 ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4)};
        std::vector<ir_node *> values[4];
        uint32_t offset = 0;
        for (uint32_t i = 0; i < 6; ++i) {
            uint32_t t = next(4);
            values[t].push_back(load_at(types[t], offset));
            offset += 16;
        }
        uint32_t stores = 0;
        for (uint32_t i = 0; i < 14; ++i) {
            uint32_t t = next(4);
            if (values[t].empty())
                continue;
            ir_node *x = values[t][next((uint32_t)values[t].size())];
            ir_node *y = values[t][next((uint32_t)values[t].size())];
            ir_node *r = ir_new_op2(c, b, next(2) ? IR_OP_FADD : IR_OP_FMUL, types[t], x, y);
            values[t].push_back(r);
            if (next(3) == 0) {
                store_at(r, 512 + 16 * stores++);
            }
        }
        for (uint32_t t = 0; t < 4; ++t)
            if (!values[t].empty())
                store_at(values[t].back(), 512 + 16 * stores++);
        ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
        // Half the rounds with a smaller budget, for denser words.
        if (!try_allocate(round % 2 ? 8 : 16))
            continue;
        ++compiled;
        cfg_renumber_words(f->cfg);
        std::vector<late_test::path_effects> before = late_test::all_paths(f);
        ASSERT_EQ(1, cg_pass_realloc_uniform(&ctx, nullptr, nullptr, nullptr));
        for (auto pass : {cg_pass_reorder_and_pair, cg_pass_final, cg_pass_warping, cg_pass_rescheduler}) {
            ASSERT_EQ(1, run(pass));
            EXPECT_EQ(before, late_test::all_paths(f));
        }
        check_words();
    }
    EXPECT_GE(compiled, 8u) << "most generated functions reach the late passes";
}

TEST_P(Pipeline, TheDriverRunsEveryPassThroughToADecodableStream)
{
    const ir_type vec4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4);
    ir_node *x = load_at(vec4, 0), *y = load_at(vec4, 16), *z = load_at(vec4, 32);
    store_at(ir_new_op2(c, b, IR_OP_FMUL, vec4, ir_new_op2(c, b, IR_OP_FADD, vec4, x, y), z), 48);
    store_at(ir_new_op2(c, b, IR_OP_FADD, vec4, x, z), 64);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    for (ir_node *n = b->first; n; n = n->next)
        if (!((n->flags >> 1) & 0xFFFF))
            n->flags |= ((1u << ir_type_lanes(n->type)) - 1) << 1;
    ASSERT_EQ(1, codegen_run_with_passes(c->pool, nullptr, target, c->module, options, codegen_pass_registry));
    uint32_t words = count_words(b);
    ASSERT_GT(words, 0u);
    int64_t size = 0;
    for (instruction_word *w : words_of(b))
        size += w->encoded_size;
    ASSERT_NE(nullptr, f->code);
    ASSERT_GE((int64_t)f->code->word_count, size);
    std::vector<uint32_t> code(f->code->words, f->code->words + size);
    std::vector<decoded_word> decoded;
    std::string error;
    EXPECT_TRUE(decode_stream(code, &decoded, &error)) << error;
    EXPECT_EQ(words, decoded.size());
}

} // namespace
