// The occupancy timeline and the register picker on hand-built ranges:
// placements of scalars, vectors and 64-bit values sharing registers.
#include <vector>

#include "codegen/cg_ir.h"
#include "codegen/cg_lanes.h"
#include "codegen/ra_occupancy.h"
#include "ir/ir_type.h"
#include "support/IrTestContext.h"

namespace {

struct Occupancy : vornoc_test::IrFixture {
    ir_function *f = nullptr;
    ir_block *b = nullptr;
    occupancy_timeline *t = nullptr;

    void SetUp() override
    {
        IrFixture::SetUp();
        f = function("main");
        b = ir_build_block(c, f);
        // An unknown hardware id: no port classes, no texture neighbours.
        t = timeline_create(c->pool, 0, nullptr, 4, 200);
        ASSERT_NE(nullptr, t);
    }

    // A value defined at `def` and read at `use`, its bytes `mask` live
    // between them.
    live_range *range(ir_type type, int32_t def, int32_t use, uint16_t mask, uint8_t classes = 0)
    {
        ir_node *v = ir_node_alloc(b, IR_OP_UNDEF, type);
        node_annot *a = node_annot_attach(c->pool, v);
        a->flags = (uint16_t)(ANNOT_INITIALISED | (255u << ANNOT_REGISTER_SHIFT));
        auto *u = (live_event *)pool_alloc(c->pool, sizeof(live_event));
        auto *d = (live_event *)pool_alloc(c->pool, sizeof(live_event));
        auto *r = (live_range *)pool_alloc(c->pool, sizeof(live_range));
        *u = live_event{};
        *d = live_event{};
        *r = live_range{};
        u->kind = LIVE_USE;
        u->position = use;
        u->mask = u->live = mask;
        d->kind = LIVE_DEF;
        d->position = def;
        d->mask = mask;
        d->next = u;
        r->value = v;
        r->events = d;
        r->first_position = def;
        r->ever_live = r->written = mask;
        r->size_classes = (uint8_t)((1u << ir_type_size_class(type)) | classes);
        return r;
    }

    // Picks and marks; the register, with the lane map in `map`.
    int32_t place(live_range *r, uint8_t map[16], bool scan = false)
    {
        int32_t g = pick_register(t, r, map, scan);
        if (g >= 0) {
            EXPECT_EQ(1, timeline_mark(t, r, g, map));
            node_annot *a = node_annot_of(r->value);
            a->flags = (uint16_t)((a->flags & ~ANNOT_REGISTER_MASK) | (g << ANNOT_REGISTER_SHIFT));
            for (int i = 0; i < 16; ++i)
                a->lane_map[i] = map[i];
        }
        return g;
    }
};

TEST_F(Occupancy, ScalarsShareARegisterFromTheTopGroupDown)
{
    uint8_t m1[16], m2[16], m3[16];
    live_range *a = range(IR_TYPE_FLOAT32, 100, 50, 0xF);
    live_range *overlapping = range(IR_TYPE_FLOAT32, 80, 30, 0xF);
    live_range *later = range(IR_TYPE_FLOAT32, 40, 10, 0xF);
    ASSERT_EQ(0, place(a, m1));
    EXPECT_EQ(3u, m1[0]) << "placement 23: register group 3";
    EXPECT_EQ(255u, m1[1]);
    ASSERT_EQ(0, place(overlapping, m2));
    EXPECT_EQ(2u, m2[0]) << "placement 17: register group 2";
    // Past the first range's end group 3 is free again.
    ASSERT_EQ(0, place(later, m3));
    EXPECT_EQ(3u, m3[0]);
}

TEST_F(Occupancy, VectorsTakeTheLowestPlacementAndPushOthersOn)
{
    uint8_t m1[16], m2[16];
    live_range *v = range(IR_TYPE_FLOAT32X4, 100, 50, 0xFFFF);
    ASSERT_EQ(0, place(v, m1));
    for (uint8_t i = 0; i < 4; ++i)
        EXPECT_EQ(i, m1[i]);
    ASSERT_EQ(1, place(range(IR_TYPE_FLOAT32, 90, 60, 0xF), m2));
    EXPECT_EQ(3u, m2[0]);
    // Registers 2 and 3 fill up; the next vector finds no room, a scalar
    // still finds group 2 of register 1.
    EXPECT_EQ(2, place(range(IR_TYPE_FLOAT32X4, 100, 50, 0xFFFF), m1));
    EXPECT_EQ(3, place(range(IR_TYPE_FLOAT32X4, 100, 50, 0xFFFF), m1));
    EXPECT_EQ(-1, pick_register(t, range(IR_TYPE_FLOAT32X4, 70, 60, 0xFFFF), m1, false));
    ASSERT_EQ(1, pick_register(t, range(IR_TYPE_FLOAT32, 70, 60, 0xF), m2, false));
    EXPECT_EQ(2u, m2[0]);
}

TEST_F(Occupancy, WideValuesKeepTheirHalvesTogether)
{
    uint8_t m[16], m64[16];
    ir_type f64 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_64, 1);
    // Groups 0 and 1 busy: a 64-bit value takes placement 16, the halves
    // exchanged, never a split of its two groups.
    ASSERT_EQ(0, place(range(ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 2), 100, 50, 0xFF), m));
    EXPECT_EQ(0u, m[0]);
    EXPECT_EQ(1u, m[1]);
    ASSERT_EQ(0, place(range(f64, 90, 60, 0xFF), m64));
    EXPECT_EQ(1u, m64[0]);
    // With group 2 busy as well, no placement of {0, 16} fits.
    live_range *other = range(f64, 90, 60, 0xFF);
    ASSERT_EQ(1, place(other, m64));
    EXPECT_EQ(0u, m64[0]);
}

