// The code generation driver: configuration lists, budgets from the
// work-group size, the retry ladder driven by injected allocation results,
// the reset of the IR before every retry, and the stack limit.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/compiler_options.h"
#include "support/message_log.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "codegen/cg_rmu.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "core_fixture.h"

namespace {

// Fixes the field order that the expected strings below rely on: register count, spilling allowed,
// lowered word limit, spill retry, small-overflow retry, branch feeder marking. A field added to
// the configuration does not show up in comparisons until it is printed here.
std::string config_text(const codegen_reg_config &c)
{
    char buf[64];
    snprintf(buf, sizeof buf, "(%u,%u,%u,%u,%u,%u)", c.work_regs, c.allow_spill, c.lower_word_limit, c.spill_retry,
             c.small_spill_retry, c.mark_branch_feeders);
    return buf;
}

// Searches the table of known cores for a property, so tests name the issue or feature they need
// and not a particular revision. If no row matches, the test is marked as failed but goes on with
// id 0.
uint32_t hw_where(bool (*want)(uint32_t))
{
    for (const hw_core_info &row : hw_known_cores)
        if (want(row.hw_id))
            return row.hw_id;
    ADD_FAILURE() << "no core revision has the wanted issue/feature mix";
    return 0;
}

// Ties a compute or graphics target, its options and a message log to the IR context of the base
// fixture. Options, target and module fields come from the context's pool, so tests release none
// of them one by one.
struct CgDriver : vornoc_test::IrFixture {
    compiler_options *options = nullptr;
    ir_target *target = nullptr;
    message_log log = {};

    // Can be called again within a test to change stage or core: it replaces options and target
    // and sets up the log anew, but keeps codegen fields that the module already has. The ASSERT
    // macros leave just this helper, so the caller continues after a failure.
    void use_target(uint32_t stage, uint32_t hw_id)
    {
        options = compiler_options_create(c->pool);
        ASSERT_NE(nullptr, options);
        compiler_options_set_hw_id(options, hw_id);
        target = ir_target_create(c->pool, stage, options);
        ASSERT_NE(nullptr, target);
        c->target = target;
        c->module->target = target;
        ASSERT_TRUE(message_log_init(&log, c->pool, nullptr, nullptr, 0));
        if (!c->module->codegen)
            c->module->codegen = pool_alloc(c->pool, sizeof(cg_module_fields));
    }

    // Gives the module a new compute entry with one size record. A later call replaces the entry,
    // so a test can walk through many group sizes on one module.
    void group(int64_t x, int64_t y, int64_t z)
    {
        auto *size = (ir_workgroup_size *)pool_alloc(c->pool, sizeof(ir_workgroup_size));
        auto **sizes = (const ir_workgroup_size **)pool_alloc(c->pool, 3 * sizeof(void *));
        auto *entry = (ir_compute_entry *)pool_alloc(c->pool, sizeof(ir_compute_entry));
        *size = {x, y, z};
        sizes[0] = size;
        entry->sizes = sizes;
        c->module->compute_entry = entry;
    }

    // A function of one block: a value, an ordered store of it, return.
    ir_function *simple_function(const char *name)
    {
        ir_function *f = function(name);
        ir_block *b = ir_build_block(c, f);
        ir_node *v = ir_new_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, i32(b, 1), i32(b, 2));
        ir_node *p = ir_node_alloc(b, IR_OP_UNDEF, ir_type_make_pointer(IR_SIZE_32, IR_SPACE_GLOBAL));
        ir_build_store(c, b, IR_OP_STORE, IR_TYPE_VOID, 0, p, v);
        EXPECT_TRUE(ir_block_set_return(c, b, 0, nullptr));
        return f;
    }

    std::string log_text()
    {
        std::string s(message_log_text_size(&log), '\0');
        message_log_copy_text(&log, &s[0], s.size());
        // Going through c_str() ends the result at the first NUL, so terminators inside the sized
        // buffer do not spoil comparisons with literals.
        return s.c_str();
    }
};

// ---- configuration lists ----

TEST(CgConfigs, PickEditsTheEntryBeforeAnOverBudgetCandidate)
{
    // Once a candidate exceeds the budget, the entry before it becomes the last resort. With a
    // budget of 8, the 16-register entries drop out, (8,0,0,1,0,0) turns into (8,1,0,0,0,0), which
    // may spill at once, and a copy with lowered word limit and branch feeder marking follows.
    // With 16 nothing is over budget and the list is passed on unchanged.
    const codegen_reg_config compute[] = {{4, 0, 0, 0, 0, 0}, {8, 0, 0, 1, 0, 0}, {16, 1, 0, 0, 0, 0},
                                          {16, 1, 0, 0, 0, 1}};
    struct row {
        uint32_t max;
        std::vector<std::string> expected;
    } rows[] = {
        {16, {"(4,0,0,0,0,0)", "(8,0,0,1,0,0)", "(16,1,0,0,0,0)", "(16,1,0,0,0,1)"}},
        {8, {"(4,0,0,0,0,0)", "(8,1,0,0,0,0)", "(8,1,1,0,0,1)"}},
        {4, {"(4,1,0,0,0,0)", "(4,1,1,0,0,1)"}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.max);
        codegen_reg_config out[5] = {};
        uint32_t n = codegen_pick_reg_configs(out, compute, 4, r.max, 0);
        std::vector<std::string> got;
        for (uint32_t i = 0; i < n; ++i)
            got.push_back(config_text(out[i]));
        EXPECT_EQ(r.expected, got);
    }
}

