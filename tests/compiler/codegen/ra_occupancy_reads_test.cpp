// The occupancy timeline with several reads of one value in one word: the
// lanes only the earlier read takes stay occupied up to that word.
#include "codegen/cg_ir.h"
#include "codegen/ra_occupancy.h"
#include "ir/ir_type.h"
#include "support/IrTestContext.h"

namespace {

struct OccupancyReads : vornoc_test::IrFixture {
    ir_block *b = nullptr;

    void SetUp() override
    {
        IrFixture::SetUp();
        b = ir_build_block(c, function("main"));
    }

    live_event *event(uint32_t kind, int32_t position, uint16_t mask, uint16_t live, live_event *next)
    {
        auto *e = (live_event *)pool_alloc(c->pool, sizeof(live_event));
        *e = live_event{};
        e->kind = kind;
        e->position = position;
        e->mask = mask;
        e->live = live;
        e->next = next;
        return e;
    }

    live_range *range(ir_type type, live_event *events, uint16_t ever)
    {
        ir_node *v = ir_node_alloc(b, IR_OP_UNDEF, type);
        node_annot *a = node_annot_attach(c->pool, v);
        a->flags = (uint16_t)(ANNOT_INITIALISED | (255u << ANNOT_REGISTER_SHIFT));
        auto *r = (live_range *)pool_alloc(c->pool, sizeof(live_range));
        *r = live_range{};
        r->value = v;
        r->events = events;
        r->first_position = events->position;
        r->ever_live = r->written = ever;
        r->size_classes = (uint8_t)(1u << ir_type_size_class(type));
        return r;
    }
};

TEST_F(OccupancyReads, LanesReadFirstInAWordStayOccupiedUpToIt)
{
    // A three-lane vector written in word 5 and read in word 4 twice at one
    // step: lane 2 by the first read, lanes 0 and 1 by the second.
    live_event *second = event(LIVE_USE, 42, 0x00FF, 0x00FF, nullptr);
    live_event *first = event(LIVE_USE, 42, 0x0F00, 0x0FFF, second);
    const ir_type vec3 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 3);
    live_range *vec = range(vec3, event(LIVE_DEF, 51, 0x0FFF, 0, first), 0x0FFF);
    // A scalar written in the same word and read before the vector.
    live_event *read = event(LIVE_USE, 44, 0xF, 0xF, nullptr);
    live_range *scalar = range(IR_TYPE_FLOAT32, event(LIVE_DEF, 51, 0xF, 0, read), 0xF);

    occupancy_timeline *t = timeline_create(c->pool, 0, nullptr, 1, 200);
    ASSERT_NE(nullptr, t);
    uint8_t identity[16];
    for (uint8_t i = 0; i < 16; ++i)
        identity[i] = i < 3 ? i : LANE_MAP_UNUSED;
    ASSERT_EQ(1, timeline_mark(t, vec, 0, identity));

    for (uint8_t lane = 0; lane < 4; ++lane) {
        SCOPED_TRACE(lane);
        uint8_t at[16];
        for (uint8_t i = 0; i < 16; ++i)
            at[i] = i == 0 ? lane : LANE_MAP_UNUSED;
        int32_t is_free = -1;
        ASSERT_EQ(1, timeline_is_free(t, scalar, 0, at, &is_free));
        EXPECT_EQ(lane == 3 ? 1 : 0, is_free);
    }
    uint8_t map[16];
    ASSERT_EQ(0, pick_register(t, scalar, map, false));
    EXPECT_EQ(3u, map[0]) << "the one lane the vector leaves";
}

} // namespace
