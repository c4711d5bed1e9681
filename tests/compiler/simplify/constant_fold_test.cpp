// Constant folding of IR nodes: the GPU arithmetic library is the oracle
// for every lane, plus the rules' own corner cases and the operand shapes
// that must leave a node unfolded.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "fold_test_support.h"
#include "simplify/gpu_float.h"
#include "simplify/lane_eval.h"
#include "simplify/sfu.h"

using namespace vornoc_test;

namespace {

using Fixture = IrBlockFixture;

// The mark counts only when it is the single expected lane. A row whose true result is one 64-bit
// lane of all ones therefore can't be put in a table. As an operand, X is just the all-ones value,
// as in the 64-bit ADD row.
const uint64_t X = ~uint64_t(0);  // expected: unchanged

// One node to build and the lanes it should fold to. Lanes are raw bit patterns, zero-extended to
// 64 bits, so -1 in 8 bits is written 0xff. The field mod carries a condition or a rounding code,
// depending on the opcode, and map carries the lane choices of the rearranging opcodes.
struct Case {
    const char *what;
    uint32_t op;
    ir_type type;
    std::vector<Lanes> operands;
    std::vector<uint64_t> expected;  // {X}: the node comes back unchanged
    uint32_t mod = 0;
    std::vector<uint8_t> map = {};
};

// Builds each row's node, folds it and compares type and lanes. A fatal assertion returns from
// this helper only: the remaining rows are skipped, but the calling test goes on after the call.
void run_cases(ir_context *c, ir_block *b, const std::vector<Case> &cases)
{
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ir_node *n = make_node(c, b, k.op, k.type, k.operands, k.mod, k.map);
        ASSERT_NE(n, nullptr);
        Folded f = fold(c, n);
        // An unfolded node must come back as the same pointer, so a rule that gives up may not
        // hand back a copy.
        if (k.expected.size() == 1 && k.expected[0] == X) {
            EXPECT_FALSE(f.folded);
            EXPECT_EQ(f.node, n);
            continue;
        }
        // Fatal because the lines below read the lanes, which are meaningful only for a folded
        // node.
        ASSERT_TRUE(f.folded);
        EXPECT_EQ(f.node->type, k.type);
        EXPECT_EQ(f.lanes, k.expected);
    }
}

// The first argument is a size class, with a width of 8 << class bits: 0 is 8 bits and 3 is 64.
// The second is the lane count. Floats start at class 1.
const uint32_t I8 = int_ty(0, 1), I16 = int_ty(1, 1), I32 = int_ty(2, 1), I64 = int_ty(3, 1);
const uint32_t F16 = flt_ty(1, 1), F32 = flt_ty(2, 1), F64 = flt_ty(3, 1);

// Division by zero gives all ones in the operand's width, signed or not. Signed division truncates
// towards zero: 0xf9 is -7, and -7 / 2 is -3, or 0xfd. The smallest value divided by -1 wraps back
// to itself. In the widening products only the low half of each operand counts: 0xffff times 2 is
// -2 when read as signed and 0x1fffe when unsigned.
TEST_F(Fixture, IntegerWidthAndBitwiseRules)
{
    // INDEX beyond the vector is defined too. With three lanes, index 6 reads lane 2 and index 3
    // reads lane 0, so the index is not simply taken modulo 3; keeping the low two bits gives 2
    // and 3, and the leftover 3 falls back to lane 0. MUX takes a bit from the first operand where
    // the third has a 1: 0xaa and 0x55 under 0xf0 give 0xa5. In a BITCAST lane 0 holds the lowest
    // bits.
    std::vector<Case> cases = {
        {"ADD wraps at 8 bits", IR_OP_ADD, I8, {{I8, {0x7f}}, {I8, {1}}}, {0x80}},
        {"ADD wraps at 64 bits", IR_OP_ADD, I64, {{I64, {X}}, {I64, {1}}}, {0}},
        {"SDIV MIN by -1", IR_OP_SDIV, I8, {{I8, {0x80}}, {I8, {0xff}}}, {0x80}},
        {"SDIV by zero", IR_OP_SDIV, I8, {{I8, {5}}, {I8, {0}}}, {0xff}},
        {"SDIV truncates", IR_OP_SDIV, I8, {{I8, {0xf9}}, {I8, {2}}}, {0xfd}},
        {"UDIV by zero", IR_OP_UDIV, I16, {{I16, {7}}, {I16, {0}}}, {0xffff}},
        {"UDIV at 64 bits", IR_OP_UDIV, I64, {{I64, {X}}, {I64, {3}}}, {0x5555555555555555ull}},
        {"MUL keeps the low bits", IR_OP_MUL, I8, {{I8, {0x10}}, {I8, {0x10}}}, {0}},
        {"SUB wraps", IR_OP_SUB, I16, {{I16, {1}}, {I16, {2}}}, {0xffff}},
        {"FNEG of +0 half", IR_OP_FNEG, F16, {{F16, {0}}}, {0x8000}},
        {"FNEG of a NaN", IR_OP_FNEG, F32, {{F32, {0x7fc00000}}}, {0xffc00000}},
        {"BEXT 8 to 32", IR_OP_BEXT, bool_ty(2, 2), {{bool_ty(0, 2), {1, 0}}}, {0xffffffff, 0}},
        {"IEXT_LSHIFT 16 to 64", IR_OP_IEXT_LSHIFT, I64, {{I16, {0x1234}}}, {0x1234000000000000ull}},
        {"IEXT_LSHIFT 8 to 32", IR_OP_IEXT_LSHIFT, I32, {{I8, {0x80}}}, {0x80000000}},
        {"ZEXT same width copies", IR_OP_ZEXT, I32, {{I32, {0x80000000}}}, {0x80000000}},
        {"ZEXT 8 to 64", IR_OP_ZEXT, I64, {{I8, {0xff}}}, {0xff}},
        {"ZEXT narrowing is no rule", IR_OP_ZEXT, I8, {{I32, {1}}}, {X}},
        {"SEXT 8 to 32", IR_OP_SEXT, I32, {{I8, {0x80}}}, {0xffffff80}},
        {"ITRUNC_SSAT high", IR_OP_ITRUNC_SSAT, I8, {{I32, {300}}}, {127}},
        {"ITRUNC_SSAT low", IR_OP_ITRUNC_SSAT, I8, {{I32, {uint32_t(-300)}}}, {0x80}},
        {"ITRUNC_USAT of -1", IR_OP_ITRUNC_USAT, I16, {{I32, {0xffffffff}}}, {0xffff}},
        {"ITRUNC_KEEPHI", IR_OP_ITRUNC_KEEPHI, I16, {{I32, {0x12345678}}}, {0x1234}},
        {"ITRUNC", IR_OP_ITRUNC, I16, {{I32, {0x12345678}}}, {0x5678}},
        {"BTRUNC", IR_OP_BTRUNC, bool_ty(0, 1), {{bool_ty(2, 1), {0xffffffff}}}, {0xff}},
        {"IEXT_REPLICATE 16 to 64", IR_OP_IEXT_REPLICATE, I64, {{I16, {0x00ff}}}, {0x00ff00ff00ff00ffull}},
        {"IEXT_REPLICATE 8 to 32", IR_OP_IEXT_REPLICATE, I32, {{I8, {0xab}}}, {0xabababab}},
        {"BTOI", IR_OP_BTOI, I32, {{bool_ty(0, 1), {0xff}}}, {1}},
        {"ITOB", IR_OP_ITOB, bool_ty(0, 1), {{I16, {0x0100}}}, {0xff}},
        {"NAND", IR_OP_NAND, I16, {{I16, {0xffff}}, {I16, {0xffff}}}, {0}},
        {"ORN", IR_OP_ORN, I16, {{I16, {0}}, {I16, {0}}}, {0xffff}},
        {"ANDN", IR_OP_ANDN, I8, {{I8, {0xf0}}, {I8, {0x30}}}, {0xc0}},
        {"XNOR", IR_OP_XNOR, I8, {{I8, {0xf0}}, {I8, {0x30}}}, {0x3f}},
        {"SWMUL of low halves", IR_OP_SWMUL, I32, {{I32, {0xffff}}, {I32, {2}}}, {0xfffffffe}},
        {"UWMUL of low halves", IR_OP_UWMUL, I32, {{I32, {0xffff}}, {I32, {2}}}, {0x1fffe}},
        {"UWMUL 8x8", IR_OP_UWMUL, I16, {{I16, {0x12ff}}, {I16, {0x34ff}}}, {0xfe01}},
        {"SWMUL 8x8", IR_OP_SWMUL, I16, {{I16, {0x12ff}}, {I16, {0x34ff}}}, {1}},
        {"BITCAST 2x16 to 32", IR_OP_BITCAST, I32, {{int_ty(1, 2), {0x5678, 0x1234}}}, {0x12345678}},
        {"BITCAST 64 to 4x16", IR_OP_BITCAST, int_ty(1, 4), {{I64, {0x0004000300020001ull}}}, {1, 2, 3, 4}},
        {"BITCAST size mismatch", IR_OP_BITCAST, I32, {{I16, {1}}}, {X}},
        {"INDEX of 3 lanes, index 3", IR_OP_INDEX, I32, {{int_ty(2, 3), {10, 11, 12}}, {I32, {3}}}, {10}},
        {"INDEX of 3 lanes, index 6", IR_OP_INDEX, I32, {{int_ty(2, 3), {10, 11, 12}}, {I32, {6}}}, {12}},
        {"INDEX of 4 lanes, index 5", IR_OP_INDEX, I32, {{int_ty(2, 4), {10, 11, 12, 13}}, {I32, {5}}}, {11}},
        {"MUX", IR_OP_MUX, I8, {{I8, {0xaa}}, {I8, {0x55}}, {I8, {0xf0}}}, {0xa5}},
    };
    run_cases(c, b, cases);
}