TEST_F(CgDriver, CandidateListsByStage)
{
    struct row {
        uint32_t stage;
        bool issue8;
        std::vector<std::string> expected;
    } rows[] = {
        {IR_STAGE_COMPUTE, false, {"(4,0,0,0,0,0)", "(8,0,0,1,0,0)", "(16,1,0,0,0,0)", "(16,1,0,0,0,1)"}},
        {IR_STAGE_VERTEX, false, {"(4,0,0,0,1,0)", "(8,0,0,1,0,0)", "(16,1,0,0,0,0)", "(16,1,0,0,0,1)"}},
        {IR_STAGE_VERTEX, true, {"(4,0,0,1,1,0)", "(8,1,0,0,0,0)", "(8,1,1,0,0,1)"}},
        {IR_STAGE_FRAGMENT, false, {"(4,0,0,1,1,0)", "(8,1,0,0,0,0)", "(8,1,1,0,0,1)"}},
        {IR_STAGE_GEOMETRY, false, {"(4,0,0,1,1,0)", "(8,1,0,0,0,0)", "(8,1,1,0,0,1)"}},
    };
    // Issue 8 matters to the vertex stage here: with it, vertex shaders get the list that fragment
    // and geometry use, which ends at 8 registers, and without it their list goes on to 16.
    uint32_t with8 = hw_where([](uint32_t id) { return hw_has_issue(id, 8) != 0; });
    uint32_t without8 = hw_where([](uint32_t id) { return hw_has_issue(id, 8) == 0; });
    for (const row &r : rows) {
        use_target(r.stage, r.issue8 ? with8 : without8);
        uint32_t n = 0;
        const codegen_reg_config *list = codegen_stage_candidates(target, &n);
        std::vector<std::string> got;
        for (uint32_t i = 0; i < n; ++i)
            got.push_back(config_text(list[i]));
        EXPECT_EQ(r.expected, got) << "stage " << r.stage << " issue 8 " << r.issue8;
    }
}

// With a barrier, the rows behave like 1024 registers shared by the work items, cut down to 16, 8
// or 4 each. 64 items get 16, 65 and 128 get 8, 256 get 4, and 257 get 0, meaning that the group
// does not fit. Without a barrier, a plain core ignores the size. On the rounding core 3x21 is 63
// items yet gets 8, which fits dimensions being rounded up before they are multiplied.
TEST_F(CgDriver, WorkBudgetFromTheWorkGroupSize)
{
    uint32_t rounding = hw_where([](uint32_t id) { return hw_has_feature(id, 14) != 0; });
    uint32_t plain = hw_where([](uint32_t id) { return hw_has_feature(id, 14) == 0; });
    ir_function *f = function("main");
    ir_block *b = ir_build_block(c, f);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    struct row {
        uint32_t hw;
        bool barrier;
        int64_t x, y, z;
        uint32_t expected;
    } rows[] = {
        {plain, true, 16, 16, 1, 4},       {plain, true, 16, 16, 2, 0},  {plain, true, 257, 1, 1, 0},
        {plain, true, 65, 1, 1, 8},        {plain, true, 128, 1, 1, 8},  {plain, true, 64, 1, 1, 16},
        {plain, false, 1024, 1024, 1, 16}, {rounding, false, 6, 6, 1, 16}, {rounding, false, 16, 16, 1, 4},
        {rounding, false, 3, 21, 1, 8},
        // Sizes whose product does not fit 64 bits must not wrap into a
        // small group.
        {plain, true, INT64_C(1) << 32, INT64_C(1) << 32, 16, 0},
    };
    ir_node *barrier = nullptr;
    for (const row &r : rows) {
        // Rows share one function, so the barrier node is added or deleted only when a row differs
        // from the one before it.
        use_target(IR_STAGE_COMPUTE, r.hw);
        group(r.x, r.y, r.z);
        if (r.barrier && !barrier)
            barrier = ir_node_alloc(b, IR_OP_BARRIER, IR_TYPE_VOID);
        if (!r.barrier && barrier) {
            ir_node_delete(barrier);
            barrier = nullptr;
        }
        EXPECT_EQ(r.expected, codegen_max_work_budget(c->module, target))
            << r.x << "x" << r.y << "x" << r.z << " barrier " << r.barrier << " hw " << std::hex << r.hw;
    }
    // The group flag word counts like a barrier.
    use_target(IR_STAGE_COMPUTE, plain);
    c->module->group_flags = 1;
    group(16, 16, 1);
    EXPECT_EQ(4u, codegen_max_work_budget(c->module, target));
    // The module still has its 16x16 group and the flag, but outside the compute stage neither
    // lowers the budget.
    use_target(IR_STAGE_FRAGMENT, plain);
    EXPECT_EQ(16u, codegen_max_work_budget(c->module, target));
}

