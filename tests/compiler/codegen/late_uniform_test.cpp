// Uniform register reallocation over hand-made ranges: what moves, how the
// operands and mapping records follow, and what never moves.
#include "codegen/cg_rmu.h"
#include "late_fixture.h"

namespace {

using late_test::LateFixture;

struct Realloc : LateFixture {
    ir_block *b = nullptr;
    rmu_state *s = nullptr;
    ir_symbol *sym = nullptr;

    void SetUp() override
    {
        LateFixture::SetUp();
        b = single_block();
        s = rmu_state_create(c->pool, c->module, 4);
        sym = ir_symbol_create(c, "u", IR_SPACE_UNIFORM, 256, 16);
        s->registers_used = 3;
    }

    uniform_range *range(int32_t slot, uint32_t first_half, ir_type type, bool mapped = false)
    {
        auto *r = (uniform_range *)pool_alloc(c->pool, sizeof(uniform_range));
        r->symbol = sym;
        r->offset = 16 * (uint64_t)slot + first_half * 2;
        r->type = type;
        r->slot = slot;
        r->first_half = first_half;
        r->halves = rmu_type_halves(type);
        r->halves_minus_one = r->halves - 1;
        r->pinned_register = -1;
        if (mapped) {
            auto *m = (rmu_mapping *)pool_alloc(c->pool, sizeof(rmu_mapping));
            m->lanes = ir_type_lanes(type);
            m->size_class = ir_type_size_class(type);
            m->register_number = 23 - slot;
            r->mapping = m;
        }
        // The list keeps the order of creation.
        uniform_range **link = &s->allocated;
        while (*link)
            link = &(*link)->next;
        *link = r;
        return r;
    }

    // A word whose instruction reads the two ranges as its operands 0, 1.
    gpu_instr *reader(uniform_range *x, uniform_range *y)
    {
        gpu_instr *i = arith(word(b, WORD_KIND_ARITH), UNIT_V0, 16, 2, 23 - x->slot, 23 - y->slot, 0x3);
        i->operands[0].swizzle.lanes[2] = 255;
        EXPECT_TRUE(ptr_map_insert(&s->operand_ranges, &i->operands[0], x));
        EXPECT_TRUE(ptr_map_insert(&s->operand_ranges, &i->operands[1], y));
        return i;
    }

    const ir_type vec2 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 2);
};

TEST_F(Realloc, TwoEvenSlotsReadTogetherEndUpInOneRegister)
{
    uniform_range *x = range(0, 0, vec2), *y = range(2, 0, vec2, true);
    gpu_instr *i = reader(x, y);
    uint32_t count = 3;
    ASSERT_EQ(1, rmu_realloc(s, 4, &count));
    EXPECT_EQ(x->slot, y->slot);
    EXPECT_EQ(0, y->slot);
    EXPECT_EQ(4u, y->first_half);
    EXPECT_EQ(23, i->operands[1].reg);
    EXPECT_EQ(2, i->operands[1].swizzle.lanes[0]) << "components 0, 1 become 2, 3";
    EXPECT_EQ(3, i->operands[1].swizzle.lanes[1]);
    EXPECT_EQ(255, i->operands[1].swizzle.lanes[2]);
    EXPECT_EQ(23, y->mapping->register_number);
    EXPECT_EQ(2, y->mapping->components[0]);
    EXPECT_EQ(3, y->mapping->components[1]);
    EXPECT_EQ(1u, count);
    EXPECT_EQ(0u, x->placed | y->placed);
}

TEST_F(Realloc, AnOperandThatCameToReadAWorkRegisterStaysThere)
{
    // A copy of a uniform load that also has a move of its own was noted
    // with the load's range, but allocation gave it the moved value's work
    // register: the range moving must leave it alone, lanes and all.
    uniform_range *x = range(0, 0, vec2), *y = range(2, 0, vec2, true);
    gpu_instr *i = reader(x, y);
    gpu_instr *copy = arith(word(b, WORD_KIND_ARITH), UNIT_V0, 48, 1, 3, REG_NONE, 0x3);
    copy->operands[0].swizzle.lanes[0] = 2;
    copy->operands[0].swizzle.lanes[1] = 3;
    ASSERT_TRUE(ptr_map_insert(&s->operand_ranges, &copy->operands[0], y));
    uint32_t count = 3;
    ASSERT_EQ(1, rmu_realloc(s, 4, &count));
    ASSERT_EQ(0, y->slot) << "the range still moves";
    EXPECT_EQ(23, i->operands[1].reg);
    EXPECT_EQ(3, copy->operands[0].reg);
    EXPECT_EQ(2, copy->operands[0].swizzle.lanes[0]);
    EXPECT_EQ(3, copy->operands[0].swizzle.lanes[1]);
    EXPECT_EQ(255, copy->operands[0].swizzle.lanes[2]);
}

TEST_F(Realloc, NothingMovesWithoutACostOrWithFewRegisters)
{
    struct row {
        int32_t second_slot;
        uint32_t registers_used;
    } rows[] = {{1, 3}, {2, 2}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.second_slot);
        TearDown();
        SetUp();
        s->registers_used = r.registers_used;
        uniform_range *x = range(0, 0, vec2), *y = range(r.second_slot, 0, vec2);
        gpu_instr *i = reader(x, y);
        uint32_t count = 7;
        ASSERT_EQ(1, rmu_realloc(s, 4, &count));
        EXPECT_EQ(r.second_slot, y->slot);
        EXPECT_EQ(23 - r.second_slot, i->operands[1].reg);
        EXPECT_EQ(7u, count);
        // An even and an odd slot cost nothing but still form a group.
        EXPECT_EQ(r.registers_used > 2, s->word_groups != nullptr);
    }
}

TEST_F(Realloc, ARangeOfMoreThanEightHalvesNeverFitsASlot)
{
    // Sixteen halves: no block of any slot holds it, so the sweeps are
    // abandoned and the fallback finds no place either; a work count past
    // the register file leaves the fallback no slot at all.
    const ir_type wide = ir_type_make(IR_KIND_FLOAT, IR_SIZE_64, 4);
    for (uint32_t max_work : {4u, 30u}) {
        SCOPED_TRACE(max_work);
        TearDown();
        SetUp();
        uniform_range *x = range(0, 0, wide), *y = range(2, 0, wide);
        gpu_instr *i = reader(x, y);
        uint32_t count = 3;
        ASSERT_EQ(1, rmu_realloc(s, max_work, &count));
        EXPECT_EQ(0, x->slot);
        EXPECT_EQ(2, y->slot);
        EXPECT_EQ(21, i->operands[1].reg);
    }
}

TEST_F(Realloc, PinnedRangesNeverMove)
{
    uniform_range *p = range(0, 0, vec2), *q = range(2, 0, vec2);
    p->pinned = q->pinned = 1;
    p->pinned_register = 23;
    q->pinned_register = 21;
    gpu_instr *i = reader(p, q);
    uint32_t count = 3;
    ASSERT_EQ(1, rmu_realloc(s, 4, &count));
    EXPECT_EQ(0, p->slot);
    EXPECT_EQ(2, q->slot);
    EXPECT_EQ(21, i->operands[1].reg);
}

} // namespace