// Reductions write their one verdict to every lane they cover. The 2H forms split the vector in
// two, and three lanes split into lane 0 and lanes 1 to 2: comparing {1, 0, 0} with {1, 0, 5} for
// inequality gives {0, T, T}, where a split after lane 1 would give {0, 0, T}. Codes that don't
// suit an opcode still have a meaning: a float code on ICMP compares as unsigned less-than, and
// sgt on BCMP as not-equal.
TEST_F(Fixture, ComparisonsAndReductions)
{
    const ir_type i8x1 = int_ty(0, 1), i32x4 = int_ty(2, 4), i32x3 = int_ty(2, 3);
    const ir_type b8 = bool_ty(0, 1), b32x4 = bool_ty(2, 4), b32x3 = bool_ty(2, 3);
    // True is all ones across the lane's width, so 8-bit results use 0xff and 16-bit ones 0xffff
    // instead of T.
    const uint64_t T = 0xffffffff;
    std::vector<Case> cases = {
        {"ICMP slt signed", IR_OP_ICMP, b8, {{i8x1, {0x80}}, {i8x1, {1}}}, {0xff}, IR_COND_SLT},
        {"ICMP ult unsigned", IR_OP_ICMP, b8, {{i8x1, {0x80}}, {i8x1, {1}}}, {0}, IR_COND_ULT},
        {"ICMP float code is ult", IR_OP_ICMP, b8, {{i8x1, {1}}, {i8x1, {2}}}, {0xff}, IR_COND_OGE},
        {"ICMP sge", IR_OP_ICMP, b8, {{i8x1, {0x7f}}, {i8x1, {0x80}}}, {0xff}, IR_COND_SGE},
        {"BCMP sgt is not-equal", IR_OP_BCMP, b8, {{b8, {0xff}}, {b8, {0}}}, {0xff}, IR_COND_SGT},
        {"BCMP eq", IR_OP_BCMP, b8, {{b8, {0xff}}, {b8, {0}}}, {0}, IR_COND_EQ},
        {"ICMP_ALL", IR_OP_ICMP_ALL, b32x4, {{i32x4, {1, 2, 3, 4}}, {i32x4, {1, 2, 0, 4}}}, {0, 0, 0, 0}, IR_COND_EQ},
        {"ICMP_ANY", IR_OP_ICMP_ANY, b32x4, {{i32x4, {1, 2, 3, 4}}, {i32x4, {1, 2, 0, 4}}}, {T, T, T, T}, IR_COND_EQ},
        {"ICMP_ALL_2H", IR_OP_ICMP_ALL_2H, b32x4, {{i32x4, {1, 2, 3, 4}}, {i32x4, {1, 2, 3, 0}}}, {T, T, 0, 0},
         IR_COND_EQ},
        {"ICMP_ANY_2H of 3", IR_OP_ICMP_ANY_2H, b32x3, {{i32x3, {1, 0, 0}}, {i32x3, {1, 0, 5}}}, {0, T, T},
         IR_COND_NE},
        {"ICMP_ANY_2H of 3, upper false", IR_OP_ICMP_ANY_2H, b32x3, {{i32x3, {1, 0, 0}}, {i32x3, {2, 0, 0}}},
         {T, 0, 0}, IR_COND_NE},
        {"ICMP_ALL_2H of 1", IR_OP_ICMP_ALL_2H, bool_ty(2, 1), {{I32, {1}}, {I32, {2}}}, {0}, IR_COND_EQ},
        {"FCMP olt with NaN", IR_OP_FCMP, bool_ty(2, 2), {{flt_ty(2, 2), {0x7fc00000, 0x3f800000}},
                                                           {flt_ty(2, 2), {0x3f800000, 0x40000000}}},
         {0, T}, IR_COND_OLT},
        {"FCMP une with NaN", IR_OP_FCMP, bool_ty(1, 1), {{F16, {0x7e00}}, {F16, {0x7e00}}}, {0xffff}, IR_COND_UNE},
    };
    run_cases(c, b, cases);
    // An all-ones 64-bit lane reads as the table's "unchanged" mark: checked apart.
    ir_node *n = make_node(c, b, IR_OP_FCMP, bool_ty(3, 1), {{F64, {0}}, {F64, {1ull << 63}}}, IR_COND_OEQ);
    Folded f = fold(c, n);
    ASSERT_TRUE(f.folded);
    // The operands are +0 and -0, which differ in bits but compare equal, so the lane is true.
    EXPECT_EQ(f.lanes, std::vector<uint64_t>{~uint64_t(0)});
}