TEST_F(CgDriver, TooLargeGroupFailsWithTheResourceMessage)
{
    uint32_t plain = hw_where([](uint32_t id) { return hw_has_feature(id, 14) == 0; });
    use_target(IR_STAGE_COMPUTE, plain);
    simple_function("main");
    c->module->group_flags = 1;
    // 17 * 16 is 272 items, more than the 256 that still get 4 registers, so the budget is 0 and
    // the run ends with the resource message.
    group(17, 16, 1);
    EXPECT_EQ(0, codegen_run_with_passes(c->pool, &log, target, c->module, options, codegen_pass_registry));
    EXPECT_EQ("0:1: F0003: Not enough group local resources\n", log_text());
}

// The budget depends on stage and core, and for fragment shaders on the last argument as well:
// going from 4 to 16 there halves the result from 16 to 8. Issue 8 costs the vertex stage 4, from
// 20 down to 16, and geometry gets none.
TEST_F(CgDriver, UniformBudgets)
{
    uint32_t with8 = hw_where([](uint32_t id) { return hw_has_issue(id, 8) != 0; });
    uint32_t without8 = hw_where([](uint32_t id) { return hw_has_issue(id, 8) == 0; });
    use_target(IR_STAGE_VERTEX, without8);
    EXPECT_EQ(20u, codegen_uniform_budget(target, options, 4));
    use_target(IR_STAGE_VERTEX, with8);
    EXPECT_EQ(16u, codegen_uniform_budget(target, options, 4));
    use_target(IR_STAGE_FRAGMENT, without8);
    EXPECT_EQ(16u, codegen_uniform_budget(target, options, 4));
    EXPECT_EQ(8u, codegen_uniform_budget(target, options, 16));
    use_target(IR_STAGE_COMPUTE, with8);
    EXPECT_EQ(8u, codegen_uniform_budget(target, options, 4));
    use_target(IR_STAGE_GEOMETRY, with8);
    EXPECT_EQ(0u, codegen_uniform_budget(target, options, 4));
}

// ---- the ladder with injected allocation results ----

struct ladder_call {
    // What one register allocation call saw in the context. The values are copied at the time of
    // the call because the driver changes the context between tries.
    uint32_t work_regs;
    uint32_t state;
    std::string function;
    uint32_t spill_neighbours;
};

// Connects a test with the fake passes: the test fills in results and peaks beforehand, and the
// fakes append to calls. Results are consumed one per function and try, not one per try.
struct ladder_script {
    std::vector<alloc_result> results;      // handed out in order; past the end: done
    std::vector<uint8_t> peaks;             // word_value_peak to leave behind, per call
    std::vector<ladder_call> calls;
    uint32_t iselect_calls = 0;
    std::function<void(ir_function *)> on_iselect;
};

// Passes are plain function pointers that cannot capture a fixture, so the script reaches them
// through this pointer. CgLadder sets it in SetUp and clears it in TearDown; the fakes below
// dereference it unchecked and so need that fixture.
ladder_script *script;

int32_t fake_pass(codegen_context *, ir_function *, void *, int32_t *)
{
    return 1;
}

// Stands in for instruction selection, which runs ahead of allocation in each try. The hook
// therefore sees the IR as the reset left it and may change it before the next reset.
int32_t fake_iselect(codegen_context *, ir_function *f, void *, int32_t *)
{
    ++script->iselect_calls;
    if (script->on_iselect)
        script->on_iselect(f);
    return 1;
}

int32_t fake_allocation(codegen_context *ctx, ir_function *f, void *argument, int32_t *)
{
    // The index is taken before the call is recorded, so the first call uses results[0]. Once the
    // results run out, allocation reports success with no registers used, which keeps a short
    // script from looping.
    size_t i = script->calls.size();
    script->calls.push_back({ctx->reg_config.work_regs, ctx->ladder_state, f->name, ctx->spill_neighbours});
    alloc_result *r = (alloc_result *)argument;
    EXPECT_EQ(0u, r->done) << "the driver zeroes the result before every call";
    if (i < script->results.size())
        *r = script->results[i];
    else
        r->done = 1;
    // A missing peak leaves the function's field alone, so it keeps whatever the last reset stored
    // there.
    if (i < script->peaks.size())
        ((cg_function_fields *)f->codegen)->word_value_peak = script->peaks[i];
    return 1;
}

int32_t fake_module_pass(codegen_context *, ir_function *, void *, const codegen_pass_descriptor *)
{
    return 1;
}

// Entries are looked up by CG_PASS_* index, as the replaced CG_PASS_REGISTER_ALLOCATION entry in
// later tests shows, so their order must follow that enumeration. The uniform pass is the one with
// a module entry instead of a per-function entry.
const codegen_pass_descriptor FAKE_PASSES[CG_PASS_COUNT] = {
    {"final", 1, 7, fake_pass, nullptr},
    {"iselect", 1, 1, fake_iselect, nullptr},
    {"register_allocation", 1, 5, fake_allocation, nullptr},
    {"realloc_uniform", 0, 10, nullptr, fake_module_pass},
    {"reorder", 1, 4, fake_pass, nullptr},
    {"reorder_and_pair", 1, 6, fake_pass, nullptr},
    {"rescheduler", 1, 9, fake_pass, nullptr},
    {"resolve_reg_class", 1, 2, fake_pass, nullptr},
    {"scheduler", 1, 3, fake_pass, nullptr},
    {"warping", 1, 8, fake_pass, nullptr},
};

