// Live range records: value lane masks, the live mask rule and the range
// summary of its events.
#include <algorithm>
#include <vector>

#include "codegen/cg_ir.h"
#include "codegen/ra_range.h"
#include "ir/ir_type.h"
#include "support/IrTestContext.h"

namespace {

TEST(RangeLanes, ValueLanesWidenToBytes)
{
    struct {
        uint32_t lanes, size;
        uint16_t bytes;
    } cases[] = {{3, SIZE_8, 0x0007}, {2, SIZE_16, 0x000F}, {3, SIZE_32, 0x0FFF},
                 {1, SIZE_64, 0x00FF}, {4, SIZE_64, 0xFFFF}, {16, SIZE_8, 0xFFFF}};
    for (const auto &k : cases)
        EXPECT_EQ(k.bytes, ra_lane_bytes(k.lanes, k.size)) << k.lanes << " x " << k.size;
    EXPECT_EQ(0xF0F0u, ra_widen_lane_bits(0xA, SIZE_32));
}

struct Ranges : vornoc_test::IrFixture {
    range_table table = {};
    ir_block *b = nullptr;

    void SetUp() override
    {
        IrFixture::SetUp();
        table.pool = c->pool;
        b = ir_build_block(c, function("main"));
    }

    live_event *event(uint32_t kind, int32_t position, uint16_t mask, live_event *next)
    {
        auto *e = (live_event *)pool_alloc(c->pool, sizeof(live_event));
        *e = live_event{};
        e->kind = kind;
        e->position = position;
        e->mask = mask;
        e->next = next;
        return e;
    }
};

TEST_F(Ranges, RecomputeSortsAndAppliesTheLiveMaskRule)
{
    ir_node *v = ir_node_alloc(b, IR_OP_UNDEF, IR_TYPE_FLOAT32X4);
    node_annot *a = node_annot_attach(c->pool, v);
    a->flags = (uint16_t)(ANNOT_FIXED_REGISTER | (5u << ANNOT_REGISTER_SHIFT));
    // Out of order: a use of x at 40, the definition of xy at 100, a use of
    // y at 60, a restart of z at 50.
    live_event *events =
        event(LIVE_USE, 40, 0x000F, event(LIVE_DEF, 100, 0x00FF, event(LIVE_USE, 60, 0x00F0, event(LIVE_RESTART, 50, 0x0F00, nullptr))));
    events->next->exclusive = 1;
    live_range *r = ra_range_new(&table, v, events);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(0, a->flags & ANNOT_FIXED_REGISTER) << "a work register is not fixed";
    EXPECT_EQ(100, ra_range_recompute(r));

    struct {
        int32_t position;
        uint16_t live;
    } want[] = {{100, 0x0000}, {60, 0x00FF}, {50, 0x000F}, {40, 0x000F}};
    live_event *e = r->events;
    for (const auto &w : want) {
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(w.position, e->position);
        EXPECT_EQ(w.live, e->live) << w.position;
        e = e->next;
    }
    EXPECT_EQ(nullptr, e);
    EXPECT_EQ(0x00FF, r->ever_live);
    EXPECT_EQ(0x00FF, r->written);
    EXPECT_TRUE(r->marks & RANGE_EXCLUSIVE);
    EXPECT_EQ(1u << SIZE_32, r->size_classes);
}

TEST_F(Ranges, RecomputeKeepsEventsOfOnePositionInTheirOrder)
{
    ir_node *v = ir_node_alloc(b, IR_OP_UNDEF, IR_TYPE_FLOAT32X4);
    node_annot_attach(c->pool, v);
    // Positions of the events as given; the ties must come out in this
    // order, whatever runs the list has.
    const std::vector<std::vector<int32_t>> cases = {
        {100, 100, 90, 90, 90, 10},
        {10, 20, 20, 30, 30, 30, 40},
        {50, 70, 50, 70, 60, 50, 70, 60},
        {5, 5, 5, 5},
        {30, 10, 20, 10, 30, 20, 10, 30, 20, 10, 30},
    };
    for (const auto &positions : cases) {
        std::vector<live_event *> made;
        live_event *events = nullptr, **link = &events;
        for (int32_t p : positions) {
            *link = event(made.empty() ? LIVE_DEF : LIVE_USE, p, 0x000F, nullptr);
            made.push_back(*link);
            link = &(*link)->next;
        }
        live_range *r = ra_range_new(&table, v, events);
        ASSERT_NE(nullptr, r);
        ra_range_recompute(r);
        // By hand: descending positions, each position's events by index.
        std::vector<size_t> order(made.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t x, size_t y) { return positions[x] > positions[y]; });
        live_event *e = r->events;
        for (size_t i : order) {
            ASSERT_EQ(made[i], e) << "position " << positions[i];
            e = e->next;
        }
        EXPECT_EQ(nullptr, e);
    }
}

TEST_F(Ranges, FixedHardwareRegistersKeepTheirMarkAndUnannotatedValuesFail)
{
    ir_node *v = ir_node_alloc(b, IR_OP_UNDEF, IR_TYPE_FLOAT32);
    node_annot *a = node_annot_attach(c->pool, v);
    a->flags = (uint16_t)(ANNOT_FIXED_REGISTER | (64u << ANNOT_REGISTER_SHIFT));
    live_event *e = event(LIVE_DEF, 30, 0xF, nullptr);
    e->fixed = 1;
    e->size_classes = 1u << SIZE_16;
    live_range *r = ra_range_new(&table, v, e);
    ASSERT_NE(nullptr, r);
    EXPECT_TRUE(a->flags & ANNOT_FIXED_REGISTER);
    EXPECT_TRUE(r->marks & RANGE_FIXED_REGISTER);
    EXPECT_EQ((1u << SIZE_32) | (1u << SIZE_16), r->size_classes);

    ir_node *bare = ir_node_alloc(b, IR_OP_UNDEF, IR_TYPE_FLOAT32);
    EXPECT_EQ(nullptr, ra_range_new(&table, bare, event(LIVE_DEF, 30, 0xF, nullptr)));
}

} // namespace