// A map entry of 255 marks a lane nobody reads. SWIZZLE fills it from the first used entry: {2,
// 255, 0, 255} gives {12, 12, 10, 12}, and with no used entry source lane 0 is repeated.
// VECTOR_COMBINE does not fold with such an entry. Its map names the operand and keeps the lane
// position, so {0, 1, 0, 1} takes lanes 0 and 2 of x and lanes 1 and 3 of y.
TEST_F(Fixture, LaneRearrangement)
{
    const ir_type i32x4 = int_ty(2, 4), i32x2 = int_ty(2, 2);
    Lanes x{i32x4, {10, 11, 12, 13}}, y{i32x4, {20, 21, 22, 23}};
    std::vector<Case> cases = {
        {"SWIZZLE with unused lanes", IR_OP_SWIZZLE, i32x4, {x}, {12, 12, 10, 12}, 0, {2, 255, 0, 255}},
        {"SWIZZLE all unused", IR_OP_SWIZZLE, i32x4, {x}, {10, 10, 10, 10}, 0, {255, 255, 255, 255}},
        {"SWIZZLE narrowing", IR_OP_SWIZZLE, i32x2, {x}, {10, 11}, 0, {0, 1}},
        {"SWIZZLE past the operand", IR_OP_SWIZZLE, i32x4, {{i32x2, {1, 2}}}, {X}, 0, {0, 1, 2, 3}},
        {"VECTOR_COMBINE", IR_OP_VECTOR_COMBINE, i32x4, {x, y}, {10, 21, 12, 23}, 0, {0, 1, 0, 1}},
        {"VECTOR_COMBINE unused lane", IR_OP_VECTOR_COMBINE, i32x4, {x, y}, {X}, 0, {0, 1, 255, 1}},
        {"VECTOR_COMBINE short operand", IR_OP_VECTOR_COMBINE, i32x4, {x, {i32x2, {1, 2}}}, {X}, 0, {0, 0, 0, 1}},
    };
    run_cases(c, b, cases);

    // An identity swizzle hands back the constant itself.
    ir_node *n = make_node(c, b, IR_OP_SWIZZLE, i32x4, {x}, 0, {0, 1, 2, 3});
    // Pointers are compared because a fresh constant with the same lanes would pass a check on
    // values. Reusing the operand avoids a needless node.
    EXPECT_EQ(constant_fold_node(c, n), ir_node_operand(n, 0));
}

// Broadcasting is limited to one-lane operands: adding {10} to four lanes works, while a two-lane
// operand of a four-lane node leaves it alone. The other unfolded rows are constants too, so it is
// their shape, element size or opcode that stops the fold.
TEST_F(Fixture, OperandShapesThatDoNotFold)
{
    // A one-lane operand stands for every lane.
    std::vector<Case> cases = {
        {"scalar operand broadcasts", IR_OP_ADD, int_ty(2, 4), {{int_ty(2, 4), {1, 2, 3, 4}}, {I32, {10}}},
         {11, 12, 13, 14}},
        {"scalar shift count", IR_OP_SHL, int_ty(1, 2), {{int_ty(1, 2), {1, 3}}, {I16, {4}}}, {16, 48}},
        {"two-lane operand of a four-lane node", IR_OP_ADD, int_ty(2, 4),
         {{int_ty(2, 4), {1, 2, 3, 4}}, {int_ty(2, 2), {1, 2}}}, {X}},
        {"operand of another element size", IR_OP_ADD, I32, {{I32, {1}}, {I16, {1}}}, {X}},
        {"FMA needs a two-lane first operand", IR_OP_FMA, F32, {{F32, {0x3f800000}}, {F32, {0}}}, {X}},
        {"MOVDW needs lane 3", IR_OP_MOVDW, flt_ty(2, 2), {{flt_ty(2, 2), {0x3f800000, 0x3f800000}}}, {X}},
        {"DOT3R of doubles has no rule", IR_OP_DOT3R, flt_ty(3, 4), {{flt_ty(3, 4), {0, 0, 0, 0}}}, {X}},
        {"REDUCE4 of doubles has no rule", IR_OP_REDUCE4, flt_ty(3, 4), {{flt_ty(3, 4), {0, 0, 0, 0}}}, {X}},
        {"FSQRT_IT1 into a one-lane node", IR_OP_FSQRT_IT1, F32, {{F32, {0x40800000}}}, {X}},
        {"SQRT of halves is expanded first", IR_OP_SQRT, F16, {{F16, {0x4400}}}, {X}},
        {"FDIV of halves", IR_OP_FDIV, F16, {{F16, {0x3c00}}, {F16, {0x4000}}}, {X}},
        {"no rule for NEG", IR_OP_NEG, I32, {{I32, {1}}}, {X}},
        {"no rule for SABS", IR_OP_SABS, I32, {{I32, {1}}}, {X}},
    };
    run_cases(c, b, cases);

    // A non-constant operand, the constant itself and opcodes past UWMUL.
    ir_node *k = make_const(c, b, {I32, {1}});
    ir_node *undef = ir_node_alloc(b, IR_OP_UNDEF, I32);
    ir_node *add = ir_node_alloc(b, IR_OP_ADD, I32);
    // Both operands must be in place before folding, otherwise the next check could pass for a
    // missing operand and not for the UNDEF one.
    ASSERT_TRUE(ir_node_set_operand(add, 0, k) && ir_node_set_operand(add, 1, undef));
    // One constant operand is not enough; UNDEF does not count as a constant for folding.
    EXPECT_EQ(constant_fold_node(c, add), add);
    EXPECT_EQ(constant_fold_node(c, k), k);
    ir_node *late = ir_node_alloc(b, IR_OP_UENCODE_I, I32);
    ASSERT_TRUE(ir_node_set_operand(late, 0, k));
    // The operand is constant here, so it can only be the opcode that keeps the node as it is.
    EXPECT_EQ(constant_fold_node(c, late), late);
}

