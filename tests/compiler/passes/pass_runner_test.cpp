// The pass registry, the pipelines and the runner: pass numbers through
// both pipelines, the stop at the first failure, the scratch pool's life
// and modules without functions.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "../ir/support/IrTestContext.h"
#include "ir/ir_pass.h"
#include "passes/passes.h"
#include "support/ir_interp.h"
#include "support/ir_verify.h"

using namespace vornoc_test;

namespace {

// A pipeline table ends with an entry whose pass is null. A null condition does not end it,
// because it only marks an unconditional entry. The terminator is not counted.
uint32_t count_entries(const pass_pipeline_entry *p)
{
    uint32_t n = 0;
    while (p[n].pass)
        ++n;
    return n;
}

// Ties the registry to the two tables. Together they hold 32 + 37 = 69 entries, so the same
// descriptor may appear more than once, while a registry name must be unique.
TEST(PassRegistry, EveryPassOnceAndThePipelinesInOrder)
{
    ASSERT_EQ(pass_registry_count(), 54u);
    std::set<std::string> names;
    // The registry is an array of pointers closed by a null pointer. insert().second is false for
    // a name already in the set, which is how a duplicate shows up.
    for (uint32_t i = 0; pass_registry[i]; ++i)
        EXPECT_TRUE(names.insert(pass_registry[i]->name).second) << pass_registry[i]->name;
    ASSERT_EQ(count_entries(pass_pipeline_1), 32u);
    ASSERT_EQ(count_entries(pass_pipeline_2), 37u);

    std::set<std::string> in_pipelines;
    uint32_t simplify_entries = 0;
    const pass_descriptor *simplify = nullptr;
    for (const pass_pipeline_entry *p : {pass_pipeline_1, pass_pipeline_2})
        for (uint32_t i = 0; p[i].pass; ++i) {
            in_pipelines.insert(p[i].pass->name);
            EXPECT_TRUE(names.count(p[i].pass->name)) << "unregistered " << p[i].pass->name;
            if (std::string(p[i].pass->name) == "simplify_nodes") {
                ++simplify_entries;
                // Compares pointers and not names: a second descriptor that reused the name would
                // pass the name check above but fail here.
                EXPECT_TRUE(!simplify || simplify == p[i].pass) << "one descriptor for every entry";
                simplify = p[i].pass;
            }
        }
    // A set, so repeated entries count once. 53 distinct names, each of them registered, leave one
    // of the 54 registered passes outside both tables.
    EXPECT_EQ(in_pipelines.size(), 53u);
    EXPECT_FALSE(in_pipelines.count("transform_vector_combine"));
    EXPECT_EQ(simplify_entries, 5u);

    // A sample of numbers, kinds and conditions from both tables.
    struct Row {
        // Pass numbers start at 1 and run on from the first table into the second.
        uint32_t number;
        const char *name;
        uint32_t kind;
        // Null stands for an entry that runs unconditionally.
        pass_condition_fn condition;
    } rows[] = {
        {1, "legalize_cfg", PASS_KIND_FUNCTION, nullptr},
        {2, "inline_functions", PASS_KIND_MODULE, nullptr},
        {9, "upper_lir_begins", PASS_KIND_MODULE, nullptr},
        {13, "find_best_block", PASS_KIND_FUNCTION, nullptr},
        {23, "hw_issue_8250", PASS_KIND_FUNCTION, pass_if_hw_issue5},
        {24, "conditional_select", PASS_KIND_FUNCTION, pass_if_option_slot3},
        {26, "promote_precision", PASS_KIND_MODULE, pass_if_fragment},
        {32, "gles_addr_alloc", PASS_KIND_MODULE, nullptr},
        {33, "optimise_basic_block_joins", PASS_KIND_FUNCTION, nullptr},
        {39, "gles_merge_wls", PASS_KIND_MODULE, pass_if_compute_or_tess_control},
        {45, "illegal_load_store_split", PASS_KIND_FUNCTION, nullptr},
        {59, "gles_pilot_shader", PASS_KIND_MODULE, pass_if_option_slot9},
        {60, "legalize_swizzle", PASS_KIND_FUNCTION, nullptr},
        {61, "vertex_elim_pass_through", PASS_KIND_FUNCTION, pass_if_vertex_and_option_slot8},
        {66, "no_blend_shader_variant", PASS_KIND_MODULE, pass_if_fragment_and_hw_feature2},
        {67, "late_calling_convention", PASS_KIND_FUNCTION, nullptr},
        {69, "addr_alloc", PASS_KIND_MODULE, nullptr},
    };
    for (const Row &r : rows) {
        // The first table holds numbers 1 to 32 and the second starts at 33. Number 32 reads
        // pass_pipeline_1[31], 33 reads pass_pipeline_2[0] and 69 reads pass_pipeline_2[36], the
        // last of its 37 entries.
        const pass_pipeline_entry &e = r.number < 33 ? pass_pipeline_1[r.number - 1] : pass_pipeline_2[r.number - 33];
        EXPECT_STREQ(e.pass->name, r.name) << r.number;
        EXPECT_EQ(e.pass->kind, r.kind) << r.name;
        EXPECT_EQ(e.condition, r.condition) << r.name;
    }
}

// Leaves p.pool null on purpose: the tests check that the runner supplies a pool for the pass and
// has cleared the pointer again afterwards.
struct Runner : IrFixture {
    pass_context p = {};

