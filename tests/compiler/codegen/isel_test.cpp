// Instruction selection on hand-built IR: modifier folding, operand
// folding, addresses, block terminators and branch truth tables.
#include <iterator>
#include <vector>

#include "support/compiler_options.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "codegen/cg_rmu.h"
#include "codegen/isel.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "isel_fixture.h"
#include "lane_helpers.h"

namespace {

// Builds small IR graphs by hand, runs instruction selection over them and checks the instructions
// recorded for individual IR nodes. Values usually come from loads and end in stores, so selection
// has real operands to read and a reader for the results. A test that selects must finish its
// blocks with a terminator before calling select(), and only then look up instructions. A folded
// node has an empty instruction list, and the combined instruction is found under the node that
// absorbed it. IselBranches adds control flow on top, while the leaf-slot and narrowing-blocked
// tests call the selector's helper functions directly, without a selection run.
struct Isel : vornoc_test::IselFixture {
    // The block defaults to null and is replaced by b in the body, because a default argument
    // cannot name a non-static member. The address is built in the same block as the load.
    ir_node *load(ir_type t, uint32_t offset, ir_block *at = nullptr)
    {
        at = at ? at : b;
        return ir_build_load(c, at, IR_OP_LOAD, t, 0, address(at, offset));
    }

    // Returns the store node itself, so a test can look up the store's instruction as well as use
    // it as a reader of the value.
    ir_node *store(ir_node *value, uint32_t offset, ir_block *at = nullptr)
    {
        at = at ? at : b;
        return ir_build_store(c, at, IR_OP_STORE, IR_TYPE_VOID, 0, address(at, offset), value);
    }

    // Uses EXPECT because the fatal ASSERT macros need a function returning void. With several
    // instructions it records a failure and still returns the first; with none it returns null, so
    // callers check the pointer before using it.
    gpu_instr *only(ir_node *n)
    {
        std::vector<gpu_instr *> v = instrs(n);
        EXPECT_EQ(1u, v.size()) << ir_opcode_name(n->opcode);
        return v.empty() ? nullptr : v[0];
    }
};

// Two cases: a single clamp over an add folds into the add, while two stacked clamps fold only the
// inner one. The instruction is looked up under the clamp, since that is the value finally
// written.
TEST_F(Isel, ClampsFoldIntoTheirOperandsInstruction)
{
    ir_node *x = load(IR_TYPE_FLOAT32, 0), *y = load(IR_TYPE_FLOAT32, 16);
    ir_node *sum = ir_new_op2(c, b, IR_OP_FADD, IR_TYPE_FLOAT32, x, y);
    ir_node *clamped = ir_new_op1(c, b, IR_OP_FCLAMP_0_1, IR_TYPE_FLOAT32, sum);
    ir_node *z = load(IR_TYPE_FLOAT32, 32);
    ir_node *sum2 = ir_new_op2(c, b, IR_OP_FADD, IR_TYPE_FLOAT32, z, z);
    ir_node *inner = ir_new_op1(c, b, IR_OP_FCLAMP_M1_1, IR_TYPE_FLOAT32, sum2);
    ir_node *outer = ir_new_op1(c, b, IR_OP_FCLAMP_0_INF, IR_TYPE_FLOAT32, inner);
    store(clamped, 64);
    store(outer, 80);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_EQ(1, select());

    gpu_instr *add = only(clamped);
    ASSERT_NE(nullptr, add);
    EXPECT_EQ(16, add->opcode);
    // The mask keeps only the clamp code, which sits in the low two bits. The narrowing tests
    // below find 12 and 0x10 in the same field, so other bits have other uses.
    EXPECT_EQ(3u, add->dest_mods & 3);
    EXPECT_EQ(x, add->operands[0].value);
    EXPECT_EQ(y, add->operands[1].value);
    EXPECT_TRUE(instrs(sum).empty()) << "the add was computed into the clamp's destination";

    // Codes 1 and 2 do not combine: the outer clamp is a move of the inner.
    gpu_instr *move = only(outer);
    gpu_instr *add2 = only(inner);
    ASSERT_TRUE(move && add2);
    EXPECT_EQ(48, move->opcode);
    // The move may hold its source in slot 0 or slot 1, so the test takes whichever is in use.
    EXPECT_EQ(inner, move->operands[move->operands[0].used ? 0 : 1].value);
    EXPECT_EQ(16, add2->opcode);
    EXPECT_EQ(2u, add2->dest_mods & 3);
}

// The add is listed under the narrowing and has two sizes: it operates on 32-bit values and writes
// a 16-bit result. The modifier is compared whole: 12 sets bits 2 and 3, which leaves the two
// clamp bits at zero.
TEST_F(Isel, SaturatingNarrowingBecomesADestinationModifier)
{
    ir_node *x = load(IR_TYPE_INT32, 0), *y = load(IR_TYPE_INT32, 16);
    ir_node *sum = ir_new_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, x, y);
    ir_node *narrow = ir_new_op1(c, b, IR_OP_ITRUNC_SSAT, ir_type_make(IR_KIND_INT, IR_SIZE_16, 1), sum);
    store(narrow, 64);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_EQ(1, select());
    gpu_instr *add = only(narrow);
    ASSERT_NE(nullptr, add);
    EXPECT_EQ(64, add->opcode);
    EXPECT_EQ(12u, add->dest_mods);
    EXPECT_EQ((uint32_t)IR_SIZE_16, add->dest_size);
    EXPECT_EQ((uint32_t)IR_SIZE_32, add->op_size);
}