// In FMULN a zero operand beats infinity and NaN and is returned with its own sign, so NaN * -0 is
// -0, where FMUL of 0 and infinity is a NaN. Conversions to integers saturate and turn NaN into 0:
// 1000 becomes 127 in 8 signed bits and -1000 becomes -128. ROUND takes halves away from zero, so
// 2.5 gives 3, while RINT goes to the even neighbour, 2.
TEST_F(Fixture, FloatRules)
{
    const uint64_t PINF = 0x7f800000, NAN32 = 0x7fc00000, NZ = 0x80000000, ONE = 0x3f800000;
    const ir_type f32x3 = flt_ty(2, 3), f32x4 = flt_ty(2, 4), f16x2 = flt_ty(1, 2);
    // The DOT row is 1*4 + 2*5 + 3*6 = 32. The FPTOSI input is about 3.7, so rounding towards zero
    // gives 3 and the other two codes 4. For FPTRUNC, 0x3f801000 is 1 + 2^-11, halfway between two
    // halves: nearest goes to the even 0x3c00 and upward to 0x3c01. As unsigned, 0xffff is 65535,
    // which rounds past the largest half to infinity; as signed it is -1.
    std::vector<Case> cases = {
        {"FMULN 0 * inf", IR_OP_FMULN, F32, {{F32, {0}}, {F32, {PINF}}}, {0}},
        {"FMULN -0 * inf", IR_OP_FMULN, F32, {{F32, {NZ}}, {F32, {PINF}}}, {NZ}},
        {"FMULN inf * -0", IR_OP_FMULN, F32, {{F32, {PINF}}, {F32, {NZ}}}, {NZ}},
        {"FMULN NaN * -0", IR_OP_FMULN, F32, {{F32, {NAN32}}, {F32, {NZ}}}, {NZ}},
        {"FMULN 0 * NaN", IR_OP_FMULN, F32, {{F32, {0}}, {F32, {NAN32}}}, {0}},
        {"FMUL 0 * inf is the NaN", IR_OP_FMUL, F32, {{F32, {0}}, {F32, {PINF}}},
         {f64_to_f32(f32_mul_to_f64(0, 0x7f800000, 0), 3)}},
        {"DOT of 3 lanes", IR_OP_DOT, F32, {{f32x3, {ONE, 0x40000000, 0x40400000}},
                                             {f32x3, {0x40800000, 0x40a00000, 0x40c00000}}}, {0x42000000}},
        {"DOT of -0 products", IR_OP_DOT, F32, {{F32, {NZ}}, {F32, {ONE}}}, {0}},
        {"FCLAMP_0_INF of -0", IR_OP_FCLAMP_0_INF, F32, {{F32, {NZ}}}, {0}},
        {"FCLAMP_0_1 of 2", IR_OP_FCLAMP_0_1, F32, {{F32, {0x40000000}}}, {ONE}},
        {"FCLAMP_0_1 of NaN", IR_OP_FCLAMP_0_1, F32, {{F32, {NAN32}}}, {NAN32}},
        {"FCLAMP_M1_1 of -3", IR_OP_FCLAMP_M1_1, F64, {{F64, {0xc008000000000000ull}}}, {0xbff0000000000000ull}},
        {"TEX_DELTA of halves", IR_OP_TEX_DELTA, f16x2, {{f16x2, {0x3c00, 0x3c00}}}, {0, 0}},
        {"FPTOSI rtz", IR_OP_FPTOSI, I32, {{F32, {0x406ccccd}}}, {3}, IR_ROUND_RTZ},
        {"FPTOSI rtp", IR_OP_FPTOSI, I32, {{F32, {0x406ccccd}}}, {4}, IR_ROUND_RTP},
        {"FPTOSI rte", IR_OP_FPTOSI, I32, {{F32, {0x406ccccd}}}, {4}, IR_ROUND_RTE},
        {"FPTOSI to 8 bits high", IR_OP_FPTOSI, I8, {{F32, {0x447a0000}}}, {127}},
        {"FPTOSI to 8 bits low", IR_OP_FPTOSI, I8, {{F32, {0xc47a0000}}}, {0x80}},
        {"FPTOSI of NaN", IR_OP_FPTOSI, I32, {{F32, {NAN32}}}, {0}},
        {"FPTOUI of -5", IR_OP_FPTOUI, I32, {{F32, {0xc0a00000}}}, {0}},
        {"FPTOUI 300 to 8 bits", IR_OP_FPTOUI, I8, {{F32, {0x43960000}}}, {255}},
        {"FPTOB of -0", IR_OP_FPTOB, bool_ty(2, 1), {{F32, {NZ}}}, {0}},
        {"FPTOB of NaN", IR_OP_FPTOB, bool_ty(0, 1), {{F16, {0x7e00}}}, {0xff}},
        {"BTOFP to half", IR_OP_BTOFP, F16, {{bool_ty(2, 1), {0xffffffff}}}, {0x3c00}},
        {"SITOFP 2^31-1 to half rounds twice", IR_OP_SITOFP, F16, {{I32, {0x7fffffff}}}, {0x7c00}, IR_ROUND_RTE},
        {"UITOFP 0xffff to half", IR_OP_UITOFP, F16, {{I16, {0xffff}}}, {0x7c00}, IR_ROUND_RTE},
        {"SITOFP 0xffff to half", IR_OP_SITOFP, F16, {{I16, {0xffff}}}, {0xbc00}, IR_ROUND_RTE},
        {"FPTRUNC code 7 is nearest", IR_OP_FPTRUNC, F16, {{F32, {0x3f801000}}}, {0x3c00}, 7},
        {"FPTRUNC code rtp", IR_OP_FPTRUNC, F16, {{F32, {0x3f801000}}}, {0x3c01}, IR_ROUND_RTP},
        // 1 + 2^-11 + 2^-40: one rounding gives 1 + 2^-10, two would tie to 1.
        {"FPTRUNC double to half rounds once", IR_OP_FPTRUNC, F16, {{F64, {0x3ff0020000010000ull}}}, {0x3c01}},
        {"FPEXT half to double", IR_OP_FPEXT, F64, {{F16, {0x3c00}}}, {0x3ff0000000000000ull}},
        {"ROUND 2.5", IR_OP_ROUND, F32, {{F32, {0x40200000}}}, {0x40400000}},
        {"RINT 2.5", IR_OP_RINT, F32, {{F32, {0x40200000}}}, {0x40000000}},
        {"ROUND -2.5", IR_OP_ROUND, F32, {{F32, {0xc0200000}}}, {0xc0400000}},
        {"FLOOR -0.5", IR_OP_FLOOR, F64, {{F64, {0xbfe0000000000000ull}}}, {0xbff0000000000000ull}},
        {"REDUCE4 of singles", IR_OP_REDUCE4, f32x4, {{f32x4, {ONE, ONE, ONE, ONE}}}, {X}},
    };
    uint32_t in4[4] = {0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000}, out4[4];
    f32_reduce4(in4, out4);
    // The REDUCE4 row is entered with a placeholder and gets its lanes from the library here,
    // before the table runs. It must stay the last row, because back() is what gets patched.
    cases.back().expected = {out4[0], out4[1], out4[2], out4[3]};
    run_cases(c, b, cases);

    // FMA_UP and FMA_DOWN of an inexact result differ by one unit.
    Lanes xy{flt_ty(2, 2), {0x3f800001, 0x3f800001}}, z{F32, {0}};
    // The first operand carries both factors in its two lanes and the second the addend. Each
    // factor is 1 + 2^-23, so the exact product 1 + 2^-22 + 2^-46 lies strictly between the
    // singles 0x3f800002 and 0x3f800003.
    Folded up = fold(c, make_node(c, b, IR_OP_FMA_UP, F32, {xy, z}));
    Folded down = fold(c, make_node(c, b, IR_OP_FMA_DOWN, F32, {xy, z}));
    ASSERT_TRUE(up.folded && down.folded);
    // For a positive value, neighbouring singles have neighbouring bit patterns, so one unit apart
    // is a difference of 1.
    EXPECT_EQ(up.lanes[0], down.lanes[0] + 1);
    // Pins the value itself; the line above fixes only the distance between the two results.
    EXPECT_EQ(up.lanes[0], f32_fma(0x3f800001, 0x3f800001, 0, 0, 0, 0));
}