TEST_F(Occupancy, ExclusiveRangesOnlyAtTheIdentity)
{
    uint8_t m[16];
    live_range *x = range(IR_TYPE_FLOAT32, 100, 50, 0xF);
    x->marks = RANGE_EXCLUSIVE;
    ASSERT_EQ(0, place(x, m));
    EXPECT_EQ(0u, m[0]);
    live_range *y = range(IR_TYPE_FLOAT32, 90, 60, 0xF);
    y->marks = RANGE_EXCLUSIVE;
    ASSERT_EQ(1, place(y, m)) << "group 0 of register 0 is taken";
    EXPECT_EQ(0u, m[0]);

    uint8_t identity[16], moved[16];
    for (int i = 0; i < 16; ++i)
        identity[i] = moved[i] = (uint8_t)(i < 4 ? i : 255);
    moved[0] = 3;
    moved[3] = 0;
    EXPECT_TRUE(fixed_lanes_fit(x, identity, SIZE_32));
    EXPECT_FALSE(fixed_lanes_fit(x, moved, SIZE_32));
    x->marks = 0;
    EXPECT_TRUE(fixed_lanes_fit(x, moved, SIZE_32));
}

TEST_F(Occupancy, SixteenBitScalarTakesTheLastHalfPlacement)
{
    uint8_t m[16];
    ir_type h = ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 1);
    ASSERT_EQ(0, place(range(h, 100, 50, 0x3), m));
    EXPECT_EQ(7u, m[0]) << "placement 47: lane 3 of the other half";
    ASSERT_EQ(0, place(range(h, 90, 60, 0x3), m));
    EXPECT_NE(7u, m[0]);
    EXPECT_NE(255u, m[0]);
}

TEST_F(Occupancy, ReleaseFreesOnlyAHeldRegister)
{
    uint8_t m[16];
    live_range *a = range(IR_TYPE_FLOAT32, 100, 50, 0xF);
    ASSERT_EQ(0, place(a, m));
    live_range *probe = range(IR_TYPE_FLOAT32, 80, 60, 0xF);
    int32_t is_free = -1;
    ASSERT_EQ(1, timeline_is_free(t, probe, 0, m, &is_free));
    EXPECT_EQ(0, is_free);

    // An annotation naming no register (or one past the count) releases nothing.
    node_annot *an = node_annot_of(a->value);
    uint16_t held = an->flags;
    for (uint32_t reg : {255u, 4u}) {
        an->flags = (uint16_t)((held & ~ANNOT_REGISTER_MASK) | (reg << ANNOT_REGISTER_SHIFT));
        timeline_release(t, a);
        ASSERT_EQ(1, timeline_is_free(t, probe, 0, m, &is_free));
        EXPECT_EQ(0, is_free) << reg;
    }
    an->flags = held;
    timeline_release(t, a);
    ASSERT_EQ(1, timeline_is_free(t, probe, 0, m, &is_free));
    EXPECT_EQ(1, is_free);
    EXPECT_EQ(1, timeline_is_free(t, probe, 9, m, &is_free)) << "untracked registers are free";
    EXPECT_EQ(1, is_free);
}