// An allocation that did not finish: done stays 0. The ladder looks both at the excess itself and
// at its share of the total when it chooses the next step.
alloc_result failed(uint32_t excess, uint32_t total)
{
    alloc_result r = {};
    r.excess_values = excess;
    r.total_values = total;
    return r;
}

// A successful allocation. Its spill weight can still lead the ladder to reject it in state 4, so
// done alone does not mean that the try is kept.
alloc_result fits(uint32_t regs, uint32_t spill_weight = 0, uint32_t spilled = 0)
{
    alloc_result r = {};
    r.done = 1;
    r.regs_used = regs;
    r.spill_weight = spill_weight;
    r.spilled = spilled;
    return r;
}

// Runs the ladder with scripted passes and a context filled in by hand, so codegen_try_configs can
// be called without the rest of the driver.
struct CgLadder : CgDriver {
    ladder_script s;
    codegen_context ctx = {};

    void SetUp() override
    {
        CgDriver::SetUp();
        script = &s;
    }
    void TearDown() override
    {
        script = nullptr;
        CgDriver::TearDown();
    }

    // Functions have to be built before this call, because the preparation works on those already
    // in the module. The uniform state is created after it and completes the context that the
    // ladder needs.
    void prepare(uint32_t stage)
    {
        use_target(stage, 0x80200);
        ASSERT_TRUE(codegen_prepare_functions(c->pool, target, c->module));
        ctx.pool = c->pool;
        ctx.module = c->module;
        ctx.options = options;
        ctx.log = &log;
        ctx.rmu = rmu_state_create(c->pool, c->module, 0);
        ASSERT_NE(nullptr, ctx.rmu);
    }

    // Writes each allocation call as name:registers/state, with a plus sign when neighbour
    // spilling was on. So main:8/3+ is an 8-register try in state 3 with that option.
    std::vector<std::string> trace()
    {
        std::vector<std::string> out;
        for (const ladder_call &call : s.calls)
            out.push_back(call.function + ":" + std::to_string(call.work_regs) + "/" + std::to_string(call.state) +
                          (call.spill_neighbours ? "+" : ""));
        return out;
    }
};