// Expected lanes come from running the table steps by hand through vlut_eval and chaining them as
// the folder should. The buffers r1 and r2 are reused from block to block, so each comparison must
// come before the next evaluation overwrites them. The status checks are fatal because the buffers
// are uninitialised until a call has filled them.
TEST_F(Fixture, SpecialFunctionSteps)
{
    const uint32_t x = 0x40800000, y = 0x3fc00000;  // 4.0, 1.5
    // The operand goes into word 0 of a, and z serves as the all-zero second input for steps that
    // have none.
    uint32_t a[4] = {x, 0, 0, 0}, z[4] = {0, 0, 0, 0}, r1[4], r2[4];

    // SQRT hands all four words of the first step to the second.
    ASSERT_EQ(vlut_eval(VLUT_FSQRT_IT1, a, z, r1, 3), VLUT_OK);
    ASSERT_EQ(vlut_eval(VLUT_FLUT_IT2, r1, z, r2, 3), VLUT_OK);
    Folded sqrt = fold(c, make_node(c, b, IR_OP_SQRT, flt_ty(2, 2), {{flt_ty(2, 2), {x, x}}}));
    ASSERT_TRUE(sqrt.folded);
    // Both operand lanes hold 4.0, so both result lanes must equal the same single evaluation.
    EXPECT_EQ(sqrt.lanes, (std::vector<uint64_t>{r2[0], r2[0]}));

    // FSQRT_IT1 keeps three words whatever the operand's lanes; FSQRT_IT2 passes them on.
    Folded it1 = fold(c, make_node(c, b, IR_OP_FSQRT_IT1, flt_ty(2, 3), {{flt_ty(2, 2), {x, 0}}}));
    ASSERT_TRUE(it1.folded);
    EXPECT_EQ(it1.lanes, (std::vector<uint64_t>{r1[0], r1[1], r1[2]}));
    // Word 3 is zero because the three-lane intermediate can't carry it. This is where the
    // separate steps differ from SQRT above, which passes r1 on whole.
    uint32_t three[4] = {r1[0], r1[1], r1[2], 0};
    ASSERT_EQ(vlut_eval(VLUT_FLUT_IT2, three, z, r2, 3), VLUT_OK);
    Folded it2 = fold(c, make_node(c, b, IR_OP_FSQRT_IT2, F32, {{flt_ty(2, 3), {r1[0], r1[1], r1[2]}}}));
    ASSERT_TRUE(it2.folded);
    EXPECT_EQ(it2.lanes[0], r2[0]);

    // POW multiplies the intermediate's lanes 2 and 3 as unsigned 32-bit words.
    uint32_t bb[4] = {y, 0, 0, 0};
    ASSERT_EQ(vlut_eval(VLUT_FPOW_IT1, a, bb, r1, 3), VLUT_OK);
    // Widening before the multiplication keeps the upper 32 bits, which the second step needs: the
    // product goes in as low word and high word of b2, next to words 0 and 1 of the first result.
    uint64_t p = uint64_t(r1[2]) * r1[3];
    uint32_t a2[4] = {r1[0], r1[1], 0, 0}, b2[4] = {uint32_t(p), uint32_t(p >> 32), 0, 0};
    ASSERT_EQ(vlut_eval(VLUT_FLUT_IT2, a2, b2, r2, 3), VLUT_OK);
    Folded pw = fold(c, make_node(c, b, IR_OP_POW, F32, {{F32, {x}}, {F32, {y}}}));
    ASSERT_TRUE(pw.folded);
    EXPECT_EQ(pw.lanes[0], r2[0]);

    // FSINCOS_IT1 builds two lanes from a four-lane operand.
    ASSERT_EQ(vlut_eval(VLUT_FSINCOS_IT1_B, a, z, r1, 3), VLUT_OK);
    Folded sc = fold(c, make_node(c, b, IR_OP_FSINCOS_IT1, flt_ty(2, 2), {{flt_ty(2, 4), {x, 1, 2, 3}}}));
    ASSERT_TRUE(sc.folded);
    // The reference was computed with zeros in words 1 to 3, while the node's operand has 1, 2 and
    // 3 there. Equal results show that only lane 0 matters.
    EXPECT_EQ(sc.lanes, (std::vector<uint64_t>{r1[0], r1[1]}));

    // EXP beyond the fixed-point range is +inf, far below it +0.
    Folded e = fold(c, make_node(c, b, IR_OP_EXP, flt_ty(2, 2), {{flt_ty(2, 2), {0x4f32d05e, 0xcf32d05e}}}));
    ASSERT_TRUE(e.folded);
    // The operands are about 3e9 and -3e9. The results are exact bit patterns, so the second lane
    // must be +0 and not -0.
    EXPECT_EQ(e.lanes, (std::vector<uint64_t>{0x7f800000, 0}));

    // RSQ of a double uses the double approximation.
    Folded rsq = fold(c, make_node(c, b, IR_OP_RSQ, F64, {{F64, {0x4010000000000000ull}}}));
    ASSERT_TRUE(rsq.folded);
    EXPECT_EQ(rsq.lanes[0], f64_rsqrt_approx(0x4010000000000000ull));

    // MOVDY divides both lanes by lane 1.
    Folded md = fold(c, make_node(c, b, IR_OP_MOVDY, flt_ty(2, 2), {{flt_ty(2, 2), {0x40400000, 0x40000000}}}));
    ASSERT_TRUE(md.folded);
    // The operand is {3.0, 2.0}, giving 3/2 and 2/2. The expected lanes come from sfu_divide and
    // not from literals, since the fold has to match the library's division bit for bit.
    EXPECT_EQ(md.lanes, (std::vector<uint64_t>{sfu_divide(0x40400000, 0x40000000), sfu_divide(0x40000000,
                                                                                                0x40000000)}));
}