// The order of nesting decides the result. For y = -2, negating the absolute value gives -2, but
// the absolute value of the negation gives 2, just as if the negation were absent. Hence modifier
// 3 for the first add and 1 for the second, both reading y directly.
TEST_F(Isel, FloatSourceModifiersAndSwappedCompare)
{
    ir_node *x = load(IR_TYPE_FLOAT32, 0), *y = load(IR_TYPE_FLOAT32, 16);
    ir_node *neg_abs = ir_new_op1(c, b, IR_OP_FNEG, IR_TYPE_FLOAT32, ir_new_op1(c, b, IR_OP_FABS, IR_TYPE_FLOAT32, y));
    ir_node *a1 = ir_new_op2(c, b, IR_OP_FADD, IR_TYPE_FLOAT32, x, neg_abs);
    ir_node *abs_neg = ir_new_op1(c, b, IR_OP_FABS, IR_TYPE_FLOAT32, ir_new_op1(c, b, IR_OP_FNEG, IR_TYPE_FLOAT32, y));
    ir_node *a2 = ir_new_op2(c, b, IR_OP_FADD, IR_TYPE_FLOAT32, x, abs_neg);
    ir_node *cmp = ir_new_op2_mod(c, b, IR_OP_FCMP, IR_TYPE_BOOL32, IR_COND_OGT, x, y);
    store(a1, 64);
    store(a2, 80);
    store(cmp, 96);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_EQ(1, select());
    gpu_instr *i1 = only(a1), *i2 = only(a2), *i3 = only(cmp);
    ASSERT_TRUE(i1 && i2 && i3);
    EXPECT_EQ(y, i1->operands[1].value);
    EXPECT_EQ(3u, i1->operands[1].modifier) << "absolute value, then negated";
    EXPECT_EQ(y, i2->operands[1].value);
    EXPECT_EQ(1u, i2->operands[1].modifier) << "a negate under an absolute value is dropped";
    EXPECT_EQ(130, i3->opcode);
    EXPECT_EQ(y, i3->operands[0].value) << "a > b is matched as b < a";
    EXPECT_EQ(x, i3->operands[1].value);
}

// The symbol and the constant offset both end up inside operand 0, so the address needs no
// instruction or register for its arithmetic.
TEST_F(Isel, LoadAddressesFoldSymbolAndOffset)
{
    ir_node *x = load(IR_TYPE_FLOAT32, 48);
    ir_node *st = store(x, 64);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_EQ(1, select());
    gpu_instr *ld = only(x);
    ASSERT_NE(nullptr, ld);
    EXPECT_EQ(392, ld->opcode);
    EXPECT_EQ(global, ld->operands[0].base_symbol);
    EXPECT_EQ(48, ld->operands[0].const_offset);
    EXPECT_EQ(nullptr, ld->operands[1].value) << "no register left to read";
    gpu_instr *s = only(st);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(448, s->opcode);
    EXPECT_EQ(64, s->operands[0].const_offset);
    EXPECT_EQ((uint32_t)WORD_KIND_LS, s->word_kind);
    bool reads_value = false;
    // Scans all operands, so the test does not depend on which slot the store uses for its value.
    for (const gpu_operand &o : s->operands)
        reads_value = reads_value || (o.used && o.value == x);
    EXPECT_TRUE(reads_value);
}