    void SetUp() override
    {
        // Must come first, because the lines below copy pointers out of the context c.
        IrFixture::SetUp();
        p.context = c;
        p.module = c->module;
        p.log = c->log;
        // The counter holds the number of the next pass, so a fresh context starts at 1.
        p.counter = 1;
    }

    // A function returning a + 1 with one dead node beside it.
    ir_function *small_function(const char *name)
    {
        ir_function *f = function(name, 1, IR_TYPE_INT32, 1, IR_TYPE_INT32);
        ir_block *b = ir_build_block(c, f);
        ir_node *a = ir_build_getparam(c, b, IR_TYPE_INT32, 0);
        ir_node *sum = ir_build_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, a, i32(b, 1));
        // Nothing uses this product. A MUL still present in the function later means that no
        // dead-node sweep has reached it, and the tests rely on that.
        ir_build_op2(c, b, IR_OP_MUL, IR_TYPE_INT32, a, i32(b, 7));
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns a pointer.
        EXPECT_TRUE(ir_build_return(c, b, 1, &sum));
        return f;
    }
};

bool has_opcode(ir_function *f, uint32_t op)
{
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        for (ir_node *n = b->first; n; n = n->next)
            if (n->opcode == op)
                return true;
    return false;
}

// Replaces Runner's set-up instead of extending it: the context comes from make_ir_context(0), and
// the fields of p are filled here again from that context.
struct VertexRunner : Runner {
    void SetUp() override
    {
        TestHeap::reset();
        c = make_ir_context(0);
        // Stops here on a null context, before c->module is read below.
        ASSERT_NE(c, nullptr);
        p.context = c;
        p.module = c->module;
        p.log = c->log;
        p.counter = 1;
    }
};

TEST_F(VertexRunner, PassNumbersRunThroughBothPipelines)
{
    // Conditions such as pass_if_fragment decide which entries are skipped, so the stage is pinned
    // before the counts below are trusted.
    ASSERT_EQ(c->target->stage, (uint32_t)IR_STAGE_VERTEX);
    ir_function *f = small_function("main");
    ASSERT_EQ(pass_pipeline_run(&p, pass_pipeline_1), 1);
    // 1 + 32 entries = 33, the number of the second table's first entry.
    EXPECT_EQ(p.counter, 33u) << "skipped fragment-only entries still count";
    EXPECT_EQ(p.pool, nullptr) << "no scratch pool between passes";
    EXPECT_EQ(ir_verify_function(f), "");
    EXPECT_FALSE(has_opcode(f, IR_OP_MUL)) << "the dead node was swept";
    ASSERT_EQ(pass_pipeline_run(&p, pass_pipeline_2), 1);
    // 33 + 37 entries = 70, one past the last pass number.
    EXPECT_EQ(p.counter, 70u);
    EXPECT_EQ(ir_verify_function(f), "");
    // 41 + 1 = 42: after both tables the function still takes one argument and returns one result.
    IrRun run = ir_interpret(f, {ir_value_i32(41)});
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.results.at(0).lanes[0], 42u);
}

// Test passes that record what the runner hands them.
struct Probe {
    uint32_t calls = 0;
    // Call number, counted from 1, on which probing_pass reports failure. 0 means no failure,
    // since the count is already at least 1 when it is compared.
    uint32_t fail_on = 0;
    ir_function *seen[8] = {};
    uint64_t held_before = 0;
    mem_pool *pool = nullptr;
    uint32_t number = 0;
};
// Global because a pass receives nothing but its pass_context. Each test assigns a fresh Probe()
// before using it, or counts from an earlier test would carry over.
Probe probe;