TEST_F(CgLadder, TransitionsOfTheFragmentList)
{
    simple_function("main");
    prepare(IR_STAGE_FRAGMENT);
    // An entry of 255 registers ends the list. The 4-register entry allows both retries, so an
    // excess of up to 5 leads to state 2 with the same registers, while 6 moves on to 8 registers.
    // After state 2, an excess of 2 among 100 values is worth spilling in state 4, but 2 among 10,
    // or no values at all, is not.
    const codegen_reg_config list[5] = {{4, 0, 0, 1, 1, 0}, {8, 1, 0, 0, 0, 0}, {8, 1, 1, 0, 0, 1}, {255}, {255}};
    struct row {
        const char *name;
        std::vector<alloc_result> results;
        std::vector<std::string> expected;
        int32_t ok;
    } rows[] = {
        {"fits at once", {fits(3)}, {"main:4/0"}, 1},
        {"small overflow, then fits", {failed(5, 100), fits(4)}, {"main:4/0", "main:4/2"}, 1},
        {"large overflow moves on", {failed(6, 100), fits(6)}, {"main:4/0", "main:8/0"}, 1},
        {"small overflow, then spilling", {failed(2, 100), failed(2, 100), fits(4)},
         {"main:4/0", "main:4/2", "main:4/4"}, 1},
        {"too much excess for spilling", {failed(2, 10), failed(2, 10), fits(8)},
         {"main:4/0", "main:4/2", "main:8/0"}, 1},
        {"no values counted", {failed(0, 0), failed(0, 0), fits(8)}, {"main:4/0", "main:4/2", "main:8/0"}, 1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        // fake_allocation picks its result by the number of recorded calls, so the record must be
        // emptied before each row or the new script would start in the middle.
        s.calls.clear();
        s.results = r.results;
        EXPECT_EQ(r.ok, codegen_try_configs(&ctx, list, FAKE_PASSES));
        EXPECT_EQ(r.expected, trace());
    }
}

TEST_F(CgLadder, LoweredWordLimitRepeatsUntilFour)
{
    simple_function("main");
    prepare(IR_STAGE_FRAGMENT);
    const codegen_reg_config list[5] = {{8, 1, 1, 0, 0, 1}, {255}, {255}, {255}, {255}};
    ir_function *f = c->module->functions->function;
    auto *ff = (cg_function_fields *)f->codegen;
    // Seven failures cover five tries of the normal ladder and two with neighbour spilling. The
    // peaks decide each next limit, and the selection hook collects the limit in force at the
    // start of each try.
    s.results = std::vector<alloc_result>(7, failed(9, 10));
    s.peaks = {12, 9, 6, 0, 0, 0};
    std::vector<uint32_t> limits;
    s.on_iselect = [&](ir_function *g) { limits.push_back(((cg_function_fields *)g->codegen)->word_value_limit); };
    EXPECT_EQ(0, codegen_try_configs(&ctx, list, FAKE_PASSES)) << "the list runs out";
    // 99 → min(12, 99) − 2 = 10 → min(9, 10) − 2 = 7 → min(6, 7) − 1 = 5 →
    // min(0, 5) − 1 stays at 0 instead of wrapping to 255 (which would retry
    // for ever); at 0 the ladder moves on and the list ends. The last
    // configuration's try with neighbour spilling starts at 99 again.
    EXPECT_EQ((std::vector<uint32_t>{99, 10, 7, 5, 0, 99, 0}), limits);
    EXPECT_EQ((std::vector<std::string>{"main:8/0", "main:8/3", "main:8/3", "main:8/3", "main:8/3", "main:8/0+",
                                        "main:8/3+"}),
              trace());
    EXPECT_EQ(0u, ff->word_value_limit);
    EXPECT_EQ("", log_text()) << "an exhausted list logs nothing of its own";
}

// Once every configuration failed, the largest is tried once more with
// register allocation spilling the values that keep a reload out; when
// that fails too, the run fails.
TEST_F(CgLadder, AnExhaustedListTriesTheLargestOnceMoreSpillingNeighbours)
{
    simple_function("main");
    prepare(IR_STAGE_FRAGMENT);
    // The second entry has no retry flags, so its failure ends the list at once. An excess of 6 is
    // too large for the small-overflow retry of the first entry, which gives exactly one try per
    // entry before the extra one.
    const codegen_reg_config list[5] = {{4, 0, 0, 1, 1, 0}, {8, 1, 0, 0, 0, 0}, {255}, {255}, {255}};
    struct row {
        const char *name;
        std::vector<alloc_result> results;
        int32_t ok;
    } rows[] = {
        {"fits on the last try", {failed(6, 100), failed(3, 100), fits(8, 2, 1)}, 1},
        {"fails on the last try too", {failed(6, 100), failed(3, 100), failed(3, 100)}, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        s.calls.clear();
        s.results = r.results;
        // The rows share one context, and the flag of the last try would otherwise carry over and
        // put a plus sign on the first calls of the next row.
        ctx.spill_neighbours = 0;
        EXPECT_EQ(r.ok, codegen_try_configs(&ctx, list, FAKE_PASSES));
        EXPECT_EQ((std::vector<std::string>{"main:4/0", "main:8/0", "main:8/0+"}), trace());
    }
    EXPECT_EQ("", log_text()) << "an exhausted list logs nothing of its own";
}

TEST_F(CgLadder, EveryFunctionAgainAfterARetry)
{
    simple_function("first");
    simple_function("second");
    prepare(IR_STAGE_FRAGMENT);
    const codegen_reg_config list[5] = {{4, 0, 0, 1, 1, 0}, {8, 1, 0, 0, 0, 0}, {255}, {255}, {255}};
    // The second function's excess of 1 sends both functions back in state 2, although the first
    // had already fitted. The totals come from that second round: 3 registers for the first
    // function, 4 for the second, and a maximum of 4.
    s.results = {fits(2, 0, 1), failed(1, 100), fits(3), fits(4)};
    ASSERT_EQ(1, codegen_try_configs(&ctx, list, FAKE_PASSES));
    EXPECT_EQ((std::vector<std::string>{"first:4/0", "second:4/0", "first:4/2", "second:4/2"}), trace());
    EXPECT_EQ(4u, ctx.max_work_regs_used);
    EXPECT_EQ(0u, ctx.spilled) << "the spill of a discarded try does not count";
    EXPECT_EQ(3u, ((cg_function_fields *)c->module->functions->function->codegen)->work_regs_used);
}

// Appends words to a block so that weighted_word_counts has something to count. The number of
// arithmetic and load/store words decides whether a spilling result is accepted.
void add_words(mem_pool *pool, ir_block *b, uint32_t kind, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        vornoc_test::append_word(pool, b, kind);
}

TEST_F(CgLadder, SpillAcceptanceInStateFour)
{
    ir_function *f = simple_function("main");
    prepare(IR_STAGE_FRAGMENT);
    ir_block *b = ir_function_first_block(f);
    add_words(c->pool, b, WORD_KIND_LS, 4);
    // With the small-overflow retry off and the spill retry on, the first failure goes directly to
    // state 4, where the result's spill weight is judged.
    const codegen_reg_config list[5] = {{4, 0, 0, 1, 0, 0}, {8, 1, 0, 0, 0, 0}, {255}, {255}, {255}};
    // Four load/store words of which three are spill weight: one left over,
    // nothing to hide the spills behind.
    s.results = {failed(1, 100), fits(4, 3, 1), fits(6)};
    ASSERT_EQ(1, codegen_try_configs(&ctx, list, FAKE_PASSES));
    EXPECT_EQ((std::vector<std::string>{"main:4/0", "main:4/4", "main:8/0"}), trace());
    EXPECT_EQ(0u, ctx.spilled);
    // Ten arithmetic words give the spills room.
    add_words(c->pool, b, WORD_KIND_ARITH, 10);
    s.calls.clear();
    s.results = {failed(1, 100), fits(4, 3, 1)};
    ASSERT_EQ(1, codegen_try_configs(&ctx, list, FAKE_PASSES));
    EXPECT_EQ((std::vector<std::string>{"main:4/0", "main:4/4"}), trace());
    EXPECT_EQ(1u, ctx.spilled);
    // More spill weight than load/store words: nothing is left to hide
    // the spills behind, however the difference is taken.
    s.calls.clear();
    // 4 load/store words minus a weight of 40 is below zero. Taken as an unsigned difference it
    // would look like plenty of room, so the case checks that the ladder still moves on to 8
    // registers.
    s.results = {failed(1, 100), fits(4, 40, 1), fits(6)};
    ASSERT_EQ(1, codegen_try_configs(&ctx, list, FAKE_PASSES));
    EXPECT_EQ((std::vector<std::string>{"main:4/0", "main:4/4", "main:8/0"}), trace());
    // In this one-block function each added word counts once: 10 arithmetic and 4 load/store. The
    // accept and reject cases above rest on these numbers.
    weighted_counts w = weighted_word_counts(f);
    EXPECT_EQ(10u, w.arith);
    EXPECT_EQ(4u, w.load_store);
    EXPECT_EQ(0u, w.texture);
}

TEST_F(CgLadder, ModuleWithoutFunctionsFailsQuietly)
{
    use_target(IR_STAGE_FRAGMENT, 0x80200);
    // A failed run can leave the log empty, so a caller has to go by the return value and not by
    // the presence of a message.
    EXPECT_EQ(0, codegen_run_with_passes(c->pool, &log, target, c->module, options, FAKE_PASSES));
    EXPECT_EQ("", log_text());
}

// Bytes that allocation_with_stack requests on each call, 0 for none. It is a global for the same
// reason as script, and the test that uses it sets it back to 0 at the end.
uint32_t stack_request;

// An allocation that succeeds at the first try and may take stack as real spilling would, so the
// stack limit can be tested without values that have to be spilled.
int32_t allocation_with_stack(codegen_context *, ir_function *f, void *argument, int32_t *)
{
    alloc_result *r = (alloc_result *)argument;
    r->done = 1;
    r->regs_used = 2;
    if (stack_request)
        codegen_alloc_stack(f, stack_request, 16);
    return 1;
}

TEST_F(CgLadder, WholeRunThroughTheTailAndTheStackLimit)
{
    // 131056 is the last multiple of 16 below 131072, and the limit itself is already refused. The
    // requests are multiples of 16 because the slot is aligned to 16, so the size comes back
    // unchanged in stack_size.
    struct row {
        uint32_t request;
        int32_t ok;
        const char *log;
    } rows[] = {
        {0, 1, ""},
        {131056, 1, ""},
        {131072, 0, "0:1: F0003: Not enough stack space!\n"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.request);
        // Renews the whole fixture for each row, since a run changes the module and its stack
        // count. The function and target are then built afresh; pointers from the row before must
        // not be used.
        TearDown();
        SetUp();
        ir_function *f = simple_function("main");
        f->entry_point = 1;
        use_target(IR_STAGE_VERTEX, 0x80200);
        codegen_pass_descriptor passes[CG_PASS_COUNT];
        // Works on a copy, so the replaced allocation does not reach other tests that use the
        // shared table.
        memcpy(passes, FAKE_PASSES, sizeof passes);
        passes[CG_PASS_REGISTER_ALLOCATION].per_function_entry = allocation_with_stack;
        stack_request = r.request;
        EXPECT_EQ(r.ok, codegen_run_with_passes(c->pool, &log, target, c->module, options, passes));
        EXPECT_EQ(r.log, log_text());
        if (r.ok)
            EXPECT_EQ(r.request, c->module->stack_size);
    }
    stack_request = 0;
}

// Fails without logging anything, so the driver has to supply the message. The next function logs
// its own reason first and must not get a second one from the driver.
int32_t allocation_gives_up(codegen_context *, ir_function *, void *, int32_t *)
{
    return 0;
}

int32_t allocation_gives_up_with_word(codegen_context *c, ir_function *, void *, int32_t *)
{
    message_log_error(c->log, MSG_KIND_RESOURCE_LIMIT, 0, "Out of registers\n");
    return 0;
}

// A pass that fails without a word of its own is named in the internal
// error; one that explains itself is left alone.
TEST_F(CgLadder, SilentPassFailureNamesThePass)
{
    struct row {
        codegen_function_pass_fn allocation;
        const char *log;
    } rows[] = {
        {allocation_gives_up, "0:1: F0002: Internal compiler error.\nFailing step: register_allocation\n"},
        {allocation_gives_up_with_word, "0:1: F0003: Out of registers\n"},
    };
    for (const row &r : rows) {
        TearDown();
        SetUp();
        simple_function("main");
        use_target(IR_STAGE_FRAGMENT, 0x80200);
        codegen_pass_descriptor passes[CG_PASS_COUNT];
        memcpy(passes, FAKE_PASSES, sizeof passes);
        passes[CG_PASS_REGISTER_ALLOCATION].per_function_entry = r.allocation;
        EXPECT_EQ(0, codegen_run_with_passes(c->pool, &log, target, c->module, options, passes));
        // Compares just the start of the log, so further text after the expected message does not
        // fail the test.
        EXPECT_EQ(0u, log_text().find(r.log)) << log_text();
    }
}

// ---- reset before a retry ----

struct node_state {
    // The parts of a node that a try may change, with the sources of its dependencies in list
    // order. A node without an annotation is recorded with pending -1.
    ir_node *node;
    ir_block *block;
    int32_t pending;
    uint32_t users_left;
    uint16_t flags;
    std::vector<ir_node *> deps;
};

// A copy of the state that the reset has to bring back. Nodes are compared by position, so two
// snapshots are comparable only when they were taken from the same node list.
struct ir_snapshot {
    std::vector<node_state> nodes;
    std::vector<std::pair<ir_block *, ir_edge *>> first_successors;
    std::vector<uint32_t> taken;
    uint8_t limit;

    // What differs, empty when nothing does.
    std::string diff(const ir_snapshot &o) const
    {
        // Gives up at once when the counts differ, because the loop below indexes both lists
        // together. Other differences are collected, so a failure names each part that was not
        // restored.
        std::string d;
        if (nodes.size() != o.nodes.size())
            return "node count";
        for (size_t i = 0; i < nodes.size(); ++i) {
            const node_state &a = nodes[i], &b = o.nodes[i];
            if (a.block != b.block)
                d += "block of node " + std::to_string(i) + "; ";
            if (a.pending != b.pending || a.users_left != b.users_left || a.flags != b.flags)
                d += "annotation of node " + std::to_string(i) + "; ";
            if (a.deps != b.deps)
                d += "dependencies of node " + std::to_string(i) + "; ";
        }
        if (first_successors != o.first_successors || taken != o.taken)
            d += "successor edges; ";
        if (limit != o.limit)
            d += "word limit; ";
        return d;
    }
};

ir_snapshot snapshot(ir_function *f, const std::vector<ir_node *> &nodes)
{
    ir_snapshot s;
    // Goes through a list given by the caller and not through the blocks: nodes that have moved to
    // another block must still appear at the same index.
    for (ir_node *n : nodes) {
        node_annot *a = node_annot_of(n);
        s.nodes.push_back({n, n->block, a ? a->pending : -1, a ? a->users_left : 0, a ? a->flags : (uint16_t)0, {}});
        for (ir_edge *e = n->deps; e; e = e->next_in)
            s.nodes.back().deps.push_back(ir_edge_source_node(e));
    }
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b)) {
        // Keeps the head of the successor list as well as the flags of its edges, so exchanging
        // the two targets of a branch shows up as a difference.
        s.first_successors.push_back({b, b->succs});
        for (ir_edge *e = b->succs; e; e = e->next_out)
            s.taken.push_back(e->flag);
    }
    s.limit = ((cg_function_fields *)f->codegen)->word_value_limit;
    return s;
}