// The three block pointers stay null until diamond() fills them, so a test calls it before reading
// them.
struct IselBranches : Isel {
    ir_block *then_block = nullptr, *else_block = nullptr, *join = nullptr;

    // Loads two neighbouring floats, at offset and offset + 4, in the block of the compare.
    // Callers space their offsets by 8 to give two compares separate inputs: 0 and 4 for the
    // first, 8 and 12 for the second.
    ir_node *compare(ir_block *at, uint32_t offset, uint32_t cond = IR_COND_OLT)
    {
        return ir_new_op2_mod(c, at, IR_OP_FCMP, IR_TYPE_BOOL32, cond, load(IR_TYPE_FLOAT32, offset, at),
                              load(IR_TYPE_FLOAT32, offset + 4, at));
    }

    // Ends b with a conditional branch to two arms that meet in join. Each block gets its own load
    // and store, at offsets that differ between blocks, so none is empty. The condition must
    // already exist in b, and b must not have a terminator yet.
    void diamond(ir_node *condition)
    {
        then_block = ir_build_block(c, f);
        else_block = ir_build_block(c, f);
        join = ir_build_block(c, f);
        // The else block is passed first and the then block second; the edge taken on a true
        // condition is the second one.
        ASSERT_TRUE(ir_block_set_terminator(c, b, IR_OP_BR, condition, else_block, then_block));
        store(load(IR_TYPE_FLOAT32, 100, then_block), 120, then_block);
        ASSERT_TRUE(ir_block_set_terminator(c, then_block, IR_OP_BR, nullptr, join, nullptr));
        store(load(IR_TYPE_FLOAT32, 104, else_block), 124, else_block);
        ASSERT_TRUE(ir_block_set_terminator(c, else_block, IR_OP_BR, nullptr, join, nullptr));
        store(load(IR_TYPE_FLOAT32, 108, join), 128, join);
        ASSERT_TRUE(ir_block_set_return(c, join, 0, nullptr));
    }
};

// The truth table has 16 bits, one for each combination of four inputs, with input 0 as the lowest
// index bit. An AND of inputs 0 and 1 holds at indices 3, 7, 11 and 15, which gives 0x8888.
TEST_F(IselBranches, TruthTablesOfConditions)
{
    ir_node *a = compare(b, 0), *bb = compare(b, 8);
    diamond(ir_new_op2(c, b, IR_OP_AND, IR_TYPE_BOOL32, a, bb));
    ASSERT_EQ(1, select());
    gpu_instr *br = cg_block_of(b)->term_instr;
    ASSERT_NE(nullptr, br);
    EXPECT_EQ(770, br->opcode);
    uint16_t truth = br->branch_truth;
    // With swapped successors the branch jumps when the condition is false, so its table is
    // inverted. Undoing that lets one expected value serve both layouts.
    if (cg_block_of(b)->cg_flags & CG_BLOCK_SUCCESSORS_SWAPPED)
        truth = (uint16_t)~truth;
    EXPECT_EQ(0x8888, truth) << "a on input 0, b on input 1";
    ASSERT_NE(nullptr, br->operands[0].sub_instr);
    ASSERT_NE(nullptr, br->operands[1].sub_instr);
    EXPECT_EQ(a, br->operands[0].sub_instr->node);
    EXPECT_EQ((uint32_t)UNIT_S1, br->operands[0].sub_instr->units);
    EXPECT_EQ(bb, br->operands[1].sub_instr->node);
    EXPECT_EQ((uint32_t)UNIT_S0, br->operands[1].sub_instr->units);
    EXPECT_EQ(REG_FORWARD, br->operands[0].sub_instr->dest_reg);
    // The layout puts one branch next: a jump elsewhere is 770 with 0xFFFF
    // and a fall-through has no instruction.
    gpu_instr *then_jump = cg_block_of(then_block)->term_instr;
    gpu_instr *else_jump = cg_block_of(else_block)->term_instr;
    // Both arms lead to join, but only one can sit directly before it in the layout. That one
    // falls through, so exactly one of the two pointers must be null.
    EXPECT_TRUE((then_jump == nullptr) != (else_jump == nullptr));
    gpu_instr *jump = then_jump ? then_jump : else_jump;
    EXPECT_EQ(770, jump->opcode);
    // All 16 table bits are set, so the jump is taken whatever the inputs are.
    EXPECT_EQ(0xFFFF, jump->branch_truth);
    EXPECT_EQ(join, jump->target_block);
}