int32_t probing_pass(pass_context *p)
{
    // The mask keeps the index within the eight slots; a ninth call would overwrite slot 0.
    probe.seen[probe.calls & 7] = p->function;
    probe.pool = p->pool;
    probe.number = p->counter;
    // Temporaries the size of many pool blocks: all must go with the pass.
    for (int i = 0; i < 64; ++i)
        if (!pool_alloc(p->pool, 3000))
            return 0;
    // The call is counted before the comparison. With fail_on = 2 the first call gives 1 != 2 and
    // returns 1, the second gives 2 != 2 and returns 0. A failed allocation returns 0 earlier and
    // is not counted.
    return ++probe.calls != probe.fail_on;
}

// Both descriptors share one body and differ in kind, so the number of calls shows how the runner
// treats each kind.
const pass_descriptor per_function_probe = {"probe", PASS_KIND_FUNCTION, probing_pass};
const pass_descriptor module_probe = {"module_probe", PASS_KIND_MODULE, probing_pass};

TEST_F(Runner, AFailureOnTheSecondOfThreeFunctionsStopsThePipeline)
{
    ir_function *f[3] = {small_function("a"), small_function("b"), small_function("c")};
    probe = Probe();
    probe.fail_on = 2;
    const pass_pipeline_entry pipeline[] = {
        {&per_function_probe, nullptr}, {&module_probe, nullptr}, {nullptr, nullptr}};
    // A start other than 1 shows that the runner takes the number from the context and does not
    // reset it.
    p.counter = 5;
    EXPECT_EQ(pass_pipeline_run(&p, pipeline), 0);
    EXPECT_EQ(probe.calls, 2u) << "the third function is not visited, the module probe never runs";
    // Functions are visited in the order in which they were created.
    EXPECT_EQ(probe.seen[0], f[0]);
    EXPECT_EQ(probe.seen[1], f[1]);
    EXPECT_EQ(probe.number, 5u);
    EXPECT_EQ(p.counter, 5u) << "a failing pass does not advance the number";
    EXPECT_EQ(p.pool, nullptr);
    EXPECT_FALSE(has_opcode(f[0], IR_OP_MUL)) << "the first function was swept after its pass";
    EXPECT_TRUE(has_opcode(f[1], IR_OP_MUL)) << "no sweep after the failing call";
    EXPECT_TRUE(has_opcode(f[2], IR_OP_MUL)) << "the third function is untouched";
}

TEST_F(Runner, ScratchMemoryReturnsToTheBaselineAfterEveryPass)
{
    small_function("a");
    small_function("b");
    probe = Probe();
    // Warm the IR's own tables so that only scratch memory can move.
    ASSERT_EQ(pass_run(&p, &module_probe), 1);
    // The per-function probe runs again after the module probe, so a leftover from either kind
    // would show in a later round.
    for (const pass_descriptor *d : {&per_function_probe, &module_probe, &per_function_probe}) {
        // Read from the context's root anew in each round, so a round is compared with its own
        // start and not with the first one.
        uint64_t held = c->root.bytes_held;
        int32_t blocks = c->root.block_count;
        uint32_t number = p.counter;
        ASSERT_EQ(pass_run(&p, d), 1);
        // Only the saved pointer value is compared with null. The pool it pointed to is finished
        // by now and must not be dereferenced.
        EXPECT_NE(probe.pool, nullptr) << "the pass had a scratch pool";
        EXPECT_EQ(c->root.bytes_held, held) << d->name;
        EXPECT_EQ(c->root.block_count, blocks) << d->name;
        // One step per pass and not per function: the per-function probe is called for both
        // functions, yet the number moves by 1.
        EXPECT_EQ(p.counter, number + 1);
        EXPECT_EQ(p.pool, nullptr);
    }
}

TEST_F(Runner, AModuleWithoutFunctions)
{
    probe = Probe();
    const pass_pipeline_entry pipeline[] = {{&per_function_probe, nullptr},
                                            {&module_probe, nullptr},
                                            {&module_probe, pass_if_geometry},
                                            {nullptr, nullptr}};
    ASSERT_EQ(pass_pipeline_run(&p, pipeline), 1);
    // The per-function probe has nothing to visit, and the geometry condition does not hold for
    // this fixture, so its entry is skipped.
    EXPECT_EQ(probe.calls, 1u) << "only the module pass is called";
    EXPECT_EQ(probe.seen[0], nullptr) << "no current function for a module pass";
    // 1 + 3 entries = 4.
    EXPECT_EQ(p.counter, 4u) << "every entry counts, run or skipped";
    ASSERT_EQ(pass_pipeline_run(&p, pass_pipeline_1), 1);
    ASSERT_EQ(pass_pipeline_run(&p, pass_pipeline_2), 1);
    // 4 + 32 + 37 = 73: the number keeps running across separate pipeline runs.
    EXPECT_EQ(p.counter, 73u);
}

} // namespace