// ---- the library as oracle over random and special lanes ----

uint64_t width_mask(uint32_t size) { return size >= 3 ? ~uint64_t(0) : (uint64_t(1) << (8 << size)) - 1; }

// Bit patterns where lane arithmetic tends to go wrong. The float lists hold zeros, infinities,
// quiet and signalling NaNs, denormals, one, and the largest finite value. A float size other than
// 1 or 2 gets the double list, so callers must not ask for 8-bit floats.
std::vector<uint64_t> special_lanes(uint32_t size, bool is_float)
{
    if (!is_float) {
        // For 8 bits m is 0xff and min is 0x80, so the list covers the smallest and largest signed
        // values, -1, -2 and a few small numbers.
        uint64_t m = width_mask(size), min = (m >> 1) + 1;
        return {0, 1, m, min, min - 1, 2, m - 1, 3};
    }
    if (size == 1)
        return {0, 0x8000, 0x7c00, 0xfc00, 0x7e01, 0x7d55, 0xfe00, 0x0001, 0x83ff, 0x3c00, 0x7bff, 0x0400};
    if (size == 2)
        return {0, 0x80000000, 0x7f800000, 0xff800000, 0x7fc00123, 0x7fa00000, 0xffc00000, 0x00000001,
                0x807fffff, 0x3f800000, 0x7f7fffff, 0x00800000};
    return {0, 1ull << 63, 0x7ff0000000000000ull, 0xfff0000000000000ull, 0x7ff8000000000123ull,
            0x7ff4000000000000ull, 0x0000000000000001ull, 0x800fffffffffffffull, 0x3ff0000000000000ull,
            0x7fefffffffffffffull};
}

// The reference for one opcode, applied to a single lane at a time. It suits only opcodes whose
// result lane depends on the same lane of each operand.
struct LaneOracle {
    const char *name;
    uint32_t op;
    bool is_float;
    uint32_t operands;
    // Returns false, with out left alone, where the opcode has no rule at that size; the test then
    // demands that the node stays unfolded. On true, out holds the expected bits.
    std::function<bool(uint32_t size, const uint64_t *in, uint64_t *out)> lane;
};

// Plain 64-bit reference for the five basic integer opcodes, written without the folder's own
// helpers. The inputs must already be cut to the width, since UDIV divides them as they are.
uint64_t int_ref(uint32_t op, uint32_t size, uint64_t a, uint64_t b)
{
    uint32_t bits = size >= 3 ? 64 : 8u << size;
    uint64_t m = width_mask(size);
    // Moves the lane's sign bit up to bit 63 and shifts back arithmetically to sign-extend: 0xf9
    // in 8 bits becomes -7.
    int64_t sa = int64_t(a << (64 - bits)) >> (64 - bits), sb = int64_t(b << (64 - bits)) >> (64 - bits);
    switch (op) {
    case IR_OP_ADD: return (a + b) & m;
    case IR_OP_SUB: return (a - b) & m;
    case IR_OP_MUL: return (a * b) & m;
    case IR_OP_UDIV: return b ? a / b : m;
    // Reached only for SDIV, as lane_oracles passes in no other opcode. A new opcode without its
    // own case would be treated as a signed division.
    default:
        if (!b)
            return m;
        // Negates by wrapping unsigned arithmetic, because dividing the smallest int64_t by -1
        // overflows, which is undefined in C++. In 8 bits, 0x80 gives 0x80 again.
        if (sb == -1)
            return (0 - a) & m;
        return uint64_t(sa / sb) & m;
    }
}