TEST(OccupancyTables, ScanOrderPortSlotsAndFits)
{
    std::vector<int32_t> order;
    for (uint32_t i = 0; i < 8; ++i)
        order.push_back(candidate_register(i, 16, true));
    EXPECT_EQ((std::vector<int32_t>{0, 4, 8, 12, 1, 5, 9, 13}), order);
    EXPECT_EQ(5, candidate_register(5, 16, false));

    struct {
        uint32_t cls;
        int32_t reg;
        uint32_t f20;
        int32_t slot, second;
    } ports[] = {{1, 6, 0, 2, -1}, {2, 7, 1, 1, -1}, {1, 6, 1, 2, 6}, {1, 9, 1, 1, 5}, {0, 13, 1, 5, -1}};
    for (const auto &p : ports) {
        int32_t second = 0;
        EXPECT_EQ(p.slot, port_slot(p.cls, p.reg, &second, p.f20)) << p.reg;
        EXPECT_EQ(p.second, second) << p.reg;
    }

    EXPECT_EQ(0xFFFFFFu, fit_free(1, 0));
    EXPECT_EQ(0u, fit_free(15, 1));
    // Group 0 of the value avoiding group 3: the 18 placements not sending 0 to 3.
    EXPECT_EQ(18u, __builtin_popcount(fit_free(1, 8)));
    // A two-group value aligned: only onto {0, 1} or {2, 3}.
    for (uint32_t r = 0; r < 24; ++r)
        if (fit_aligned(3, 0) & (1u << r)) {
            uint32_t lo = placement_groups[r][0], hi = placement_groups[r][1];
            EXPECT_EQ(lo / 2, hi / 2) << r;
        }
    EXPECT_EQ(0xFFFFFFFFFFFFull, fit_lanes16(1, 0, false));
    // Lane 0 of the low half against a busy low-half lane 0: same-half
    // placements must move it, exchanged ones land in the free high half.
    uint64_t s = fit_lanes16(1, 1, false);
    EXPECT_EQ(0xFFFFFFull, s >> 24);
    EXPECT_EQ((uint64_t)fit_free(1, 1), s & 0xFFFFFF);
}


// The picker answers a segment by the fit of the union of the bytes busy
// along it: the same, for every value and every pair of busy masks, as the
// meet of the fits at each point, which is how it was asked before.
TEST(OccupancyTables, TheFitOfAUnionIsTheMeetOfTheFits)
{
    for (uint32_t v = 0; v < 16; ++v)
        for (uint32_t x = 0; x < 16; ++x)
            for (uint32_t y = 0; y < 16; ++y) {
                ASSERT_EQ(fit_free(v, x) & fit_free(v, y), fit_free(v, x | y)) << v << " " << x << " " << y;
                ASSERT_EQ(fit_aligned(v, x) & fit_aligned(v, y), fit_aligned(v, x | y)) << v << " " << x << " " << y;
            }
    uint64_t r = 0x2545F4914F6CDD1Dull;
    auto next = [&]() {
        r ^= r << 13, r ^= r >> 7, r ^= r << 17;
        return (uint32_t)r;
    };
    for (int i = 0; i < 200000; ++i) {
        uint32_t value = next() & 0xFFFF, a = next() & 0xFFFF, b = next() & 0xFFFF;
        if (i & 1)
            a &= next(), b &= next();
        bool aligned = i & 2;
        uint32_t v8 = lane_mask_16_to_8(value), v4 = lane_mask_16_to_4(value);
        ASSERT_EQ(fit_lanes16(v8, lane_mask_16_to_8(a), aligned) & fit_lanes16(v8, lane_mask_16_to_8(b), aligned),
                  fit_lanes16(v8, lane_mask_16_to_8(a | b), aligned))
            << value << " " << a << " " << b;
        ASSERT_EQ(fit_free(v4, lane_mask_16_to_4(a)) & fit_free(v4, lane_mask_16_to_4(b)),
                  fit_free(v4, lane_mask_16_to_4(a | b)))
            << value << " " << a << " " << b;
    }
}

} // namespace