// A lone compare on input 0 is true at the odd indices, giving 0xAAAA, and its inverse is 0x5555.
// The test accepts either layout but requires the table, the swap flag and the order of the edges
// to agree.
TEST_F(IselBranches, TakenSuccessorNextInLayoutSwapsAndInverts)
{
    ir_node *a = compare(b, 0);
    diamond(a);
    ASSERT_EQ(1, select());
    gpu_instr *br = cg_block_of(b)->term_instr;
    ASSERT_NE(nullptr, br);
    bool swapped = cg_block_of(b)->cg_flags & CG_BLOCK_SUCCESSORS_SWAPPED;
    // The block after b in the layout is reached by falling through, so the branch has to name the
    // other successor.
    ir_block *next = f->cfg->layout[b->layout_index + 1];
    EXPECT_NE(next, br->target_block) << "the branch never targets the fall-through block";
    EXPECT_EQ(swapped ? 0x5555 : 0xAAAA, br->branch_truth);
    EXPECT_EQ(br->target_block, ir_edge_target_block(b->succs->next_out)) << "taken edge second";
}

// A value XORed with itself is false for every input, so the table is constant: 0 normally, or
// 0xFFFF if the successors were swapped. Both uses of the compare must share one leaf slot.
TEST_F(IselBranches, RepeatedLeafCountsOnce)
{
    ir_node *a = compare(b, 0);
    diamond(ir_new_op2(c, b, IR_OP_XOR, IR_TYPE_BOOL32, a, a));
    ASSERT_EQ(1, select());
    gpu_instr *br = cg_block_of(b)->term_instr;
    ASSERT_NE(nullptr, br);
    EXPECT_TRUE(br->branch_truth == 0 || br->branch_truth == 0xFFFF) << std::hex << br->branch_truth;
    ASSERT_NE(nullptr, br->operands[0].sub_instr);
    EXPECT_EQ(nullptr, br->operands[1].sub_instr) << "one leaf, read once";
}