// Gathers the references from three sources: int_ref, direct calls into the float library, and the
// lane functions of the evaluator. For the last kind the test checks that a node picks the right
// lane operation with its operands in order, not the lane arithmetic itself.
std::vector<LaneOracle> lane_oracles()
{
    std::vector<LaneOracle> v;
    // The lambda copies op, since the loop variable is gone by the time the returned vector is
    // used. The loops over the tables below copy e for the same reason.
    for (uint32_t op : {IR_OP_ADD, IR_OP_SUB, IR_OP_MUL, IR_OP_SDIV, IR_OP_UDIV})
        v.push_back({ir_opcode_name(op), op, false, 2, [op](uint32_t s, const uint64_t *in, uint64_t *out) {
                         *out = int_ref(op, s, in[0], in[1]);
                         return true;
                     }});
    // Pairs each opcode with its lane operation; n is the operand count and decides whether a
    // third input is passed on. Only MUX has one.
    struct { uint32_t op; fold_lane_op lane; uint32_t n; } ints[] = {
        {IR_OP_SABSDIFF, FOLD_SABSDIFF, 2}, {IR_OP_UAVGR, FOLD_UAVGR, 2}, {IR_OP_SAVG, FOLD_SAVG, 2},
        {IR_OP_SMIN, FOLD_SMIN, 2}, {IR_OP_UMAX, FOLD_UMAX, 2}, {IR_OP_SSATADD, FOLD_SSATADD, 2},
        {IR_OP_SSATSUB, FOLD_SSATSUB, 2}, {IR_OP_USATADD, FOLD_USATADD, 2}, {IR_OP_USATSUB, FOLD_USATSUB, 2},
        {IR_OP_ASHR, FOLD_ASHR, 2}, {IR_OP_LSHR, FOLD_LSHR, 2}, {IR_OP_SHL, FOLD_SHL, 2},
        {IR_OP_CLS, FOLD_CLS, 1}, {IR_OP_CLZ, FOLD_CLZ, 1}, {IR_OP_POPCNT, FOLD_POPCNT, 1},
        {IR_OP_MUX, FOLD_MUX, 3},
    };
    for (auto e : ints)
        v.push_back({ir_opcode_name(e.op), e.op, false, e.n, [e](uint32_t s, const uint64_t *in, uint64_t *out) {
                         *out = fold_int_lane(e.lane, s, in[0], in[1], e.n == 3 ? in[2] : 0);
                         return true;
                     }});
    // The size picks the library function: 1 is half, 2 is single and 3 is double. The casts drop
    // nothing, as the lanes were masked to the width before.
    v.push_back({"FADD", IR_OP_FADD, true, 2, [](uint32_t s, const uint64_t *in, uint64_t *out) {
                     *out = s == 1 ? f16_add(uint16_t(in[0]), uint16_t(in[1]), 3, 0)
                            : s == 2 ? f32_add(uint32_t(in[0]), uint32_t(in[1]), 3, 0)
                                     : f64_add(in[0], in[1], 3, 0);
                     return true;
                 }});
    // A single product is formed as a double and then rounded to single, the same path as the
    // expected NaN in the FloatRules table.
    v.push_back({"FMUL", IR_OP_FMUL, true, 2, [](uint32_t s, const uint64_t *in, uint64_t *out) {
                     *out = s == 1 ? f16_mul(uint16_t(in[0]), uint16_t(in[1]), 3, 0)
                            : s == 2 ? f64_to_f32(f32_mul_to_f64(uint32_t(in[0]), uint32_t(in[1]), 0), 3)
                                     : f64_mul(in[0], in[1], 3, 0);
                     return true;
                 }});
    v.push_back({"FCLAMP_M1_1", IR_OP_FCLAMP_M1_1, true, 1, [](uint32_t s, const uint64_t *in, uint64_t *out) {
                     // The lower bound is applied first and the upper one second. The constants
                     // are the bit patterns of -1 and 1 in each width.
                     if (s == 1)
                         *out = f16_min_nan(f16_max_nan(uint16_t(in[0]), 0xbc00), 0x3c00);
                     else if (s == 2)
                         *out = f32_min_nan(f32_max_nan(uint32_t(in[0]), 0xbf800000), 0x3f800000);
                     else
                         *out = f64_min_nan(f64_max_nan(in[0], 0xbff0000000000000ull), 0x3ff0000000000000ull);
                     return true;
                 }});
    v.push_back({"FRCP", IR_OP_FRCP, true, 1, [](uint32_t s, const uint64_t *in, uint64_t *out) {
                     // Halves have no rule for FRCP, so at this size the test expects an unfolded
                     // node.
                     if (s == 1)
                         return false;
                     *out = s == 2 ? sfu_reciprocal(uint32_t(in[0])) : f64_reciprocal(in[0]);
                     return true;
                 }});
    v.push_back({"FDIV", IR_OP_FDIV, true, 2, [](uint32_t s, const uint64_t *in, uint64_t *out) {
                     // Only singles fold in FDIV; halves and doubles must come back unchanged.
                     if (s != 2)
                         return false;
                     *out = sfu_divide(uint32_t(in[0]), uint32_t(in[1]));
                     return true;
                 }});
    struct { uint32_t op; fold_lane_op lane; uint32_t n; } floats[] = {
        {IR_OP_FMULN, FOLD_FMULN, 2}, {IR_OP_FMAX, FOLD_FMAX, 2}, {IR_OP_FMIN_NAN, FOLD_FMIN_NAN, 2},
        {IR_OP_FABSMAX, FOLD_FABSMAX, 2}, {IR_OP_FABS, FOLD_FABS, 1}, {IR_OP_FCLAMP_0_1, FOLD_FCLAMP_0_1, 1},
        {IR_OP_FRCP_C, FOLD_FRCP_C, 2},
    };
    for (auto e : floats)
        v.push_back({ir_opcode_name(e.op), e.op, true, e.n, [e](uint32_t s, const uint64_t *in, uint64_t *out) {
                         // A zero return means that the operation has no rule at this size, and it
                         // is passed on as such. Support for each size is therefore taken from the
                         // evaluator and not fixed in this test.
                         return fold_float_lane(e.lane, s, in[0], in[1], out) != 0;
                     }});
    return v;
}

// Runs each oracle over the sizes, lane counts and six rounds of operands, and compares the folded
// vector lane by lane. This also covers the packing of lanes, which the single-lane tables can't
// show.
TEST_F(Fixture, LanewiseOpcodesAgainstTheLibrary)
{
    // A fixed seed repeats the same operands on every run, so a failure can be reproduced.
    std::mt19937_64 rng(12345);
    for (const LaneOracle &o : lane_oracles()) {
        for (uint32_t size = o.is_float ? 1 : 0; size <= 3; ++size) {
            // Limits vectors to 16 bytes: sixteen 8-bit lanes, but only two of 64 bits. The lane
            // count 3 is included on purpose, as it is not a power of two.
            uint32_t max = 16u >> size;
            for (uint32_t lanes : {1u, 2u, 3u, 4u, 8u, 16u}) {
                if (lanes > max)
                    continue;
                SCOPED_TRACE(testing::Message() << o.name << " size " << size << " lanes " << lanes);
                ir_type t = ir_type_make(o.is_float ? IR_KIND_FLOAT : IR_KIND_INT, size, lanes);
                std::vector<uint64_t> specials = special_lanes(size, o.is_float);
                // Even rounds use random bits and odd rounds draw from the special values. Purely
                // random doubles would almost never hit a zero, an infinity or a denormal.
                for (int round = 0; round < 6; ++round) {
                    std::vector<Lanes> ops(o.operands, Lanes{t, {}});
                    for (uint32_t k = 0; k < o.operands; ++k)
                        for (uint32_t i = 0; i < lanes; ++i) {
                            uint64_t r = rng();
                            // The mask cuts random values to the lane's width, so that both the
                            // node and the oracle see the same operand.
                            ops[k].values.push_back((round & 1 ? specials[r % specials.size()] : r >> 3) &
                                                    width_mask(size));
                        }
                    ir_node *n = make_node(c, b, o.op, t, ops);
                    Folded f = fold(c, n);
                    for (uint32_t i = 0; i < lanes; ++i) {
                        // Unused inputs stay 0 for opcodes with fewer than three operands.
                        uint64_t in[3] = {}, want = 0;
                        for (uint32_t k = 0; k < o.operands; ++k)
                            in[k] = ops[k].values[i];
                        if (!o.lane(size, in, &want)) {
                            EXPECT_FALSE(f.folded);
                            // One look is enough, because folding succeeds or fails for the node
                            // as a whole.
                            break;
                        }
                        ASSERT_TRUE(f.folded);
                        // The mask lets an oracle leave bits above the lane's width in its result.
                        ASSERT_EQ(f.lanes[i], want & width_mask(size)) << "lane " << i;
                    }
                }
            }
        }
    }
}

