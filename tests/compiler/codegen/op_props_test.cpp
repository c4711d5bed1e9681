#include <gtest/gtest.h>

#include <vector>

#include "codegen/cg_instr.h"
#include "codegen/op_props.h"
#include "emit_fixture.h"

namespace {

struct format_case {
    int32_t opcode;
    uint32_t size;
    op_format want;
};

TEST(OpFormat, RowsFromTheTable)
{
    const format_case cases[] = {
        {123, 0, {1, 11, 11, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 1}},
        {123, 3, {1, 11, 11, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 1}},
        {48, 2, {1, 2055, 2055, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 1}},
        {4, 2, {1, 2055, 2055, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0}},
        {20, 3, {1, 2055, 2055, {1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}, 0}},
        {20, 2, {1, 2055, 2055, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0}},
        {61, 1, {1, 2055, 2050, {5, 5, 5, 5, 5, 5}, {0, 0, 0, 0, 0, 0}, 0}},
        {63, 1, {1, 2055, 2054, {6, 6, 6, 6, 6, 6}, {0, 0, 0, 0, 0, 0}, 0}},
        {126, 0, {1, 11, 11, {8, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0}},
        {126, 3, {1, 11, 11, {4, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0}},
        {138, 1, {1, 2055, 11, {6, 6, 6, 6, 6, 6}, {0, 0, 0, 0, 0, 0}, 0}},
        {1194, 0, {1, 11, 11, {8, 8, 8, 8, 8, 8}, {0, 0, 0, 0, 0, 0}, 0}},
        {193, 2, {1, 11, 11, {0, 0, 1, 0, 0, 0}, {0, 0, 64, 0, 0, 0}, 0}},
        {196, 2, {1, 2055, 2055, {0, 0, 0, 0, 0, 0}, {0, 0, 8, 0, 0, 0}, 0}},
        {250, 2, {1, 2055, 0, {1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}, 0}},
        {252, 2, {1, 2055, 2055, {4, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0}},
        {342, 2, {2, 17, 17, {1, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0}},
        {343, 2, {1, 2055, 2055, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0}},
        {4506, 2, {2, 131073, 8193, {1, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0}},
        {29140, 2, {2, 257, 257, {1, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0}},
        {488, 2, {2, 32779, 1, {1, 1, 1, 1, 0, 0}, {0, 0, 0, 0, 0, 0}, 0}},
        {783, 2, {4, 65, 8257, {1, 1, 6, 1, 5, 6}, {0, 0, 0, 0, 0, 0}, 0}},
        {212852739, 2, {4, 65, 8257, {1, 1, 6, 6, 1, 1}, {0, 0, 0, 0, 0, 0}, 0}},
        {212852742, 2, {4, 65, 10305, {1, 1, 6, 1, 5, 1}, {0, 0, 0, 0, 0, 0}, 0}},
    };
    for (const format_case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "opcode " << c.opcode << " size " << c.size);
        op_format f = op_format_of(c.opcode, c.size);
        EXPECT_EQ(c.want.word_kind, f.word_kind);
        EXPECT_EQ(c.want.format, f.format);
        EXPECT_EQ(c.want.dest_caps, f.dest_caps);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(c.want.lane_pattern[i], f.lane_pattern[i]) << "slot " << i;
            EXPECT_EQ(c.want.slot_units[i], f.slot_units[i]) << "slot " << i;
        }
        EXPECT_EQ(c.want.first_slot, f.first_slot);
    }
}

gpu_instr make(int32_t opcode, uint32_t op_size, uint32_t dest_size, std::vector<int> dest, uint32_t operand_size)
{
    gpu_instr in = {};
    in.opcode = opcode;
    in.op_size = op_size;
    in.dest_size = dest_size;
    swizzle_fill_unused(&in.dest_lanes);
    for (size_t i = 0; i < dest.size(); ++i)
        in.dest_lanes.lanes[i] = (uint8_t)dest[i];
    in.operands[0].used = 1;
    in.operands[0].size = (int32_t)operand_size;
    return in;
}

struct unit_case {
    int32_t opcode;
    uint32_t op_size, dest_size;
    std::vector<int> dest;
    uint32_t operand_size;
    uint32_t units;
};

TEST(UnitMask, ScalarCapableInstructionsGainTheScalarUnits)
{
    const unit_case cases[] = {
        {40, 2, 2, {0}, 2, 120},
        {40, 2, 2, {0, 1}, 2, 40},
        {40, 3, 3, {0}, 3, 40},
        {40, 2, 2, {0}, 3, 40},
        {4, 2, 2, {0}, 2, 0},
        {16, 1, 1, {0}, 1, 96},
        {20, 2, 2, {0}, 2, 152},
        {20, 2, 2, {0, 1, 2, 3}, 2, 136},
        {123, 2, 2, {0}, 2, 248},
        {123, 0, 0, {0}, 0, 168},
        {88, 2, 2, {0}, 2, 24},
        {197, 2, 2, {0}, 2, 48},
        {197, 1, 1, {0}, 1, 32},
        {197, 2, 2, {0, 1}, 2, 32},
        {193, 2, 2, {0}, 2, 48},
        {408, 2, 2, {0, 1}, 2, 6},
        {496, 2, 2, {}, 2, 6},
        {212852740, 2, 2, {0, 1, 2, 3}, 2, 1},
        {775, 2, 2, {}, 2, 256},
        {1256, 2, 2, {0}, 2, 128},
    };
    for (const unit_case &c : cases) {
        gpu_instr in = make(c.opcode, c.op_size, c.dest_size, c.dest, c.operand_size);
        EXPECT_EQ(c.units, instr_unit_mask(&in)) << "opcode " << c.opcode;
    }
    gpu_instr special = make(780, 2, 2, {0}, 2);
    EXPECT_EQ(152u, instr_unit_mask_special(&special));
    EXPECT_EQ(780, special.opcode);
    gpu_instr plain = make(40, 2, 2, {0}, 2);
    EXPECT_EQ(0u, instr_unit_mask_special(&plain));
}

TEST(LoadStoreClass, ClassesFromTheTable)
{
    const std::pair<int32_t, uint32_t> cases[] = {
        {270, 1}, {272, 0}, {275, 1}, {4504, 2}, {20888, 3}, {320, 4}, {358, 4}, {321, 0}, {414, 5},
        {29140, 6}, {4365, 7}, {426, 8}, {425, 0}, {4488, 9}, {16, 0},
    };
    for (auto &c : cases) {
        gpu_instr in = {};
        in.opcode = c.first;
        EXPECT_EQ(c.second, ls_op_class(&in)) << "opcode " << c.first;
    }
}

// The table by opcode against the walk of the rows it was made from: every
// opcode up to past the highest listed, negative ones and random large ones.
TEST(LoadStoreClass, TableAgreesWithTheRows)
{
    std::vector<int32_t> opcodes;
    for (int32_t op = -64; op < 40000; ++op)
        opcodes.push_back(op);
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        opcodes.push_back((int32_t)(uint32_t)x);
    }
    opcodes.push_back(212852740);
    for (int32_t op : opcodes) {
        gpu_instr in = {};
        in.opcode = op;
        ASSERT_EQ(ls_op_class_by_rows(op), ls_op_class(&in)) << "opcode " << op;
    }
}

// Formats, units and effects by opcode against the row walks the opcode
// table was made from, over the same opcodes as the class table.
TEST(OpcodeTable, AnswersAgreeWithTheRows)
{
    std::vector<int32_t> opcodes;
    for (int32_t op = -64; op < 40000; ++op)
        opcodes.push_back(op);
    for (int32_t op = 65536; op < 65700; ++op)
        opcodes.push_back(op);
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        opcodes.push_back((int32_t)(uint32_t)x);
    }
    for (int32_t op = 212852736; op < 212852744; ++op)
        opcodes.push_back(op);
    for (int32_t op : opcodes) {
        for (uint32_t size = 0; size < 5; ++size) {
            op_format a = op_format_of(op, size), b = op_format_of_by_rows(op, size);
            ASSERT_EQ(a.word_kind, b.word_kind) << "opcode " << op;
            ASSERT_EQ(a.format, b.format) << "opcode " << op;
            ASSERT_EQ(a.dest_caps, b.dest_caps) << "opcode " << op;
            ASSERT_EQ(a.first_slot, b.first_slot) << "opcode " << op;
            for (int i = 0; i < 6; ++i) {
                ASSERT_EQ(a.lane_pattern[i], b.lane_pattern[i]) << "opcode " << op;
                ASSERT_EQ(a.slot_units[i], b.slot_units[i]) << "opcode " << op;
            }
        }
        gpu_instr scalar = make(op, 2, 2, {0}, 2), vector = make(op, 2, 2, {0, 1}, 2);
        ASSERT_EQ(instr_unit_mask_by_rows(&scalar), instr_unit_mask(&scalar)) << "opcode " << op;
        ASSERT_EQ(instr_unit_mask_by_rows(&vector), instr_unit_mask(&vector)) << "opcode " << op;
        ASSERT_EQ(op_has_effects_by_rows(op), op_has_effects(op)) << "opcode " << op;
    }
}

TEST(OpcodeClasses, Predicates)
{
    EXPECT_TRUE(op_is_unsigned_opcode(65639));
    EXPECT_FALSE(op_is_unsigned_opcode(72));
    EXPECT_TRUE(op_has_effects(354));
    EXPECT_FALSE(op_has_effects(355));
    EXPECT_TRUE(op_has_effects(4488));
    EXPECT_FALSE(op_has_effects(4487));
    gpu_instr in = make(264, 2, 2, {0}, 2);
    EXPECT_FALSE(instr_writes_exclusive(&in));
    in = make(264, 1, 1, {0, 1}, 1);
    EXPECT_FALSE(instr_writes_exclusive(&in));
    in = make(264, 2, 2, {0, 1}, 2);
    EXPECT_TRUE(instr_writes_exclusive(&in));
    in = make(61, 2, 2, {0}, 2);
    EXPECT_TRUE(instr_writes_exclusive(&in));
}

struct port_case {
    int32_t opcode;
    uint32_t op_size;
    std::vector<int> dest;
    uint32_t klass;
};

TEST(PortClass, ByOpcodeAndWrittenBytes)
{
    const port_case cases[] = {
        {20, 3, {0}, 0},
        {56, 2, {0}, 0},
        {240, 2, {0}, 1},
        {16, 2, {0}, 2},
        {16, 2, {0, 1}, 1},
        {16, 2, {0, 1, 2, 3}, 0},
        {16, 2, {-1, -1, 2, 3}, 1},
        {138, 2, {0}, 0},
        {138, 1, {0, 1, 2}, 1},
        {138, 1, {0, -1, -1, -1, 4}, 0},
    };
    for (const port_case &c : cases) {
        gpu_instr in = make(c.opcode, c.op_size, c.op_size, {}, c.op_size);
        for (size_t i = 0; i < c.dest.size(); ++i)
            in.dest_lanes.lanes[i] = c.dest[i] < 0 ? SWIZZLE_UNUSED : (uint8_t)c.dest[i];
        EXPECT_EQ(c.klass, instr_port_class(&in)) << "opcode " << c.opcode;
    }
}

TEST(PortClass, WordClassCountsTemporaryBanks)
{
    instruction_word w = {};
    w.kind = WORD_KIND_ARITH;
    gpu_instr v0 = make(16, 2, 2, {0}, 2);
    gpu_instr s0 = make(16, 2, 2, {0}, 2);
    gpu_instr s1 = make(16, 2, 2, {0}, 2);
    w.slot_v0 = &v0;
    v0.dest_reg = 3;
    EXPECT_EQ(2u, word_port_class(&w));
    w.slot_s0 = &s0;
    s0.dest_reg = 32;
    EXPECT_EQ(1u, word_port_class(&w));
    w.slot_s1 = &s1;
    s1.dest_reg = 34;
    EXPECT_EQ(0u, word_port_class(&w));
    s1.dest_reg = 33;
    EXPECT_EQ(1u, word_port_class(&w));
    gpu_instr br = make(770, 2, 2, {}, 2);
    br.branch_truth = 0x5555;
    w.slot_branch = &br;
    EXPECT_EQ(0u, word_port_class(&w));
    br.branch_truth = 0xFFFF;
    EXPECT_EQ(1u, word_port_class(&w));
}

} // namespace

namespace {

class LsPairing : public cg_test::EmitFixture {
protected:
    cg_test::fake_symbol varyings = {};
    gpu_instr *varying(int32_t dest, int32_t offset)
    {
        gpu_instr *in = instr(408);
        in->dest_reg = dest;
        lanes(&in->dest_lanes, {0, 1});
        use(in->operands[0], 32, SIZE_32, {0});
        in->operands[0].base_symbol = cg_test::as_symbol(&varyings);
        in->operands[1].const_offset = offset;
        return in;
    }
};

TEST_F(LsPairing, ClassesAndRegistersDecideSharing)
{
    const uint32_t pairs = (1u << 10) | (1u << 11);
    gpu_instr *a = instr(320), *b = instr(322);
    a->dest_reg = 1;
    b->dest_reg = 2;
    EXPECT_FALSE(ls_can_share_word(&access, 0, a, b, nullptr));
    gpu_instr *c = instr(392), *d = instr(392);
    c->dest_reg = 5;
    d->dest_reg = 9;
    EXPECT_FALSE(ls_can_share_word(&access, 0, c, d, nullptr));
    d->dest_reg = 6;
    EXPECT_TRUE(ls_can_share_word(&access, 0, c, d, nullptr));
    EXPECT_FALSE(ls_can_share_word(&access, 0, c, d, [](const gpu_instr *, const gpu_instr *) { return 1; }));
    // With the pairing features only pairable varying loads share a word.
    EXPECT_FALSE(ls_can_share_word(&access, pairs, c, d, nullptr));
    gpu_instr *v1 = varying(1, 0), *v2 = varying(2, 1);
    EXPECT_TRUE(ls_is_pairable(&access, v1));
    EXPECT_TRUE(ls_can_share_word(&access, pairs, v1, v2, nullptr));
    v2->dest_reg = 5;
    EXPECT_FALSE(ls_can_share_word(&access, pairs, v1, v2, nullptr));
    v2->operands[1].const_offset = 8;
    EXPECT_FALSE(ls_can_pair(&access, v1, v2));
    v1->operands[1].const_offset = 4;
    EXPECT_FALSE(ls_is_pairable(&access, v1));
    EXPECT_FALSE(ls_pair_allowed(&access, pairs, v1));
    EXPECT_TRUE(ls_pair_allowed(&access, 0, v1));
    varyings.semantics = 41;
    EXPECT_FALSE(ls_is_pairable(&access, v2));
}

TEST(LsSpecialBase, AddressRegisters)
{
    gpu_operand op = {};
    ls_set_special_base(&op, 6, 0);
    EXPECT_EQ(51, op.reg);
    EXPECT_EQ(1, op.used);
    EXPECT_EQ(SIZE_64, op.size);
    EXPECT_EQ(1, op.swizzle.lanes[0]);
    ls_set_special_base(&op, 8, 1);
    EXPECT_EQ(48, op.reg);
    ls_set_special_base(&op, 8, 0);
    EXPECT_EQ(0, op.used);
    EXPECT_EQ(REG_NONE, op.reg);
}

} // namespace