// Calls the helpers on bare nodes, with no terminator and no select(). The leaf array belongs to
// the test, which enters the vector leaves itself between calls to set up the next case.
TEST_F(Isel, LeafSlotsAndTransparentNodes)
{
    ir_node *x = ir_new_float_splat(c, b, 1, IR_SIZE_32, 1.0);
    ir_node *scalar = ir_new_op2_mod(c, b, IR_OP_FCMP, IR_TYPE_BOOL32, IR_COND_OLT, x, x);
    ir_type bool4 = ir_type_make(IR_KIND_BOOL, IR_SIZE_32, 4);
    ir_node *vec = ir_new_op2_mod(c, b, IR_OP_FCMP, bool4, IR_COND_OLT, ir_new_float_splat(c, b, 4, IR_SIZE_32, 1.0),
                                  ir_new_float_splat(c, b, 4, IR_SIZE_32, 2.0));
    ir_node *other = ir_new_op1(c, b, IR_OP_NOT, bool4, vec);
    ir_node *third = ir_new_op1(c, b, IR_OP_NOT, bool4, other);
    ir_node *leaves[ISEL_LEAVES] = {nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(0u, isel_leaf_slot(scalar, leaves));
    EXPECT_EQ(2u, isel_leaf_slot(vec, leaves)) << "vectors feed the vector units";
    // Once a leaf is in the array, asking again returns its existing slot, and a different vector
    // gets slot 3. With 2 and 3 both taken the answer is 4, one past the last slot.
    leaves[2] = vec;
    EXPECT_EQ(2u, isel_leaf_slot(vec, leaves));
    EXPECT_EQ(3u, isel_leaf_slot(other, leaves));
    leaves[3] = other;
    EXPECT_EQ(4u, isel_leaf_slot(third, leaves)) << "no vector input left";
    // A 64-bit boolean narrowed stays a leaf; a 32-bit one is looked through.
    ir_node *wide = ir_new_op2_mod(c, b, IR_OP_ICMP, ir_type_make(IR_KIND_BOOL, IR_SIZE_64, 1), IR_COND_EQ,
                                   ir_new_int_splat(c, b, 1, 1, IR_SIZE_64), ir_new_int_splat(c, b, 2, 1, IR_SIZE_64));
    ir_node *t64 = ir_new_op1(c, b, IR_OP_BTRUNC, IR_TYPE_BOOL32, wide);
    // This node is only there to read t64 once. Narrow16 below gets the same single reader, so the
    // two cases differ in the width of their source and not in how often they are read.
    ir_new_op1(c, b, IR_OP_NOT, IR_TYPE_BOOL32, t64);
    EXPECT_EQ(t64, isel_skip_transparent(t64));
    ir_type bool16 = ir_type_make(IR_KIND_BOOL, IR_SIZE_16, 1);
    ir_node *narrow16 = ir_new_op1(c, b, IR_OP_BTRUNC, bool16, scalar);
    ir_new_op1(c, b, IR_OP_NOT, bool16, narrow16);
    EXPECT_EQ(scalar, isel_skip_transparent(narrow16)) << "read once: looked through";
}

// Compares two narrowings of the same kind of product that differ in rounding mode. The folded one
// is a multiply listed under the narrowing with a 16-bit destination; the other leaves a multiply
// under shared and a separate move under narrow2.
TEST_F(Isel, FloatNarrowingCarriesItsRounding)
{
    ir_type f16 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 1);
    ir_node *x = load(IR_TYPE_FLOAT32, 0);
    ir_node *product = ir_new_op2(c, b, IR_OP_FMUL, IR_TYPE_FLOAT32, x, x);
    // Rounding to nearest even needs only the clamp-class capability of the
    // multiply; toward zero needs the rounding capability it lacks.
    ir_node *narrow = ir_new_op1_mod(c, b, IR_OP_FPTRUNC, f16, IR_ROUND_RTE, product);
    ir_node *shared = ir_new_op2(c, b, IR_OP_FMUL, IR_TYPE_FLOAT32, x, x);
    ir_node *narrow2 = ir_new_op1_mod(c, b, IR_OP_FPTRUNC, f16, IR_ROUND_RTZ, shared);
    store(narrow, 64);
    store(narrow2, 80);
    // Gives the second product another reader, one that needs the full 32-bit value, so that
    // product must exist in its own right.
    store(shared, 96);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_EQ(1, select());
    gpu_instr *mul = only(narrow);
    ASSERT_NE(nullptr, mul);
    EXPECT_EQ(20, mul->opcode);
    EXPECT_EQ(0x10u, mul->dest_mods);
    EXPECT_EQ((uint32_t)IR_SIZE_16, mul->dest_size);
    // Toward zero (and with a second reader anyway) the product is computed
    // on its own and the narrowing is a rounding move.
    gpu_instr *move = only(narrow2);
    ASSERT_NE(nullptr, move);
    EXPECT_EQ(49, move->opcode);
    ASSERT_NE(nullptr, only(shared));
    EXPECT_EQ(20, only(shared)->opcode);
}