// Every 8-bit pair of the integer opcodes, sixteen lanes per node.
TEST(ConstantFoldExhaustive, EightBitIntegerPairs)
{
    // Keeps the integer opcodes with two operands. Those with one or three, such as POPCNT and
    // MUX, don't fit the loop over pairs and are left to the random test.
    std::vector<LaneOracle> oracles;
    for (const LaneOracle &o : lane_oracles())
        if (!o.is_float && o.operands == 2)
            oracles.push_back(o);
    for (const LaneOracle &o : oracles) {
        // Each opcode gets a fresh heap and context, so the 4096 nodes it needs and their
        // constants don't pile up over the whole run.
        TestHeap::reset();
        ir_context *c = make_ir_context();
        ASSERT_NE(c, nullptr);
        ir_type ts[1] = {IR_TYPE_INT32};
        ir_function *f = ir_build_function(c, 0, ts, "f", 1, 0, ts);
        ir_block *b = ir_build_block(c, f);
        ir_type t = int_ty(0, 16);
        bool ok = true;
        // The flag ends both loops after the first node with a mismatch, so a broken opcode
        // reports at most sixteen pairs and not thousands.
        for (uint32_t a = 0; a < 256 && ok; ++a) {
            for (uint32_t b0 = 0; b0 < 256 && ok; b0 += 16) {
                // One operand repeats a in all lanes and the other counts from b0 to b0 + 15, so
                // sixteen steps of b0 cover all 256 partners of a.
                Lanes la{t, std::vector<uint64_t>(16, a)}, lb{t, {}};
                for (uint32_t i = 0; i < 16; ++i)
                    lb.values.push_back(b0 + i);
                Folded r = fold(c, make_node(c, b, o.op, t, {la, lb}));
                ASSERT_TRUE(r.folded) << o.name;
                for (uint32_t i = 0; i < 16; ++i) {
                    uint64_t in[3] = {a, b0 + i, 0}, want;
                    // The return value can be ignored because the integer oracles return true at
                    // every size, so want is filled in.
                    o.lane(0, in, &want);
                    // No mask is applied to want here, unlike in the random test, so these oracles
                    // must return clean 8-bit values.
                    if (r.lanes[i] != want) {
                        ADD_FAILURE() << o.name << " " << a << ", " << b0 + i << ": " << r.lanes[i] << " != "
                                      << want;
                        ok = false;
                    }
                }
            }
        }
        ir_context_destroy(c);
    }
}

// Every 16-bit pattern through the half conversions, in each rounding code.
TEST(ConstantFoldExhaustive, SixteenBitConversions)
{
    // A conversion with its reference, which gets the 16 input bits and the rounding code. Where
    // rounds is false the reference ignores the code, and only code 0 is run.
    struct Conv {
        uint32_t op;
        ir_type from, to;
        std::function<uint64_t(uint16_t, unsigned)> ref;
        bool rounds = true;
    };
    // Half to double goes through single, which loses nothing because each wider format holds all
    // values of the narrower one. FPTOB tests the bits without the sign, so -0 is false and a NaN
    // is true.
    std::vector<Conv> convs = {
        {IR_OP_FPEXT, F16, F32, [](uint16_t x, unsigned) { return (uint64_t)f16_to_f32(x); }, false},
        {IR_OP_FPEXT, F16, F64, [](uint16_t x, unsigned) { return f32_to_f64(f16_to_f32(x)); }, false},
        {IR_OP_FPTOSI, F16, I16, [](uint16_t x, unsigned m) { return (uint64_t)f16_to_i16(x, m); }},
        {IR_OP_FPTOUI, F16, I16, [](uint16_t x, unsigned m) { return (uint64_t)f16_to_u16(x, m); }},
        {IR_OP_FPTOSI, F16, I8, [](uint16_t x, unsigned m) {
             // The reference for 8 bits converts to 16 bits first and then clamps: 300 becomes
             // 127, and -300 becomes -128, stored as 0x80.
             int16_t v = (int16_t)f16_to_i16(x, m);
             return (uint64_t)(uint8_t)(v > 127 ? 127 : v < -128 ? -128 : v);
         }},
        {IR_OP_SITOFP, I16, F16, [](uint16_t x, unsigned m) { return (uint64_t)i16_to_f16(x, m); }},
        {IR_OP_UITOFP, I16, F16, [](uint16_t x, unsigned m) { return (uint64_t)u16_to_f16(x, m); }},
        {IR_OP_FPTOB, F16, bool_ty(1, 1), [](uint16_t x, unsigned) { return (uint64_t)((x & 0x7fff) ? 0xffff : 0); }, false},
    };
    for (const Conv &k : convs) {
        TestHeap::reset();
        ir_context *c = make_ir_context();
        ASSERT_NE(c, nullptr);
        ir_type ts[1] = {IR_TYPE_INT32};
        ir_function *f = ir_build_function(c, 0, ts, "f", 1, 0, ts);
        ir_block *b = ir_build_block(c, f);
        uint32_t lanes = 8;
        ir_type from = ir_type_with_lanes(k.from, lanes), to = ir_type_with_lanes(k.to, lanes);
        int failures = 0;
        for (uint32_t code = 0; code < (k.rounds ? 4u : 1u); ++code) {
            // The node's rounding code and the library's mode use the same numbers from 0 to 3, so
            // the code is passed to both unchanged.
            unsigned mode = code;
            // Eight patterns go into each node. The failure count is kept across rounding codes,
            // so once it reaches five the remaining codes are skipped too.
            for (uint32_t x = 0; x < 65536 && failures < 5; x += lanes) {
                Lanes in{from, {}};
                for (uint32_t i = 0; i < lanes; ++i)
                    in.values.push_back(x + i);
                Folded r = fold(c, make_node(c, b, k.op, to, {in}, code));
                ASSERT_TRUE(r.folded);
                // The reference is cut to the destination's width, as folded lanes carry no bits
                // above it.
                for (uint32_t i = 0; i < lanes; ++i)
                    if (r.lanes[i] != (k.ref(uint16_t(x + i), mode) & width_mask(ir_type_size_class(to)))) {
                        ADD_FAILURE() << ir_opcode_name(k.op) << " code " << code << " of " << x + i;
                        ++failures;
                    }
            }
        }
        ir_context_destroy(c);
    }
}

// The node is built while memory is still available, so the only allocations that can fail are
// those made by folding.
TEST_F(Fixture, OutOfMemoryGivesNull)
{
    ir_node *n = make_node(c, b, IR_OP_ADD, int_ty(2, 4), {{int_ty(2, 4), {1, 2, 3, 4}}, {int_ty(2, 4), {1, 1, 1, 1}}});
    ASSERT_NE(n, nullptr);
    TestHeap::failNow();
    // The pool may still hold room for a few constants: fold until it runs dry.
    ir_node *r = n;
    // The limit keeps the test from running forever if folding should never report a failure; r
    // would then still be set and the check after the loop fails.
    for (int i = 0; i < 100000 && r; ++i) {
        // Folds the same node each time. This works because folding returns a new constant and
        // leaves n in place, and each new constant uses up a little more of the pool.
        r = constant_fold_node(c, n);
        if (r)
            EXPECT_NE(r, n);
    }
    EXPECT_EQ(r, nullptr);
    // A failed fold must leave the original node intact, so the caller still has a valid graph.
    EXPECT_EQ(n->opcode, (uint32_t)IR_OP_ADD);
    // The setting belongs to the shared test heap and not to this test, so it is put back before
    // later code allocates.
    TestHeap::get().failFromCall = -1;
}

} // namespace