TEST_F(CgLadder, RetryStartsFromThePreparedIr)
{
    // A diamond: entry branches to left and right, and both go on to join, where a phi merges the
    // sum and the product. It offers what the disturbance needs: a branch with two targets to
    // swap, values to move between blocks, and a store that starts without dependencies.
    ir_function *f = function("main");
    ir_block *entry = ir_build_block(c, f), *left = ir_build_block(c, f), *right = ir_build_block(c, f),
             *join = ir_build_block(c, f);
    ir_node *x = i32(entry, 7);
    ir_node *flag = ir_new_op2_mod(c, entry, IR_OP_ICMP, IR_TYPE_BOOL32, IR_COND_EQ, x, i32(entry, 3));
    ASSERT_TRUE(ir_block_set_terminator(c, entry, IR_OP_BR, flag, left, right));
    ir_node *a = ir_new_op2(c, left, IR_OP_ADD, IR_TYPE_INT32, x, x);
    ASSERT_TRUE(ir_block_set_terminator(c, left, IR_OP_BR, nullptr, join, nullptr));
    ir_node *m = ir_new_op2(c, right, IR_OP_MUL, IR_TYPE_INT32, x, x);
    ASSERT_TRUE(ir_block_set_terminator(c, right, IR_OP_BR, nullptr, join, nullptr));
    ir_node *phi = ir_new_phi(c, join, IR_TYPE_INT32);
    ir_phi_add_incoming(c, join, phi, a, left);
    ir_phi_add_incoming(c, join, phi, m, right);
    ir_node *p = ir_node_alloc(join, IR_OP_UNDEF, ir_type_make_pointer(IR_SIZE_32, IR_SPACE_GLOBAL));
    ir_node *store = ir_build_store(c, join, IR_OP_STORE, IR_TYPE_VOID, 0, p, phi);
    ASSERT_TRUE(ir_block_set_return(c, join, 0, nullptr));
    prepare(IR_STAGE_FRAGMENT);

    std::vector<ir_node *> nodes = {x, flag, a, m, phi, p, store};
    // Taken after the preparation, since that is the state a retry must return to, not the IR as
    // it was first built.
    const ir_snapshot prepared = snapshot(f, nodes);
    for (ir_node *n : nodes)
        ASSERT_NE(nullptr, node_annot_of(n)) << "preparation annotates every reachable value";

    // Each try, the selection sees the prepared IR and then disturbs it the
    // way the passes do: nodes move, counters run down, a register gets
    // fixed, branch targets swap, the spill clean-up adds a dependency edge
    // (from a node that has no dependencies of its own).
    std::vector<std::string> seen_prepared;
    s.on_iselect = [&](ir_function *g) {
        // Compares before disturbing anything. The first entry shows the untouched preparation,
        // and the later ones show what the reset made of the damage done by the try before.
        seen_prepared.push_back(prepared.diff(snapshot(g, nodes)));
        a->block = join;
        m->block = entry;
        node_annot *an = node_annot_of(x);
        an->pending = 3;
        an->users_left = 0;
        // Clears the old register bits before it sets number 7; merging without the mask could
        // leave a mix of both numbers. The flag that marks the register as fixed is set along with
        // it.
        an->flags = (uint16_t)((an->flags & ~ANNOT_REGISTER_MASK) | ANNOT_FIXED_REGISTER | (7u << ANNOT_REGISTER_SHIFT));
        cg_block_swap_successors(entry);
        // Records the swap on the block just after doing it, so the flag and the actual edge order
        // agree when the reset runs.
        cg_block_of(entry)->cg_flags |= CG_BLOCK_SUCCESSORS_SWAPPED;
        ir_edge *extra = ir_node_add_dependency(g, flag, store);
        ASSERT_NE(nullptr, extra);
        // Added edges are entered in this set, which sets them apart from the edges of the
        // prepared IR. The checks at the end expect the reset to remove this edge from both of its
        // nodes.
        ASSERT_TRUE(ptr_set_insert((ptr_set *)cg_cfg_of(g->cfg)->added_edges, extra));
    };
    const codegen_reg_config list[5] = {{4, 0, 0, 1, 1, 0}, {8, 1, 0, 0, 0, 0}, {255}, {255}, {255}};
    // Leads through four tries: 4 registers in states 0, 2 and 4, then 8 registers in state 0.
    // Each try needs a clean diff, so the reset is checked for three different transitions.
    s.results = {failed(2, 100), failed(2, 100), failed(50, 100), fits(6)};
    ASSERT_EQ(1, codegen_try_configs(&ctx, list, FAKE_PASSES));
    EXPECT_EQ((std::vector<std::string>{"", "", "", ""}), seen_prepared);
    ASSERT_NE(nullptr, store->deps) << "the last try's added edge stays until a reset";
    EXPECT_EQ(flag, ir_edge_source_node(store->deps));
    ASSERT_TRUE(codegen_retry_reset(f, CG_LADDER_FIRST));
    EXPECT_EQ(nullptr, store->deps);
    EXPECT_EQ(nullptr, flag->dependents);
}