// The lanes test of a byte narrowing from 16-bit lanes that keeps to one
// half: half_split reports both groups' halves (run under the sanitizer, a
// single word for them was written past), and the group it checks is the
// other half's (lanes 8-15 for a narrowing in lanes 0-7): eight byte lanes
// of a sample mask (lanes 1-4 read both 64-bit halves) are not blocked.
TEST(IselNarrowBlocked, OneHalfOfAByteNarrowing)
{
    EXPECT_EQ(0, isel_narrow_blocked(cg_test::make_lanes({0, 1, 2, 3}), 0, 4, 1));
    // Eight byte lanes fill a 64-bit half exactly, the largest count that still fits.
    EXPECT_EQ(0, isel_narrow_blocked(cg_test::make_lanes({0, 1, 2, 3, 4, 5, 6, 7}), 0, 8, 1));
    // Both halves of the register: blocked.
    std::vector<int> both(16, -1);
    // Only two lanes are used, but lane 0 lies in the low half and lane 8 in the high half.
    // Position blocks this narrowing, not the number of lanes.
    both[0] = 0;
    both[8] = 1;
    EXPECT_EQ(1, isel_narrow_blocked(cg_test::make_lanes(both), 0, 2, 1));
    // More lanes than one half holds, kept to one half, from 32-bit lanes.
    EXPECT_EQ(1, isel_narrow_blocked(cg_test::make_lanes({0, 1}), 1, 5, 2));
}

// A left shift by one is a doubling, which the add with opcode 65 performs on its slot 0 operand.
// Addition commutes, so x + 2y may become 2y + x: with x = 3 and y = 5 both give 13. The operands
// therefore appear in the opposite order to the IR.
TEST_F(Isel, DoubledAddendMovesIntoTheFirstSlot)
{
    ir_node *x = load(IR_TYPE_INT32, 0), *y = load(IR_TYPE_INT32, 16);
    ir_node *doubled = ir_new_op2(c, b, IR_OP_SHL, IR_TYPE_INT32, y, ir_new_int_splat(c, b, 1, 1, IR_SIZE_32));
    ir_node *sum = ir_new_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, x, doubled);
    store(sum, 64);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_EQ(1, select());
    gpu_instr *add = only(sum);
    ASSERT_NE(nullptr, add);
    EXPECT_EQ(65, add->opcode);
    EXPECT_EQ(y, add->operands[0].value) << "the doubled operand reads slot 0";
    EXPECT_EQ(x, add->operands[1].value);
    EXPECT_TRUE(instrs(doubled).empty());
}

// The operand must name the zero register and carry no value, which shows that the constant is not
// read from a register of its own.
TEST_F(Isel, StoredZeroReadsTheZeroRegister)
{
    ir_node *st = store(ir_new_int_splat(c, b, 0, 1, IR_SIZE_32), 32);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_EQ(1, select());
    gpu_instr *s = only(st);
    ASSERT_NE(nullptr, s);
    bool zero = false;
    for (const gpu_operand &o : s->operands)
        zero = zero || (o.used && o.reg == REG_ZERO && !o.value);
    EXPECT_TRUE(zero);
}

// Both sums are listed under the combine, because each writes its part of the combined register
// directly.
TEST_F(Isel, VectorCombineOfTwoSumsWritesDisjointLanes)
{
    ir_type f2 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 2);
    ir_type f4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4);
    ir_node *x = load(f2, 0), *y = load(f2, 16);
    ir_node *parts[2] = {ir_new_op2(c, b, IR_OP_FADD, f2, x, y), ir_new_op2(c, b, IR_OP_FADD, f2, y, y)};
    // Lanes 0 and 1 from the first operand, 2 and 3 from the second.
    ir_node *combined = ir_new_vector_combine(c, b, f4, 0xFFFFFFFF01010000ull, ~0ull, 2, parts);
    store(combined, 64);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_EQ(1, select());
    std::vector<gpu_instr *> v = instrs(combined);
    ASSERT_EQ(2u, v.size());
    // Gathers the lanes written so far. An overlap shows up as a bit already seen, and a missing
    // lane leaves the total below 0xF; for example 0x3 and 0xC pass.
    uint32_t seen = 0;
    for (gpu_instr *i : v) {
        EXPECT_EQ(16, i->opcode) << "each sum is computed into the combined register, no move";
        uint32_t bits = swizzle_lane_bits(i->dest_lanes);
        EXPECT_NE(0u, bits);
        EXPECT_EQ(0u, bits & seen) << "the two sums write different lanes";
        seen |= bits;
    }
    EXPECT_EQ(0xFu, seen);
    EXPECT_TRUE(instrs(parts[0]).empty());
    EXPECT_TRUE(instrs(parts[1]).empty());
}

