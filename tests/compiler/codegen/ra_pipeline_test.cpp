// Pipeline-register pre-assignment over hand-laid words and ranges: which
// values live inside one arithmetic word, the two registers per word, and
// the values taken out of the allocation.
#include <vector>

#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "codegen/ra_pipeline.h"
#include "codegen/ra_range.h"
#include "core_fixture.h"

namespace {

struct Pipeline : vornoc_test::CoreFixture {
    range_table table = {};
    std::vector<ir_node *> values;

    void SetUp() override
    {
        IrFixture::SetUp();
        use_core(0, IR_STAGE_COMPUTE, 256);
        ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
        ASSERT_TRUE(codegen_prepare_functions(c->pool, target, c->module));
        table.pool = c->pool;
        table.caller_pool = c->pool;
        table.function = f;
        table.cfg = f->cfg;
        table.target = target;
        ptr_map_init(&table.values, c->pool, ptr_map_pool_alloc, nullptr);
    }

    live_event *event(uint32_t kind, int32_t position, live_event *next)
    {
        auto *e = (live_event *)pool_alloc(c->pool, sizeof(live_event));
        *e = live_event{};
        e->kind = kind;
        e->position = position;
        e->mask = 0x00FF;
        e->next = next;
        return e;
    }

    // A two-lane 32-bit value defined at `def` and read at `uses`, in
    // program order (decreasing positions).
    live_range *range(int32_t def, std::vector<int32_t> uses, uint8_t marks = 0)
    {
        ir_node *v = ir_node_alloc(b, IR_OP_UNDEF, ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 2));
        node_annot *a = node_annot_attach(c->pool, v);
        a->flags = (uint16_t)(ANNOT_INITIALISED | (0xFFu << ANNOT_REGISTER_SHIFT));
        live_event *events = nullptr;
        for (auto it = uses.rbegin(); it != uses.rend(); ++it)
            events = event(LIVE_USE, *it, events);
        events = event(LIVE_DEF, def, events);
        auto *r = (live_range *)pool_alloc(c->pool, sizeof(live_range));
        *r = live_range{};
        r->value = v;
        r->events = events;
        r->first_position = def;
        r->ever_live = 0x00FF;
        r->marks = marks;
        // Appended: the list keeps the order of creation.
        live_range **link = &table.ranges;
        while (*link)
            link = &(*link)->next;
        *link = r;
        EXPECT_TRUE(ptr_map_insert(&table.values, v, r));
        values.push_back(v);
        return r;
    }

    int32_t reg_of(const live_range *r) const
    {
        const node_annot *a = node_annot_of(r->value);
        return (a->flags & ANNOT_FIXED_REGISTER) ? (int32_t)((a->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT)
                                                 : -1;
    }

    bool in_table(const live_range *r)
    {
        void *found = nullptr;
        bool listed = false;
        for (live_range *x = table.ranges; x; x = x->next)
            listed = listed || x == r;
        EXPECT_EQ(listed, ptr_map_find(&table.values, r->value, &found)) << "list and map agree";
        return listed;
    }
};

TEST_F(Pipeline, ValuesInsideOneArithmeticWordTakeTheTwoRegisters)
{
    instruction_word *w5 = vornoc_test::append_word(c->pool, b, WORD_KIND_ARITH, 5);
    vornoc_test::append_word(c->pool, b, WORD_KIND_LS, 4);
    instruction_word *w3 = vornoc_test::append_word(c->pool, b, WORD_KIND_ARITH, 3);
    // Word 5: three values made by the first stage and read by the second,
    // and a result of the second stage that nothing reads.
    live_range *dead = range(51, {});
    live_range *a = range(53, {52});
    live_range *bb = range(53, {52, 52});
    live_range *cc = range(53, {52});
    // Read in the next word, made in a load/store word, fixed, read at the
    // branch step.
    live_range *across = range(53, {32});
    live_range *ls = range(43, {42});
    live_range *fixed = range(33, {32}, RANGE_FIXED_REGISTER);
    live_range *late = range(33, {30});
    ASSERT_EQ(1, assign_pipeline_registers(c->pool, &table, f->cfg, 0));

    EXPECT_EQ(REG_PIPELINE_0, reg_of(dead)) << "a last-stage result leaves the word's registers free";
    EXPECT_EQ(REG_PIPELINE_0, reg_of(a));
    EXPECT_EQ(REG_PIPELINE_1, reg_of(bb));
    EXPECT_EQ(-1, reg_of(cc)) << "both registers of the word are taken";
    EXPECT_EQ(3u, w5->pipeline_flags);
    for (live_range *r : {across, ls, fixed, late})
        EXPECT_NE(REG_PIPELINE_0, reg_of(r));
    EXPECT_EQ(0u, w3->pipeline_flags);

    for (live_range *r : {dead, a, bb})
        EXPECT_FALSE(in_table(r));
    for (live_range *r : {cc, across, ls, fixed, late})
        EXPECT_TRUE(in_table(r));
    // Two 32-bit lanes, held in place.
    const node_annot *an = node_annot_of(a->value);
    EXPECT_EQ(0, an->lane_map[0]);
    EXPECT_EQ(1, an->lane_map[1]);
    EXPECT_EQ(255, an->lane_map[2]);
    EXPECT_TRUE(value_has_pipeline_register(an));
    EXPECT_FALSE(value_has_pipeline_register(node_annot_of(cc->value)));
}

TEST_F(Pipeline, BranchWordsAreLeftOutOnlyWhenBranchFeedersAreMarked)
{
    for (uint32_t feeders : {0u, 1u}) {
        SCOPED_TRACE(feeders);
        table.ranges = nullptr;
        instruction_word *w = vornoc_test::append_word(c->pool, b, WORD_KIND_ARITH, 7 + feeders);
        w->slot_mask |= UNIT_BRANCH;
        int32_t base = (int32_t)(7 + feeders) * 10;
        live_range *r = range(base + 3, {base + 2});
        ASSERT_EQ(1, assign_pipeline_registers(c->pool, &table, f->cfg, feeders));
        EXPECT_EQ(feeders ? -1 : REG_PIPELINE_0, reg_of(r));
    }
}

} // namespace