TEST_F(CgLadder, ResetKeepsTheLoweredLimitInStateThree)
{
    simple_function("main");
    prepare(IR_STAGE_FRAGMENT);
    ir_function *f = c->module->functions->function;
    auto *ff = (cg_function_fields *)f->codegen;
    // 7 stands for a limit that the ladder has already lowered. State 3 must keep it, or the steps
    // of the lowering would start over; the reset for state 2 returns it to 99 and clears the
    // peak.
    ff->word_value_limit = 7;
    ff->word_value_peak = 5;
    ASSERT_TRUE(codegen_retry_reset(f, CG_LADDER_LOWER_WORD_LIMIT));
    EXPECT_EQ(7u, ff->word_value_limit);
    ASSERT_TRUE(codegen_retry_reset(f, CG_LADDER_SMALL_OVERFLOW));
    EXPECT_EQ(99u, ff->word_value_limit);
    EXPECT_EQ(0u, ff->word_value_peak);
}

// ---- stack ----

TEST_F(CgDriver, StackSlotsAndTheStackLimit)
{
    use_target(IR_STAGE_FRAGMENT, 0x80200);
    ir_function *f = simple_function("main");
    // Slots lie at negative offsets and grow downwards. One byte still takes 4, giving -4; 8 more
    // bytes reach 12, which alignment to 8 rounds up to 16, giving -16.
    EXPECT_EQ(-4, codegen_alloc_stack(f, 1, 1));
    EXPECT_EQ(-16, codegen_alloc_stack(f, 8, 8));
    codegen_context ctx = {};
    ctx.module = c->module;
    ctx.log = &log;
    auto *mf = (cg_module_fields *)c->module->codegen;
    // Sets the byte count directly to test both sides of the limit: 131071 passes and 131072
    // fails.
    mf->stack_bytes = 131071;
    EXPECT_EQ(1, codegen_check_stack(&ctx));
    EXPECT_EQ("", log_text());
    mf->stack_bytes = 131072;
    EXPECT_EQ(0, codegen_check_stack(&ctx));
    EXPECT_EQ("0:1: F0003: Not enough stack space!\n", log_text());
    // A slot far past the limit saturates instead of wrapping below it.
    mf->stack_bytes = 0x7ffffff0;
    codegen_alloc_stack(f, 0xfffffff0u, 16);
    EXPECT_GE(mf->stack_bytes, (uint32_t)CG_MAX_STACK_BYTES);
}

} // namespace