// A swizzle folded into a combine, the combine's lanes read in another
// order or more than once: every lane of the result is written, each from
// the operand lane the swizzle names (hand-derived per row).
TEST_F(Isel, ASwizzledCombineWritesEveryLaneFromTheLaneItNames)
{
    // Lane bytes are read from the lowest up. In "vec3 .xyyz", result lane 2 has swizzle byte 01,
    // so it reads combine lane 1; the combine's byte 1 is 01, so that lane comes from operand 1.
    // In these rows an operand lane keeps its number in the combine, which gives {1, 1}.
    struct row {
        const char *what;
        uint32_t parts_lanes;
        uint64_t combine;  // lane bytes: the operand filling each lane
        uint64_t swizzle;  // lane bytes: the combine lane each result lane reads
        int from[4][2];    // per result lane: operand, its lane
    } rows[] = {
        {"vec3 .xyyz", 3, 0xFFFFFFFFFF010100ull, 0xFFFFFFFF02010100ull, {{0, 0}, {1, 1}, {1, 1}, {1, 2}}},
        {"vec2 .xxyy", 2, 0xFFFFFFFFFFFF0100ull, 0xFFFFFFFF01010000ull, {{0, 0}, {0, 0}, {1, 1}, {1, 1}}},
        {"vec4 .wzyx", 4, 0xFFFFFFFF01000100ull, 0xFFFFFFFF00010203ull, {{1, 3}, {0, 2}, {1, 1}, {0, 0}}},
        {"vec4 .wwxy", 4, 0xFFFFFFFF01010100ull, 0xFFFFFFFF01000303ull, {{1, 3}, {1, 3}, {0, 0}, {1, 1}}},
    };
    const ir_type f4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4);
    // Keeps the nodes of each row, because all rows are built into one block and selected together
    // before any is checked.
    struct built {
        ir_node *parts[2];
        ir_node *spread;
    } made[std::size(rows)];
    for (size_t n = 0; n < std::size(rows); ++n) {
        const ir_type t = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, rows[n].parts_lanes);
        // Each load has 16 bytes to itself, enough for four floats, so rows do not overlap: row 1
        // uses offsets 32 and 48.
        ir_node *x = load(t, 32 * n), *y = load(t, 32 * n + 16);
        built &m = made[n];
        // One operand is a sum and the other a product on purpose: their opcodes, 16 and 20, later
        // tell which operand an instruction computes.
        m.parts[0] = ir_new_op2(c, b, IR_OP_FADD, t, x, y);
        m.parts[1] = ir_new_op2(c, b, IR_OP_FMUL, t, y, y);
        ir_node *combined = ir_new_vector_combine(c, b, t, rows[n].combine, ~0ull, 2, m.parts);
        m.spread = ir_new_swizzle(c, b, f4, rows[n].swizzle, ~0ull, combined);
        // Written out as a whole, as a shader output is.
        ir_output_binding *o = ir_output_binding_create(c->pool, m.spread, 0, nullptr, nullptr);
        o->next = b->outputs;
        b->outputs = o;
    }
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_EQ(1, select());
    for (size_t n = 0; n < std::size(rows); ++n) {
        const row &r = rows[n];
        const built &m = made[n];
        SCOPED_TRACE(r.what);
        // Result lane k -> (operand, its lane): an instruction writes into
        // lane k what it computes in lane L[k] from its sources' lane S[L[k]].
        int got[4][2];
        // -1 marks a lane nobody has written. It exposes a second write in the loop below, and a
        // lane left unwritten fails the final comparison.
        for (auto &g : got)
            g[0] = g[1] = -1;
        for (gpu_instr *i : instrs(m.spread)) {
            // The sum, the product, or a move of either.
            int operand = i->opcode == 16 ? 0 : i->opcode == 20 ? 1 : -1;
            const gpu_operand *src = nullptr;
            for (const gpu_operand &o : i->operands)
                if (o.used && o.value) {
                    if (!src)
                        src = &o;
                    EXPECT_TRUE(swizzle_equal(src->swizzle, o.swizzle)) << "both sources read the same lanes";
                }
            ASSERT_NE(nullptr, src);
            // A move has neither opcode, so its operand is recognised by the node it reads.
            // Anything else stays at -1 and stops the test.
            if (operand < 0)
                operand = src->value == m.parts[0] ? 0 : src->value == m.parts[1] ? 1 : -1;
            ASSERT_GE(operand, 0) << "instruction " << i->opcode;
            const swizzle_mask &read = src->swizzle;
            for (uint32_t k = 0; k < 4; ++k) {
                uint8_t lane = i->dest_lanes.lanes[k];
                if (lane == SWIZZLE_UNUSED)
                    continue;
                EXPECT_EQ(-1, got[k][0]) << "lane " << k << " written twice";
                got[k][0] = operand;
                // Chains the two masks. If the destination mask holds 3 for lanes 0 and 1 and the
                // sources are read in plain order, both lanes get operand lane 3, as ".wwxy"
                // expects. The bound check guards the array index, and a source lane that is not
                // read becomes -1 and fails the comparison.
                got[k][1] = lane < 16 && read.lanes[lane] != SWIZZLE_UNUSED ? read.lanes[lane] : -1;
            }
        }
        for (uint32_t k = 0; k < 4; ++k) {
            EXPECT_EQ(r.from[k][0], got[k][0]) << "operand of lane " << k;
            EXPECT_EQ(r.from[k][1], got[k][1]) << "operand lane of lane " << k;
        }
    }
}

// The compare is the third input of the select and becomes a sub-instruction of operand 2.
TEST_F(Isel, SelectorComputedInTheWordOfTheSelect)
{
    ir_node *x = load(IR_TYPE_FLOAT32, 0), *y = load(IR_TYPE_FLOAT32, 16);
    ir_node *cmp = ir_new_op2_mod(c, b, IR_OP_FCMP, IR_TYPE_BOOL32, IR_COND_OLT, x, y);
    ir_node *pick = ir_new_op3(c, b, IR_OP_MUX, IR_TYPE_FLOAT32, x, y, cmp);
    store(pick, 64);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_EQ(1, select());
    gpu_instr *mux = only(pick);
    ASSERT_NE(nullptr, mux);
    EXPECT_EQ(197, mux->opcode) << "a scalar selector";
    gpu_instr *sub = mux->operands[2].sub_instr;
    ASSERT_NE(nullptr, sub);
    EXPECT_EQ(cmp, sub->node);
    EXPECT_EQ((uint32_t)UNIT_S0, sub->units);
    EXPECT_EQ(REG_FORWARD, sub->dest_reg);
    // The compare's destination and the select's source must name the same forwarding register, or
    // the select would not receive the result.
    EXPECT_EQ(REG_FORWARD, mux->operands[2].reg);
    EXPECT_TRUE(instrs(cmp).empty()) << "the compare has no instruction of its own";
}

TEST_F(Isel, UnfoldableNarrowingFailsInsteadOfLooping)
{
    // Eight 32-bit lanes narrowed to 16 bits span both halves of the
    // narrow register: the fold is blocked and the conversion has no
    // instruction of its own.
    ir_type f32x8 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 8);
    // Eight lanes of 16 bits take 128 bits, two 64-bit halves. The same rounding mode folds for a
    // single lane in the rounding test above, so here the lane count is what blocks it.
    ir_type f16x8 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 8);
    ir_node *x = load(f32x8, 0);
    ir_node *sum = ir_new_op2(c, b, IR_OP_FADD, f32x8, x, x);
    ir_node *narrow = ir_new_op1_mod(c, b, IR_OP_FPTRUNC, f16x8, IR_ROUND_RTE, sum);
    store(narrow, 64);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    EXPECT_EQ(0, select());
}

// The division is valid IR and the store reads it, so selection cannot do without a value for it.
// Failure is reported through the return value of select(), and no instructions are inspected
// afterwards.
TEST_F(Isel, NodeWithoutHardwareOpcodeFailsTheSelection)
{
    ir_node *x = load(IR_TYPE_FLOAT32, 0);
    ir_node *q = ir_new_op2(c, b, IR_OP_FDIV, IR_TYPE_FLOAT32, x, x);
    store(q, 64);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    EXPECT_EQ(0, select());
}

} // namespace
